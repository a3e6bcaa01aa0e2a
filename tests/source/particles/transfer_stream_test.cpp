// A frame handed over while it is read, when the read does not end in the frame that was
// handed over: the transfer then does the frame itself, and keeps no host particle of its own.

#include "source/particles/transfer_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/particles/particle_file.h"
#include "host/host.h"
#include "host/particle_system.h"
#include "plugin/host_api.h"
#include "plugin/host_particles.h"
#include "source/particles/particle_importer_ids.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

class FrameStreamTest : public ::testing::Test {
 protected:
  FrameStreamTest() {
    SetHostApi(host.table());
    SetParticleLibrary(&host.particleService());
    document.InsertLast(op);
    op->SetName("fluid");
  }
  ~FrameStreamTest() override {
    SetParticleLibrary(nullptr);
    SetHostApi(nullptr);
  }

  HostObject object() { return HostObject(reinterpret_cast<HxNode*>(op)); }
  std::int32_t Allocated() { return document.particleSystem()->AllocatedCount(); }

  // A read frame of BIN particles with ids 1 .. count, moved `shift` along x: young, but for
  // those past id `young`, which are past the default life span.
  std::unique_ptr<ParticleFile> ReadFrame(std::int64_t count, float shift,
                                          std::int64_t young = INT64_MAX) {
    std::vector<BinParticle> particles;
    for (std::int64_t id = 1; id <= count; ++id) {
      particles.push_back(testing::MakeBinParticle(id));
      particles.back().age = id <= young ? 0.0f : 1.0e6f;  // the stored ages grow with the id
      particles.back().position[0] += shift;
    }
    const std::string path =
        dir.File("frame" + std::to_string(shift) + "-" + std::to_string(young) + ".bin");
    testing::WriteBinFrame(path, 12, particles);
    auto frame = OpenParticleFile(path, false, SEQ_PARTICLE_BIN);
    EXPECT_EQ(ReadParticleFrame(frame.get(), 100.0f), 1);
    return frame;
  }

  // Tells `watcher` of records[0 .. upTo - 1] of `total`, block by block as a read does.
  static void TellBlocks(const DecodedRecordsWatcher& watcher, const BinParticle* records,
                         std::size_t upTo, std::size_t total) {
    for (std::size_t first = 0; first < upTo; first += kDecodedBlockRecords) {
      watcher(records + first, first, std::min(kDecodedBlockRecords, upTo - first), total);
    }
  }

  testing::TempDir dir;
  host::Host host;
  host::Document& document = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
  host::Node* op = host.Alloc(HX_TYPE_NULL);
  const ValueSources sources{};
};

TEST_F(FrameStreamTest, AFrameTheReadDidNotEndInIsHandedOverAgainAndLeavesNothingBehind) {
  constexpr std::size_t kCount = 3000;  // three rounds
  for (const bool matched : {false, true}) {
    SCOPED_TRACE(matched);
    ParticleTransfer transfer;
    SetupParticleSystem(transfer, object());
    object().Container().SetBool(PI_MATCH_IDS, matched);
    const std::unique_ptr<ParticleFile> shown = ReadFrame(kCount, 0.0f);
    TransferFrame(transfer, sources, shown.get(), object());
    ASSERT_EQ(Allocated(), static_cast<std::int32_t>(kCount));

    // Two rounds go over, then the read fails: the frame is not there.
    {
      FrameStream stream(transfer, sources, object());
      const DecodedRecordsWatcher watcher = stream.Watcher();
      ASSERT_TRUE(watcher);
      TellBlocks(watcher, shown->BinRecords(), 2 * kDecodedBlockRecords, kCount);
      EXPECT_FALSE(stream.Finish(nullptr));
    }
    TransferFrame(transfer, sources, nullptr, object());
    EXPECT_EQ(Allocated(), 0);

    // Every record goes over, but the frame the read ends in is another one (records held
    // elsewhere): that frame is handed over as usual.
    TransferFrame(transfer, sources, shown.get(), object());
    const std::unique_ptr<ParticleFile> other = ReadFrame(kCount, 1.0f);
    {
      FrameStream stream(transfer, sources, object());
      TellBlocks(stream.Watcher(), shown->BinRecords(), kCount, kCount);
      if (!stream.Finish(other.get())) TransferFrame(transfer, sources, other.get(), object());
    }
    EXPECT_EQ(Allocated(), static_cast<std::int32_t>(kCount));
    const auto last = document.particleSystem()->Find(transfer.particleSlots.back().hostId);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->position.x, 3001.0 * 100.0);  // id 3000 of the other frame
    FreeTransferredParticles(transfer);
    EXPECT_EQ(Allocated(), 0);
  }
}

TEST_F(FrameStreamTest, AStreamLeftPartWayKeepsNoHostParticleThatIsNotHeld) {
  // A read that throws part way leaves the stream unfinished: without matching, with
  // matching and nothing held, and merged with 3000 held (the frame read has new ids past
  // them in its second block). Every host particle left is one the transfer holds.
  struct Case {
    const char* name;
    bool matched;
    std::int64_t held;
  };
  for (const Case& c : {Case{"not matched", false, 3000}, Case{"matched, none held", true, 0},
                        Case{"matched and merged", true, 3000}}) {
    SCOPED_TRACE(c.name);
    ParticleTransfer transfer;
    SetupParticleSystem(transfer, object());
    object().Container().SetBool(PI_MATCH_IDS, c.matched);
    if (c.held > 0) TransferFrame(transfer, sources, ReadFrame(c.held, 0.0f).get(), object());
    std::vector<BinParticle> records;
    for (std::int64_t id = 1001; id <= 4500; ++id) {
      records.push_back(testing::MakeBinParticle(id));
      records.back().age = 0.0f;
    }
    {
      FrameStream stream(transfer, sources, object());
      TellBlocks(stream.Watcher(), records.data(), 2 * kDecodedBlockRecords, records.size());
      EXPECT_GT(Allocated(), static_cast<std::int32_t>(transfer.particleSlots.size()));
    }
    EXPECT_EQ(Allocated(), static_cast<std::int32_t>(transfer.particleSlots.size()));
    EXPECT_EQ(transfer.particleSlots.size(),
              c.matched ? static_cast<std::size_t>(c.held) : 2 * kDecodedBlockRecords);
    TransferFrame(transfer, sources, nullptr, object());
    EXPECT_EQ(Allocated(), 0);
  }
}

TEST_F(FrameStreamTest, AMatchedFrameMergedPartWayWhenItsReadFailsLeavesNothingBehind) {
  // Ids 1 .. 3000 held, or only 1 .. 100 of them after a frame that the others did not live
  // through (the merge then writes into the held list's own storage). The frame read holds
  // 2500 from id 1001 on: its second block has new ids past the held ones, which the merge
  // allocates before the read fails.
  for (const std::int64_t living : {3000, 100}) {
    SCOPED_TRACE(living);
    ParticleTransfer transfer;
    SetupParticleSystem(transfer, object());
    object().Container().SetBool(PI_MATCH_IDS, true);
    TransferFrame(transfer, sources, ReadFrame(3000, 0.0f).get(), object());
    if (living < 3000)
      TransferFrame(transfer, sources, ReadFrame(3000, 0.0f, living).get(), object());
    ASSERT_EQ(Allocated(), living);
    const std::vector<ParticleSlot> before = transfer.particleSlots;
    std::vector<BinParticle> records;
    for (std::int64_t id = 1001; id <= 3500; ++id) {
      records.push_back(testing::MakeBinParticle(id));
      records.back().age = 0.0f;
    }
    {
      FrameStream stream(transfer, sources, object());
      const DecodedRecordsWatcher watcher = stream.Watcher();
      ASSERT_TRUE(watcher);
      TellBlocks(watcher, records.data(), 2 * kDecodedBlockRecords, records.size());
      EXPECT_GT(Allocated(), living);  // the new ids of the second block
      EXPECT_FALSE(stream.Finish(nullptr));
      EXPECT_EQ(Allocated(), living);  // given back: the held ones are as they were
    }
    ASSERT_EQ(transfer.particleSlots.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(transfer.particleSlots[k].fileId, before[k].fileId);
      EXPECT_EQ(transfer.particleSlots[k].hostId, before[k].hostId);
    }
    TransferFrame(transfer, sources, nullptr, object());
    EXPECT_EQ(Allocated(), 0);
  }
}

}  // namespace
}  // namespace hyxel
