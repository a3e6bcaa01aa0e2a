// Printing format documents as text, and float and magic values as JSON.

#include "tools/hyxel/json_text.h"

#include "utilities/file_probe.h"
#include "utilities/text_utils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

// A real number for people: a value that a float holds exactly (file values, read as
// floats) with the float's shortest digits, 15.000001 and not 15.000000596046448; any
// other with seven significant digits, as much as a float would carry.
std::string RealText(double value) {
  char text[40];
  const auto asFloat = static_cast<float>(value);
  *std::to_chars(text, text + sizeof(text) - 1, asFloat).ptr = '\0';
  // A float's own value, or the double FloatJson made of its shortest digits.
  const bool heldByFloat = std::isfinite(value) && (static_cast<double>(asFloat) == value ||
                                                    std::strtod(text, nullptr) == value);
  if (!heldByFloat) std::snprintf(text, sizeof(text), "%.7g", value);
  std::string result = text;
  if (result.find_first_of(".eEni") == std::string::npos) result += ".0";
  return result;
}

std::string Inline(const Json& value) {
  // Texts from files (names, paths, channel names as keys) may hold control characters:
  // they are shown escaped.
  if (value.is_string()) return EscapeControlCharacters(value.get_ref<const std::string&>());
  if (value.is_number_float()) return RealText(value.get<double>());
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
      text += EscapeControlCharacters(key) + "=" + Inline(item);
    }
    return text;
  }
  return value.dump();
}

void Print(const Json& document, std::ostream& out, const std::string& indent) {
  for (const auto& [key, value] : document.items()) {
    if (value.is_object()) {
      out << indent << EscapeControlCharacters(key) << ":\n";
      Print(value, out, indent + "  ");
    } else if (value.is_array() && !IsScalarArray(value)) {
      out << indent << EscapeControlCharacters(key) << ": " << value.size()
          << (value.size() == 1 ? " entry" : " entries") << "\n";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (HasNestedRecords(value[i])) {
          out << indent << "  [" << i << "]\n";
          Print(value[i], out, indent + "    ");
        } else {
          out << indent << "  [" << i << "] " << Inline(value[i]) << "\n";
        }
      }
    } else {
      out << indent << EscapeControlCharacters(key) << ": " << Inline(value) << "\n";
    }
  }
}

// Bytes of the valid UTF-8 sequence at `text[at]`, or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

Json Utf8Safe(const Json& value) {
  if (value.is_string()) return ValidUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json array = Json::array();
    for (const Json& item : value) array.push_back(Utf8Safe(item));
    return array;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (const auto& [key, item] : value.items()) object[ValidUtf8(key)] = Utf8Safe(item);
    return object;
  }
  return value;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length > 0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[at++]);  // its Latin-1 reading
    out += static_cast<char>(0xC0 | (b >> 6));
    out += static_cast<char>(0x80 | (b & 0x3F));
  }
  return out;
}

void PrintJson(const Json& document, std::ostream& out) {
  out << Utf8Safe(document).dump(2) << "\n";
}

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
