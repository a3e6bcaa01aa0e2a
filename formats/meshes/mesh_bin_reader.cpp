// The mesh handle's read, write and close of a mesh BIN record.

#include "formats/meshes/mesh_bin_reader.h"

namespace hyxel {

MeshBinReader::MeshBinReader(std::unique_ptr<MeshBinRecord> record)
    : MeshRecordReader(std::move(record)) {}

MeshBinReader::~MeshBinReader() {
  FreeMeshBinFile(std::move(record_));
}

int MeshBinReader::Read(int facePercent) {
  return ReadMeshBin(record_.get(), facePercent);
}

int MeshBinReader::Write() {
  return WriteMeshBin(record_.get());
}

void MeshBinReader::Close() {
  CloseMeshBinFile(record_.get());
}

}  // namespace hyxel
