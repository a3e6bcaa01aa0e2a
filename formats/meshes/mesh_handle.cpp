// Opening a mesh frame by type, and the free functions over the mesh handle.

#include "formats/meshes/mesh_handle.h"

#include "formats/meshes/md_mesh_reader.h"
#include "formats/meshes/mesh_bin_reader.h"
#include "formats/meshes/mesh_reading.h"

namespace hyxel {

namespace {

// Wraps a format's opened record in its reader, or answers null when it did not open.
template <typename Reader, typename Record>
std::unique_ptr<MeshHandle> Wrap(std::unique_ptr<Record> record) {
  // Keeps a failed open from becoming a handle around a null record, so callers only need to test
  // the handle.
  if (record == nullptr) return nullptr;
  return std::make_unique<Reader>(std::move(record));
}

// The vertex of `index` in a handle of the record type `Record`, or null.
template <typename Record>
const auto* VertexOf(const MeshHandle* handle, std::int32_t index) {
  using Vertex = typename decltype(Record::vertices)::value_type;
  // The return type is deduced, so every return has to give the same pointer type; a bare nullptr
  // would not compile here.
  if (handle == nullptr) return static_cast<const Vertex*>(nullptr);
  const MeshRecord record = handle->Record();
  // Null when the handle holds a record of another format, so asking a BIN mesh for an MD vertex
  // answers null instead of misreading memory.
  const auto* held = std::get_if<const Record*>(&record);
  if (held == nullptr || index < 0 || static_cast<std::size_t>(index) >= (*held)->vertices.size())
    return static_cast<const Vertex*>(nullptr);
  // Points into the record's own vector, not the local variant, so it outlives this call but not
  // the next read or the freeing of the handle.
  return &(*held)->vertices[static_cast<std::size_t>(index)];
}

}  // namespace

std::unique_ptr<MeshHandle> OpenMeshFile(const std::string& path, bool forWriting,
                                         std::int32_t type) {
  // The caller's `type` alone picks the format; the file's magic is not looked at until the read.
  // An MD file opened for writing gives null, as does an unlisted type.
  switch (type) {
    case SEQ_MESH_BIN:
      return Wrap<MeshBinReader>(OpenMeshBinFile(path, forWriting));
    case SEQ_MESH_MD:
      return Wrap<MdMeshReader>(OpenMdFile(path, forWriting));
    default:
      return nullptr;
  }
}

int ReadMeshFrame(MeshHandle* handle, float percentage) {
  // A null handle answers 1, the same as a successful read, unlike ReadMd and ReadMeshBin, which
  // answer 0 for a null record.
  return handle != nullptr ? handle->Read(FacePercentage(percentage)) : 1;
}

int WriteMeshFile(MeshHandle* handle) {
  // Here too a null handle answers 1, so the result alone does not show that a file was written.
  return handle != nullptr ? handle->Write() : 1;
}

void CloseMeshFile(MeshHandle* handle) {
  if (handle != nullptr) handle->Close();
}

void FreeMesh(std::unique_ptr<MeshHandle> handle) {
  handle.reset();  // each reader frees its record with its format's free
}

std::int32_t MeshVertexCount(const MeshHandle* handle) {
  return handle != nullptr ? handle->VertexCount() : 0;
}

std::int32_t MeshFileFaceCount(const MeshHandle* handle) {
  return handle != nullptr ? handle->FileFaceCount() : 0;
}

std::int32_t MeshIndexCount(const MeshHandle* handle) {
  return handle != nullptr ? handle->IndexCount() : 0;
}

std::int32_t MeshKeptFaceCount(const MeshHandle* handle) {
  return handle != nullptr ? handle->KeptFaceCount() : 0;
}

const MeshBinVertex* MeshBinVertexAt(const MeshHandle* handle, std::int32_t index) {
  return VertexOf<MeshBinRecord>(handle, index);
}

const MdVertex* MdVertexAt(const MeshHandle* handle, std::int32_t index) {
  return VertexOf<MdMeshRecord>(handle, index);
}

std::array<float, 3> MeshVertexVelocity(const MeshHandle* handle, std::int32_t index) {
  // A null handle gives zeros, which look the same as a vertex at rest.
  return handle != nullptr ? handle->VertexVelocity(index) : std::array<float, 3>{};
}

const MeshFace* MeshFaceAt(const MeshHandle* handle, std::int32_t index) {
  return handle != nullptr ? handle->Face(index) : nullptr;
}

std::string_view MeshFilePath(const MeshHandle* handle) {
  return handle != nullptr ? std::string_view(handle->Path()) : std::string_view();
}

std::string_view MeshFileError(const MeshHandle* handle) {
  // Empty for a null handle, so an empty text does not prove that a read took place.
  return handle != nullptr ? std::string_view(handle->Error()) : std::string_view();
}

}  // namespace hyxel
