#pragma once
// The formats that `hyxel info`, `dump` and `check` understand. Each format lives in its
// own file under formats/ and registers itself with HYXEL_REGISTER_FORMAT, so adding a
// format never touches the commands.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hyxel::tool {

using Json = nlohmann::ordered_json;

struct InspectOptions {
  float percent = 100.0f;            // load percentage (faces for meshes)
  bool records = false;              // include the per-particle / per-face records
  std::optional<std::size_t> limit;  // cap on the records put into the document
  bool properties = false;           // add every particle property through the handle
  std::optional<int> frame;          // frame of a scene file to read (SD)
  std::string object;                // object of a scene file to follow (SD)
  bool forPeople = false;            // text output: label values that JSON keeps as arrays
};

class RecordWriter;
// Writes record `index` of a list field by field (record_writer.h).
using RecordWrite = std::function<void(std::size_t index, RecordWriter& writer)>;

// A list too long to hold whole (a frame's particles, a mesh's faces): `count` records, each
// made as it is printed, in order, and dropped after: by `write` when it is set, else as
// the Json value `record` answers.
struct RecordStream {
  std::size_t count = 0;
  std::function<Json(std::size_t index)> record;
  RecordWrite write;
};
using RecordStreams = std::map<std::string, RecordStream>;

// What a format made of a file: the record as JSON (keys spelled as the record fields),
// or the reason it could not be read.
struct InspectResult {
  bool ok = false;
  std::string error;
  std::string checkNote;  // shown by `hyxel check` beside "ok", e.g. "version 1, no particles"
  Json document;
  // The record lists, printed one record at a time where the document holds their key (as
  // null); `source` keeps alive the loaded frame they read from.
  RecordStreams streams;
  std::shared_ptr<const void> source;

  // Puts the list `key` at the document's next place.
  void AddStream(const std::string& key, std::size_t count,
                 std::function<Json(std::size_t index)> record) {
    document[key] = nullptr;
    streams[key] = {count, std::move(record), {}};
  }
  void AddStream(const std::string& key, std::size_t count, RecordWrite write) {
    document[key] = nullptr;
    streams[key] = {count, {}, std::move(write)};
  }
};

class FileFormat {
 public:
  virtual ~FileFormat() = default;
  // Shown to the user, e.g. "particle BIN".
  virtual std::string_view name() const = 0;
  // True when the first bytes of a file identify this format; `head` may be short.
  virtual bool MatchesMagic(std::span<const std::byte> head) const = 0;
  // True when a file without a known magic should be read as this format.
  virtual bool MatchesExtension(std::string_view path) const = 0;
  // The sequence type of frames in this format (particle BIN, mesh BIN, ...); nullopt for
  // files that are no sequence frame (SD scenes).
  virtual std::optional<std::int32_t> sequenceType() const { return std::nullopt; }
  // True for scene files, which read --frame and --object.
  virtual bool TakesSceneOptions() const { return false; }
  virtual InspectResult Inspect(const std::string& path, const InspectOptions& options) const = 0;
};

// True when `head` starts with the little-endian 32-bit `magic`.
bool StartsWithMagic(std::span<const std::byte> head, std::uint32_t magic);

// How many of `count` records a document shows: none for `info`, at most --limit for dump.
std::size_t ShownRecords(const InspectOptions& options, std::size_t count);

void RegisterFormat(std::unique_ptr<FileFormat> format);
const std::vector<std::unique_ptr<FileFormat>>& RegisteredFormats();

// Why `path` cannot be read as a cache file: "no such file", "is a folder", "permission
// denied" or the system's reason. Empty for a regular file that opens for reading.
std::string PathProblem(const std::string& path);

// Picks the format of a file: magic first, extension second. Null with `error` set when
// the file cannot be opened (PathProblem) or no format claims it.
const FileFormat* DetectFormat(const std::string& path, std::string& error);

// Why `path` does not read as a cache file: its path problem, that no format claims it, or
// "<format>: <the reader's reason>". Empty when it reads.
std::string ReadProblem(const std::string& path);

template <typename T>
struct FormatRegistrar {
  FormatRegistrar() { RegisterFormat(std::make_unique<T>()); }
};

}  // namespace hyxel::tool

#define HYXEL_REGISTER_FORMAT(Type) \
  static const ::hyxel::tool::FormatRegistrar<Type> hyxelFormatRegistrar##Type
