#pragma once
// A headless document with one particle importer in the reference host, played frame by
// frame: what `hyxel import` and `hyxel demo` show of a particle sequence.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace hyxel::tool {

// One importer parameter to set: its ID or symbol ("1059" or "PI_SCALE") and the value as
// text (integers, reals, true/false, "x,y,z" vectors, texts).
struct ParameterSetting {
  std::string parameter;
  std::string value;
};

// What the importer's particle group holds after one evaluation, in host units.
struct ImportedFrame {
  std::int32_t frame = 0;
  std::string loadedFile;  // empty when no frame file was transferred
  std::int32_t particleCount = 0;
  HxVector min{0, 0, 0}, max{0, 0, 0};  // bounds of the positions (zero without particles)
  double meanSpeed = 0.0;
};

// Sets one parameter of `node`, a node of plug-in `pluginId` (called `label` in errors), by
// the parameter's ID or symbol in the plug-in's description; false with the reason in
// `error` for an unknown parameter or a value that does not parse as its type.
bool ApplyParameterSetting(host::Host& host, std::int32_t pluginId, const std::string& label,
                           host::Node* node, const ParameterSetting& setting, std::string& error);

class ImporterSession {
 public:
  // Starts the host with the plug-in library; false with the host's reasons in `error`.
  bool Start(const std::string& library, std::string& error);
  // Puts an importer showing `file` into a new document at `fps`, then applies `settings`.
  // False with the reason in `error`: a refused file or setting (`badUsage` tells which).
  bool Open(const std::string& file, std::int32_t fps,
            const std::vector<ParameterSetting>& settings, std::string& error, bool& badUsage);
  // The sequence's frame range as the importer found it.
  std::int32_t firstFrame() const;
  std::int32_t lastFrame() const;
  // Sets the document to `frame`, evaluates it and reads the group.
  ImportedFrame Play(std::int32_t frame);
  // Why `frame` gave no particles: the file it maps to and what is wrong with it. Empty when
  // the frame lies outside the sequence (there is nothing to load) or its file reads.
  std::string FrameProblem(std::int32_t frame) const;
  // Message box texts shown since the last call.
  std::vector<std::string> TakeMessages();
  // The host and the document the importer lives in (to run commands on it).
  host::Host& host() { return host_; }
  // The document and the importer that Open made.
  host::Document& document() { return *document_; }
  host::Node& importer() { return *importer_; }

 private:
  bool Apply(const ParameterSetting& setting, std::string& error);

  host::Host host_;
  host::Document* document_ = nullptr;
  host::Node* importer_ = nullptr;
};

}  // namespace hyxel::tool
