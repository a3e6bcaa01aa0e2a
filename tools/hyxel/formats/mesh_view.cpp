// Reading a mesh frame and printing its records for `hyxel`.

#include "tools/hyxel/formats/mesh_view.h"

#include "tools/hyxel/json_text.h"

namespace hyxel::tool {

std::unique_ptr<MeshHandle> ReadMeshFrameFor(const std::string& path, std::int32_t type,
                                             const InspectOptions& options, InspectResult& result) {
  auto handle = OpenMeshFile(path, false, type);
  if (handle == nullptr) {
    result.error = "cannot open the file";
    return nullptr;
  }
  // Only a return value of 1 counts as success. The error text is copied into a std::string
  // because the handle it is asked from is destroyed on return.
  if (ReadMeshFrame(handle.get(), options.percent) != 1) {
    result.error = std::string(MeshFileError(handle.get()));
    return nullptr;
  }
  // Closes the file but returns the handle: callers go on to read the record and the faces from
  // it, so the loaded frame has to outlast this call.
  CloseMeshFile(handle.get());
  result.ok = true;
  return handle;
}

void AddMeshFaces(const MeshHandle& handle, const InspectOptions& options, Json& document) {
  // The number of faces kept by the read, which `options.percent` can make smaller than the
  // "faceCount" of the header. It also bounds the loop below, so MeshFaceAt is asked only for kept
  // faces.
  const std::int32_t kept = MeshKeptFaceCount(&handle);
  document["keptFaceCount"] = kept;
  document["indexCount"] = MeshIndexCount(&handle);
  // Without records the "faces" key is absent, which differs from the empty array of a dump that
  // shows no faces.
  if (!options.records) return;
  Json faces = Json::array();
  const std::size_t shown = ShownRecords(options, static_cast<std::size_t>(kept));
  for (std::size_t i = 0; i < shown; ++i) {
    const MeshFace* face = MeshFaceAt(&handle, static_cast<std::int32_t>(i));
    faces.push_back({{"a", face->a}, {"b", face->b}, {"c", face->c}});
  }
  document["faces"] = std::move(faces);
}

}  // namespace hyxel::tool
