// The particle shader's answers outside its samples.

#include <gtest/gtest.h>

#include "host/class_slots.h"
#include "host/host.h"
#include "host/registered_plugin.h"

namespace hyxel::testing {
namespace {

constexpr std::int32_t kShader = 1031723;

TEST(ParticleShaderTest, AnswersThatItHasNoSubsurfaceShader) {
  host::Host host;
  ASSERT_TRUE(host.Start(HYXEL_PLUGIN_LIBRARY));
  const host::RegisteredPlugin* plugin = host.FindPlugin(kShader);
  ASSERT_NE(plugin, nullptr);
  // The shader answers the question itself rather than leaving it to the host.
  EXPECT_NE(HX_CLASS_SLOT(plugin->nodeClass, subsurface_shader), nullptr);
  host::Node* shader = host.Alloc(kShader);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(host.SubsurfaceShader(shader), nullptr);
  host.Free(shader);
}

}  // namespace
}  // namespace hyxel::testing
