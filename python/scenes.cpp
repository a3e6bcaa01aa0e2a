/*
 * Loads an SD scene for Python and hands out its frames as dicts of NumPy arrays. Constructing a
 * Scene reads the static geometry once and decides how frames are fetched later: through a kept
 * SDStream when the version allows random access, otherwise by reading the file again from its
 * start. A call to frame() checks the number, fills a SceneFrameData without the GIL but under the
 * mutex, then builds the Python objects with the GIL held again. Failures inside the GIL-free
 * blocks travel out as a reason string, where empty means success. The geometry does not change
 * after construction, so the property getters take no lock.
 */
#include "python/scenes.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "formats/sd/sd_version.h"
#include "python/arguments.h"
#include "python/array_views.h"
#include "python/frame_formats.h"
#include "python/python_errors.h"

namespace hyxel::python {

namespace {

// The static part of a scene: header, each object's header and geometry, the camera.
struct SceneGeometry {
  SDHeader header;
  // The vectors objects, vertices and faces run in parallel: index i is the same object in all
  // three, and in the frame data as well.
  std::vector<SDObjectHeader> objects;
  std::vector<std::vector<float>> vertices;  // 3 floats per vertex
  std::vector<std::vector<SDFace>> faces;
  SDCameraHeader camera;
};

// One frame block, copied out of the reader.
struct SceneFrameData {
  // Stays -1 until a block has been read into this struct.
  std::int32_t frameNumber = -1;
  std::vector<SDObjectFrame> objects;
  std::vector<std::vector<float>> vertices;  // empty for rigid objects
  bool hasCamera = false;
  SDCameraFrame camera;
};

// Reads the header, every object with its geometry and the camera header; the file is
// then at the first frame block. 0 with file.error set.
int ReadSceneGeometry(SDFile& file, SceneGeometry& scene) {
  if (!ReadSDHeader(file)) return 0;
  scene.header = file.header;
  // A negative object count is taken as 0, so a header with -2 gives a scene without objects
  // instead of a huge unsigned loop bound.
  const auto count = static_cast<std::size_t>(std::max(file.header.objectCount, 0));
  for (std::size_t i = 0; i < count; ++i) {
    SDObjectHeader object;
    if (!ReadSDObjectHeader(file, object)) return 0;
    std::vector<float> vertices;
    if (!ReadSDVertices(file, object.vertexCount, vertices)) return 0;
    std::vector<SDFace> faces;
    faces.reserve(static_cast<std::size_t>(object.triangleCount));
    for (std::int32_t f = 0; f < object.triangleCount; ++f) {
      // Each call leaves its result in file.face, the one slot for faces, so the face is copied
      // out before the next call.
      if (!ReadSDFace(file)) return 0;
      faces.push_back(file.face);
    }
    // The object joins the scene only after its header, vertices and faces have all been read,
    // which keeps the three vectors the same length even when a later object fails.
    scene.objects.push_back(std::move(object));
    scene.vertices.push_back(std::move(vertices));
    scene.faces.push_back(std::move(faces));
  }
  // The camera header is read only when the scene header announces one; reading it regardless
  // would consume bytes of the first frame block.
  if (file.header.hasCamera != 0) {
    if (!ReadSDCameraHeader(file)) return 0;
    scene.camera = file.cameraHeader;
  }
  return 1;
}

// Copies the values into a new array that owns its memory, so the source may change or go away
// afterwards. The shape decides how much is read: {4, 4} needs 16 floats behind the pointer.
py::array Floats(const float* values, std::vector<py::ssize_t> shape) {
  py::array_t<float> array(shape);
  std::copy(values, values + array.size(), array.mutable_data());
  return array;
}

// Twelve floats become an array of shape (4, 3); an empty vector gives (0, 3).
py::array Vertices(const std::vector<float>& vertices) {
  return Floats(vertices.data(), {static_cast<py::ssize_t>(vertices.size() / 3), 3});
}

// The object matrix as 4 x 4 for column vectors: the columns are the X, Y and Z axes and
// the offset.
py::array ObjectMatrix(const float (&m)[12]) {
  py::array_t<float> array({4, 4});
  auto out = array.mutable_unchecked<2>();
  for (int row = 0; row < 3; ++row) {
    // The source holds four groups of three floats, one per column, so the indices are swapped
    // here: row 1 of column 3, the Y offset, comes from m[10].
    for (int column = 0; column < 4; ++column) out(row, column) = m[column * 3 + row];
  }
  // A new NumPy array is not zeroed, so the bottom row 0 0 0 1 has to be written out in full.
  out(3, 0) = out(3, 1) = out(3, 2) = 0.0f;
  out(3, 3) = 1.0f;
  return array;
}

// One scene held by Python. A null stream_ is what selects reading in order, so it must stay as
// the constructor left it.
class Scene {
 public:
  explicit Scene(const std::string& path) : path_(path) {
    CheckReadablePath(path);
    // SD files have no magic: a frame file would read as a scene of version 0.
    if (const auto frameFormat = FrameFormatOfMagic(path)) {
      ThrowFormatError(path, "a " + std::string(FormatName(*frameFormat)) +
                                 " frame file, not an SD scene (its first word is that "
                                 "format's magic)");
    }
    std::string reason;
    {
      // Nothing in this block may touch a Python object, as the GIL is released; the reason is
      // carried out and raised after the block.
      py::gil_scoped_release release;
      std::string error;
      auto file = OpenSDFile(path, false, &error);
      if (file == nullptr) {
        reason = OpenFailureReason(path);
      } else if (!ReadSceneGeometry(*file, geometry_)) {
        reason = file->error;
      } else if (HasSDField(geometry_.header.version, kSDRandomAccessVersion)) {
        // Opens the file a second time as a stream for single frames. A failure here fails the
        // whole scene when it comes with a reason, although the geometry was already read.
        stream_ = OpenSDStream(path, &reason);
        // The stream's file is closed straight away while the SDStream object is kept for later
        // frame() calls, so a scene that is merely held does not keep this file open.
        if (stream_ != nullptr) CloseSDFileStream(*stream_->file);
      }
    }
    if (!reason.empty()) ThrowFormatError(path, reason);
  }

  py::str path() const { return PathText(path_); }
  std::int32_t firstFrame() const { return geometry_.header.firstFrame; }
  std::int32_t lastFrame() const { return geometry_.header.lastFrame; }
  bool randomAccess() const { return stream_ != nullptr; }

  py::dict header() const {
    const SDHeader& h = geometry_.header;
    py::dict d;
    // Bytes that are not valid UTF-8 turn into replacement characters, so an odd name cannot make
    // the whole header raise.
    d["sceneName"] = py::bytes(h.sceneName).attr("decode")("utf-8", "replace");
    d["version"] = h.version;
    d["firstFrameOffset"] = h.firstFrameOffset;
    d["frameBlockSize"] = h.frameBlockSize;
    d["hasCamera"] = h.hasCamera;
    d["axisMode"] = h.axisMode;
    d["objectCount"] = h.objectCount;
    d["firstFrame"] = h.firstFrame;
    d["lastFrame"] = h.lastFrame;
    return d;
  }

  // Builds new arrays on each access, so a caller may change them without altering the scene, but
  // should keep the list rather than ask for it again in a loop.
  py::list objects() const {
    py::list list;
    for (std::size_t i = 0; i < geometry_.objects.size(); ++i) {
      const SDObjectHeader& o = geometry_.objects[i];
      const std::vector<SDFace>& faces = geometry_.faces[i];
      py::array_t<std::int32_t> indices({static_cast<py::ssize_t>(faces.size()), py::ssize_t{3}});
      py::array_t<float> uvw(
          {static_cast<py::ssize_t>(faces.size()), py::ssize_t{3}, py::ssize_t{3}});
      auto idx = indices.mutable_unchecked<2>();
      float* uv = uvw.mutable_data();
      for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto row = static_cast<py::ssize_t>(f);
        idx(row, 0) = faces[f].a;
        idx(row, 1) = faces[f].b;
        idx(row, 2) = faces[f].c;
        // Nine floats per face, laid out as the (T, 3, 3) array expects: face 2 starts at float 18
        // and its second corner at 21.
        std::copy(std::begin(faces[f].uvw), std::end(faces[f].uvw), uv + 9 * f);
      }
      py::dict d;
      d["name"] = py::bytes(o.name).attr("decode")("utf-8", "replace");
      d["vertexAnimated"] = IsVertexAnimated(o);
      d["colour"] = Triple(o.colour);
      d["texturePath"] = py::bytes(o.texturePath).attr("decode")("utf-8", "replace");
      d["vertexCount"] = o.vertexCount;
      d["triangleCount"] = o.triangleCount;
      d["vertices"] = Vertices(geometry_.vertices[i]);
      d["faces"] = indices;
      d["uvw"] = uvw;
      list.append(d);
    }
    return list;
  }

  py::object camera() const {
    if (geometry_.header.hasCamera == 0) return py::none();
    const SDCameraHeader& c = geometry_.camera;
    py::dict d;
    d["fieldOfView"] = c.fieldOfView;
    d["nearClip"] = c.nearClip;
    d["farClip"] = c.farClip;
    d["up"] = Triple(c.up);
    return d;
  }

  // Both ends of the range are valid. The check comes first because ReadInOrder relies on the
  // number being at least the first frame.
  py::dict frame(std::int32_t number) {
    if (number < firstFrame() || number > lastFrame()) {
      throw py::index_error("frame " + std::to_string(number) + " is outside the scene's frames " +
                            std::to_string(firstFrame()) + " to " + std::to_string(lastFrame()));
    }
    SceneFrameData data;
    std::string reason;
    {
      // The GIL is released before the mutex is taken, and the mutex is given up before the GIL is
      // taken back. Waiting for the mutex with the GIL held could deadlock against a thread that
      // owns the mutex and wants the GIL.
      py::gil_scoped_release release;
      std::lock_guard lock(mutex_);
      reason = stream_ != nullptr ? ReadFromBlock(number, data) : ReadInOrder(number, data);
    }
    if (!reason.empty()) ThrowFormatError(path_, reason);
    // The data is local to this call, so the dict can be built after the mutex is free.
    return FrameDict(data);
  }

 private:
  // Needs mutex_ held and stream_ set. Everything is copied out of the stream because the next
  // call, perhaps from another thread, reads into the same object.
  std::string ReadFromBlock(std::int32_t number, SceneFrameData& data) {
    if (!ReadSDStreamFrame(*stream_, number) || !stream_->loaded) {
      return stream_->error.empty() ? "frame " + std::to_string(number) + " does not read"
                                    : stream_->error;
    }
    data.frameNumber = stream_->file->frameNumber;
    data.objects = stream_->frames;
    // Sized for all objects so that indices still match; rigid objects keep an empty vector.
    data.vertices.resize(geometry_.objects.size());
    for (std::size_t i = 0; i < geometry_.objects.size(); ++i) {
      if (IsVertexAnimated(geometry_.objects[i])) data.vertices[i] = stream_->vertices[i];
    }
    data.hasCamera = geometry_.header.hasCamera != 0;
    data.camera = stream_->file->cameraFrame;
    return {};
  }

  // Files older than random access allows are read block after block from the start.
  std::string ReadInOrder(std::int32_t number, SceneFrameData& data) {
    std::string error;
    auto file = OpenSDFile(path_, false, &error);
    if (file == nullptr) return OpenFailureReason(path_);
    // The geometry is read again only to bring the new file handle to its first frame block; its
    // object headers then tell the block reader what to expect.
    SceneGeometry skipped;
    if (!ReadSceneGeometry(*file, skipped)) return file->error;
    SDFrameBlock block;
    // With first frame 10 and number 12, three blocks are read and the last one remains in block,
    // so the cost grows with the distance from the start. The 64-bit counter can pass the largest
    // 32-bit frame number without overflowing.
    for (std::int64_t frame = firstFrame(); frame <= number; ++frame) {
      if (!ReadSDFrameBlock(*file, skipped.objects, block)) {
        return "frame block of frame " + std::to_string(frame) + ": " + file->error;
      }
    }
    data.frameNumber = block.frameNumber;
    data.objects = std::move(block.objects);
    data.vertices = std::move(block.vertices);
    data.hasCamera = block.hasCamera;
    data.camera = block.camera;
    return {};
  }

  // Needs the GIL. Names and the vertex-animated flag come from geometry_, matched to the frame's
  // objects by index.
  py::dict FrameDict(const SceneFrameData& data) const {
    py::list objects;
    for (std::size_t i = 0; i < data.objects.size(); ++i) {
      const SDObjectFrame& f = data.objects[i];
      py::dict d;
      d["name"] = py::bytes(geometry_.objects[i].name).attr("decode")("utf-8", "replace");
      d["matrix"] = ObjectMatrix(f.matrix);
      d["position"] = Triple(f.position);
      d["rotation"] = Triple(f.rotation);
      d["scale"] = Triple(f.scale);
      // Rigid objects have no "vertices" key at all; their shape is the one given by objects().
      if (IsVertexAnimated(geometry_.objects[i])) d["vertices"] = Vertices(data.vertices[i]);
      objects.append(d);
    }
    py::dict frame;
    frame["frameNumber"] = data.frameNumber;
    frame["objects"] = objects;
    if (data.hasCamera) {
      const SDCameraFrame& c = data.camera;
      py::dict camera;
      // Passed on in its stored order, 16 floats filling row after row, without the rearranging
      // that ObjectMatrix does.
      camera["matrix"] = Floats(c.matrix, {4, 4});
      camera["position"] = Triple(c.position);
      camera["target"] = Triple(c.target);
      camera["up"] = Triple(c.up);
      camera["roll"] = c.roll;
      frame["camera"] = camera;
    } else {
      // The "camera" key is present either way, so callers can test it for None.
      frame["camera"] = py::none();
    }
    return frame;
  }

  // Used in error messages and by ReadInOrder, which opens the file anew for each frame.
  std::string path_;
  SceneGeometry geometry_;
  std::unique_ptr<SDStream> stream_;  // version 6 and later: frames read from their block
  // Guards stream_, since frame() gives up the GIL and several Python threads can be inside it at
  // once.
  std::mutex mutex_;
};

}  // namespace

// The class is bound without a constructor, so Python gets a Scene only through read_scene.
void RegisterScenes(py::module_& module) {
  py::class_<Scene>(module, "Scene", "An SD scene: header, objects with geometry, camera.")
      .def_property_readonly("path", &Scene::path)
      .def_property_readonly("header", &Scene::header)
      .def_property_readonly("objects", &Scene::objects,
                             "per object: name, vertexAnimated, colour, texturePath, vertices "
                             "(V, 3), faces (T, 3), uvw (T, 3, 3)")
      .def_property_readonly("camera", &Scene::camera, "the camera header, or None")
      .def_property_readonly("first_frame", &Scene::firstFrame)
      .def_property_readonly("last_frame", &Scene::lastFrame)
      .def_property_readonly("random_access", &Scene::randomAccess,
                             "frames are read straight from their block (version 6 and later)")
      .def("frame", &Scene::frame, py::arg("number"),
           "The frame block of frame `number`: per object its matrix (4, 4) whose columns are "
           "the axes and the offset, position, rotation, scale and, for vertex-animated "
           "objects, vertices (V, 3); and the camera record.")
      .def("__repr__", [](const Scene& s) {
        return py::str("<hyxel.Scene {} frames {} to {}>")
            .format(s.path(), s.firstFrame(), s.lastFrame());
      });

  // The Scene is returned by unique_ptr, which hands ownership to Python; its mutex makes it
  // impossible to copy or move.
  module.def(
      "read_scene", [](py::handle path) { return std::make_unique<Scene>(PathArgument(path)); },
      py::arg("path"), "Reads an SD scene's header, objects and camera.");
}

}  // namespace hyxel::python
