#pragma once
// An importer object run inside the reference host as the host would run it: the host started
// with the plug-in library, the object made by its plug-in ID in a document at 25 fps, its
// parameters set and announced with the parameter-change message; the message boxes a user
// would have seen. The particle and the mesh importer tests derive their fixtures from it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/temp_dir.h"

namespace hyxel::testing {

class ImporterObjectTest : public ::testing::Test {
 public:
  ImporterObjectTest(std::int32_t pluginId, std::int32_t fileParameter)
      : pluginId_(pluginId), fileParameter_(fileParameter) {
    started = host.Start(HYXEL_PLUGIN_LIBRARY);
  }
  void SetUp() override { ASSERT_TRUE(started) << host.errors().front(); }

  // A new importer in the document, told to show `path`.
  host::Node* AddImporter(const std::string& path) {
    host::Node* op = host.Alloc(pluginId_);
    doc.InsertLast(op);
    Pick(op, path);
    return op;
  }
  // Sets the file parameter as a user's pick would and announces it.
  void Pick(host::Node* op, const std::string& path) {
    op->data().SetFilename(fileParameter_, path);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  }
  // Sets a parameter and announces the change.
  template <typename T>
  void Set(host::Node* op, std::int32_t id, T value) {
    op->data().Set(id, value);
    host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const host::MessageBoxRecord& box : host.messageBoxes()) texts.push_back(box.text);
    return texts;
  }

 private:
  std::int32_t pluginId_;
  std::int32_t fileParameter_;

 public:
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
