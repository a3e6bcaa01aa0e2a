#pragma once
// Runs the SD reader and SD animation objects inside the reference host as the host would:
// objects made by their IDs, parameters set in their containers, the document time set and
// the document evaluated. The scene file is written by the format's writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/sd/sd_records.h"
#include "host/host.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel::testing {

inline constexpr std::int32_t kSDAnim = 1026265;
inline constexpr std::int32_t kSDReader = 1028472;
inline constexpr std::int32_t kSDImporter = 1026263;

class SDSceneTest : public ::testing::Test {
 public:
  SDSceneTest() { started = host.Start(HYXEL_PLUGIN_LIBRARY); }
  void SetUp() override { ASSERT_TRUE(started) << host.errors().front(); }

  // Two objects, one rigid and one vertex-animated, a camera, frames 10 to 50.
  static SDFixture TwoObjects() {
    SDFixture fixture;
    fixture.camera = true;
    fixture.firstFrame = 10;
    fixture.lastFrame = 50;
    fixture.objects = {{"rigid", 0, 3, 1, "/textures/rigid.png"}, {"wave", 1, 4, 2, ""}};
    return fixture;
  }

  std::string Write(const SDFixture& fixture, const std::string& name = "scene.sd") {
    WriteSDFixture(dir.File(name), fixture);
    return dir.File(name);
  }

  // A polygon object named `name` with `points` points, in the document below `parent`.
  host::Node* AddPolygon(const std::string& name, std::int32_t points,
                         host::Node* parent = nullptr) {
    host::Node* op = host.Alloc(HX_TYPE_POLYGON);
    op->SetName(name);
    op->points().assign(static_cast<std::size_t>(points), HxVector{0, 0, 0});
    doc.InsertLast(op, parent);
    return op;
  }
  host::Node* AddReader(const std::string& path) {
    host::Node* reader = host.Alloc(kSDReader);
    reader->data().SetFilename(6001, path);
    doc.InsertObject(reader);
    return reader;
  }
  // An animation object as the first child of `target`.
  host::Node* AddAnim(host::Node* target, const std::string& path) {
    host::Node* anim = host.Alloc(kSDAnim);
    anim->data().SetFilename(6001, path);
    doc.InsertObject(anim, target);
    return anim;
  }

  void EvaluateAt(HxTime time) {
    doc.SetTime(time);
    doc.Execute();
  }
  void EvaluateAtFrame(std::int32_t frame) { EvaluateAt({frame, 25}); }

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

// The world matrix the file gives an object at scale s: axes times s, offset times 100 s.
inline HxMatrix FileMatrix(const float (&m)[12], double s = 1.0) {
  return {{m[9] * 100.0 * s, m[10] * 100.0 * s, m[11] * 100.0 * s},
          {m[0] * s, m[1] * s, m[2] * s},
          {m[3] * s, m[4] * s, m[5] * s},
          {m[6] * s, m[7] * s, m[8] * s}};
}

// The twelve floats halfway between two records, as float arithmetic gives them.
inline SDObjectFrame Midpoint(const SDObjectFrame& a, const SDObjectFrame& b) {
  SDObjectFrame mid = a;
  for (int i = 0; i < 12; ++i) mid.matrix[i] = a.matrix[i] + (b.matrix[i] - a.matrix[i]) * 0.5f;
  return mid;
}

inline void ExpectMatrixEq(const HxMatrix& actual, const HxMatrix& expected) {
  const HxVector* a = &actual.off;
  const HxVector* e = &expected.off;
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(a[i].x, e[i].x) << "vector " << i;
    EXPECT_DOUBLE_EQ(a[i].y, e[i].y) << "vector " << i;
    EXPECT_DOUBLE_EQ(a[i].z, e[i].z) << "vector " << i;
  }
}

inline void ExpectNear(const HxVector& actual, const HxVector& expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace hyxel::testing
