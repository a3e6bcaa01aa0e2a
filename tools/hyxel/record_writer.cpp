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

// Shared by both writers: the output block and the separators of a record's fields.
class BufferedWriter : public RecordWriter {
 public:
  explicit BufferedWriter(std::ostream& out) : out_(out) { text_.reserve(kBlockBytes + 4096); }
  ~BufferedWriter() override { Flush(); }
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  void EndRecord() {
    if (text_.size() >= kBlockBytes) Flush();
  }

 protected:
  std::ostream& out_;
  std::string text_;
  bool firstField_ = true;
};

// "key=value key=(a, b, c)", as Inline shows a record.
class TextRecordWriter : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;
  void BeginRecord(std::size_t index) {
    text_ += "  [";
    AppendInteger(text_, index);
    text_ += "] ";
    firstField_ = true;
  }
  void EndRecord() {
    text_ += '\n';
    BufferedWriter::EndRecord();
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
    AppendFloat(value);
  }
  void Floats(std::string_view key, std::span<const float> values) override {
    Key(key);
    List(values, [this](float v) { AppendFloat(v); });
  }
  void Double(std::string_view key, double value) override {
    Key(key);
    text_ += RealText(value);
  }
  void Doubles(std::string_view key, std::span<const double> values) override {
    Key(key);
    List(values, [this](double v) { text_ += RealText(v); });
  }

 private:
  void Key(std::string_view key) {
    if (!firstField_) text_ += ' ';
    firstField_ = false;
    if (PlainKey(key)) {
      text_ += key;
    } else {
      text_ += EscapeControlCharacters(key);
    }
    text_ += '=';
  }
  // A float's shortest digits, as RealText shows the value FloatJson made of it.
  void AppendFloat(float value) {
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view shown(digits, static_cast<std::size_t>(end - digits));
    text_ += shown;
    if (shown.find_first_of(".e") == std::string_view::npos) text_ += ".0";
  }
  template <typename T, typename Append>
  void List(std::span<const T> values, Append&& append) {
    text_ += '(';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text_ += ", ";
      append(values[i]);
    }
    text_ += ')';
  }
};

// A record as dump(2) shows it two levels down in the document.
class JsonRecordWriter : public BufferedWriter {
 public:
  using BufferedWriter::BufferedWriter;
  void BeginRecord(std::size_t index) {
    text_ += index == 0 ? "\n    {" : ",\n    {";
    firstField_ = true;
  }
  void EndRecord() {
    text_ += firstField_ ? "}" : "\n    }";
    BufferedWriter::EndRecord();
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
    AppendFloat(value);
  }
  void Floats(std::string_view key, std::span<const float> values) override {
    Key(key);
    List(values, [this](float v) { AppendFloat(v); });
  }
  void Double(std::string_view key, double value) override {
    Key(key);
    AppendDouble(value);
  }
  void Doubles(std::string_view key, std::span<const double> values) override {
    Key(key);
    List(values, [this](double v) { AppendDouble(v); });
  }

 private:
  void Key(std::string_view key) {
    text_ += firstField_ ? "\n      " : ",\n      ";
    firstField_ = false;
    if (PlainKey(key)) {
      text_ += '"';
      text_ += key;
      text_ += '"';
    } else {
      text_ += Json(ValidUtf8(key)).dump();
    }
    text_ += ": ";
  }
  // As the JSON library writes a double (its digits, its notation), so that the output is
  // the document's to the byte.
  void AppendDouble(double value) {
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    char digits[64];
    text_.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, value));
  }
  // The double FloatJson makes of a float: the one its shortest digits name.
  void AppendFloat(float value) {
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    double asDouble = 0.0;
    std::from_chars(digits, end, asDouble);
    AppendDouble(asDouble);
  }
  template <typename T, typename Append>
  void List(std::span<const T> values, Append&& append) {
    if (values.empty()) {
      text_ += "[]";
      return;
    }
    text_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      text_ += i == 0 ? "\n        " : ",\n        ";
      append(values[i]);
    }
    text_ += "\n      ]";
  }
};

}  // namespace

void PrintRecordsAsText(std::size_t count, const RecordWrite& write, std::ostream& out) {
  TextRecordWriter writer(out);
  for (std::size_t i = 0; i < count; ++i) {
    writer.BeginRecord(i);
    write(i, writer);
    writer.EndRecord();
  }
}

void PrintRecordsAsJson(std::size_t count, const RecordWrite& write, std::ostream& out) {
  JsonRecordWriter writer(out);
  for (std::size_t i = 0; i < count; ++i) {
    writer.BeginRecord(i);
    write(i, writer);
    writer.EndRecord();
  }
}

}  // namespace hyxel::tool
