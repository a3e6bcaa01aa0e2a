#pragma once
// The particle exporter's modal dialog: the source menu (classic emitters, then particle
// groups), the header values kept per source, the document's remembered settings and the
// export loop.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/dialogs.h"
#include "plugin/export_frames.h"
#include "plugin/host_node.h"
#include "source/particles/particle_export.h"

namespace hyxel {

// The header values of one source the user chose.
struct ExportSourceSettings {
  std::int32_t kind = 0;  // 0 emitter, 1 particle group
  std::int32_t sourceIndex = 0;
  std::string sequenceName;
  bool velocityFromMotion = false;
  ParticleHeaderValues header;
};

class ParticleExporterDialog : public GeModalDialog {
 public:
  bool CreateLayout() override;
  bool InitValues() override;
  bool Command(std::int32_t id, HostContainer message) override;
  bool AskClose() override;

  // The files of the last export and the ones it could not write.
  const ExportReport& report() const { return report_; }

 private:
  std::int32_t SourceCount() const;
  std::string SourceName(std::int32_t index) const;
  void SelectSource(std::int32_t index);
  void ReadSourceGadgets();
  void WriteSourceGadgets();
  void RestoreSettings(HostContainer settings);
  void StoreSettings(HostContainer settings);
  void Export();

  std::vector<HostNode> emitters_;
  std::vector<HostNode> groups_;
  std::vector<ExportSourceSettings> settings_;
  ExportSourceSettings* current_ = nullptr;  // into settings_
  bool initialised_ = false;
  ExportReport report_;
};

}  // namespace hyxel
