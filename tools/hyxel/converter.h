#pragma once
// The output formats of `hyxel convert`. Each converter lives in its own file under
// converters/ and registers itself with HYXEL_REGISTER_CONVERTER; the command picks one by
// the output's extension and the kind of frame the input holds (particles, a mesh), so
// two converters may share an extension (".ply" of particles and of meshes).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hyxel::tool {

struct ConvertOptions {
  float percent = 100.0f;                  // the share of particles (or faces) to convert
  double scale = 1.0;                      // factor on positions
  std::optional<std::int16_t> binVersion;  // --version: the BIN version to write
};

// What one conversion did: the number of items written ("4000 particles") or why it failed.
struct ConvertReport {
  std::uint64_t count = 0;
  std::string unit = "particles";
  std::string error;
};

class FrameConverter {
 public:
  virtual ~FrameConverter() = default;
  // The output extension, lower case and without its dot ("ply").
  virtual std::string_view extension() const = 0;
  // What it writes, for help texts ("binary little-endian PLY, one vertex per particle").
  virtual std::string_view description() const = 0;
  // True when it converts frames of this SequenceType.
  virtual bool Reads(std::int32_t sequenceType) const = 0;
  // Converts one frame file. The output is written through a temporary file and renamed
  // into place, so a failure leaves neither a half file nor a changed old one. False with
  // `report.error` naming the file and the reason ("out.ply: cannot finish writing: No
  // space left on device"). Converters keep no state: frames may convert on several
  // threads at once.
  virtual bool Convert(const std::string& input, std::int32_t sequenceType,
                       const std::string& output, const ConvertOptions& options,
                       ConvertReport& report) const = 0;
};

// converter.Convert, with a failed allocation answered as an error naming the input and
// the output it was converting to, so that it never ends the program unexplained.
bool ConvertFrameFile(const FrameConverter& converter, const std::string& input,
                      std::int32_t sequenceType, const std::string& output,
                      const ConvertOptions& options, ConvertReport& report);

void RegisterConverter(std::unique_ptr<FrameConverter> converter);
const std::vector<std::unique_ptr<FrameConverter>>& RegisteredConverters();

// The converter for `extension` (any case, without the dot) and frames of `sequenceType`;
// null when there is none.
const FrameConverter* FindConverter(std::string_view extension, std::int32_t sequenceType);

template <typename T>
struct ConverterRegistrar {
  ConverterRegistrar() { RegisterConverter(std::make_unique<T>()); }
};

}  // namespace hyxel::tool

#define HYXEL_REGISTER_CONVERTER(Type) \
  static const ::hyxel::tool::ConverterRegistrar<Type> hyxelConverterRegistrar##Type
