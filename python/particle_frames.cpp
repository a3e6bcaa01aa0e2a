/*
 * Reads particle BIN, proxy and HXC frames into numpy columns, writes particle BIN frames from
 * such columns, and registers both with Python. A read loads the file into a record and lays the
 * columns over its memory, with a capsule that keeps the record alive; HXC bool channels are
 * copied instead. A write first converts and checks each column, then builds the particles, and
 * only after that creates the file, applies the header and writes without the GIL. Two tables of
 * column names and store functions drive the write, and their names match those the BIN read
 * gives.
 */
#include "python/particle_frames.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "formats/particles/channel_type.h"
#include "formats/particles/hxc_particle_file.h"
#include "formats/particles/proxy_particle_file.h"
#include "python/arguments.h"
#include "python/array_views.h"
#include "python/frame_formats.h"
#include "python/input_arrays.h"
#include "python/load_record.h"
#include "python/particle_columns.h"
#include "python/python_errors.h"

namespace hyxel::python {

// The keys are the ones ApplyHeader accepts or skips, so this dict can be handed to a write. A key
// added here needs its branch there, or passing the header back raises ValueError.
py::dict BinHeaderDict(const BinParticleFile& record) {
  py::dict h;
  h["magic"] = record.magic;
  // Bytes that are not UTF-8 become replacement characters instead of raising, so a damaged name
  // does not stop the read.
  h["name"] = py::bytes(record.name).attr("decode")("utf-8", "replace");
  h["version"] = record.version;
  h["scale"] = record.scale;
  h["fluidType"] = record.fluidType;
  h["elapsedTime"] = record.elapsedTime;
  h["frame"] = record.frame;
  h["fps"] = record.fps;
  h["particleCount"] = record.particleCount;
  h["radius"] = record.radius;
  h["pressure"] = Triple(record.pressure);
  h["speed"] = Triple(record.speed);
  h["temperature"] = Triple(record.temperature);
  h["emitterPosition"] = Triple(record.emitterPosition);
  h["emitterRotation"] = Triple(record.emitterRotation);
  h["emitterScale"] = Triple(record.emitterScale);
  return h;
}

namespace {

// A frame of `type` read from `path`, with the counts of its record and nothing else yet.
template <typename File>
ParticleFrame NewFrame(SequenceType type, const std::string& path, const File& record) {
  ParticleFrame frame;
  frame.format = FormatName(type);
  frame.path = path;
  // `count` is what was kept at the asked percentage, `fileCount` what the file states; the arrays
  // are as long as `count`.
  frame.count = record.loadedCount;
  frame.fileCount = record.particleCount;
  return frame;
}

// The percentage is captured in the read callback, since LoadRecord's callbacks are handed only
// the record.
ParticleFrame BinFrame(const std::string& path, float percent) {
  auto record = LoadRecord<BinParticleFile>(
      path, OpenBinParticleFile,
      [percent](BinParticleFile* r) { return ReadBinParticleFrame(r, percent); },
      CloseBinParticleFile);
  ParticleFrame frame = NewFrame(SEQ_PARTICLE_BIN, path, *record);
  frame.header = BinHeaderDict(*record);

  // The views point into record->particles while the local `record` ends with this function, so
  // the capsule has to hold it for as long as an array lives. The vector must not be resized from
  // here on.
  const py::capsule owner = KeepAlive(record);
  const std::vector<BinParticle>& p = record->particles;
  py::dict& c = frame.columns;
  // Each view picks one member out of the interleaved particles, so a column is strided and not
  // contiguous. ReadParticleColumnsAt is the way to contiguous ones.
  c["position"] = MemberView(owner, p, &BinParticle::position);
  c["velocity"] = MemberView(owner, p, &BinParticle::velocity);
  c["force"] = MemberView(owner, p, &BinParticle::force);
  c["vorticity"] = MemberView(owner, p, &BinParticle::vorticity);
  c["normal"] = MemberView(owner, p, &BinParticle::normal);
  c["neighbors"] = MemberView(owner, p, &BinParticle::neighbors);
  c["texture"] = MemberView(owner, p, &BinParticle::texture);
  c["infobit"] = MemberView(owner, p, &BinParticle::infobit);
  c["age"] = MemberView(owner, p, &BinParticle::age);
  c["isolation"] = MemberView(owner, p, &BinParticle::isolation);
  c["viscosity"] = MemberView(owner, p, &BinParticle::viscosity);
  c["density"] = MemberView(owner, p, &BinParticle::density);
  c["pressure"] = MemberView(owner, p, &BinParticle::pressure);
  c["mass"] = MemberView(owner, p, &BinParticle::mass);
  c["temperature"] = MemberView(owner, p, &BinParticle::temperature);
  c["id"] = MemberView(owner, p, &BinParticle::id);
  return frame;
}

// Built like BinFrame, but the header has just two entries and the particles three columns.
ParticleFrame ProxyFrame(const std::string& path, float percent) {
  auto record = LoadRecord<ProxyParticleFile>(
      path, OpenProxyParticleFile,
      [percent](ProxyParticleFile* r) { return ReadProxyParticleFrame(r, percent); },
      CloseProxyParticleFile);
  ParticleFrame frame = NewFrame(SEQ_PARTICLE_PXY, path, *record);
  frame.header["version"] = record->version;
  frame.header["particleCount"] = record->particleCount;
  const py::capsule owner = KeepAlive(record);
  const std::vector<ProxyParticle>& p = record->particles;
  frame.columns["id"] = MemberView(owner, p, &ProxyParticle::id);
  frame.columns["position"] = MemberView(owner, p, &ProxyParticle::position);
  frame.columns["velocity"] = MemberView(owner, p, &ProxyParticle::velocity);
  return frame;
}

// A channel's values as an array of its own type; bool channels, stored as any byte, are
// copied into a bool array (true for every byte that is not zero).
py::array ChannelArray(const py::capsule& owner, const HxcChannel& channel, std::size_t count) {
  const void* data = channel.data.empty() ? nullptr : channel.data.data();
  // Bytes from one particle's value to the next. A channel of three floats packed into 12 bytes
  // has particle 2 at byte 24.
  const std::size_t stride = channel.elementSize;
  switch (channel.type) {
    case CHANNEL_FLOAT3:
      return StridedView<float>(owner, data, count, stride, 3);
    case CHANNEL_DOUBLE3:
      return StridedView<double>(owner, data, count, stride, 3);
    case CHANNEL_FLOAT2:
      return StridedView<float>(owner, data, count, stride, 2);
    case CHANNEL_FLOAT4:
      return StridedView<float>(owner, data, count, stride, 4);
    case CHANNEL_UINT64:
      return StridedView<std::uint64_t>(owner, data, count, stride);
    case CHANNEL_UINT16:
      return StridedView<std::uint16_t>(owner, data, count, stride);
    case CHANNEL_UINT8:
      return StridedView<std::uint8_t>(owner, data, count, stride);
    case CHANNEL_INT32:
      return StridedView<std::int32_t>(owner, data, count, stride);
    case CHANNEL_FLOAT:
      return StridedView<float>(owner, data, count, stride);
    case CHANNEL_DOUBLE:
      return StridedView<double>(owner, data, count, stride);
    // A C++ bool may hold only 0 or 1, so a stored byte such as 2 cannot be viewed as one and has
    // to be compared.
    case CHANNEL_BOOL: {
      py::array_t<bool> flags(static_cast<py::ssize_t>(count));
      bool* out = flags.mutable_data();
      // Reads one byte per particle, so the channel must hold at least `count` bytes.
      for (std::size_t i = 0; i < count; ++i) out[i] = channel.data[i] != std::byte{0};
      py::array array = flags;
      // `array` is the same numpy object as `flags`, so the values have to be filled in before
      // this: mutable_data refuses a read-only array.
      MakeReadOnly(array);
      return array;
    }
    default:
      return py::none();  // the reader refuses other type codes
  }
}

ParticleFrame HxcFrame(const std::string& path, float percent) {
  auto record = LoadRecord<HxcParticleFile>(
      path, OpenHxcParticleFile,
      [percent](HxcParticleFile* r) { return ReadHxcParticleFrame(r, percent); },
      CloseHxcParticleFile);
  ParticleFrame frame = NewFrame(SEQ_PARTICLE_HXC, path, *record);
  py::dict& h = frame.header;
  h["magic"] = record->magic;
  h["version"] = record->version;
  h["particleCount"] = record->particleCount;
  h["channelCount"] = record->channelCount;
  h["headerVector1"] = Triple(record->headerVector1);
  h["headerVector2"] = Triple(record->headerVector2);
  // Lists the channels in file order, repeated names included, while `columns` has one entry per
  // name. The two can therefore differ in length.
  py::list channels;
  const py::capsule owner = KeepAlive(record);
  const std::size_t count = static_cast<std::size_t>(record->loadedCount);
  for (const HxcChannel& channel : record->channels) {
    // Names are bytes in the file; one that is not UTF-8 (a damaged file) still reads.
    const py::str name = py::bytes(channel.name).attr("decode")("utf-8", "replace");
    channels.append(py::dict(py::arg("name") = name,
                             py::arg("type") = std::string(ChannelTypeName(channel.type))));
    // A name used twice answers its first channel, as the handle's lookup does.
    if (frame.columns.contains(name)) continue;
    frame.columns[name] = ChannelArray(owner, channel, count);
  }
  h["channels"] = channels;
  return frame;
}

// ---- writing -------------------------------------------------------------------------

struct BinColumn {
  // Compared with the key of the caller's dict as it is, so case matters.
  const char* name;
  std::size_t components;  // 0: one value per particle
  // Gets the particle and a pointer to the first of its values, and reads as many as `components`
  // says, or one when that is 0.
  std::function<void(BinParticle&, const double*)> store;
};

// N comes from the length of the field, so the component count in the table must equal it; a
// smaller count would make this read into the next particle's row.
template <std::size_t N>
void StoreVector(float (&field)[N], const double* values) {
  for (std::size_t k = 0; k < N; ++k) field[k] = static_cast<float>(values[k]);
}

// Built once, on the first call. ParticlesFromColumns keeps pointers to the entries, so the vector
// must stay unchanged afterwards.
const std::vector<BinColumn>& BinColumns() {
  static const std::vector<BinColumn> columns = {
      {"position", 3, [](BinParticle& p, const double* v) { StoreVector(p.position, v); }},
      {"velocity", 3, [](BinParticle& p, const double* v) { StoreVector(p.velocity, v); }},
      {"force", 3, [](BinParticle& p, const double* v) { StoreVector(p.force, v); }},
      {"vorticity", 3, [](BinParticle& p, const double* v) { StoreVector(p.vorticity, v); }},
      {"normal", 3, [](BinParticle& p, const double* v) { StoreVector(p.normal, v); }},
      {"texture", 3, [](BinParticle& p, const double* v) { StoreVector(p.texture, v); }},
      {"age", 0, [](BinParticle& p, const double* v) { p.age = static_cast<float>(*v); }},
      {"isolation", 0,
       [](BinParticle& p, const double* v) { p.isolation = static_cast<float>(*v); }},
      {"viscosity", 0,
       [](BinParticle& p, const double* v) { p.viscosity = static_cast<float>(*v); }},
      {"density", 0, [](BinParticle& p, const double* v) { p.density = static_cast<float>(*v); }},
      {"pressure", 0, [](BinParticle& p, const double* v) { p.pressure = static_cast<float>(*v); }},
      {"mass", 0, [](BinParticle& p, const double* v) { p.mass = static_cast<float>(*v); }},
      {"temperature", 0,
       [](BinParticle& p, const double* v) { p.temperature = static_cast<float>(*v); }},
  };
  return columns;
}

// Integer columns are taken exactly, not through doubles, and only with values their
// field holds (the id's range depends on the version).
struct IntColumn {
  const char* name;
  // Both ends belong to the range: infobit takes 0 to 65535.
  std::int64_t low, high;
  // Casts without a check, so the values must have passed IntColumnArray first.
  std::function<void(BinParticle&, std::int64_t)> store;
};

// A double holds each integer only up to 2^53, so an id of 9007199254740993 would come back as
// 9007199254740992. These columns therefore stay int64 up to the store.
const std::vector<IntColumn>& BinIntColumns() {
  using Limits32 = std::numeric_limits<std::int32_t>;
  static const std::vector<IntColumn> columns = {
      {"id", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
       [](BinParticle& p, std::int64_t v) { p.id = v; }},
      {"neighbors", Limits32::min(), Limits32::max(),
       [](BinParticle& p, std::int64_t v) { p.neighbors = static_cast<std::int32_t>(v); }},
      {"infobit", 0, std::numeric_limits<std::uint16_t>::max(),
       [](BinParticle& p, std::int64_t v) { p.infobit = static_cast<std::uint16_t>(v); }},
  };
  return columns;
}

// The expected shape for error texts: 0 gives "(n,)", 3 gives "(n, 3)".
std::string ShapeText(std::size_t components) {
  return components == 0 ? "(n,)" : "(n, " + std::to_string(components) + ")";
}

// Checks the column's shape and particle count; ValueError for another shape or count.
template <typename Array>
Array CheckedColumn(const std::string& name, Array array, std::size_t components,
                    std::optional<std::size_t>& count) {
  // A field with one value per particle takes only a 1-D array, so (n, 1) is refused. The test of
  // ndim comes first because a 1-D array has no shape(1) to ask for.
  const bool shapeOk =
      components == 0 ? array.ndim() == 1
                      : array.ndim() == 2 && static_cast<std::size_t>(array.shape(1)) == components;
  if (!shapeOk) {
    throw py::value_error("column \"" + name + "\" must have shape " + ShapeText(components));
  }
  const auto n = static_cast<std::size_t>(array.shape(0));
  // The first column sets `count` and each later one must match it: 100 rows of position followed
  // by 99 of age raises an error that names age. The order of the caller's dict decides which
  // column gets named.
  if (count && *count != n) {
    throw py::value_error("column \"" + name + "\" holds " + std::to_string(n) +
                          " particles where the others hold " + std::to_string(*count));
  }
  count = n;
  return array;
}

// The column as a C-ordered array of doubles of the expected shape; TypeError for values
// that are not numbers.
CArray<double> ColumnArray(const std::string& name, py::handle value, std::size_t components,
                           std::optional<std::size_t>& count) {
  const std::string what = "column \"" + name + "\"";
  return CheckedColumn(name, NumberArray<double>(value, what, ShapeText(components)), components,
                       count);
}

// An integer column of one value per particle, every value within the field's range.
CArray<std::int64_t> IntColumnArray(const IntColumn& column, py::handle value, int version,
                                    std::optional<std::size_t>& count) {
  const std::string what = "column \"" + std::string(column.name) + "\"";
  std::int64_t low = column.low, high = column.high;
  std::string note;
  // Ids narrow to 32 bits below version 12, so 3000000000 is accepted for version 12 and refused
  // for version 9. The check falls here because the store keeps the id as int64 and would not
  // notice.
  if (std::string_view(column.name) == "id" && version < 12) {
    low = std::numeric_limits<std::int32_t>::min();
    high = std::numeric_limits<std::int32_t>::max();
    note = " (a version " + std::to_string(version) + " file holds 32-bit ids; write version 12)";
  }
  return CheckedColumn(
      column.name,
      IntegerArray(
          value, what, ShapeText(0), low, high,
          [&what](std::size_t i) { return what + " row " + std::to_string(i); }, note),
      0, count);
}

// An int32 header field: a Python integer (not a float, not text) the field holds.
std::int32_t HeaderInt(const std::string& key, py::handle value) {
  // Anything with __index__ passes, numpy integers included. So does a Python bool, since it is an
  // int: True is stored as 1.
  if (PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error("header \"" + key + "\" must be an integer, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  // PyNumber_Index answers a new reference, which is why it is stolen and not borrowed.
  const py::int_ integer = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!integer) throw py::error_already_set();
  int overflow = 0;
  // A value beyond long long sets `overflow` and answers -1 without raising. As -1 lies inside the
  // int32 range, 2**70 would be stored as -1 if `overflow` were not tested too.
  const long long v = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
  if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    throw py::value_error("header \"" + key + "\" must be from -2147483648 to 2147483647, not " +
                          py::repr(integer).cast<std::string>());
  }
  return static_cast<std::int32_t>(v);
}

// A float header field: any real number; one beyond the float range is refused rather
// than stored as an infinity.
float HeaderFloat(const std::string& key, py::handle value) {
  const double v = PyFloat_AsDouble(value.ptr());
  // -1.0 is both the error answer and an ordinary value, so only a pending Python error tells them
  // apart.
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::type_error("header \"" + key + "\" must be a number, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  // The float limit is about 3.4e38, so 1e39 is refused. An infinity or NaN given as such is not
  // finite, skips this test and is stored.
  if (std::isfinite(v) && std::abs(v) > std::numeric_limits<float>::max()) {
    throw py::value_error("header \"" + key + "\" is beyond the range of a 32-bit float");
  }
  return static_cast<float>(v);
}

// Lists, tuples and arrays of three numbers are taken; a single number or a (3, 1) array is
// refused.
void SetHeaderTriple(float (&field)[3], const std::string& key, py::handle value) {
  auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
  if (!values || values.ndim() != 1 || values.shape(0) != 3) {
    PyErr_Clear();
    throw py::value_error("header \"" + key + "\" must be three numbers");
  }
  for (int k = 0; k < 3; ++k) field[k] = static_cast<float>(values.at(k));
}

// Fills the record's header from a dict of its fields. Fields that follow from the frame
// (magic, version, particleCount) are taken from it, not from the dict, so a header read
// from a file can be passed back as it is.
void ApplyHeader(BinParticleFile& record, const py::dict& header) {
  // Noted in the loop and used after it, so the place of elapsedTime, frame and fps in the dict
  // makes no difference.
  bool elapsedGiven = false;
  for (const auto& [keyHandle, value] : header) {
    const std::string key = py::str(keyHandle);
    if (key == "magic" || key == "version" || key == "particleCount") continue;
    if (key == "name") {
      // The type is tested first because py::str would turn any object into text, and a number
      // would become a name.
      if (!PyUnicode_Check(value.ptr())) throw py::type_error("header \"name\" must be a str");
      const std::string name = py::str(value);
      // The size counts UTF-8 bytes, not characters, so "é" takes two. A name exactly as long as
      // the field is refused as well.
      if (name.size() >= kBinParticleNameSize) {
        throw py::value_error("header \"name\" must be shorter than " +
                              std::to_string(kBinParticleNameSize) + " bytes");
      }
      record.name = name;
    } else if (key == "scale") {
      record.scale = HeaderFloat(key, value);
    } else if (key == "fluidType") {
      record.fluidType = HeaderInt(key, value);
    } else if (key == "elapsedTime") {
      record.elapsedTime = HeaderFloat(key, value);
      elapsedGiven = true;
    } else if (key == "frame") {
      record.frame = HeaderInt(key, value);
    } else if (key == "fps") {
      record.fps = HeaderInt(key, value);
    } else if (key == "radius") {
      record.radius = HeaderFloat(key, value);
    } else if (key == "pressure") {
      SetHeaderTriple(record.pressure, key, value);
    } else if (key == "speed") {
      SetHeaderTriple(record.speed, key, value);
    } else if (key == "temperature") {
      SetHeaderTriple(record.temperature, key, value);
    } else if (key == "emitterPosition") {
      SetHeaderTriple(record.emitterPosition, key, value);
    } else if (key == "emitterRotation") {
      SetHeaderTriple(record.emitterRotation, key, value);
    } else if (key == "emitterScale") {
      SetHeaderTriple(record.emitterScale, key, value);
    } else {
      throw py::value_error("unknown header field \"" + key + "\"");
    }
  }
  // The time of the frame is written as frame / fps unless it is given.
  if (!elapsedGiven && record.fps > 0) {
    // Frame 48 at 24 fps gives 2.0; the casts keep frame 1 from dividing to 0 as integers. A
    // header read from a file brings its elapsedTime along, so changing only its frame keeps the
    // old time.
    record.elapsedTime = static_cast<float>(record.frame) / static_cast<float>(record.fps);
  }
}

// Works in two passes: every column is converted and checked before a particle is allocated, and
// only then are the values stored.
std::vector<BinParticle> ParticlesFromColumns(const py::dict& columns, int version) {
  std::optional<std::size_t> count;
  // The arrays are kept next to their table entries because the second pass reads their memory.
  std::vector<std::pair<const BinColumn*, CArray<double>>> reals;
  std::vector<std::pair<const IntColumn*, CArray<std::int64_t>>> ints;
  for (const auto& [keyHandle, value] : columns) {
    const std::string key = py::str(keyHandle);
    bool known = false;
    for (const BinColumn& column : BinColumns()) {
      if (key == column.name) {
        reals.emplace_back(&column, ColumnArray(key, value, column.components, count));
        known = true;
      }
    }
    for (const IntColumn& column : BinIntColumns()) {
      if (key == column.name) {
        ints.emplace_back(&column, IntColumnArray(column, value, version, count));
        known = true;
      }
    }
    if (!known) {
      throw py::value_error("unknown particle column \"" + key +
                            "\"; BIN particles hold position, velocity, force, vorticity, "
                            "normal, neighbors, texture, infobit, age, isolation, viscosity, "
                            "density, pressure, mass, temperature and id");
    }
  }
  // `count` is unset only for an empty dict. A column with zero rows sets it to 0 and passes.
  if (!count) throw py::value_error("no columns given: at least \"position\" is needed");
  // The record holds its particle count as an int32. Checking here lets WriteParticles narrow the
  // size without loss, and refuses before the memory is asked for.
  if (*count > static_cast<std::size_t>(INT32_MAX)) {
    throw py::value_error("a BIN frame holds at most 2147483647 particles");
  }
  // Fields whose column was not given keep the values a value-initialised BinParticle has.
  std::vector<BinParticle> particles(*count);
  bool idGiven = false;
  for (auto& [column, array] : reals) {
    const double* values = array.data();
    // Values from one particle to the next: with 3 components row 5 starts at value 15, and with 0
    // components each row is a single value.
    const std::size_t step = column->components == 0 ? 1 : column->components;
    for (std::size_t i = 0; i < particles.size(); ++i)
      column->store(particles[i], values + i * step);
  }
  for (auto& [column, array] : ints) {
    const std::int64_t* values = array.data();
    for (std::size_t i = 0; i < particles.size(); ++i) column->store(particles[i], values[i]);
    // Compared as text, since the name is a plain char pointer and == would compare addresses.
    idGiven = idGiven || std::string_view(column->name) == "id";
  }
  // Without ids, particle i gets id i: ids select the particles of a load percentage.
  if (!idGiven) {
    // Ids run from 0 to n - 1. With the limit on the count the highest is 2147483646, which also
    // fits the 32-bit ids of version 9.
    for (std::size_t i = 0; i < particles.size(); ++i)
      particles[i].id = static_cast<std::int64_t>(i);
  }
  return particles;
}

void WriteParticles(py::handle pathArgument, const py::dict& columns,
                    const std::optional<py::dict>& header, int version) {
  const std::string path = PathArgument(pathArgument);
  if (version != 9 && version != 12) {
    throw py::value_error("version must be 9 (32-bit ids) or 12 (64-bit ids), not " +
                          std::to_string(version));
  }
  // Comes before the file is created, so a refused column leaves nothing beside the target.
  std::vector<BinParticle> particles = ParticlesFromColumns(columns, version);
  // The temporary file beside the target is removed again if the header is refused.
  std::string openError;
  auto record = CreateBinParticleFile(path, openError);
  if (record == nullptr) ThrowWriteError(path, openError);
  record->version = static_cast<std::int16_t>(version);
  // Without a header ApplyHeader does not run at all, so the time is not worked out from frame and
  // fps either.
  if (header) ApplyHeader(*record, *header);
  // The size has to be taken before the move on the next line, which gives the particles away.
  record->particleCount = static_cast<std::int32_t>(particles.size());
  record->particles = std::move(particles);
  std::string reason;
  {
    py::gil_scoped_release release;
    // Only C++ memory is touched here. The error is kept as a std::string and raised after the
    // block, because raising a Python exception needs the GIL.
    if (WriteBinParticleFile(record.get()) != 1) reason = record->error;
  }
  if (!reason.empty()) ThrowWriteError(path, reason);
}

}  // namespace

ParticleFrame ReadParticleFrameAt(const std::string& path, SequenceType type, float percent) {
  switch (type) {
    case SEQ_PARTICLE_BIN:
      return BinFrame(path, percent);
    case SEQ_PARTICLE_PXY:
      return ProxyFrame(path, percent);
    case SEQ_PARTICLE_HXC:
      return HxcFrame(path, percent);
    default:
      // No return follows, so ThrowFormatError has to leave by an exception.
      ThrowFormatError(path, "not a particle frame (" + std::string(FormatName(type)) + ")");
  }
}

void RegisterParticleFrames(py::module_& module) {
  // Registered before read_particles, so pybind11 can show the Python type in that function's
  // signature. The attributes cannot be reassigned from Python, but `header` and `columns` are
  // ordinary dicts whose entries can be changed.
  py::class_<ParticleFrame>(module, "ParticleFrame",
                            "One particle frame: its format, header and columns of values.")
      .def_readonly("format", &ParticleFrame::format)
      .def_property_readonly("path", [](const ParticleFrame& f) { return PathText(f.path); })
      .def_readonly("header", &ParticleFrame::header)
      .def_readonly("count", &ParticleFrame::count, "particles loaded")
      .def_readonly("file_count", &ParticleFrame::fileCount, "particles the file holds")
      .def_readonly("columns", &ParticleFrame::columns,
                    "numpy arrays by field or channel name, sharing the frame's memory")
      .def("__len__", [](const ParticleFrame& f) { return f.count; })
      .def("__repr__", [](const ParticleFrame& f) {
        return py::str("<hyxel.ParticleFrame {} {} particles from {}>")
            .format(f.format, f.count, PathText(f.path));
      });

  module.def(
      "read_particles",
      [](py::handle pathArgument, double percentArgument, std::optional<std::string> format,
         const std::optional<std::vector<std::string>>& fields,
         const ColumnTransforms& transforms) {
        const std::string path = PathArgument(pathArgument);
        const float percent = PercentArgument(percentArgument);
        const SequenceType type = DetectParticleFormat(path, format);
        // An empty list counts as given and takes this path too; only None reads the whole frame.
        if (fields) return ReadParticleColumnsAt(path, type, percent, *fields, transforms);
        // Reached only without fields. Raising keeps the matrices from being dropped in silence,
        // and an empty dict raises as well.
        if (transforms) throw py::value_error("transforms need fields");
        return ReadParticleFrameAt(path, type, percent);
      },
      py::arg("path"), py::arg("percent") = 100.0, py::arg("format") = py::none(),
      py::arg("fields") = py::none(), py::arg("transforms") = py::none(),
      "Reads a particle BIN, proxy or HXC frame, keeping `percent` of the particles (chosen "
      "by id). The format is told by the file's magic, then its extension. With `fields` "
      "(names of fields or channels) only those columns are read, each as a contiguous "
      "array of its own; `transforms` ({name: 3x3 matrix}) multiplies the named vector "
      "columns by their matrices as they are read.");

  // WriteParticles takes the path as a bare handle and checks it itself through PathArgument. A
  // header of None arrives as an empty optional by the conversions of pybind11/stl.h.
  module.def("write_particles", &WriteParticles, py::arg("path"), py::arg("columns"),
             py::arg("header") = py::none(), py::arg("version") = 12,
             "Writes a particle BIN frame from columns (position (n, 3), id (n,), ...). The "
             "file is replaced only when the whole frame is written.");
}

}  // namespace hyxel::python
