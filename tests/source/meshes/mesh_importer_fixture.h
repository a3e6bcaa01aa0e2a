#pragma once
// Runs the mesh importer inside the reference host as the host would: made by its ID, its
// parameters set and announced with the parameter-change message, the document evaluated at
// a time; tests then read the object the importer built (its cache) and its tags.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "source/meshes/mesh_importer_ids.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel::testing {

class MeshImporterTest : public ::testing::Test {
 public:
  MeshImporterTest() { started = host.Start(HYXEL_PLUGIN_LIBRARY); }
  void SetUp() override { ASSERT_TRUE(started) << host.errors().front(); }

  // Writes <prefix><frame>.bin (four digits) and answers its path.
  std::string WriteFrame(std::int32_t frame, const MeshBinShape& shape,
                         const std::string& prefix = "surface_") {
    char name[64];
    std::snprintf(name, sizeof name, "%s%04d.bin", prefix.c_str(), frame);
    WriteMeshBinFixture(dir.File(name), shape);
    return dir.File(name);
  }
  std::string WriteMd(std::int32_t frame, const MdFixture& fixture) {
    char name[64];
    std::snprintf(name, sizeof name, "surface_%04d.md", frame);
    WriteFileBytes(dir.File(name), MdFileBytes(fixture));
    return dir.File(name);
  }

  host::Node* AddImporter(const std::string& path) {
    host::Node* op = host.Alloc(kMeshImporterId);
    doc.InsertLast(op);
    Pick(op, path);
    return op;
  }
  void Pick(host::Node* op, const std::string& path) {
    op->data().SetFilename(MI_FILE, path);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  }
  template <typename T>
  void Set(host::Node* op, std::int32_t id, T value) {
    op->data().Set(id, value);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  }
  // Evaluates at a time given as a fraction of frames: frame + numerator / denominator.
  host::Node* EvaluateAt(host::Node* op, std::int64_t frameNumerator,
                         std::int64_t denominator = 1) {
    doc.SetTime({frameNumerator, denominator * doc.fps()});
    doc.Execute();
    return op->cache();
  }

  static host::Node* Tag(host::Node* op, std::int32_t type, const std::string& name) {
    for (host::Node* tag : op->Tags()) {
      if (tag->type() == type && tag->name() == name) return tag;
    }
    return nullptr;
  }
  static std::vector<float> Map(host::Node* op, const std::string& name) {
    host::Node* tag = Tag(op, HX_TYPE_TAG_VERTEX_MAP, name);
    if (tag == nullptr) return {};
    const auto* data = static_cast<const float*>(tag->tagData());
    return std::vector<float>(data, data + tag->tagCount());
  }
  // "type name" of every tag, in order.
  static std::vector<std::string> TagList(host::Node* op) {
    std::vector<std::string> list;
    for (host::Node* tag : op->Tags())
      list.push_back(std::to_string(tag->type()) + " " + tag->name());
    return list;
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
