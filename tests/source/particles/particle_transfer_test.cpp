// Frames handed to the particle system: channels, values and their sources, identity
// matching across frames, HXC channels, and frames that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/particles/channel_type.h"
#include "sequences/frame_cache.h"
#include "source/particles/particle_id_words.h"
#include "source/particles/particle_importer_ids.h"
#include "source/particles/particle_transfer.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

using ParticleTransferTest = ImporterTest;

// The particle frame in slot `slot` of op's frame cache; null when it holds none.
const ParticleFile* CachedParticles(host::Node* op, std::size_t slot) {
  const auto* holder = static_cast<SharedFrameCache*>(op->data().GetPointer(PI_SHARED_CACHE));
  if (holder == nullptr || slot >= holder->cache.slots.size()) return nullptr;
  return holder->cache.slots[slot].particles();
}

// A new importer of `path` with identity matching, reading in cache mode `mode`.
host::Node* AddMatchedImporter(ImporterTest& t, const std::string& path, std::int32_t mode) {
  host::Node* op = t.AddImporter(path);
  t.Set(op, PI_MATCH_IDS, true);
  t.Set(op, PI_CACHE_MODE, mode);
  return op;
}

double Seconds(const HxTime& t) {
  return static_cast<double>(t.numerator) / static_cast<double>(t.denominator);
}

TEST_F(ParticleTransferTest, ABinFrameBecomesParticlesWithEveryValue) {
  WriteFrame(1, Particles({4, 5}));
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2, 3})));
  EvaluateAt(0);

  const std::vector<std::pair<std::string, std::int32_t>> channels = {
      {"force", 23},     {"vorticity", 23}, {"normal", 23},      {"texture", 23},
      {"neighbors", 15}, {"infobit", 15},   {"isolation", 19},   {"viscosity", 19},
      {"density", 19},   {"pressure", 19},  {"temperature", 19}, {"id", 15}};
  ASSERT_EQ(system().channels().size(), channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    EXPECT_EQ(system().channels()[i].name, channels[i].first);
    EXPECT_EQ(system().channels()[i].dataType, channels[i].second);
  }
  EXPECT_EQ(system().hook().data().GetInt32(54), 100000000);

  const std::vector<std::int32_t> ids = GroupIds();
  ASSERT_EQ(ids.size(), 3u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    const BinParticle stored = MakeBinParticle(static_cast<std::int64_t>(i) + 1);
    const host::Particle p = *system().Find(ids[i]);
    const auto v = [](const float(&f)[3], double s = 1.0) {
      return HxVector{f[0] * s, f[1] * s, f[2] * s};
    };
    ExpectNear(p.position, v(stored.position, 100.0));
    ExpectNear(p.velocity, v(stored.velocity));
    ExpectNear(VectorChannel(ids[i], 0), v(stored.force));
    ExpectNear(VectorChannel(ids[i], 3), v(stored.texture));
    EXPECT_EQ(IntChannel(ids[i], 4), stored.neighbors);
    EXPECT_EQ(IntChannel(ids[i], 5), stored.infobit);
    EXPECT_NEAR(ChannelValue<double>(ids[i], 8, HX_CHANNEL_VALUE_REAL), stored.density, 1e-5);
    EXPECT_NEAR(ChannelValue<double>(ids[i], 10, HX_CHANNEL_VALUE_REAL), stored.temperature, 1e-5);
    EXPECT_EQ(IntChannel(ids[i], 11), stored.id);
    EXPECT_DOUBLE_EQ(Seconds(p.life), 1000.0);
    EXPECT_NEAR(Seconds(p.age), stored.age, 1e-6);
    EXPECT_NEAR(p.mass, stored.mass, 1e-6);
    EXPECT_TRUE(system().Alive(ids[i]));
  }

  // Placed through the object's matrix at the object's scale.
  Set(op, PI_SCALE, 2.0);
  host::Matrix turned;  // a quarter turn about z, moved 10 units along x
  turned.off = {10, 0, 0};
  turned.v1 = {0, 1, 0};
  turned.v2 = {-1, 0, 0};
  op->SetLocalMatrix(turned);
  EvaluateAt(1);
  ASSERT_EQ(GroupIds().size(), 2u);
  EXPECT_EQ(system().AllocatedCount(), 2);  // the three of frame 0 went first
  const BinParticle four = MakeBinParticle(4);
  ExpectNear(GroupParticles()[0]->position,
             {10.0 - 200.0 * four.position[1], 200.0 * four.position[0], 200.0 * four.position[2]});
}

TEST_F(ParticleTransferTest, MatchingKeepsEachIdOnItsHostParticle) {
  WriteFrame(1, Particles({2, 3, 5}));
  WriteFrame(2, Particles({0, 0}));
  std::vector<BinParticle> moved = Particles({2, 3, 5});
  for (BinParticle& p : moved) p.position[0] += 1.0f;
  WriteFrame(3, moved);
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2, 3})));
  Set(op, PI_MATCH_IDS, true);
  EvaluateAt(0);
  EXPECT_EQ(GroupIds(), (std::vector<std::int32_t>{0, 1, 2}));

  EvaluateAt(1);
  // Ids 2 and 3 keep host particles 1 and 2; id 5 gets a new one (host 3), and id 4, which
  // no frame holds, gets none; id 1 is not in the frame, so host 0 is gone.
  EXPECT_EQ(GroupIds(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(IntChannel(1, 11), 2);
  EXPECT_EQ(IntChannel(3, 11), 5);
  EXPECT_EQ(system().AllocatedCount(), 3);
  ExpectNear(system().Find(3)->position, {500.0, 510.0, 520.0});

  EvaluateAt(3);  // the same ids again: the same host particles take the new values
  EXPECT_EQ(GroupIds(), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(system().AllocatedCount(), 3);
  ExpectNear(system().Find(3)->position, {600.0, 510.0, 520.0});
  EXPECT_EQ(IntChannel(2, 11), 3);

  EvaluateAt(2);  // ids all 0: no matching for this frame, the particles come in file order
  EXPECT_EQ(GroupIds(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(system().AllocatedCount(), 2);

  EvaluateAt(1);
  host.Free(op);  // every held particle goes, also those past the group's count
  EXPECT_EQ(system().AllocatedCount(), 0);
  EXPECT_EQ(system().FindGroup("HX_fluid"), nullptr);
}

TEST_F(ParticleTransferTest, MatchingGoesByTheWholeId) {
  constexpr std::int64_t k32 = std::int64_t{1} << 32;
  struct Case {
    const char* name;
    std::vector<std::vector<std::int64_t>> frames;  // the ids of each frame, played in order
    std::vector<std::int64_t> pastLifeSpan = {};    // ids as old as 2000 s in every frame
  };
  const std::vector<Case> cases = {
      {"ids of 32 bits", {{1, -3, 0, 2}, {2, 1}, {2, 1, 5}}},
      {"two ids of one low word in one frame", {{7, k32 + 7, 9}, {7, k32 + 7, 9}}},
      {"low words that swap between frames", {{7, k32 + 8}, {k32 + 7, 8}}},
      {"a wide id joins, stays and leaves",
       {{3}, {3, 5000000000}, {3, 5000000000}, {5000000000, 4}, {4}}},
      // Below 1 as a whole: left out, though the low word of -2^32 + 1 is 1.
      {"negative wide ids", {{1, -k32 + 1, -(k32 << 8)}, {1}}},
      // New ids on both sides of ids that stay and ids that leave, and ids of 0 between.
      {"new ids between held ones", {{2, 4, 6, 8}, {1, 3, 4, 5, 7, 9}, {0, 3, 0, 9, 10}}},
      {"ids past their life span among new and leaving ones",
       {{2, 4, 6, 8, 10}, {1, 3, 4, 5, 7, 9, 10}, {3, 4, 7, 11}},
       {4, 7}},
  };
  for (const std::int32_t mode : {CACHE_CURRENT_FRAME, CACHE_CORE_FRAMES}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", cache mode " << mode);
      const auto pastLifeSpan = [&](std::int64_t id) {
        return std::find(c.pastLifeSpan.begin(), c.pastLifeSpan.end(), id) != c.pastLifeSpan.end();
      };
      for (std::size_t f = 0; f < c.frames.size(); ++f) {
        std::vector<BinParticle> particles = Particles(c.frames[f]);
        for (BinParticle& p : particles) {
          p.age = pastLifeSpan(p.id) ? 2000.0f : 0.0f;  // the stored ages grow with the id
        }
        WriteFrame(static_cast<std::int32_t>(f), particles);
      }
      host::Node* op = AddMatchedImporter(*this, FramePath(0), mode);
      std::map<std::int64_t, std::int32_t> before;  // host particle by whole file id
      for (std::size_t f = 0; f < c.frames.size(); ++f) {
        SCOPED_TRACE(f);
        EvaluateAt(static_cast<std::int32_t>(f));
        std::int32_t high = -1;
        for (std::size_t k = 0; k < system().channels().size(); ++k) {
          if (system().channels()[k].name == "id_high") high = static_cast<std::int32_t>(k);
        }
        // The whole id as the host holds it, read back from its two channels.
        std::map<std::int64_t, std::int32_t> now;
        for (const std::int32_t id : GroupIds()) {
          const std::int64_t whole =
              IdFromWords(IntChannel(id, 11), high < 0 ? 0 : IntChannel(id, high));
          EXPECT_TRUE(now.emplace(whole, id).second) << "two host particles for id " << whole;
          EXPECT_EQ(system().Find(id)->position.x,
                    static_cast<double>(static_cast<float>(whole)) * 100.0)
              << whole;
        }
        std::vector<std::int64_t> wanted;
        for (const std::int64_t id : c.frames[f]) {
          if (id >= 1 && !pastLifeSpan(id)) wanted.push_back(id);
        }
        std::vector<std::int64_t> held;
        for (const auto& [whole, id] : now) held.push_back(whole);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(held, wanted);
        EXPECT_EQ(system().AllocatedCount(), static_cast<std::int32_t>(wanted.size()));
        // An id in both frames keeps its host particle, and a host particle in both keeps
        // its id.
        std::map<std::int32_t, std::int64_t> idOf;
        for (const auto& [whole, id] : now) idOf[id] = whole;
        for (const auto& [whole, id] : before) {
          if (now.count(whole) != 0) {
            EXPECT_EQ(now[whole], id) << "id " << whole << " moved";
          }
          if (idOf.count(id) != 0) {
            EXPECT_EQ(idOf[id], whole) << "host " << id << " changed ids";
          }
        }
        before = now;
      }
      host.Free(op);
      EXPECT_EQ(system().AllocatedCount(), 0);
    }
  }
}

TEST_F(ParticleTransferTest, EachSourceHandsOverTheFileValueACustomValueOrZero) {
  struct Case {
    const char* name;
    std::int32_t modeId;
    std::int32_t mode;
    host::Value value;
    std::function<void(ImporterTest&, std::int32_t id)> check;
  };
  const BinParticle stored = MakeBinParticle(1);
  const std::vector<Case> cases = {
      {"velocity custom", PI_VELOCITY_MODE, 1, HxVector{0, 0, 5},
       [](ImporterTest& t, std::int32_t id) {
         ExpectNear(t.system().Find(id)->velocity, {0, 0, 5});
       }},
      {"velocity zero", PI_VELOCITY_MODE, 2, HxVector{0, 0, 5},
       [](ImporterTest& t, std::int32_t id) {
         ExpectNear(t.system().Find(id)->velocity, {0, 0, 0});
       }},
      {"neighbors custom", PI_NEIGHBORS_MODE, 1, std::int32_t{42},
       [](ImporterTest& t, std::int32_t id) { EXPECT_EQ(t.IntChannel(id, 4), 42); }},
      {"id custom", PI_ID_MODE, 1, std::int32_t{-9},
       [](ImporterTest& t, std::int32_t id) { EXPECT_EQ(t.IntChannel(id, 11), -9); }},
      {"age zero", PI_AGE_MODE, 2, 3.0,
       [](ImporterTest& t, std::int32_t id) { EXPECT_EQ(t.system().Find(id)->age.numerator, 0); }},
      {"mass custom", PI_MASS_MODE, 1, 2.5,
       [](ImporterTest& t, std::int32_t id) { EXPECT_EQ(t.system().Find(id)->mass, 2.5); }},
      {"pressure file", PI_PRESSURE_MODE, 0, 7.0,
       [&](ImporterTest& t, std::int32_t id) {
         EXPECT_NEAR(t.ChannelValue<double>(id, 9, HX_CHANNEL_VALUE_REAL), stored.pressure, 1e-5);
       }},
      {"temperature zero", PI_TEMPERATURE_MODE, 2, 7.0,
       [](ImporterTest& t, std::int32_t id) {
         EXPECT_EQ(t.ChannelValue<double>(id, 10, HX_CHANNEL_VALUE_REAL), 0.0);
       }},
  };
  const std::string path = WriteFrame(0, {stored});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Node* op = host.Alloc(kImporter);
    doc.InsertLast(op);
    op->data().Set(c.modeId + 1, c.value);
    op->data().SetInt32(c.modeId, c.mode);
    Pick(op, path);
    EvaluateAt(0);
    const std::vector<std::int32_t> ids = GroupIds();
    ASSERT_EQ(ids.size(), 1u);
    c.check(*this, ids[0]);
    host.Free(op);
  }
}

TEST_F(ParticleTransferTest, AProxyFrameHasOnlyPositionVelocityAndId) {
  ProxyParticle record;
  record.id = (std::int64_t{1} << 32) + 77;  // the id channel takes the low 32 bits
  record.position[0] = 0.5f;
  record.velocity[2] = -2.0f;
  const std::string path = dir.File("cloud_00000.pxy");
  WriteFileBytes(path, ProxyFileBytes(3.0f, {record}));
  host::Node* op = AddImporter(path);
  Set(op, PI_FORCE_VALUE, HxVector{1, 2, 3});
  EvaluateAt(0);
  std::vector<std::int32_t> ids = GroupIds("HX_cloud");
  ASSERT_EQ(ids.size(), 1u);
  ExpectNear(system().Find(ids[0])->position, {50, 0, 0});
  ExpectNear(system().Find(ids[0])->velocity, {0, 0, -2});
  ExpectNear(VectorChannel(ids[0], 0), {0, 0, 0});  // force from the file: none
  EXPECT_EQ(IntChannel(ids[0], 11), 77);
  EXPECT_DOUBLE_EQ(Seconds(system().Find(ids[0])->life), 1000.0);

  Set(op, PI_FORCE_MODE, 1);  // announced, so the same frame is transferred again
  EvaluateAt(0);
  ids = GroupIds("HX_cloud");
  ASSERT_EQ(ids.size(), 1u);
  ExpectNear(VectorChannel(ids[0], 0), {1, 2, 3});
}

TEST_F(ParticleTransferTest, HxcChannelsGoToTheirTargetsAndNewNamesGetAChannelOnce) {
  const auto frame = [&](std::int32_t number, double x) {
    const std::string path = dir.File("foam_0000" + std::to_string(number) + ".hxc");
    WriteFileBytes(
        path,
        HxcFileBytes(
            3, 2,
            {Channel("position", CHANNEL_DOUBLE3, ValueBytes<double>({x, 0.25, 0.5, 2, 3, 4})),
             Channel("velocity", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3, 4, 5, 6})),
             Channel("curvature", CHANNEL_FLOAT, ValueBytes<float>({0.5f, 1.5f})),
             Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({1, 2}))}));
    return path;
  };
  frame(1, 7.0);
  host::Node* op = AddImporter(frame(0, 0.125));
  EvaluateAt(0);
  ASSERT_EQ(system().channels().size(), 13u);
  EXPECT_EQ(system().channels()[12].name, "curvature");
  EXPECT_EQ(system().channels()[12].dataType, HX_VALUE_REAL);
  std::vector<std::int32_t> ids = GroupIds("HX_foam");
  ASSERT_EQ(ids.size(), 2u);
  ExpectNear(system().Find(ids[0])->position, {12.5, 25, 50});
  ExpectNear(system().Find(ids[1])->velocity, {4, 5, 6});
  EXPECT_EQ(ChannelValue<double>(ids[1], 12, HX_CHANNEL_VALUE_REAL), 1.5);
  EXPECT_EQ(IntChannel(ids[1], 11), 2);

  // With matching, particles of a frame without an "age" channel stay alive.
  Set(op, PI_MATCH_IDS, true);
  EvaluateAt(1);
  EXPECT_EQ(system().channels().size(), 13u);
  ids = GroupIds("HX_foam");
  ASSERT_EQ(ids.size(), 2u);
  ExpectNear(system().Find(ids[0])->position, {700, 25, 50});
  EXPECT_EQ(ChannelValue<double>(ids[0], 12, HX_CHANNEL_VALUE_REAL), 0.5);
}

TEST_F(ParticleTransferTest, IdsWiderThanTheIdChannelKeepTheRestInIdHigh) {
  constexpr std::int64_t kWide = 5000000000;  // low word 705032704, 1 more in id_high
  // Only 32-bit ids: no second channel. Then a wide id past the first round of a frame, a
  // low word of -1 with a high word, and a negative id that fits.
  std::vector<BinParticle> wide = Particles(std::vector<std::int64_t>(1500, 9));
  wide[1200].id = kWide;
  wide[1300].id = 4294967295;  // low word -1, 1 more in id_high
  wide[1400].id = -3;
  for (BinParticle& p : wide) p.age = 1.0f;
  WriteFrame(1, wide);
  WriteFrame(2, Particles(std::vector<std::int64_t>(1500, 2)));
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2})));
  Set(op, PI_LAST_FRAME, 2);
  EvaluateAt(0);
  EXPECT_EQ(system().channels().size(), 12u);
  const auto idHigh = [&] {
    for (std::size_t i = 0; i < system().channels().size(); ++i) {
      if (system().channels()[i].name == "id_high") return static_cast<std::int32_t>(i);
    }
    return -1;
  };
  EXPECT_EQ(idHigh(), -1);

  EvaluateAt(1);
  const std::int32_t high = idHigh();
  ASSERT_EQ(high, 12);
  EXPECT_EQ(system().channels()[12].dataType, HX_VALUE_INT32);
  std::vector<std::int32_t> ids = GroupIds();
  ASSERT_EQ(ids.size(), 1500u);
  struct Expected {
    std::size_t index;
    std::int32_t low, high;
  };
  for (const Expected& e : {Expected{0, 9, 0}, Expected{1200, 705032704, 1}, Expected{1300, -1, 1},
                            Expected{1400, -3, 0}}) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(IntChannel(ids[e.index], 11), e.low);
    EXPECT_EQ(IntChannel(ids[e.index], high), e.high);
  }
  const std::string note =
      "HX_fluid: particle id 5000000000 does not fit the 32-bit \"id\" channel, which holds the "
      "low 32 bits of each id; \"id_high\" holds the rest";
  EXPECT_EQ(std::count(host.consoleLines().begin(), host.consoleLines().end(), note), 1);

  // The next frame's particles fit: none keeps a word of the frame before.
  EvaluateAt(2);
  ids = GroupIds();
  ASSERT_EQ(ids.size(), 1500u);
  EXPECT_EQ(IntChannel(ids[1200], high), 0);
  EXPECT_EQ(IntChannel(ids[1300], high), 0);
  // A custom id has no high word; the note is not repeated.
  Set(op, PI_ID_MODE, 1);
  Set(op, PI_ID_VALUE, 4);
  EvaluateAt(1);
  ids = GroupIds();
  EXPECT_EQ(IntChannel(ids[1200], 11), 4);
  EXPECT_EQ(IntChannel(ids[1200], high), 0);
  EXPECT_EQ(std::count(host.consoleLines().begin(), host.consoleLines().end(), note), 1);

  // An HXC "id" channel of 64 bits carries its high word the same way.
  WriteFileBytes(
      dir.File("foam_00000.hxc"),
      HxcFileBytes(
          3, 2,
          {Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({0, 0, 0, 1, 1, 1})),
           Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({5, 3 * 4294967296ull + 7}))}));
  AddImporter(dir.File("foam_00000.hxc"));
  EvaluateAt(0);
  ids = GroupIds("HX_foam");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(IntChannel(ids[0], high), 0);
  EXPECT_EQ(IntChannel(ids[1], 11), 7);
  EXPECT_EQ(IntChannel(ids[1], high), 3);
}

TEST_F(ParticleTransferTest, ASystemWithChannelsKeepsThemAndOursAreFoundByName) {
  // Foreign channels first, then two of ours out of their usual places.
  for (std::int32_t i = 0; i < 4; ++i)
    system().AddChannel(HX_VALUE_INT32, "mine" + std::to_string(i));
  system().AddChannel(HX_VALUE_INT32, "id");
  system().AddChannel(HX_VALUE_INT32, "neighbors");
  AddImporter(WriteFrame(0, Particles({3})));
  EvaluateAt(0);
  EXPECT_FALSE(system().hook().data().Has(54));
  const std::vector<std::int32_t> ids = GroupIds();
  ASSERT_EQ(ids.size(), 1u);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(IntChannel(ids[0], i), 0) << "mine" << i;
  EXPECT_EQ(IntChannel(ids[0], 4), 3);  // "id"
  EXPECT_EQ(IntChannel(ids[0], 5), MakeBinParticle(3).neighbors);
  // The ten the system lacked follow, in their order, each with its value.
  ASSERT_EQ(system().channels().size(), 16u);
  EXPECT_EQ(system().channels()[6].name, "force");
  ExpectNear(VectorChannel(ids[0], 6), {5.0, 6.0, 7.0});  // the stored force of id 3
}

TEST_F(ParticleTransferTest, FramesThatFailEmptyTheGroupAndSayWhyWhenTheHostRefuses) {
  WriteFrame(1, Particles({1, 2, 3}));
  const std::string broken = WriteFrame(2, Particles({1, 2}));
  std::vector<std::uint8_t> bytes = ReadFileBytes(broken);
  bytes.resize(bytes.size() - 120);  // the last record is cut short
  WriteFileBytes(broken, bytes);
  WriteFileBytes(dir.File("fluid_00003.bin"), {0xDA, 0xFA, 0, 0});
  WriteFrame(4, Particles({200000000}));
  WriteFrame(5, Particles({2, 4}));
  WriteFrame(6, Particles({1, 2, 3, 4, 5}));  // new ids before, between and after held ones
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2, 3})));

  struct Case {
    std::int32_t frame;
    bool match;
    std::int32_t capacity;
    std::size_t particles;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {0, false, INT32_MAX, 3, {}},
      {2, false, INT32_MAX, 0, {}},  // truncated: no frame
      {0, false, INT32_MAX, 3, {}},
      {3, false, INT32_MAX, 0, {}},  // a wrong magic
      {1, false, 2, 0, {"Could not allocate 3 particles"}},
      {1, true, 2, 2, {"Could not allocate particle"}},
      {4, true, INT32_MAX, 0, {"Could not allocate 200000000 particles"}},
      {5, true, INT32_MAX, 2, {}},
      {6, true, 4, 4, {"Could not allocate particle"}},  // ids 1 to 4: 5 gets none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    host.ClearMessages();
    system().SetCapacity(c.capacity);
    Set(op, PI_MATCH_IDS, c.match);
    EvaluateAt(c.frame);
    EXPECT_EQ(GroupIds().size(), c.particles);
    EXPECT_EQ(MessageTexts(), c.messages);
  }
  system().SetCapacity(INT32_MAX);
  host.Free(op);
  EXPECT_EQ(system().AllocatedCount(), 0);
}

TEST_F(ParticleTransferTest, MatchingAllocatesOnlyForTheIdsAFrameHolds) {
  // A thousand ids spread up to just below the largest id matching takes.
  std::vector<std::int64_t> ids;
  for (std::int64_t k = 0; k < 1000; ++k) ids.push_back(1 + k * 100'100);
  ids.back() = kParticleBudget - 1;
  const auto young = [](std::vector<BinParticle> particles) {
    for (BinParticle& p : particles) p.age = 0.0f;  // the stored ages grow with the id
    return particles;
  };
  WriteFrame(1, young(Particles({ids.begin(), ids.begin() + 500})));
  host::Node* op = AddImporter(WriteFrame(0, young(Particles(ids))));
  Set(op, PI_MATCH_IDS, true);
  EvaluateAt(0);
  EXPECT_EQ(system().AllocatedCount(), 1000);
  const std::vector<std::int32_t> first = GroupIds();
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_EQ(IntChannel(first.back(), 11), kParticleBudget - 1);

  EvaluateAt(1);  // the first half keeps its host particles, the rest is freed
  EXPECT_EQ(GroupIds(), std::vector<std::int32_t>(first.begin(), first.begin() + 500));
  EXPECT_EQ(system().AllocatedCount(), 500);
  host.Free(op);
  EXPECT_EQ(system().AllocatedCount(), 0);
}

TEST_F(ParticleTransferTest, MatchingAFrameOfAsManyParticlesWhoseIdsDifferPastTheFirstRounds) {
  // Frame 1 holds as many particles as frame 0, the same ids for its first 2,500 (past two
  // rounds of the hand-over), then other ids and, last, id 5 again with other values.
  const auto frame = [](std::vector<std::int64_t> ids, float shift) {
    std::vector<BinParticle> particles;
    for (std::int64_t id : ids) {
      BinParticle p = MakeBinParticle(id);
      p.age = 0.0f;  // the stored ages grow with the id
      p.position[0] += shift;
      particles.push_back(p);
    }
    return particles;
  };
  std::vector<std::int64_t> ids(3000);
  for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = static_cast<std::int64_t>(k) + 1;
  std::vector<BinParticle> next = frame({ids.begin(), ids.begin() + 2500}, 1.0f);
  for (std::int64_t id = 5001; id < 5500; ++id) next.push_back(frame({id}, 1.0f)[0]);
  next.push_back(frame({5}, 2.0f)[0]);
  ASSERT_EQ(next.size(), ids.size());
  WriteFrame(1, next);
  host::Node* op = AddImporter(WriteFrame(0, frame(ids, 0.0f)));
  Set(op, PI_MATCH_IDS, true);
  EvaluateAt(0);
  std::map<std::int32_t, std::int32_t> hostOf;  // by file id
  for (std::int32_t id : GroupIds()) hostOf[IntChannel(id, 11)] = id;
  ASSERT_EQ(hostOf.size(), 3000u);

  EvaluateAt(1);
  const std::vector<std::int32_t> held = GroupIds();
  EXPECT_EQ(held.size(), 2999u);
  EXPECT_EQ(system().AllocatedCount(), 2999);
  for (std::int32_t id : held) {
    const std::int32_t fileId = IntChannel(id, 11);
    ASSERT_TRUE((fileId >= 1 && fileId <= 2500) || (fileId >= 5001 && fileId < 5500)) << fileId;
    if (fileId <= 2500) {
      EXPECT_EQ(hostOf[fileId], id) << fileId;  // kept its host particle
    }
    const double shift = fileId == 5 ? 2.0 : 1.0;  // the last of the two id 5 holds
    EXPECT_EQ(system().Find(id)->position.x,
              static_cast<double>(static_cast<float>(fileId) + static_cast<float>(shift)) * 100.0)
        << fileId;
  }
}

TEST_F(ParticleTransferTest, MatchedParticlesThatReachTheirLifeSpanAreFreed) {
  const auto aged = [](std::vector<float> ages) {
    std::vector<BinParticle> particles = Particles({1, 2, 3});
    for (std::size_t k = 0; k < ages.size(); ++k) particles[k].age = ages[k];
    return particles;
  };
  WriteFrame(1, aged({5.0f, 10.0f, 20.0f}));
  WriteFrame(2, aged({0.0f, 0.0f, 0.0f}));
  host::Node* op = AddImporter(WriteFrame(0, aged({0.0f, 0.0f, 0.0f})));
  Set(op, PI_MATCH_IDS, true);
  op->data().SetReal(PI_LIFE, 10.0);
  EvaluateAt(0);
  const std::vector<std::int32_t> first = GroupIds();
  ASSERT_EQ(first.size(), 3u);

  EvaluateAt(1);  // the same ids; ids 2 and 3 are as old as their life span or older
  EXPECT_EQ(GroupIds(), (std::vector<std::int32_t>{first[0]}));
  EXPECT_EQ(system().AllocatedCount(), 1);

  EvaluateAt(2);  // young again: ids 2 and 3 come back on new host particles
  const std::vector<std::int32_t> again = GroupIds();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0], first[0]);
  EXPECT_EQ(IntChannel(again[2], 11), 3);
  EXPECT_EQ(system().AllocatedCount(), 3);
}

// Everything the host holds for one particle, as bits: position, velocity, mass, life, age
// and the twelve data channels.
std::vector<std::uint64_t> HeldBits(ImporterTest& t, std::int32_t id) {
  const host::Particle p = *t.system().Find(id);
  std::vector<std::uint64_t> bits;
  const auto vector = [&](const HxVector& v) {
    for (double d : {v.x, v.y, v.z}) bits.push_back(std::bit_cast<std::uint64_t>(d));
  };
  vector(p.position);
  vector(p.velocity);
  bits.push_back(std::bit_cast<std::uint64_t>(p.mass));
  for (const HxTime& time : {p.life, p.age}) {
    bits.push_back(static_cast<std::uint64_t>(time.numerator));
    bits.push_back(static_cast<std::uint64_t>(time.denominator));
  }
  for (std::int32_t channel = 0; channel < 4; ++channel) vector(t.VectorChannel(id, channel));
  for (std::int32_t channel : {4, 5, 11}) {
    bits.push_back(static_cast<std::uint32_t>(t.IntChannel(id, channel)));
  }
  for (std::int32_t channel = 6; channel < 11; ++channel) {
    bits.push_back(
        std::bit_cast<std::uint64_t>(t.ChannelValue<double>(id, channel, HX_CHANNEL_VALUE_REAL)));
  }
  return bits;
}

TEST_F(ParticleTransferTest, AMatchedFrameThatGainsAndLosesParticlesHasTheBitsOfAFreshOne) {
  // Frame 1 loses every 50th id of frame 0 and gains 60 new ones: its held host particles
  // run 49 at a time between gaps, across the rounds of the hand-over.
  std::vector<std::int64_t> first(3000);
  for (std::size_t k = 0; k < first.size(); ++k) first[k] = static_cast<std::int64_t>(k) + 1;
  std::vector<std::int64_t> next;
  for (const std::int64_t id : first) {
    if (id % 50 != 0) next.push_back(id);
  }
  for (std::int64_t id = 3001; id <= 3060; ++id) next.push_back(id);
  const auto bin = [&](const std::vector<std::int64_t>& ids, std::int32_t frame) {
    std::vector<BinParticle> particles = Particles(ids);
    for (BinParticle& p : particles) p.age = 0.5f;  // the stored ages grow with the id
    return WriteFrame(frame, particles);
  };
  const auto proxy = [&](const std::vector<std::int64_t>& ids, std::int32_t frame) {
    std::vector<ProxyParticle> particles;
    for (const std::int64_t id : ids) {
      ProxyParticle p;
      p.id = id;
      p.position[0] = static_cast<float>(id);
      p.velocity[1] = static_cast<float>(id) * 0.5f;
      particles.push_back(p);
    }
    const std::string path = dir.File("cloud_0000" + std::to_string(frame) + ".pxy");
    WriteFileBytes(path, ProxyFileBytes(3.0f, particles));
    return path;
  };
  struct Case {
    const char* name;
    std::function<std::string(const std::vector<std::int64_t>&, std::int32_t)> write;
    std::string group;
    std::int32_t cacheMode;
  };
  const Case cases[] = {
      {"BIN, while it is read", bin, "HX_fluid", CACHE_CURRENT_FRAME},
      {"BIN, after the read", bin, "HX_fluid", CACHE_CORE_FRAMES},
      {"proxy", proxy, "HX_cloud", CACHE_CURRENT_FRAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.write(first, 0);
    c.write(next, 1);
    std::map<std::int32_t, std::vector<std::uint64_t>> bits[2];  // matched, fresh; by file id
    for (const bool match : {true, false}) {
      host::Node* op = AddImporter(path);
      Set(op, PI_MATCH_IDS, match);
      Set(op, PI_CACHE_MODE, c.cacheMode);
      EvaluateAt(0);
      EvaluateAt(1);
      for (const std::int32_t id : GroupIds(c.group)) {
        bits[match ? 0 : 1][IntChannel(id, 11)] = HeldBits(*this, id);
      }
      host.Free(op);
    }
    EXPECT_EQ(bits[0].size(), next.size());
    EXPECT_TRUE(bits[0] == bits[1]);
  }
}

TEST_F(ParticleTransferTest, EveryWayOfHandingOverGivesTheHostTheSameBits) {
  // Awkward values, an id 0 that matching leaves out, and ids out of order: with matching
  // the host particles do not follow one another and the rows are picked one by one.
  std::vector<BinParticle> particles = Particles({3, 1, 0, 5, 2});
  particles[0].position[0] = -0.0f;
  particles[0].velocity[1] = 3.0e38f;
  particles[1].force[2] = 1.0e-45f;  // the smallest subnormal
  particles[2].normal[1] = std::numeric_limits<float>::signaling_NaN();
  particles[4].texture[0] = -std::numeric_limits<float>::infinity();
  particles[1].age = 0.5e-9f;
  particles[3].age = 1.0e-9f * 2.5f;
  particles[3].temperature = -273.15f;
  particles[4].position[2] = -1.0e-30f;
  const std::string path = WriteFrame(0, particles);
  host::Matrix tilted;  // turned about a slanted axis, stretched and moved
  tilted.off = {1.25, -7.0, 3.0};
  tilted.v1 = {0.36, 0.48, -0.8};
  tilted.v2 = {-0.8, 0.6, 0.0};
  tilted.v3 = {0.48 * 1.5, 0.64 * 1.5, 0.6 * 1.5};

  const std::int32_t full = host.particleService().size;
  const auto sizeBefore = [](std::size_t offset) { return static_cast<std::int32_t>(offset); };
  struct Case {
    const char* name;
    std::int32_t serviceSize;
    bool match;
    bool customTemperature;  // one source off the file: the general conversion
    // Current Frame hands a frame over while it is read; Core Frames after its read.
    std::int32_t cacheMode = CACHE_CURRENT_FRAME;
  };
  const std::vector<Case> cases = {
      {"in place", full, false, false},
      {"in place, after the read", full, false, false, CACHE_CORE_FRAMES},
      {"in place, general conversion", full, false, true},
      {"bulk calls", sizeBefore(offsetof(HxParticleService, attribute_arrays)), false, false},
      {"one by one", sizeBefore(offsetof(HxParticleService, free_particles)), false, false},
      {"matched", full, true, false},
      {"matched, general conversion", full, true, true},
      {"matched, one by one", sizeBefore(offsetof(HxParticleService, free_particles)), true, false},
      // Last: wide arrays widen the host's columns for the cases after them.
      {"in place, wide", sizeBefore(offsetof(HxParticleService, compact_attribute_arrays)), false,
       false},
  };
  std::map<std::int32_t, std::vector<std::uint64_t>> expected;  // by file id
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.SetParticleServiceSize(c.serviceSize);
    host::Node* op = host.Alloc(kImporter);
    doc.InsertLast(op);
    op->SetLocalMatrix(tilted);
    op->data().SetReal(PI_SCALE, 1.7);
    op->data().SetBool(PI_MATCH_IDS, c.match);
    op->data().SetInt32(PI_CACHE_MODE, c.cacheMode);
    if (c.customTemperature) {
      op->data().SetInt32(PI_TEMPERATURE_MODE, 1);
      op->data().SetReal(PI_TEMPERATURE_MODE + 1, 36.5);
    }
    Pick(op, path);
    EvaluateAt(0);
    const std::vector<std::int32_t> ids = GroupIds();
    ASSERT_EQ(ids.size(), c.match ? 4u : 5u);
    for (std::int32_t id : ids) {
      std::vector<std::uint64_t> bits = HeldBits(*this, id);
      const std::int32_t fileId = IntChannel(id, 11);
      SCOPED_TRACE(fileId);
      if (c.customTemperature) {
        EXPECT_EQ(ChannelValue<double>(id, 10, HX_CHANNEL_VALUE_REAL), 36.5);
        bits.back() = expected[fileId].back();  // the temperature is the last value
      }
      if (expected.count(fileId) == 0) expected[fileId] = bits;
      EXPECT_EQ(bits, expected[fileId]);
    }
    host.Free(op);
  }
  EXPECT_EQ(expected.size(), 5u);
  host.SetParticleServiceSize(full);
}

TEST_F(ParticleTransferTest, AFrameThatLeavesItsRecordsToTheHandOverGivesTheSameBits) {
  // Three blocks of the read, the last one short.
  std::vector<std::int64_t> ids(2 * kDecodedBlockRecords + 100);
  for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = static_cast<std::int64_t>(k) + 1;
  std::vector<BinParticle> particles = Particles(ids);
  for (std::size_t k = 0; k < particles.size(); ++k) {
    particles[k].velocity[2] = static_cast<float>(k) * 0.25f;
    particles[k].density = 1000.0f - static_cast<float>(k);
    particles[k].age = 0.5f;  // the stored ages grow with the id
  }
  const std::string path = WriteFrame(0, particles);
  WriteFrame(1, particles);
  struct Case {
    const char* name;
    std::int32_t cacheMode;
    std::int32_t display;
    bool match;
    bool handedOver;  // the frame the cache holds kept no record
  };
  const Case cases[] = {
      {"after the read", CACHE_CORE_FRAMES, 0, false, false},
      {"while it is read, kept for the display", CACHE_CURRENT_FRAME, 1, false, false},
      {"while it is read, left to the hand-over", CACHE_CURRENT_FRAME, 0, false, true},
      {"matched, left to the hand-over", CACHE_CURRENT_FRAME, 0, true, true},
  };
  std::map<std::int32_t, std::vector<std::uint64_t>> expected;  // by file id
  const auto expectGroupBits = [&] {
    const std::vector<std::int32_t> group = GroupIds();
    ASSERT_EQ(group.size(), ids.size());
    for (const std::int32_t id : group) {
      const std::int32_t fileId = IntChannel(id, 11);
      if (expected.count(fileId) == 0) expected[fileId] = HeldBits(*this, id);
      EXPECT_EQ(HeldBits(*this, id), expected[fileId]) << fileId;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Node* op = AddImporter(path);
    Set(op, PI_CACHE_MODE, c.cacheMode);
    Set(op, PI_DISPLAY, c.display);
    Set(op, PI_HOLD_LAST, true);
    Set(op, PI_MATCH_IDS, c.match);
    EvaluateAt(0);
    EvaluateAt(1);
    const auto* holder = static_cast<SharedFrameCache*>(op->data().GetPointer(PI_SHARED_CACHE));
    ASSERT_NE(holder, nullptr);
    const auto shown = [&] {
      return CachedParticles(op, c.cacheMode == CACHE_CURRENT_FRAME ? 0 : 1);
    };
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->RecordsHandedOver(), c.handedOver);
    expectGroupBits();

    // Held past the range, the frame is asked for again: read once more and kept.
    const std::int64_t loads = holder->cache.loadCount;
    EvaluateAt(2);
    EvaluateAt(3);
    EXPECT_EQ(holder->cache.loadCount, loads + (c.handedOver ? 1 : 0));
    ASSERT_NE(shown(), nullptr);
    EXPECT_FALSE(shown()->RecordsHandedOver());
    EXPECT_EQ(LoadedParticleCount(shown()), static_cast<std::int32_t>(ids.size()));
    expectGroupBits();
    host.Free(op);
  }
  EXPECT_EQ(expected.size(), ids.size());
}

TEST_F(ParticleTransferTest, AFirstMatchedFrameIsHandedOverWhileReadWhenItsIdsRise) {
  // Three blocks of the read; with nothing held yet, a frame whose ids rise goes over while it
  // is read, and one that turns out otherwise is read again and matched in full.
  const std::size_t count = 2 * kDecodedBlockRecords + 100;
  const auto frame = [&](std::size_t swapAt) {
    std::vector<std::int64_t> ids(count);
    for (std::size_t k = 0; k < count; ++k) ids[k] = 2 * static_cast<std::int64_t>(k) + 1;
    if (swapAt < count) std::swap(ids[swapAt], ids[swapAt + 1]);
    std::vector<BinParticle> particles = Particles(ids);
    for (std::size_t k = 0; k < count; ++k) {
      particles[k].age = k % 7 == 0 ? 2000.0f : 0.5f;  // every 7th past its life span
      particles[k].pressure = static_cast<float>(k) * 0.125f;
    }
    return particles;
  };
  struct Case {
    const char* name;
    std::size_t swapAt;  // two ids out of order from here on; count for none
    bool handedOver;
  };
  const Case cases[] = {
      {"ids that rise", count, true},
      {"two ids out of order in the first block", 10, false},
      {"two ids out of order in the last block", count - 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFrame(0, frame(c.swapAt));
    std::map<std::int32_t, std::vector<std::uint64_t>> bits[2];  // read first, streamed
    for (const std::int32_t mode : {CACHE_CORE_FRAMES, CACHE_CURRENT_FRAME}) {
      host::Node* op = AddMatchedImporter(*this, path, mode);
      EvaluateAt(0);
      const ParticleFile* shown = CachedParticles(op, 0);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->RecordsHandedOver(), mode == CACHE_CURRENT_FRAME && c.handedOver);
      const std::vector<std::int32_t> group = GroupIds();
      EXPECT_EQ(system().AllocatedCount(), static_cast<std::int32_t>(group.size()));
      for (const std::int32_t id : group) {
        bits[mode == CACHE_CURRENT_FRAME ? 1 : 0][IntChannel(id, 11)] = HeldBits(*this, id);
      }
      host.Free(op);
      EXPECT_EQ(system().AllocatedCount(), 0);
    }
    EXPECT_EQ(bits[0].size(), count - (count + 6) / 7);
    EXPECT_TRUE(bits[0] == bits[1]);
  }
}

TEST_F(ParticleTransferTest, AMatchedFrameOfOtherIdsIsMergedWithTheHeldOnesWhileRead) {
  // Frame 0 holds the odd ids 1 .. 4199; frame 1 loses every 10th of them and gains the even
  // ids between 2000 and 2600 and new ones past the last: three blocks of the read, held runs
  // and new runs in each. Frames read first and matched in full give the bits to match.
  std::vector<std::int64_t> held;
  for (std::int64_t id = 1; id < 4200; id += 2) held.push_back(id);
  std::vector<std::int64_t> next;
  for (std::int64_t id = 1; id < 4400; ++id) {
    const bool wasHeld = id % 2 == 1 && id < 4200 && (id / 2) % 10 != 0;
    if (wasHeld || (id % 2 == 0 && id > 2000 && id < 2600) || id > 4300) next.push_back(id);
  }
  ASSERT_GT(next.size(), 2 * kDecodedBlockRecords);
  using Dies = bool (*)(std::size_t k);  // whether the k-th particle is past its life span
  const auto particles = [](const std::vector<std::int64_t>& ids, Dies dies) {
    std::vector<BinParticle> p = Particles(ids);
    for (std::size_t k = 0; k < p.size(); ++k) {
      p[k].age = dies(k) ? 2000.0f : 0.5f;
      p[k].viscosity = static_cast<float>(k) * 0.5f;
    }
    return p;
  };
  const Dies everyNinth = [](std::size_t k) { return k % 9 == 0; };
  // Runs of 37 past their life span between runs of 70 that live, then only every 50th that
  // lives: a frame mostly past its life span, and one with few to merge with.
  const Dies inRuns = [](std::size_t k) { return k % 107 < 37; };
  const Dies mostly = [](std::size_t k) { return k % 50 != 0; };
  const std::size_t livedOn = held.size() - (held.size() + 8) / 9;  // of frame 0, every 9th dies
  struct Case {
    const char* name;
    std::size_t swapAt;  // two ids out of order from here on; none past the end
    bool handedOver;
    Dies diesFirst, diesNext;
    std::size_t count;  // the first ids of `next` that frame 1 holds
  };
  const Case cases[] = {
      {"ids that rise", next.size(), true, everyNinth, everyNinth, next.size()},
      {"two ids out of order in the last block", next.size() - 30, false, everyNinth, everyNinth,
       next.size()},
      {"few live on, then runs die", next.size(), true, mostly, inRuns, next.size()},
      // As many as live on from frame 0, other ids from the first block on: merged as well.
      {"as many as held", next.size(), true, everyNinth, everyNinth, livedOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int64_t> ids(next.begin(),
                                  next.begin() + static_cast<std::ptrdiff_t>(c.count));
    if (c.swapAt < ids.size()) std::swap(ids[c.swapAt], ids[c.swapAt + 1]);
    const std::string path = WriteFrame(0, particles(held, c.diesFirst));
    WriteFrame(1, particles(ids, c.diesNext));
    std::set<std::int32_t> living;  // the file ids of frame 1 that live on
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (!c.diesNext(k)) living.insert(static_cast<std::int32_t>(ids[k]));
    }
    std::map<std::int32_t, std::vector<std::uint64_t>> bits[2];  // read first, streamed
    for (const std::int32_t mode : {CACHE_CORE_FRAMES, CACHE_CURRENT_FRAME}) {
      host::Node* op = AddMatchedImporter(*this, path, mode);
      EvaluateAt(0);
      std::map<std::int32_t, std::int32_t> hostOf;  // by file id, in frame 0
      for (const std::int32_t id : GroupIds()) hostOf[IntChannel(id, 11)] = id;
      EvaluateAt(1);
      const ParticleFile* shown = CachedParticles(op, mode == CACHE_CURRENT_FRAME ? 0 : 1);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->RecordsHandedOver(), mode == CACHE_CURRENT_FRAME && c.handedOver);
      const std::vector<std::int32_t> group = GroupIds();
      EXPECT_EQ(system().AllocatedCount(), static_cast<std::int32_t>(group.size()));
      for (const std::int32_t id : group) {
        const std::int32_t fileId = IntChannel(id, 11);
        bits[mode == CACHE_CURRENT_FRAME ? 1 : 0][fileId] = HeldBits(*this, id);
        // A particle that lived on keeps its host particle.
        if (hostOf.count(fileId) != 0) {
          EXPECT_EQ(hostOf[fileId], id) << fileId;
        }
      }
      host.Free(op);
      EXPECT_EQ(system().AllocatedCount(), 0);
    }
    for (const auto& byFileId : bits) {
      std::set<std::int32_t> kept;
      for (const auto& [fileId, values] : byFileId) kept.insert(fileId);
      EXPECT_TRUE(kept == living);
    }
    EXPECT_TRUE(bits[0] == bits[1]);
  }
}

}  // namespace
}  // namespace hyxel::testing
