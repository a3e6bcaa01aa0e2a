// The table of formats `hyxel` detects, by magic first and suffix second.

#include "tools/hyxel/file_format.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "utilities/binary_reader.h"

namespace hyxel::tool {

namespace {

// The list is built on first use, so RegisterFormat works even during static initialization,
// whatever the order of the source files.
std::vector<std::unique_ptr<FileFormat>>& Formats() {
  static std::vector<std::unique_ptr<FileFormat>> formats;
  return formats;
}

}  // namespace

// The size is tested first, so a file shorter than four bytes never matches and is not read past
// its end.
bool StartsWithMagic(std::span<const std::byte> head, std::uint32_t magic) {
  return head.size() >= 4 && LoadLittleEndian<std::uint32_t>(head.data()) == magic;
}

std::size_t ShownRecords(const InspectOptions& options, std::size_t count) {
  if (!options.records) return 0;
  // The limit can only lower the count: a limit of 10 with 3 records gives 3.
  return options.limit ? std::min(*options.limit, count) : count;
}

void RegisterFormat(std::unique_ptr<FileFormat> format) {
  Formats().push_back(std::move(format));
}

const std::vector<std::unique_ptr<FileFormat>>& RegisteredFormats() {
  return Formats();
}

std::string PathProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // ENOTDIR means that a parent in the path is itself a file, which also leaves no such file.
    return errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) {
    return errno == EACCES ? "permission denied" : std::strerror(errno);
  }
  return {};
}

const FileFormat* DetectFormat(const std::string& path, std::string& error) {
  // The assignment also clears any older text in `error` when the path is fine.
  if (error = PathProblem(path); !error.empty()) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = errno == EACCES ? "permission denied" : std::strerror(errno);
    return nullptr;
  }
  std::byte head[16] = {};
  // A short file gives a shorter span, and an empty one a span of zero bytes.
  const std::size_t got = std::fread(head, 1, sizeof(head), file);
  std::fclose(file);
  const std::span<const std::byte> bytes(head, got);
  // All formats are asked about the magic before any is asked about the suffix, so content
  // outweighs a misleading name. Within each pass the format registered first wins.
  for (const auto& format : Formats()) {
    if (format->MatchesMagic(bytes)) return format.get();
  }
  for (const auto& format : Formats()) {
    if (format->MatchesExtension(path)) return format.get();
  }
  error = "not a file format hyxel knows (no known magic or extension)";
  return nullptr;
}

// An empty answer means the file was detected and Inspect with default options succeeded;
// otherwise the text tells which step failed.
std::string ReadProblem(const std::string& path) {
  std::string error;
  const FileFormat* format = DetectFormat(path, error);
  if (format == nullptr) return error;
  const InspectResult result = format->Inspect(path, InspectOptions());
  return result.ok ? std::string() : std::string(format->name()) + ": " + result.error;
}

}  // namespace hyxel::tool
