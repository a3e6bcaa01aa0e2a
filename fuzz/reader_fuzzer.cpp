// Feeds arbitrary bytes to one cache reader (and to the statistics taken over its frames), chosen
// when the target is built (HYXEL_FUZZ_READER, see fuzz/CMakeLists.txt), so that each reader gets a
// whole run. A reader may refuse the file, but must never crash, read out of bounds or allocate
// without bound.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/meshes/mesh_handle.h"
#include "formats/particles/bin_particle_columns.h"
#include "formats/particles/particle_file.h"
#include "formats/sd/sd_file.h"
#include "formats/sd/sd_object_cursor.h"
#include "formats/sd/sd_read.h"
#include "formats/sd/sd_stream.h"
#include "formats/sequence_type.h"
#include "sequences/frame_statistics.h"

namespace {

// Accessors are checked on the first records only: a header may claim millions of records
// that carry no data (an HXC frame without channels), and walking them all teaches nothing.
constexpr std::int32_t kRecordsChecked = 4096;

// The input as a file the readers can open by name: an anonymous in-memory file reached
// through /proc/self/fd, so a run leaves nothing behind (in /dev/shm or elsewhere).
std::string WriteInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("hyxel-fuzz-input", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return {};
  for (std::size_t done = 0; done < size;) {
    const ssize_t wrote = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (wrote <= 0) return {};
    done += static_cast<std::size_t>(wrote);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

void ReadParticles(const std::string& path, std::int32_t type) {
  for (float percent : {100.0f, 50.0f}) {
    auto handle = hyxel::OpenParticleFile(path, false, type);
    if (handle == nullptr) return;
    if (hyxel::ReadParticleFrame(handle.get(), percent) != 1) continue;
    float position[3];
    const std::int32_t count = std::min(hyxel::LoadedParticleCount(handle.get()), kRecordsChecked);
    for (std::int32_t i = 0; i < count; ++i) {
      hyxel::ParticleId(handle.get(), i);
      hyxel::ParticlePosition(handle.get(), i, position);
      for (std::int32_t code = 1; code <= 14; ++code) {
        hyxel::ParticlePropertyValue(handle.get(), i, code);
      }
    }
  }
}

// The field-selective read of a BIN frame: every field, vectors through a turn between axes
// and a scale, as a viewer asks for them.
void ReadBinColumns(const std::string& path) {
  std::vector<hyxel::BinColumnRequest> fields;
  for (std::size_t f = 0; f < hyxel::kBinFieldCount; ++f) {
    fields.push_back({static_cast<hyxel::BinField>(f),
                      std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, 0, -2}, {0, 1, 0}}}});
  }
  for (float percent : {100.0f, 50.0f}) {
    auto record = hyxel::OpenBinParticleFile(path, false);
    if (record == nullptr) return;
    hyxel::BinParticleColumns columns;
    hyxel::ReadBinParticleColumns(record.get(), percent, fields, columns);
  }
}

// The statistics of a frame, which take BIN records straight from the read's buffer.
void TakeStatistics(const std::string& path, std::int32_t type) {
  std::string error;
  hyxel::ReadFrameStatistics(path, type, error);
}

void ReadMesh(const std::string& path, std::int32_t type) {
  for (float percent : {100.0f, 50.0f}) {
    auto handle = hyxel::OpenMeshFile(path, false, type);
    if (handle == nullptr) return;
    if (hyxel::ReadMeshFrame(handle.get(), percent) != 1) continue;
    for (std::int32_t i = 0; i < std::min(hyxel::MeshKeptFaceCount(handle.get()), kRecordsChecked);
         ++i) {
      hyxel::MeshFaceAt(handle.get(), i);
    }
    for (std::int32_t i = 0; i < std::min(hyxel::MeshVertexCount(handle.get()), kRecordsChecked);
         ++i) {
      hyxel::MeshVertexVelocity(handle.get(), i);
    }
  }
}

void ReadScene(const std::string& path) {
  if (auto file = hyxel::OpenSDFile(path, false)) {
    std::vector<hyxel::SDObjectHeader> objects;
    if (hyxel::ReadSDHeader(*file) && hyxel::ReadSDObjectHeaders(*file, objects) &&
        (file->header.hasCamera == 0 || hyxel::ReadSDCameraHeader(*file))) {
      hyxel::SDFrameBlock block;
      const std::int64_t frames =
          std::int64_t{file->header.lastFrame} - file->header.firstFrame + 1;
      for (std::int64_t k = 0; k < frames && k < 64; ++k) {
        if (!hyxel::ReadSDFrameBlock(*file, objects, block)) break;
      }
    }
  }
  if (auto stream = hyxel::OpenSDStream(path)) {
    const std::int64_t first = stream->file->header.firstFrame;
    const std::int64_t last = stream->file->header.lastFrame;
    for (std::int64_t f : {first, last, first + 1, last - 1}) {
      if (f >= INT32_MIN && f <= INT32_MAX) {
        hyxel::ReadSDStreamFrame(*stream, static_cast<std::int32_t>(f));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteInput(data, size);
  if (path.empty()) return 0;
  switch (HYXEL_FUZZ_READER) {
    case 0:
      ReadParticles(path, hyxel::SEQ_PARTICLE_BIN);
      ReadBinColumns(path);
      TakeStatistics(path, hyxel::SEQ_PARTICLE_BIN);
      break;
    case 1:
      ReadParticles(path, hyxel::SEQ_PARTICLE_PXY);
      TakeStatistics(path, hyxel::SEQ_PARTICLE_PXY);
      break;
    case 2:
      ReadParticles(path, hyxel::SEQ_PARTICLE_HXC);
      TakeStatistics(path, hyxel::SEQ_PARTICLE_HXC);
      break;
    case 3:
      ReadMesh(path, hyxel::SEQ_MESH_BIN);
      TakeStatistics(path, hyxel::SEQ_MESH_BIN);
      break;
    case 4:
      ReadMesh(path, hyxel::SEQ_MESH_MD);
      TakeStatistics(path, hyxel::SEQ_MESH_MD);
      break;
    default:
      ReadScene(path);
      break;
  }
  return 0;
}
