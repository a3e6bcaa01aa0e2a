// SD export then import, in the reference host: small scenes with the awkward cases on
// purpose are written by the SD exporter, brought back by the SD importer into a new
// document and played at whole and half frames, and every imported matrix, world point and
// camera is compared with the scene it came from.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/animation.h"
#include "host/host.h"
#include "host/node.h"
#include "host/transform.h"
#include "tests/support/temp_dir.h"

namespace hyxel::testing {
namespace {

constexpr std::int32_t kFps = 25;
constexpr std::int32_t kLastFrame = 6;

// Position and rotation keyed at frame 0 and at the last frame, linear between.
struct Motion {
  HxVector position0, position1;
  HxVector rotation0, rotation1;
};

struct ObjectCase {
  std::string name;
  bool vertexMode = false;
  Motion motion;
};

struct SceneCase {
  const char* name;
  std::vector<ObjectCase> objects;
  std::optional<Motion> camera;  // none: the file has no camera block
  bool bake = false;             // the importer turns the motion into keys
};

std::int32_t Hash(const std::string& text) {
  std::uint32_t h = 0;
  for (char c : text) h = h * 101u + static_cast<std::uint32_t>(static_cast<signed char>(c));
  return static_cast<std::int32_t>(h);
}

void AddMotion(host::Node* op, const Motion& motion) {
  const HxVector* from[2] = {&motion.position0, &motion.rotation0};
  const HxVector* to[2] = {&motion.position1, &motion.rotation1};
  const std::int32_t ids[2] = {HX_OBJECT_POSITION, HX_OBJECT_ROTATION};
  const std::int32_t components[3] = {HX_VECTOR_X, HX_VECTOR_Y, HX_VECTOR_Z};
  for (int v = 0; v < 2; ++v) {
    for (int c = 0; c < 3; ++c) {
      auto track = std::make_unique<host::Track>();
      track->id = ids[v];
      track->component = components[c];
      track->owner = op;
      track->curve.Add({0, kFps}, (&from[v]->x)[c]);
      track->curve.Add({kLastFrame, kFps}, (&to[v]->x)[c]);
      op->tracks().push_back(std::move(track));
    }
  }
}

// Half frame h of the range (frame h / 2) as a time.
HxTime HalfFrame(std::int32_t h) {
  return {h, 2 * kFps};
}

HxMatrix Lerp(const HxMatrix& a, const HxMatrix& b) {
  HxMatrix m;
  const HxVector* from = &a.off;
  const HxVector* to = &b.off;
  HxVector* out = &m.off;
  for (int i = 0; i < 4; ++i) {
    out[i] = {(from[i].x + to[i].x) / 2, (from[i].y + to[i].y) / 2, (from[i].z + to[i].z) / 2};
  }
  return m;
}

HxMatrix Flipped(const HxMatrix& m) {
  return {m.off, {-m.v1.x, -m.v1.y, -m.v1.z}, m.v2, {-m.v3.x, -m.v3.y, -m.v3.z}};
}

std::vector<HxVector> WorldPoints(host::Node& op, const HxMatrix& world) {
  std::vector<HxVector> points;
  for (const HxVector& p : op.points()) points.push_back(host::Transform(world, p));
  return points;
}

void ExpectNearVector(const HxVector& got, const HxVector& want, const std::string& what) {
  // File values are floats: a few units in their last place of the larger magnitude.
  for (int i = 0; i < 3; ++i) {
    const double g = (&got.x)[i], w = (&want.x)[i];
    EXPECT_NEAR(g, w, 2e-5 * (1.0 + std::abs(w))) << what << " component " << i;
  }
}

void ExpectNearMatrix(const HxMatrix& got, const HxMatrix& want, const std::string& what) {
  const HxVector* g = &got.off;
  const HxVector* w = &want.off;
  const char* names[4] = {"offset", "x axis", "y axis", "z axis"};
  for (int i = 0; i < 4; ++i) ExpectNearVector(g[i], w[i], what + " " + names[i]);
}

host::Node* FindOfType(host::Document& doc, const std::string& name, std::int32_t type) {
  for (host::Node* op : doc.Objects()) {
    if (op->type() == type && (name.empty() || op->name() == name)) return op;
  }
  return nullptr;
}

class SDRoundTripTest : public ::testing::Test {
 protected:
  SDRoundTripTest() { started = host.Start(HYXEL_PLUGIN_LIBRARY); }
  void SetUp() override { ASSERT_TRUE(started) << host.errors().front(); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& box : host.messageBoxes()) texts.push_back(box.text);
    return texts;
  }

  // The scene in a new document, written by the SD exporter to `path`.
  host::Document& Export(const SceneCase& scene, const std::string& path) {
    host::Document& doc = host.NewDocument({.fps = kFps, .particleSystem = false, .folder = ""});
    host.SetActiveDocument(&doc);
    doc.SetTimeRange({0, kFps}, {kLastFrame, kFps});
    for (const ObjectCase& object : scene.objects) {
      host::Node* quad = host.Alloc(HX_TYPE_POLYGON);
      quad->SetName(object.name);
      quad->points() = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 50}};
      quad->polygons() = {{0, 1, 2, 3}};
      AddMotion(quad, object.motion);
      doc.InsertLast(quad);
    }
    if (scene.camera) {
      host::Node* camera = host.Alloc(HX_TYPE_CAMERA);
      camera->SetName("shot camera");
      AddMotion(camera, *scene.camera);
      doc.InsertLast(camera);
    }
    host.ClearMessages();
    host.ExecuteCommand(1026264);
    host::Dialog* d = host.dialogs().Find(1026264);
    EXPECT_TRUE(d != nullptr && d->isOpen());
    if (d == nullptr) return doc;
    EXPECT_TRUE(d->Enter(10140, path));
    EXPECT_TRUE(d->EnterInt(10141, 0));
    EXPECT_TRUE(d->EnterInt(10142, kLastFrame));
    if (scene.camera) {
      EXPECT_TRUE(d->Check(10145, true) && d->Choose(10146, 0));
    }
    if (!scene.objects.empty()) {
      EXPECT_TRUE(d->Press(10149));
    }
    for (const ObjectCase& object : scene.objects) {
      if (object.vertexMode) {
        EXPECT_TRUE(d->ToggleCheck(10158, Hash(object.name), 3));
      }
    }
    EXPECT_TRUE(d->Press(10160));
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    return doc;
  }

  // The file brought into a new document by the SD importer, as camera and objects file.
  host::Document& Import(const std::string& path, bool bake) {
    host::Document& doc = host.NewDocument({.fps = kFps, .particleSystem = false, .folder = ""});
    host.SetActiveDocument(&doc);
    host.dialogs().QueueModal([&](host::Dialog& d) {
      d.Enter(10128, path);
      d.Enter(10129, path);
      d.Check(10136, bake);
      d.Press(10137);
    });
    host.ExecuteCommand(1026263);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    return doc;
  }

  TempDir dir;
  host::Host host;
  bool started = false;
};

TEST_F(SDRoundTripTest, ExportedScenesComeBackAtWholeAndHalfFrames) {
  // Headings that cross the half turn either way; pitch and bank that stay put.
  const Motion turningUp{{0, 0, 0}, {600, 300, -120}, {2.6, 0.3, 0.2}, {3.8, 0.3, 0.2}};
  const Motion turningDown{{-50, 20, 80}, {250, -40, 380}, {-2.8, 0, 0}, {-3.7, 0, 0}};
  const Motion still{{10, 20, 30}, {10, 20, 30}, {0.5, -0.25, 0.1}, {0.5, -0.25, 0.1}};
  const Motion camera{{0, 100, -800}, {300, 160, -650}, {2.9, -0.15, 0.1}, {3.5, -0.05, 0.3}};
  const SceneCase scenes[] = {
      {"a camera and a rigid object turning across +-pi",
       {{"spin", false, turningUp}, {"still", false, still}},
       camera},
      {"the same, baked into keys", {{"spin", false, turningUp}}, camera, true},
      // "Add all" takes the objects last first: "soft" is the file's first object.
      {"a vertex-animated object first and no camera block",
       {{"spin", false, turningUp}, {"soft", true, turningDown}},
       std::nullopt},
      {"a camera alone", {}, camera},
  };
  for (const SceneCase& scene : scenes) {
    SCOPED_TRACE(scene.name);
    host.ClearMessages();
    const std::string path = dir.File("trip.sd");
    host::Document& source = Export(scene, path);
    host::Document& imported = Import(path, scene.bake);
    // The source's matrices at whole frames first, for the half frames between them.
    std::vector<std::vector<HxMatrix>> wholeMatrices(scene.objects.size());
    for (std::int32_t frame = 0; frame <= kLastFrame; ++frame) {
      source.SetFrame(frame);
      source.Execute();
      for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        wholeMatrices[i].push_back(
            FindOfType(source, scene.objects[i].name, HX_TYPE_POLYGON)->GlobalMatrix());
      }
    }
    for (std::int32_t h = 0; h <= 2 * kLastFrame; ++h) {
      const std::string at = "half frame " + std::to_string(h);
      source.SetTime(HalfFrame(h));
      source.Execute();
      imported.SetTime(HalfFrame(h));
      imported.Execute();
      const bool whole = h % 2 == 0;
      for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const ObjectCase& object = scene.objects[i];
        host::Node* from = FindOfType(source, object.name, HX_TYPE_POLYGON);
        host::Node* to = FindOfType(imported, object.name, HX_TYPE_POLYGON);
        ASSERT_NE(to, nullptr) << object.name;
        // Between frames the reader blends the file's matrices and vertices; baked keys
        // interpolate the motion as the source's own keys do.
        const HxMatrix expected = whole || (scene.bake && !object.vertexMode)
                                      ? from->GlobalMatrix()
                                      : Lerp(wholeMatrices[i][h / 2], wholeMatrices[i][h / 2 + 1]);
        if (object.vertexMode) {
          const std::vector<HxVector> got = WorldPoints(*to, to->GlobalMatrix());
          const std::vector<HxVector> want = WorldPoints(*from, expected);
          ASSERT_EQ(got.size(), want.size());
          for (std::size_t p = 0; p < got.size(); ++p) {
            ExpectNearVector(got[p], want[p],
                             object.name + " point " + std::to_string(p) + " " + at);
          }
        } else {
          ExpectNearMatrix(to->GlobalMatrix(), expected, object.name + " at " + at);
        }
      }
      // The camera: the file's own, or the first object's with its X and Z axes turned.
      host::Node* camera = FindOfType(imported, "", HX_TYPE_CAMERA);
      ASSERT_NE(camera, nullptr);
      if (scene.camera) {
        host::Node* from = FindOfType(source, "shot camera", HX_TYPE_CAMERA);
        ExpectNearMatrix(camera->GlobalMatrix(), from->GlobalMatrix(), "camera at " + at);
      } else {
        // Named after the file's first object, which it follows.
        ASSERT_EQ(camera->name(), scene.objects.back().name);
        host::Node* first = FindOfType(source, camera->name(), HX_TYPE_POLYGON);
        ExpectNearMatrix(camera->GlobalMatrix(), Flipped(first->GlobalMatrix()), "camera at " + at);
      }
    }
  }
}

}  // namespace
}  // namespace hyxel::testing
