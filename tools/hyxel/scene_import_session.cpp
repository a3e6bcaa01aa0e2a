// Bringing an SD scene into a headless document through the SD importer and playing it.

#include "tools/hyxel/scene_import_session.h"

#include <algorithm>
#include <cstring>

#include "host/animation.h"
#include "host/dialog.h"
#include "host/math.h"
#include "host/transform.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kSDImporter = 1026263;
constexpr std::int32_t kSDAnim = 1026265;
constexpr std::int32_t kCameraFile = 10128;
constexpr std::int32_t kObjectsFile = 10129;
constexpr std::int32_t kImportUvw = 10134;
constexpr std::int32_t kCreateKeys = 10136;
constexpr std::int32_t kOk = 10137;
constexpr const char* kReaderReport = "SD reader: ";

// The importer's messages for a file that does not open or does not read, as opposed to its
// notes on what it could not bring in.
bool IsReadFailure(const std::string& message) {
  return message.starts_with("Can not open SD file ") ||
         message.starts_with("Can not read SD file ");
}

}  // namespace

SceneImportSession::SceneImportSession()
    : PluginSession({kSDImporter, kObjectsFile, "the SD importer"}) {}

bool SceneImportSession::Open(const std::string& file, std::int32_t fps,
                              const SceneImportOptions& options, std::string& error) {
  document_ = &NewActiveDocument(fps);
  const std::string path = AbsolutePath(file);
  bool played = false;
  host_.dialogs().QueueModal([&](host::Dialog& d) {
    played = (!options.camera || d.Enter(kCameraFile, path)) &&
             (!options.objects || d.Enter(kObjectsFile, path)) && d.Check(kImportUvw, options.uv) &&
             d.Check(kCreateKeys, options.createKeys) && d.Press(kOk);
  });
  if (!host_.ExecuteCommand(kSDImporter) && !played) {
    error = "the SD importer is not registered";
    return false;
  }
  if (!played) {
    error = "the SD importer's dialog did not take the file";
    return false;
  }
  if (document_->Objects().empty()) {
    const std::vector<std::string> messages = TakeMessages();
    // A path that is no readable file is named with the reason the importer does not give.
    const std::string problem = PathProblem(file);
    error = !problem.empty()   ? file + ": " + problem
            : messages.empty() ? file + ": nothing was imported"
                               : messages.front();
    return false;
  }
  // A frame or an object that did not read leaves a scene that is not the file's: the
  // import failed, whatever it built.
  for (const host::MessageBoxRecord& box : host_.messageBoxes()) {
    if (IsReadFailure(box.text)) {
      error = box.text;
      return false;
    }
  }
  return true;
}

std::vector<std::string> SceneImportSession::TakeMessages() {
  // The reader reports a file or a frame that does not read on the console, once a file.
  std::vector<std::string> reports;
  for (const std::string& line : host_.consoleLines()) {
    if (line.starts_with(kReaderReport)) reports.push_back(line.substr(std::strlen(kReaderReport)));
  }
  std::vector<std::string> messages = PluginSession::TakeMessages();  // clears the console too
  messages.insert(messages.end(), reports.begin(), reports.end());
  return messages;
}

std::int32_t SceneImportSession::firstFrame() const {
  return HostFrame(document_->minTime());
}

std::int32_t SceneImportSession::lastFrame() const {
  return HostFrame(document_->maxTime());
}

// Converts a time in seconds, held as a fraction, to a frame at the document's rate and drops the
// remainder: 50/25 at 30 fps is frame 60, and 1/4 is 7.5, so frame 7. A zero denominator gives 0
// instead of a division by zero.
std::int32_t SceneImportSession::HostFrame(const HxTime& time) const {
  return time.denominator == 0
             ? 0
             : static_cast<std::int32_t>(time.numerator * document_->fps() / time.denominator);
}

std::vector<host::Node*> SceneImportSession::ImportedObjects() const {
  std::vector<host::Node*> objects;
  for (host::Node* op : document_->Objects()) {
    // An imported object is recognised by its first child being of type kSDAnim; cameras and other
    // objects without one are passed over.
    if (op->down() != nullptr && op->down()->type() == kSDAnim) objects.push_back(op);
  }
  return objects;
}

// Moves the document to the frame and executes it before anything is read, so that the matrices
// and points belong to that frame. The result holds copies and stays valid when another frame is
// played.
SceneFrame SceneImportSession::Play(std::int32_t frame) {
  document_->SetFrame(frame);
  document_->Execute();
  SceneFrame played;
  played.frame = frame;
  for (host::Node* op : ImportedObjects()) {
    SceneObjectState state;
    state.name = op->name();
    state.matrix = op->GlobalMatrix();
    state.pointCount = static_cast<std::int32_t>(op->points().size());
    for (std::size_t i = 0; i < op->points().size(); ++i) {
      const HxVector p = host::Transform(state.matrix, op->points()[i]);
      // The first point starts both corners; starting from zero would wrongly pull the origin into
      // the box. World x values 5 and 8 give 5 to 8. An object without points keeps the default
      // corners, so check pointCount before using them.
      if (i == 0) state.min = state.max = p;
      state.min = {std::min(state.min.x, p.x), std::min(state.min.y, p.y),
                   std::min(state.min.z, p.z)};
      state.max = {std::max(state.max.x, p.x), std::max(state.max.y, p.y),
                   std::max(state.max.z, p.z)};
    }
    played.objects.push_back(std::move(state));
  }
  // Without a camera in the document the camera fields keep their defaults, and hasCamera is not
  // set.
  if (host::Node* camera = Camera()) {
    const host::Matrix m = camera->GlobalMatrix();
    played.hasCamera = true;
    played.cameraPosition = m.off;
    played.cameraRotation = host::RotationOf(m);
    played.focalLength = camera->data().GetReal(HX_CAMERA_FOCAL_LENGTH);
  }
  return played;
}

host::Node* SceneImportSession::Camera() const {
  for (host::Node* op : document_->Objects()) {
    // The first camera in document order is taken; later ones are ignored.
    if (op->type() == HX_TYPE_CAMERA) return op;
  }
  return nullptr;
}

std::vector<ObjectKeys> SceneImportSession::Keys() const {
  std::vector<ObjectKeys> keys;
  for (host::Node* op : document_->Objects()) {
    // Objects without tracks are left out, so the list can be shorter than the document's.
    if (op->tracks().empty()) continue;
    ObjectKeys entry{op->name(), static_cast<std::int32_t>(op->tracks().size()), 0};
    for (const auto& track : op->tracks()) {
      // Keys are summed over the tracks: three tracks of 10 keys each are reported as 3 tracks and
      // 30 keys.
      entry.keys += static_cast<std::int32_t>(track->curve.keys().size());
    }
    keys.push_back(std::move(entry));
  }
  return keys;
}

std::vector<SceneMaterial> SceneImportSession::Materials() const {
  std::vector<SceneMaterial> materials;
  for (host::Node* material : document_->Materials()) {
    materials.push_back({material->name(), material->data().GetText(HX_MATERIAL_COLOR_TEXTURE)});
  }
  return materials;
}

}  // namespace hyxel::tool
