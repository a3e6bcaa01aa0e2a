// The host takes a registration only when its records are large enough, and reads no class
// slot past the size a record gives.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "host/host.h"

namespace hyxel::host {
namespace {

// Counts calls of Allocate. It is shared by the whole file, so a test that checks it sets it to 0
// first.
int allocations = 0;

// The host needs a non-null instance, and the counter's address serves as one. Nothing is
// allocated, which is why Destroy has nothing to release.
void* Allocate(void*) {
  ++allocations;
  return &allocations;
}
void Destroy(void*) {}
// Answers 0, so a true result from SendMessage shows that this function was not the one that
// answered.
HxBool Message(void*, HxNode*, std::int32_t, void*) {
  return 0;
}

// Slots not set here are null from the value initialisation. The size covers the whole record, and
// tests shrink it to cut slots off.
HxNodeClass FullClass() {
  HxNodeClass record{};
  record.size = sizeof(HxNodeClass);
  record.allocate = Allocate;
  record.destroy = Destroy;
  record.message = Message;
  return record;
}

// Keeps the pointer to the class record and not a copy, so the record must outlive the returned
// registration.
HxPluginRegistration ObjectRegistration(const HxNodeClass* record) {
  HxPluginRegistration r{};
  r.size = sizeof(HxPluginRegistration);
  r.kind = HX_PLUGIN_OBJECT;
  r.id = 1000001;
  r.name = "object";
  r.node_class = record;
  return r;
}

// A field is held when its offset plus its own size is within the record's size, so one byte less
// already loses it. The size of -1 must count as too small and not turn into a huge unsigned
// number.
TEST(RegistrationTest, RecordHoldsTellsWhetherAFieldFitsInTheSize) {
  HxNodeClass record = FullClass();
  struct Case {
    const char* what;
    std::int32_t size;
    bool holdsDestroy;
    bool holdsCheckDirty;
  };
  const Case cases[] = {
      {"the whole record", static_cast<std::int32_t>(sizeof(HxNodeClass)), true, true},
      {"up to destroy",
       static_cast<std::int32_t>(offsetof(HxNodeClass, destroy) + sizeof(record.destroy)), true,
       false},
      {"one byte short of destroy",
       static_cast<std::int32_t>(offsetof(HxNodeClass, destroy) + sizeof(record.destroy) - 1),
       false, false},
      {"a negative size", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record.size = c.size;
    EXPECT_EQ(HX_RECORD_HOLDS(&record, HxNodeClass, destroy), c.holdsDestroy);
    // check_dirty lies after destroy, so a record that ends with destroy does not hold it.
    EXPECT_EQ(HX_RECORD_HOLDS(&record, HxNodeClass, check_dirty), c.holdsCheckDirty);
  }
}

TEST(RegistrationTest, RefusesRecordsTooSmallForWhatItReads) {
  struct Case {
    const char* what;
    std::int32_t registrationSize;
    std::int32_t classSize;
    const char* reason;
  };
  const auto full = static_cast<std::int32_t>(sizeof(HxPluginRegistration));
  const auto fullClass = static_cast<std::int32_t>(sizeof(HxNodeClass));
  // The offset of destroy is the size of everything before it, so this record ends just where
  // destroy would begin.
  const auto upToDestroy = static_cast<std::int32_t>(offsetof(HxNodeClass, destroy));
  const Case cases[] = {
      {"a registration cut before its last field", full - 1, fullClass,
       "the registration record is not one this host knows"},
      {"a node class cut inside destroy", full, upToDestroy, "no allocator"},
      {"a node class of size zero", full, 0, "no allocator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case keeps the plugin list and the error count from carrying over.
    Host host;
    HxNodeClass record = FullClass();
    // The slots stay filled in, so the size alone causes the refusal.
    record.size = c.classSize;
    HxPluginRegistration r = ObjectRegistration(&record);
    r.size = c.registrationSize;
    EXPECT_FALSE(host.Register(r));
    EXPECT_TRUE(host.plugins().empty());
    ASSERT_EQ(host.errors().size(), 1u);
    EXPECT_NE(host.errors().front().find(c.reason), std::string::npos) << host.errors().front();
  }
}

TEST(RegistrationTest, SlotsPastTheClassSizeReadAsTheHostDefault) {
  Host host;
  HxNodeClass record = FullClass();
  // The record ends after destroy: its message slot holds a function, but lies past the size.
  record.size = static_cast<std::int32_t>(offsetof(HxNodeClass, destroy) + sizeof(record.destroy));
  ASSERT_TRUE(host.Register(ObjectRegistration(&record)));
  const RegisteredPlugin& plugin = *host.plugins().front();
  ASSERT_NE(plugin.nodeClass, nullptr);
  EXPECT_EQ(plugin.nodeClass->allocate, &Allocate);
  // The record's own message slot is set, so null here shows that the host reads the class through
  // its size and not straight from the record.
  EXPECT_EQ(plugin.nodeClass->message, nullptr);

  // The host answers the default for a message the class cannot receive.
  allocations = 0;
  Node* node = host.Alloc(1000001);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(allocations, 1);
  // Message would have answered 0; true is the host's default for this message.
  EXPECT_TRUE(host.SendMessage(node, HX_MSG_UPDATE, nullptr));
  host.Free(node);
}

}  // namespace
}  // namespace hyxel::host
