#pragma once
// A headless document with one particle importer in the reference host, played frame by
// frame: what `hyxel import` and `hyxel demo` show of a particle sequence.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/hyxel/plugin_session.h"

namespace hyxel::tool {

// What the importer's particle group holds after one evaluation, in host units.
struct ImportedFrame {
  std::int32_t frame = 0;
  std::string loadedFile;  // empty when no frame file was transferred
  std::int32_t particleCount = 0;
  HxVector min{0, 0, 0}, max{0, 0, 0};  // bounds of the positions (zero without particles)
  double meanSpeed = 0.0;
};

class ImporterSession : public PluginSession {
 public:
  ImporterSession();
  // The sequence's frame range as the importer found it.
  std::int32_t firstFrame() const;
  std::int32_t lastFrame() const;
  // Sets the document to `frame`, evaluates it and reads the group.
  ImportedFrame Play(std::int32_t frame);
  // Whether Play measures the mean speed too (it does unless told otherwise).
  void MeasureSpeeds(bool measure) { wantSpeeds_ = measure; }
  // Why `frame` gave no particles: the file it maps to and what is wrong with it. Empty when
  // the frame lies outside the sequence (there is nothing to load) or its file reads.
  std::string FrameProblem(std::int32_t frame) const;

 private:
  bool wantSpeeds_ = true;
};

}  // namespace hyxel::tool
