/*
 * Runs one export by giving RunModalExport a table of the dialog's gadget IDs and a callback that
 * fills the gadgets in from the options. Every gadget result goes through `take` with a label that
 * names the step.
 */
#include "tools/hyxel/particle_export_driver.h"

namespace hyxel::tool {

namespace {

constexpr std::int32_t kParticleExporter = 1026262;
enum : std::int32_t {
  kSource = 10103,
  kFolder = 10104,
  kName = 10105,
  kDigits = 10106,
  kFirst = 10107,
  kLast = 10108,
  kStep = 10109,
  kStatus = 10110,
  kExport = 10111,
  kFluidName = 10113,
  kFps = 10115,
  kMotion = 11000,
  kVersion = 11001,
  kVersion9 = 11002,
  kVersion12 = 11004,
};

}  // namespace

ExportOutcome RunParticleExport(host::Host& host, const ParticleExportOptions& options) {
  const ModalExporter exporter{kParticleExporter,
                               kSource,
                               kExport,
                               kStatus,
                               {kFolder, kName, kDigits, kFirst, kLast, kStep}};
  return RunModalExport(host, exporter, options, [&](host::Dialog& d, const TakeGadget& take) {
    // The version applies to sources chosen after it, so it goes first.
    if (options.version) {
      // Any version other than 9 picks the version 12 entry, so the value has to be checked before
      // it gets here.
      take(d.Choose(kVersion, *options.version == 9 ? kVersion9 : kVersion12), "version");
    }
    take(d.Choose(kSource, options.source), "source");
    EnterFileSeries(d, take, exporter.files, options);
    // An option that is not set leaves its gadget untouched, so the dialog's own value stands.
    if (options.fps) take(d.EnterInt(kFps, *options.fps), "fps");
    if (options.fluidName) {
      take(d.Enter(kFluidName, *options.fluidName), "fluid name");
    }
    // Set in both directions, so false also clears a box that was already ticked.
    take(d.Check(kMotion, options.velocityFromMotion), "velocity from motion");
  });
}

}  // namespace hyxel::tool
