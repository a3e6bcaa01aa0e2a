// Writes the frame files the Python tests read, built by the same fixture writers as the
// C++ format tests, and expected.json: what each file holds, taken from the records that
// were written (not from a reader), so the module is checked against the writers' values.
// Usage: write_fixtures FOLDER

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/meshes/mesh_bin_file.h"
#include "formats/particles/channel_type.h"
#include "formats/sd/sd_file.h"
#include "formats/sd/sd_version.h"
#include "formats/sd/sd_write.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace hyxel;
using namespace hyxel::testing;
using Json = nlohmann::ordered_json;

namespace {

// The array is taken by reference so that N is deduced and the whole array is copied; a pointer
// would have lost the length. The JSON library stores numbers as doubles, so a float is written
// with its exact widened value: 0.1f appears as 0.10000000149011612, not as 0.1.
template <std::size_t N>
Json Floats(const float (&values)[N]) {
  return Json(std::vector<float>(values, values + N));
}

// Braces holding pairs that start with a string become a JSON object. The vectors go through
// Floats, while neighbors, infobit and id stay integers, so a 64-bit id loses no digits on the
// way.
Json BinParticleJson(const BinParticle& p) {
  return {{"position", Floats(p.position)},
          {"velocity", Floats(p.velocity)},
          {"force", Floats(p.force)},
          {"vorticity", Floats(p.vorticity)},
          {"normal", Floats(p.normal)},
          {"neighbors", p.neighbors},
          {"texture", Floats(p.texture)},
          {"infobit", p.infobit},
          {"age", p.age},
          {"isolation", p.isolation},
          {"viscosity", p.viscosity},
          {"density", p.density},
          {"pressure", p.pressure},
          {"mass", p.mass},
          {"temperature", p.temperature},
          {"id", p.id}};
}

// Writes one BIN frame and returns what a reader should find in it. The name, frame and fps are
// not arguments of WriteBinFrame, so the constants given here have to stay equal to what that
// writer puts in the header.
Json WriteBin(const std::string& folder, const std::string& name, std::int16_t version,
              const std::vector<std::int64_t>& ids) {
  std::vector<BinParticle> particles;
  // A particle is built from its id alone, so the list of ids settles both the contents of the
  // file and the order of its records.
  for (std::int64_t id : ids) particles.push_back(MakeBinParticle(id));
  WriteBinFrame(folder + "/" + name, version, particles);
  Json list = Json::array();
  for (const BinParticle& p : particles) list.push_back(BinParticleJson(p));
  return {{"file", name}, {"version", version}, {"name", "splash"},
          {"frame", 7},   {"fps", 25},          {"particles", list}};
}

// Four particles, with the JSON list filled from the same structs that are then written, so file
// and expectation cannot drift apart.
Json WriteProxy(const std::string& folder, const std::string& name, float version) {
  std::vector<ProxyParticle> particles(4);
  Json list = Json::array();
  for (std::size_t i = 0; i < particles.size(); ++i) {
    ProxyParticle& p = particles[i];
    // The ids come out as 10, 11, 12 and -2, so a negative id is covered as well.
    p.id = i == 3 ? -2 : static_cast<std::int64_t>(10 + i);
    for (int k = 0; k < 3; ++k) {
      // The values are multiples of a quarter and therefore exact in a float: particle 1 gets
      // position (1, 1.25, 1.5) and velocity (2, 1, 0).
      p.position[k] = static_cast<float>(i) + 0.25f * static_cast<float>(k);
      p.velocity[k] = static_cast<float>(i) * 2.0f - static_cast<float>(k);
    }
    list.push_back(
        {{"id", p.id}, {"position", Floats(p.position)}, {"velocity", Floats(p.velocity)}});
  }
  WriteFileBytes(folder + "/" + name, ProxyFileBytes(version, particles));
  return {{"file", name}, {"version", version}, {"particles", list}};
}

// One channel of every value type, three particles.
Json WriteHxc(const std::string& folder, const std::string& name) {
  // The values sit at the edges of their types: 0xFFFFFFFFFF needs more than 32 bits, 65535 is the
  // largest 16-bit value, 200 would turn negative in a signed byte, and the bool byte 2 has to
  // count as true. With three particles, a channel of n components needs 3n values, such as 9 for
  // position and 12 for colour.
  std::vector<HxcFixtureChannel> channels = {
      Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({0, 1, 2, 3, 4, 5, 6, 7, 8})),
      Channel("velocity", CHANNEL_DOUBLE3, ValueBytes<double>({1, 2, 2, 0, 3, 4, -1, 0, 0})),
      Channel("uv", CHANNEL_FLOAT2, ValueBytes<float>({0.5f, 0.25f, 1, 0, 0, 1})),
      Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({7, 8, 0xFFFFFFFFFFull})),
      Channel("infobit", CHANNEL_UINT16, ValueBytes<std::uint16_t>({1, 65535, 3})),
      Channel("emitter", CHANNEL_UINT8, ValueBytes<std::uint8_t>({0, 200, 9})),
      Channel("neighbor", CHANNEL_INT32, ValueBytes<std::int32_t>({-5, 0, 5})),
      Channel("alive", CHANNEL_BOOL, ValueBytes<std::uint8_t>({0, 2, 1})),
      Channel("density", CHANNEL_FLOAT, ValueBytes<float>({1000.5f, 999, 0})),
      Channel("age", CHANNEL_DOUBLE, ValueBytes<double>({0.125, 1e10, -3})),
      Channel("colour", CHANNEL_FLOAT4, ValueBytes<float>({1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0})),
      // A second channel of a name already used: the first one answers.
      Channel("density", CHANNEL_FLOAT, ValueBytes<float>({-1, -1, -1})),
  };
  WriteFileBytes(folder + "/" + name, HxcFileBytes(3, 3, channels));
  // These expectations are typed by hand and must be changed together with the channels above.
  // Vector channels become one row per particle, alive turns its bytes 0, 2, 1 into false, true,
  // true, and density appears once, with the values of its first channel. The dtypes name the
  // component type, so FLOAT, FLOAT2, FLOAT3 and FLOAT4 channels alike give float32. The header
  // vectors are not passed to HxcFileBytes and have to match what it writes.
  return {{"file", name},
          {"version", 3},
          {"headerVector1", {1.0, 2.0, 3.0}},
          {"headerVector2", {4.0, 5.0, 6.0}},
          {"columns",
           {{"position", {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},
            {"velocity", {{1, 2, 2}, {0, 3, 4}, {-1, 0, 0}}},
            {"uv", {{0.5, 0.25}, {1, 0}, {0, 1}}},
            {"id", {7, 8, 0xFFFFFFFFFFull}},
            {"infobit", {1, 65535, 3}},
            {"emitter", {0, 200, 9}},
            {"neighbor", {-5, 0, 5}},
            {"alive", {false, true, true}},
            {"density", {1000.5, 999, 0}},
            {"age", {0.125, 1e10, -3}},
            {"colour", {{1, 0, 0, 1}, {0, 1, 0, 0.5}, {0, 0, 1, 0}}}}},
          {"dtypes",
           {{"position", "float32"},
            {"velocity", "float64"},
            {"uv", "float32"},
            {"id", "uint64"},
            {"infobit", "uint16"},
            {"emitter", "uint8"},
            {"neighbor", "int32"},
            {"alive", "bool"},
            {"density", "float32"},
            {"age", "float64"},
            {"colour", "float32"}}}};
}

// Infinite components beside finite ones, in a float and a double vector channel and in
// the proxy's vectors.
Json WriteInfinite(const std::string& folder) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The HXC file and the proxy below hold the same two particles, so one set of expectations can
  // serve both. Position is stored here as floats and velocity as doubles; particle 2 also has a
  // negative zero beside its infinite velocity component.
  const std::vector<HxcFixtureChannel> channels = {
      Channel("position", CHANNEL_FLOAT3, ValueBytes<float>({kInf, 1, 2, 3, -kInf, 5})),
      Channel("velocity", CHANNEL_DOUBLE3, ValueBytes<double>({1, kInf, 0, -0.0, 0, -kInf})),
      Channel("id", CHANNEL_UINT64, ValueBytes<std::uint64_t>({1, 2})),
  };
  WriteFileBytes(folder + "/infinite.hxc", HxcFileBytes(3, 2, channels));
  std::vector<ProxyParticle> particles(2);
  particles[0] = {.id = 1, .position = {kInf, 1, 2}, .velocity = {1, kInf, 0}};
  particles[1] = {.id = 2, .position = {3, -kInf, 5}, .velocity = {-0.0f, 0, -kInf}};
  WriteFileBytes(folder + "/infinite.pxy", ProxyFileBytes(3.0f, particles));
  // The values are left out because JSON has no infinity: the library would write such numbers as
  // null. Whoever reads these files has to know the numbers from elsewhere.
  return {{"hxc", "infinite.hxc"}, {"proxy", "infinite.pxy"}};
}

// The file comes from WriteMeshBinFixture and the expectation from a record filled in memory for
// the same shape, so both helpers must derive the same values from a shape.
Json WriteMeshBin(const std::string& folder, const std::string& name, const MeshBinShape& shape) {
  WriteMeshBinFixture(folder + "/" + name, shape);
  MeshBinRecord record;
  FillMeshBin(record, shape);
  Json vertices = Json::array(), texture = Json::array(), velocity = Json::array(),
       weights = Json::array(), faces = Json::array();
  for (std::size_t i = 0; i < record.vertices.size(); ++i) {
    const MeshBinVertex& v = record.vertices[i];
    vertices.push_back(Floats(v.position));
    texture.push_back(Floats(v.texture));
    velocity.push_back(Floats(v.velocity));
    // The weights of one vertex are reached through a helper, as they are not a member of the
    // vertex itself; they are copied into a vector to become one JSON row.
    const auto w = MeshBinVertexWeights(record, static_cast<std::int32_t>(i));
    weights.push_back(std::vector<float>(w.begin(), w.end()));
  }
  for (const MeshFace& f : record.faces) faces.push_back({f.a, f.b, f.c});
  Json json = {{"file", name}, {"vertices", vertices}, {"faces", faces}};
  // The arrays were gathered whatever the shape, and here the ones the file lacks are dropped. A
  // weightCount of -1 gives neither texture nor weights, 0 gives texture without weights, and 3
  // gives both, with three weights in a row.
  if (shape.weightCount >= 0) json["texture"] = texture;
  if (shape.weightCount > 0) json["weights"] = weights;
  if (shape.velocity) json["velocity"] = velocity;
  return json;
}

Json WriteMd(const std::string& folder, const std::string& name) {
  MdFixture md;
  md.name = "surface";
  // The order of the channels fixes the order of the floats in a vertex row: type 6 takes three
  // and type 4 takes one, so a row has 3 + 3 + 1 + 1 + 3 = 11 floats. Adding or moving a channel
  // means rewriting the rows of md.values.
  md.channels = {{.kind = 0, .name = "position", .extraText = "", .valueType = 6},
                 {.kind = 0, .name = "velocity", .extraText = "m/s", .valueType = 6},
                 {.kind = 77, .name = "unknown", .extraText = "", .valueType = 4},
                 {.kind = 0, .name = "density", .extraText = "", .valueType = 4},
                 {.kind = 0, .name = "texture", .extraText = "", .valueType = 6}};
  md.vertexCount = 3;
  md.faceCount = 2;
  // Per vertex: position (3), velocity (3), unknown (1), density (1), texture u, w, v (3).
  md.values = {0, 0, 0, 1, 2, 3, 9, 1000, 0.1f, 0.3f, 0.2f,  //
               1, 0, 0, 4, 5, 6, 9, 1001, 0.4f, 0.6f, 0.5f,  //
               0, 1, 0, 7, 8, 9, 9, 1002, 0.7f, 0.9f, 0.8f};
  md.faces = {{0, 1, 2}, {2, 1, 0}};
  WriteFileBytes(folder + "/" + name, MdFileBytes(md));
  // Position is expected as the vertices rather than as an attribute, and the channel of kind 77
  // is not expected at all, though its value 9 still takes up a float in the row. Texture is
  // stored as u, w, v and expected as u, v, w: the stored 0.1, 0.3, 0.2 becomes 0.1, 0.2, 0.3.
  return {{"file", name},
          {"name", "surface"},
          {"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
          {"faces", {{0, 1, 2}, {2, 1, 0}}},
          {"attributes",
           {{"velocity", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
            {"density", {1000, 1001, 1002}},
            {"texture", {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}}}}}};
}

// Writes a scene and rebuilds its contents from the SDFixture functions, which give the values for
// an object index, a face or a frame. Those functions have to stay the source of what
// WriteSDFixture writes, or the expectation describes another file.
Json WriteScene(const std::string& folder, const std::string& name, const SDFixture& fixture) {
  WriteSDFixture(folder + "/" + name, fixture);
  Json objects = Json::array();
  for (std::size_t i = 0; i < fixture.objects.size(); ++i) {
    const SDFixtureObject& o = fixture.objects[i];
    const std::vector<float> vertices = SDFixtureGeometryVertices(i, o.vertexCount);
    Json faces = Json::array(), uvw = Json::array();
    for (std::int32_t t = 0; t < o.triangleCount; ++t) {
      const SDFace face = SDFixtureFace(i, t, o.vertexCount);
      faces.push_back({face.a, face.b, face.c});
      uvw.push_back(Floats(face.uvw));
    }
    Json frames = Json::array();
    // k counts from the first frame, not from zero on the timeline, and the last frame is
    // included: frames 10 to 13 give k = 0 to 3, four records.
    for (std::int32_t k = 0; k <= fixture.lastFrame - fixture.firstFrame; ++k) {
      const SDObjectFrame frame = SDFixtureObjectFrame(fixture, i, k);
      Json record = {{"matrix", Floats(frame.matrix)}, {"position", Floats(frame.position)}};
      // An object that is not animated has its vertices listed once, beside its faces; an animated
      // one also gets a full set for each frame.
      if (o.vertexAnimated == 1) record["vertices"] = SDFixtureVertices(fixture, i, k);
      frames.push_back(record);
    }
    objects.push_back({{"name", o.name},
                       {"vertexAnimated", o.vertexAnimated == 1},
                       {"texturePath", o.texturePath},
                       {"vertices", vertices},
                       {"faces", faces},
                       {"uvw", uvw},
                       {"frames", frames}});
  }
  Json cameraFrames = Json::array();
  for (std::int32_t k = 0; k <= fixture.lastFrame - fixture.firstFrame; ++k) {
    const SDCameraFrame camera = SDFixtureCameraFrame(k);
    cameraFrames.push_back(
        {{"matrix", Floats(camera.matrix)}, {"position", Floats(camera.position)}});
  }
  const SDCameraHeader camera = SDFixtureCameraHeader();
  Json json = {{"file", name},
               {"version", fixture.version},
               {"firstFrame", fixture.firstFrame},
               {"lastFrame", fixture.lastFrame},
               {"objects", objects}};
  // The camera values were computed in any case, but the key is added for a scene with a camera
  // alone, so its absence tells the reader that there is none.
  if (fixture.camera) {
    json["camera"] = {{"fieldOfView", camera.fieldOfView},
                      {"nearClip", camera.nearClip},
                      {"farClip", camera.farClip},
                      {"frames", cameraFrames}};
  }
  return json;
}

// Turns a zero status into an exception carrying the file's own error text. The write call is an
// argument and so has finished before the text is read. main does not catch the exception, so a
// failed write ends the program before expected.json is written.
void Check(int ok, const SDFile& file) {
  if (!ok) throw std::runtime_error("cannot write the motion scene: " + file.error);
}

// A scene that moves as real ones do, for hosts that take matrices apart into location,
// rotation and scale: a box turning about Z by 0.25 radians a frame while it moves and
// grows, a vertex-animated triangle rising, and a camera turning about Y.
Json WriteMotionScene(const std::string& folder, const std::string& name) {
  // The calls follow the order of the stream: the scene header, then header, vertices and face for
  // each object, the camera header, and then for each frame its number, the box, the wave with its
  // vertices, and the camera. The counts and flags in the headers promise exactly these records,
  // so a change to either side needs the other.
  constexpr std::int32_t kFirst = 1, kLast = 4;
  auto file = OpenSDFile(folder + "/" + name, true);
  if (file == nullptr) throw std::runtime_error("cannot create the motion scene");
  SDHeader& header = file->header;
  header.sceneName = "motion";
  header.version = kSDWriteVersion;
  header.hasCamera = 1;
  header.axisMode = 6;
  header.objectCount = 2;
  header.firstFrame = kFirst;
  header.lastFrame = kLast;
  Check(WriteSDHeader(*file), *file);
  SDObjectHeader box;
  box.name = "Box";
  box.texturePath = "box.png";
  box.vertexCount = 3;
  box.triangleCount = 1;
  // The copy takes over the box's vertex and triangle counts, which is what lets both objects
  // share one triangle and one face below.
  SDObjectHeader wave = box;
  wave.name = "Wave";
  wave.texturePath.clear();
  wave.vertexAnimated = 1;
  const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  SDFace face;
  face.a = 0;
  face.b = 1;
  face.c = 2;
  const float uvw[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(std::begin(uvw), std::end(uvw), face.uvw);
  for (SDObjectHeader* object : {&box, &wave}) {
    // The sizes depend on the format version and belong to the object header, so they are set
    // before that header is written.
    SetSDObjectSizes(*object, kSDWriteVersion);
    Check(WriteSDObjectHeader(*file, *object), *file);
    Check(WriteSDVertices(*file, triangle), *file);
    Check(WriteSDFace(*file, face), *file);
  }
  // The field of view and the two clip distances are repeated in the returned JSON and must be
  // kept equal there.
  file->cameraHeader = {0.8f, 0.1f, 500.0f, {0.0f, 1.0f, 0.0f}};
  Check(WriteSDCameraHeader(*file), *file);

  Json frames = Json::array();
  for (std::int32_t frame = kFirst; frame <= kLast; ++frame) {
    Check(WriteSDFrameNumber(*file, frame), *file);
    // At frame 2 the angle is 0.5 radians, the size 2 and the offset (2, 4, -1), so location,
    // rotation and scale change together.
    const float angle = 0.25f * static_cast<float>(frame);
    const float c = std::cos(angle), s = std::sin(angle),
                size = 1.0f + 0.5f * static_cast<float>(frame);
    SDObjectFrame boxFrame;
    boxFrame.name = "Box";
    // X axis, Y axis, Z axis (each carrying the scale), then the offset.
    const float matrix[12] = {c * size,
                              s * size,
                              0,
                              -s * size,
                              c * size,
                              0,
                              0,
                              0,
                              size,
                              static_cast<float>(frame),
                              2.0f * static_cast<float>(frame),
                              -1};
    std::copy(std::begin(matrix), std::end(matrix), boxFrame.matrix);
    Check(WriteSDObjectFrame(*file, boxFrame), *file);
    SDObjectFrame waveFrame;
    waveFrame.name = "Wave";
    // The wave keeps an identity matrix with no offset, so its movement lies in its vertices
    // alone.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::copy(std::begin(identity), std::end(identity), waveFrame.matrix);
    Check(WriteSDObjectFrame(*file, waveFrame), *file);
    std::vector<float> risen = triangle;
    // Starting at 2 in steps of 3 reaches the z of each vertex. At frame 3 the three of them stand
    // at 1.5, with x and y unchanged.
    for (std::size_t i = 2; i < risen.size(); i += 3) risen[i] = 0.5f * static_cast<float>(frame);
    Check(WriteSDVertices(*file, risen), *file);
    // Rows: -X axis and x, Y axis and y, -Z axis and z, of a camera turned about Y.
    const float ca = std::cos(0.1f * static_cast<float>(frame)),
                sa = std::sin(0.1f * static_cast<float>(frame));
    // A 4 by 4 matrix in rows, with the position in the fourth column: at frame 2 the camera
    // stands at (5, 1, 12), turned by 0.2 radians.
    const float camera[16] = {
        -ca, 0, sa, 5, 0, 1, 0, 1, -sa, 0, -ca, 10.0f + static_cast<float>(frame), 0, 0, 0, 1};
    // WriteSDCameraFrame takes its values from the file object, so the matrix has to be stored
    // there before the call.
    std::copy(std::begin(camera), std::end(camera), file->cameraFrame.matrix);
    Check(WriteSDCameraFrame(*file), *file);
    frames.push_back({{"frame", frame},
                      {"boxMatrix", Floats(matrix)},
                      {"waveVertices", risen},
                      {"cameraMatrix", Floats(camera)}});
  }
  // Closing is checked like the writes, so that a failure at this last step is not taken for a
  // finished file.
  Check(CloseSDFileStream(*file), *file);
  return {{"file", name},     {"firstFrame", kFirst}, {"lastFrame", kLast}, {"fieldOfView", 0.8f},
          {"nearClip", 0.1f}, {"farClip", 500.0f},    {"frames", frames}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fixtures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  Json expected;
  std::vector<std::int64_t> ids;
  // Gives the ids 0 to 20, both ends included, so 21 particles.
  for (std::int64_t id = 0; id <= 20; ++id) ids.push_back(id);
  expected["bin12"] = WriteBin(folder, "particles_v12.bin", 12, ids);
  // Ids out of order, with a negative one and one too large for 16 bits.
  expected["bin9"] = WriteBin(folder, "particles_v9.bin", 9, {3, -1, 100000});
  expected["proxy3"] = WriteProxy(folder, "particles_v3.pxy", 3.0f);
  expected["proxy25"] = WriteProxy(folder, "particles_v25.pxy", 2.5f);
  expected["hxc"] = WriteHxc(folder, "particles.hxc");
  expected["infinite"] = WriteInfinite(folder);
  expected["meshbin"] = WriteMeshBin(
      folder, "mesh.bin", {.vertexCount = 4, .faceCount = 10, .weightCount = 3, .velocity = true});
  // The counterpart without optional parts: the expectation holds the file name, vertices and
  // faces and nothing more.
  expected["meshbin_plain"] =
      WriteMeshBin(folder, "mesh_plain.bin",
                   {.vertexCount = 3, .faceCount = 1, .weightCount = -1, .velocity = false});
  expected["md"] = WriteMd(folder, "mesh.md");

  // The scene starts at frame 10, so a reader that takes frame numbers for indices is caught. Its
  // objects pair a still mesh that has a texture with an animated one that has none.
  SDFixture scene;
  scene.camera = true;
  scene.firstFrame = 10;
  scene.lastFrame = 13;
  scene.objects = {{.name = "Box",
                    .vertexAnimated = 0,
                    .vertexCount = 3,
                    .triangleCount = 1,
                    .texturePath = "textures/box.png"},
                   {.name = "Wave",
                    .vertexAnimated = 1,
                    .vertexCount = 4,
                    .triangleCount = 2,
                    .texturePath = ""}};
  expected["scene"] = WriteScene(folder, "scene.sd", scene);
  // The old scene is a copy, so the two differ in version and texture path alone. WriteScene
  // reports the path from the fixture, so leaving it set would make the expectation name a path
  // the file does not hold.
  SDFixture old = scene;
  old.version = 2.5f;
  old.objects[0].texturePath.clear();  // no texture paths before version 3
  expected["scene_old"] = WriteScene(folder, "scene_old.sd", old);
  expected["motion"] = WriteMotionScene(folder, "motion.sd");

  // Written last, after the frame files have been made, since the JSON is gathered from the
  // writers' results. The text is turned into bytes because that is what WriteFileBytes takes.
  WriteFileBytes(folder + "/expected.json", [&] {
    const std::string text = expected.dump(1);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  return 0;
}
