#pragma once
// A headless document in the reference host with one importer object that plays a file
// sequence: the host started with the plug-in library, the object made by its plug-in ID, its
// file parameter set and announced as a user's pick would be, then the user's settings.

#include <cstdint>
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

// Sets one parameter of `node`, a node of plug-in `pluginId` (called `label` in errors), by
// the parameter's ID or symbol in the plug-in's description; false with the reason in
// `error` for an unknown parameter or a value that does not parse as its type.
bool ApplyParameterSetting(host::Host& host, std::int32_t pluginId, const std::string& label,
                           host::Node* node, const ParameterSetting& setting, std::string& error);

// `file` made absolute, or as given when it cannot be.
std::string AbsolutePath(const std::string& file);

// Which importer a session holds.
struct ImporterKind {
  std::int32_t pluginId = 0;
  std::int32_t fileParameter = 0;
  std::string label;  // "the particle importer", as errors name it
};

class PluginSession {
 public:
  explicit PluginSession(ImporterKind kind) : kind_(std::move(kind)) {}

  // Starts the host with the plug-in library; false with the host's reasons in `error`.
  bool Start(const std::string& library, std::string& error);
  // Puts an importer showing `file` into a new document at `fps`, then applies `settings`.
  // False with the reason in `error`: a refused file or setting (`badUsage` tells which).
  bool Open(const std::string& file, std::int32_t fps,
            const std::vector<ParameterSetting>& settings, std::string& error, bool& badUsage);
  // Message box texts shown since the last call.
  std::vector<std::string> TakeMessages();

  // The host, and the document and importer that Open made.
  host::Host& host() { return host_; }
  host::Document& document() { return *document_; }
  host::Node& importer() { return *importer_; }

 protected:
  // A new document at `fps`, made the active one.
  host::Document& NewActiveDocument(std::int32_t fps);

  host::Host host_;
  host::Document* document_ = nullptr;
  host::Node* importer_ = nullptr;

 private:
  ImporterKind kind_;
};

}  // namespace hyxel::tool
