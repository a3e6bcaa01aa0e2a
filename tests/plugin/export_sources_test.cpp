// The shared pieces of the exporters over the reference host: name and path hashes, the
// counterpart search, source collection through a polygonised copy, and restoring gadgets
// from a settings container.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "plugin/dialog_values.h"
#include "plugin/export_sources.h"
#include "plugin/host_api.h"

namespace hyxel {
namespace {

HostNode Handle(host::Node* node) {
  return HostNode(reinterpret_cast<HxNode*>(node));
}

class ExportSourcesTest : public ::testing::Test {
 protected:
  ExportSourcesTest() {
    SetHostApi(host.table());
    // a > (b, c > d), e; c built a polygon object.
    for (auto [node, name] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}, {d, "d"}, {e, "e"}}) {
      node->SetName(name);
    }
    document.InsertLast(a);
    document.InsertLast(b, a);
    document.InsertLast(c, a);
    document.InsertLast(d, c);
    document.InsertLast(e);
    built->SetName("built");
    host.SetCache(c, built);
  }
  ~ExportSourcesTest() override { SetHostApi(nullptr); }

  HostDocument Live() { return HostDocument(reinterpret_cast<HxDocument*>(&document)); }

  host::Host host;
  host::Document& document = host.NewDocument();
  host::Node* a = host.Alloc(HX_TYPE_NULL);
  host::Node* b = host.Alloc(HX_TYPE_POLYGON);
  host::Node* c = host.Alloc(HX_TYPE_POLYGON);
  host::Node* d = host.Alloc(HX_TYPE_POLYGON);
  host::Node* e = host.Alloc(HX_TYPE_CAMERA);
  host::Node* built = host.Alloc(HX_TYPE_POLYGON);
};

TEST(NameHashTest, MultipliesBy101OverSignedBytes) {
  struct Case {
    std::string text;
    std::int32_t hash;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 97 * 101 + 98},
      {"\xff", -1},             // a byte above 127 counts negative
      {"zzzzzzzz", 557601840},  // wraps in 32 bits (122 * 101^7 + ... mod 2^32)
  };
  for (const Case& c : cases) EXPECT_EQ(NameHash(c.text), c.hash) << c.text;
}

TEST_F(ExportSourcesTest, PathHashesNameAncestorsAndPreviousSiblings) {
  EXPECT_EQ(ObjectPathHash(Handle(c)), NameHash("a|b|c"));
  EXPECT_EQ(ObjectPathHash(Handle(d)), NameHash("a|c|d"));
  EXPECT_EQ(ObjectPathHash(Handle(e)), NameHash("a|e"));
  EXPECT_EQ(ObjectPathHash(HostNode()), 0);
}

TEST_F(ExportSourcesTest, CounterpartsAreFoundByNameAtEveryLevel) {
  PolygonizedCopy copy = PolygonizedCopy::Make(Live(), false);
  ASSERT_TRUE(copy);
  HostNode copiedNull = FindCounterpart(copy.document(), Handle(c));
  ASSERT_TRUE(copiedNull);
  EXPECT_EQ(copiedNull.GetType(), HX_TYPE_NULL);  // the generator in the copy
  EXPECT_EQ(FindCounterpart(Live(), copiedNull), Handle(c));
  d->SetName("other");
  EXPECT_FALSE(FindCounterpart(copy.document(), Handle(d)));  // no "other" below c there
  EXPECT_FALSE(FindCounterpart(HostDocument(), Handle(c)));
}

TEST_F(ExportSourcesTest, SourcesComeFromTheCopyAndGeneratorsStandForTheirLiveObject) {
  DocumentSources found = CollectDocumentSources(Live(), true, true);
  ASSERT_TRUE(found.copy);
  std::vector<std::string> names;
  for (const auto& source : found.sources) {
    names.push_back(source->node().GetName() +
                    (source->node().GetDocument().handle() == Live().handle() ? " live" : ""));
  }
  // b from the copy; c's null stands for the live c; the built object is under the null.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c live", "built"}));
  DocumentSources topOnly = CollectDocumentSources(Live(), false, true);
  EXPECT_TRUE(topOnly.sources.empty());  // a is a plain null without counterpart mesh
}

TEST_F(ExportSourcesTest, GadgetsTakeStoredValuesOrTheirDefaults) {
  host.LoadResource(std::filesystem::path(HYXEL_PLUGIN_LIBRARY).parent_path().string());
  class Plain : public GeDialog {
   public:
    bool CreateLayout() override { return LoadDialogResource(1026264); }
  } dialog;
  ASSERT_TRUE(dialog.Open(HX_DIALOG_NON_MODAL, 1026264));
  HostContainer settings = Live().GetSettings(2);
  settings.SetText(10140, "/stored.sd");
  settings.SetInt32(10141, 12);
  settings.SetBool(10145, false);
  RestoreTextGadget(dialog, settings, 10140, "/default.sd");
  RestoreIntGadget(dialog, settings, 10141, 1);
  RestoreIntGadget(dialog, settings, 10142, 50);
  RestoreRealGadget(dialog, settings, 10144, 1.5);
  RestoreBoolGadget(dialog, settings, 10145, true);
  RestoreIntGadget(dialog, HostContainer(), 10143, 3);
  EXPECT_EQ(dialog.GetString(10140), "/stored.sd");
  EXPECT_EQ(dialog.GetInt32(10141), 12);
  EXPECT_EQ(dialog.GetInt32(10142), 50);
  EXPECT_EQ(dialog.GetFloat(10144), 1.5);
  EXPECT_FALSE(dialog.GetBool(10145));
  EXPECT_EQ(dialog.GetInt32(10143), 3);
  // The full ranges: a user may enter any 32-bit frame.
  host::Dialog* shown = host.dialogs().Find(1026264);
  ASSERT_TRUE(shown->EnterInt(10141, -2147483647 - 1));
  EXPECT_EQ(dialog.GetInt32(10141), -2147483647 - 1);
}

}  // namespace
}  // namespace hyxel
