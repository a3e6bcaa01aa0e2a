#pragma once
// The part of the mesh handle both mesh formats share: the format's record holds the counts,
// the loaded vertices (each with a velocity) and the kept faces under the same names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/meshes/mesh_handle.h"

namespace hyxel {

template <typename File>
class MeshRecordReader : public MeshHandle {
 public:
  std::int32_t VertexCount() const final { return record_->vertexCount; }
  std::int32_t FileFaceCount() const final { return record_->faceCount; }
  std::int32_t IndexCount() const final { return record_->indexCount; }
  std::int32_t KeptFaceCount() const final { return record_->keptFaceCount; }
  const MeshFace* Face(std::int32_t index) const final { return At(record_->faces, index); }
  std::array<float, 3> VertexVelocity(std::int32_t index) const final {
    const auto* vertex = At(record_->vertices, index);
    if (vertex == nullptr) return {};
    return {vertex->velocity[0], vertex->velocity[1], vertex->velocity[2]};
  }
  const std::string& Path() const final { return record_->path; }
  const std::string& Error() const final { return record_->error; }
  MeshRecord Record() const final { return record_.get(); }

  const File& record() const { return *record_; }

 protected:
  explicit MeshRecordReader(std::unique_ptr<File> record) : record_(std::move(record)) {}

  template <typename T>
  static const T* At(const std::vector<T>& items, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
  }

  std::unique_ptr<File> record_;
};

}  // namespace hyxel
