#include "tools/hyxel/record_writer.h"

#include <charconv>
#include <cmath>
#include <string>

#include "tools/hyxel/json_text.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Output is gathered and handed to the stream in blocks of about this size.
constexpr std::size_t kBlockBytes = 1 << 18;

template <typename T>
void AppendInteger(std::string& out, T value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// True when a key shows as it is, both in text and, between quotes, in JSON.
bool PlainKey(std::string_view key) {
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

// How a record shows in the text list: "  [i] key=value key=(a, b, c)", as Inline shows it.
struct TextStyle {
  static void BeginRecord(std::string& out, std::size_t index) {
    out += "  [";
    AppendInteger(out, index);
    out += "] ";
  }
  static void EndRecord(std::string& out, bool /*empty*/) { out += '\n'; }
  static void Key(std::string& out, std::string_view key, bool first) {
    if (!first) out += ' ';
    if (PlainKey(key)) {
      out += key;
    } else {
      out += EscapeControlCharacters(key);
    }
    out += '=';
  }
  // A float's shortest digits, as RealText shows the value FloatJson made of it.
  static void Float(std::string& out, float value) {
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view shown(digits, static_cast<std::size_t>(end - digits));
    out += shown;
    if (shown.find_first_of(".e") == std::string_view::npos) out += ".0";
  }
  static void Double(std::string& out, double value) { out += RealText(value); }
  static constexpr std::string_view kEmptyList = "()", kOpen = "(", kFirst = "", kNext = ", ",
                                    kClose = ")";
};

// How a record shows in the JSON list: as dump(2) writes it two levels down in the document.
struct JsonStyle {
  static void BeginRecord(std::string& out, std::size_t index) {
    out += index == 0 ? "\n    {" : ",\n    {";
  }
  static void EndRecord(std::string& out, bool empty) { out += empty ? "}" : "\n    }"; }
  static void Key(std::string& out, std::string_view key, bool first) {
    out += first ? "\n      " : ",\n      ";
    if (PlainKey(key)) {
      out += '"';
      out += key;
      out += '"';
    } else {
      out += Json(ValidUtf8(key)).dump();
    }
    out += ": ";
  }
  // As the JSON library writes a double (its digits, its notation), so that the output is
  // the document's to the byte.
  static void Double(std::string& out, double value) {
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    char digits[64];
    out.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, value));
  }
  // The double FloatJson makes of a float: the one its shortest digits name.
  static void Float(std::string& out, float value) {
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    double asDouble = 0.0;
    std::from_chars(digits, end, asDouble);
    Double(out, asDouble);
  }
  static constexpr std::string_view kEmptyList = "[]", kOpen = "[", kFirst = "\n        ",
                                    kNext = ",\n        ", kClose = "\n      ]";
};

// Gathers the records in the style's text and hands them to the stream in blocks.
template <class Style>
class StyledRecordWriter : public RecordWriter {
 public:
  explicit StyledRecordWriter(std::ostream& out) : out_(out) { text_.reserve(kBlockBytes + 4096); }
  ~StyledRecordWriter() override { Flush(); }

  void Print(std::size_t count, const RecordWrite& write) {
    for (std::size_t i = 0; i < count; ++i) {
      Style::BeginRecord(text_, i);
      firstField_ = true;
      write(i, *this);
      Style::EndRecord(text_, firstField_);
      if (text_.size() >= kBlockBytes) Flush();
    }
  }

  void Int(std::string_view key, std::int64_t value) override {
    Key(key);
    AppendInteger(text_, value);
  }
  void UInt(std::string_view key, std::uint64_t value) override {
    Key(key);
    AppendInteger(text_, value);
  }
  void Float(std::string_view key, float value) override {
    Key(key);
    Style::Float(text_, value);
  }
  void Floats(std::string_view key, std::span<const float> values) override {
    Key(key);
    List(values, [this](float v) { Style::Float(text_, v); });
  }
  void Double(std::string_view key, double value) override {
    Key(key);
    Style::Double(text_, value);
  }
  void Doubles(std::string_view key, std::span<const double> values) override {
    Key(key);
    List(values, [this](double v) { Style::Double(text_, v); });
  }

 private:
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  void Key(std::string_view key) {
    Style::Key(text_, key, firstField_);
    firstField_ = false;
  }
  template <typename T, typename Append>
  void List(std::span<const T> values, Append&& append) {
    if (values.empty()) {
      text_ += Style::kEmptyList;
      return;
    }
    text_ += Style::kOpen;
    for (std::size_t i = 0; i < values.size(); ++i) {
      text_ += i == 0 ? Style::kFirst : Style::kNext;
      append(values[i]);
    }
    text_ += Style::kClose;
  }

  std::ostream& out_;
  std::string text_;
  bool firstField_ = true;
};

}  // namespace

void PrintRecordsAsText(std::size_t count, const RecordWrite& write, std::ostream& out) {
  StyledRecordWriter<TextStyle>(out).Print(count, write);
}

void PrintRecordsAsJson(std::size_t count, const RecordWrite& write, std::ostream& out) {
  StyledRecordWriter<JsonStyle>(out).Print(count, write);
}

}  // namespace hyxel::tool
