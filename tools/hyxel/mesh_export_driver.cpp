#include "tools/hyxel/mesh_export_driver.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kMeshExporter = 1026928;
enum : std::int32_t {
  kObject = 10163,
  kFolder = 10164,
  kName = 10165,
  kDigits = 10166,
  kFirst = 10167,
  kLast = 10168,
  kStep = 10169,
  kStatus = 10170,
  kExport = 10171,
  kWriteWeights = 10173,
  kWeightCount = 10174,
  kWriteVelocity = 10175,
  kFromMotion = 10176,
};

}  // namespace

ExportOutcome RunMeshExport(host::Host& host, const MeshExportOptions& options) {
  ExportOutcome outcome;
  const FileStamps before = StampFiles(options.folder);
  host.ClearMessages();
  host.dialogs().QueueModal([&](host::Dialog& d) {
    outcome.opened = true;
    for (const host::MenuEntry& entry : d.MenuEntries(kObject))
      outcome.sources.push_back(entry.label);
    auto take = [&](bool done, const char* what) {
      if (!done && outcome.refused.empty()) outcome.refused = what;
    };
    // The object first: choosing it sets the name and the weight count.
    take(d.Choose(kObject, options.object), "object");
    take(d.Enter(kFolder, options.folder), "folder");
    take(d.Enter(kName, options.name), "name");
    take(d.EnterInt(kDigits, options.digits), "digits");
    take(d.EnterInt(kFirst, options.first), "first frame");
    take(d.EnterInt(kLast, options.last), "last frame");
    take(d.EnterInt(kStep, options.step), "frame step");
    take(d.Check(kWriteWeights, options.weights), "weights");
    if (options.weightCount) take(d.EnterInt(kWeightCount, *options.weightCount), "weight count");
    take(d.Check(kWriteVelocity, options.velocity), "velocity");
    if (options.velocity) {
      take(d.Check(kFromMotion, options.velocityFromMotion), "velocity from motion");
    }
    if (!outcome.refused.empty()) return;  // the user cancels
    take(d.Press(kExport), "export");
    outcome.status = d.Text(kStatus);
  });
  host.ExecuteCommand(kMeshExporter);
  for (const auto& box : host.messageBoxes()) outcome.messages.push_back(box.text);
  outcome.written = ChangedFiles(options.folder, options.name, before);
  return outcome;
}

}  // namespace hyxel::tool
