// Tags of polygon objects through the wrapper over the reference host: tags by name, the
// phong tag, copying a generator's tags onto what it built, and the render settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "plugin/host_api.h"
#include "plugin/host_polygons.h"

namespace hyxel {
namespace {

// Makes, finds, removes and copies tags through wrapper handles and then reads the host nodes
// directly, so both sides have to agree. The fixture puts one polygon, op, in a document; the copy
// tests allocate further nodes as targets, leave them outside the document and free them by hand.
// Handle is a plain cast, so a handle owns nothing and many can refer to one node.
HostNode Handle(host::Node* node) {
  return HostNode(reinterpret_cast<HxNode*>(node));
}

class HostPolygonsTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the host, the document and op exist by the
  // time the table is installed.
  HostPolygonsTest() {
    SetHostApi(host.table());
    document.InsertLast(op);
  }
  ~HostPolygonsTest() override { SetHostApi(nullptr); }

  // Walks to the last tag and makes the new one behind it, which keeps tags in the order the tests
  // add them. On an object without tags, last stays a null handle.
  HostTag AddTag(std::int32_t type, const std::string& name) {
    HostObject object = Handle(op);
    HostTag last;
    for (HostTag t = object.GetFirstTag(); t; t = t.GetNext()) last = t;
    HostTag tag = object.MakeTag(type, last);
    tag.SetName(name);
    return tag;
  }

  // Writes a tag as its type number, a space and its name, such as "5612 phong", so that one
  // comparison covers type, name and order.
  static std::vector<std::string> TagList(host::Node* node) {
    std::vector<std::string> list;
    for (host::Node* tag : node->Tags())
      list.push_back(std::to_string(tag->type()) + " " + tag->name());
    return list;
  }

  host::Host host;
  host::Document& document = host.NewDocument();
  host::Node* op = host.Alloc(HX_TYPE_POLYGON);
};

TEST_F(HostPolygonsTest, TagsAreFoundAndRemovedByExactNameAndType) {
  HostTag uv = AddTag(HX_TYPE_TAG_UVW, "HX_Mesh_UV");
  HostTag first = AddTag(HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed");
  HostTag second = AddTag(HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed");
  const HostObject object = Handle(op);
  // Two vertex maps share this name and the earlier one wins. The two failing lookups below have
  // the right name with the wrong type, and the right type with a name in another case.
  EXPECT_EQ(FindTagByName(object, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed"), first);
  EXPECT_EQ(FindTagByName(object, HX_TYPE_TAG_UVW, "HX_Mesh_UV"), uv);
  EXPECT_FALSE(FindTagByName(object, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_UV"));
  EXPECT_FALSE(FindTagByName(object, HX_TYPE_TAG_VERTEX_MAP, "hx_mesh_speed"));

  // Takes away just the first match, so the second map is what the next lookup finds; the uv tag
  // and that map make the final two.
  RemoveTagByName(object, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed");
  EXPECT_EQ(FindTagByName(object, HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed"), second);
  RemoveTagByName(HostObject(), HX_TYPE_TAG_VERTEX_MAP, "HX_Mesh_Speed");  // ignored
  EXPECT_EQ(op->Tags().size(), 2u);
}

TEST_F(HostPolygonsTest, SetPhongReusesTheTagAndOffRemovesIt) {
  HostTag tag = SetPhong(Handle(op), true, false, 0.0);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag.GetType(), HX_TYPE_TAG_PHONG);
  // The default passed here is true, so false can only come from a value that SetPhong stored; a
  // missing entry would fail the check.
  EXPECT_FALSE(tag.Container().GetBool(HX_PHONG_ANGLE_LIMIT, true));

  HostTag again = SetPhong(Handle(op), true, true, 0.5);
  EXPECT_EQ(again, tag);
  EXPECT_EQ(op->Tags().size(), 1u);
  EXPECT_TRUE(again.Container().GetBool(HX_PHONG_ANGLE_LIMIT));
  EXPECT_DOUBLE_EQ(again.Container().GetReal(HX_PHONG_ANGLE), 0.5);

  // Turning phong off gives back a null handle as well as removing the tag.
  EXPECT_FALSE(SetPhong(Handle(op), false, false, 0.0));
  EXPECT_TRUE(op->Tags().empty());
}

TEST_F(HostPolygonsTest, CopyTagsChoosesByVisibilityAndVariability) {
  AddTag(HX_TYPE_TAG_PHONG, "phong");
  AddTag(HX_TYPE_TAG_VERTEX_MAP, "map");
  AddTag(HX_TYPE_TAG_UVW, "uv");
  AddTag(HX_TYPE_TAG_POINT, "points");
  AddTag(HX_TYPE_TAG_TEXTURE, "texture");
  struct Case {
    TagCopyChoice choice;
    std::vector<std::string> copied;
  };
  // In a choice, 1 asks for tags with the property, 0 for tags without it and -1 accepts both.
  // With {1, 0}, visible but not variable, phong and texture pass; {0, -1} leaves the hidden point
  // tag. Copies keep the source's order.
  const std::vector<Case> cases = {
      {{1, 0}, {"5612 phong", "5616 texture"}},
      {{1, 1}, {"5682 map", "5671 uv"}},
      {{0, -1}, {"5600 points"}},
      {{-1, -1}, {"5612 phong", "5682 map", "5671 uv", "5600 points", "5616 texture"}},
  };
  for (const Case& c : cases) {
    host::Node* built = host.Alloc(HX_TYPE_POLYGON);
    // The target starts with a vertex map of its own, which has to survive in first place, even
    // when another vertex map is copied in behind it.
    host.MakeTag(built, HX_TYPE_TAG_VERTEX_MAP, nullptr)->SetName("own");
    CopyTagsTo(Handle(op), Handle(built), c.choice, false);
    std::vector<std::string> expected = {"5682 own"};
    expected.insert(expected.end(), c.copied.begin(), c.copied.end());
    EXPECT_EQ(TagList(built), expected) << c.choice.visible << " " << c.choice.variable;
    host.Free(built);
  }
}

TEST_F(HostPolygonsTest, HierarchicalCopyPairsChildrenInOrder) {
  host::Node* child = host.Alloc(HX_TYPE_POLYGON);
  document.InsertLast(child, op);
  host.MakeTag(child, HX_TYPE_TAG_PHONG, nullptr)->SetName("child phong");
  host::Node* built = host.Alloc(HX_TYPE_POLYGON);
  host::Node* builtChild = host.Alloc(HX_TYPE_POLYGON);
  host.InsertLast(builtChild, built);

  CopyTagsTo(Handle(op), Handle(built), {}, false);
  EXPECT_TRUE(builtChild->Tags().empty());
  // With the last argument true the copy goes down both trees together, so op's child hands its
  // tag to built's child. The call above, with false, must leave that child alone.
  CopyTagsTo(Handle(op), Handle(built), {}, true);
  EXPECT_EQ(TagList(builtChild), std::vector<std::string>{"5612 child phong"});
  host.Free(built);
}

TEST_F(HostPolygonsTest, RenderSettingsAreTheDocumentsOwn) {
  document.renderSettings().SetInt32(HX_RENDER_ENGINE, 1023342);
  // The container refers to the document's settings and is no copy: the width written through it
  // below is read back from the host's side. A null document gives a null container.
  HostContainer settings = GetActiveRenderSettings(HostDocument::Active());
  EXPECT_EQ(settings.GetInt32(HX_RENDER_ENGINE), 1023342);
  settings.SetReal(HX_RENDER_WIDTH, 64.0);
  EXPECT_DOUBLE_EQ(document.renderSettings().GetReal(HX_RENDER_WIDTH), 64.0);
  EXPECT_FALSE(GetActiveRenderSettings(HostDocument()));
}

}  // namespace
}  // namespace hyxel
