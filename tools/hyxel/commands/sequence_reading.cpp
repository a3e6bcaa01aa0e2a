// Reading every frame of a sequence for `hyxel info` and `check`.

#include "tools/hyxel/commands/sequence_reading.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "formats/meshes/mesh_bin_file.h"
#include "sequences/frame_sequence.h"
#include "tools/hyxel/command.h"
#include "tools/hyxel/json_text.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// The sequence type of a picked file, from its extension (which every frame name
// repeats); "bin" files are mesh BIN when they carry its magic.
std::optional<std::int32_t> SequenceTypeOf(const std::string& path) {
  if (EndsWith(path, ".bin", true)) return IsMeshBinFile(path) ? SEQ_MESH_BIN : SEQ_PARTICLE_BIN;
  for (const std::int32_t type : {SEQ_PARTICLE_PXY, SEQ_MESH_LWO, SEQ_MESH_MD, SEQ_PARTICLE_HXC}) {
    if (EndsWith(path, "." + std::string(SequenceExtension(type)), true)) return type;
  }
  return std::nullopt;
}

// The sequence of `picked`, or nullopt after printing why there is none.
std::optional<FrameSequence> FindSequence(const std::string& picked) {
  std::string problem;
  const std::optional<std::int32_t> type = SequenceTypeOf(picked);
  std::error_code error;
  if (!std::filesystem::is_regular_file(picked, error)) {
    problem = "no such file";
  } else if (!type) {
    problem = "not a sequence frame (its extension is not bin, pxy, hxc, md or lwo)";
  } else if (picked.size() > kMaxTextLength) {
    problem = "the path is longer than " + std::to_string(kMaxTextLength) + " characters";
  }
  if (!problem.empty()) {
    std::cerr << "hyxel: " << picked << ": " << problem << "\n";
    return std::nullopt;
  }
  FrameSequence sequence;
  sequence.type = *type;
  SetSequenceFromFile(sequence, picked);
  return sequence;
}

std::string FrameName(const FrameSequence& sequence, std::int32_t frame) {
  return BuildFrameFileName(sequence, frame).value_or("");
}

// A one-line bar on stderr, redrawn in place; silent unless stderr is a terminal.
class ProgressBar {
 public:
  explicit ProgressBar(std::int64_t total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressBar() { Erase(); }

  void Show(std::int64_t done) {
    if (!shown_) return;
    drawn_ = true;
    constexpr int kWidth = 40;
    const auto filled = static_cast<int>(total_ > 0 ? done * kWidth / total_ : kWidth);
    std::cerr << "\rchecking [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << done << "/"
              << total_ << std::flush;
  }
  // Clears the bar so that a message can take the line.
  void Erase() {
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  std::int64_t total_;
  bool shown_;
  bool drawn_ = false;
};

}  // namespace

int ShowSequence(const std::string& picked, bool json) {
  const std::optional<FrameSequence> sequence = FindSequence(picked);
  if (!sequence) return kExitBadInput;
  const FrameSequence& s = *sequence;
  const Json document = {{"file", picked},
                         {"type", s.type},
                         {"extension", std::string(SequenceExtension(s.type))},
                         {"folder", s.folder},
                         {"prefix", s.prefix},
                         {"frameDigits", s.frameDigits},
                         {"firstFrame", s.firstFrame},
                         {"lastFrame", s.lastFrame},
                         {"frameCount", std::int64_t{s.lastFrame} - s.firstFrame + 1},
                         {"firstFile", FrameName(s, s.firstFrame)},
                         {"lastFile", FrameName(s, s.lastFrame)}};
  if (json) {
    std::cout << document.dump(2) << "\n";
  } else {
    PrintAsText(document, std::cout);
  }
  return kExitOk;
}

int CheckSequence(const std::string& picked, const InspectOptions& options) {
  const std::optional<FrameSequence> sequence = FindSequence(picked);
  if (!sequence) return -1;
  std::string error;
  const FileFormat* expected = DetectFormat(picked, error);
  if (expected == nullptr) {
    std::cerr << "hyxel: " << picked << ": " << error << "\n";
    return -1;
  }
  const FrameSequence& s = *sequence;
  const std::int64_t total = std::int64_t{s.lastFrame} - s.firstFrame + 1;
  ProgressBar bar(total);
  int bad = 0;
  const auto report = [&](const std::string& path, const std::string& problem) {
    bar.Erase();
    std::cerr << "hyxel: " << path << ": " << problem << "\n";
    ++bad;
  };
  for (std::int64_t frame = s.firstFrame; frame <= s.lastFrame; ++frame) {
    bar.Show(frame - s.firstFrame);
    const std::string path = FrameName(s, static_cast<std::int32_t>(frame));
    const FileFormat* format = path.empty() ? nullptr : DetectFormat(path, error);
    if (format == nullptr) {
      report(path, "frame " + std::to_string(frame) + " is missing or unreadable: " + error);
    } else if (format != expected) {
      report(path, "frame " + std::to_string(frame) + " is a " + std::string(format->name()) +
                       " file, not " + std::string(expected->name()));
    } else if (InspectResult result = format->Inspect(path, options); !result.ok) {
      report(path, std::string(format->name()) + ": " + result.error);
    }
  }
  bar.Erase();
  std::cout << s.folder << s.prefix << ": frames " << s.firstFrame << " to " << s.lastFrame << ", "
            << total - bad << " good, " << bad << " bad\n";
  return bad;
}

}  // namespace hyxel::tool
