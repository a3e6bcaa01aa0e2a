#pragma once
// One loaded mesh frame, whichever format it came from: a small interface (counts, faces,
// velocities, path, reason of failure, the format's own record) with one final reader class
// per format beside it, and the free functions through which the frame cache opens, reads,
// closes and frees it and the mesh builder reads it. The free accessors answer zero or null
// for a missing handle, another format or an index out of range.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "formats/meshes/md_mesh_file.h"
#include "formats/meshes/mesh_bin_file.h"
#include "formats/sequence_type.h"

namespace hyxel {

// The record of the format a handle reads, for what only that format stores.
using MeshRecord = std::variant<const MeshBinRecord*, const MdMeshRecord*>;

class MeshHandle {
 public:
  virtual ~MeshHandle() = default;

  virtual std::int32_t Type() const = 0;  // SEQ_MESH_BIN or SEQ_MESH_MD
  // The format's read keeping `facePercent` percent of the faces: 1, or 0 with Error() set.
  virtual int Read(int facePercent) = 0;
  // Writes the frame: 1, or 0 with Error() set. A format without a writer answers 1.
  virtual int Write() { return 1; }
  // Closes the OS file; the loaded data stay.
  virtual void Close() = 0;

  virtual std::int32_t VertexCount() const = 0;
  virtual std::int32_t FileFaceCount() const = 0;  // as stored in the file
  virtual std::int32_t IndexCount() const = 0;     // 3 × kept faces
  virtual std::int32_t KeptFaceCount() const = 0;
  // Null outside the kept faces.
  virtual const MeshFace* Face(std::int32_t index) const = 0;
  // Zero outside the loaded vertices.
  virtual std::array<float, 3> VertexVelocity(std::int32_t index) const = 0;
  virtual const std::string& Path() const = 0;
  virtual const std::string& Error() const = 0;  // empty when nothing failed
  // Never holds a null record.
  virtual MeshRecord Record() const = 0;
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
