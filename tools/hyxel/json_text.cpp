// Printing format documents as text, and float and magic values as JSON.

#include "tools/hyxel/json_text.h"

#include "tools/hyxel/record_writer.h"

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

}  // namespace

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

namespace {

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

void Print(const Json& document, std::ostream& out, const std::string& indent,
           const RecordStreams* streams = nullptr);

// A list of `count` records, `at(i)` giving each: its length, then one record a line (a
// record holding records over several).
template <class At>
void PrintList(const std::string& key, std::size_t count, At&& at, std::ostream& out,
               const std::string& indent) {
  out << indent << EscapeControlCharacters(key) << ": " << count
      << (count == 1 ? " entry" : " entries") << "\n";
  for (std::size_t i = 0; i < count; ++i) {
    const Json& item = at(i);
    if (HasNestedRecords(item)) {
      out << indent << "  [" << i << "]\n";
      Print(item, out, indent + "    ");
    } else {
      out << indent << "  [" << i << "] " << Inline(item) << "\n";
    }
  }
}

void Print(const Json& document, std::ostream& out, const std::string& indent,
           const RecordStreams* streams) {
  for (const auto& [key, value] : document.items()) {
    const auto stream = streams != nullptr ? streams->find(key) : RecordStreams::const_iterator();
    if (streams != nullptr && stream != streams->end()) {
      const RecordStream& list = stream->second;
      if (list.count == 0) {
        out << indent << EscapeControlCharacters(key) << ": ()\n";  // as an empty list shows
      } else if (list.write) {
        out << indent << EscapeControlCharacters(key) << ": " << list.count
            << (list.count == 1 ? " entry" : " entries") << "\n";
        PrintRecordsAsText(list.count, list.write, out);
      } else {
        // Records made one by one (frames played) are each shown as soon as they are made.
        Json item;
        PrintList(
            key, list.count,
            [&](std::size_t i) -> const Json& {
              if (i > 0) out.flush();
              return item = list.record(i);
            },
            out, indent);
        out.flush();
      }
    } else if (value.is_object()) {
      out << indent << EscapeControlCharacters(key) << ":\n";
      Print(value, out, indent + "  ");
    } else if (value.is_array() && !IsScalarArray(value)) {
      PrintList(
          key, value.size(), [&value](std::size_t i) -> const Json& { return value[i]; }, out,
          indent);
    } else {
      out << indent << EscapeControlCharacters(key) << ": " << Inline(value) << "\n";
    }
  }
}

Json Utf8Safe(const Json& value);

// `value` as dump(2) writes it, each line after the first indented by `indent` more: how it
// shows nested in a document.
void DumpNested(const Json& value, const std::string& indent, std::ostream& out) {
  const std::string text = Utf8Safe(value).dump(2);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.write(text.data() + start, static_cast<std::streamsize>(end + 1 - start));
    out << indent;
  }
  out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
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
    JsonObjectBuilder object;
    for (const auto& [key, item] : value.items()) object.Set(ValidUtf8(key), Utf8Safe(item));
    return object.Take();
  }
  return value;
}

}  // namespace

void JsonObjectBuilder::Set(std::string key, Json value) {
  auto& members = static_cast<Json::object_t::Container&>(object_.get_ref<Json::object_t&>());
  const auto [it, fresh] = at_.try_emplace(key, members.size());
  if (fresh) {
    members.emplace_back(std::move(key), std::move(value));
  } else {
    members[it->second].second = std::move(value);
  }
}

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

void PrintJson(const Json& document, const RecordStreams& streams, std::ostream& out) {
  if (document.empty() || !document.is_object()) return PrintJson(document, out);
  const char* separator = "{\n  ";
  for (const auto& [key, value] : document.items()) {
    out << separator << Json(ValidUtf8(key)).dump() << ": ";
    separator = ",\n  ";
    const auto stream = streams.find(key);
    if (stream == streams.end()) {
      DumpNested(value, "  ", out);
      continue;
    }
    const RecordStream& list = stream->second;
    if (list.count == 0) {
      out << "[]";
      continue;
    }
    out << "[";
    if (list.write) {
      PrintRecordsAsJson(list.count, list.write, out);
      out << "\n  ]";
      continue;
    }
    for (std::size_t i = 0; i < list.count; ++i) {
      const Json item = list.record(i);
      out << (i == 0 ? "\n    " : ",\n    ");
      DumpNested(item, "    ", out);
      out.flush();  // each record shown as soon as it is made
    }
    out << "\n  ]";
  }
  out << "\n}\n";
}

void PrintAsText(const Json& document, std::ostream& out) {
  Print(document, out, "");
}

void PrintAsText(const Json& document, const RecordStreams& streams, std::ostream& out) {
  Print(document, out, "", &streams);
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
