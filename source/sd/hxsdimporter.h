#pragma once
// The SD importer command: a modal dialog in which the user picks a camera file and an
// objects file; OK imports them into the active document (sd_import.h).

#include <cstdint>

#include "plugin/command_data.h"
#include "plugin/dialogs.h"

namespace hyxel {

class SDImporterDialog : public GeModalDialog {
 public:
  bool CreateLayout() override;
  bool InitValues() override;
  bool Command(std::int32_t id, HostContainer message) override;

 private:
  void ShowSDSummary(const std::string& path, int maxNames);
  void ImportSDFiles();
};

class HXSDImporter : public CommandData {
 public:
  HXSDImporter() = default;

  bool Execute(HostDocument document) override;
  std::int32_t GetState(HostDocument document) override;
  bool RestoreLayout(void* data) override;

 private:
  SDImporterDialog dialog;
};

}  // namespace hyxel
