// Reading particle proxy frames, and their bad inputs.

#include "formats/particles/proxy_particle_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::ProxyFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A failed read still returns the record, so callers can examine its error text and check that
// nothing was loaded. Only a failed open returns null.
std::unique_ptr<ProxyParticleFile> ReadProxy(const std::string& path, float percent, int expected) {
  auto record = OpenProxyParticleFile(path, false);
  EXPECT_NE(record, nullptr);
  if (record != nullptr) {
    EXPECT_EQ(ReadProxyParticleFrame(record.get(), percent), expected) << record->error;
  }
  return record;
}

TEST(ProxyParticleFileTest, ReadsBothRecordSizes) {
  struct Case {
    float version;
    std::size_t fileSize;
  };
  const std::vector<ProxyParticle> particles = {{-1, {1, 2, 3}, {4, 5, 6}},
                                                {8, {-1, -2, -3}, {0.5f, 0, 0}}};
  // Both files start with 8 bytes, a version and a count. Version 3.0 uses 32 bytes a record, 8 +
  // 2 * 32 = 72, and version 2.5 uses 28, 8 + 2 * 28 = 64. Checking the size first shows that the
  // fixture really wrote two different layouts.
  for (const Case c : {Case{3.0f, 72}, Case{2.5f, 64}}) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    const std::string path = dir.File("frame.pxy");
    const auto bytes = ProxyFileBytes(c.version, particles);
    ASSERT_EQ(bytes.size(), c.fileSize);
    WriteFileBytes(path, bytes);
    auto record = ReadProxy(path, 100.0f, 1);
    EXPECT_EQ(record->version, c.version);
    ASSERT_EQ(record->loadedCount, 2);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(record->particles[i].id, particles[i].id);  // -1 sign-extended from 32 bits
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record->particles[i].position[k], particles[i].position[k]);
        EXPECT_EQ(record->particles[i].velocity[k], particles[i].velocity[k]);
      }
    }
  }
}

TEST(ProxyParticleFileTest, SelectsByIdAndIgnoresRecordsOfOldVersions) {
  TempDir dir;
  const std::string path = dir.File("frame.pxy");
  std::vector<ProxyParticle> particles;
  // Ids 0 to 9 make the selection visible: at 50 percent the even ones stay.
  for (std::int64_t id = 0; id < 10; ++id) particles.push_back({id, {}, {}});
  WriteFileBytes(path, ProxyFileBytes(2.0f, particles));
  auto record = ReadProxy(path, 50.0f, 1);
  std::vector<std::int64_t> ids;
  for (const auto& p : record->particles) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 2, 4, 6, 8}));
  // The particle count remains the number stated in the file, 10, although only five were loaded.
  EXPECT_EQ(record->particleCount, 10);

  // Version 1.0 files carry no particles, whatever their count says.
  WriteFileBytes(path, ProxyFileBytes(1.0f, {}, 1000));
  // The file claims 1000 particles but holds no record bytes, so a reader that went looking for
  // them would fail as truncated instead of returning 1.
  record = ReadProxy(path, 100.0f, 1);
  EXPECT_EQ(record->loadedCount, 0);
  EXPECT_EQ(record->particleCount, 1000);
}

TEST(ProxyParticleFileTest, RefusesTruncatedAndInconsistentFiles) {
  struct Case {
    const char* what;
    testing::Bytes bytes;
    std::string reason;
  };
  const std::vector<ProxyParticle> two = {{1, {}, {}}, {2, {}, {}}};
  // The whole file is 72 bytes and record 1 starts at byte 40. Cutting at 60 leaves it 20 of its
  // 32 bytes, while record 0 stays complete.
  auto cut = ProxyFileBytes(3.0f, two);
  cut.resize(60);
  // Each reason is matched as a part of the error text. The oversized count fails at record 2, the
  // first one past the two that exist. NaN has its own case because it compares false with every
  // number, so a plain test for being too small or too large would let it through.
  const Case cases[] = {
      {"cut in record 1", cut,
       "particle record 1 of 2 needs 32 bytes at byte 40, but the file ends at byte 60"},
      {"count beyond the file", ProxyFileBytes(3.0f, two, 1 << 30), "particle record 2 of"},
      {"negative count", ProxyFileBytes(3.0f, two, -2),
       "the particle count -2 is negative (at byte 4)"},
      {"no header", {0, 0, 0x40}, "the version needs 4 bytes at byte 0"},
      {"random bytes: a huge negative version", ProxyFileBytes(-7.46e18f, two),
       "version -7.46e+18 is not a proxy version"},
      {"version 0", ProxyFileBytes(0.0f, two), "version 0 is not a proxy version"},
      {"a version above 100", ProxyFileBytes(100.5f, two), "version 100.5 is not a proxy version"},
      {"a version that is no number", ProxyFileBytes(std::nanf(""), two),
       "version nan is not a proxy version"},
  };
  TempDir dir;
  const std::string path = dir.File("bad.pxy");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path, c.bytes);
    auto record = ReadProxy(path, 100.0f, 0);
    EXPECT_NE(record->error.find(c.reason), std::string::npos) << record->error;
    EXPECT_EQ(record->loadedCount, 0);
    // Nothing partial survives a failure: even the complete record 0 of the cut file is not kept.
    EXPECT_TRUE(record->particles.empty());
  }
}

}  // namespace
}  // namespace hyxel
