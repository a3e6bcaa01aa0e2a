/*
 * Opens the export dialog non-modally, so Execute returns while it is still open; layout restoring
 * uses the same id.
 */
#include "source/sd/hxsdexporter.h"

#include "source/sd/sd_exporter_ids.h"

namespace hyxel {

bool HXSDExporter::Execute(HostDocument) {
  return dialog_.Open(HX_DIALOG_NON_MODAL, kSDExporterId);
}

std::int32_t HXSDExporter::GetState(HostDocument) {
  return kCommandEnabled;
}

bool HXSDExporter::RestoreLayout(void* data) {
  return dialog_.RestoreLayout(kSDExporterId, data);
}

}  // namespace hyxel
