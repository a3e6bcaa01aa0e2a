#pragma once
// The SD side of `hyxel preview`: the SD importer brings a scene into a headless document,
// which is played to a frame and drawn as wireframes through the imported camera.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/rasterizer.h"
#include "tools/hyxel/preview_image.h"
#include "tools/hyxel/scene_import_session.h"

namespace hyxel::tool {

struct ScenePreviewArguments {
  std::string file;
  std::string library;
  PreviewView view;  // with a camera: that one instead of the scene's
  std::optional<std::int32_t> frame;
  std::optional<std::pair<std::int32_t, std::int32_t>> frames;
  std::string out;  // with `frames`, '#' marks the frame number
};

// Draws every imported object's polygon edges (its points when it has no polygons) in its
// display colour, as the document stands. Through the scene's camera, exactly as it is
// turned, unless the view names a camera; without either, framing what was drawn.
host::RasterImage DrawScene(const SceneImportSession& session, const PreviewView& view);

int RunScenePreview(const ScenePreviewArguments& args);

}  // namespace hyxel::tool
