#pragma once
// hyxel import of an SD scene: the SD importer brings the file into a headless document and
// the scene is played frame by frame.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace hyxel::tool {

struct SceneImportArguments {
  std::string file;
  std::string library;  // the plug-in library to load
  std::optional<std::pair<std::int32_t, std::int32_t>> frames;
  bool camera = false;     // only the camera (with --objects: both, as without either)
  bool objects = false;    // only the objects
  bool noUv = false;       // no texture coordinates and no texture materials
  bool materials = false;  // also list the materials the import made
  bool bake = false;       // the animation objects bake keys; their counts are printed
  bool json = false;
};

bool IsSceneFile(const std::string& path);
int RunSceneImport(const SceneImportArguments& args);

}  // namespace hyxel::tool
