#include "tools/hyxel/file_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hyxel::tool {

namespace {

std::vector<std::unique_ptr<FileFormat>>& Formats() {
  static std::vector<std::unique_ptr<FileFormat>> formats;
  return formats;
}

}  // namespace

void RegisterFormat(std::unique_ptr<FileFormat> format) {
  Formats().push_back(std::move(format));
}

const std::vector<std::unique_ptr<FileFormat>>& RegisteredFormats() {
  return Formats();
}

const FileFormat* DetectFormat(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::byte head[16] = {};
  const std::size_t got = std::fread(head, 1, sizeof(head), file);
  std::fclose(file);
  const std::span<const std::byte> bytes(head, got);
  for (const auto& format : Formats()) {
    if (format->MatchesMagic(bytes)) return format.get();
  }
  for (const auto& format : Formats()) {
    if (format->MatchesExtension(path)) return format.get();
  }
  error = "not a file format hyxel knows (no known magic or extension)";
  return nullptr;
}

}  // namespace hyxel::tool
