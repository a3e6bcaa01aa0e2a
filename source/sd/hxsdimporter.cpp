/*
 * Runs a modal dialog that gathers two file paths and the import options, then hands them to the
 * import function. Choosing an objects file refreshes a short summary of its contents; nothing is
 * imported until OK, and Cancel only closes the dialog.
 */
#include "source/sd/hxsdimporter.h"

#include "source/sd/sd_ids.h"
#include "source/sd/sd_import.h"

namespace hyxel {

namespace {

constexpr std::int32_t SDI_CAMERA_FILE = 10128;
constexpr std::int32_t SDI_OBJECTS_FILE = 10129;
constexpr std::int32_t SDI_OBJECT_COUNT = 10130;
constexpr std::int32_t SDI_OBJECT_NAMES = 10131;
constexpr std::int32_t SDI_REAL_FIELD = 10132;
constexpr std::int32_t SDI_CREATE_GEOMETRY = 10133;
constexpr std::int32_t SDI_IMPORT_UVW = 10134;
constexpr std::int32_t SDI_EXTRA_OPTION = 10135;
constexpr std::int32_t SDI_CREATE_KEYS = 10136;
constexpr std::int32_t SDI_OK = 10137;
constexpr std::int32_t SDI_CANCEL = 10138;

}  // namespace

bool SDImporterDialog::CreateLayout() {
  return GeModalDialog::CreateLayout() && LoadDialogResource(kSDImporterId);
}

// Both summary texts start blank because they are filled only once the objects path changes.
bool SDImporterDialog::InitValues() {
  SetString(SDI_CAMERA_FILE, "");
  SetString(SDI_OBJECTS_FILE, "");
  SetString(SDI_OBJECT_COUNT, "");
  SetString(SDI_OBJECT_NAMES, "");
  SetFloat(SDI_REAL_FIELD, 100.0);
  SetBool(SDI_CREATE_GEOMETRY, true);
  SetBool(SDI_IMPORT_UVW, true);
  SetBool(SDI_EXTRA_OPTION, false);
  SetBool(SDI_CREATE_KEYS, false);
  return true;
}

bool SDImporterDialog::Command(std::int32_t id, HostContainer) {
  switch (id) {
    case SDI_OBJECTS_FILE:
      // At most 4 object names are asked for, to keep the summary short.
      ShowSDSummary(GetString(SDI_OBJECTS_FILE), 4);
      break;
    case SDI_OK:
      // The import reads its options from the dialog's fields, so it runs before Close.
      ImportSDFiles();
      Close(1);
      break;
    case SDI_CANCEL:
      Close(0);
      break;
    default:
      break;
  }
  return true;
}

void SDImporterDialog::ShowSDSummary(const std::string& path, int maxNames) {
  const SDSummary summary = BuildSDSummary(path, maxNames);
  SetString(SDI_OBJECT_COUNT, summary.count);
  SetString(SDI_OBJECT_NAMES, summary.names);
}

void SDImporterDialog::ImportSDFiles() {
  SDImportOptions options;
  options.createGeometry = GetBool(SDI_CREATE_GEOMETRY);
  options.importUvw = GetBool(SDI_IMPORT_UVW);
  options.createKeys = GetBool(SDI_CREATE_KEYS);
  // The qualifier is needed: inside this method the plain name finds the member without
  // parameters, which hides the namespace function.
  hyxel::ImportSDFiles(HostDocument::Active(), GetString(SDI_CAMERA_FILE),
                       GetString(SDI_OBJECTS_FILE), options);
}

bool HXSDImporter::Execute(HostDocument) {
  return dialog.Open();
}

std::int32_t HXSDImporter::GetState(HostDocument) {
  return kCommandEnabled;
}

bool HXSDImporter::RestoreLayout(void* data) {
  return dialog.RestoreLayout(kSDImporterId, data);
}

}  // namespace hyxel
