#pragma once
// What running an exporter's dialog from the command line showed: whether it opened, the
// first gadget it refused, its status, the message boxes and the files it wrote.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hyxel::tool {

struct ExportOutcome {
  bool opened = false;                // the dialog opened
  std::string refused;                // the first gadget the dialog did not take, if any
  std::string status;                 // the status text after Export
  std::vector<std::string> messages;  // message boxes shown
  std::vector<std::string> written;   // files created or replaced, in name order
  std::vector<std::string> sources;   // the entries of the source or object menu
};

// Modification stamps of the files in a folder, to tell afterwards which ones were written.
using FileStamps = std::map<std::string, std::filesystem::file_time_type>;
FileStamps StampFiles(const std::string& folder);
// The files of `folder` whose names begin with `prefix` and that are new or changed since
// `before`, in name order.
std::vector<std::string> ChangedFiles(const std::string& folder, const std::string& prefix,
                                      const FileStamps& before);

}  // namespace hyxel::tool
