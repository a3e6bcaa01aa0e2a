// SD scene files for hyxel info, dump and check: the header, the objects and the camera;
// dump adds the frame blocks read in order, --frame F one frame read straight from its
// block, --object NAME one object's record read through the object cursor.

#include <string>
#include <vector>

#include "formats/sd/sd_object_cursor.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "formats/sd/sd_version.h"
#include "tools/hyxel/file_format.h"
#include "tools/hyxel/json_text.h"
#include "utilities/text_utils.h"

namespace hyxel::tool {

namespace {

// Vertices as (x, y, z) entries, at most `limit` of them.
Json Vertices(const std::vector<float>& vertices, const InspectOptions& options) {
  Json array = Json::array();
  // Three floats make one vertex, and a remainder is dropped: 10 floats give 3 entries.
  const std::size_t count = vertices.size() / 3;
  // Applies the limit directly instead of through ShownRecords, which shows nothing for `info`.
  // The vertices of a frame picked with --frame or --object are wanted even when `records` is off.
  const std::size_t shown = options.limit ? std::min(count, *options.limit) : count;
  for (std::size_t i = 0; i < shown; ++i) {
    array.push_back({FloatJson(vertices[3 * i]), FloatJson(vertices[3 * i + 1]),
                     FloatJson(vertices[3 * i + 2])});
  }
  return array;
}

Json HeaderJson(const SDHeader& header) {
  Json json = {{"sceneName", header.sceneName}, {"version", FloatJson(header.version)}};
  // Not every version has these two fields. For a version without them the keys are left out, so
  // that no meaningless value is printed.
  if (HasSDField(header.version, kSDFrameNameVersion)) {
    json["firstFrameOffset"] = header.firstFrameOffset;
    json["frameBlockSize"] = header.frameBlockSize;
  }
  json["hasCamera"] = header.hasCamera;
  json["axisMode"] = header.axisMode;
  json["objectCount"] = header.objectCount;
  json["firstFrame"] = header.firstFrame;
  json["lastFrame"] = header.lastFrame;
  return json;
}

// "mode" tells what to expect in the frames: BlockJson adds "vertices" just for objects that are
// shown as "vertex" here.
Json ObjectJson(const SDObjectHeader& object) {
  return {{"name", object.name},
          {"mode", IsVertexAnimated(object) ? "vertex" : "matrix"},
          {"vertexCount", object.vertexCount},
          {"triangleCount", object.triangleCount},
          {"texturePath", object.texturePath}};
}

Json CameraHeaderJson(const SDCameraHeader& camera) {
  return {{"fieldOfView", FloatJson(camera.fieldOfView)},
          {"nearClip", FloatJson(camera.nearClip)},
          {"farClip", FloatJson(camera.farClip)},
          {"up", FloatsJson(camera.up)}};
}

Json ObjectFrameJson(const SDObjectFrame& frame) {
  Json extra = Json::array();
  // Each extra vector becomes an array of three numbers. When the frame has none, "extra" is still
  // written, as an empty array.
  for (const auto& vector : frame.extra) extra.push_back({vector[0], vector[1], vector[2]});
  return {{"name", frame.name},
          {"matrix", FloatsJson(frame.matrix)},
          {"position", FloatsJson(frame.position)},
          {"rotation", FloatsJson(frame.rotation)},
          {"scale", FloatsJson(frame.scale)},
          {"velocity", FloatsJson(frame.velocity)},
          {"extra", extra}};
}

Json CameraFrameJson(const SDCameraFrame& camera) {
  return {{"matrix", FloatsJson(camera.matrix)},
          {"position", FloatsJson(camera.position)},
          {"target", FloatsJson(camera.target)},
          {"up", FloatsJson(camera.up)},
          {"roll", FloatJson(camera.roll)}};
}

// One frame block: its number, every object's record (with its vertices in "vertex" mode)
// and the camera record.
Json BlockJson(std::int32_t frameNumber, std::span<const SDObjectHeader> objects,
               std::span<const SDObjectFrame> frames, std::span<const std::vector<float>> vertices,
               const SDCameraFrame* camera, const InspectOptions& options) {
  // The spans run in parallel: entry i of `frames` and of `vertices` belongs to object i, so
  // `frames` needs an entry for every object and `vertices` one for each vertex-animated object.
  Json records = Json::array();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    Json record = ObjectFrameJson(frames[i]);
    if (IsVertexAnimated(objects[i])) record["vertices"] = Vertices(vertices[i], options);
    records.push_back(std::move(record));
  }
  Json json = {{"frameNumber", frameNumber}, {"objects", std::move(records)}};
  // A null `camera` means the scene has none, and the key is then absent.
  if (camera != nullptr) json["camera"] = CameraFrameJson(*camera);
  return json;
}

// Text for the two messages about a frame out of range; first frame 1 and last frame 24 give
// "frames 1 to 24".
std::string FrameRange(const SDHeader& header) {
  return "frames " + std::to_string(header.firstFrame) + " to " + std::to_string(header.lastFrame);
}

class SDFormat final : public FileFormat {
 public:
  std::string_view name() const override { return "SD scene"; }
  bool TakesSceneOptions() const override { return true; }
  // SD files begin with a free scene name: there is no magic to recognise.
  bool MatchesMagic(std::span<const std::byte>) const override { return false; }
  bool MatchesExtension(std::string_view path) const override {
    return EndsWith(path, ".sd", false);
  }

  InspectResult Inspect(const std::string& path, const InspectOptions& options) const override {
    InspectResult result;
    std::string error;
    auto file = OpenSDFile(path, false, &error);
    // There is no file object to ask for a reason when the open fails, so this one comes back
    // through `error`. Later failures take it from `file->error`.
    if (file == nullptr) return Failure(error);
    std::vector<SDObjectHeader> objects;
    // The header has to be read before the object headers. The || stops at the first failure, so
    // `file->error` then holds the reason of the step that failed.
    if (!ReadSDHeader(*file) || !ReadSDObjectHeaders(*file, objects)) {
      return Failure(file->error);
    }
    const SDHeader& header = file->header;
    result.document = HeaderJson(header);
    Json objectList = Json::array();
    for (const SDObjectHeader& object : objects) objectList.push_back(ObjectJson(object));
    result.document["objects"] = std::move(objectList);
    if (header.hasCamera != 0) {
      // The camera header is read only when the header announces one, and before the frame blocks,
      // which are read from the same open file.
      if (!ReadSDCameraHeader(*file)) return Failure(file->error);
      result.document["camera"] = CameraHeaderJson(file->cameraHeader);
    }
    // Without records the frame blocks are not read here, so damage inside them does not show up
    // in this step.
    if (options.records && !ReadBlocksInOrder(*file, objects, options, result.document)) {
      return Failure(file->error);
    }
    // An object name takes precedence: --frame then selects the frame in which that object is
    // followed, and no separate "frame" block is added.
    if (!options.object.empty()) {
      if (!ReadObjectFrame(path, options, result.document, error)) return Failure(error);
    } else if (options.frame) {
      if (!ReadFrame(path, *options.frame, options, result.document, error)) {
        return Failure(error);
      }
    }
    // Set last, once each requested part has been read. Every failure above returns a new result
    // from Failure, so a half-filled document is not handed out.
    result.ok = true;
    return result;
  }

 private:
  static InspectResult Failure(std::string error) {
    InspectResult result;
    result.error = std::move(error);
    return result;
  }

  // Reads every frame block in order (as check does), keeping at most `limit` of them.
  static bool ReadBlocksInOrder(SDFile& file, std::span<const SDObjectHeader> objects,
                                const InspectOptions& options, Json& document) {
    Json frames = Json::array();
    // One block is reused for all frames. BlockJson copies its values into JSON before the next
    // read overwrites them.
    SDFrameBlock block;
    // Both ends count, so frames 1 to 24 make 24 blocks. The sum is done in 64 bits because frames
    // 0 to 2147483647 make 2147483648, one more than 32 bits can hold. A last frame below the
    // first gives zero or less, and the loop does not run.
    const std::int64_t count = std::int64_t{file.header.lastFrame} - file.header.firstFrame + 1;
    for (std::int64_t k = 0; k < count; ++k) {
      if (!ReadSDFrameBlock(file, objects, block)) {
        // Puts the place in front of the reader's own reason. The block number counts from 0: with
        // first frame 10, the third block is reported as "frame block 2 (frame 12)".
        file.error = "frame block " + std::to_string(k) + " (frame " +
                     std::to_string(file.header.firstFrame + k) + "): " + file.error;
        return false;
      }
      // The limit cuts what is kept, not what is read. With a limit of 2 and five blocks, all five
      // are read and two are shown, so an error in the last block is still found.
      if (!options.limit || frames.size() < *options.limit) {
        frames.push_back(BlockJson(block.frameNumber, objects, block.objects, block.vertices,
                                   block.hasCamera ? &block.camera : nullptr, options));
      }
    }
    // A limit of 0 leaves the key out altogether; without a limit, a file that has no blocks gets
    // an empty array.
    if (!options.limit || *options.limit > 0) document["frames"] = std::move(frames);
    return true;
  }

  static bool ReadFrame(const std::string& path, std::int32_t frame, const InspectOptions& options,
                        Json& document, std::string& error) {
    // Opens the path again, so this read does not depend on how far Inspect has advanced through
    // its own file.
    auto stream = OpenSDStream(path, &error);
    if (stream == nullptr) return false;
    // Two outcomes have to be told apart: false is a failed read with the reason in the stream,
    // while true with `loaded` unset means that the file has no such frame.
    if (!ReadSDStreamFrame(*stream, frame)) {
      error = stream->error;
      return false;
    }
    const SDFile& file = *stream->file;
    // Asking for frame 30 of a file with frames 1 to 24 gives "frame 30 is outside the file's
    // frames 1 to 24".
    if (!stream->loaded) {
      error =
          "frame " + std::to_string(frame) + " is outside the file's " + FrameRange(file.header);
      return false;
    }
    document["frame"] =
        BlockJson(file.frameNumber, stream->objects, stream->frames, stream->vertices,
                  file.header.hasCamera != 0 ? &file.cameraFrame : nullptr, options);
    return true;
  }

  static bool ReadObjectFrame(const std::string& path, const InspectOptions& options,
                              Json& document, std::string& error) {
    auto file = OpenSDFile(path, false, &error);
    if (file == nullptr) return false;
    // The cursor takes over the file, so `file` must not be used after this line; the header is
    // reached through `cursor->file`.
    auto cursor = OpenSDObjectCursor(std::move(file), options.object, &error);
    if (cursor == nullptr) return false;
    const SDHeader& header = cursor->file->header;
    // A cursor is returned even when no object has the requested name, and its target is then
    // null. This has to be checked before the code below uses `cursor->target`.
    if (cursor->target == nullptr) {
      error = "no object named \"" + options.object + "\"";
      return false;
    }
    // Without --frame the object is shown in the first frame of the scene, whose number need not
    // be 0.
    const std::int32_t frame = options.frame.value_or(header.firstFrame);
    SDObjectFrame record;
    std::vector<float> vertices;
    if (!ReadSDObjectCursorFrame(*cursor, frame, record, vertices)) {
      error = cursor->error;
      return false;
    }
    // As in ReadFrame, a read that succeeds without loading anything means the frame is out of
    // range, and it is reported as an error.
    if (!cursor->loaded) {
      error = "frame " + std::to_string(frame) + " is outside the file's " + FrameRange(header);
      return false;
    }
    Json json = {{"frame", frame}, {"objectIndex", cursor->targetIndex}};
    // Merges the fields of the record behind "frame" and "objectIndex". ObjectFrameJson uses
    // neither of these names, so update replaces nothing; a new key there must not repeat them.
    json.update(ObjectFrameJson(record));
    if (cursor->target->vertexMode == 1) json["vertices"] = Vertices(vertices, options);
    document["objectFrame"] = std::move(json);
    return true;
  }
};

// The class is local to this file, and so is its registrar: the static object adds the format to
// the shared list at startup, and no other code has to name SDFormat.
HYXEL_REGISTER_FORMAT(SDFormat);

}  // namespace

}  // namespace hyxel::tool
