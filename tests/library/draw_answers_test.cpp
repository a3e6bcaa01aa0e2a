// What every object plug-in of the library answers the host's draw pass: the particle
// importer draws in the object pass of the normal view while its generator is on and skips
// otherwise; the other objects never draw. A skip leaves the view untouched.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/drawing.h"
#include "host/host.h"
#include "host/view.h"

namespace hyxel::host {
namespace {

constexpr std::int32_t kParticleImporter = 1026261;
constexpr std::int32_t kSdAnim = 1026265;
constexpr std::int32_t kMeshImporter = 1026266;
constexpr std::int32_t kSdReader = 1028472;

struct DrawCase {
  std::int32_t plugin;
  std::int32_t pass;
  std::int32_t drawMode;  // HX_VIEW_DRAW_MODE of the view
  bool generatorOn;
  std::int32_t expected;
};

const DrawCase kCases[] = {
    {kParticleImporter, HX_DRAW_PASS_OBJECT, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_DRAWN},
    {kParticleImporter, HX_DRAW_PASS_HIGHLIGHT, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_SKIP},
    {kParticleImporter, HX_DRAW_PASS_HANDLES, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_SKIP},
    {kParticleImporter, HX_DRAW_PASS_OBJECT, 1, true, HX_DRAW_SKIP},
    {kParticleImporter, HX_DRAW_PASS_OBJECT, 3, true, HX_DRAW_SKIP},
    {kParticleImporter, HX_DRAW_PASS_OBJECT, HX_VIEW_DRAWING_NORMAL, false, HX_DRAW_SKIP},
    {kMeshImporter, HX_DRAW_PASS_OBJECT, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_SKIP},
    {kMeshImporter, HX_DRAW_PASS_HIGHLIGHT, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_SKIP},
    {kSdReader, HX_DRAW_PASS_OBJECT, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_SKIP},
    {kSdAnim, HX_DRAW_PASS_OBJECT, HX_VIEW_DRAWING_NORMAL, true, HX_DRAW_SKIP},
};

TEST(DrawAnswersTest, EachObjectAnswersEachPassAsItShould) {
  for (const DrawCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "plug-in " << c.plugin << ", pass " << c.pass << ", mode "
                                      << c.drawMode << ", on " << c.generatorOn);
    Host host;
    ASSERT_TRUE(host.Start(HYXEL_PLUGIN_LIBRARY));
    Document& doc = host.NewDocument({.fps = 25, .particleSystem = true, .folder = ""});
    Node* op = host.Alloc(c.plugin);
    ASSERT_NE(op, nullptr);
    doc.InsertLast(op);
    op->data().SetBool(HX_OBJECT_GENERATOR_ON, c.generatorOn);
    doc.Execute();
    doc.view().SetParameter(HX_VIEW_DRAW_MODE, c.drawMode);
    doc.view().ClearRecording();

    const std::vector<DrawAnswer> answers = DrawDocument(doc, doc.view(), c.pass);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].object, op);
    EXPECT_EQ(answers[0].answer, c.expected);
    if (c.expected == HX_DRAW_SKIP) {
      EXPECT_TRUE(doc.view().recording().calls.empty());
    }
  }
}

}  // namespace
}  // namespace hyxel::host
