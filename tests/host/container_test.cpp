// The reference host's parameter containers.

#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {
namespace {

// Exercises parameter containers through the C function table rather than through the Container
// methods alone. Each test makes Container objects, hands them to the service as opaque handles
// with H, writes values under numeric ids and reads them back from the same ids. Between them the
// tests fix the type tags, the fallbacks, the sharing of released pointers and the depth of a
// copy. The release counter is global state, so the test that uses it sets it to zero first.
const HxContainerService& Service() {
  return *InterfaceTable().container;
}

// The handle is the container's own address under another type. Nothing is allocated and no
// ownership passes, so a handle is valid only while its Container lives.
HxContainer* H(Container& container) {
  return reinterpret_cast<HxContainer*>(&container);
}

TEST(ContainerTest, KeepsEveryValueType) {
  Host host;
  // This node is never inserted into a document, so the test has to free it itself, which it uses
  // at the end to check the link.
  Node* linked = host.Alloc(HX_TYPE_POLYGON);
  Container c;
  const HxContainerService& s = Service();
  s.set_int32(H(c), 1, -7);
  s.set_int64(H(c), 2, 1LL << 40);
  s.set_real(H(c), 3, 0.25);
  s.set_bool(H(c), 4, 1);
  s.set_vector(H(c), 5, HxVector{1, 2, 3});
  s.set_time(H(c), 6, HxTime{10, 25});
  s.set_text(H(c), 7, "fluid");
  s.set_filename(H(c), 8, "/data/fluid_00001.bin");
  s.set_link(H(c), 9, reinterpret_cast<HxNode*>(linked));
  int target = 0;
  s.set_pointer(H(c), 10, &target, nullptr);
  const HxGradientKnot knots[] = {{{0, 0, 1}, 1.0, 0.0, 0.5, 0}, {{1, 0, 0}, 1.0, 1.0, 0.5, 0}};
  s.set_gradient(H(c), 11, knots, 2);
  // The last argument 1 creates the nested container when id 12 is empty. The handle it returns is
  // dropped because only the type tag is checked here.
  s.get_container(H(c), 12, 1);

  // Id 13 is never written, so it has to read as no value at all. The other ids follow the order
  // of the setters above.
  const std::pair<std::int32_t, std::int32_t> types[] = {
      {1, HX_VALUE_INT32},    {2, HX_VALUE_INT64},     {3, HX_VALUE_REAL},
      {4, HX_VALUE_BOOL},     {5, HX_VALUE_VECTOR},    {6, HX_VALUE_TIME},
      {7, HX_VALUE_TEXT},     {8, HX_VALUE_FILENAME},  {9, HX_VALUE_LINK},
      {10, HX_VALUE_POINTER}, {11, HX_VALUE_GRADIENT}, {12, HX_VALUE_CONTAINER},
      {13, HX_VALUE_NONE}};
  for (auto [id, type] : types) EXPECT_EQ(s.value_type(H(c), id), type) << id;

  EXPECT_EQ(s.get_int32(H(c), 1, 0), -7);
  EXPECT_EQ(s.get_int64(H(c), 2, 0), 1LL << 40);
  EXPECT_EQ(s.get_real(H(c), 3, 0), 0.25);
  EXPECT_EQ(s.get_real(H(c), 1, 0), -7.0);  // integers read as reals
  EXPECT_EQ(s.get_bool(H(c), 4, 0), 1);
  EXPECT_EQ(s.get_vector(H(c), 5, HxVector{}).z, 3.0);
  EXPECT_EQ(s.get_time(H(c), 6, HxTime{}).denominator, 25);
  EXPECT_EQ(s.get_int32(H(c), 13, 99), 99);  // missing: the fallback
  EXPECT_EQ(s.get_int32(H(c), 7, 99), 99);   // a text is no number
  char small[4];
  EXPECT_EQ(s.get_text(H(c), 8, small, sizeof small), 21);  // the full length, cut copy
  // Four bytes hold three characters and the terminator, so a cut copy still ends as a valid C
  // string.
  EXPECT_STREQ(small, "/da");
  EXPECT_EQ(s.get_link(H(c), 9), reinterpret_cast<HxNode*>(linked));
  EXPECT_EQ(s.get_pointer(H(c), 10), &target);
  HxGradientKnot read[2];
  EXPECT_EQ(s.get_gradient(H(c), 11, read, 2), 2);
  EXPECT_EQ(read[1].color.x, 1.0);

  host.Free(linked);
  EXPECT_EQ(s.get_link(H(c), 9), nullptr);  // a link never dangles
}

// The release callback receives nothing but the address, so its count has to live outside any
// container.
int releases = 0;
// The cast has to match the new int in the test. A second release of one address would therefore
// delete it twice, not just count wrongly.
void CountRelease(void* address) {
  ++releases;
  delete static_cast<int*>(address);
}

TEST(ContainerTest, SharedPointersLiveAsLongAsAnyCopy) {
  releases = 0;
  const HxContainerService& s = Service();
  auto original = std::make_unique<Container>();
  int* cache = new int(5);
  s.set_pointer(H(*original), 1055, cache, CountRelease);
  // If this counted as a second owner, replacing the first entry could free the cache while the
  // container still holds it.
  s.set_pointer(H(*original), 1055, cache, CountRelease);  // the same address: still one owner
  auto copy = std::make_unique<Container>(*original);
  Container assigned;
  s.copy(H(assigned), H(*copy));
  // With the first two containers gone, only the assigned one still holds the pointer, so the
  // count must stay at 0.
  original.reset();
  copy.reset();
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(s.get_pointer(H(assigned), 1055), cache);
  EXPECT_EQ(*static_cast<int*>(s.get_pointer(H(assigned), 1055)), 5);
  s.set_pointer(H(assigned), 1055, nullptr, nullptr);  // the last reference goes
  EXPECT_EQ(releases, 1);
}

TEST(ContainerTest, NestedContainersAreCopiedDeeply) {
  const HxContainerService& s = Service();
  Container outer;
  // The nested handle refers to the container inside outer, so writing through it changes outer in
  // place.
  s.set_int32(s.get_container(H(outer), 1000, 1), 1001, 3);
  EXPECT_EQ(s.get_container(H(outer), 2000, 0), nullptr);
  Container copy(outer);
  // Passing 0 creates nothing, so this finds a container only if the copy brought it along.
  // Writing 4 here while outer still reads 3 shows that the two share no storage.
  s.set_int32(s.get_container(H(copy), 1000, 0), 1001, 4);
  EXPECT_EQ(s.get_int32(s.get_container(H(outer), 1000, 0), 1001, 0), 3);
  EXPECT_EQ(s.get_int32(s.get_container(H(copy), 1000, 0), 1001, 0), 4);
}

}  // namespace
}  // namespace hyxel::host
