/*
 * Drives the mesh exporter's dialog from a set of options. The gadget ids go into a ModalExporter,
 * and RunModalExport gets it together with a function that fills in the dialog. Each gadget call
 * hands its result to take under a readable name.
 */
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
  const ModalExporter exporter{
      kMeshExporter, kObject, kExport, kStatus, {kFolder, kName, kDigits, kFirst, kLast, kStep}};
  return RunModalExport(host, exporter, options, [&](host::Dialog& d, const TakeGadget& take) {
    // The object first: choosing it sets the name and the weight count.
    take(d.Choose(kObject, options.object), "object");
    EnterFileSeries(d, take, exporter.files, options);
    take(d.Check(kWriteWeights, options.weights), "weights");
    // Entered whenever a count is given, even with weights off.
    if (options.weightCount) {
      take(d.EnterInt(kWeightCount, *options.weightCount), "weight count");
    }
    take(d.Check(kWriteVelocity, options.velocity), "velocity");
    // The motion gadget is only touched with velocity on, and after the velocity gadget; otherwise
    // velocityFromMotion has no effect.
    if (options.velocity) {
      take(d.Check(kFromMotion, options.velocityFromMotion), "velocity from motion");
    }
  });
}

}  // namespace hyxel::tool
