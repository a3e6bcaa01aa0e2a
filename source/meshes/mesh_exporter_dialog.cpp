/*
 * Exports a range of document frames as mesh BIN files, with the choices made in a modal dialog.
 * CreateLayout collects the offered objects before InitValues runs, because the remembered menu
 * index is resolved against that list. Export checks the gadgets and then steps the document
 * through the frames; for each one ExportFrame evaluates the scene, resolves the object to a
 * polygon mesh and passes it to WriteMeshFrame. AskClose stores the choices in the document's
 * settings and empties the object list, so another opening has to start from CreateLayout again.
 */
#include "source/meshes/mesh_exporter_dialog.h"

#include <new>

#include "plugin/dialog_values.h"
#include "plugin/host_utilities.h"
#include "plugin/scene_copy.h"
#include "source/meshes/mesh_exporter_ids.h"
#include "source/meshes/mesh_importer_ids.h"

namespace hyxel {

namespace {

HostDocument Document() {
  return HostDocument::Active();
}

// The polygon object to write for `object` at the document's current time: the mesh a mesh
// importer built last (none when it has no frame now), or the object's counterpart in a
// fresh polygonised copy kept in `copy` (none when the copy has no object at its place).
HostNode ResolveObject(const HostDocument& document, const HostNode& object,
                       PolygonizedCopy& copy) {
  // An importer links to its built mesh directly, so no polygonised copy is made and `copy` stays
  // as the caller passed it.
  if (object.GetType() == kMeshImporterId) return object.Container().GetLink(MI_BUILT_OBJECT);
  // The node answered below lies in this copy's document, so the caller must keep `copy` alive for
  // as long as it uses the node.
  copy = PolygonizedCopy::Make(document, true);
  return FindCounterpart(copy.document(), object);
}

// Sets the document back to the time it had when made, and evaluates it there.
class TimeRestorer {
 public:
  // The time to return to is read here, so the restorer must be made before the first SetTime of
  // the loop.
  explicit TimeRestorer(HostDocument document) : document_(document), time_(document.GetTime()) {}
  TimeRestorer(const TimeRestorer&) = delete;
  TimeRestorer& operator=(const TimeRestorer&) = delete;
  ~TimeRestorer() {
    document_.SetTime(time_);
    document_.ExecutePasses();
  }

 private:
  HostDocument document_;
  HostTime time_;
};

}  // namespace

bool MeshExporterDialog::CreateLayout() {
  if (!LoadDialogResource(kMeshExporterId)) return false;
  // Emptied first, so that without an active document the menu offers nothing rather than the
  // sources of an earlier layout.
  objects_ = DocumentSources();
  HostDocument document = Document();
  if (document) objects_ = CollectDocumentSources(document, true, false);
  ClearMenu(ME_OBJECT);
  for (std::size_t i = 0; i < objects_.sources.size(); ++i) {
    const HostNode object = objects_.sources[i]->object;
    // The entry's ID is its position in `objects_.sources`, which OfferedObject looks up again. An
    // object that is gone keeps an entry with an empty name, so the positions after it do not
    // shift.
    AddMenuEntry(ME_OBJECT, static_cast<std::int32_t>(i), object ? object.GetName() : "");
  }
  return true;
}

bool MeshExporterDialog::InitValues() {
  HostDocument document = Document();
  HostContainer settings = document ? document.GetSettings(2) : HostContainer();
  // The rate is needed just to turn the document's start and end times into frame numbers. 30
  // stands in for a rate that is not positive; CheckSettings later refuses to export such a
  // document.
  const std::int32_t fps = document && document.GetFps() > 0 ? document.GetFps() : 30;
  const std::string folder = document ? document.GetFolder() : "";
  if (settings && settings.GetText(ME_FOLDER).empty()) settings.SetText(ME_FOLDER, folder);
  const std::int32_t index = settings ? settings.GetInt32(ME_OBJECT, 0) : 0;
  // The stored index may come from a time when the scene held other objects; out of range it gives
  // an empty node and so an empty default name.
  const HostNode chosen = OfferedObject(index);
  RestoreIntGadget(*this, settings, ME_OBJECT, 0);
  RestoreTextGadget(*this, settings, ME_FOLDER, folder);
  RestoreTextGadget(*this, settings, ME_NAME, chosen ? chosen.GetName() : "");
  RestoreIntGadget(*this, settings, ME_DIGITS, 5);
  RestoreIntGadget(*this, settings, ME_FIRST_FRAME,
                   document ? document.GetMinTime().GetFrame(fps) : 0);
  RestoreIntGadget(*this, settings, ME_LAST_FRAME,
                   document ? document.GetMaxTime().GetFrame(fps) : 0);
  RestoreIntGadget(*this, settings, ME_FRAME_STEP, 1);
  RestoreBoolGadget(*this, settings, ME_WRITE_WEIGHTS, false);
  RestoreIntGadget(*this, settings, ME_WEIGHT_COUNT, 1);
  RestoreBoolGadget(*this, settings, ME_WRITE_VELOCITY, false);
  RestoreBoolGadget(*this, settings, ME_VELOCITY_FROM_MOTION, false);
  ApplyObject(GetInt32(ME_OBJECT));
  UpdateEnabling();
  // From here on the gadgets hold real values, so AskClose may store them.
  initialised_ = true;
  return true;
}

HostNode MeshExporterDialog::OfferedObject(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= objects_.sources.size()) return {};
  return objects_.sources[static_cast<std::size_t>(index)]->object;
}

// An index outside the list leaves the name and the weight count as they are.
void MeshExporterDialog::ApplyObject(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= objects_.sources.size()) return;
  const HostNode object = OfferedObject(index);
  SetString(ME_NAME, object ? object.GetName() : "");
  const std::int32_t maps = object ? CountWeightMaps(object) : 0;
  // Three maps give a count of 3; no maps give 1, for which 1 - 1 = 0 weights are stored per
  // vertex.
  SetInt32(ME_WEIGHT_COUNT, maps > 0 ? maps : 1);
}

void MeshExporterDialog::UpdateEnabling() {
  Enable(ME_EXPORT, !objects_.sources.empty());
  Enable(ME_WEIGHT_COUNT, GetBool(ME_WRITE_WEIGHTS));
  Enable(ME_VELOCITY_FROM_MOTION, GetBool(ME_WRITE_VELOCITY));
}

bool MeshExporterDialog::Command(std::int32_t id, HostContainer) {
  switch (id) {
    case ME_OBJECT:
      ApplyObject(GetInt32(ME_OBJECT));
      break;
    case ME_EXPORT:
      Export();
      Close(1);
      break;
    case ME_CANCEL:
      Close(0);
      break;
    case ME_WRITE_WEIGHTS:
    case ME_WRITE_VELOCITY:
      UpdateEnabling();
      break;
    default:
      break;
  }
  return true;
}

// Answering false lets the dialog close. The gadgets are stored once per opening: the flag is
// cleared afterwards, so a repeated call cannot write them again.
bool MeshExporterDialog::AskClose() {
  if (initialised_) {
    HostDocument document = Document();
    if (HostContainer settings = document ? document.GetSettings(2) : HostContainer()) {
      for (std::int32_t id :
           {ME_OBJECT, ME_DIGITS, ME_FIRST_FRAME, ME_LAST_FRAME, ME_FRAME_STEP, ME_WEIGHT_COUNT}) {
        settings.SetInt32(id, GetInt32(id));
      }
      settings.SetText(ME_FOLDER, GetString(ME_FOLDER));
      settings.SetText(ME_NAME, GetString(ME_NAME));
      for (std::int32_t id : {ME_WRITE_WEIGHTS, ME_WRITE_VELOCITY, ME_VELOCITY_FROM_MOTION}) {
        settings.SetBool(id, GetBool(id));
      }
    }
    initialised_ = false;
  }
  // What the dialog built goes with it, once.
  objects_ = DocumentSources();
  nextPositions_.clear();
  return false;
}

// Answers the first complaint, or nothing when the export may start. Export relies on this check:
// it dereferences the result of FrameFilePath and divides time by the frame rate without testing
// either.
std::optional<std::string> MeshExporterDialog::CheckSettings() const {
  const std::string folder = GetString(ME_FOLDER);
  const std::string name = GetString(ME_NAME);
  const std::int32_t first = GetInt32(ME_FIRST_FRAME);
  const std::int32_t last = GetInt32(ME_LAST_FRAME);
  const std::int32_t digits = GetInt32(ME_DIGITS);
  if (folder.empty()) return "Please set the folder of the mesh sequence!";
  if (name.empty()) return "Please set a name for the mesh sequence!";
  if (GetInt32(ME_FRAME_STEP) < 1) return "Inc frame must be greater than zero!";
  if (auto refused = CheckFrameRange(first, last)) return refused;
  if (auto refused = CheckFrameDigits(digits)) return refused;
  const std::int32_t weights = GetInt32(ME_WEIGHT_COUNT);
  // The count matters just when weights are written, so a leftover value in the disabled gadget
  // blocks nothing. 1024 is accepted, 1025 refused.
  if (GetBool(ME_WRITE_WEIGHTS) && (weights < 0 || weights > kMaxMeshWeightCount)) {
    return "The weight count must be between 0 and " + std::to_string(kMaxMeshWeightCount) + "!";
  }
  if (auto refused = CheckFrameFilePaths(folder, name, digits, first, last, "bin")) return refused;
  HostDocument document = Document();
  if (!document || document.GetFps() <= 0) return "The document's frame rate must be above zero!";
  return std::nullopt;
}

void MeshExporterDialog::Export() {
  if (const auto refused = CheckSettings()) {
    ShowMessage("%s", refused->c_str());
    return;
  }
  const HostNode object = OfferedObject(GetInt32(ME_OBJECT));
  if (!object) return;
  const std::string folder = GetString(ME_FOLDER);
  const std::string name = GetString(ME_NAME);
  const std::int32_t digits = GetInt32(ME_DIGITS);
  const bool velocity = GetBool(ME_WRITE_VELOCITY);
  // The motion gadget keeps its value while it is disabled, so it counts only together with the
  // velocity switch.
  const bool fromMotion = velocity && GetBool(ME_VELOCITY_FROM_MOTION);
  HostDocument document = Document();
  MeshFrameOptions options;
  options.writeWeights = GetBool(ME_WRITE_WEIGHTS);
  options.weightCount = GetInt32(ME_WEIGHT_COUNT);
  options.writeVelocity = velocity;
  options.fps = document.GetFps();

  // Starts a new report for this run; a refused run returns earlier and leaves the previous report
  // in place.
  report_ = ExportReport();
  {
    // The user's time comes back however the loop ends.
    const TimeRestorer restorer(document);
    for (std::int64_t f :
         ExportFrames(GetInt32(ME_FIRST_FRAME), GetInt32(ME_LAST_FRAME), GetInt32(ME_FRAME_STEP))) {
      SetString(ME_STATUS, "Export frame " + std::to_string(f));
      const std::string path = *FrameFilePath(folder, name, digits, f, "bin");
      try {
        ExportFrame(object, f, path, options, fromMotion);
      } catch (const std::bad_alloc&) {
        // Running out of memory costs this frame alone: it is reported as failed and the loop goes
        // on.
        report_.Failed(path, "not enough memory for frame " + std::to_string(f));
      }
    }
  }
  nextPositions_.clear();
  SetString(ME_STATUS, report_.Status());
  if (report_.failures() > 0) ShowMessage("%s", report_.Status().c_str());
}

void MeshExporterDialog::ExportFrame(const HostNode& object, std::int64_t f,
                                     const std::string& path, MeshFrameOptions& options,
                                     bool fromMotion) {
  HostDocument document = Document();
  const std::int32_t fps = document.GetFps();
  // `options` is shared by all frames, so the pointer set for the previous frame is taken back
  // before the points it refers to are cleared.
  options.nextPositions = nullptr;
  nextPositions_.clear();
  if (fromMotion) {
    // The next frame is evaluated first and its points are copied out, which leaves the document
    // at `f` when the mesh is written. Exporting frames 10 and 20 thus evaluates 11, 10, 21, 20.
    document.SetTime(HostTime(f + 1, fps));
    document.ExecutePasses();
    PolygonizedCopy nextCopy;
    // With no object at f + 1 the pointer stays null, as in an export without motion.
    if (HostNode next = ResolveObject(document, object, nextCopy)) {
      nextPositions_ = FilePositions(next);
      options.nextPositions = &nextPositions_;
    }
  }
  document.SetTime(HostTime(f, fps));
  document.ExecutePasses();
  // Must outlive WriteMeshFrame, since `written` may lie in this copy.
  PolygonizedCopy copy;
  const HostNode written = ResolveObject(document, object, copy);
  if (!written) {
    report_.Failed(
        path, object.GetType() == kMeshImporterId
                  ? "the mesh importer " + object.GetName() + " has no frame " + std::to_string(f)
                  : object.GetName() + " is not in the document at frame " + std::to_string(f));
    return;
  }
  report_.Add(path, WriteMeshFrame(written, options, path));
}

}  // namespace hyxel
