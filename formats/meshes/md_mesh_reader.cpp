// The mesh handle's read and close of an MD record.

#include "formats/meshes/md_mesh_reader.h"

namespace hyxel {

MdMeshReader::MdMeshReader(std::unique_ptr<MdMeshRecord> record)
    : MeshRecordReader(std::move(record)) {}

MdMeshReader::~MdMeshReader() {
  FreeMdFile(std::move(record_));
}

int MdMeshReader::Read(int facePercent) {
  return ReadMd(record_.get(), facePercent);
}

void MdMeshReader::Close() {
  CloseMdFile(record_.get());
}

}  // namespace hyxel
