// hyxel import SCENE.sd: runs the SD importer in a headless document, its dialog set from
// the flags, and prints per frame each imported object's global matrix and world bounds and
// the camera's position, rotation and focal length.

#include "tools/hyxel/commands/import_scene.h"

#include <iostream>

#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/play_frames.h"
#include "tools/hyxel/json_text.h"
#include "tools/hyxel/plugin_library_path.h"
#include "tools/hyxel/scene_import_session.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Runs one SD scene from open to printed result: the flags become importer options, the session is
// started and opened, and PlayFrames steps it through the range with FrameJson describing each
// frame. Key counts and materials are read from the same session after playing and added to the
// document when asked for. Messages from opening are only printed, whereas a message during
// playing also fails the command.
constexpr std::int32_t kDocumentFps = 25;

Json VectorJson(const HxVector& v) {
  return Json::array({v.x, v.y, v.z});
}

Json MatrixJson(const HxMatrix& m) {
  return Json{{"offset", VectorJson(m.off)},
              {"xAxis", VectorJson(m.v1)},
              {"yAxis", VectorJson(m.v2)},
              {"zAxis", VectorJson(m.v3)}};
}

// Reports every frame as loaded, since a scene has no file per frame. PlayFrames therefore never
// asks the session for a frame problem, and what fails a scene frame is an importer message.
Json FrameJson(const SceneFrame& f, bool& loaded) {
  loaded = true;
  Json objects = Json::array();
  for (const SceneObjectState& o : f.objects) {
    Json object = {
        {"name", o.name}, {"matrix", MatrixJson(o.matrix)}, {"pointCount", o.pointCount}};
    // Objects without points get no bounds keys at all, so a reader of the JSON has to test for
    // them or check pointCount first.
    if (o.pointCount > 0) {
      object["boundsMin"] = VectorJson(o.min);
      object["boundsMax"] = VectorJson(o.max);
    }
    objects.push_back(std::move(object));
  }
  Json frame = {{"frame", f.frame}, {"objects", objects}};
  if (f.hasCamera) {
    frame["camera"] = Json{{"position", VectorJson(f.cameraPosition)},
                           {"rotation", VectorJson(f.cameraRotation)},
                           {"focalLength", f.focalLength}};
  }
  return frame;
}

}  // namespace

bool IsSceneFile(const std::string& path) {
  return EndsWith(path, ".sd", false);
}

int RunSceneImport(const SceneImportArguments& args) {
  SceneImportOptions options;
  // Neither flag, or both: the camera and the objects.
  options.camera = args.camera || !args.objects;
  // With --camera alone, camera is true and objects becomes false || !true, which is false;
  // --objects alone gives the reverse.
  options.objects = args.objects || !args.camera;
  options.uv = !args.noUv;
  options.createKeys = args.bake;
  SceneImportSession session;
  std::string error;
  if (!session.Start(args.library, error) ||
      !session.Open(args.file, kDocumentFps, options, error)) {
    std::cerr << "hyxel: " << error << "\n";
    return kExitBadInput;
  }
  // These are taken before the first frame is played, because PlayFrames names each message it
  // takes after a frame and counts it as a failure.
  for (const std::string& message : session.TakeMessages()) {
    std::cerr << "hyxel: " << args.file << ": " << message << "\n";
  }
  const std::int32_t first = args.frames ? args.frames->first : session.firstFrame();
  const std::int32_t last = args.frames ? args.frames->second : session.lastFrame();
  Json document = {{"file", args.file}};
  // From here on `error` stands for playing alone, as the exit code is read from it below.
  error.clear();
  document["frames"] = PlayFrames(session, first, last, FrameJson, error);
  if (args.bake) {
    Json keys = Json::array();
    for (const ObjectKeys& k : session.Keys()) {
      keys.push_back(Json{{"name", k.name}, {"tracks", k.tracks}, {"keys", k.keys}});
    }
    document["keys"] = keys;
  }
  if (args.materials) {
    Json materials = Json::array();
    for (const SceneMaterial& m : session.Materials()) {
      materials.push_back(Json{{"name", m.name}, {"texture", m.texture}});
    }
    document["materials"] = materials;
  }
  if (args.json) {
    std::cout << document.dump(2) << "\n";
  } else {
    PrintAsText(document, std::cout);
  }
  return error.empty() ? kExitOk : kExitBadInput;
}

}  // namespace hyxel::tool
