// The wrapper's bulk particle calls, against the reference host's table and against the
// same table cut to the size of a host that has only the one-particle calls.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "host/host.h"
#include "host/particle_system.h"
#include "plugin/host_api.h"
#include "plugin/host_particles.h"

namespace hyxel {
namespace {

// Runs one sequence of bulk particle calls twice, first with the full service and then with a
// shortened copy, and expects the same particle state both times. Where the short service can't
// help, the wrapper has to reach that state another way; the in-place arrays are the one result
// that differs. A pass makes its own document and particle system and frees the document at the
// end, so no ids or channels carry over.
TEST(HostParticlesTest, BulkCallsReachHostsWithAndWithoutThem) {
  host::Host host;
  SetHostApi(host.table());
  const auto& full = *static_cast<const HxParticleService*>(
      host.table()->registration->find_library(HX_LIBRARY_PARTICLES, 0));
  // The copy differs from the full service in its size alone, which ends just before
  // free_particles. It stays in scope until the library is reset to null below.
  const HxParticleService older = [&] {
    HxParticleService cut = full;
    cut.size = static_cast<std::int32_t>(offsetof(HxParticleService, free_particles));
    return cut;
  }();

  for (const HxParticleService* service : {&full, &older}) {
    SCOPED_TRACE(service->size);
    host::Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
    host::ParticleSystem& system = *doc.particleSystem();
    const std::int32_t channel = system.AddChannel(HX_VALUE_VECTOR, "force");
    SetParticleLibrary(service);
    HostParticleSystem particles =
        HostParticleSystem::Of(HostDocument(reinterpret_cast<HxDocument*>(&doc)));
    ASSERT_TRUE(particles);

    std::vector<std::int32_t> ids(3);
    ASSERT_EQ(particles.AllocParticles(3, ids.data()), 3);
    particles.FreeParticle(ids[1]);  // skipped by every call below
    const HostNode group = particles.AllocGroup();
    const std::vector<HxVector> values = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    particles.SetPositions(ids, values.data());
    EXPECT_TRUE(particles.SetChannelValues(ids, channel, values.data(), HX_CHANNEL_VALUE_VECTOR));
    // A vector channel refuses real values, and the next call fails because this system has one
    // channel, so channel + 1 names none.
    EXPECT_FALSE(particles.SetChannelValues(ids, channel, values.data(), HX_CHANNEL_VALUE_REAL));
    EXPECT_FALSE(
        particles.SetChannelValues(ids, channel + 1, values.data(), HX_CHANNEL_VALUE_VECTOR));
    particles.SetLives(ids, HostTime(2, 1));
    particles.SetGroups(ids, group);

    // Values pair with ids by index even across the freed one: ids[2] takes values[2], which is
    // {7, 8, 9}, so z is 9.
    EXPECT_EQ(system.Find(ids[2])->position.z, 9.0);
    HxVector force{};
    ASSERT_TRUE(system.GetChannelValue(ids[0], channel, &force, HX_CHANNEL_VALUE_VECTOR));
    EXPECT_EQ(force.y, 2.0);
    EXPECT_EQ(system.Find(ids[2])->life.numerator, 2);
    EXPECT_EQ(particles.GroupParticles(group), (std::vector<std::int32_t>{ids[0], ids[2]}));
    EXPECT_EQ(system.Find(ids[1]), std::nullopt);
    // Writing in place is for hosts that offer it, and for allocated runs only.
    HxParticleArrays arrays{};
    EXPECT_EQ(particles.AttributeArrays(ids[2], 1, arrays), service == &full);
    // The freed ids[1] leaves a hole in this run, so even the full service refuses it.
    EXPECT_FALSE(particles.AttributeArrays(ids[0], 3, arrays));
    EXPECT_EQ(particles.ChannelArray(channel, ids[0], 1, HX_CHANNEL_VALUE_VECTOR) != nullptr,
              service == &full);
    // Filled with -1 so that an entry the call leaves untouched differs from both answers, 0 and
    // 1.
    std::vector<HxBool> alive(3, -1);
    particles.Alive(ids, alive.data());
    EXPECT_EQ(alive, (std::vector<HxBool>{1, 0, 1}));
    // The list still holds the particle freed earlier; freeing it again has no effect on the
    // count, which ends at 0.
    particles.FreeParticles(ids);
    EXPECT_EQ(system.AllocatedCount(), 0);
    host.FreeDocument(&doc);
  }
  SetParticleLibrary(nullptr);
  SetHostApi(nullptr);
}

}  // namespace
}  // namespace hyxel
