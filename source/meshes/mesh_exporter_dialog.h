#pragma once
// The mesh exporter's modal dialog: the object menu (polygon objects and mesh importers of
// the document), the naming, range and chunk choices kept in the document, and the export
// loop that writes one mesh BIN file per frame.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/dialogs.h"
#include "plugin/export_frames.h"
#include "plugin/export_sources.h"
#include "source/meshes/mesh_export.h"

namespace hyxel {

class MeshExporterDialog : public GeModalDialog {
 public:
  bool CreateLayout() override;
  bool InitValues() override;
  bool Command(std::int32_t id, HostContainer message) override;
  bool AskClose() override;

  // The files of the last export and the ones it could not write.
  const ExportReport& report() const { return report_; }

 private:
  HostNode OfferedObject(std::int32_t index) const;
  void ApplyObject(std::int32_t index);
  void UpdateEnabling();
  std::optional<std::string> CheckSettings() const;
  void Export();
  // Evaluates the document at frame `f` (and f + 1 for velocity from motion) and writes the
  // chosen object's frame to `path`, counting it in the report.
  void ExportFrame(const HostNode& object, std::int64_t f, const std::string& path,
                   MeshFrameOptions& options, bool fromMotion);

  // The offered objects and the polygonised copy they point into; rebuilt with the layout,
  // freed once with the dialog.
  DocumentSources objects_;
  bool initialised_ = false;
  std::vector<FilePosition> nextPositions_;
  ExportReport report_;
};

}  // namespace hyxel
