// The reference host's evaluation passes, generators and modifiers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {
namespace {

// A class record made in the test, registered with the host like a library's plug-in: every
// operation writes what it was called for into the log.
std::vector<std::string> calls;

// Log entries name nodes by their text name, so nodes whose calls are compared need distinct
// names.
std::string NameOf(HxNode* node) {
  return reinterpret_cast<Node*>(node)->name();
}

// One static object serves as the instance of every node, because the operations below ignore it
// and work from the node handle alone.
void* Allocate(void*) {
  static int instance;
  return &instance;
}
// Nothing is freed, since the instance is static. The entry also lands in the log whenever a node
// goes away, so a test has to clear the log before it compares.
void Destroy(void*) {
  calls.push_back("destroy");
}
void CheckDirty(void*, HxNode* op, HxDocument*) {
  calls.push_back("dirty " + NameOf(op));
}
// Answers null for a node named "empty", whatever its cache holds, and otherwise the cached object
// while that is valid. A newly allocated object passes to the host, which keeps it as the cache
// and frees it when another replaces it.
HxNode* Build(void*, HxNode* op, HxHierarchyHelp*) {
  calls.push_back("build " + NameOf(op));
  if (NameOf(op) == "empty") return nullptr;
  // Like a generator that answers its cache while it is valid.
  if (InterfaceTable().node->cache_valid(op, nullptr)) return InterfaceTable().node->cache(op);
  return InterfaceTable().node->alloc(HX_TYPE_POLYGON);
}
// Besides the names it logs the X offset of the object's matrix, cut to a whole number, which
// shows that the matrix of the modified object reached the modifier.
HxBool Modify(void*, HxNode* modifier, HxDocument*, HxNode* op, const HxMatrix* opMatrix,
              const HxMatrix*, double, std::int32_t, void*) {
  calls.push_back("modify " + NameOf(op) + " by " + NameOf(modifier) + " at " +
                  std::to_string(static_cast<int>(opMatrix->off.x)));
  return 1;
}

// The record starts zeroed, so operations that are not set stay null. The size has to be filled
// in, as the host judges records by it.
HxNodeClass MakeClass() {
  HxNodeClass cls{};
  cls.size = sizeof cls;
  cls.version = 1;
  cls.allocate = Allocate;
  cls.destroy = Destroy;
  cls.check_dirty = CheckDirty;
  cls.get_virtual_objects = Build;
  cls.modify_object = Modify;
  return cls;
}

// Registrations pass the address of this record. At namespace scope it outlives every host the
// tests make.
const HxNodeClass kClass = MakeClass();

// ASSERT_TRUE ends only this helper when a registration fails. The calling test goes on, so later
// failures there may be mere consequences.
void RegisterObject(Host& host, std::int32_t id, const char* name, std::int32_t info) {
  HxPluginRegistration r{};
  r.size = sizeof r;
  r.kind = HX_PLUGIN_OBJECT;
  r.id = id;
  r.name = name;
  r.info = info;
  r.node_class = &kClass;
  ASSERT_TRUE(host.Register(r));
}

Node* Make(Host& host, std::int32_t type, const char* name) {
  Node* node = host.Alloc(type);
  node->SetName(name);
  return node;
}

TEST(EvaluationTest, DirtyChecksThenGeneratorsThenModifiersDepthFirst) {
  Host host;
  RegisterObject(host, 2001, "generator", HX_OBJECT_GENERATOR);
  RegisterObject(host, 2002, "modifier", HX_OBJECT_MODIFIER | HX_PLUGIN_HIDDEN);
  Document& document = host.NewDocument();
  Node* outer = Make(host, 2001, "outer");
  Node* inner = Make(host, 2001, "inner");
  Node* mesh = Make(host, HX_TYPE_POLYGON, "mesh");
  Node* bend = Make(host, 2002, "bend");
  Node* lonely = Make(host, 2002, "lonely");
  document.InsertLast(outer);
  // The second argument is the parent, so inner is a generator below a generator and shows whether
  // children are reached after their parent.
  document.InsertLast(inner, outer);
  document.InsertLast(mesh);
  // A modifier works on the object above it, so bend changes mesh.
  document.InsertLast(bend, mesh);
  document.InsertLast(lonely);  // a modifier with nothing above it modifies nothing
  // The offset 7 is what the modifier's log entry must end with.
  mesh->SetLocalMatrix(Matrix(HxMatrix{{7, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  calls.clear();
  ASSERT_TRUE(InterfaceTable().document->execute_passes(reinterpret_cast<HxDocument*>(&document),
                                                        nullptr, 1, 1, 1, 0));
  // The passes run one after another over the whole tree: all dirty checks, then all builds, then
  // the modifiers. Mesh is a host type without these operations, so it appears only as the object
  // being modified.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"dirty outer", "dirty inner", "dirty bend", "dirty lonely",
                                      "build outer", "build inner", "modify mesh by bend at 7"}));
  Node* built = outer->cache();
  ASSERT_NE(built, nullptr);
  // The built object is not part of the tree, yet it must know the document it was built for.
  EXPECT_EQ(built->document(), &document);
  EXPECT_EQ(mesh->dirty(), 0);  // cleared after the passes

  // Unchanged, the generator answers its cache and the host keeps it.
  document.Execute();
  EXPECT_EQ(outer->cache(), built);
  // A changed parameter makes the cache invalid; the new object replaces the old one.
  outer->data().SetInt32(1, 1);
  document.Execute();
  EXPECT_NE(outer->cache(), nullptr);
  // The old object is freed once it is replaced, so built may only be compared or looked up from
  // here on.
  EXPECT_FALSE(host.Owns(built));
  // An update message alone marks the data as changed, without any parameter being written.
  host.SendMessage(outer, HX_MSG_UPDATE);
  EXPECT_TRUE(outer->dirty() & HX_DIRTY_DATA);

  // Build checks the name before the cache, so it now answers null, and the host has to drop the
  // object it kept from the earlier passes.
  inner->SetName("empty");
  document.Execute();
  EXPECT_EQ(inner->cache(), nullptr);
}

TEST(EvaluationTest, RefusesRegistrationsItCannotKeep) {
  Host host;
  // Takes id 2001, so the first case below meets an id that is in use.
  RegisterObject(host, 2001, "generator", HX_OBJECT_GENERATOR);
  struct Case {
    const char* what;
    // Each case begins with a complete record and breaks one field, so the reason given can come
    // only from that field.
    void (*spoil)(HxPluginRegistration& r);
    const char* reason;
  };
  const Case cases[] = {
      {"a taken ID", [](HxPluginRegistration& r) { r.id = 2001; }, "registered already"},
      {"no name", [](HxPluginRegistration& r) { r.name = ""; }, "no name"},
      {"no class", [](HxPluginRegistration& r) { r.node_class = nullptr; }, "no allocator"},
      {"an unknown kind", [](HxPluginRegistration& r) { r.kind = 99; }, "not one this host"},
      {"a short record", [](HxPluginRegistration& r) { r.size = 8; }, "not one this host"},
      {"a missing description", [](HxPluginRegistration& r) { r.description = "HX_None"; },
       "res/description/HX_None.txt is missing"},
  };
  for (const Case& c : cases) {
    HxPluginRegistration r{};
    r.size = sizeof r;
    r.kind = HX_PLUGIN_OBJECT;
    r.id = 2002;
    r.name = "other";
    r.node_class = &kClass;
    c.spoil(r);
    EXPECT_FALSE(host.Register(r)) << c.what;
    // Only the last error is searched, and only for part of its text, because earlier cases have
    // left their own messages in the same host.
    EXPECT_NE(host.errors().back().find(c.reason), std::string::npos) << host.errors().back();
  }
  // Only the first registration counts: a refused one must not leave a half-made plug-in behind.
  EXPECT_EQ(host.plugins().size(), 1u);
}

TEST(HostLoadingTest, ReportsWhyALibraryDoesNotLoad) {
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  };
  // The environment names the source folder. Without it the path is relative, so the test then has
  // to run from that folder.
  const std::string source =
      std::getenv("HYXEL_SOURCE_DIR") ? std::getenv("HYXEL_SOURCE_DIR") : ".";
  const Case cases[] = {
      {"missing", "/nonexistent/libnothing.so", "cannot be loaded"},
      {"not a library", source + "/res/strings.txt", "cannot be loaded"},
  };
  for (const Case& c : cases) {
    // A new host for each path keeps the error list to the one message of this case.
    Host host;
    EXPECT_FALSE(host.Start(c.path)) << c.what;
    ASSERT_EQ(host.errors().size(), 1u) << c.what;
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the path and then the reason. Whatever follows is left open.
    EXPECT_EQ(host.errors()[0].rfind(c.path + ": " + c.reason, 0), 0u) << host.errors()[0];
  }
}

TEST(HostLoadingTest, RefusesBadIcons) {
  // The registration calls take no host, yet their errors are read from this one, so it has to
  // exist before the service is used.
  Host host;
  const HxRegistrationService& r = *InterfaceTable().registration;
  HxBitmap* bitmap = r.alloc_bitmap();
  const std::string source =
      std::getenv("HYXEL_SOURCE_DIR") ? std::getenv("HYXEL_SOURCE_DIR") : ".";
  // Loading answers 0 for success and another number for failure, the reverse of the yes or no
  // answers elsewhere. This file exists but is no image, while the next path doesn't exist.
  EXPECT_NE(r.load_bitmap(bitmap, (source + "/res/strings.txt").c_str()), 0);
  EXPECT_NE(r.load_bitmap(bitmap, "/nonexistent.png"), 0);
  // The same bitmap takes a proper icon after two failures, so a failed load doesn't spoil it.
  EXPECT_EQ(r.load_bitmap(bitmap, (source + "/res/HX_SD_Importer.png").c_str()), 0);
  r.free_bitmap(bitmap);
  // Two failures give two errors and the successful load adds none, so index 1 belongs to the path
  // that doesn't exist.
  ASSERT_EQ(host.errors().size(), 2u);
  EXPECT_NE(host.errors()[1].find("/nonexistent.png: icon did not load"), std::string::npos);
}

}  // namespace
}  // namespace hyxel::host
