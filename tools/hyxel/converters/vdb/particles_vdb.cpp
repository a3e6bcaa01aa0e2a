// Particles as an OpenVDB points grid named "points": the position as "P" and every other
// field as a point attribute (3-component vectors as Vec3f or Vec3d, other fields one
// attribute per component), so that VDB-aware tools load the particles directly.
//
// The voxel size is a power of two: each point is stored as its voxel and an offset in
// it, and with a power-of-two voxel both are exact, so the positions read back as the very
// floats that were written.

#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>
#include <openvdb/points/PointConversion.h>

#include <cmath>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/hyxel/converters/particle_table.h"
#include "tools/hyxel/converters/table_output.h"
#include "utilities/binary_reader.h"

namespace hyxel::tool {

namespace {

using openvdb::points::NullCodec;
using openvdb::points::PointDataGrid;

template <typename T>
std::vector<T> Scalars(const ParticleTable& table, const ParticleField& field,
                       std::size_t component) {
  std::vector<T> values(table.count);
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::byte* v = field.Value(i, component);
    switch (field.type) {
      case ValueType::Int64:
        values[i] = static_cast<T>(LoadLittleEndian<std::int64_t>(v));
        break;
      case ValueType::UInt64:  // the same 64 bits, read as signed
        values[i] = static_cast<T>(static_cast<std::int64_t>(LoadLittleEndian<std::uint64_t>(v)));
        break;
      default:
        values[i] = static_cast<T>(ValueAsDouble(field.type, v));
    }
  }
  return values;
}

template <typename V>
std::vector<V> Vectors(const ParticleTable& table, const ParticleField& field) {
  std::vector<V> values(table.count);
  for (std::size_t i = 0; i < table.count; ++i) {
    for (int k = 0; k < 3; ++k) {
      values[i][k] =
          static_cast<typename V::value_type>(ValueAsDouble(field.type, field.Value(i, k)));
    }
  }
  return values;
}

template <typename T>
void AddAttribute(PointDataGrid& grid, const openvdb::tools::PointIndexGrid& index,
                  const std::string& name, const std::vector<T>& values) {
  openvdb::points::appendAttribute<T, NullCodec>(grid.tree(), name);
  openvdb::points::populateAttribute(grid.tree(), index.tree(), name,
                                     openvdb::points::PointAttributeVector<T>(values));
}

// The smallest power of two at least as large as the voxel size OpenVDB suggests for about
// eight points per voxel.
double PowerOfTwoVoxelSize(const openvdb::points::PointAttributeVector<openvdb::Vec3d>& points) {
  const double suggested = openvdb::points::computeVoxelSize(points, 8);
  if (!(suggested > 0.0) || !std::isfinite(suggested)) return 1.0;
  return std::exp2(std::ceil(std::log2(suggested)));
}

void AddField(PointDataGrid& grid, const openvdb::tools::PointIndexGrid& index,
              const ParticleTable& table, const ParticleField& field, std::size_t at,
              std::set<std::string>& taken) {
  const auto unique = [&taken](std::string name) {
    const std::string base = name;
    for (int n = 2; taken.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
    taken.insert(name);
    return name;
  };
  if (field.components() == 3 && field.type == ValueType::Float32) {
    AddAttribute(grid, index, unique(PlainColumnName(field.name, at)),
                 Vectors<openvdb::Vec3f>(table, field));
    return;
  }
  if (field.components() == 3 && field.type == ValueType::Float64) {
    AddAttribute(grid, index, unique(PlainColumnName(field.name, at)),
                 Vectors<openvdb::Vec3d>(table, field));
    return;
  }
  for (std::size_t k = 0; k < field.components(); ++k) {
    const std::string name = unique(field.columns[k]);
    switch (field.type) {
      case ValueType::Float32:
        AddAttribute(grid, index, name, Scalars<float>(table, field, k));
        break;
      case ValueType::Float64:
        AddAttribute(grid, index, name, Scalars<double>(table, field, k));
        break;
      case ValueType::Int8:
        AddAttribute(grid, index, name, Scalars<std::int8_t>(table, field, k));
        break;
      case ValueType::UInt8:
      case ValueType::Int16:
        AddAttribute(grid, index, name, Scalars<std::int16_t>(table, field, k));
        break;
      case ValueType::UInt16:
      case ValueType::Int32:
        AddAttribute(grid, index, name, Scalars<std::int32_t>(table, field, k));
        break;
      default:  // the wider integers
        AddAttribute(grid, index, name, Scalars<std::int64_t>(table, field, k));
    }
  }
}

class ParticleVdbConverter : public ParticleConverter {
 public:
  std::string_view extension() const override { return "vdb"; }
  std::string_view description() const override {
    return "OpenVDB points grid with every attribute";
  }

 protected:
  bool Write(const ParticleTable& table, const std::string& output, const ConvertOptions&,
             std::string& error) const override {
    static std::once_flag initialized;
    std::call_once(initialized, [] { openvdb::initialize(); });
    try {
      const ParticleField& position = table.fields.front();
      std::vector<openvdb::Vec3d> positions(table.count);
      for (std::size_t i = 0; i < table.count; ++i) {
        for (int k = 0; k < 3; ++k)
          positions[i][k] = ValueAsDouble(position.type, position.Value(i, k));
      }
      const openvdb::points::PointAttributeVector<openvdb::Vec3d> points(positions);
      const auto transform =
          openvdb::math::Transform::createLinearTransform(PowerOfTwoVoxelSize(points));
      const auto index =
          openvdb::tools::createPointIndexGrid<openvdb::tools::PointIndexGrid>(points, *transform);
      const PointDataGrid::Ptr grid =
          openvdb::points::createPointDataGrid<NullCodec, PointDataGrid>(*index, points,
                                                                         *transform);
      grid->setName("points");
      std::set<std::string> taken = {"P"};
      for (std::size_t f = 1; f < table.fields.size(); ++f) {
        AddField(*grid, *index, table, table.fields[f], f, taken);
      }
      // Encoded in memory, then written with checked writes and renamed into place.
      std::ostringstream encoded;
      openvdb::io::Stream(encoded).write(openvdb::GridCPtrVec{grid});
      const std::string bytes = std::move(encoded).str();
      return WriteAtomically(
          output, error, [&bytes](BinaryWriter& w) { w.WriteBytes(bytes.data(), bytes.size()); });
    } catch (const std::exception& e) {
      error = output + ": " + e.what();
      return false;
    }
  }
};

}  // namespace

HYXEL_REGISTER_CONVERTER(ParticleVdbConverter);

}  // namespace hyxel::tool
