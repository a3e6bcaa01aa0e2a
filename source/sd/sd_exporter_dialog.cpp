/*
 * Lets the user pick scene objects, a camera and a frame range, and hands them to ExportSDFile.
 * CreateLayout collects the sources and cameras and fills the available list, then InitValues
 * restores the settings kept in the document, moving saved rows across to the export list. Command
 * handles the gadgets afterwards, and AskClose stores the settings and frees what was collected. A
 * row is known in both lists by the hash of its display name, which is also what the settings
 * keep. Rows hold plain pointers into the collected sources, so RowSource has to vet a pointer
 * before it is used.
 */
#include "source/sd/sd_exporter_dialog.h"

#include "plugin/dialog_values.h"
#include "plugin/export_frames.h"
#include "plugin/host_utilities.h"
#include "source/sd/sd_export.h"
#include "source/sd/sd_exporter_ids.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

constexpr std::size_t kMaxDisplayName = 63;
const char* const kVertexText = "vertex";
const char* const kMatrixText = "matrix";

HostDocument Document() {
  return HostDocument::Active();
}

// "<folder>/<document name>" with the file name's extension replaced by "sd"; empty without
// a folder or when the path would be longer than a path text may be.
std::string DefaultPath(const HostDocument& document) {
  const std::string folder = document.GetFolder();
  if (folder.empty()) return {};
  // Only the last extension is replaced: "shot.v2.abc" becomes "shot.v2.sd". A name without a dot
  // is taken as it is.
  std::string name = document.GetName();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot + 1) + "sd";
  std::string path = folder + "/" + name;
  return path.size() <= kMaxTextLength ? path : std::string();
}

// A display name of at most 63 bytes.
std::string Bounded(std::string name) {
  if (name.size() > kMaxDisplayName) name.resize(kMaxDisplayName);
  return name;
}

}  // namespace

// Frees the sources that list rows may still point to. The link map is emptied along with them, so
// RowSource answers null for such a row.
void SDExporterDialog::Release() {
  sourceLinks_.clear();
  sources_ = DocumentSources();
  cameras_.clear();
}

bool SDExporterDialog::CreateLayout() {
  if (!LoadDialogResource(kSDExporterId)) return false;
  // The layout can be built more than once, so the cameras and sources of an earlier build go
  // first. Otherwise the camera menu and cameras_ would no longer line up.
  Release();
  HostDocument document = Document();
  ClearMenu(SDE_CAMERA);
  if (auto list = CollectObjectsOfType(HX_TYPE_CAMERA, 1)) {
    // The entry number given to the menu equals the camera's index in cameras_, and ChosenCamera
    // relies on that. Entry and link must be added together.
    std::int32_t i = 0;
    for (IdListNode* node = list->first.get(); node != nullptr; node = node->next.get()) {
      auto link = std::make_unique<WeakNode>();
      link->Set(ObjectAt(*node));
      AddMenuEntry(SDE_CAMERA, i++, ObjectAt(*node).GetName());
      cameras_.push_back(std::move(link));
    }
  }
  ClearMenu(SDE_NEW_ROW_MODE);
  ClearMenu(SDE_ROW_MODE);
  // Both menus offer the same two modes. One sets the mode of rows about to be moved, the other
  // changes rows already selected in the export list.
  for (std::int32_t menu : {SDE_NEW_ROW_MODE, SDE_ROW_MODE}) {
    AddMenuEntry(menu, SDE_MODE_MATRIX, kMatrixText);
    AddMenuEntry(menu, SDE_MODE_VERTEX, kVertexText);
  }
  availableList_.AttachListView(*this, SDE_AVAILABLE_LIST);
  exportList_.AttachListView(*this, SDE_EXPORT_LIST);
  availableList_.SetLayout({{ROW_NAME, HX_LIST_COLUMN_TEXT}});
  exportList_.SetLayout({{ROW_MODE_TEXT, HX_LIST_COLUMN_TEXT},
                         {ROW_VERTEX_MODE, HX_LIST_COLUMN_CHECKBOX},
                         {ROW_NAME, HX_LIST_COLUMN_TEXT}});
  availableList_.SetProperty(HX_LIST_PROPERTY_MULTIPLE, true);
  exportList_.SetProperty(HX_LIST_PROPERTY_MULTIPLE, true);
  // Rows of an earlier build point to sources that Release has just freed, so both lists start
  // empty.
  availableList_.Clear();
  exportList_.Clear();
  // Without a document the dialog still opens, with empty lists.
  if (!document) return true;

  sources_ = CollectDocumentSources(document, true, true);
  // Unique display names: a clash gets " {k}", with k raised until the name's hash is free,
  // so no row replaces another.
  std::map<std::int32_t, std::int32_t> used;
  for (const auto& source : sources_.sources) {
    const std::string name = Bounded(source->node() ? source->node().GetName() : "");
    std::string display = name;
    std::int32_t rowId = NameHash(display);
    for (std::int32_t k = 1; used.count(rowId) != 0; ++k) {
      // The name is cut to 51 bytes so that the suffix, 3 characters and up to 9 digits, still
      // fits in 63. Three objects named "Cube" become "Cube", "Cube {1}" and "Cube {2}".
      display = Bounded(name.substr(0, kMaxDisplayName - 12)) + " {" + std::to_string(k) + "}";
      rowId = NameHash(display);
    }
    used[rowId] = 1;
    auto link = std::make_unique<WeakNode>();
    link->Set(source->node());
    // The weak link notices when the object is deleted while the dialog is open, which the plain
    // source pointer cannot do.
    sourceLinks_[source.get()] = std::move(link);
    OwnedContainer row;
    row->SetPointer(ROW_SOURCE, source.get());
    row->SetText(ROW_NAME, display);
    // The hash serves as row id, so an object whose display name comes out the same next time is
    // found again by the saved settings.
    availableList_.SetItem(rowId, row.get());
  }
  return true;
}

// Restores each gadget from the document's settings, with a default for a value not yet stored.
// The gadgets come before the rows because MoveExportRow reads the new-row mode.
bool SDExporterDialog::InitValues() {
  HostDocument document = Document();
  HostContainer settings = document ? document.GetSettings(2) : HostContainer();
  const std::int32_t fps = document ? document.GetFps() : 30;
  RestoreTextGadget(*this, settings, SDE_FILE, document ? DefaultPath(document) : "");
  RestoreIntGadget(*this, settings, SDE_START_FRAME,
                   document ? document.GetMinTime().GetFrame(fps) : 0);
  RestoreIntGadget(*this, settings, SDE_END_FRAME,
                   document ? document.GetMaxTime().GetFrame(fps) : 0);
  RestoreIntGadget(*this, settings, SDE_FRAME_STEP, 1);
  RestoreRealGadget(*this, settings, SDE_SCALE, 1.0);
  // Camera export is on by default only if the scene has a camera.
  RestoreBoolGadget(*this, settings, SDE_EXPORT_CAMERA, !cameras_.empty());
  RestoreIntGadget(*this, settings, SDE_CAMERA, 0);
  RestoreIntGadget(*this, settings, SDE_NEW_ROW_MODE, SDE_MODE_MATRIX);
  RestoreIntGadget(*this, settings, SDE_ROW_MODE, SDE_MODE_MATRIX);
  if (settings) {
    // Rows are stored in pairs, row 0 under 30000 and 30001, row 1 under 30002 and 30003. The
    // first unused key ends the list, so the pairs must have no gaps.
    for (std::int32_t i = 0; settings.ValueType(kExportRowKey + 2 * i) != HX_VALUE_NONE; ++i) {
      const std::int32_t rowId = settings.GetInt32(kExportRowKey + 2 * i);
      const bool vertex = settings.GetInt32(kExportRowKey + 2 * i + 1) == 1;
      // A saved id that matches no available row, for instance after a rename, is passed over.
      if (MoveExportRow(availableList_, exportList_, rowId)) {
        OwnedContainer row;
        exportList_.GetItem(rowId, row.get());
        // The move gave the row the mode of the new-row menu, so the saved mode is written over
        // it, both as checkbox and as text.
        row->SetBool(ROW_VERTEX_MODE, vertex);
        row->SetText(ROW_MODE_TEXT, vertex ? kVertexText : kMatrixText);
        exportList_.SetItem(rowId, row.get());
      }
    }
  }
  RefreshLists();
  UpdateExporterGadgets();
  return true;
}

ExportSource* SDExporterDialog::RowSource(const HostContainer& row) const {
  // The pointer is only compared as a key here and not followed, so a stale one simply finds no
  // link.
  auto* source = static_cast<ExportSource*>(row.GetPointer(ROW_SOURCE));
  auto link = sourceLinks_.find(source);
  // A source whose object the user deleted meanwhile is no longer one.
  return link != sourceLinks_.end() && link->second->Get() ? source : nullptr;
}

// Moves one row under the same id and answers false when the id names no row with a source. The
// new row is built from scratch, with its mode taken from the new-row menu and not from the old
// row.
bool SDExporterDialog::MoveExportRow(SimpleListView& from, SimpleListView& to, std::int32_t rowId) {
  OwnedContainer row;
  if (!from.GetItem(rowId, row.get()) || row->GetPointer(ROW_SOURCE) == nullptr) return false;
  OwnedContainer moved;
  const bool vertex = GetInt32(SDE_NEW_ROW_MODE) == SDE_MODE_VERTEX;
  moved->SetPointer(ROW_SOURCE, row->GetPointer(ROW_SOURCE));
  moved->SetText(ROW_NAME, row->GetText(ROW_NAME));
  moved->SetBool(ROW_VERTEX_MODE, vertex);
  moved->SetText(ROW_MODE_TEXT, vertex ? kVertexText : kMatrixText);
  to.SetItem(rowId, moved.get());
  from.RemoveItem(rowId);
  return true;
}

void SDExporterDialog::ApplyModeToRow(SimpleListView& list, std::int32_t rowId) {
  OwnedContainer row;
  if (!list.GetItem(rowId, row.get()) || row->GetPointer(ROW_SOURCE) == nullptr) return;
  // Unlike a move, this reads the menu meant for rows already in the list. The checkbox and the
  // text show the same mode and have to be changed together.
  const bool vertex = GetInt32(SDE_ROW_MODE) == SDE_MODE_VERTEX;
  row->SetBool(ROW_VERTEX_MODE, vertex);
  row->SetText(ROW_MODE_TEXT, vertex ? kVertexText : kMatrixText);
  list.SetItem(rowId, row.get());
}

void SDExporterDialog::MoveRows(SimpleListView& from, SimpleListView& to, bool selectedOnly) {
  // The ids are gathered before anything moves, because each move removes a row from the list
  // being walked.
  std::vector<std::int32_t> rows;
  if (selectedOnly) {
    for (auto [first, last] : from.GetSelection()) {
      // Selection ranges include their last id. The 64-bit counter lets the loop end even when
      // that id is the largest 32-bit value.
      for (std::int64_t id = first; id <= last; ++id) rows.push_back(static_cast<std::int32_t>(id));
    }
  } else {
    for (std::int32_t i = from.GetItemCount() - 1; i >= 0; --i) {
      std::int32_t id = 0;
      if (from.GetItemLine(i, id)) rows.push_back(id);
    }
  }
  for (std::int32_t id : rows) MoveExportRow(from, to, id);
  RefreshLists();
  UpdateExporterGadgets();
}

void SDExporterDialog::RefreshLists() {
  availableList_.DataChanged();
  exportList_.DataChanged();
}

void SDExporterDialog::UpdateExporterGadgets() {
  // With a camera in the scene the gadgets stay as they are, since a camera can be exported
  // without objects. Without one, the export button depends on the export list having rows.
  if (!cameras_.empty()) return;
  Enable(SDE_EXPORT_CAMERA, false);
  Enable(SDE_CAMERA, false);
  Enable(SDE_EXPORT, exportList_.GetItemCount() > 0);
  Enable(SDE_ROW_MODE, exportList_.GetItemCount() > 0);
}

bool SDExporterDialog::Command(std::int32_t id, HostContainer message) {
  switch (id) {
    case SDE_FILE: {
      std::string path = GetString(SDE_FILE);
      // The length is tested first because a shorter path has no last three characters to compare.
      // The comparison is case sensitive, so "a.SD" becomes "a.SD.sd".
      if (path.size() < 3 || path.compare(path.size() - 3, 3, ".sd") != 0) {
        path += ".sd";
        SetString(SDE_FILE, path);
      }
      break;
    }
    case SDE_ADD_ALL:
      MoveRows(availableList_, exportList_, false);
      break;
    case SDE_REMOVE_ALL:
      MoveRows(exportList_, availableList_, false);
      break;
    case SDE_ADD_SELECTED:
      MoveRows(availableList_, exportList_, true);
      break;
    case SDE_REMOVE_SELECTED:
      MoveRows(exportList_, availableList_, true);
      break;
    case SDE_ROW_MODE:
      for (auto [first, last] : exportList_.GetSelection()) {
        for (std::int64_t row = first; row <= last; ++row) {
          ApplyModeToRow(exportList_, static_cast<std::int32_t>(row));
        }
      }
      exportList_.DataChanged();
      break;
    case SDE_EXPORT_LIST:
      // Only a click on the checkbox matters here. The mode text is then brought in line with the
      // checkbox value held in the row.
      if (message && message.GetInt32(HX_LIST_MESSAGE_ACTION) == HX_LIST_ACTION_CHECKBOX) {
        const std::int32_t rowId = message.GetInt32(HX_LIST_MESSAGE_ROW);
        OwnedContainer row;
        if (exportList_.GetItem(rowId, row.get())) {
          row->SetText(ROW_MODE_TEXT,
                       row->GetInt32(ROW_VERTEX_MODE) == 1 ? kVertexText : kMatrixText);
          exportList_.SetItem(rowId, row.get());
          exportList_.DataChanged();
        }
      }
      break;
    case SDE_EXPORT:
      Export();
      Close(1);
      break;
    case SDE_CLOSE:
      Close(0);
      break;
    default:
      break;
  }
  return true;
}

HostNode SDExporterDialog::ChosenCamera() const {
  const std::int32_t index = GetInt32(SDE_CAMERA);
  // An index outside the collected cameras answers a null handle, which ValidateExportSettings
  // reports as no camera selected.
  if (index < 0 || static_cast<std::size_t>(index) >= cameras_.size()) return {};
  return cameras_[static_cast<std::size_t>(index)]->Get();
}

// Answers the message for the first setting that rules the export out, or an empty text when it
// can go ahead.
std::string SDExporterDialog::ValidateExportSettings() {
  const bool camera = GetBool(SDE_EXPORT_CAMERA);
  if (GetString(SDE_FILE).empty()) return "Please set the path of the SD file!";
  if (camera && !ChosenCamera()) return "Please select a camera to export!";
  // An empty object list is accepted as long as a camera is exported.
  if (!camera && exportList_.GetItemCount() == 0) return "Please select an object to export!";
  if (GetInt32(SDE_FRAME_STEP) < 1) return "Inc frame must be greater than zero!";
  if (auto refused = CheckFrameRange(GetInt32(SDE_START_FRAME), GetInt32(SDE_END_FRAME))) {
    return *refused;
  }
  HostDocument document = Document();
  // The frame rate turns frame numbers into times during the export, so zero or less is refused
  // here.
  if (!document || document.GetFps() <= 0) return "The document's frame rate must be above zero!";
  return {};
}

void SDExporterDialog::Export() {
  if (const std::string refused = ValidateExportSettings(); !refused.empty()) {
    // The message is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands. The other messages here do the same for names and paths.
    ShowMessage("%s", refused.c_str());
    return;
  }
  std::vector<SDExportItem> items;
  for (std::int32_t i = 0; i < exportList_.GetItemCount(); ++i) {
    std::int32_t rowId = 0;
    OwnedContainer row;
    if (!exportList_.GetItemLine(i, rowId) || !exportList_.GetItem(rowId, row.get())) continue;
    ExportSource* source = RowSource(row.get());
    // One deleted object stops the whole export before the file is opened, instead of leaving that
    // object out.
    if (source == nullptr) {
      ShowMessage("%s is no longer in the document!", row->GetText(ROW_NAME).c_str());
      return;
    }
    // The item points to a source owned by sources_, so the items must be used up before Release
    // runs.
    items.push_back(
        MakeExportItem(*source, row->GetText(ROW_NAME), row->GetInt32(ROW_VERTEX_MODE) == 1));
  }
  SDExportSettings settings;
  settings.path = GetString(SDE_FILE);
  settings.start = GetInt32(SDE_START_FRAME);
  settings.end = GetInt32(SDE_END_FRAME);
  settings.step = GetInt32(SDE_FRAME_STEP);
  settings.scale = GetFloat(SDE_SCALE);
  // Left unset, the camera handle stays null, and ExportSDFile takes that as no camera.
  if (GetBool(SDE_EXPORT_CAMERA)) settings.camera = ChosenCamera();
  const std::string failure = ExportSDFile(
      Document(), items, settings, [this](const std::string& s) { SetString(SDE_STATUS, s); });
  if (!failure.empty()) {
    SetString(SDE_STATUS, failure);
    ShowMessage("%s", failure.c_str());
  }
}

bool SDExporterDialog::AskClose() {
  HostDocument document = Document();
  // Without a document there is nowhere to store the settings, but what was collected is still
  // freed below.
  if (HostContainer settings = document ? document.GetSettings(2) : HostContainer()) {
    settings.SetText(SDE_FILE, GetString(SDE_FILE));
    for (std::int32_t id : {SDE_START_FRAME, SDE_END_FRAME, SDE_FRAME_STEP, SDE_CAMERA,
                            SDE_NEW_ROW_MODE, SDE_ROW_MODE}) {
      settings.SetInt32(id, GetInt32(id));
    }
    settings.SetReal(SDE_SCALE, GetFloat(SDE_SCALE));
    settings.SetBool(SDE_EXPORT_CAMERA, GetBool(SDE_EXPORT_CAMERA));
    // Declared outside the loop because the clean-up after it carries on from the same row number.
    std::int32_t i = 0;
    for (; i < exportList_.GetItemCount(); ++i) {
      std::int32_t rowId = 0;
      OwnedContainer row;
      exportList_.GetItemLine(i, rowId);
      exportList_.GetItem(rowId, row.get());
      settings.SetInt32(kExportRowKey + 2 * i, rowId);
      settings.SetInt32(kExportRowKey + 2 * i + 1, row->GetInt32(ROW_VERTEX_MODE));
    }
    // Removes pairs left by a longer list. If 5 rows were stored before and 3 are now, keys 30006
    // to 30009 go, or InitValues would bring the old rows back.
    for (; settings.ValueType(kExportRowKey + 2 * i) != HX_VALUE_NONE; ++i) {
      settings.Remove(kExportRowKey + 2 * i);
      settings.Remove(kExportRowKey + 2 * i + 1);
    }
  }
  Release();
  return false;
}

}  // namespace hyxel
