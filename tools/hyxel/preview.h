#pragma once
// The particle side of `hyxel preview` and `hyxel demo`: an importer in a headless document
// set to show a sequence with a display mode and a colouring property, and one PNG per frame
// of what it draws.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hyxel/importer_session.h"
#include "tools/hyxel/preview_image.h"

namespace hyxel::tool {

struct PreviewRequest {
  PreviewView view;
  std::int32_t display = 1;                // the importer's display: 1 points, 2 circles, 3 box
  std::int32_t property = 0;               // the colouring property code, 0 for none
  std::vector<ParameterSetting> settings;  // applied after the display and colour
};

struct PreviewResult {
  bool ok = false;
  std::string error;  // why no image was written
  std::int32_t particleCount = 0;
  double min = 0.0, max = 0.0;        // the colour range the legend shows
  std::vector<std::string> problems;  // why the frame had no particles, when it did not load
  bool skipped = false;               // the frame's file does not read: `out` was left as it was
};

// "points", "circles", "box" to the importer's display values 1 to 3.
bool ParseDisplayName(const std::string& text, std::int32_t& display);
// "none", a property name or its code 1 to 14.
bool ParsePropertyName(const std::string& text, std::int32_t& code);
std::string PropertyName(std::int32_t code);
std::string PropertyNames();  // the names, comma separated
// The pattern with its run of '#' replaced by the frame number padded to the run's length.
std::string FramePath(const std::string& pattern, std::int32_t frame);

// Opens `file` in the session with the request's display, colour and settings.
bool OpenParticlePreview(ImporterSession& session, const std::string& file, std::int32_t fps,
                         const PreviewRequest& request, std::string& error, bool& badUsage);
// Plays `frame`, draws the document and writes the image with its legend to `out`.
PreviewResult WriteParticlePreview(ImporterSession& session, std::int32_t frame,
                                   const PreviewRequest& request, const std::string& out);

}  // namespace hyxel::tool
