/*
 * Drives an exporter dialog from code and reports what came of it. RunModalExport stamps the
 * folder, queues a callback that fills the dialog and presses its export button, and then executes
 * the command. Afterwards it gathers the message boxes and compares new stamps with the old ones
 * to find the written files. The callback writes into the same outcome by reference, and it must
 * be queued before the command runs.
 */
#include "tools/hyxel/export_outcome.h"

#include <system_error>

namespace hyxel::tool {

namespace fs = std::filesystem;

// A folder that cannot be opened gives an empty map instead of an exception, so files found there
// later all count as new.
FileStamps StampFiles(const std::string& folder) {
  FileStamps stamps;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    stamps[entry.path().string()] = entry.last_write_time(ec);
  }
  return stamps;
}

std::vector<std::string> ChangedFiles(const std::string& folder, const std::string& prefix,
                                      const FileStamps& before) {
  std::vector<std::string> changed;
  for (const auto& [path, stamp] : StampFiles(folder)) {
    // Searching from position 0 only makes this a prefix test: "shot_" accepts "shot_001" but not
    // "myshot_001".
    if (fs::path(path).filename().string().rfind(prefix, 0) != 0) continue;
    auto old = before.find(path);
    // Any different stamp counts, even an earlier one. Deleted files are not reported.
    if (old == before.end() || old->second != stamp) changed.push_back(path);
  }
  return changed;
}

// Every gadget is entered even after a refusal; `take` only records the first.
void EnterFileSeries(host::Dialog& d, const TakeGadget& take, const FileSeriesGadgets& gadgets,
                     const FileSeriesOptions& series) {
  take(d.Enter(gadgets.folder, series.folder), "folder");
  take(d.Enter(gadgets.name, series.name), "name");
  take(d.EnterInt(gadgets.digits, series.digits), "digits");
  take(d.EnterInt(gadgets.first, series.first), "first frame");
  take(d.EnterInt(gadgets.last, series.last), "last frame");
  take(d.EnterInt(gadgets.step, series.step), "frame step");
}

ExportOutcome RunModalExport(host::Host& host, const ModalExporter& exporter,
                             const FileSeriesOptions& series,
                             const std::function<void(host::Dialog&, const TakeGadget&)>& fill) {
  ExportOutcome outcome;
  const FileStamps before = StampFiles(series.folder);
  host.ClearMessages();
  host.dialogs().QueueModal([&](host::Dialog& d) {
    outcome.opened = true;
    for (const host::MenuEntry& entry : d.MenuEntries(exporter.menu)) {
      outcome.sources.push_back(entry.label);
    }
    const TakeGadget take = [&](bool done, const char* what) {
      if (!done && outcome.refused.empty()) outcome.refused = what;
    };
    fill(d, take);
    // Checked before the press, so a partly filled dialog never starts an export.
    if (!outcome.refused.empty()) return;  // the user cancels
    take(d.Press(exporter.exportButton), "export");
    outcome.status = d.Text(exporter.status);
  });
  host.ExecuteCommand(exporter.command);
  for (const auto& box : host.messageBoxes()) outcome.messages.push_back(box.text);
  outcome.written = ChangedFiles(series.folder, series.name, before);
  return outcome;
}

}  // namespace hyxel::tool
