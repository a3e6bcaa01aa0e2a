#pragma once
// The SD exporter's non-modal dialog: the objects that can be exported and the ones that will
// be (two list views whose rows carry their source), the camera menu, the range and scale,
// the settings kept in the document, and the export.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/dialogs.h"
#include "plugin/export_sources.h"
#include "plugin/weak_node.h"

namespace hyxel {

class SDExporterDialog : public GeDialog {
 public:
  bool CreateLayout() override;
  bool InitValues() override;
  bool Command(std::int32_t id, HostContainer message) override;
  bool AskClose() override;

 private:
  void UpdateExporterGadgets();
  bool MoveExportRow(SimpleListView& from, SimpleListView& to, std::int32_t rowId);
  void ApplyModeToRow(SimpleListView& list, std::int32_t rowId);
  void MoveRows(SimpleListView& from, SimpleListView& to, bool selectedOnly);
  void RefreshLists();
  ExportSource* RowSource(const HostContainer& row) const;
  HostNode ChosenCamera() const;
  std::string ValidateExportSettings();
  void Export();
  void Release();

  // What the dialog built, freed once (on close or when it is built again).
  std::vector<std::unique_ptr<WeakNode>> cameras_;
  DocumentSources sources_;
  std::map<const ExportSource*, std::unique_ptr<WeakNode>> sourceLinks_;
  SimpleListView availableList_;
  SimpleListView exportList_;
};

}  // namespace hyxel
