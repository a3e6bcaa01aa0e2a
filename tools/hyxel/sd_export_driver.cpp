/*
 * Drives the exporter's dialog gadget by gadget and reports what happened in an ExportOutcome. The
 * folder is stamped and old messages are cleared before the command runs, so the files and
 * messages collected at the end belong to this export. Any refused gadget closes the dialog
 * without exporting.
 */
#include "tools/hyxel/sd_export_driver.h"

#include <filesystem>

namespace hyxel::tool {

namespace {

constexpr std::int32_t kSDExporter = 1026264;
enum : std::int32_t {
  kFile = 10140,
  kStart = 10141,
  kEnd = 10142,
  kStep = 10143,
  kScale = 10144,
  kExportCamera = 10145,
  kCamera = 10146,
  kAddAll = 10149,
  kNewRowMode = 10153,
  kModeMatrix = 10155,
  kModeVertex = 10156,
  kAvailable = 10157,
  kStatus = 10159,
  kExport = 10160,
  kClose = 10161,
};

}  // namespace

ExportOutcome RunSDExport(host::Host& host, const SDExportOptions& options) {
  ExportOutcome outcome;
  const std::filesystem::path target(options.path);
  // A bare file name has an empty parent path, so the current folder is stamped instead.
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const FileStamps before = StampFiles(folder);
  host.ClearMessages();
  host.ExecuteCommand(kSDExporter);
  host::Dialog* d = host.dialogs().Find(kSDExporter);
  if (d == nullptr || !d->isOpen()) return outcome;
  outcome.opened = true;
  for (const host::MenuEntry& entry : d->MenuEntries(kCamera))
    outcome.sources.push_back("camera " + entry.label);
  // The sources are listed before kAddAll moves the rows out of this list.
  for (std::int32_t row : d->RowIds(kAvailable))
    outcome.sources.push_back(d->Row(kAvailable, row)->GetText(2));
  // Keeps only the first refusal, though later gadgets are still tried: if path and scale both
  // fail, refused says "path".
  auto take = [&](bool done, const char* what) {
    if (!done && outcome.refused.empty()) outcome.refused = what;
  };
  take(d->Enter(kFile, options.path), "path");
  take(d->EnterInt(kStart, options.first), "first frame");
  take(d->EnterInt(kEnd, options.last), "last frame");
  take(d->EnterInt(kStep, options.step), "frame step");
  if (options.scale) take(d->EnterReal(kScale, *options.scale), "scale");
  if (options.camera) {
    take(d->Check(kExportCamera, true), "camera");
    take(d->Choose(kCamera, *options.camera), "camera");
  } else if (d->IsEnabled(kExportCamera)) {
    // A disabled camera gadget is left alone and records no refusal.
    take(d->Check(kExportCamera, false), "camera");
  }
  take(d->Choose(kNewRowMode, options.vertexMode ? kModeVertex : kModeMatrix), "row mode");
  // An empty list skips the press, so having no objects is not itself a refusal.
  if (!d->RowIds(kAvailable).empty()) take(d->Press(kAddAll), "objects");
  if (!outcome.refused.empty()) {
    d->Press(kClose);  // the user gives up
    return outcome;
  }
  // Even when this press is refused, the status, messages and changed files are still collected.
  take(d->Press(kExport), "export");
  outcome.status = d->Text(kStatus);
  for (const auto& box : host.messageBoxes()) outcome.messages.push_back(box.text);
  outcome.written = ChangedFiles(folder, target.filename().string(), before);
  return outcome;
}

}  // namespace hyxel::tool
