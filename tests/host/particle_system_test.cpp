// The reference host's particle system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "host/host.h"
#include "host/interface_table.h"
#include "host/particle_system.h"

namespace hyxel::host {
namespace {

// Drives a document's particle system mostly through the function table `p`, and goes to the
// ParticleSystem object itself for what is set or seen there, such as the capacity or a group's
// summary. gtest builds a fresh fixture, and so a fresh host and an empty system, for each test. A
// test allocates ids, adds any channels and groups it needs, writes values by id and reads them
// back. The later tests make the same changes with bulk calls on one system and single calls on
// another, or set a result beside a plain loop, and demand equal answers.
class ParticleSystemTest : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared: the document comes from the host, and
  // the system is looked up in the document, so this order must stay.
  Host host;
  Document& document = host.NewDocument();
  const HxParticleService& p = ParticleServiceTable();
  // HxDocument and HxNode are the table's handle types for the host's Document and Node, and the
  // tests cast between them in both directions.
  HxNode* system = InterfaceTable().document->find_scene_hook(
      reinterpret_cast<HxDocument*>(&document), HX_TYPE_PARTICLE_SYSTEM);

  // Particle `id`'s value of channel 0, read as the type `valueType` names; the read must work.
  template <class T>
  T FirstChannelValue(std::int32_t id, std::int32_t valueType) {
    // The call writes through an untyped pointer, so T must be the type that valueType stands for.
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value;
    // a failed read gives zero.
    T value{};
    EXPECT_TRUE(p.get_channel_value(system, id, 0, &value, valueType));
    return value;
  }
};

TEST_F(ParticleSystemTest, AllocatesLowestFreeIdsFirstAndReusesThem) {
  std::int32_t ids[4];
  ASSERT_EQ(p.alloc_particles(system, 4, ids), 4);
  EXPECT_EQ(std::vector<std::int32_t>(ids, ids + 4), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // Gives id 1 a mass other than the default, so that the check after its reuse can tell a reset
  // from a leftover.
  p.set_mass(system, 1, 7.0);
  p.free_particle(system, 1);
  p.free_particle(system, 2);
  EXPECT_FALSE(p.alive(system, 1));
  EXPECT_EQ(p.particle_count(system), 2);
  // Ids 1 and 2 are free again and go first; the third id is 4, the next one never used.
  ASSERT_EQ(p.alloc_particles(system, 3, ids), 3);
  EXPECT_EQ(std::vector<std::int32_t>(ids, ids + 3), (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_EQ(p.get_mass(system, 1), 1.0);  // a reused id starts afresh
  // Five particles live now, ids 0 to 4, so a capacity of 6 leaves room for one. The call
  // allocates what fits and answers that number instead of failing as a whole.
  document.particleSystem()->SetCapacity(6);
  EXPECT_EQ(p.alloc_particles(system, 5, ids), 1);
  EXPECT_EQ(p.alloc_particle(system), -1);
  document.particleSystem()->SetCapacity(INT32_MAX);
  // Six particles live by now, so with the capacity out of the way a limit of 7 again leaves room
  // for one.
  reinterpret_cast<Node*>(system)->data().SetInt32(HX_PARTICLE_SYSTEM_LIMIT, 7);
  EXPECT_EQ(p.alloc_particles(system, 5, ids), 1);  // the system's own limit holds too
}

TEST_F(ParticleSystemTest, ParticlesLiveUntilTheirAgeReachesTheirLife) {
  const std::int32_t id = p.alloc_particle(system);
  EXPECT_TRUE(p.alive(system, id));  // no life span given yet
  p.set_life(system, id, HxTime{2, 1});
  // 3/2 s is less than 2/1 s. The numerators alone, 3 against 2, would give the wrong answer.
  p.set_age(system, id, HxTime{3, 2});
  EXPECT_TRUE(p.alive(system, id));
  p.set_life(system, id, HxTime{0, 1});
  EXPECT_FALSE(p.alive(system, id));
  // A particle past its life span is not freed: it keeps its id and its values can still be read.
  EXPECT_EQ(p.get_age(system, id).numerator, 3);
  EXPECT_FALSE(p.alive(system, 99));
}

TEST_F(ParticleSystemTest, AnAgeIsComparedWithItsLifeSpanInSeconds) {
  constexpr std::int64_t kBig = std::int64_t{1} << 53;  // past a double's exact integers
  struct Case {
    HxTime age, life;
    bool alive;
  };
  // A particle lives while its age is strictly below its life span, so 4/25 against 4/25 is dead.
  // For the large values, 2^53 + 1 rounds to 2^53 as a double, which makes age and life equal;
  // 2^53 + 2 is exact and stays above the age.
  const Case cases[] = {
      {{3, 25}, {4, 25}, true},
      {{4, 25}, {4, 25}, false},
      {{-5, 25}, {0, 25}, true},
      {{1, 3}, {1, 2}, true},     // other denominators
      {{2, -4}, {0, 1}, true},    // a negative denominator: -0.5 s
      {{7, 0}, {1, 1000}, true},  // a zero denominator reads 0 s
      {{1, 1000}, {5, 0}, false},
      {{kBig, 1}, {kBig + 1, 1}, false},  // one double apart from neither
      {{kBig, 1}, {kBig + 2, 1}, true},
  };
  std::vector<std::int32_t> ids(std::size(cases));
  ASSERT_EQ(p.alloc_particles(system, static_cast<std::int32_t>(ids.size()), ids.data()),
            static_cast<std::int32_t>(ids.size()));
  for (std::size_t k = 0; k < ids.size(); ++k) {
    p.set_life(system, ids[k], cases[k].life);
    p.set_age(system, ids[k], cases[k].age);
  }
  // One by one, for a run of ids in one call, and for ids in another order.
  std::vector<HxBool> run(ids.size(), -1);
  p.get_alive(system, static_cast<std::int32_t>(ids.size()), ids.data(), run.data());
  std::vector<std::int32_t> reversed(ids.rbegin(), ids.rend());
  // Both result lists start at -1, which counts as true, so an entry the call fails to write shows
  // up in the cases that expect false.
  std::vector<HxBool> backwards(ids.size(), -1);
  p.get_alive(system, static_cast<std::int32_t>(ids.size()), reversed.data(), backwards.data());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p.alive(system, ids[k]) != 0, cases[k].alive);
    EXPECT_EQ(run[k] != 0, cases[k].alive);
    // The ids went in from last to first, so the answer for case k lies at the mirrored index:
    // with nine cases, case 0 is at index 8.
    EXPECT_EQ(backwards[ids.size() - 1 - k] != 0, cases[k].alive);
  }
}

TEST_F(ParticleSystemTest, GroupsHoldTheirParticlesInIdOrder) {
  HxNode* water = p.alloc_group(system);
  HxNode* foam = p.alloc_group(system);
  InterfaceTable().node->set_name(water, "water");
  HxNode* groups[4];
  EXPECT_EQ(p.get_groups(system, groups, 4), 0);  // a new group is in no tree yet
  EXPECT_EQ(document.particleSystem()->FindGroup("water"), nullptr);
  // A null parent puts the group at the top level, and foam goes below water. get_groups lists a
  // parent before the groups under it.
  p.insert_group(system, water, nullptr, 2);
  p.insert_group(system, foam, water, 2);
  ASSERT_EQ(p.get_groups(system, groups, 4), 2);
  EXPECT_EQ(groups[0], water);
  EXPECT_EQ(groups[1], foam);
  EXPECT_EQ(document.particleSystem()->FindGroup("water"), reinterpret_cast<Node*>(water));
  // Names are matched with their case.
  EXPECT_EQ(document.particleSystem()->FindGroup("Water"), nullptr);

  std::int32_t ids[5];
  p.alloc_particles(system, 5, ids);
  // Assigned as 3, 0, 4 but listed below as 0, 3, 4: the order is that of the ids, not of joining.
  for (std::int32_t id : {3, 0, 4}) p.set_group(system, id, water);
  p.set_group(system, 1, foam);
  // The particle in foam is not counted, although foam lies below water.
  EXPECT_EQ(p.group_particle_count(system, water), 3);
  std::int32_t members[3];
  ASSERT_EQ(p.group_particles(system, water, members, 3), 3);
  EXPECT_EQ(std::vector<std::int32_t>(members, members + 3), (std::vector<std::int32_t>{0, 3, 4}));
  // Freeing a particle also takes it out of its group.
  p.free_particle(system, 3);
  EXPECT_EQ(p.group_particle_count(system, water), 2);

  p.free_group(system, water);  // and foam below it
  EXPECT_EQ(p.get_groups(system, groups, 4), 0);
  EXPECT_EQ(p.get_group(system, 0), nullptr);
  EXPECT_EQ(p.get_group(system, 1), nullptr);
  // Freeing a group leaves its particles allocated; they are just in no group afterwards.
  EXPECT_TRUE(p.alive(system, 0));
}

TEST_F(ParticleSystemTest, GroupsGoWhereTheirInsertionModeSaysAndAllocationCanFail) {
  HxNode* a = p.alloc_group(system);
  HxNode* b = p.alloc_group(system);
  HxNode* c = p.alloc_group(system);
  // Mode 2 puts a group last and mode 1 puts it first, so b ends up before a although it came
  // later.
  p.insert_group(system, a, nullptr, 2);
  p.insert_group(system, b, nullptr, 1);  // first
  p.insert_group(system, c, nullptr, 0);  // a mode this host does not know: nowhere
  HxNode* groups[4];
  ASSERT_EQ(p.get_groups(system, groups, 4), 2);
  EXPECT_EQ(groups[0], b);
  EXPECT_EQ(groups[1], a);

  // A group never inserted still takes particles, and freeing it leaves them in none.
  std::int32_t id = p.alloc_particle(system);
  p.set_group(system, id, c);
  EXPECT_EQ(p.group_particle_count(system, c), 1);
  p.free_group(system, c);
  EXPECT_EQ(p.get_group(system, id), nullptr);

  // An allowance of 0 makes alloc_group answer null, and -1 lifts the limit again.
  document.particleSystem()->SetGroupAllowance(0);
  EXPECT_EQ(p.alloc_group(system), nullptr);
  document.particleSystem()->SetGroupAllowance(-1);
  EXPECT_NE(p.alloc_group(system), nullptr);
}

TEST_F(ParticleSystemTest, ChannelsTakeValuesOfTheirOwnType) {
  // Channels are numbered from 0 in the order they are added. They are declared with the HX_VALUE
  // constants, while reads and writes name their type with the HX_CHANNEL_VALUE ones.
  EXPECT_EQ(p.add_channel(system, HX_VALUE_VECTOR, "force"), 0);
  EXPECT_EQ(p.add_channel(system, HX_VALUE_INT32, "neighbors"), 1);
  EXPECT_EQ(p.add_channel(system, HX_VALUE_REAL, "density"), 2);
  EXPECT_EQ(p.add_channel(system, HX_VALUE_BOOL, "wet"), 3);
  // An unknown type answers -1 and uses up no index, so the count below stays at 4.
  EXPECT_EQ(p.add_channel(system, 4242, "odd"), -1);
  EXPECT_EQ(p.channel_count(system), 4);
  char name[16];
  p.channel_name(system, 1, name, sizeof name);
  EXPECT_STREQ(name, "neighbors");
  EXPECT_EQ(p.channel_type(system, 2), HX_VALUE_REAL);

  const std::int32_t id = p.alloc_particle(system);
  const HxVector force{1, 2, 3};
  const std::int32_t neighbors = 12;
  const double density = 998.5;
  // A bool channel takes its value through an int8.
  const std::int8_t wet = 1;
  EXPECT_TRUE(p.set_channel_value(system, id, 0, &force, HX_CHANNEL_VALUE_VECTOR));
  EXPECT_TRUE(p.set_channel_value(system, id, 1, &neighbors, HX_CHANNEL_VALUE_INT32));
  EXPECT_TRUE(p.set_channel_value(system, id, 2, &density, HX_CHANNEL_VALUE_REAL));
  EXPECT_TRUE(p.set_channel_value(system, id, 3, &wet, HX_CHANNEL_VALUE_BOOL));
  // Three refusals: a real for an int32 channel, a channel that does not exist, and an id that was
  // never allocated. Types have to match; nothing is converted.
  EXPECT_FALSE(p.set_channel_value(system, id, 1, &density, HX_CHANNEL_VALUE_REAL));
  EXPECT_FALSE(p.set_channel_value(system, id, 9, &density, HX_CHANNEL_VALUE_REAL));
  EXPECT_FALSE(p.set_channel_value(system, id + 1, 2, &density, HX_CHANNEL_VALUE_REAL));

  HxVector v{};
  std::int32_t i = 0;
  double r = 0;
  std::int8_t b = 0;
  EXPECT_TRUE(p.get_channel_value(system, id, 0, &v, HX_CHANNEL_VALUE_VECTOR));
  EXPECT_TRUE(p.get_channel_value(system, id, 1, &i, HX_CHANNEL_VALUE_INT32));
  EXPECT_TRUE(p.get_channel_value(system, id, 2, &r, HX_CHANNEL_VALUE_REAL));
  EXPECT_TRUE(p.get_channel_value(system, id, 3, &b, HX_CHANNEL_VALUE_BOOL));
  EXPECT_EQ(v.z, 3.0);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(r, 998.5);
  EXPECT_EQ(b, 1);
  // Without this refusal a vector's three doubles would be written over a four-byte integer.
  EXPECT_FALSE(p.get_channel_value(system, id, 0, &i, HX_CHANNEL_VALUE_INT32));
}

TEST_F(ParticleSystemTest, BulkCallsSkipBadIdsAndReusedIdsReadZeroChannelValues) {
  ASSERT_EQ(p.add_channel(system, HX_VALUE_REAL, "density"), 0);
  HxNode* water = p.alloc_group(system);
  std::int32_t ids[3];
  ASSERT_EQ(p.alloc_particles(system, 3, ids), 3);
  // Ids 0 and 2 are live, -1 and 99 are not, and 2 comes twice. The index in the value list moves
  // on for a skipped id as well, so id 2 first gets 2.5 and then 3.5.
  const std::int32_t targets[] = {0, -1, 2, 99, 2};
  const double densities[] = {1.5, 9.0, 2.5, 9.0, 3.5};
  // True although two of the ids were bad: only a wrong channel or type refuses the call as a
  // whole.
  EXPECT_TRUE(p.set_channel_values(system, 5, targets, 0, densities, HX_CHANNEL_VALUE_REAL));
  p.set_groups(system, 5, targets, water);
  // Id 2 is listed twice but joins once.
  EXPECT_EQ(p.group_particle_count(system, water), 2);
  const auto density = [&](std::int32_t id) {
    return FirstChannelValue<double>(id, HX_CHANNEL_VALUE_REAL);
  };
  EXPECT_EQ(density(0), 1.5);
  EXPECT_EQ(density(1), 0.0);
  EXPECT_EQ(density(2), 3.5);  // the last value of a repeated id

  p.free_particles(system, 5, targets);  // a repeated id is freed once
  EXPECT_EQ(p.particle_count(system), 1);
  EXPECT_EQ(p.group_particle_count(system, water), 0);
  ASSERT_EQ(p.alloc_particles(system, 2, ids), 2);
  EXPECT_EQ(std::vector<std::int32_t>(ids, ids + 2), (std::vector<std::int32_t>{0, 2}));
  // Slot 0 held 1.5 before it was freed; the new particle must not see it.
  EXPECT_EQ(density(0), 0.0);
  EXPECT_EQ(density(2), 0.0);
  const double single = 4.5;
  // The same rule once more, this time with the calls for a single particle.
  EXPECT_TRUE(p.set_channel_value(system, 2, 0, &single, HX_CHANNEL_VALUE_REAL));
  EXPECT_EQ(density(2), 4.5);
  p.free_particle(system, 2);
  EXPECT_EQ(p.alloc_particle(system), 2);
  EXPECT_EQ(density(2), 0.0);
}

TEST_F(ParticleSystemTest, RunsOfConsecutiveIdsWriteAsTheScatteredCallsDo) {
  ASSERT_EQ(p.add_channel(system, HX_VALUE_INT32, "label"), 0);
  std::vector<std::int32_t> ids(200);
  ASSERT_EQ(p.alloc_particles(system, 200, ids.data()), 200);
  p.free_particle(system, 150);  // inside the second run below: that run must skip it
  // Two runs that cross the channel's 64-id words, one of them over a freed id.
  struct Run {
    std::int32_t first;
    std::int32_t count;
  };
  // The first run covers ids 10 to 129 and so passes the word boundaries at 64 and 128. The second
  // covers 140 to 179, with the freed id 150 in its middle.
  for (const Run run : {Run{10, 120}, Run{140, 40}}) {
    std::vector<std::int32_t> targets(static_cast<std::size_t>(run.count));
    std::vector<std::int32_t> labels(targets.size());
    std::vector<HxVector> positions(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      targets[i] = run.first + static_cast<std::int32_t>(i);
      // Every value is made from its id, so a value written to the wrong slot can be recognized.
      labels[i] = targets[i] * 2;
      positions[i] = {static_cast<double>(targets[i]), 0, 0};
    }
    EXPECT_TRUE(p.set_channel_values(system, run.count, targets.data(), 0, labels.data(),
                                     HX_CHANNEL_VALUE_INT32));
    p.set_positions(system, run.count, targets.data(), positions.data());
  }
  p.free_particles(system, 20, ids.data() + 60);  // ids 60..79, then allocated again
  std::vector<std::int32_t> again(20);
  // Lower free ids go first, so the new particles take 60 to 79 and id 150 stays free, here and in
  // the next round. The last check needs it free.
  ASSERT_EQ(p.alloc_particles(system, 20, again.data()), 20);
  ASSERT_EQ(again.front(), 60);
  p.free_particles(system, 5, ids.data() + 100);  // ids 100..104, inside one word
  ASSERT_EQ(p.alloc_particles(system, 5, again.data()), 5);
  ASSERT_EQ(again.front(), 100);

  const auto label = [&](std::int32_t id) {
    return FirstChannelValue<std::int32_t>(id, HX_CHANNEL_VALUE_INT32);
  };
  struct Expected {
    std::int32_t id;
    std::int32_t label;
    double x;
  };
  // The ids sit on both sides of each edge: 9 and 10 where the first run starts, 129 and 130 where
  // it ends, 59, 60, 79 and 80 around the reused ids, 149 and 151 beside the freed one. Reused ids
  // and those outside the runs read 0.
  const Expected cases[] = {
      {9, 0, 0.0},   {10, 20, 10.0},    {59, 118, 59.0},   {60, 0, 0.0},      {63, 0, 0.0},
      {64, 0, 0.0},  {79, 0, 0.0},      {80, 160, 80.0},   {99, 198, 99.0},   {100, 0, 0.0},
      {104, 0, 0.0}, {105, 210, 105.0}, {127, 254, 127.0}, {128, 256, 128.0}, {129, 258, 129.0},
      {130, 0, 0.0}, {149, 298, 149.0}, {151, 302, 151.0}, {179, 358, 179.0}, {180, 0, 0.0},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(label(e.id), e.label);
    EXPECT_EQ(p.get_position(system, e.id).x, e.x);
  }
  // The run over the freed id left its slot alone.
  const auto& stored =
      std::get<Column<std::int32_t>>(document.particleSystem()->channels()[0].values);
  // Taken straight from the column. Had the run written here, the slot would hold 300, twice its
  // id.
  EXPECT_EQ(stored.at(150), 0);
}

TEST_F(ParticleSystemTest, BulkReadsAnswerWhatTheSingleReadsAnswer) {
  ASSERT_EQ(p.add_channel(system, HX_VALUE_VECTOR, "force"), 0);
  std::int32_t ids[3];
  ASSERT_EQ(p.alloc_particles(system, 3, ids), 3);
  p.set_position(system, 0, {1, 2, 3});
  p.set_velocity(system, 2, {4, 5, 6});
  p.set_mass(system, 0, 2.5);
  p.set_age(system, 2, {3, 4});
  const HxVector force{7, 8, 9};
  p.set_channel_value(system, 2, 0, &force, HX_CHANNEL_VALUE_VECTOR);
  p.free_particle(system, 1);
  // Set, never set, freed, never allocated and negative ids.
  const std::int32_t targets[] = {0, 2, 1, 99, -1};
  // These arrays are given no values here, so the bulk calls have to write every entry, those of
  // bad ids included, for the comparisons below to hold.
  HxVector positions[5], velocities[5], forces[5];
  double masses[5];
  HxTime ages[5];
  p.get_positions(system, 5, targets, positions);
  p.get_velocities(system, 5, targets, velocities);
  p.get_masses(system, 5, targets, masses);
  p.get_ages(system, 5, targets, ages);
  ASSERT_TRUE(p.get_channel_values(system, 5, targets, 0, forces, HX_CHANNEL_VALUE_VECTOR));
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(targets[i]);
    const HxVector position = p.get_position(system, targets[i]);
    const HxVector velocity = p.get_velocity(system, targets[i]);
    // Starts at zero so that an id whose read is refused compares as zero, which the bulk call has
    // to answer for it too.
    HxVector one{0, 0, 0};
    p.get_channel_value(system, targets[i], 0, &one, HX_CHANNEL_VALUE_VECTOR);
    EXPECT_EQ(positions[i].x, position.x);
    EXPECT_EQ(positions[i].z, position.z);
    EXPECT_EQ(velocities[i].y, velocity.y);
    EXPECT_EQ(masses[i], p.get_mass(system, targets[i]));
    EXPECT_EQ(ages[i].numerator, p.get_age(system, targets[i]).numerator);
    EXPECT_EQ(ages[i].denominator, p.get_age(system, targets[i]).denominator);
    EXPECT_EQ(forces[i].x, one.x);
    EXPECT_EQ(forces[i].z, one.z);
  }
  // Known values, so the test cannot pass with both ways of reading wrong in the same manner.
  // Index 1 of the targets is id 2, and index 0 is id 0.
  EXPECT_EQ(forces[1].z, 9.0);
  EXPECT_EQ(masses[0], 2.5);
  EXPECT_FALSE(p.get_channel_values(system, 5, targets, 0, masses, HX_CHANNEL_VALUE_REAL));
}

TEST_F(ParticleSystemTest, ArraysOfARunOfAllocatedIdsAreWrittenInPlace) {
  ASSERT_EQ(p.add_channel(system, HX_VALUE_REAL, "density"), 0);
  std::vector<std::int32_t> ids(130);
  ASSERT_EQ(p.alloc_particles(system, 130, ids.data()), 130);
  // Leaves a gap at id 100: the runs below stop short of it, and one of the refused runs goes over
  // it.
  p.free_particle(system, 100);

  HxParticleArrays arrays{};
  // The arrays start at the first id of the run, so entry i belongs to particle 60 + i.
  ASSERT_TRUE(p.attribute_arrays(system, 60, 10, &arrays));
  auto* density = static_cast<double*>(p.channel_array(system, 0, 60, 40, HX_CHANNEL_VALUE_REAL));
  ASSERT_NE(density, nullptr);  // a run across the channel's 64-id words
  for (std::int32_t i = 0; i < 10; ++i) {
    arrays.positions[i] = {static_cast<double>(60 + i), 1, 2};
    arrays.velocities[i] = {0, static_cast<double>(i), 0};
    arrays.masses[i] = 0.0;  // not the default 1.0: the value counts as written
    arrays.ages[i] = {i, 25};
    // With i = 4 the age of 4/25 s is below the life span of 6/25 s and the particle lives; with i
    // = 9 it is 9/25 against 1/25 and the particle is dead.
    arrays.lives[i] = {10 - i, 25};
  }
  // Half the id: 31.5 for id 63 and 32 for id 64, on either side of the word boundary.
  for (std::int32_t i = 0; i < 40; ++i) density[i] = 0.5 * (60 + i);

  for (std::int32_t id : {60, 64, 69}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(p.get_position(system, id).x, id);
    EXPECT_EQ(p.get_velocity(system, id).y, id - 60);
    EXPECT_EQ(p.get_mass(system, id), 0.0);
    EXPECT_EQ(p.get_age(system, id).numerator, id - 60);
    // Life spans count as written: ages from 0 up to their life span of 10 - i live.
    EXPECT_EQ(p.alive(system, id), id - 60 < 70 - id);
  }
  const auto densityOf = [&](std::int32_t id) {
    return FirstChannelValue<double>(id, HX_CHANNEL_VALUE_REAL);
  };
  // The ids next to the run on both sides, 59 here and 101 below, must keep their zero.
  EXPECT_EQ(densityOf(59), 0.0);
  EXPECT_EQ(densityOf(63), 31.5);
  EXPECT_EQ(densityOf(64), 32.0);
  EXPECT_EQ(densityOf(99), 49.5);
  EXPECT_EQ(densityOf(101), 0.0);
  EXPECT_EQ(p.get_mass(system, 70), 1.0);  // past the run: still the default

  // Runs that are not all allocated, a wrong value type and a bad channel get nothing.
  struct Refused {
    std::int32_t first;
    std::int32_t count;
  };
  // In turn: a run over the freed id 100, one past the last id 129, one that starts below 0, and
  // an empty one.
  for (const Refused r : {Refused{95, 10}, Refused{125, 10}, Refused{-1, 3}, Refused{0, 0}}) {
    SCOPED_TRACE(r.first);
    EXPECT_FALSE(p.attribute_arrays(system, r.first, r.count, &arrays));
    EXPECT_EQ(p.channel_array(system, 0, r.first, r.count, HX_CHANNEL_VALUE_REAL), nullptr);
  }
  EXPECT_EQ(p.channel_array(system, 0, 0, 10, HX_CHANNEL_VALUE_INT32), nullptr);
  EXPECT_EQ(p.channel_array(system, 1, 0, 10, HX_CHANNEL_VALUE_REAL), nullptr);
  EXPECT_FALSE(p.attribute_arrays(system, 0, 10, nullptr));
}

TEST_F(ParticleSystemTest, CompactArraysKeepFloatsExactlyUntilAValueNeedsMore) {
  // Values that floats and ticks hold stay compact; the others widen the column they go to,
  // and every value written before or after reads back bit for bit.
  struct Case {
    const char* name;
    double real;
    HxTime age;
    bool realFits;  // a float holds it exactly
  };
  // A tenth has no exact float, 1.0e300 is too large for one and 1.0e-320 lies below the smallest.
  // The last case has a real that fits but an age that is not in ticks, so it must widen the
  // attributes and leave the channels compact.
  const std::vector<Case> cases = {
      {"floats", -0.0, {7, HX_TIME_TICKS}, true},
      {"largest float", 3.0e38f, {-5, HX_TIME_TICKS}, true},
      {"smallest float", 1.0e-45f, {0, HX_TIME_TICKS}, true},
      {"a tenth", 0.1, {7, HX_TIME_TICKS}, false},
      {"beyond floats", 1.0e300, {7, HX_TIME_TICKS}, false},
      {"a double subnormal", 1.0e-320, {7, HX_TIME_TICKS}, false},
      {"another denominator", 0.5, {3, 25}, true},
  };
  // Compares bits, since == would take -0.0 for 0.0.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own host, because a column that has been widened stays wide.
    Host fresh;
    Document& doc = fresh.NewDocument();
    HxNode* hook = InterfaceTable().document->find_scene_hook(reinterpret_cast<HxDocument*>(&doc),
                                                              HX_TYPE_PARTICLE_SYSTEM);
    ASSERT_EQ(p.add_channel(hook, HX_VALUE_VECTOR, "force"), 0);
    ASSERT_EQ(p.add_channel(hook, HX_VALUE_REAL, "density"), 1);
    // Ids 0 to 3 are written through the compact arrays and id 5 through ordinary calls, so a
    // column that widens for id 5 has to carry the others over.
    std::int32_t ids[6];
    ASSERT_EQ(p.alloc_particles(hook, 6, ids), 6);

    HxParticleCompactArrays arrays{};
    ASSERT_TRUE(p.compact_attribute_arrays(hook, 0, 4, &arrays));
    auto* force =
        static_cast<float*>(p.compact_channel_array(hook, 0, 0, 4, HX_CHANNEL_VALUE_VECTOR));
    auto* density =
        static_cast<float*>(p.compact_channel_array(hook, 1, 0, 4, HX_CHANNEL_VALUE_REAL));
    ASSERT_NE(force, nullptr);
    ASSERT_NE(density, nullptr);
    for (std::int32_t i = 0; i < 4; ++i) {
      arrays.positions[i] = {0.1 * i, 0, 0};  // positions are always wide
      // A compact vector is three floats in a row, so component k of particle i is at 3 * i + k.
      for (std::int32_t k = 0; k < 3; ++k) {
        arrays.velocities[3 * i + k] = 1.5f * static_cast<float>(i + k);
        force[3 * i + k] = -0.25f * static_cast<float>(i + k);
      }
      arrays.masses[i] = 1.0e-45f * static_cast<float>(i);
      // Compact times are bare numerators; the denominator HX_TIME_TICKS is implied and shows
      // again when the age is read below.
      arrays.ages[i] = 10 * i;
      arrays.lives[i] = 100;
      density[i] = 3.0e38f / static_cast<float>(i + 1);
    }

    // Particle 5 gets the case's values through the ordinary calls.
    p.set_velocity(hook, 5, HxVector{c.real, 0, 0});
    p.set_mass(hook, 5, c.real);
    p.set_age(hook, 5, c.age);
    const HxVector vector{0, c.real, 0};
    ASSERT_TRUE(p.set_channel_value(hook, 5, 0, &vector, HX_CHANNEL_VALUE_VECTOR));
    ASSERT_TRUE(p.set_channel_value(hook, 5, 1, &c.real, HX_CHANNEL_VALUE_REAL));
    // The run asked for is still ids 0 to 3, yet the value at id 5 decides: a whole column is
    // compact or wide. The attributes share one answer, so either the real or the age can end it,
    // while a channel depends on its own values alone.
    EXPECT_EQ(p.compact_attribute_arrays(hook, 0, 4, &arrays) != 0,
              c.realFits && c.age.denominator == HX_TIME_TICKS);
    EXPECT_EQ(p.compact_channel_array(hook, 0, 0, 4, HX_CHANNEL_VALUE_VECTOR) != nullptr,
              c.realFits);
    EXPECT_EQ(p.compact_channel_array(hook, 1, 0, 4, HX_CHANNEL_VALUE_REAL) != nullptr, c.realFits);

    EXPECT_TRUE(same(p.get_velocity(hook, 5).x, c.real));
    EXPECT_TRUE(same(p.get_mass(hook, 5), c.real));
    EXPECT_EQ(p.get_age(hook, 5).numerator, c.age.numerator);
    EXPECT_EQ(p.get_age(hook, 5).denominator, c.age.denominator);
    HxVector forceRead{};
    double densityRead = 0;
    ASSERT_TRUE(p.get_channel_value(hook, 5, 0, &forceRead, HX_CHANNEL_VALUE_VECTOR));
    ASSERT_TRUE(p.get_channel_value(hook, 5, 1, &densityRead, HX_CHANNEL_VALUE_REAL));
    EXPECT_TRUE(same(forceRead.y, c.real));
    EXPECT_TRUE(same(densityRead, c.real));
    // These values went in before any column widened and must come through unchanged, as a double
    // holds every float exactly.
    for (std::int32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(p.get_position(hook, i).x, 0.1 * i);
      EXPECT_EQ(p.get_velocity(hook, i).z, 1.5f * static_cast<float>(i + 2));
      EXPECT_EQ(p.get_mass(hook, i), 1.0e-45f * static_cast<float>(i));
      EXPECT_EQ(p.get_age(hook, i).numerator, 10 * i);
      EXPECT_EQ(p.get_age(hook, i).denominator, HX_TIME_TICKS);
      EXPECT_EQ(p.get_life(hook, i).numerator, 100);
      EXPECT_EQ(p.alive(hook, i), 10 * i < 100);
      ASSERT_TRUE(p.get_channel_value(hook, i, 0, &forceRead, HX_CHANNEL_VALUE_VECTOR));
      ASSERT_TRUE(p.get_channel_value(hook, i, 1, &densityRead, HX_CHANNEL_VALUE_REAL));
      EXPECT_EQ(forceRead.x, -0.25f * static_cast<float>(i));
      EXPECT_EQ(densityRead, 3.0e38f / static_cast<float>(i + 1));
    }
    // A wide array serves whatever the columns hold, and widens them for good.
    HxParticleArrays wide{};
    ASSERT_TRUE(p.attribute_arrays(hook, 0, 4, &wide));
    // Particle 1, component 1: 1.5 times (1 + 1), as written through the compact array.
    EXPECT_EQ(wide.velocities[1].y, 1.5f * 2);
    // Refused even in the cases whose values all fit, because the wide request above has already
    // changed the columns.
    EXPECT_FALSE(p.compact_attribute_arrays(hook, 0, 4, &arrays));
  }
}

TEST_F(ParticleSystemTest, LongRunsChangeGroupsAsOneByOneCallsDo) {
  // The same calls on two systems: bulk calls over a run of consecutive ids on one, one id
  // at a time on the other; the run spans several chunks of group slots, some mixed.
  Document& other = host.NewDocument();
  HxNode* single = InterfaceTable().document->find_scene_hook(reinterpret_cast<HxDocument*>(&other),
                                                              HX_TYPE_PARTICLE_SYSTEM);
  constexpr std::int32_t kCount = 3000;
  std::vector<std::int32_t> ids(kCount);
  ASSERT_EQ(p.alloc_particles(system, kCount, ids.data()), kCount);
  // Writes the same ids over the first list: both systems are fresh and hand out 0 to 2999.
  ASSERT_EQ(p.alloc_particles(single, kCount, ids.data()), kCount);
  HxNode* groups[2][2] = {{p.alloc_group(system), p.alloc_group(system)},
                          {p.alloc_group(single), p.alloc_group(single)}};
  // Sets up both systems with the same single calls, so that they differ only in how setAll goes
  // about it.
  const auto setGroup = [&](std::int32_t id, int group) {  // -1: none
    p.set_group(system, id, group < 0 ? nullptr : groups[0][group]);
    p.set_group(single, id, group < 0 ? nullptr : groups[1][group]);
  };
  const auto setAll = [&](int group) {
    p.set_groups(system, kCount, ids.data(), groups[0][group]);
    for (const std::int32_t id : ids) p.set_group(single, id, groups[1][group]);
  };
  // Each system has groups of its own, so the comparison goes by the group's index, not its
  // pointer. An ASSERT in a lambda leaves only the lambda: the test itself goes on after a
  // mismatch.
  const auto same = [&] {
    for (int g = 0; g < 2; ++g) {
      EXPECT_EQ(p.group_particle_count(system, groups[0][g]),
                p.group_particle_count(single, groups[1][g]));
    }
    for (const std::int32_t id : ids) {
      const HxNode* bulk = p.get_group(system, id);
      const HxNode* one = p.get_group(single, id);
      const int bulkIndex = bulk == nullptr ? -1 : bulk == groups[0][0] ? 0 : 1;
      const int oneIndex = one == nullptr ? -1 : one == groups[1][0] ? 0 : 1;
      ASSERT_EQ(bulkIndex, oneIndex) << id;
    }
  };
  // Puts a few ids in group 1 while the rest are in none, so the bulk call has to take particles
  // from two places at once. 2047 and 2048 are neighbors across a multiple of 1024.
  for (const std::int32_t id : {5, 1500, 2047, 2048}) setGroup(id, 1);
  setAll(0);
  same();
  EXPECT_EQ(p.group_particle_count(system, groups[0][0]), kCount);
  // These ids are in group 0 already; joining again must not count them twice.
  for (const std::int32_t id : {1023, 1024, 2999}) setGroup(id, 0);
  setGroup(7, -1);
  setAll(1);
  same();
  for (std::int32_t id = 100; id < 1000; ++id) setGroup(id, 0);  // ids 1024 on stay in one
  setGroup(2500, -1);
  same();
  // The run now holds members of both groups and id 2500 in none, and all must leave the right
  // count.
  p.free_particles(system, kCount, ids.data());
  for (const std::int32_t id : ids) p.free_particle(single, id);
  same();
  EXPECT_EQ(p.group_particle_count(system, groups[0][0]), 0);
  EXPECT_EQ(p.group_particle_count(system, groups[0][1]), 0);
  ASSERT_EQ(p.alloc_particles(system, kCount, ids.data()), kCount);
  ASSERT_EQ(p.alloc_particles(single, kCount, ids.data()), kCount);
  same();  // every fresh particle is in no group
  // A check against a known answer, besides the comparison of the two systems.
  EXPECT_EQ(p.get_group(system, 1500), nullptr);
}

TEST_F(ParticleSystemTest, BulkGroupCallsKeepEveryGroupAsOneByOneCallsDo) {
  // Random frames of calls on two systems, in bulk on one and one id at a time on the
  // other: whole frames freed and allocated, runs and single ids moved between groups,
  // a group freed.
  Document& other = host.NewDocument();
  HxNode* single = InterfaceTable().document->find_scene_hook(reinterpret_cast<HxDocument*>(&other),
                                                              HX_TYPE_PARTICLE_SYSTEM);
  HxNode* systems[2] = {system, single};
  HxNode* groups[2][2];
  for (int s = 0; s < 2; ++s) {
    for (HxNode*& group : groups[s]) group = p.alloc_group(systems[s]);
  }
  // Turns an index into the group of system s, with -1 for none; indexOf goes the other way.
  const auto group = [&](int s, int g) { return g < 0 ? nullptr : groups[s][g]; };
  const auto indexOf = [&](int s, const HxNode* node) {
    return node == nullptr ? -1 : node == groups[s][0] ? 0 : 1;
  };
  // A constant seed makes the steps the same in every run. The numbers come straight from the
  // engine, whose sequence the C++ standard lays down, unlike that of its distributions.
  std::mt19937 random(4);
  constexpr std::int32_t kIds = 5000;
  const auto uniform = [&](std::int32_t n) { return static_cast<std::int32_t>(random() % n); };
  for (int step = 0; step < 200; ++step) {
    SCOPED_TRACE(step);
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 0; id < kIds; ++id) {
      if (p.alive(system, id)) ids.push_back(id);  // no life spans: alive is allocated
    }
    // -1, 0 or 1, so a third of the draws stand for no group.
    const int g = uniform(3) - 1;
    const std::int32_t a = uniform(kIds), length = 1 + uniform(2500);
    std::vector<std::int32_t> run;
    // The run is cut off at kIds and takes in free ids as well, which both ways of calling must
    // pass over alike.
    for (std::int32_t id = a; id < std::min(kIds, a + length); ++id) run.push_back(id);
    const auto bulkAndSingle = [&](const auto& bulk, const auto& one,
                                   const std::vector<std::int32_t>& targets) {
      bulk(system, static_cast<std::int32_t>(targets.size()), targets.data());
      for (const std::int32_t id : targets) one(single, id);
    };
    switch (uniform(6)) {
      case 0: {
        const std::int32_t count = 1 + uniform(3000);
        std::vector<std::int32_t> made(static_cast<std::size_t>(count)), also(made);
        // Asking for no more than the room left keeps every id below kIds, since the lowest free
        // ids go first. The comparison at the end of each step therefore covers all particles.
        const std::int32_t room = kIds - static_cast<std::int32_t>(ids.size());
        ASSERT_EQ(p.alloc_particles(system, std::min(count, room), made.data()),
                  p.alloc_particles(single, std::min(count, room), also.data()));
        break;
      }
      case 1:  // the whole frame, as an importer frees it
        bulkAndSingle(p.free_particles, p.free_particle, ids);
        break;
      case 2:
        bulkAndSingle(p.free_particles, p.free_particle, run);
        break;
      case 3:
        for (int s = 0; s < 2; ++s) {
          if (s == 0) {
            p.set_groups(system, static_cast<std::int32_t>(ids.size()), ids.data(), group(0, g));
          } else {
            for (const std::int32_t id : ids) p.set_group(single, id, group(1, g));
          }
        }
        break;
      case 4:
        p.set_groups(system, static_cast<std::int32_t>(run.size()), run.data(), group(0, g));
        for (const std::int32_t id : run) p.set_group(single, id, group(1, g));
        break;
      default:
        // About one in four of these steps frees the second group of each system. A new group
        // takes its place at once, so that no later step uses a freed one.
        if (uniform(4) == 0) {
          for (int s = 0; s < 2; ++s) {
            p.free_group(systems[s], groups[s][1]);
            groups[s][1] = p.alloc_group(systems[s]);
          }
        } else {
          // Id a may be free, in which case neither system may change.
          p.set_group(system, a, group(0, g));
          p.set_group(single, a, group(1, g));
        }
    }
    ASSERT_EQ(p.particle_count(system), p.particle_count(single));
    for (int h = 0; h < 2; ++h) {
      ASSERT_EQ(p.group_particle_count(system, groups[0][h]),
                p.group_particle_count(single, groups[1][h]));
      // The summary counts the group's particles one by one.
      EXPECT_EQ(document.particleSystem()
                    ->SummarizeGroup(reinterpret_cast<const Node*>(groups[0][h]), false)
                    .count,
                p.group_particle_count(system, groups[0][h]));
    }
    // Goes over all ids, not just the live ones, so a group left behind on a freed id shows too.
    for (std::int32_t id = 0; id < kIds; ++id) {
      ASSERT_EQ(indexOf(0, p.get_group(system, id)), indexOf(1, p.get_group(single, id))) << id;
    }
  }
}

TEST_F(ParticleSystemTest, AGroupHoldsTheParticlesOfOneSystemAtATime) {
  Document& other = host.NewDocument();
  HxNode* second = InterfaceTable().document->find_scene_hook(reinterpret_cast<HxDocument*>(&other),
                                                              HX_TYPE_PARTICLE_SYSTEM);
  HxNode* water = p.alloc_group(system);
  std::vector<std::int32_t> ids(10);
  ASSERT_EQ(p.alloc_particles(system, 5, ids.data()), 5);
  p.set_groups(system, 5, ids.data(), water);
  // The other system's particles do not join a group that holds this one's.
  ASSERT_EQ(p.alloc_particles(second, 10, ids.data()), 10);
  // Water holds particles of the first system, so these calls change nothing, for a run as for a
  // single id.
  p.set_groups(second, 5, ids.data(), water);
  p.set_group(second, 7, water);
  EXPECT_EQ(p.get_group(second, 0), nullptr);
  EXPECT_EQ(p.get_group(second, 7), nullptr);
  EXPECT_EQ(p.group_particle_count(second, water), 0);
  // The group's summary agrees: five particles for the system that holds it and none for the
  // other.
  EXPECT_EQ(
      document.particleSystem()->SummarizeGroup(reinterpret_cast<const Node*>(water), false).count,
      5);
  EXPECT_EQ(
      other.particleSystem()->SummarizeGroup(reinterpret_cast<const Node*>(water), false).count, 0);
  // These are the same id numbers as those in water, but of the other system, so water must still
  // count five.
  p.free_particles(second, 10, ids.data());
  EXPECT_EQ(p.group_particle_count(system, water), 5);
  // Once this system's particles have left it, the group may take the other's.
  std::iota(ids.begin(), ids.end(), 0);
  p.free_particles(system, 5, ids.data());
  ASSERT_EQ(p.alloc_particles(second, 4, ids.data()), 4);
  // The same call as above now succeeds, because water is empty.
  p.set_groups(second, 4, ids.data(), water);
  EXPECT_EQ(p.group_particle_count(second, water), 4);
  EXPECT_EQ(p.group_particle_count(system, water), 0);
  EXPECT_EQ(p.get_group(second, 3), water);
}

// The count and bounds of a group as a plain loop over the particles in id order gives them,
// with std::min and std::max from the first position on.
GroupSummary PlainSummary(const ParticleSystem& particles, const Node* group, std::int32_t ids) {
  GroupSummary summary;
  for (std::int32_t id = 0; id < ids; ++id) {
    // Find answers nothing for an id without a particle, so freed ids drop out here.
    const std::optional<Particle> particle = particles.Find(id);
    if (!particle || particle->group != group) continue;
    const HxVector& v = particle->position;
    // The first member sets both bounds. Starting from zeros or infinities instead could leave a
    // bound that no particle has.
    if (summary.count++ == 0) {
      summary.min = summary.max = v;
      continue;
    }
    // std::min gives its first argument unless the second is smaller, so the order matters: with
    // 0.0 already held, a later -0.0 does not replace it. A NaN that came first stays, and one
    // that comes later is passed over. std::max below keeps its first argument in the same way.
    summary.min = {std::min(summary.min.x, v.x), std::min(summary.min.y, v.y),
                   std::min(summary.min.z, v.z)};
    summary.max = {std::max(summary.max.x, v.x), std::max(summary.max.y, v.y),
                   std::max(summary.max.z, v.z)};
  }
  return summary;
}

TEST_F(ParticleSystemTest, GroupBoundsAreThoseOfThePlainLoopBitForBit) {
  ParticleSystem& particles = *document.particleSystem();
  HxNode* water = p.alloc_group(system);
  HxNode* foam = p.alloc_group(system);
  p.insert_group(system, water, nullptr, 2);
  p.insert_group(system, foam, nullptr, 2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  double payload = 0;  // a NaN of another sign and payload: which NaN stays shows
  // A quiet NaN with the sign bit set. It is copied in as bits so that its payload arrives
  // unchanged.
  const std::uint64_t payloadBits = 0xFFF8'0000'0000'0123u;
  std::memcpy(&payload, &payloadBits, sizeof payload);
  // Pools of coordinates: where the bound is a zero, which zero comes first decides.
  const std::vector<std::vector<double>> pools = {
      {0.0, -0.0, 0.0, -0.0, 2.0},
      {0.0, -0.0, -0.0, 3.0, -3.0},
      {nan, payload, 1.0, -0.0, 0.0},
      {nan, -inf, inf, std::numeric_limits<double>::denorm_min(), -1e300, 1e300, -0.0},
  };
  // What each particle is: in the group with a position, in it without one (it reads 0),
  // in the other group, or freed.
  enum Kind { kWritten, kUnwritten, kOther, kFreed };
  std::mt19937 random(26);
  std::vector<std::int32_t> ids(64);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // Frees everything left from the round before, so ids start at 0 again and the loop below can
    // use its counter as the id. Entries that are free already or repeated do no harm.
    particles.FreeMany(64, ids.data());
    const auto count = static_cast<std::int32_t>(1 + random() % 40);
    ASSERT_EQ(p.alloc_particles(system, count, ids.data()), count);
    const std::vector<double>& pool = pools[static_cast<std::size_t>(round) % pools.size()];
    const bool everyParticle = round % 3 == 0;  // no other group: the group holds them all
    // Now and then a run of free ids first, as when a frame moved to other ids.
    const auto freedFirst = static_cast<std::int32_t>(round % 4 == 1 ? random() % 20 : 0);
    for (std::int32_t id = 0; id < count; ++id) {
      const Kind kinds[] = {kWritten, kUnwritten, kFreed, kOther};
      // kOther stands last in the list, so drawing from the first three leaves it out.
      auto kind = kinds[random() % (everyParticle ? 3 : 4)];
      // freedFirst may reach past count; then all particles are freed and the empty group must
      // give the same summary as the plain loop.
      if (id < freedFirst) kind = kFreed;
      const auto pick = [&] { return pool[random() % pool.size()]; };
      if (kind == kFreed) {
        p.free_particle(system, id);
        continue;
      }
      p.set_group(system, id, kind == kOther ? foam : water);
      // Particles of the other group get positions too, which must not reach the bounds. Braces
      // evaluate their values from left to right, so the three draws always come in the same
      // order.
      if (kind != kUnwritten) p.set_position(system, id, {pick(), pick(), pick()});
    }
    const auto* group = reinterpret_cast<const Node*>(water);
    const GroupSummary plain = PlainSummary(particles, group, count);
    // Asking for speeds as well must change neither the count nor the bounds.
    for (const bool speeds : {false, true}) {
      const GroupSummary summary = particles.SummarizeGroup(group, speeds);
      EXPECT_EQ(summary.count, plain.count);
      // Bytes are compared because a NaN never equals itself, while 0.0 and -0.0 count as equal:
      // == would fail on right answers and pass wrong ones.
      EXPECT_EQ(std::memcmp(&summary.min, &plain.min, sizeof plain.min), 0)
          << summary.min.x << " " << summary.min.y << " " << summary.min.z << " against "
          << plain.min.x << " " << plain.min.y << " " << plain.min.z;
      EXPECT_EQ(std::memcmp(&summary.max, &plain.max, sizeof plain.max), 0)
          << summary.max.x << " " << summary.max.y << " " << summary.max.z << " against "
          << plain.max.x << " " << plain.max.y << " " << plain.max.z;
    }
  }
}

}  // namespace
}  // namespace hyxel::host
