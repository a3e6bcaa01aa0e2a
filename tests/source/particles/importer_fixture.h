#pragma once
// Runs the particle importer inside the reference host as the host would (made by its ID,
// parameters announced), sets the document time and evaluates it; tests then read the
// particle group.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "host/host.h"
#include "host/particle_system.h"
#include "tests/support/importer_test.h"
#include "tests/support/particle_fixtures.h"

namespace hyxel::testing {

inline constexpr std::int32_t kImporter = 1026261;
inline constexpr std::int32_t kFile = 1005;

class ImporterTest : public ImporterObjectTest {
 public:
  ImporterTest() : ImporterObjectTest(kImporter, kFile) {}

  // BIN particles with these ids, made by MakeBinParticle.
  static std::vector<BinParticle> Particles(const std::vector<std::int64_t>& ids) {
    std::vector<BinParticle> particles;
    for (std::int64_t id : ids) particles.push_back(MakeBinParticle(id));
    return particles;
  }
  // The path of fluid_<frame>.bin (five digits).
  std::string FramePath(std::int32_t frame, const std::string& prefix = "fluid_") const {
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d.bin", prefix.c_str(), frame);
    return dir.File(name);
  }
  // Writes that file and answers its path.
  std::string WriteFrame(std::int32_t frame, const std::vector<BinParticle>& particles,
                         const std::string& prefix = "fluid_") {
    const std::string path = FramePath(frame, prefix);
    WriteBinFrame(path, 12, particles);
    return path;
  }

  void EvaluateAt(std::int32_t frame) {
    doc.SetFrame(frame);
    doc.Execute();
  }

  host::ParticleSystem& system() { return *doc.particleSystem(); }
  // The particles of the named group, in host id order.
  std::vector<std::optional<host::Particle>> GroupParticles(const std::string& group = "HX_fluid") {
    std::vector<std::optional<host::Particle>> particles;
    for (std::int32_t id : system().GroupParticles(system().FindGroup(group))) {
      particles.push_back(system().Find(id));
    }
    return particles;
  }
  std::vector<std::int32_t> GroupIds(const std::string& group = "HX_fluid") {
    return system().GroupParticles(system().FindGroup(group));
  }
  template <typename T>
  T ChannelValue(std::int32_t id, std::int32_t index, std::int32_t valueType) {
    T value{};
    EXPECT_TRUE(system().GetChannelValue(id, index, &value, valueType));
    return value;
  }
  std::int32_t IntChannel(std::int32_t id, std::int32_t index) {
    return ChannelValue<std::int32_t>(id, index, HX_CHANNEL_VALUE_INT32);
  }
  HxVector VectorChannel(std::int32_t id, std::int32_t index) {
    return ChannelValue<HxVector>(id, index, HX_CHANNEL_VALUE_VECTOR);
  }
};

}  // namespace hyxel::testing
