/*
 * Reads mesh frames into numpy arrays and writes mesh BIN frames from such arrays. For a read,
 * read_mesh settles the path, percentage and format, ReadMeshFrameAt picks the reader, and
 * LoadRecord returns a filled record whose file is closed; the arrays of the MeshFrame are views
 * into that record, kept alive by a shared capsule. A write copies instead: WriteMesh converts and
 * checks its arguments, fills a record from them, and writes it with the GIL released.
 */
#include "python/meshes.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>

#include "formats/meshes/md_mesh_file.h"
#include "formats/meshes/mesh_bin_file.h"
#include "python/arguments.h"
#include "python/array_views.h"
#include "python/frame_formats.h"
#include "python/input_arrays.h"
#include "python/load_record.h"
#include "python/python_errors.h"

namespace hyxel::python {

namespace {

// The reader's integer face percentage: truncated toward zero; 100 and up keep every face.
// The callers have refused negative percentages and NaN.
int FacePercentage(float percent) {
  // Clamping first keeps the cast within int range. 99.9 becomes 99 and 0.5 becomes 0. NaN would
  // fail both comparisons and reach the cast, which is why it has to be refused earlier.
  if (percent >= 100.0f) return 100;
  if (percent <= 0.0f) return 0;
  return static_cast<int>(percent);
}

// Reads each MeshFace as three int32 values in a row from its first byte, so the struct must keep
// its corners first and adjacent. With no faces the result still has two dimensions, (0, 3).
py::array FaceView(const py::capsule& owner, const std::vector<MeshFace>& faces) {
  return StridedView<std::int32_t>(owner, faces.empty() ? nullptr : faces.data(), faces.size(),
                                   sizeof(MeshFace), 3);
}

MeshFrame MeshBinFrame(const std::string& path, float percent) {
  const int faces = FacePercentage(percent);
  auto record = LoadRecord<MeshBinRecord>(
      path, OpenMeshBinFile, [faces](MeshBinRecord* r) { return ReadMeshBin(r, faces); },
      CloseMeshBinFile);
  MeshFrame mesh;
  mesh.format = FormatName(SEQ_MESH_BIN);
  mesh.path = path;
  py::dict& h = mesh.header;
  h["magic"] = record->magic;
  h["version"] = record->version;
  h["headerMarker"] = record->headerMarker;
  h["vertexCount"] = record->vertexCount;
  h["faceCount"] = record->faceCount;
  h["keptFaceCount"] = record->keptFaceCount;
  h["weightChunkCode"] = record->weightChunkCode;
  h["weightCount"] = record->weightCount;
  h["velocityChunkCode"] = record->velocityChunkCode;

  // The capsule shares ownership of the record, and the views below point straight into its
  // vectors. From here on those vectors must not be resized or reassigned, or the arrays would
  // point at freed memory.
  const py::capsule owner = KeepAlive(record);
  const std::vector<MeshBinVertex>& v = record->vertices;
  mesh.vertices = FieldView<float>(owner, v, offsetof(MeshBinVertex, position), 3);
  mesh.faces = FaceView(owner, record->faces);
  // A map the file does not hold is left out of `attributes` rather than given as zeros, so Python
  // can tell an absent chunk by the missing key.
  if (record->weightChunkCode == MESH_CHUNK_WEIGHTS_TEXTURE) {
    mesh.attributes["texture"] = FieldView<float>(owner, v, offsetof(MeshBinVertex, texture), 3);
    // Zero components means a 1-D array to StridedView, so a count of 0 must not get that far: it
    // would yield one value per vertex with a stride of 0.
    if (record->weightCount > 0) {
      const auto n = static_cast<std::size_t>(record->weightCount);
      // Weights lie outside the vertices in one flat vector, `n` in a row for each vertex. With n
      // = 4 a row starts every 16 bytes and the shape is (V, 4); the vector must hold v.size() * n
      // floats.
      mesh.attributes["weights"] =
          StridedView<float>(owner, record->weights.empty() ? nullptr : record->weights.data(),
                             v.size(), n * sizeof(float), n);
    }
  }
  if (record->velocityChunkCode == MESH_CHUNK_VELOCITY) {
    mesh.attributes["velocity"] = FieldView<float>(owner, v, offsetof(MeshBinVertex, velocity), 3);
  }
  return mesh;
}

// Where each MD channel kind lands in MdVertex, and how many values it holds there.
struct MdField {
  // Counted in bytes from the start of an MdVertex; FieldView then steps by sizeof(MdVertex) from
  // one vertex to the next.
  std::size_t offset;
  std::size_t components;  // 0: one value
};

// The component count must match the member: kind 13 gives three values and a (V, 3) array, kind 4
// gives 0 and a 1-D array. A kind without a case falls through to `identity`, so the caller must
// bound the kind first. MdFrame views each result as float, so a new case needs a float member.
MdField MdFieldOfKind(std::int32_t kind) {
  switch (kind) {
    case 0:
      return {offsetof(MdVertex, position), 3};
    case 1:
      return {offsetof(MdVertex, velocity), 3};
    case 2:
      return {offsetof(MdVertex, force), 3};
    case 3:
      return {offsetof(MdVertex, normal), 3};
    case 4:
      return {offsetof(MdVertex, neighbors), 0};
    case 5:
      return {offsetof(MdVertex, texture), 3};
    case 6:
      return {offsetof(MdVertex, age), 0};
    case 7:
      return {offsetof(MdVertex, isolation), 0};
    case 8:
      return {offsetof(MdVertex, viscosity), 0};
    case 9:
      return {offsetof(MdVertex, density), 0};
    case 10:
      return {offsetof(MdVertex, pressure), 0};
    case 11:
      return {offsetof(MdVertex, mass), 0};
    case 12:
      return {offsetof(MdVertex, temperature), 0};
    case 13:
      return {offsetof(MdVertex, vorticity), 3};
    case 14:
      return {offsetof(MdVertex, curvature), 0};
    default:
      return {offsetof(MdVertex, identity), 0};
  }
}

MeshFrame MdFrame(const std::string& path, float percent) {
  const int faces = FacePercentage(percent);
  auto record = LoadRecord<MdMeshRecord>(
      path, OpenMdFile, [faces](MdMeshRecord* r) { return ReadMd(r, faces); }, CloseMdFile);
  MeshFrame mesh;
  mesh.format = FormatName(SEQ_MESH_MD);
  mesh.path = path;
  py::dict& h = mesh.header;
  h["magic"] = record->magic;
  h["version"] = record->version;
  // Bytes that are not valid UTF-8 turn into replacement characters, so an odd name does not stop
  // the frame from loading.
  h["name"] = py::bytes(record->name).attr("decode")("utf-8", "replace");
  h["channelCount"] = record->channelCount;
  h["vertexCount"] = record->vertexCount;
  h["faceCount"] = record->faceCount;
  h["keptFaceCount"] = record->keptFaceCount;
  py::list channels;
  // The header lists the record's channels in order, positions included, with the names the file
  // gives them. The attributes further down are filtered and go by MdChannelName instead.
  for (const MdChannel& channel : record->channels) {
    channels.append(py::dict(py::arg("kind") = channel.kind, py::arg("name") = channel.name,
                             py::arg("extraText") = channel.extraText,
                             py::arg("valueType") = channel.valueType));
  }
  h["channels"] = channels;

  const py::capsule owner = KeepAlive(record);
  const std::vector<MdVertex>& v = record->vertices;
  mesh.vertices = FieldView<float>(owner, v, offsetof(MdVertex, position), 3);
  mesh.faces = FaceView(owner, record->faces);
  // Every channel of a known kind other than the positions, by its name; channels of
  // other kinds are read past and dropped by the reader.
  for (const MdChannel& channel : record->channels) {
    // Kind 0 is already in `vertices`. The upper bound keeps unknown kinds away from
    // MdFieldOfKind, which would hand them the `identity` member.
    if (channel.kind <= 0 || channel.kind >= MD_CHANNEL_KIND_COUNT) continue;
    const std::string name(MdChannelName(channel.kind));
    // Channels of one kind share one MdVertex member, so a second one would only add another view
    // of the same values.
    if (mesh.attributes.contains(name)) continue;
    const MdField field = MdFieldOfKind(channel.kind);
    mesh.attributes[py::str(name)] = FieldView<float>(owner, v, field.offset, field.components);
  }
  return mesh;
}

// Checks that `array` has the shape (rows, columns); rows of -1 take any count.
template <typename Array>
Array CheckedShape(Array array, const char* name, py::ssize_t rows, py::ssize_t columns,
                   const char* expected) {
  // The dimension count is tested first because shape(1) is an error on a 1-D array. An empty list
  // converts to shape (0,) and is refused here; an empty mesh needs arrays of shape (0, 3).
  if (array.ndim() != 2 || (rows >= 0 && array.shape(0) != rows) ||
      (columns >= 0 && array.shape(1) != columns)) {
    throw py::value_error(std::string(name) + " must have shape " + expected);
  }
  return array;
}

// `value` as a C-ordered float array of shape (rows, columns).
CArray<float> ShapedArray(const char* name, py::handle value, py::ssize_t rows, py::ssize_t columns,
                          const char* expected) {
  // Conversion comes before the shape test, so values that are no numbers raise TypeError whatever
  // their shape, and only a numeric array gets the ValueError about its shape.
  return CheckedShape(NumberArray<float>(value, name, expected), name, rows, columns, expected);
}

// Vertices and faces are converted before the output is created, so a bad type or shape there
// costs no file work. Face ranges and the optional arrays are checked later, while the record is
// open.
void WriteMesh(py::handle pathArgument, py::handle verticesIn, py::handle facesIn,
               std::optional<py::object> textureIn, std::optional<py::object> velocityIn,
               std::optional<py::object> weightsIn) {
  const std::string path = PathArgument(pathArgument);
  auto vertices = ShapedArray("vertices", verticesIn, -1, 3, "(V, 3)");
  // The vertex count is the yardstick for the rest: face corners must lie below it, and texture,
  // velocity and weights must have exactly this many rows.
  const py::ssize_t v = vertices.shape(0);
  // Whole numbers only: a float index such as 1.7 names no vertex. The range against the
  // vertex count is checked face by face below.
  auto faces = CheckedShape(
      IntegerArray(facesIn, "faces", "(F, 3)", std::numeric_limits<std::int64_t>::min(),
                   std::numeric_limits<std::int64_t>::max(),
                   [](std::size_t i) { return "face " + std::to_string(i / 3); }),
      "faces", -1, 3, "(F, 3)");
  // The record keeps both counts as int32, so this has to come before the narrowing casts below.
  if (v > INT32_MAX || faces.shape(0) > INT32_MAX) {
    throw py::value_error("a mesh BIN frame holds at most 2147483647 vertices and faces");
  }
  // The temporary file beside the target is removed again if an argument is refused.
  std::string openError;
  auto record = CreateMeshBinFile(path, openError);
  if (record == nullptr) ThrowWriteError(path, openError);
  record->magic = MESH_BIN_MAGIC;
  record->version = MESH_BIN_VERSION;
  record->headerMarker = MESH_BIN_HEADER_MARKER;
  record->vertexCount = static_cast<std::int32_t>(v);
  record->faceCount = static_cast<std::int32_t>(faces.shape(0));
  record->vertices.resize(static_cast<std::size_t>(v));
  for (py::ssize_t i = 0; i < v; ++i) {
    // Copied value by value because a record vertex also holds texture and velocity, so positions
    // are not contiguous there as they are in the input.
    for (int k = 0; k < 3; ++k) record->vertices[i].position[k] = vertices.at(i, k);
  }
  record->faces.resize(static_cast<std::size_t>(faces.shape(0)));
  for (py::ssize_t f = 0; f < faces.shape(0); ++f) {
    std::int64_t corner[3];
    for (int k = 0; k < 3; ++k) {
      corner[k] = faces.at(f, k);
      // Compared while still 64 bits wide: cast to int32 first, 4294967296 would turn into 0 and
      // pass as a valid corner. With 8 vertices the valid corners are 0 to 7; with none, any face
      // is refused.
      if (corner[k] < 0 || corner[k] >= v) {
        throw py::value_error("face " + std::to_string(f) + " refers to vertex " +
                              std::to_string(corner[k]) + ", but there are " + std::to_string(v) +
                              " vertices");
      }
    }
    record->faces[f] =
        MeshFace{static_cast<std::int32_t>(corner[0]), static_cast<std::int32_t>(corner[1]),
                 static_cast<std::int32_t>(corner[2])};
  }
  // Texture coordinates and weights travel in one chunk: either one makes it present.
  if (textureIn || weightsIn) {
    record->weightChunkCode = MESH_CHUNK_WEIGHTS_TEXTURE;
    // When only weights are given, the texture values stay as resize() initialised them and are
    // part of the same chunk.
    if (textureIn) {
      auto texture = ShapedArray("texture", *textureIn, v, 3, "(V, 3) (u, v, w)");
      for (py::ssize_t i = 0; i < v; ++i) {
        for (int k = 0; k < 3; ++k) record->vertices[i].texture[k] = texture.at(i, k);
      }
    }
    if (weightsIn) {
      // The -1 leaves the number of columns open, and the array itself sets the weights per
      // vertex; the rows must still match the vertices.
      auto weights = ShapedArray("weights", *weightsIn, v, -1, "(V, N)");
      if (weights.shape(1) > INT32_MAX) throw py::value_error("too many weights per vertex");
      record->weightCount = static_cast<std::int32_t>(weights.shape(1));
      // One flat copy is enough because the array is in C order: the weights of vertex i start at
      // i * N, so with N = 4 vertex 2 starts at element 8. MeshBinFrame views the same layout when
      // reading.
      record->weights.assign(weights.data(), weights.data() + weights.size());
    }
  }
  if (velocityIn) {
    record->velocityChunkCode = MESH_CHUNK_VELOCITY;
    auto velocity = ShapedArray("velocity", *velocityIn, v, 3, "(V, 3)");
    for (py::ssize_t i = 0; i < v; ++i) {
      for (int k = 0; k < 3; ++k) record->vertices[i].velocity[k] = velocity.at(i, k);
    }
  }
  std::string reason;
  {
    // By now every input has been copied into the record, so the write needs no Python object and
    // other threads may change the caller's arrays meanwhile. The reason is kept as a string and
    // raised after the GIL is back.
    py::gil_scoped_release release;
    if (WriteMeshBin(record.get()) != 1) reason = record->error;
  }
  if (!reason.empty()) ThrowWriteError(path, reason);
}

}  // namespace

// Takes a format already settled and does not look at the file to confirm it. `percent` must have
// been checked by the caller, as it goes straight to FacePercentage.
MeshFrame ReadMeshFrameAt(const std::string& path, SequenceType type, float percent) {
  switch (type) {
    case SEQ_MESH_BIN:
      return MeshBinFrame(path, percent);
    case SEQ_MESH_MD:
      return MdFrame(path, percent);
    default:
      ThrowFormatError(path, "not a mesh frame (" + std::string(FormatName(type)) + ")");
  }
}

// Read-only here means the attributes cannot be rebound from Python. `header` and `attributes` are
// ordinary dicts handed out by reference, so changes to their entries show in the frame, whereas
// the arrays themselves refuse writes.
void RegisterMeshes(py::module_& module) {
  py::class_<MeshFrame>(module, "MeshFrame",
                        "One mesh frame: vertices, faces and the per-vertex maps it holds.")
      .def_readonly("format", &MeshFrame::format)
      .def_property_readonly("path", [](const MeshFrame& m) { return PathText(m.path); })
      .def_readonly("header", &MeshFrame::header)
      .def_readonly("vertices", &MeshFrame::vertices, "(V, 3) float32 positions")
      .def_readonly("faces", &MeshFrame::faces, "(F, 3) int32 vertex indices, memory order")
      .def_readonly("attributes", &MeshFrame::attributes,
                    "per-vertex arrays by name: texture (u, v, w), velocity, weights, and the "
                    "channels of an MD file")
      .def("__repr__", [](const MeshFrame& m) {
        return py::str("<hyxel.MeshFrame {} {} vertices, {} faces from {}>")
            .format(m.format, py::len(m.vertices), py::len(m.faces), PathText(m.path));
      });

  // The path and percentage are checked before detection, so a bad argument is reported without
  // opening the file. Passing true makes a `.bin` file without a known magic go to the mesh
  // reader, and the type test then catches particle files, whether detected or named through
  // `format`.
  module.def(
      "read_mesh",
      [](py::handle pathArgument, double percentArgument, std::optional<std::string> format) {
        const std::string path = PathArgument(pathArgument);
        const float percent = PercentArgument(percentArgument);
        const SequenceType type = DetectFrameFormat(path, format, true);
        if (!IsMeshFormat(type)) {
          ThrowFormatError(
              path, "a " + std::string(FormatName(type)) + " file holds particles, not a mesh");
        }
        return ReadMeshFrameAt(path, type, percent);
      },
      py::arg("path"), py::arg("percent") = 100.0, py::arg("format") = py::none(),
      "Reads a mesh BIN or MD frame keeping `percent` of the faces.");

  // None arrives in WriteMesh as an empty optional, which leaves that map out; an empty array does
  // not count as None and must still have the right shape.
  module.def("write_mesh", &WriteMesh, py::arg("path"), py::arg("vertices"), py::arg("faces"),
             py::arg("texture") = py::none(), py::arg("velocity") = py::none(),
             py::arg("weights") = py::none(),
             "Writes a mesh BIN frame: vertices (V, 3), faces (F, 3), and optionally texture "
             "(V, 3) as u, v, w, velocity (V, 3) and weights (V, N), whose last column is "
             "stored as 1 minus the others. The file is replaced only when the whole frame "
             "is written.");
}

}  // namespace hyxel::python
