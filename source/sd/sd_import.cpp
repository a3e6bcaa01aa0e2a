/*
 * Brings the camera and the objects of SD files into the host document and builds the short
 * summary of a file. ImportSDFiles opens and checks each file before creating anything from it,
 * imports the camera first, then creates a reader object and goes through the objects. Files are
 * read strictly forward: each object's geometry has to be read or skipped before the next header
 * can be read. The camera's motion becomes keys, while objects from version 6 files each get an
 * animation object, which receives its settings through the pending SDAnimInit record.
 */
#include "source/sd/sd_import.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "formats/sd/sd_file.h"
#include "formats/sd/sd_frame_layout.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_version.h"
#include "plugin/host_animation.h"
#include "plugin/host_polygons.h"
#include "plugin/host_utilities.h"
#include "source/sd/sd_anim_init.h"
#include "source/sd/sd_ids.h"

namespace hyxel {

namespace {

constexpr std::size_t kSummaryLimit = 255;  // a 256-byte summary buffer
constexpr const char* kInvalidFormat = "Invalid SD file format";
constexpr double kPhongAngle = 80.0 * std::numbers::pi / 180.0;
constexpr std::int32_t kKeyedComponents[] = {HX_VECTOR_X, HX_VECTOR_Y, HX_VECTOR_Z};

void ShowOpenFailure(const std::string& path) {
  ShowMessage("Can not open SD file %s", path.c_str());
}

// A read that failed: the file and what is wrong with it.
void ShowReadFailure(const SDFile& file) {
  ShowMessage("Can not read SD file %s: %s", file.path.c_str(), file.error.c_str());
}

// Checks, before anything is created, that the blocks of a version 6 file fit in it. Older
// files are read in order and stop at their first failed read. Leaves the file at its start.
bool CheckSDFile(SDFile& file) {
  if (!HasSDField(file.header.version, kSDRandomAccessVersion)) return ReopenSDFile(file) != 0;
  SDFrameLayout layout;
  std::vector<SDObjectHeader> objects;
  // The layout is built from the header and the sizes found in the object headers. Reading these
  // moves the file on, hence the reopening at the end.
  bool ok = BeginSDFrameLayout(file, layout) && ReadSDObjectHeaders(file, objects);
  if (ok) {
    for (const SDObjectHeader& object : objects) {
      AddSDFrameLayoutObject(layout, object.headerSize, object.geometrySize,
                             object.frameRecordSize);
    }
    ok = CheckSDFrameLayout(file, layout);
  }
  return ok && ReopenSDFile(file);
}

// Opens a file and checks it; null after showing why when it cannot be used.
std::unique_ptr<SDFile> OpenForImport(const std::string& path) {
  std::unique_ptr<SDFile> file = OpenSDFile(path, false);
  if (file == nullptr) {
    ShowOpenFailure(path);
    return nullptr;
  }
  // The header again after the check, which leaves the file at its start.
  if (!ReadSDHeader(*file) || !CheckSDFile(*file) || !ReadSDHeader(*file)) {
    ShowReadFailure(*file);
    return nullptr;
  }
  return file;
}

// The range only grows. With a document of 0 to 90 and a file of 10 to 120 the start stays at 0
// and the end moves to 120; the preview bound is set only together with the document bound it
// belongs to.
void ExtendDocumentRange(HostDocument document, std::int32_t first, std::int32_t last) {
  const std::int32_t fps = document.GetFps();
  if (first < document.GetMinTime().GetFrame(fps)) {
    document.SetMinTime(HostTime::FromFrame(first, fps));
    document.SetPreviewMinTime(HostTime::FromFrame(first, fps));
  }
  if (last > document.GetMaxTime().GetFrame(fps)) {
    document.SetMaxTime(HostTime::FromFrame(last, fps));
    document.SetPreviewMaxTime(HostTime::FromFrame(last, fps));
  }
}

// Records one key for each of the three components. No value is passed, so the object must already
// be in its new position; angles go through their own call.
void RecordKeys(HostObject op, std::int32_t id, const HostTime& time) {
  for (std::int32_t component : kKeyedComponents) {
    if (id == HX_OBJECT_GLOBAL_ROTATION) {
      RecordAngleKey(op, id, component, time);
    } else {
      RecordKey(op, id, component, time);
    }
  }
}

HostVector Vector(const float* v) {
  return {v[0], v[1], v[2]};
}

// Answers the camera it made, or a null handle.
HostNode ImportSDCamera(HostDocument document, SDFile& file) {
  const SDHeader& header = file.header;
  ExtendDocumentRange(document, header.firstFrame, header.lastFrame);
  const bool hasCamera = header.hasCamera != 0;
  if (!hasCamera && header.objectCount < 1) return HostNode();
  // After the record read in each block, the bytes up to the camera record (or the block's
  // end): every object's part of the block but object 0's record when that one stands in
  // for the camera; its vertices, when it carries them, are skipped with the rest.
  std::int64_t skip = 0;
  std::string firstName;
  for (std::int32_t i = 0; i < header.objectCount; ++i) {
    // A reference to the shared record, so it shows the values that the next line reads.
    const SDObjectHeader& object = file.objectHeader;
    if (!ReadSDObjectHeader(file, file.objectHeader) || !SkipSDGeometry(file, file.objectHeader)) {
      ShowReadFailure(file);
      return HostNode();
    }
    // With a camera record the skip is the sum of all object records. Without one, object 0's
    // record is read as the camera's: if it carries 8 animated vertices and the only other
    // object's record has 179 bytes, 96 + 179 = 275 bytes are skipped in each block.
    if (i == 0 && !hasCamera) {
      firstName = object.name;
      if (IsVertexAnimated(object)) skip += std::int64_t{12} * object.vertexCount;
    } else {
      skip += object.frameRecordSize;
    }
  }
  double focal = 0.0;
  bool keepFocal = true;
  if (hasCamera) {
    if (!ReadSDCameraHeader(file)) {
      ShowReadFailure(file);
      return HostNode();
    }
    const float fov = file.cameraHeader.fieldOfView;
    // Outside (0, pi) the angle gives no lens: the camera keeps its own focal length.
    keepFocal = !(fov > 0.0f && fov < static_cast<float>(std::numbers::pi));
    if (keepFocal) {
      PrintConsole("SD importer: %s: field of view %g is no lens; the focal length is kept",
                   file.path.c_str(), static_cast<double>(fov));
    }
  }
  HostObject camera = document.CreateObject(HX_TYPE_CAMERA);
  if (!camera) return HostNode();
  camera.SetName(hasCamera ? "HX_Camera" : firstName);
  HostContainer bc = camera.Container();
  if (hasCamera && !keepFocal) {
    const double aperture = bc.GetReal(HX_CAMERA_APERTURE_WIDTH, 36.0);
    // The inverse of the exporter's formula: an aperture of 36 and an angle of 0.927 give 18 /
    // tan(0.4636), about 36.
    const auto halfAngle = static_cast<float>(0.5 * file.cameraHeader.fieldOfView);
    const auto tangent = static_cast<float>(std::tan(halfAngle));
    focal = (aperture * 0.5) / tangent;
    bc.SetReal(HX_CAMERA_FOCAL_LENGTH, focal);
  }
  const std::int32_t fps = document.GetFps();
  // Computed in 64 bits so that extreme frame numbers can't overflow. When the last frame lies
  // before the first, the loop doesn't run and the camera stays without keys.
  const std::int64_t count = std::int64_t{header.lastFrame} - header.firstFrame + 1;
  for (std::int64_t k = 0; k < count; ++k) {
    HostMatrix m;
    bool ok = ReadSDFrameNumber(file) != 0;
    if (ok && !hasCamera) {
      ok = ReadSDObjectFrame(file, file.objectFrame) != 0;
      const float* f = file.objectFrame.matrix;
      // The offset comes first, then the three axes. The record keeps the axes in floats 0 to 8
      // and the offset in 9 to 11; the first and third axes are negated, as for a camera record.
      m = {Vector(f + 9) * kSDUnitScale, Vector(f) * -1.0, Vector(f + 3), Vector(f + 6) * -1.0};
    }
    // Follows the object record when that one is the camera, and otherwise moves from the frame
    // number to the camera record, so both cases share this step.
    ok = ok && SeekSDFile(file, skip, true);
    if (ok && hasCamera) {
      ok = ReadSDCameraFrame(file) != 0;
      const float* r = file.cameraFrame.matrix;
      // Rows of this matrix are four floats apart. The offset is taken from the position field,
      // not from the fourth column.
      m = {Vector(file.cameraFrame.position) * kSDUnitScale, Vector(r) * -1.0, Vector(r + 4),
           Vector(r + 8) * -1.0};
    }
    // The camera keeps the keys recorded so far and is still returned, so that the search for
    // namesakes can leave it out.
    if (!ok) {  // no key from a record that did not read
      ShowReadFailure(file);
      return camera;
    }
    // The key's time comes from the number stored in the block, not from the loop counter.
    const HostTime time = HostTime::FromFrame(file.frameNumber, fps);
    // The matrix and the update come before the keys, which record the state the camera has at
    // that moment.
    camera.SetMg(m);
    camera.SendMessage(HX_MSG_UPDATE);
    RecordKeys(camera, HX_OBJECT_GLOBAL_POSITION, time);
    RecordKeys(camera, HX_OBJECT_GLOBAL_ROTATION, time);
  }
  return camera;
}

// The first object named `name`, depth first, that is none of the objects to skip.
HostNode FindNamesake(HostNode first, const std::string& name, const HostNode& camera,
                      const HostNode& reader) {
  // Each object is tested before its children, and its subtree before its next sibling. The camera
  // and the reader are passed over themselves, but their children are still searched. With
  // duplicate names the first one found is used.
  for (HostNode op = first; op; op = op.GetNext()) {
    if (!(op == camera) && !(op == reader) && op.GetName() == name) return op;
    if (HostNode found = FindNamesake(op.GetDown(), name, camera, reader)) return found;
  }
  return HostNode();
}

// Three floats for each vertex in file units; the vertices stay empty when only the faces are
// read.
struct ObjectGeometry {
  std::vector<float> vertices;
  std::vector<SDFace> faces;
};

// Reads an object's vertices (unless only the faces are wanted) and faces; false after
// showing why.
bool ReadGeometry(SDFile& file, const SDObjectHeader& object, bool withVertices,
                  ObjectGeometry& geometry) {
  // Vertices that aren't wanted are still passed over, 12 bytes each, because the faces follow
  // them in the file.
  bool ok = withVertices ? ReadSDVertices(file, object.vertexCount, geometry.vertices) != 0
                         : SeekSDFile(file, std::int64_t{12} * object.vertexCount, true) != 0;
  geometry.faces.clear();
  geometry.faces.reserve(static_cast<std::size_t>(object.triangleCount));
  for (std::int32_t t = 0; ok && t < object.triangleCount; ++t) {
    ok = ReadSDFace(file) != 0;
    geometry.faces.push_back(file.face);
  }
  if (!ok) ShowReadFailure(file);
  return ok;
}

// Valid corners run from 0 to vertexCount - 1: with 8 vertices, 7 is accepted and 8 is not. The
// check comes before the polygon object is built, which copies the indices without testing them.
bool FacesFitVertices(const ObjectGeometry& geometry, std::int32_t vertexCount) {
  const auto inside = [vertexCount](std::int32_t i) { return i >= 0 && i < vertexCount; };
  for (const SDFace& face : geometry.faces) {
    if (!inside(face.a) || !inside(face.b) || !inside(face.c)) return false;
  }
  return true;
}

// The result belongs to no document yet, so the caller has to insert it. The geometry must have
// been read with its vertices, three floats for each point.
HostObject BuildPolygonObject(const SDObjectHeader& object, const ObjectGeometry& geometry) {
  HostObject op = HostNode::Alloc(HX_TYPE_POLYGON);
  if (!op || !op.Resize(object.vertexCount, object.triangleCount)) {
    op.Free();
    return HostObject();
  }
  op.SetName(object.name);
  std::span<HostVector> points = op.GetPoints();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float* v = &geometry.vertices[3 * i];
    points[i] = {v[0] * kSDUnitScale, v[1] * kSDUnitScale, v[2] * kSDUnitScale};
  }
  std::span<HxPolygon> polygons = op.GetPolygons();
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const SDFace& face = geometry.faces[i];
    // A triangle is a polygon whose last two corners are equal, the same form the exporter tests
    // for.
    polygons[i] = {face.a, face.b, face.c, face.c};
  }
  op.SendMessage(HX_MSG_UPDATE);
  SetPhong(op, true, true, kPhongAngle);
  return op;
}

void AddTextureTags(HostDocument document, HostObject op, const SDObjectHeader& object,
                    const ObjectGeometry& geometry) {
  if (!object.texturePath.empty()) {
    HostNode material = HostNode::Alloc(HX_TYPE_MATERIAL);
    if (material) {
      material.SetName(object.name);
      material.Container().SetFilename(HX_MATERIAL_COLOR_TEXTURE, object.texturePath);
      document.InsertMaterial(material);
      HostTag tag = op.MakeTag(HX_TYPE_TAG_TEXTURE);
      tag.Container().SetLink(HX_TEXTURE_TAG_MATERIAL, material);
      tag.Container().SetInt32(HX_TEXTURE_TAG_PROJECTION, HX_PROJECTION_UVW);
    }
  }
  HostTag uvw = op.MakeTag(HX_TYPE_TAG_UVW);
  if (!uvw || !uvw.ResizeTagData(object.triangleCount)) return;
  std::span<HostVector> corners = uvw.GetUvwData();
  // Face i fills corners 4 i to 4 i + 3, so face 2 fills 8 to 11. The vertical coordinate is
  // turned back with 1 - v as in the export, and the fourth corner repeats the third like the
  // polygon's.
  for (std::size_t i = 0; i < geometry.faces.size() && 4 * i + 3 < corners.size(); ++i) {
    const float* t = geometry.faces[i].uvw;
    for (int c = 0; c < 3; ++c) corners[4 * i + c] = {t[3 * c], 1.0 - t[3 * c + 1], t[3 * c + 2]};
    corners[4 * i + 3] = corners[4 * i + 2];
  }
}

void AddAnimationObject(HostDocument document, SDFile& file, HostObject target,
                        const SDImportOptions& options) {
  SDAnimInit init;
  init.path = file.path;
  init.target = target;
  init.firstFrame = file.header.firstFrame;
  init.lastFrame = file.header.lastFrame;
  init.createKeys = options.createKeys;
  {
    // The record is pending only within this block. The created object takes its settings from it
    // and stores itself in animObject, which stays null when that doesn't happen.
    ScopedSDAnimInit pending(init);
    document.CreateObject(kSDAnimId);
  }
  // Below its target, first: the reader's buttons reach first children only.
  if (init.animObject) init.animObject.InsertUnder(target);
}

void ImportSDObjects(HostDocument document, SDFile& file, HostObject reader,
                     const SDImportOptions& requested, const HostNode& camera) {
  // A copy, because a mismatch further down switches UVW import off for the remaining objects.
  SDImportOptions options = requested;
  const SDHeader& header = file.header;
  ExtendDocumentRange(document, header.firstFrame, header.lastFrame);
  const bool animated = HasSDField(header.version, kSDRandomAccessVersion);
  if (!animated) {
    ShowMessage("SD file %s is older than version 6.0: its objects are imported as still geometry",
                file.path.c_str());
  }
  SDObjectHeader object;
  for (std::int32_t i = 0; i < header.objectCount; ++i) {
    if (!ReadSDObjectHeader(file, object)) {
      ShowReadFailure(file);
      return;
    }
    // Searched anew for each object, so objects inserted earlier in this loop can be found too.
    HostObject op = FindNamesake(document.GetFirstObject(), object.name, camera, reader);
    ObjectGeometry geometry;
    if (!op) {
      if (!options.createGeometry) {
        if (!SkipSDGeometry(file, object)) return ShowReadFailure(file);
        continue;
      }
      if (!ReadGeometry(file, object, true, geometry)) return;
      if (!FacesFitVertices(geometry, object.vertexCount)) {
        ShowMessage(
            "Can not read SD file %s: object %s has faces whose corners are not among "
            "its %d vertices",
            file.path.c_str(), object.name.c_str(), object.vertexCount);
        // The geometry has been read completely, so the file stands at the next header and the
        // import can go on.
        continue;
      }
      op = BuildPolygonObject(object, geometry);
      if (!op) continue;
      document.InsertObject(op, reader);
      if (options.importUvw) AddTextureTags(document, op, object, geometry);
    } else if (options.importUvw && op.GetType() == HX_TYPE_POLYGON &&
               op.GetPolygonCount() == object.triangleCount) {
      // The existing object keeps its points; only the faces are needed for the UVW coordinates.
      if (!ReadGeometry(file, object, false, geometry)) return;
      AddTextureTags(document, op, object, geometry);
    } else {
      if (options.importUvw) {
        ShowMessage(
            "Can not add UVW tag to %s because it's polygon number do not match the number of "
            "triangles in the SD file.",
            object.name.c_str());
        // Applies to all later objects, including newly built ones, so the message appears at most
        // once for a file.
        options.importUvw = false;
      }
      if (!SkipSDGeometry(file, object)) return ShowReadFailure(file);
    }
    // Reached for objects built here and for those found by name, whether or not they got a UVW
    // tag.
    if (animated) AddAnimationObject(document, file, op, options);
  }
}

// Either kind of slash separates folders: "shots/a.sd" gives "a.sd", and a path without a slash is
// returned whole.
std::string FilePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Accepts only the exact version the writer uses. A failed read discards the names collected so
// far and answers with the invalid format text.
SDSummary BuildSDSummary(const std::string& path, int maxNames) {
  std::unique_ptr<SDFile> file = OpenSDFile(path, false);
  if (file == nullptr || !ReadSDHeader(*file) || file->header.version != kSDWriteVersion) {
    return {"", kInvalidFormat};
  }
  SDSummary summary;
  summary.count = std::to_string(file->header.objectCount);
  for (std::int32_t i = 0; i < maxNames && i < file->header.objectCount; ++i) {
    if (!ReadSDObjectHeader(*file, file->objectHeader) ||
        !SkipSDGeometry(*file, file->objectHeader)) {
      return {"", kInvalidFormat};
    }
    if (i > 0) summary.names += ", ";
    summary.names += file->objectHeader.name;
    if (summary.names.size() > kSummaryLimit) break;
  }
  // The count refers to the whole file: with five objects and at most three names the result is
  // "A, B, C...".
  if (file->header.objectCount > 3) summary.names += "...";
  // A text that is too long is cut to 252 characters plus the dots, 255 in all.
  if (summary.names.size() > kSummaryLimit)
    summary.names = summary.names.substr(0, kSummaryLimit - 3) + "...";
  return summary;
}

void ImportSDFiles(HostDocument document, const std::string& cameraPath,
                   const std::string& objectsPath, const SDImportOptions& options) {
  if (!document) return;
  HostNode camera;
  if (!cameraPath.empty()) {
    // The file is closed at the end of this block, before the objects file is opened, which may
    // have the same path.
    if (std::unique_ptr<SDFile> file = OpenForImport(cameraPath)) {
      camera = ImportSDCamera(document, *file);
    }
  }
  if (!objectsPath.empty()) {
    // The file opens before the reader exists, so a file that does not leaves nothing.
    if (std::unique_ptr<SDFile> file = OpenForImport(objectsPath)) {
      HostObject reader = document.CreateObject(kSDReaderId);
      if (reader) {
        reader.SetName(FilePart(objectsPath) + " Reader");
        reader.Container().SetFilename(SDR_FILE, objectsPath);
        ImportSDObjects(document, *file, reader, options, camera);
      }
    }
  }
  // Sent even when a file could not be used or an import stopped halfway, since what was created
  // up to then stays in the document.
  document.NotifyChanged();
}

}  // namespace hyxel
