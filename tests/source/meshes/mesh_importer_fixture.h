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
#include "tests/support/importer_test.h"
#include "tests/support/mesh_fixtures.h"

namespace hyxel::testing {

class MeshImporterTest : public ImporterObjectTest {
 public:
  MeshImporterTest() : ImporterObjectTest(kMeshImporterId, MI_FILE) {}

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
};

}  // namespace hyxel::testing
