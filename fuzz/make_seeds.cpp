// Writes a small valid file of every format into FOLDER/<reader>/, the seed corpus of each
// reader's fuzz target (kept in fuzz/corpus/; run again after a format's fixtures change).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/meshes/md_mesh_file.h"
#include "formats/particles/proxy_particle_file.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace hyxel;
using namespace hyxel::testing;

namespace {

// Creates the reader's folder with any missing parents first; a folder that already exists is no
// error, so several seeds can share one, as the two particle_bin seeds do.
void WriteSeed(const std::string& folder, const std::string& reader, const std::string& name,
               const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(folder + "/" + reader);
  WriteFileBytes(folder + "/" + reader + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Holds the files of the fixture writers that take a path; their bytes are read back and stored
  // as seeds, while the other fixtures hand over their bytes directly.
  TempDir scratch;

  for (std::int16_t version : {9, 12}) {
    std::vector<BinParticle> particles;
    for (std::int64_t id = 0; id < 4; ++id) particles.push_back(MakeBinParticle(id));
    // Both passes use the same scratch name, so the bytes must be copied into the seed before the
    // next pass writes its version.
    WriteBinFrame(scratch.File("frame.bin"), version, particles);
    WriteSeed(folder, "particle_bin", "version" + std::to_string(version),
              ReadFileBytes(scratch.File("frame.bin")));
  }

  std::vector<ProxyParticle> proxies(3);
  for (std::size_t i = 0; i < proxies.size(); ++i) proxies[i].id = static_cast<std::int64_t>(i);
  WriteSeed(folder, "particle_proxy", "three", ProxyFileBytes(3.0f, proxies));

  // The channel lengths must agree: nine floats make three vectors, one for each of the three ids.
  WriteSeed(folder, "hxc", "position_and_id",
            HxcFileBytes(3, 3,
                         {Channel("position", 1, ValueBytes<float>({0, 1, 2, 3, 4, 5, 6, 7, 8})),
                          Channel("id", 7, ValueBytes<std::int32_t>({10, 11, 12}))}));

  WriteMeshBinFixture(scratch.File("mesh.bin"),
                      {.vertexCount = 4, .faceCount = 2, .weightCount = 2, .velocity = true});
  WriteSeed(folder, "mesh_bin", "weights_and_velocity", ReadFileBytes(scratch.File("mesh.bin")));

  MdFixture md;
  md.channels = {
      {.kind = 0, .name = "position", .extraText = "", .valueType = hyxel::MD_VALUE_VECTOR}};
  // The counts are set by hand and must match the arrays below: 3 vertices take 9 floats, and the
  // face's indices stay within 0 to 2.
  md.vertexCount = 3;
  md.faceCount = 1;
  md.values = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  md.faces = {{0, 1, 2}};
  WriteSeed(folder, "md", "triangle", MdFileBytes(md));

  SDFixture sd;
  sd.camera = true;
  // One rigid and one vertex-animated object, so both kinds of frame record occur. By the version
  // 6 sizes, Box takes 172 + 3 = 175 bytes per frame and Wave 172 + 4 + 12 * 4 = 224.
  sd.objects = {{.name = "Box"}, {.name = "Wave", .vertexAnimated = 1, .vertexCount = 4}};
  WriteSDFixture(scratch.File("scene.sd"), sd);
  WriteSeed(folder, "sd", "box_wave_camera", ReadFileBytes(scratch.File("scene.sd")));
  return 0;
}
