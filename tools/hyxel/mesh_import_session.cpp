// Playing a mesh sequence through a mesh importer in a headless document.

#include "tools/hyxel/mesh_import_session.h"

#include <algorithm>

#include "formats/meshes/mesh_bin_file.h"
#include "formats/meshes/mesh_handle.h"
#include "host/math.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"
#include "tools/hyxel/file_format.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// The mesh importer's id and its parameter ids. They differ from the particle importer's, even for
// settings with the same role, so the two sets cannot be exchanged.
constexpr std::int32_t kMeshImporter = 1026266;
constexpr std::int32_t kFile = 5002;
constexpr std::int32_t kFrameDigits = 5004;
constexpr std::int32_t kFirstFrame = 5007;
constexpr std::int32_t kLastFrame = 5008;
constexpr std::int32_t kFrameOffset = 5009;
constexpr std::int32_t kReverse = 5013;
constexpr std::int32_t kLoadPercent = 5019;
constexpr std::int32_t kSequenceType = 7000;
constexpr std::int32_t kLoadedFile = 8003;

}  // namespace

// The ".md" extension is enough by itself, while a ".bin" file must also pass IsMeshBinFile, which
// is asked only after the extension matches.
bool IsMeshSequenceFile(const std::string& path) {
  return EndsWith(path, ".md", false) || (EndsWith(path, ".bin", false) && IsMeshBinFile(path));
}

MeshImportSession::MeshImportSession()
    : PluginSession({kMeshImporter, kFile, "the mesh importer"}) {}

std::int32_t MeshImportSession::firstFrame() const {
  return importer_->data().GetInt32(kFirstFrame);
}

std::int32_t MeshImportSession::lastFrame() const {
  return importer_->data().GetInt32(kLastFrame);
}

// Evaluates the document at `frame` first, then measures what the importer built, so the path and
// the geometry come from the same evaluation.
ImportedMesh MeshImportSession::Play(std::int32_t frame) {
  document_->SetFrame(frame);
  document_->Execute();
  ImportedMesh result;
  result.frame = frame;
  result.loadedFile = importer_->data().GetText(kLoadedFile);
  host::Node* built = importer_->cache();
  // Without built geometry, only the frame and the loaded file are filled in.
  if (built == nullptr) return result;
  result.pointCount = static_cast<std::int32_t>(built->points().size());
  result.polygonCount = static_cast<std::int32_t>(built->polygons().size());
  // Points are moved by the node's global matrix before they are measured, so the bounds include
  // its placement in the document.
  const HxMatrix global = built->GlobalMatrix();
  for (std::size_t i = 0; i < built->points().size(); ++i) {
    const HxVector p = host::Transform(global, built->points()[i]);
    // The first point starts both bounds, so no preset value can widen them: x values 5 and 8 give
    // min 5 and max 8, not a min of 0.
    if (i == 0) result.min = result.max = p;
    result.min = {std::min(result.min.x, p.x), std::min(result.min.y, p.y),
                  std::min(result.min.z, p.z)};
    result.max = {std::max(result.max.x, p.x), std::max(result.max.y, p.y),
                  std::max(result.max.z, p.z)};
  }
  for (host::Node* tag : built->Tags()) {
    if (tag->type() == HX_TYPE_TAG_VERTEX_MAP) result.vertexMaps.push_back(tag->name());
    // Holds a fixed text, not the tag's own name as with vertex maps, so several UVW tags leave
    // the same value as one.
    if (tag->type() == HX_TYPE_TAG_UVW) result.uvTag = "HX_Mesh_UV";
  }
  return result;
}

// Works from the parameters alone, without evaluating the document: it splits the path, maps the
// frame, builds the name and then tries the file. An empty answer also covers a path that does not
// split.
std::string MeshImportSession::FrameProblem(std::int32_t frame) const {
  const host::Container& bc = importer_->data();
  FrameSequence sequence;
  sequence.path = bc.GetText(kFile);
  sequence.frameDigits = bc.GetInt32(kFrameDigits);
  sequence.type = bc.GetInt32(kSequenceType);
  if (!SplitSequencePath(sequence)) return {};
  // The `false` stands where the particle session passes its hold-last parameter, so here holding
  // is always off.
  const std::int32_t fileFrame = MapSequenceFrame(
      firstFrame(), lastFrame(), bc.GetInt32(kFrameOffset), bc.GetBool(kReverse), false, frame);
  const std::optional<std::string> name =
      fileFrame < 0 ? std::nullopt : BuildFrameFileName(sequence, fileFrame);
  if (!name) return {};
  // A folder or a device standing as the frame is named as what it is.
  if (const std::string problem = PathProblem(*name); !problem.empty()) {
    return *name + ": " + problem;
  }
  auto handle = OpenMeshFile(*name, false, sequence.type);
  if (handle == nullptr) return *name + ": the file does not open";
  std::string problem;
  // The percentage is a whole number in this container, unlike the particle importer's real value,
  // and is converted for the reader; 100 is the fallback.
  if (ReadMeshFrame(handle.get(), static_cast<float>(bc.GetInt32(kLoadPercent, 100))) != 1) {
    // The message is copied into a string of its own before FreeMesh takes the handle.
    problem = *name + ": " + std::string(MeshFileError(handle.get()));
  }
  FreeMesh(std::move(handle));
  return problem;
}

}  // namespace hyxel::tool
