// Creating an output folder, and removing it again when nothing was written into it.

#include "tools/hyxel/output_folder.h"

namespace hyxel::tool {

OutputFolder::~OutputFolder() {
  std::error_code ignored;
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    if (!std::filesystem::is_empty(*it, ignored) || !std::filesystem::remove(*it, ignored)) break;
  }
}

bool OutputFolder::Create(const std::filesystem::path& folder, std::string& error) {
  std::error_code failure;
  if (folder.empty() || std::filesystem::is_directory(folder, failure)) return true;
  // The folders that do not exist yet, from the outermost missing one down to `folder`.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, failure);
       at = at.parent_path()) {
    missing.insert(missing.begin(), at);
    if (at == at.parent_path()) break;
  }
  for (const std::filesystem::path& at : missing) {
    const bool made = std::filesystem::create_directory(at, failure);
    if (failure) {
      error = folder.string() + ": cannot create the folder: " + failure.message();
      return false;
    }
    if (made) created_.push_back(at);  // not one that appeared meanwhile
  }
  if (!std::filesystem::is_directory(folder, failure)) {
    error = folder.string() + ": cannot create the folder: " +
            (failure ? failure.message() : std::string("a file of that name is in the way"));
    return false;
  }
  return true;
}

}  // namespace hyxel::tool
