#pragma once
// The SD side of `hyxel preview`: the SD importer brings a scene into a headless document,
// which is played to a frame and painted through the imported camera.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/polygon_raster.h"
#include "tools/hyxel/preview_image.h"
#include "tools/hyxel/scene_import_session.h"

namespace hyxel::tool {

struct ScenePreviewArguments {
  std::string file;
  std::string library;
  PreviewView view;  // with a camera: that one instead of the scene's
  host::PolygonStyle style = host::PolygonStyle::kShaded;
  std::optional<std::int32_t> frame;
  std::optional<std::pair<std::int32_t, std::int32_t>> frames;
  std::string out;  // with `frames`, '#' marks the frame number
};

struct ScenePicture {
  host::RasterImage image;
  std::size_t polygons = 0;  // painted
  bool throughSceneCamera = false;
};

// Paints every imported object's polygons in its display colour, as the document stands:
// through the scene's camera, exactly as it is turned, unless the view names a camera;
// without either, from a camera that frames the objects.
ScenePicture PaintScene(const SceneImportSession& session, const PreviewView& view,
                        host::PolygonStyle style);

int RunScenePreview(const ScenePreviewArguments& args);

}  // namespace hyxel::tool
