#pragma once
// The resource folder of a plug-in library, in our own text formats:
//   res/strings.txt           one "<id> <text>" per line: the plug-ins' names by ID
//   res/description/<n>.txt   one "<id> <SYMBOL> <type> "<label>"" per line: the parameters
//                              of description <n> (types: integer, real, boolean, vector,
//                              text, filename, link, pointer, gradient, button, group)
//   res/dialogs/<id>.txt      one "<id> <SYMBOL> <kind> "<label>"" per line: the gadgets of
//                              the dialog of plug-in <id>
// Blank lines and lines starting with '#' are skipped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hyxel::host {

struct ResourceEntry {
  std::int32_t id = 0;
  std::string symbol;
  std::string type;
  std::string label;
};

struct Resource {
  std::string folder;  // the "res" folder
  std::map<std::int32_t, std::string> strings;
  std::map<std::string, std::vector<ResourceEntry>> descriptions;
  std::map<std::int32_t, std::vector<ResourceEntry>> dialogs;
};

// Loads the "res" folder of `libraryFolder`; on failure `error` names the file (and line).
std::optional<Resource> LoadResource(const std::string& libraryFolder, std::string& error);

// The value type (HX_VALUE_*) of a description type word; 0 for button, group and unknown.
std::int32_t DescriptionValueType(const std::string& type);

}  // namespace hyxel::host
