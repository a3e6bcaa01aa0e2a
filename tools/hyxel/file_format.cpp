// The table of formats `hyxel` detects, by magic first and suffix second.

#include "tools/hyxel/file_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "utilities/binary_reader.h"

namespace hyxel::tool {

namespace {

std::vector<std::unique_ptr<FileFormat>>& Formats() {
  static std::vector<std::unique_ptr<FileFormat>> formats;
  return formats;
}

}  // namespace

bool StartsWithMagic(std::span<const std::byte> head, std::uint32_t magic) {
  return head.size() >= 4 && LoadLittleEndian<std::uint32_t>(head.data()) == magic;
}

std::size_t ShownRecords(const InspectOptions& options, std::size_t count) {
  if (!options.records) return 0;
  return options.limit ? std::min(*options.limit, count) : count;
}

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
