#pragma once
// The mesh handle over a mesh BIN frame, the one mesh format that is also written.

#include <memory>

#include "formats/meshes/mesh_bin_file.h"
#include "formats/meshes/mesh_record_reader.h"

namespace hyxel {

class MeshBinReader final : public MeshRecordReader<MeshBinRecord> {
 public:
  explicit MeshBinReader(std::unique_ptr<MeshBinRecord> record);
  ~MeshBinReader() override;

  std::int32_t Type() const override { return SEQ_MESH_BIN; }
  int Read(int facePercent) override;
  int Write() override;
  void Close() override;

  // The record a writer fills before Write.
  MeshBinRecord& record() { return *record_; }
  using MeshRecordReader::record;
};

}  // namespace hyxel
