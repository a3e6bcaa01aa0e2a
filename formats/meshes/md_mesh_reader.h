#pragma once
// The mesh handle over an MD mesh frame (read only).

#include <memory>

#include "formats/meshes/md_mesh_file.h"
#include "formats/meshes/mesh_record_reader.h"

namespace hyxel {

class MdMeshReader final : public MeshRecordReader<MdMeshRecord> {
 public:
  explicit MdMeshReader(std::unique_ptr<MdMeshRecord> record);
  ~MdMeshReader() override;

  std::int32_t Type() const override { return SEQ_MESH_MD; }
  int Read(int facePercent) override;
  void Close() override;
};

}  // namespace hyxel
