/*
 * Lists the scene's emitters and particle groups in one menu, keeps a record of header values per
 * chosen source and writes the chosen source out frame by frame. The gadgets show one record at a
 * time, the one current_ points to inside settings_; a command first copies the gadgets back into
 * it, then acts. InitValues loads the records from the document's settings and AskClose stores
 * them again. Export takes the folder, name and frame range straight from the gadgets, moves the
 * document through the frames and puts its time back at the end.
 */
#include "source/particles/particle_exporter_dialog.h"

#include <cstdio>

#include "plugin/dialog_values.h"
#include "plugin/export_frames.h"
#include "plugin/host_particles.h"
#include "plugin/host_utilities.h"
#include "source/particles/particle_exporter_ids.h"

namespace hyxel {

namespace {

HostDocument Document() {
  return HostDocument::Active();
}

// 24 and 25 pass through and other rates become 30, so a 60 fps document starts a new record at
// 30. Only the header value starts from this; Export times its frames by the document's own rate.
std::int32_t DefaultHeaderFps(std::int32_t documentFps) {
  return documentFps == 25 || documentFps == 24 ? documentFps : 30;
}

}  // namespace

// A menu entry's value is its position in the joint list, emitters first. With 2 emitters and 3
// groups, 1 is the second emitter and 3 is groups_[1]. SourceName, SelectSource and Export split
// the index the same way, so the order must change in all of them together.
bool ParticleExporterDialog::CreateLayout() {
  if (!LoadDialogResource(kParticleExporterId)) return false;
  emitters_.clear();
  groups_.clear();
  if (auto list = CollectObjectsOfType(HX_TYPE_EMITTER, 1)) {
    for (IdListNode* node = list->first.get(); node != nullptr; node = node->next.get()) {
      emitters_.push_back(ObjectAt(*node));
    }
  }
  if (HostParticleSystem system = HostParticleSystem::Of(Document())) {
    groups_ = system.Groups();
  }
  ClearMenu(PE_SOURCE);
  for (std::int32_t i = 0; i < SourceCount(); ++i) {
    const bool emitter = i < static_cast<std::int32_t>(emitters_.size());
    AddMenuEntry(PE_SOURCE, i, SourceName(i) + (emitter ? " (emitter)" : " (tp)"));
  }
  ClearMenu(PE_VERSION);
  AddMenuEntry(PE_VERSION, PE_VERSION_9, "9");
  AddMenuEntry(PE_VERSION, PE_VERSION_12, "12");
  return true;
}

std::int32_t ParticleExporterDialog::SourceCount() const {
  return static_cast<std::int32_t>(emitters_.size() + groups_.size());
}

std::string ParticleExporterDialog::SourceName(std::int32_t index) const {
  const auto emitterCount = static_cast<std::int32_t>(emitters_.size());
  // The index can come from stored settings and have no source in this scene; the name is then
  // empty.
  if (index < 0 || index >= SourceCount()) return {};
  return index < emitterCount ? emitters_[static_cast<std::size_t>(index)].GetName()
                              : groups_[static_cast<std::size_t>(index - emitterCount)].GetName();
}

// The order matters: RestoreSettings gives the value of PE_VERSION to its records, so that gadget
// is restored first, and SelectSource would make a new default record if the stored ones were not
// back yet.
bool ParticleExporterDialog::InitValues() {
  HostDocument document = Document();
  HostContainer settings = document ? document.GetSettings(2) : HostContainer();
  const std::int32_t fps = document ? document.GetFps() : 30;
  RestoreIntGadget(*this, settings, PE_SOURCE, 0);
  RestoreIntGadget(*this, settings, PE_VERSION, PE_VERSION_12);
  RestoreTextGadget(*this, settings, PE_FOLDER, document ? document.GetFolder() : "");
  RestoreTextGadget(*this, settings, PE_NAME, "");
  RestoreIntGadget(*this, settings, PE_DIGITS, 5);
  RestoreIntGadget(*this, settings, PE_FIRST_FRAME,
                   document ? document.GetMinTime().GetFrame(fps) : 0);
  RestoreIntGadget(*this, settings, PE_LAST_FRAME,
                   document ? document.GetMaxTime().GetFrame(fps) : 0);
  RestoreIntGadget(*this, settings, PE_FRAME_STEP, 1);
  RestoreSettings(settings);
  // Replaces the restored PE_NAME with the name kept in the record; the restored text stays only
  // when there is no source to select.
  SelectSource(GetInt32(PE_SOURCE));
  Enable(PE_EXPORT, SourceCount() > 0);
  initialised_ = true;
  return true;
}

void ParticleExporterDialog::RestoreSettings(HostContainer settings) {
  // What a previous opening held is gone: only the stored records come back.
  settings_.clear();
  current_ = nullptr;
  if (!settings) return;
  for (std::int32_t r = 0; r < kMaxSourceSettings; ++r) {
    // Record 2, for example, has its values at 20034 to 20050 and its flag at 21200.
    const std::int32_t k = kSourceSettingsKey + kSourceSettingsKeys * r;
    // StoreSettings leaves no gaps between records, so the first missing one ends the list.
    if (settings.ValueType(k) == HX_VALUE_NONE) break;
    ExportSourceSettings record;
    record.sourceIndex = settings.GetInt32(k);
    record.kind = settings.GetInt32(k + 1);
    record.sequenceName = settings.GetText(k + 2);
    record.header.fluidName = settings.GetText(k + 3);
    record.header.fluidType = settings.GetInt32(k + 4);
    record.header.fps = settings.GetInt32(k + 5);
    record.header.scale = static_cast<float>(settings.GetReal(k + 6));
    record.header.radius = static_cast<float>(settings.GetReal(k + 7));
    for (int c = 0; c < 3; ++c) {
      record.header.emitterPosition[c] = static_cast<float>(settings.GetReal(k + 8 + c));
      record.header.emitterRotation[c] = static_cast<float>(settings.GetReal(k + 11 + c));
      record.header.emitterScale[c] = static_cast<float>(settings.GetReal(k + 14 + c));
    }
    record.header.version = GetInt32(PE_VERSION) == PE_VERSION_9 ? 9 : 12;
    record.velocityFromMotion = settings.GetBool(kSourceFlagKey + kSourceFlagStride * r);
    settings_.push_back(std::move(record));
  }
}

// The dialog's own values go under their gadget ids, the records under the offsets that
// RestoreSettings reads, so both methods must change together. Records past kMaxSourceSettings are
// not written.
void ParticleExporterDialog::StoreSettings(HostContainer settings) {
  for (std::int32_t id :
       {PE_SOURCE, PE_VERSION, PE_DIGITS, PE_FIRST_FRAME, PE_LAST_FRAME, PE_FRAME_STEP}) {
    settings.SetInt32(id, GetInt32(id));
  }
  settings.SetText(PE_FOLDER, GetString(PE_FOLDER));
  settings.SetText(PE_NAME, GetString(PE_NAME));
  std::int32_t r = 0;
  for (; r < kMaxSourceSettings && r < static_cast<std::int32_t>(settings_.size()); ++r) {
    const ExportSourceSettings& record = settings_[static_cast<std::size_t>(r)];
    const std::int32_t k = kSourceSettingsKey + kSourceSettingsKeys * r;
    settings.SetInt32(k, record.sourceIndex);
    settings.SetInt32(k + 1, record.kind);
    settings.SetText(k + 2, record.sequenceName);
    settings.SetText(k + 3, record.header.fluidName);
    settings.SetInt32(k + 4, record.header.fluidType);
    settings.SetInt32(k + 5, record.header.fps);
    settings.SetReal(k + 6, record.header.scale);
    settings.SetReal(k + 7, record.header.radius);
    for (int c = 0; c < 3; ++c) {
      settings.SetReal(k + 8 + c, record.header.emitterPosition[c]);
      settings.SetReal(k + 11 + c, record.header.emitterRotation[c]);
      settings.SetReal(k + 14 + c, record.header.emitterScale[c]);
    }
    settings.SetBool(kSourceFlagKey + kSourceFlagStride * r, record.velocityFromMotion);
  }
  // Records stored by an earlier, longer list would come back as sources of their own.
  for (; r < kMaxSourceSettings; ++r) {
    // Removing the first key alone would already end the list on reading, but the other values
    // would stay behind in the document.
    for (std::int32_t key = 0; key < kSourceSettingsKeys; ++key) {
      settings.Remove(kSourceSettingsKey + kSourceSettingsKeys * r + key);
    }
    settings.Remove(kSourceFlagKey + kSourceFlagStride * r);
  }
}

// Records are matched by menu position, not by name. A source without a record gets a new one,
// named after the source and holding the default header values.
void ParticleExporterDialog::SelectSource(std::int32_t index) {
  current_ = nullptr;
  for (ExportSourceSettings& record : settings_) {
    if (record.sourceIndex == index) current_ = &record;
  }
  if (current_ == nullptr) {
    if (index < 0 || index >= SourceCount()) return;  // nothing to choose
    // Every source keeps its values while the dialog is open; the document has room for
    // the first kMaxSourceSettings of them.
    if (settings_.size() == static_cast<std::size_t>(kMaxSourceSettings)) {
      ShowMessage(
          "The document keeps the export settings of %d sources; those of %s and of any "
          "further source are kept only until the dialog closes.",
          kMaxSourceSettings, SourceName(index).c_str());
    }
    ExportSourceSettings record;
    record.kind = index < static_cast<std::int32_t>(emitters_.size()) ? 0 : 1;
    record.sourceIndex = index;
    record.sequenceName = SourceName(index);
    record.header.fluidName = SourceName(index);
    record.header.version = GetInt32(PE_VERSION) == PE_VERSION_9 ? 9 : 12;
    HostDocument document = Document();
    record.header.fps = DefaultHeaderFps(document ? document.GetFps() : 30);
    settings_.push_back(std::move(record));
    // Taken after push_back, which may move the records and leave an earlier pointer dangling.
    current_ = &settings_.back();
  }
  WriteSourceGadgets();
}

// Needs current_ to be set. The vector gadgets have consecutive ids: PE_EMITTER_POSITION_X + 2 is
// 10120, just before the rotation's first id, 10121.
void ParticleExporterDialog::WriteSourceGadgets() {
  const ExportSourceSettings& record = *current_;
  SetString(PE_NAME, record.sequenceName);
  SetString(PE_FLUID_NAME, record.header.fluidName);
  SetInt32(PE_FLUID_TYPE, record.header.fluidType);
  SetInt32(PE_FPS, record.header.fps);
  SetFloat(PE_SCALE, record.header.scale);
  SetFloat(PE_RADIUS, record.header.radius);
  for (int c = 0; c < 3; ++c) {
    SetFloat(PE_EMITTER_POSITION_X + c, record.header.emitterPosition[c]);
    SetFloat(PE_EMITTER_ROTATION_X + c, record.header.emitterRotation[c]);
    SetFloat(PE_EMITTER_SCALE_X + c, record.header.emitterScale[c]);
  }
  SetBool(PE_VELOCITY_FROM_MOTION, record.velocityFromMotion);
}

// The reverse of WriteSourceGadgets: a field added there must be read here too, or edits to it are
// lost. The version is absent because Command sets it for all records at once.
void ParticleExporterDialog::ReadSourceGadgets() {
  ExportSourceSettings& record = *current_;
  record.sequenceName = GetString(PE_NAME);
  record.header.fluidName = GetString(PE_FLUID_NAME);
  record.header.fluidType = GetInt32(PE_FLUID_TYPE);
  record.header.fps = GetInt32(PE_FPS);
  record.header.scale = static_cast<float>(GetFloat(PE_SCALE));
  record.header.radius = static_cast<float>(GetFloat(PE_RADIUS));
  for (int c = 0; c < 3; ++c) {
    record.header.emitterPosition[c] = static_cast<float>(GetFloat(PE_EMITTER_POSITION_X + c));
    record.header.emitterRotation[c] = static_cast<float>(GetFloat(PE_EMITTER_ROTATION_X + c));
    record.header.emitterScale[c] = static_cast<float>(GetFloat(PE_EMITTER_SCALE_X + c));
  }
  record.velocityFromMotion = GetBool(PE_VELOCITY_FROM_MOTION);
}

bool ParticleExporterDialog::Command(std::int32_t id, HostContainer) {
  // Must come before the switch: after a change in the source menu, current_ still points to the
  // previous source, whose edits would be overwritten when SelectSource fills the gadgets with the
  // next record.
  if (current_ != nullptr) ReadSourceGadgets();
  switch (id) {
    case PE_SOURCE:
      SelectSource(GetInt32(PE_SOURCE));
      break;
    case PE_VERSION:
      // The version is the dialog's, not a source's (it is not stored per source): every
      // source writes the chosen one, not only those chosen after it.
      for (ExportSourceSettings& record : settings_) {
        record.header.version = GetInt32(PE_VERSION) == PE_VERSION_9 ? 9 : 12;
      }
      break;
    case PE_EXPORT:
      Export();
      Close(1);
      break;
    case PE_CANCEL:
      Close(0);
      break;
    default:
      break;
  }
  return true;
}

bool ParticleExporterDialog::AskClose() {
  // A second call must not store again: settings_ is empty by then, and StoreSettings would remove
  // the records just saved.
  if (initialised_) {
    HostDocument document = Document();
    if (HostContainer settings = document ? document.GetSettings(2) : HostContainer()) {
      StoreSettings(settings);
    }
    settings_.clear();
    current_ = nullptr;
    initialised_ = false;
  }
  return false;
}

// The checks all come before the document's time is touched. After that, a frame that fails is
// noted in the report and the loop goes on with the next.
void ParticleExporterDialog::Export() {
  const std::string folder = GetString(PE_FOLDER);
  const std::string name = GetString(PE_NAME);
  const std::int32_t digits = GetInt32(PE_DIGITS);
  const std::int32_t first = GetInt32(PE_FIRST_FRAME);
  const std::int32_t last = GetInt32(PE_LAST_FRAME);
  const std::int32_t step = GetInt32(PE_FRAME_STEP);
  HostDocument document = Document();
  std::optional<std::string> refused;
  if (folder.empty()) {
    refused = "Please set the folder of the particle sequence!";
  } else if (name.empty()) {
    refused = "Please set a name for the particle sequence!";
  } else if (step < 1) {
    refused = "Inc frame must be greater than zero!";
  } else if (!(refused = CheckFrameRange(first, last)) && !(refused = CheckFrameDigits(digits))) {
    // Reached only when the range and digit checks both gave no message; otherwise refused already
    // holds the message and this step is skipped.
    refused = CheckFrameFilePaths(folder, name, digits, first, last, "bin");
  }
  if (!refused && (!document || document.GetFps() <= 0)) {
    refused = "The document's frame rate must be above zero!";
  }
  if (refused) {
    ShowMessage("%s", refused->c_str());
    return;
  }
  const std::int32_t index = GetInt32(PE_SOURCE);
  if (index < 0 || index >= SourceCount() || current_ == nullptr) return;
  const auto emitterCount = static_cast<std::int32_t>(emitters_.size());
  const bool emitter = index < emitterCount;
  const HostNode source = emitter ? emitters_[static_cast<std::size_t>(index)]
                                  : groups_[static_cast<std::size_t>(index - emitterCount)];
  // A copy, so the whole run uses one set of header values whatever happens to settings_
  // meanwhile.
  const ExportSourceSettings record = *current_;

  const HostTime remembered = document.GetTime();
  const std::int32_t fps = document.GetFps();
  report_ = ExportReport();
  // Lives outside the loop so that firstCutId lasts until the message after the last frame.
  GroupFrameBuffers buffers;
  for (std::int64_t f : ExportFrames(first, last, step)) {
    const auto frame = static_cast<std::int32_t>(f);
    SetString(PE_STATUS, "Export frame " + std::to_string(frame));
    document.SetTime(HostTime::FromFrame(frame, fps));
    // Evaluates the scene at the new time before the particles are read from it.
    document.ExecutePasses();
    // Dereferenced directly because CheckFrameFilePaths has already accepted the same folder,
    // name, digits and range.
    const std::string path = *FrameFilePath(folder, name, digits, f, "bin");
    // A frame the importer could not load is not written as an empty one.
    if (!emitter) {
      if (std::string missing = MissingImporterFrame(source, f); !missing.empty()) {
        report_.Failed(path, missing);
        continue;
      }
    }
    const std::string error =
        emitter ? WriteEmitterFrame(source, record.header, frame, path)
                : WriteGroupFrame(document, source, record.header, record.velocityFromMotion, frame,
                                  path, buffers);
    report_.Add(path, error);
  }
  // Failed frames lead here too, since the loop has no early return. The passes run once more so
  // that the scene matches the restored time.
  document.SetTime(remembered);
  document.ExecutePasses();
  SetString(PE_STATUS, report_.Status());
  if (report_.failures() > 0) ShowMessage("%s", report_.Status().c_str());
  if (buffers.firstCutId) {
    ShowMessage(
        "Particle id %lld does not fit the 32-bit ids of a version 9 file: the files hold the "
        "low 32 bits of such ids. Version 12 files keep them whole.",
        static_cast<long long>(*buffers.firstCutId));
  }
}

}  // namespace hyxel
