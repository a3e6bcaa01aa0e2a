// The shared services over the host, run against the reference host's table the way the
// plug-in library runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/host.h"
#include "plugin/host_api.h"
#include "plugin/host_container.h"
#include "plugin/host_utilities.h"
#include "utilities/id_table.h"

namespace hyxel {
namespace {

// Exercises the helpers that the plug-in code shares: tree walks, particle search, console text,
// path resolution, lists, containers, shared objects and time. Most tests build nodes with Add in
// one document, which is also the host's active document, call a helper through the wrapper and
// compare with the host's state. The fixture installs the host table and the particle library and
// clears both in reverse order. The time tests at the end use no host.
class HostUtilitiesTest : public ::testing::Test {
 protected:
  HostUtilitiesTest() {
    SetHostApi(host.table());
    SetParticleLibrary(static_cast<const HxParticleService*>(
        host.table()->registration->find_library(HX_LIBRARY_PARTICLES, 0)));
  }
  ~HostUtilitiesTest() override {
    SetParticleLibrary(nullptr);
    SetHostApi(nullptr);
  }

  // Appends the node behind its siblings, so the walks meet nodes in the order a test adds them. A
  // null parent puts it at the top level.
  host::Node* Add(std::int32_t type, const char* name, host::Node* parent = nullptr) {
    host::Node* node = host.Alloc(type);
    node->SetName(name);
    document.InsertLast(node, parent);
    return node;
  }

  host::Host host;
  // The folder is what relative sequence names are resolved against in the path test.
  host::Document& document =
      host.NewDocument({.fps = 25, .particleSystem = true, .folder = "/scenes"});
};

HostNode Handle(host::Node* node) {
  return HostNode(reinterpret_cast<HxNode*>(node));
}

// Copies the names out of the list, since callers pass a temporary that is gone after the
// statement. The list owns its nodes through first and next; the raw pointer only walks them.
std::vector<std::string> Names(const IdList& list) {
  std::vector<std::string> names;
  for (const IdListNode* n = list.first.get(); n != nullptr; n = n->next.get()) {
    names.push_back(ObjectAt(*n).GetName());
  }
  return names;
}

TEST_F(HostUtilitiesTest, WalksTheActiveDocument) {
  host::Node* a = Add(HX_TYPE_POLYGON, "a");
  host::Node* group = Add(HX_TYPE_CAMERA, "group");
  Add(HX_TYPE_POLYGON, "inner", group);
  host::Node* deep = Add(HX_TYPE_CAMERA, "deep", group);
  Add(HX_TYPE_POLYGON, "deepest", deep);
  Add(HX_TYPE_POLYGON, "last");

  // The tree is a, group (inner, deep (deepest)), last. Mode 0 stays at the top level, mode 1 goes
  // through the levels with a parent's children before its next sibling, and mode 2 here gives
  // group without the camera nested in it.
  EXPECT_EQ(Names(*CollectObjectsOfType(HX_TYPE_POLYGON, 0)),
            (std::vector<std::string>{"a", "last"}));
  EXPECT_EQ(Names(*CollectObjectsOfType(HX_TYPE_POLYGON, 1)),
            (std::vector<std::string>{"a", "inner", "deepest", "last"}));
  EXPECT_EQ(Names(*CollectObjectsOfType(HX_TYPE_CAMERA, 2)), (std::vector<std::string>{"group"}));

  // The search starts at a but is not limited to what lies under it: deepest is found under a's
  // next sibling. The name must match in case, and a null start finds nothing.
  EXPECT_EQ(FindObjectByName(Handle(a), "deepest").GetName(), "deepest");
  EXPECT_FALSE(FindObjectByName(Handle(a), "Deepest"));
  EXPECT_FALSE(FindObjectByName(HostNode(), "a"));

  Handle(group).SetPosition({1, 2, 3});
  Handle(deep).SetPosition({10, 20, 30});
  host::Node* deepest = document.FindObject("deepest");
  Handle(deepest).SetPosition({100, 200, 300});
  // The object's own position counts too: x is 100 + 10 + 1 = 111.
  EXPECT_EQ(SumAncestorPositions(Handle(deepest)), HostVector(111, 222, 333));
  EXPECT_EQ(SumAncestorPositions(HostNode()), HostVector(0, 0, 0));

  // Without an active document the result is an empty list, not a null pointer, so callers can
  // read count at once.
  host.SetActiveDocument(nullptr);
  EXPECT_EQ(CollectObjectsOfType(HX_TYPE_POLYGON, 1)->count, 0);
}

TEST_F(HostUtilitiesTest, FindsTheFirstLiveParticle) {
  HostParticleSystem system = HostParticleSystem::Of(HostDocument::Active());
  ASSERT_TRUE(system);
  std::int32_t made[3];
  ASSERT_EQ(system.AllocParticles(3, made), 3);
  system.FreeParticle(made[0]);
  system.SetLife(made[1], HostTime(0, 1));  // dead
  // An invalid id, a freed particle and a dead one come before the live particle, which is listed
  // twice. A count of 3 therefore stops just short of it and gives -1, the same answer as for an
  // empty or null list.
  const std::int32_t ids[] = {-1, made[0], made[1], made[2], made[2]};
  EXPECT_EQ(FirstLiveParticle(system, ids, 5), made[2]);
  EXPECT_EQ(FirstLiveParticle(system, ids, 3), -1);
  EXPECT_EQ(FirstLiveParticle(system, ids, 0), -1);
  EXPECT_EQ(FirstLiveParticle(system, nullptr, 5), -1);
}

TEST_F(HostUtilitiesTest, ConsoleAndMessageBoxShowTheFormattedText) {
  PrintConsole("== %s %d ==", "frame", 7);
  ShowMessage("Could not allocate %d particles", 12);
  ShowMessage("%s", std::string(2000, 'x').c_str());  // cut to the 1024-byte buffer
  EXPECT_EQ(host.consoleLines(), std::vector<std::string>{"== frame 7 =="});
  ASSERT_EQ(host.messageBoxes().size(), 2u);
  EXPECT_EQ(host.messageBoxes()[0].text, "Could not allocate 12 particles");
  EXPECT_EQ(host.messageBoxes()[0].style, 48);
  // The last of the 1024 bytes holds the terminating zero, which leaves 1023 characters.
  EXPECT_EQ(host.messageBoxes()[1].text.size(), 1023u);
}

TEST_F(HostUtilitiesTest, ResolvesSequencePathsAgainstTheRightFolder) {
  struct Case {
    const char* what;
    std::int32_t versionType;
    // No value stands for a host without the render path library, while an empty string is a
    // library that reports no folder; both fall back to the document's folder.
    std::optional<std::string> renderPath;
    const char* name;
    const char* path;
  };
  // Types 9 and 10 count as render servers here and 0 does not. So /farm/job is used with type 9
  // but ignored with type 0. An absolute name is kept as it is, and an empty name stays empty
  // instead of turning into the bare folder.
  const Case cases[] = {
      {"the document's folder", 0, std::nullopt, "fluid_00001.bin", "/scenes/fluid_00001.bin"},
      {"an absolute name", 0, std::nullopt, "/data/x.bin", "/data/x.bin"},
      {"a render server's folder", 9, "/farm/job", "fluid_00001.bin", "/farm/job/fluid_00001.bin"},
      {"a render server without its library", 9, std::nullopt, "f.bin", "/scenes/f.bin"},
      {"a render server's empty folder", 10, "", "f.bin", "/scenes/f.bin"},
      {"the render folder only on servers", 0, "/farm/job", "f.bin", "/scenes/f.bin"},
      {"an empty name", 0, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    // Both values are set for every case because the host keeps them from the case before.
    host.SetVersionType(c.versionType);
    host.SetRenderPath(c.renderPath);
    EXPECT_EQ(ResolveSequencePath(c.name), c.path) << c.what;
  }
}

TEST_F(HostUtilitiesTest, SourceListsAndIdTablesReleaseAndReset) {
  // The list takes ownership of the records appended to it and is itself handed over when freed.
  // The second record is a default one, so freeing also meets a record without objects.
  auto list = std::make_unique<IdList>();
  host::Node* op = Add(HX_TYPE_EMITTER, "emitter");
  AppendSourceRecord(*list, std::make_unique<SourceRecord>(
                                SourceRecord{Handle(op), Handle(op), "emitter (emitter)"}));
  AppendSourceRecord(*list, std::make_unique<SourceRecord>());
  EXPECT_EQ(SourceAt(*list->first)->name, "emitter (emitter)");
  FreeSourceList(std::move(list));  // the sanitizer build checks that nothing leaks
  FreeSourceList(nullptr);

  IdTable table{std::vector<std::int32_t>(100, 5)};
  // Overwrites all hundred entries with the smallest 32-bit integer, -2147483648, and leaves the
  // table's length alone. A null table is ignored.
  ResetIdTable(&table);
  EXPECT_EQ(table.entries, std::vector<std::int32_t>(100, static_cast<std::int32_t>(0x80000000)));
  ResetIdTable(nullptr);
}

TEST_F(HostUtilitiesTest, ContainersSeenThroughTheWrapper) {
  host::Node* op = Add(HX_TYPE_POLYGON, "op");
  HostContainer bc = Handle(op).Container();
  bc.SetFilename(1005, "/data/fluid_00010.bin");
  bc.SetVector(1019, {0, 0, 5});
  bc.SetGradient(1054, {{{0, 0, 1}, 1.0, 0.0, 0.5, 0}, {{1, 0, 0}, 1.0, 1.0, 0.5, 0}});
  // A time is kept as a fraction: 3 over 2 reads back as 1.5 seconds.
  bc.SetTime(7, HostTime(3, 2));
  EXPECT_EQ(bc.ValueType(1005), HX_VALUE_FILENAME);
  EXPECT_EQ(bc.GetText(1005), "/data/fluid_00010.bin");
  EXPECT_EQ(bc.GetVector(1019), HostVector(0, 0, 5));
  EXPECT_EQ(bc.GetGradient(1054).size(), 2u);
  EXPECT_EQ(bc.GetTime(7).Get(), 1.5);
  const std::string longName(3000, 'n');
  Handle(op).SetName(longName);
  EXPECT_EQ(Handle(op).GetName(), longName);  // read back in full, whatever its length

  // The settings container refers to the document's data, so the number set through it shows up on
  // the host's side.
  HostContainer settings = HostDocument::Active().GetSettings(2);
  settings.SetInt32(10106, 5);
  EXPECT_EQ(document.Settings(2).GetInt32(10106), 5);
}

TEST_F(HostUtilitiesTest, ASharedObjectLivesAsLongAsAnyCopyOfItsNode) {
  struct Cache {
    // Counts destructions in an integer of the test, which has to be declared before the nodes are
    // made and outlive them.
    explicit Cache(int& destroyed) : destroyed_(destroyed) {}
    ~Cache() { ++destroyed_; }
    int& destroyed_;
    int frames = 0;
  };
  int destroyed = 0;
  host::Node* op = Add(HX_TYPE_POLYGON, "importer");
  // Ownership passes to the container, and the returned raw pointer is kept just to compare
  // addresses later.
  Cache* cache = Handle(op).Container().SetSharedObject(1055, std::make_unique<Cache>(destroyed));
  // Copying a node shares the object and does not clone it. Three nodes hold it now, so freeing
  // the original and the first copy must leave the count at 0, and the last free brings it to
  // exactly 1.
  HostNode copy = Handle(op).Copy();
  HostNode copyOfCopy = copy.Copy();
  Handle(op).Free();
  copy.Free();
  EXPECT_EQ(destroyed, 0);
  auto* shared = static_cast<Cache*>(copyOfCopy.Container().GetPointer(1055));
  ASSERT_EQ(shared, cache);
  shared->frames = 3;  // still valid for the last copy
  copyOfCopy.Free();
  EXPECT_EQ(destroyed, 1);
}

TEST(HostTimeTest, FramesAndSeconds) {
  struct Case {
    HostTime time;
    std::int32_t fps;
    std::int32_t frame;
    double seconds;
  };
  // A zero denominator gives 0 for both results. A zero frame rate affects the frame alone: 1/1 is
  // frame 0 but still 1.0 seconds.
  const Case cases[] = {
      {{21, 50}, 25, 10, 0.42},  // 10.5 frames: truncated
      {{10, 25}, 25, 10, 0.4},   // exactly frame 10
      {{-1, 50}, 25, 0, -0.02},  // toward zero
      {{3, 0}, 25, 0, 0.0},      // no denominator
      {{1, 1}, 0, 0, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.time.GetFrame(c.fps), c.frame) << c.time.numerator << "/" << c.time.denominator;
    EXPECT_DOUBLE_EQ(c.time.Get(), c.seconds);
  }
  // A time made from seconds counts billionths, so 1000 seconds is a numerator of 1e12, far beyond
  // 32 bits.
  EXPECT_DOUBLE_EQ(HostTime::FromSeconds(1000.0).Get(), 1000.0);
  EXPECT_DOUBLE_EQ(HostTime::FromFrame(10, 25).Get(), 0.4);
  EXPECT_GT(HostTime::FromSeconds(1e300).Get(), 0.0);  // clamped, not overflowed
}

TEST(HostTimeTest, SecondsRoundToTheNearestStepHalfwayAwayFromZeroAsLlroundDoes) {
  // These values catch the shortcut of adding 0.5 and truncating. For the largest double below one
  // half the sum rounds up to 1.0 and would give 1 instead of 0; for odd integers above 2^52 the
  // sum rounds to the next even number.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,  // the largest double below one half
                           -0.49999999999999994,
                           1e-300,
                           4503599627370495.5,  // 2^52 - 0.5: the last step of halves
                           4503599627370497.0,  // odd integers above 2^52
                           -4503599627370497.0,
                           123456789.75,
                           -123456789.25,
                           9.0e18,  // the clamp's ends
                           -9.0e18};
  for (const double x : values) {
    EXPECT_EQ(HostTime::RoundHalfAway(x), std::llround(x)) << x;
  }
  for (const double seconds : {0.04, 0.0000000015, -0.0000000025, 3.999999999, 1e300, -1e300}) {
    // Nine billion seconds become 9.0e18 steps, just under the 64-bit limit of about 9.22e18. The
    // clamp has to come before the multiplication and rounding, because llround has no defined
    // result for a value out of range.
    const double clamped = std::clamp(seconds, -9.0e9, 9.0e9);
    EXPECT_EQ(HostTime::FromSeconds(seconds).numerator, std::llround(clamped * 1e9)) << seconds;
  }
}

}  // namespace
}  // namespace hyxel
