// hyxel convert to .vdb, read back with OpenVDB's reader: every point's position and every
// attribute compared with the particles that were converted.

#include <gtest/gtest.h>
#include <openvdb/openvdb.h>
#include <openvdb/points/PointDataGrid.h>

#include <map>
#include <string>
#include <vector>

#include "formats/particles/channel_type.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel {
namespace {

using openvdb::points::AttributeHandle;
using openvdb::points::PointDataGrid;
using testing::RunHyxel;
using testing::TempDir;

// One point as read back: its world position and each attribute's components as doubles.
struct Point {
  openvdb::Vec3f position;
  // Holds everything but "P", which goes into the position. Doubles hold the float and small
  // integer values of these tests exactly, so they can be compared with ==.
  std::map<std::string, std::vector<double>> attributes;
};

// Appends the value at index to out if the array stores exactly the type T. Otherwise it returns
// false and leaves out untouched, so that calls for several types can be chained.
template <typename T>
bool Collect(const openvdb::points::AttributeArray& array, openvdb::Index index,
             std::vector<double>& out) {
  // Has to come before the handle is made, as an AttributeHandle<T> fits only an array whose
  // values are of type T.
  if (!array.hasValueType<T>()) return false;
  const T value = AttributeHandle<T>(array).get(index);
  if constexpr (openvdb::VecTraits<T>::IsVec) {
    // Three components suit the vector types that ReadPoints asks for, Vec3f and Vec3d.
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<double>(value[k]));
  } else {
    out.push_back(static_cast<double>(value));
  }
  return true;
}

// The points of the grid "points", by their "id" attribute.
std::map<std::int64_t, Point> ReadPoints(const std::string& path, std::vector<std::string>& names,
                                         std::map<std::string, std::string>& types) {
  // Registers OpenVDB's grid and attribute types, without which the file's grid cannot be read.
  // Repeated calls do no harm, so each read may make one.
  openvdb::initialize();
  openvdb::io::File file(path);
  file.open();
  const auto grid = openvdb::gridPtrCast<PointDataGrid>(file.readGrid("points"));
  file.close();
  std::map<std::int64_t, Point> points;
  for (auto leaf = grid->tree().cbeginLeaf(); leaf; ++leaf) {
    const auto& descriptor = leaf->attributeSet().descriptor();
    // Names and types are taken from the first leaf only, so the caller must pass names empty. If
    // it is not, types stays unfilled as well.
    if (names.empty()) {
      for (const auto& [name, index] : descriptor.map()) {
        names.push_back(name);
        types[name] = descriptor.valueType(index);
      }
    }
    // The arrays belong to the leaf, so the handles are made anew for each one.
    const AttributeHandle<openvdb::Vec3f> p(leaf->constAttributeArray("P"));
    const AttributeHandle<std::int64_t> id(leaf->constAttributeArray("id"));
    // Walks the points in the leaf's active voxels: *it is the point's index in the arrays,
    // getCoord the voxel that holds it.
    for (auto it = leaf->beginIndexOn(); it; ++it) {
      Point point;
      // "P" is stored as an offset from the voxel's centre in index space. The voxel's coordinate
      // is added first, and only the sum is turned into a world position.
      const openvdb::Vec3d world =
          grid->transform().indexToWorld(it.getCoord().asVec3d() + openvdb::Vec3d(p.get(*it)));
      point.position = openvdb::Vec3f(world);
      for (const auto& [name, index] : descriptor.map()) {
        if (name == "P") continue;
        const auto& array = leaf->constAttributeArray(index);
        std::vector<double>& out = point.attributes[name];
        // The chain stops at the first type that fits, so one value is appended per attribute. A
        // stored type outside this list, such as an unsigned integer or bool, fails the test with
        // the attribute's name.
        const bool known =
            Collect<float>(array, *it, out) || Collect<double>(array, *it, out) ||
            Collect<std::int8_t>(array, *it, out) || Collect<std::int16_t>(array, *it, out) ||
            Collect<std::int32_t>(array, *it, out) || Collect<std::int64_t>(array, *it, out) ||
            Collect<openvdb::Vec3f>(array, *it, out) || Collect<openvdb::Vec3d>(array, *it, out);
        EXPECT_TRUE(known) << name;
      }
      // emplace does not replace an entry, so a second point with the same id is reported instead
      // of hiding the first.
      EXPECT_TRUE(points.emplace(id.get(*it), point).second) << "id " << id.get(*it) << " twice";
    }
  }
  return points;
}

TEST(VdbConvertTest, BinParticlesBecomePointsWithEveryAttribute) {
  TempDir dir;
  std::vector<BinParticle> particles;
  for (std::int64_t id = 0; id < 200; ++id) {
    BinParticle p = testing::MakeBinParticle(id);
    // x runs from -2 to about 3.9 in 17 steps, and z falls to about -2.2 at id 199.
    p.position[0] = 0.37f * static_cast<float>(id % 17) - 2.0f;  // spread over many voxels
    p.position[2] = -0.011f * static_cast<float>(id);
    particles.push_back(p);
  }
  const std::string in = dir.File("splash_0001.bin"), out = dir.File("splash.vdb");
  testing::WriteBinFrame(in, 12, particles);
  const auto run = RunHyxel("convert --percent 50 --scale 3 " + in + " " + out);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::vector<std::string> names;
  std::map<std::string, std::string> types;
  const auto points = ReadPoints(out, names, types);
  // The descriptor's map has no sorted order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"P", "age", "density", "force", "id", "infobit", "isolation",
                                      "mass", "neighbors", "normal", "pressure", "temperature",
                                      "texture", "velocity", "viscosity", "vorticity"}));
  EXPECT_EQ(types["velocity"], "vec3s");
  EXPECT_EQ(types["id"], "int64");
  ASSERT_EQ(points.size(), 100u);  // the even ids
  for (const BinParticle& p : particles) {
    if (p.id % 2 != 0) {
      // A dropped particle must be absent under its own id; the right total alone would not show
      // which half was kept.
      EXPECT_EQ(points.count(p.id), 0u);
      continue;
    }
    SCOPED_TRACE("id " + std::to_string(p.id));
    const Point& point = points.at(p.id);
    for (int k = 0; k < 3; ++k) {
      // The product is exact in double and is rounded to float once, so the positions can be
      // compared without a tolerance.
      EXPECT_EQ(point.position[k], static_cast<float>(double(p.position[k]) * 3.0)) << k;
    }
    const auto vec = [](const float(&v)[3]) { return std::vector<double>{v[0], v[1], v[2]}; };
    // These are the particle's values as they were: --scale changes the position but not the
    // velocity, the normal or any other attribute.
    const std::map<std::string, std::vector<double>> expected = {
        {"velocity", vec(p.velocity)},
        {"force", vec(p.force)},
        {"vorticity", vec(p.vorticity)},
        {"normal", vec(p.normal)},
        {"texture", vec(p.texture)},
        {"neighbors", {double(p.neighbors)}},
        {"infobit", {double(p.infobit)}},
        {"age", {p.age}},
        {"isolation", {p.isolation}},
        {"viscosity", {p.viscosity}},
        {"density", {p.density}},
        {"pressure", {p.pressure}},
        {"mass", {p.mass}},
        {"temperature", {p.temperature}},
        {"id", {double(p.id)}}};
    EXPECT_EQ(point.attributes, expected);
  }
}

TEST(VdbConvertTest, HxcChannelsBecomeAttributesByName) {
  TempDir dir;
  using testing::Channel;
  using testing::ValueBytes;
  const std::string in = dir.File("fluid.hxc"), out = dir.File("fluid.vdb");
  // Each channel lists its values for two particles, one after the other. The second particle has
  // id 9, position (-4, 5.5, 6), uv (2.5, 3.5) and wet 0.
  testing::WriteFileBytes(
      in, testing::HxcFileBytes(
              3, 2,
              {Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({1, 2, 3, -4, 5.5f, 6})),
               Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({4, 9})),
               Channel("spin", CHANNEL_DOUBLE3, ValueBytes<double>({0.1, 0.2, 0.3, 1, 2, 3})),
               Channel("uv", CHANNEL_FLOAT2, ValueBytes<float>({0.5f, 1.5f, 2.5f, 3.5f})),
               Channel("wet", CHANNEL_BOOL, testing::Bytes{1, 0})}));
  ASSERT_EQ(RunHyxel("convert " + in + " " + out).exitCode, 0);
  std::vector<std::string> names;
  std::map<std::string, std::string> types;
  const auto points = ReadPoints(out, names, types);
  EXPECT_EQ(types["spin"], "vec3d");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points.at(9).position, openvdb::Vec3f(-4, 5.5f, 6));
  // The two-component channel arrives as two attributes, uv_x and uv_y. The unsigned id and the
  // bool must have been stored as types that ReadPoints knows, or reading them would already have
  // failed.
  const std::map<std::string, std::vector<double>> nine = {
      {"id", {9}}, {"spin", {1, 2, 3}}, {"uv_x", {2.5}}, {"uv_y", {3.5}}, {"wet", {0}}};
  EXPECT_EQ(points.at(9).attributes, nine);
  // 0.1 is a different number in float and in double, so this fails if the channel is narrowed on
  // the way. The values 1, 2 and 3 of the other particle would not show that.
  EXPECT_EQ(points.at(4).attributes.at("spin"), (std::vector<double>{0.1, 0.2, 0.3}));
}

}  // namespace
}  // namespace hyxel
