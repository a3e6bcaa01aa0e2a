// Text and path routines with explicit limits.

#include "utilities/text_utils.h"

namespace hyxel {

// Stateless helpers that test, escape, copy and join texts. The copy and the join refuse a result
// over their limit instead of cutting it.
bool EndsWith(std::string_view text, std::string_view suffix, bool caseSensitive) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (!caseSensitive && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::string EscapeControlCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8, compare as large values and pass through
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      // High half first: 0x1B becomes \x1B.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

bool HasText(const char* text) {
  return text != nullptr && text[0] != '\0';
}

bool CopyToOwnedBuffer(std::string& buffer, std::string_view text) {
  // Empty text counts as success but keeps what the buffer held before.
  if (text.empty()) return true;
  if (text.size() > kMaxTextLength) return false;
  buffer.assign(text);
  return true;
}

std::optional<std::string> JoinPath(std::string_view name, std::string_view folder,
                                    std::size_t limit) {
  std::string joined;
  if (name.empty()) return joined;
  // A colon in second place marks a drive, so "C:a" is never put behind a folder.
  const bool absolute =
      name.front() == '\\' || name.front() == '/' || (name.size() > 1 && name[1] == ':');
  if (absolute || folder.empty()) {
    joined.assign(name);
  } else {
    joined.assign(folder);
    if (folder.back() != '/' && folder.back() != '\\') joined.push_back('/');
    joined.append(name);
  }
  // Checked after joining, so the separator counts: "abc" and "file" need a limit of 8.
  if (joined.size() > limit) return std::nullopt;
  return joined;
}

}  // namespace hyxel
