// Printing format documents as text, and float and magic values as JSON.

#include "tools/hyxel/json_text.h"

#include "utilities/file_probe.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace hyxel::tool {

namespace {

bool IsScalarArray(const Json& value) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (item.is_structured()) return false;
  }
  return true;
}

// True for a record that holds records or lists of them: it is printed over several lines.
bool HasNestedRecords(const Json& value) {
  if (!value.is_object()) return false;
  for (const auto& item : value) {
    if (item.is_object() || (item.is_array() && !IsScalarArray(item))) return true;
  }
  return false;
}

std::string Inline(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (IsScalarArray(value)) {
    std::string text = "(";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) text += ", ";
      text += Inline(value[i]);
    }
    return text + ")";
  }
  if (value.is_object()) {
    std::string text;
    for (const auto& [key, item] : value.items()) {
      if (!text.empty()) text += ' ';
      text += key + "=" + Inline(item);
    }
    return text;
  }
  return value.dump();
}

void Print(const Json& document, std::ostream& out, const std::string& indent) {
  for (const auto& [key, value] : document.items()) {
    if (value.is_object()) {
      out << indent << key << ":\n";
      Print(value, out, indent + "  ");
    } else if (value.is_array() && !IsScalarArray(value)) {
      out << indent << key << ": " << value.size() << (value.size() == 1 ? " entry" : " entries")
          << "\n";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (HasNestedRecords(value[i])) {
          out << indent << "  [" << i << "]\n";
          Print(value[i], out, indent + "    ");
        } else {
          out << indent << "  [" << i << "] " << Inline(value[i]) << "\n";
        }
      }
    } else {
      out << indent << key << ": " << Inline(value) << "\n";
    }
  }
}

}  // namespace

void PrintAsText(const Json& document, std::ostream& out) {
  Print(document, out, "");
}

Json FloatJson(float value) {
  if (!std::isfinite(value)) return nullptr;  // JSON has no infinities or NaN
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text) - 1, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

Json MagicJson(std::uint32_t magic) {
  return HexWord(magic);
}

}  // namespace hyxel::tool
