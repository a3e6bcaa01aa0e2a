// Reading a plug-in library's resource folder.

#include "host/resources.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "plugin/host_interface.h"

namespace hyxel::host {

namespace {

namespace fs = std::filesystem;

// The words ParseEntry accepts in description files. A new word that carries a value also needs an
// entry in DescriptionValueType, which otherwise answers 0 for it.
const std::set<std::string>& DescriptionTypes() {
  static const std::set<std::string> types = {"integer",  "real",     "boolean", "vector",
                                              "text",     "filename", "link",    "pointer",
                                              "gradient", "button",   "group"};
  return types;
}

// The separate vocabulary for dialog files: "integer" is in both sets, but "checkbox" passes only
// here and "boolean" only in a description.
const std::set<std::string>& GadgetKinds() {
  static const std::set<std::string> kinds = {"text",     "integer",  "real",   "checkbox",
                                              "button",   "menu",     "static", "radio",
                                              "filename", "listview", "group"};
  return kinds;
}

// Accepts a whole decimal token within 32 bits and leaves `id` alone on failure. "12a" fails
// because only two characters are used; an empty token or a number too large for long makes stol
// throw. The explicit bounds matter where long has 64 bits.
bool ParseId(const std::string& token, std::int32_t& id) {
  try {
    std::size_t used = 0;
    const long value = std::stol(token, &used);
    if (used != token.size() || value < INT32_MIN || value > INT32_MAX) return false;
    id = static_cast<std::int32_t>(value);
    return true;
  } catch (...) {
    return false;
  }
}

// A '#' counts only as the first character after blanks, so one inside a label or text is kept.
bool Skip(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '#';
}

// Reads the lines of `path`, calling `parse` for each one that is not skipped; `parse`
// answers the reason a line is wrong, or "" when it is fine.
template <class Parse>
bool ReadLines(const fs::path& path, std::string& error, Parse parse) {
  std::ifstream in(path);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::string line;
  // Skipped lines are counted too, so the number in an error matches the file.
  for (int number = 1; std::getline(in, line); ++number) {
    // Files with CRLF line ends can leave a '\r' here, which would become part of a string's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Skip(line)) continue;
    const std::string reason = parse(line);
    if (!reason.empty()) {
      error = path.string() + " line " + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  return true;
}

// "<id> <SYMBOL> <type> "<label>""
std::string ParseEntry(const std::string& line, const std::set<std::string>& types,
                       std::vector<ResourceEntry>& entries) {
  std::istringstream in(line);
  std::string idText;
  ResourceEntry entry;
  if (!(in >> idText >> entry.symbol >> entry.type) || !ParseId(idText, entry.id)) {
    return "expected an ID, a symbol, a type and a quoted label";
  }
  if (types.count(entry.type) == 0) return "unknown type \"" + entry.type + "\"";
  std::string rest;
  std::getline(in, rest);
  // The label runs from the first quote to the last, so quotes inside it survive: "Size "big""
  // gives Size "big". A lone quote makes both positions equal and is refused, while "" gives an
  // empty label.
  const auto open = rest.find('"');
  const auto close = rest.rfind('"');
  if (open == std::string::npos || close == open) return "expected a quoted label";
  entry.label = rest.substr(open + 1, close - open - 1);
  // IDs need to be unique only within one file, as LoadResource passes a fresh list for each.
  for (const ResourceEntry& other : entries) {
    if (other.id == entry.id) return "ID " + idText + " appears twice";
  }
  entries.push_back(std::move(entry));
  return {};
}

}  // namespace

// Stops at the first problem and returns nothing of what was read up to then. The folder and
// strings.txt are required, though strings.txt may hold no entries.
std::optional<Resource> LoadResource(const std::string& libraryFolder, std::string& error) {
  Resource resource;
  const fs::path folder = fs::path(libraryFolder) / "res";
  resource.folder = folder.string();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + ": resource folder is missing";
    return std::nullopt;
  }
  const bool strings = ReadLines(folder / "strings.txt", error, [&](const std::string& line) {
    // Splits at the first space only: "1000 My Tool" gives ID 1000 and the text "My Tool". The ID
    // must start the line, since a leading space leaves an empty token that ParseId refuses.
    const auto space = line.find(' ');
    std::int32_t id = 0;
    if (space == std::string::npos || !ParseId(line.substr(0, space), id)) {
      return std::string("expected an ID and a text");
    }
    // emplace does not overwrite, so a repeated ID is reported instead of replacing the earlier
    // text.
    if (!resource.strings.emplace(id, line.substr(space + 1)).second) {
      return "ID " + std::to_string(id) + " appears twice";
    }
    return std::string();
  });
  if (!strings) return std::nullopt;

  // Descriptions by name and dialogs by plug-in ID; both folders are optional.
  for (const char* kind : {"description", "dialogs"}) {
    const fs::path sub = folder / kind;
    if (!fs::is_directory(sub, ec)) continue;
    for (const auto& file : fs::directory_iterator(sub, ec)) {
      if (file.path().extension() != ".txt") continue;
      const std::string stem = file.path().stem().string();
      std::vector<ResourceEntry> entries;
      const bool description = std::string(kind) == "description";
      std::int32_t dialogId = 0;
      // Dialogs are keyed by number, so 1000.txt is stored under 1000 and about.txt fails the
      // load. A description takes any stem as its name.
      if (!description && !ParseId(stem, dialogId)) {
        error = file.path().string() + ": a dialog file is named by its plug-in ID";
        return std::nullopt;
      }
      const auto& types = description ? DescriptionTypes() : GadgetKinds();
      if (!ReadLines(file.path(), error,
                     [&](const std::string& line) { return ParseEntry(line, types, entries); })) {
        return std::nullopt;
      }
      if (description) {
        resource.descriptions[stem] = std::move(entries);
      } else {
        resource.dialogs[dialogId] = std::move(entries);
      }
    }
  }
  return resource;
}

// Matches the exact word, including case, and uses find so that an unknown word is not added to
// the table.
std::int32_t DescriptionValueType(const std::string& type) {
  static const std::map<std::string, std::int32_t> types = {
      {"integer", HX_VALUE_INT32}, {"real", HX_VALUE_REAL},       {"boolean", HX_VALUE_BOOL},
      {"vector", HX_VALUE_VECTOR}, {"text", HX_VALUE_TEXT},       {"filename", HX_VALUE_FILENAME},
      {"link", HX_VALUE_LINK},     {"pointer", HX_VALUE_POINTER}, {"gradient", HX_VALUE_GRADIENT}};
  auto it = types.find(type);
  return it == types.end() ? 0 : it->second;
}

}  // namespace hyxel::host
