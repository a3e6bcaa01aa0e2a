/*
 * Turns a list of export items into one SD file and supplies the helpers that prepare those items.
 * MakeExportItem fixes an item's name, path hash and counts; ExportSDFile derives the file's
 * offsets from them, writes the headers with each object's geometry, then steps the document
 * through the sampled frames and writes one block for each. Within a frame the items are matched
 * by path hash to sources collected from a fresh polygonized copy. The flag `written` carries the
 * first failure forward: later writes are skipped, yet the document time is still restored before
 * the function returns.
 */
#include "source/sd/sd_export.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_version.h"
#include "formats/sd/sd_write.h"
#include "plugin/export_frames.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

constexpr double kToFile = 0.01;  // host units to simulator units
constexpr float kVersion = 6.0f;

// The points and polygons of an item at one frame: its object's (a mesh importer's built
// object) or its group's merged ones.
struct Geometry {
  std::vector<HostVector> points;
  std::vector<HxPolygon> polygons;
};

// Copies the points and polygons into vectors of its own, so the result stays valid after the node
// or group it came from is evaluated again.
Geometry GeometryOf(ExportSource& source) {
  Geometry g;
  if (source.group) {
    g.points = source.group->MergedPoints();
    g.polygons = source.group->MergedPolygons();
  } else {
    HostNode node = GeometryNode(source.object);
    auto points = node.GetPoints();
    auto polygons = node.GetPolygons();
    g.points.assign(points.begin(), points.end());
    g.polygons.assign(polygons.begin(), polygons.end());
  }
  return g;
}

void Store(float (&to)[3], const HostVector& v) {
  to[0] = static_cast<float>(v.x);
  to[1] = static_cast<float>(v.y);
  to[2] = static_cast<float>(v.z);
}

// The global matrix of `node` with the user scale F on the axes and G F on the offset.
HostMatrix ScaledMatrix(const HostNode& node, double scale) {
  // A source without a node gets a default matrix, which the scale below still applies to.
  HostMatrix m = node ? node.GetMg() : HostMatrix();
  if (scale != 1.0) {
    m.v1 = m.v1 * scale;
    m.v2 = m.v2 * scale;
    m.v3 = m.v3 * scale;
  }
  // The offset takes both factors, the axes only the user scale. With a scale of 2 an offset of
  // 500 becomes 500 * 0.02 = 10 while the axes double in length; a scale of 100 makes the product
  // 1 and leaves the offset as it is.
  if (kToFile * scale != 1.0) m.off = m.off * (kToFile * scale);
  return m;
}

// Writes header, vertices and faces object by object, in the order of the items, which is also the
// order of the records in each frame block. The vertices here are the node's own points times
// 0.01; the user scale is left to the matrices of the frames.
bool WriteObjectHeaders(SDFile& file, std::vector<SDExportItem>& items) {
  for (SDExportItem& item : items) {
    SDObjectHeader& header = file.objectHeader;
    // The record is shared by all items, so it is cleared first and nothing of the previous object
    // remains in it.
    header = SDObjectHeader();
    header.vertexAnimated = item.vertexMode ? 1 : 0;
    const HostNode node = item.source->node();
    Store(header.colour, node ? node.Container().GetVector(HX_OBJECT_COLOR) : HostVector());
    if (!node) header.colour[0] = header.colour[1] = header.colour[2] = 0.0f;
    header.name = item.name;
    header.texturePath = item.texturePath;
    header.vertexCount = item.vertexCount;
    header.triangleCount = item.triangleCount;
    if (!WriteSDObjectHeader(file, header)) return false;
    Geometry g = GeometryOf(*item.source);
    std::vector<float> vertices;
    vertices.reserve(g.points.size() * 3);
    for (const HostVector& p : g.points) {
      for (double c : {p.x, p.y, p.z}) vertices.push_back(static_cast<float>(c * kToFile));
    }
    if (!WriteSDVertices(file, vertices)) return false;
    // Corners of each polygon from the UVW tag with v as 1 - v; polygons past the tag's end
    // have none (zeros).
    HostNode uvwTag = GeometryNode(node).GetTag(HX_TYPE_TAG_UVW);
    std::span<HostVector> uvw = uvwTag ? uvwTag.GetUvwData() : std::span<HostVector>();
    for (std::size_t i = 0; i < g.polygons.size(); ++i) {
      const HxPolygon& p = g.polygons[i];
      // The tag holds four entries for each polygon, so polygon i needs entries 4 i to 4 i + 3. A
      // tag of 8 entries covers polygons 0 and 1; polygon 2 would need 12 and is written without
      // coordinates.
      const bool hasUvw = (i + 1) * 4 <= uvw.size();
      auto face = [&](int a, int b, int c, const int corners[3]) {
        SDFace f;
        f.a = a;
        f.b = b;
        f.c = c;
        if (hasUvw) {
          for (int k = 0; k < 3; ++k) {
            const HostVector& t = uvw[i * 4 + static_cast<std::size_t>(corners[k])];
            f.uvw[3 * k] = static_cast<float>(t.x);
            f.uvw[3 * k + 1] = static_cast<float>(1.0 - t.y);
            f.uvw[3 * k + 2] = static_cast<float>(t.z);
          }
        }
        return WriteSDFace(file, f);
      };
      // Corner numbers within a polygon's four UVW entries, matching the vertex order of the two
      // triangles written below: a, b, c and a, c, d.
      static const int kFirst[3] = {0, 1, 2};
      static const int kSecond[3] = {0, 2, 3};
      if (!face(p.a, p.b, p.c, kFirst)) return false;
      // A polygon with c equal to d is a triangle and gives one face. This test has to agree with
      // the one in MakeExportItem, because the triangle count in the header was taken there.
      if (p.c != p.d && !face(p.a, p.c, p.d, kSecond)) return false;
    }
  }
  return true;
}

bool WriteCameraHeader(SDFile& file, const HostNode& camera) {
  const HostContainer data = camera.Container();
  const double focal = data.GetReal(HX_CAMERA_FOCAL_LENGTH, 36.0);
  const double aperture = data.GetReal(HX_CAMERA_APERTURE_WIDTH, 36.0);
  // The field of view is in radians: a focal length of 36 with an aperture of 36 gives 2 *
  // atan(0.5), about 0.927. A focal length of zero or less is written as 0 instead of dividing by
  // it.
  file.cameraHeader.fieldOfView =
      static_cast<float>(focal > 0.0 ? 2.0 * std::atan(aperture / (2.0 * focal)) : 0.0);
  // A disabled clipping plane gets a fixed distance that is already in file units, so only the
  // camera's own distances are multiplied by 0.01.
  file.cameraHeader.nearClip = static_cast<float>(data.GetBool(HX_CAMERA_NEAR_CLIP_ENABLED)
                                                      ? data.GetReal(HX_CAMERA_NEAR_CLIP) * kToFile
                                                      : 0.0001);
  file.cameraHeader.farClip = static_cast<float>(data.GetBool(HX_CAMERA_FAR_CLIP_ENABLED)
                                                     ? data.GetReal(HX_CAMERA_FAR_CLIP) * kToFile
                                                     : 10000.0);
  Store(file.cameraHeader.up, camera.GetMg().v2);
  return WriteSDCameraHeader(file) == 1;
}

bool WriteCameraFrame(SDFile& file, const HostNode& camera, double scale) {
  const HostMatrix m = ScaledMatrix(camera, scale);
  SDCameraFrame& frame = file.cameraFrame;
  // The first and third axes are negated; the SD importer negates them again when it reads a
  // camera. The offset goes into the fourth column of each row, unlike in the object records,
  // where it is a row of its own.
  const HostVector rows[3] = {m.v1 * -1.0, m.v2, m.v3 * -1.0};
  const double offsets[3] = {m.off.x, m.off.y, m.off.z};
  for (int r = 0; r < 3; ++r) {
    frame.matrix[4 * r] = static_cast<float>(rows[r].x);
    frame.matrix[4 * r + 1] = static_cast<float>(rows[r].y);
    frame.matrix[4 * r + 2] = static_cast<float>(rows[r].z);
    frame.matrix[4 * r + 3] = static_cast<float>(offsets[r]);
  }
  frame.matrix[12] = frame.matrix[13] = frame.matrix[14] = 0.0f;
  frame.matrix[15] = 1.0f;
  Store(frame.position, m.off);
  Store(frame.target, m.off + m.v3);
  Store(frame.up, m.v2);
  // The rotation is in radians and 0.3183... is 1 / pi, so the roll is written in degrees with its
  // sign turned: pi / 2 becomes -90.
  frame.roll = static_cast<float>(-(camera.GetRotation().z * 180.0 * 0.3183098861837907));
  return WriteSDCameraFrame(file) == 1;
}

// The item's source in this frame's fresh sources (by path hash), or its own.
ExportSource& FreshSource(SDExportItem& item, ExportSources& fresh) {
  // The first source with the same hash wins. An item that is not found this frame falls back to
  // the source it was made from.
  for (auto& source : fresh) {
    if (ObjectPathHash(source->node()) == item.pathHash) return *source;
  }
  return *item.source;
}

bool FileExists(const std::string& path) {
  // The error code form reports a failure without throwing; a path that can't be examined counts
  // as no file.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string TexturePathOf(const HostNode& node, const HostDocument& document) {
  HostTag tag = node ? node.GetTag(HX_TYPE_TAG_TEXTURE) : HostTag();
  const HostNode material = tag ? tag.Container().GetLink(HX_TEXTURE_TAG_MATERIAL) : HostNode();
  const std::string name =
      material ? material.Container().GetText(HX_MATERIAL_COLOR_TEXTURE) : std::string();
  if (name.empty()) return {};
  // Where a relative texture is looked for: beside the document, then in its "tex" folder;
  // when it is in neither, the path beside the document.
  const std::string folder = document ? document.GetFolder() : std::string();
  const std::optional<std::string> beside = JoinPath(name, folder);
  // The search ends here when there is no folder to look in, when joining failed (an empty path is
  // returned), when joining left the name unchanged, or when the file is there.
  if (folder.empty() || !beside || *beside == name || FileExists(*beside)) {
    return beside.value_or(std::string());
  }
  const std::optional<std::string> inTex = JoinPath(name, folder + "/tex");
  return inTex && FileExists(*inTex) ? *inTex : *beside;
}

HostNode GeometryNode(const HostNode& node) {
  // An importer without a built cache is returned itself, so callers get a null handle only for a
  // null node.
  if (node && node.GetType() == kMeshImporterType && node.GetCache()) return node.GetCache();
  return node;
}

SDExportItem MakeExportItem(ExportSource& source, const std::string& name, bool vertexMode) {
  SDExportItem item;
  item.source = &source;
  item.name = name;
  item.pathHash = ObjectPathHash(source.node());
  item.vertexMode = vertexMode;
  const Geometry g = GeometryOf(source);
  item.vertexCount = static_cast<std::int32_t>(g.points.size());
  // A quad counts as two triangles, so a cube of 6 quads gives 12. Both counts are kept for the
  // whole export, as the header and the block size are computed from them.
  for (const HxPolygon& p : g.polygons) item.triangleCount += p.c != p.d ? 2 : 1;
  item.texturePath = TexturePathOf(source.node(), HostDocument::Active());
  return item;
}

std::string ExportSDFile(HostDocument document, std::vector<SDExportItem>& items,
                         const SDExportSettings& settings,
                         const std::function<void(const std::string&)>& status) {
  std::string error;
  std::unique_ptr<SDFile> file = OpenSDFile(settings.path, true, &error);
  if (!file) return "Could not open file to write: " + settings.path;
  const FrameSteps frames = ExportFrames(settings.start, settings.end, settings.step);
  const bool camera = static_cast<bool>(settings.camera);
  const HostTime remembered = document.GetTime();
  const std::int32_t fps = document.GetFps();

  status("Write header");
  SDHeader& header = file->header;
  header = SDHeader();
  header.sceneName = document.GetName();
  header.version = kVersion;
  header.objectCount = static_cast<std::int32_t>(items.size());
  // The headers are written before any frame, so the position of the first block and the size of a
  // block are worked out from the counts. One object named "Box" with 8 vertices, 12 triangles, no
  // texture and no camera gives 83 + 29 + 3 + 96 + 768 = 979 for the offset and 4 + 172 + 3 = 179
  // for the block, or 275 in vertex mode.
  std::int64_t offset = 83 + 29 * static_cast<std::int64_t>(items.size()) + (camera ? 24 : 0);
  std::int64_t block = 4 + (camera ? 104 : 0);
  for (const SDExportItem& item : items) {
    offset += static_cast<std::int64_t>(item.name.size() + item.texturePath.size()) +
              12 * static_cast<std::int64_t>(item.vertexCount) +
              64 * static_cast<std::int64_t>(item.triangleCount);
    block += 172 + static_cast<std::int64_t>(item.name.size()) +
             (item.vertexMode ? 12 * static_cast<std::int64_t>(item.vertexCount) : 0);
  }
  header.firstFrameOffset = static_cast<std::int32_t>(offset);
  header.frameBlockSize = static_cast<std::int32_t>(block);  // the real size of a block
  header.hasCamera = camera ? 1 : 0;
  header.axisMode = 6;
  header.firstFrame = settings.start;
  // The range counts blocks, not host frames: three frames sampled from frame 10 on give 10 to 12,
  // whatever the step.
  header.lastFrame = settings.start + static_cast<std::int32_t>(frames.size()) - 1;
  bool written = WriteSDHeader(*file) == 1;
  for (const SDExportItem& item : items) status("Write " + item.name + " header");
  written = written && WriteObjectHeaders(*file, items);
  if (written && camera) {
    status("Export camera " + settings.camera.GetName());
    written = WriteCameraHeader(*file, settings.camera);
  }

  std::string stopped;
  const double scale = settings.scale;
  std::int32_t n = 0;
  for (std::int64_t f : frames) {
    if (!written) break;
    const auto frame = static_cast<std::int32_t>(f);
    status("Export frame " + std::to_string(frame));
    // Blocks are numbered from 0 in the order they are written, independent of the host frame
    // sampled.
    written = WriteSDFrameNumber(*file, n++) == 1;
    document.SetTime(HostTime::FromFrame(frame, fps));
    document.ExecutePasses();
    // Made after the passes have run, so it shows this frame. The copy is declared before the
    // sources collected from it and is therefore destroyed after them.
    PolygonizedCopy copy = PolygonizedCopy::Make(document, true);
    DocumentSources fresh = CollectDocumentSources(document, true, true, copy.document());
    for (SDExportItem& item : items) {
      if (!written) break;
      ExportSource& source = FreshSource(item, fresh.sources);
      const HostNode node = source.node();
      const HostMatrix m = ScaledMatrix(node, scale);
      SDObjectFrame& record = file->objectFrame;
      record = SDObjectFrame();
      const HostVector axes[4] = {m.v1, m.v2, m.v3, m.off};
      for (int a = 0; a < 4; ++a) {
        record.matrix[3 * a] = static_cast<float>(axes[a].x);
        record.matrix[3 * a + 1] = static_cast<float>(axes[a].y);
        record.matrix[3 * a + 2] = static_cast<float>(axes[a].z);
      }
      Store(record.position, m.off);
      Store(record.rotation, node ? node.GetRotation() : HostVector());
      HostVector ownScale = node ? node.GetScale() : HostVector(1, 1, 1);
      if (scale != 1.0) ownScale = ownScale * scale;
      Store(record.scale, ownScale);
      record.name = item.name;
      written = WriteSDObjectFrame(*file, record) == 1;
      if (written && item.vertexMode) {
        const Geometry g = GeometryOf(source);
        // A different count would change the length of this block, while the header already gives
        // one size for all blocks, so the export stops with a message.
        if (static_cast<std::int32_t>(g.points.size()) != item.vertexCount) {
          stopped = "The point count of " + item.name + " changes at frame " +
                    std::to_string(frame) + " (" + std::to_string(item.vertexCount) + " to " +
                    std::to_string(g.points.size()) + "); the SD file was not written.";
          written = false;
          break;
        }
        std::vector<float> world;
        world.reserve(g.points.size() * 3);
        for (const HostVector& p : g.points) {
          // Unlike the vertices in the object headers, these are transformed by the matrix. The
          // points take the factor 0.01 here, because the axes carry only the user scale; the
          // offset already has both.
          const HostVector w =
              m.v1 * (kToFile * p.x) + m.v2 * (kToFile * p.y) + m.v3 * (kToFile * p.z) + m.off;
          for (double c : {w.x, w.y, w.z}) world.push_back(static_cast<float>(c));
        }
        written = WriteSDVertices(*file, world) == 1;
      }
    }
    if (written && camera) written = WriteCameraFrame(*file, settings.camera, scale);
  }

  // Reached after a failure as well. The passes run again so that the scene matches the restored
  // time.
  document.SetTime(remembered);
  document.ExecutePasses();
  if (written) written = CloseSDFileStream(*file) == 1;
  if (!written) {
    // Nothing half written stays: the temporary goes with the record, the old file stays.
    const std::string reason = !stopped.empty()
                                   ? stopped
                                   : "Could not write the SD file " + settings.path + ": " +
                                         (file->error.empty() ? "write failed" : file->error);
    // The reason is copied out first, since the error text belongs to the record released here.
    file.reset();
    return reason;
  }
  file.reset();
  status("Ready");
  return {};
}

}  // namespace hyxel
