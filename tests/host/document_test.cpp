// The reference host's documents, object tree and time.

#include <gtest/gtest.h>

#include <cmath>

#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {
namespace {

// Checks scene documents from both sides: trees, matrices and settings are written through the
// service tables or the C++ classes and often read back through the other. Nodes start loose from
// the host, join a document when they are inserted, and leave it with their whole branch when they
// are removed. The tests go from tree order and ownership to matrices, copies and finally document
// settings. H only changes the pointer type, so a node and its handle are the same object.
HxNode* H(Node* node) {
  return reinterpret_cast<HxNode*>(node);
}

// Turning a matrix and inverting it leaves rounding errors, so the parts are compared within 1e-9
// instead of exactly.
void ExpectNear(const HxVector& a, const HxVector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

TEST(DocumentTest, KeepsTheObjectTreeInOrder) {
  Host host;
  Document& document = host.NewDocument();
  const HxNodeService& s = *InterfaceTable().node;
  Node* a = host.Alloc(HX_TYPE_POLYGON);
  Node* b = host.Alloc(HX_TYPE_POLYGON);
  Node* child = host.Alloc(HX_TYPE_CAMERA);
  Node* grandchild = host.Alloc(HX_TYPE_POLYGON);
  document.InsertLast(a);
  document.InsertLast(b);
  document.InsertObject(child, a);
  s.insert_under(H(grandchild), H(child), nullptr);
  s.set_name(H(b), "b");

  // The list is depth first: a, then everything below a, then its sibling b.
  EXPECT_EQ(document.Objects(), (std::vector<Node*>{a, child, grandchild, b}));
  EXPECT_EQ(s.up(H(a)), nullptr);  // the top level has no parent
  EXPECT_EQ(s.next(H(a)), H(b));
  EXPECT_EQ(s.pred(H(b)), H(a));
  EXPECT_EQ(s.up(H(grandchild)), H(child));
  EXPECT_EQ(s.document(H(grandchild)), reinterpret_cast<HxDocument*>(&document));
  EXPECT_EQ(document.FindObject("b"), b);
  EXPECT_EQ(InterfaceTable().document->first_object(reinterpret_cast<HxDocument*>(&document)),
            H(a));

  // Node a is an ancestor of grandchild, so this would close the tree into a ring and a walk
  // through it would never end. The call changes nothing.
  s.insert_under(H(a), H(grandchild), nullptr);  // never below itself
  EXPECT_EQ(s.up(H(a)), nullptr);
  // Removing takes the whole branch out of the document but frees nothing. Grandchild has no
  // document any more, yet it stays below child until child is freed.
  s.remove(H(child));
  EXPECT_EQ(document.Objects(), (std::vector<Node*>{a, b}));
  EXPECT_EQ(s.document(H(grandchild)), nullptr);
  host.Free(child);
  // Only the address is looked up here, since the node behind it no longer exists.
  EXPECT_FALSE(host.Owns(grandchild));  // freed with its parent
}

TEST(DocumentTest, GlobalMatricesFollowTheParents) {
  Host host;
  Document& document = host.NewDocument();
  const HxNodeService& s = *InterfaceTable().node;
  Node* parent = host.Alloc(HX_TYPE_POLYGON);
  Node* child = host.Alloc(HX_TYPE_POLYGON);
  document.InsertLast(parent);
  document.InsertObject(child, parent);
  // The parent turned a quarter around Y and moved; the child sits 10 along its parent's X.
  s.set_local_matrix(H(parent), HxMatrix{{5, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}});
  s.set_position(H(child), HxVector{10, 0, 0});
  ExpectNear(s.get_global_matrix(H(child)).off, HxVector{5, 0, -10});
  // Setting the global matrix has to work out the local one. To reach the world origin the child
  // must move by (-5, 0, 0), and as the parent's Z axis is (1, 0, 0), that is -5 along Z in local
  // terms.
  s.set_global_matrix(H(child), HxMatrix{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ExpectNear(s.get_global_matrix(H(child)).off, HxVector{0, 0, 0});
  ExpectNear(s.get_position(H(child)), HxVector{0, 0, -5});
  EXPECT_TRUE(s.is_dirty(H(child), HX_DIRTY_MATRIX));
}

TEST(DocumentTest, CopiesBringTagsChildrenPointsAndData) {
  Host host;
  const HxNodeService& s = *InterfaceTable().node;
  Node* op = host.Alloc(HX_TYPE_POLYGON);
  ASSERT_TRUE(s.resize(H(op), 3, 1));
  s.points(H(op))[2] = HxVector{1, 2, 3};
  // A triangle is stored as a four-cornered polygon that repeats its third index.
  s.polygons(H(op))[0] = HxPolygon{0, 1, 2, 2};
  Node* map = reinterpret_cast<Node*>(s.make_tag(H(op), HX_TYPE_TAG_VERTEX_MAP, nullptr));
  // Tag data has its own size, here one float for each of the three points.
  ASSERT_TRUE(s.resize_tag_data(H(map), 3));
  std::int32_t count = 0;
  static_cast<float*>(s.tag_data(H(map), &count))[1] = 0.5f;
  // The third argument names the tag to follow, so the order is vertex map, then UVW, and the copy
  // has to keep it.
  s.make_tag(H(op), HX_TYPE_TAG_UVW, H(map));  // after the vertex map
  host.InsertLast(host.Alloc(HX_TYPE_CAMERA), op);
  op->data().SetText(1, "kept");

  Node* copy = host.Copy(op);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->points()[2].z, 3.0);
  EXPECT_EQ(copy->polygons()[0].d, 2);
  std::vector<std::int32_t> tagTypes;
  for (Node* tag : copy->Tags()) tagTypes.push_back(tag->type());
  EXPECT_EQ(tagTypes, (std::vector<std::int32_t>{HX_TYPE_TAG_VERTEX_MAP, HX_TYPE_TAG_UVW}));
  EXPECT_EQ(static_cast<float*>(copy->firstTag()->tagData())[1], 0.5f);
  // The copied tag must belong to the copied object. If it still named op, it would dangle once op
  // is freed.
  EXPECT_EQ(s.tag_object(H(copy->firstTag())), H(copy));
  ASSERT_NE(copy->down(), nullptr);
  EXPECT_EQ(copy->down()->type(), HX_TYPE_CAMERA);
  EXPECT_EQ(copy->data().GetText(1), "kept");
  EXPECT_EQ(s.alloc(4242), nullptr);  // neither a host type nor a plug-in
  // A tag is a node too, but it has no points or polygons, so resizing it fails.
  EXPECT_FALSE(s.resize(s.make_tag(H(op), HX_TYPE_TAG_PHONG, nullptr), 1, 1));
}

TEST(DocumentTest, TimeRangeFolderSettingsAndSceneHooks) {
  Host host;
  Document& document = host.NewDocument({.fps = 25, .particleSystem = true, .folder = "/scenes"});
  Document& bare = host.NewDocument({.fps = 30, .particleSystem = false, .folder = ""});
  const HxDocumentService& d = *InterfaceTable().document;
  auto* h = reinterpret_cast<HxDocument*>(&document);
  EXPECT_EQ(d.active(), h);  // the first document made
  // At 25 frames a second 21/50 is frame 10.5, so the time has to be kept as given and not moved
  // to a whole frame.
  d.set_time(h, HxTime{21, 50});
  EXPECT_EQ(d.get_time(h).numerator, 21);
  EXPECT_EQ(d.get_fps(h), 25);
  document.SetTimeRange({0, 1}, {4, 1});
  EXPECT_EQ(d.get_max_time(h).numerator, 4);
  char folder[64];
  // The answer is the length of the text without its terminator, 7 for "/scenes".
  EXPECT_EQ(d.get_folder(h, folder, sizeof folder), 7);
  EXPECT_STREQ(folder, "/scenes");
  // The service hands out the document's own settings container, so a value written through it
  // shows up in Settings without being stored back.
  InterfaceTable().container->set_int32(d.settings(h, 2), 10104, 9);
  EXPECT_EQ(document.Settings(2).GetInt32(10104), 9);
  // The hook exists because this document was made with a particle system. The bare one was made
  // without and answers null.
  HxNode* hook = d.find_scene_hook(h, HX_TYPE_PARTICLE_SYSTEM);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(InterfaceTable().node->type(hook), HX_TYPE_PARTICLE_SYSTEM);
  EXPECT_EQ(d.find_scene_hook(reinterpret_cast<HxDocument*>(&bare), HX_TYPE_PARTICLE_SYSTEM),
            nullptr);
}

}  // namespace
}  // namespace hyxel::host
