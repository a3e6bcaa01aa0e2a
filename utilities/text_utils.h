#pragma once
// Text and path routines. Texts that the formats and sequences keep are limited to
// kMaxTextLength characters (they were 512-byte buffers); longer input is refused.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hyxel {

inline constexpr std::size_t kMaxTextLength = 511;

// True when `text` ends with `suffix`. Without case sensitivity the text (not the suffix)
// is lower-cased, A to Z only, so pass lower-case suffixes such as ".bin".
bool EndsWith(std::string_view text, std::string_view suffix, bool caseSensitive);

// False for a null pointer or an empty text.
bool HasText(const char* text);
inline bool HasText(std::string_view text) {
  return !text.empty();
}

// Copies `text` into `buffer` unless it is empty. Answers false, leaving `buffer`
// unchanged, when the text is longer than kMaxTextLength.
bool CopyToOwnedBuffer(std::string& buffer, std::string_view text);

// `text` with each control character (bytes below 0x20, and 0x7F) written as "\xNN", so
// that a text from a file (a name, a label) can be shown on a terminal without the file
// moving the cursor, changing colours or ringing the bell.
std::string EscapeControlCharacters(std::string_view text);

// Joins a file name to a folder: an empty name gives an empty result; an absolute name
// ("/x", "\x" or "D:...") or an empty folder gives the name; otherwise folder and name
// with one separator between them. Answers nullopt when the result would be longer than
// `limit` characters.
std::optional<std::string> JoinPath(std::string_view name, std::string_view folder,
                                    std::size_t limit = kMaxTextLength);

}  // namespace hyxel
