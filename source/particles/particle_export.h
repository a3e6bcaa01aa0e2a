#pragma once
// Writing particle BIN frames of a classic emitter or a particle group: the header values a
// source keeps, the statistics, and the records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/particles/bin_particle_file.h"
#include "plugin/host_node.h"

namespace hyxel {

// The header values the user keeps per source.
struct ParticleHeaderValues {
  std::string fluidName;
  std::int16_t version = 12;
  float scale = 1.0f;
  std::int32_t fluidType = 5;
  std::int32_t fps = 30;
  float radius = 0.1f;
  float emitterPosition[3] = {0, 0, 0};
  float emitterRotation[3] = {0, 0, 0};
  float emitterScale[3] = {1, 1, 1};
};

// Writes frame `frame` of the emitter's particles to `path`; answers "" or why it failed.
std::string WriteEmitterFrame(const HostNode& emitter, const ParticleHeaderValues& header,
                              std::int32_t frame, const std::string& path);

// The arrays one group frame is gathered in, kept from frame to frame of an export so that
// each frame reuses the memory of the last.
struct GroupFrameBuffers {
  std::vector<std::int32_t> ids;
  std::vector<HxVector> positions, velocities;
  std::vector<double> masses;
  std::vector<HxTime> ages;
  std::vector<std::vector<HxVector>> vectors;
  std::vector<std::vector<std::int32_t>> integers;
  std::vector<std::vector<double>> reals;
  std::vector<BinParticle> records;
  // The ids the particles are written with, and the "id" and "id_high" values they come from.
  std::vector<std::int64_t> exportedIds;
  std::vector<std::int32_t> idLows, idHighs;
  // The first id written to a file whose 32-bit ids cannot hold it (versions before 12).
  std::optional<std::int64_t> firstCutId;
};

// Writes frame `frame` of the group's alive particles to `path` with the document at that
// frame; with `velocityFromMotion` the velocities come from the positions at the next frame.
std::string WriteGroupFrame(HostDocument document, const HostNode& group,
                            const ParticleHeaderValues& header, bool velocityFromMotion,
                            std::int32_t frame, const std::string& path,
                            GroupFrameBuffers& buffers);

// Why frame `frame` of a particle group is not exported: a particle importer of the
// group's name (the importer fills the group of its own name) has the frame in its range but
// could load no file for it. Empty when the group is not an importer's, the frame loaded, or
// the frame lies outside the importer's range (the group is empty there on purpose).
std::string MissingImporterFrame(const HostNode& group, std::int64_t frame);

}  // namespace hyxel
