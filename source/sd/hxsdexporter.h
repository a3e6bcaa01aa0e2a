#pragma once
// The SD exporter command: writes objects and a camera of the document as one SD file.

#include "plugin/command_data.h"
#include "source/sd/sd_exporter_dialog.h"

namespace hyxel {

class HXSDExporter : public CommandData {
 public:
  HXSDExporter() = default;

  bool Execute(HostDocument document) override;
  std::int32_t GetState(HostDocument document) override;
  bool RestoreLayout(void* data) override;

 private:
  SDExporterDialog dialog_;
};

}  // namespace hyxel
