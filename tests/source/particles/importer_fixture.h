#pragma once
// Runs the particle importer inside the reference host as the host would: the object is
// made by its ID, its parameters are set and announced with the parameter-change message,
// the document time is set and the document evaluated; tests then read the particle group.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "host/host.h"
#include "host/particle_system.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel::testing {

inline constexpr std::int32_t kImporter = 1026261;
inline constexpr std::int32_t kFile = 1005;

class ImporterTest : public ::testing::Test {
 public:
  ImporterTest() { started = host.Start(HYXEL_PLUGIN_LIBRARY); }
  void SetUp() override { ASSERT_TRUE(started) << host.errors().front(); }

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

  // A new importer in the document, told to show `path`.
  host::Node* AddImporter(const std::string& path) {
    host::Node* op = host.Alloc(kImporter);
    doc.InsertLast(op);
    Pick(op, path);
    return op;
  }
  void Pick(host::Node* op, const std::string& path) {
    op->data().SetFilename(kFile, path);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  }
  // Sets a parameter and announces the change.
  template <typename T>
  void Set(host::Node* op, std::int32_t id, T value) {
    op->data().Set(id, value);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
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
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const host::MessageBoxRecord& box : host.messageBoxes()) texts.push_back(box.text);
    return texts;
  }

  TempDir dir;
  host::Host host;
  bool started = false;
  host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
};

inline void ExpectNear(const HxVector& actual, const HxVector& expected, double tolerance = 1e-4) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace hyxel::testing
