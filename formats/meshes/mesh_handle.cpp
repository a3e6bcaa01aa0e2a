// The mesh handle's open, read, close and free over the BIN and MD records.

#include "formats/meshes/mesh_handle.h"

#include <vector>

#include "formats/meshes/mesh_reading.h"

namespace hyxel {

namespace {

template <typename T>
const T* At(const std::vector<T>& items, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return &items[static_cast<std::size_t>(index)];
}

// Calls `read` with the handle's record, whichever format it holds, or answers `none`.
template <typename Result, typename Read>
Result Visit(const MeshHandle* handle, Result none, Read&& read) {
  if (handle == nullptr) return none;
  if (handle->type == SEQ_MESH_BIN && handle->bin) return read(*handle->bin);
  if (handle->type == SEQ_MESH_MD && handle->md) return read(*handle->md);
  return none;
}

}  // namespace

std::unique_ptr<MeshHandle> OpenMeshFile(const std::string& path, bool forWriting,
                                         std::int32_t type) {
  auto handle = std::make_unique<MeshHandle>();
  handle->type = type;
  if (type == SEQ_MESH_BIN) {
    handle->bin = OpenMeshBinFile(path, forWriting);
    if (handle->bin) return handle;
  } else if (type == SEQ_MESH_MD) {
    handle->md = OpenMdFile(path, forWriting);
    if (handle->md) return handle;
  }
  return nullptr;
}

int ReadMeshFrame(MeshHandle* handle, float percentage) {
  if (handle == nullptr) return 1;
  const int faces = FacePercentage(percentage);
  if (handle->type == SEQ_MESH_BIN) return ReadMeshBin(handle->bin.get(), faces);
  if (handle->type == SEQ_MESH_MD) return ReadMd(handle->md.get(), faces);
  return 1;
}

int WriteMeshFile(MeshHandle* handle) {
  if (handle == nullptr || handle->type != SEQ_MESH_BIN) return 1;
  return WriteMeshBin(handle->bin.get());
}

void CloseMeshFile(MeshHandle* handle) {
  if (handle == nullptr) return;
  CloseMeshBinFile(handle->bin.get());
  CloseMdFile(handle->md.get());
}

void FreeMesh(std::unique_ptr<MeshHandle> handle) {
  if (handle == nullptr) return;
  FreeMeshBinFile(std::move(handle->bin));
  FreeMdFile(std::move(handle->md));
}

std::int32_t MeshVertexCount(const MeshHandle* handle) {
  return Visit(handle, 0, [](const auto& r) { return r.vertexCount; });
}

std::int32_t MeshFileFaceCount(const MeshHandle* handle) {
  return Visit(handle, 0, [](const auto& r) { return r.faceCount; });
}

std::int32_t MeshIndexCount(const MeshHandle* handle) {
  return Visit(handle, 0, [](const auto& r) { return r.indexCount; });
}

std::int32_t MeshKeptFaceCount(const MeshHandle* handle) {
  return Visit(handle, 0, [](const auto& r) { return r.keptFaceCount; });
}

const MeshBinVertex* MeshBinVertexAt(const MeshHandle* handle, std::int32_t index) {
  if (handle == nullptr || handle->type != SEQ_MESH_BIN || !handle->bin) return nullptr;
  return At(handle->bin->vertices, index);
}

const MdVertex* MdVertexAt(const MeshHandle* handle, std::int32_t index) {
  if (handle == nullptr || handle->type != SEQ_MESH_MD || !handle->md) return nullptr;
  return At(handle->md->vertices, index);
}

std::array<float, 3> MeshVertexVelocity(const MeshHandle* handle, std::int32_t index) {
  const float* velocity = nullptr;
  if (const MeshBinVertex* vertex = MeshBinVertexAt(handle, index)) velocity = vertex->velocity;
  if (const MdVertex* vertex = MdVertexAt(handle, index)) velocity = vertex->velocity;
  if (velocity == nullptr) return {};
  return {velocity[0], velocity[1], velocity[2]};
}

const MeshFace* MeshFaceAt(const MeshHandle* handle, std::int32_t index) {
  return Visit<const MeshFace*>(handle, nullptr, [&](const auto& r) { return At(r.faces, index); });
}

std::string_view MeshFilePath(const MeshHandle* handle) {
  return Visit<std::string_view>(handle, {},
                                 [](const auto& r) { return std::string_view(r.path); });
}

std::string_view MeshFileError(const MeshHandle* handle) {
  return Visit<std::string_view>(handle, {},
                                 [](const auto& r) { return std::string_view(r.error); });
}

}  // namespace hyxel
