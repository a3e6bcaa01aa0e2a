// The particle shader's settings as a fresh shader holds them, which of its fields the
// attribute view offers, and its answer to the renderer's sub-surface question.

#include <gtest/gtest.h>

#include "host/host.h"
#include "source/particles/hxparticleshader.h"

namespace hyxel::testing {
namespace {

constexpr std::int32_t kShader = 1031723;

TEST(ParticleShaderTest, AFreshShaderColoursByTheImporterAndOffersItsOwnFieldsOnlyWithout) {
  host::Host host;
  ASSERT_TRUE(host.Start(HYXEL_PLUGIN_LIBRARY));
  host::Node* shader = host.Alloc(kShader);
  ASSERT_NE(shader, nullptr);
  const host::Container& bc = shader->data();
  EXPECT_EQ(bc.Type(PS_USE_IMPORTER), HX_VALUE_BOOL);
  EXPECT_TRUE(bc.GetBool(PS_USE_IMPORTER));
  EXPECT_EQ(bc.Type(PS_PROPERTY), HX_VALUE_INT32);
  EXPECT_EQ(bc.GetInt32(PS_PROPERTY, -1), 0);
  // Blue at the start, red at the end, each at full brightness with an even blend.
  const std::vector<HxGradientKnot> knots = bc.GetGradient(PS_GRADIENT);
  ASSERT_EQ(knots.size(), 2u);
  struct Knot {
    HxVector color;
    double position;
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Knot expected = i == 0 ? Knot{{0, 0, 1}, 0.0} : Knot{{1, 0, 0}, 1.0};
    EXPECT_EQ(knots[i].color.x, expected.color.x);
    EXPECT_EQ(knots[i].color.y, expected.color.y);
    EXPECT_EQ(knots[i].color.z, expected.color.z);
    EXPECT_EQ(knots[i].position, expected.position);
    EXPECT_EQ(knots[i].brightness, 1.0);
    EXPECT_EQ(knots[i].bias, 0.5);
    EXPECT_EQ(knots[i].index, 0);
  }

  // Its own property and gradient count only without the importer's settings.
  struct Case {
    bool useImporter;
    std::int32_t id;
    bool enabled;
  } cases[] = {
      {true, PS_PROPERTY, false}, {true, PS_GRADIENT, false}, {true, PS_USE_IMPORTER, true},
      {false, PS_PROPERTY, true}, {false, PS_GRADIENT, true}, {false, PS_USE_IMPORTER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.useImporter << " " << c.id);
    shader->data().SetBool(PS_USE_IMPORTER, c.useImporter);
    EXPECT_EQ(host.IsEnabled(shader, c.id), c.enabled);
  }

  // The renderer runs no sub-surface shader for it.
  EXPECT_EQ(host.SubsurfaceShader(shader), nullptr);
  host.Free(shader);
}

}  // namespace
}  // namespace hyxel::testing
