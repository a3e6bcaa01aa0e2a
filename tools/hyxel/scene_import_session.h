#pragma once
// A headless document into which the SD importer brings a scene, its dialog played from the
// command line's flags, then played frame by frame: what `hyxel import` shows of an SD file.

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/hyxel/plugin_session.h"

namespace hyxel::tool {

struct SceneImportOptions {
  bool camera = true;       // import the file's camera
  bool objects = true;      // import the file's objects (a reader and animation objects)
  bool uv = true;           // texture coordinates and texture materials
  bool createKeys = false;  // the animation objects bake their motion into keys
};

// One imported object at a frame, in host units.
struct SceneObjectState {
  std::string name;
  HxMatrix matrix{};  // global matrix
  std::int32_t pointCount = 0;
  HxVector min{0, 0, 0}, max{0, 0, 0};  // world bounds of the points (zero without points)
};

struct SceneFrame {
  std::int32_t frame = 0;
  std::vector<SceneObjectState> objects;
  bool hasCamera = false;
  HxVector cameraPosition{0, 0, 0};
  HxVector cameraRotation{0, 0, 0};  // heading, pitch, bank in radians
  double focalLength = 0.0;
};

// The keys an object carries: its animated parameter components and their key count.
struct ObjectKeys {
  std::string name;
  std::int32_t tracks = 0;
  std::int32_t keys = 0;  // over all tracks
};

struct SceneMaterial {
  std::string name;
  std::string texture;
};

// The plug-in session's start, documents and messages; the scene comes in through the
// importer command's dialog rather than through an importer object.
class SceneImportSession : private PluginSession {
 public:
  SceneImportSession();

  using PluginSession::host;
  using PluginSession::Start;

  // Message box texts shown since the last call, and the reader's reports on the console of
  // a frame that did not read.
  std::vector<std::string> TakeMessages();

  // Runs the importer on `file` in a new document at `fps`. False with the reason in `error`
  // when the importer built nothing or said that the file does not open or read.
  bool Open(const std::string& file, std::int32_t fps, const SceneImportOptions& options,
            std::string& error);
  // The document's range, widened by the import to the file's frames.
  std::int32_t firstFrame() const;
  std::int32_t lastFrame() const;
  SceneFrame Play(std::int32_t frame);
  std::string FrameProblem(std::int32_t) const { return {}; }
  std::vector<ObjectKeys> Keys() const;
  std::vector<SceneMaterial> Materials() const;
  host::Document* document() const { return document_; }
  // The objects the import moves (each with an animation object as its first child).
  std::vector<host::Node*> ImportedObjects() const;
  // The document's first camera, null without one.
  host::Node* Camera() const;

 private:
  std::int32_t HostFrame(const HxTime& time) const;
};

}  // namespace hyxel::tool
