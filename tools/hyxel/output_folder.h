#pragma once
// The folder a command writes its files into, created when missing and removed again (with
// every folder created on the way to it) if the command left it empty, so that a command
// that fails leaves nothing behind that was not there before.

#include <filesystem>
#include <string>
#include <vector>

namespace hyxel::tool {

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();  // removes the folders Create made that are still empty

  // Creates `folder` and the folders above it that are missing; false with `error` set to
  // "FOLDER: cannot create the folder: REASON". An empty path is the current folder.
  bool Create(const std::filesystem::path& folder, std::string& error);

 private:
  std::vector<std::filesystem::path> created_;  // outermost first
};

}  // namespace hyxel::tool
