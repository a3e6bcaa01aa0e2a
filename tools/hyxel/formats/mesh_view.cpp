// Reading a mesh frame and printing its records for `hyxel`.

#include "tools/hyxel/formats/mesh_view.h"

#include "tools/hyxel/json_text.h"
#include "tools/hyxel/record_writer.h"

namespace hyxel::tool {

// Opens, reads and closes a mesh frame, then adds the fields and the face list that the mesh
// formats have in common. ReadMeshFrameFor has to come first: it sets result.ok and returns the
// handle that AddMeshFaces, and later its stream, read from.
std::unique_ptr<MeshHandle> ReadMeshFrameFor(const std::string& path, std::int32_t type,
                                             const InspectOptions& options, InspectResult& result) {
  auto handle = OpenMeshFile(path, false, type);
  if (handle == nullptr) {
    result.error = "cannot open the file";
    return nullptr;
  }
  if (ReadMeshFrame(handle.get(), options.percent) != 1) {
    // The text is copied before the return destroys the handle it was asked from.
    result.error = std::string(MeshFileError(handle.get()));
    return nullptr;
  }
  // Only the file is finished with here; the handle goes on to serve the counts and faces.
  CloseMeshFile(handle.get());
  result.ok = true;
  return handle;
}

void AddMeshFaces(const MeshHandle& handle, const InspectOptions& options, InspectResult& result) {
  const std::int32_t kept = MeshKeptFaceCount(&handle);
  result.document["keptFaceCount"] = kept;
  result.document["indexCount"] = MeshIndexCount(&handle);
  if (!options.records) return;
  const std::size_t shown = ShownRecords(options, static_cast<std::size_t>(kept));
  result.AddStream("faces", shown, [&handle](std::size_t i, RecordWriter& w) {
    const MeshFace* face = MeshFaceAt(&handle, static_cast<std::int32_t>(i));
    w.Int("a", face->a);
    w.Int("b", face->b);
    w.Int("c", face->c);
  });
}

}  // namespace hyxel::tool
