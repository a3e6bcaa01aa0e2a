#pragma once
// One loaded mesh frame, whichever format it came from: the frame cache opens, reads,
// closes and frees it; the mesh builder reads it through the accessors below, which answer
// zero or null for a missing handle, another type or an index out of range.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formats/meshes/md_mesh_file.h"
#include "formats/meshes/mesh_bin_file.h"
#include "formats/sequence_type.h"

namespace hyxel {

struct MeshHandle {
  std::int32_t type = SEQ_MESH_BIN;    // SEQ_MESH_BIN or SEQ_MESH_MD
  std::unique_ptr<MeshBinRecord> bin;  // for SEQ_MESH_BIN
  std::unique_ptr<MdMeshRecord> md;    // for SEQ_MESH_MD
};

// Opens a mesh BIN (type 2) or MD (type 4) file. Null for any other type (SEQ_MESH_LWO has
// no reader), when the file does not open, and for MD opened for writing.
std::unique_ptr<MeshHandle> OpenMeshFile(const std::string& path, bool forWriting,
                                         std::int32_t type);

// Reads the frame keeping `percentage` of the faces (truncated toward zero; 100 and up,
// or not a number, keep all). 1 on success, 0 on failure with the reason in
// MeshFileError. A missing handle answers 1 without reading.
int ReadMeshFrame(MeshHandle* handle, float percentage);

// Writes a mesh BIN handle (1 on success, 0 with the reason in MeshFileError); any other
// handle writes nothing and answers 1.
int WriteMeshFile(MeshHandle* handle);

// Closes the OS file; the loaded data stay usable.
void CloseMeshFile(MeshHandle* handle);
void FreeMesh(std::unique_ptr<MeshHandle> handle);

std::int32_t MeshVertexCount(const MeshHandle* handle);
std::int32_t MeshFileFaceCount(const MeshHandle* handle);  // as stored in the file
std::int32_t MeshIndexCount(const MeshHandle* handle);     // 3 × kept faces
std::int32_t MeshKeptFaceCount(const MeshHandle* handle);
const MeshBinVertex* MeshBinVertexAt(const MeshHandle* handle, std::int32_t index);
const MdVertex* MdVertexAt(const MeshHandle* handle, std::int32_t index);
std::array<float, 3> MeshVertexVelocity(const MeshHandle* handle, std::int32_t index);
const MeshFace* MeshFaceAt(const MeshHandle* handle, std::int32_t index);
std::string_view MeshFilePath(const MeshHandle* handle);
std::string_view MeshFileError(const MeshHandle* handle);

}  // namespace hyxel
