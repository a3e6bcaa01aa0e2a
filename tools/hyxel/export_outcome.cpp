#include "tools/hyxel/export_outcome.h"

#include <system_error>

namespace hyxel::tool {

namespace fs = std::filesystem;

FileStamps StampFiles(const std::string& folder) {
  FileStamps stamps;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    stamps[entry.path().string()] = entry.last_write_time(ec);
  }
  return stamps;
}

std::vector<std::string> ChangedFiles(const std::string& folder, const std::string& prefix,
                                      const FileStamps& before) {
  std::vector<std::string> changed;
  for (const auto& [path, stamp] : StampFiles(folder)) {
    if (fs::path(path).filename().string().rfind(prefix, 0) != 0) continue;
    auto old = before.find(path);
    if (old == before.end() || old->second != stamp) changed.push_back(path);
  }
  return changed;
}

}  // namespace hyxel::tool
