// Handing the particles of BIN and proxy frames to the host.

#include <algorithm>
#include <variant>

#include "source/particles/transfer_context.h"

namespace hyxel {

namespace {

// Particles handed over per round of bulk calls: small enough that the attribute arrays and
// the records of one round stay in cache between the calls.
constexpr std::size_t kHandOverChunk = 1024;

// The records of one round: record(k) is the k-th particle handed over in it.
struct ChunkRecords {
  const BinParticle* rows;
  const std::int32_t* index;  // row of each particle; null when they follow in order

  const BinParticle& record(std::size_t k) const {
    return index != nullptr ? rows[index[k]] : rows[k];
  }
};

// The round's values of every data channel, in the table's order.
void SetDataChannels(TransferContext& c, std::span<const std::int32_t> ids) {
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    const std::int32_t index = c.channels[k];
    if (index < 0) continue;
    std::visit(
        [&](auto column) {
          const auto& values = c.buffers.channels.*column;
          using Value = typename std::decay_t<decltype(values)>::value_type;
          constexpr std::int32_t tag = std::is_same_v<Value, HxVector> ? HX_CHANNEL_VALUE_VECTOR
                                       : std::is_same_v<Value, std::int32_t>
                                           ? HX_CHANNEL_VALUE_INT32
                                           : HX_CHANNEL_VALUE_REAL;
          c.system.SetChannelValues(ids, index, values.data(), tag);
        },
        kDataChannels[k].column);
  }
}

// Fills the attribute arrays for one round of particles and hands them over; writes their
// file ids to `fileIds` when it is not null.
void HandOverRound(TransferContext& c, std::span<const std::int32_t> ids, const ChunkRecords& r,
                   std::int32_t* fileIds) {
  const ValueSources& s = c.sources;
  TransferBuffers& b = c.buffers;
  ChannelBuffers& d = b.channels;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const BinParticle& p = r.record(k);
    b.positions[k] = c.Place(p.position);
    b.velocities[k] = ToHx(SelectVector(s[SOURCE_VELOCITY], p.velocity));
    b.masses[k] = SelectReal(s[SOURCE_MASS], p.mass);
    b.ages[k] = HostTime::FromSeconds(SelectReal(s[SOURCE_AGE], p.age));
    d.force[k] = ToHx(SelectVector(s[SOURCE_FORCE], p.force));
    d.vorticity[k] = ToHx(SelectVector(s[SOURCE_VORTICITY], p.vorticity));
    d.normal[k] = ToHx(SelectVector(s[SOURCE_NORMAL], p.normal));
    d.texture[k] = ToHx(SelectVector(s[SOURCE_TEXTURE], p.texture));
    d.neighbors[k] = SelectInteger(s[SOURCE_NEIGHBORS], p.neighbors);
    d.infobit[k] = SelectInteger(s[SOURCE_INFOBIT], p.infobit);
    d.isolation[k] = SelectReal(s[SOURCE_ISOLATION], p.isolation);
    d.viscosity[k] = SelectReal(s[SOURCE_VISCOSITY], p.viscosity);
    d.density[k] = SelectReal(s[SOURCE_DENSITY], p.density);
    d.pressure[k] = SelectReal(s[SOURCE_PRESSURE], p.pressure);
    d.temperature[k] = SelectReal(s[SOURCE_TEMPERATURE], p.temperature);
    d.id[k] = SelectInteger(s[SOURCE_ID], static_cast<std::int32_t>(p.id));
    if (fileIds != nullptr) fileIds[k] = static_cast<std::int32_t>(p.id);
  }

  c.system.SetGroups(ids, c.group);
  c.system.SetPositions(ids, b.positions.data());
  c.system.SetVelocities(ids, b.velocities.data());
  c.system.SetLives(ids, c.life);  // the life span before the age
  c.system.SetAges(ids, b.ages.data());
  c.system.SetMasses(ids, b.masses.data());
  SetDataChannels(c, ids);
}

}  // namespace

// Each particle still gets every attribute, and a host particle handed over twice keeps the
// values of its last file particle. BIN records are read in place; other formats hand each
// record over as the BIN record it stands for.
void HandOverRecords(TransferContext& c, const ParticleFile& frame, std::int32_t* fileIds) {
  TransferBuffers& b = c.buffers;
  b.Resize(std::min(c.count(), kHandOverChunk));
  const BinParticle* inPlace = frame.BinRecords();
  std::vector<BinParticle>& stored = b.records;
  if (inPlace == nullptr) stored.resize(std::min(c.count(), kHandOverChunk));
  for (std::size_t first = 0; first < c.count(); first += kHandOverChunk) {
    const std::span<const std::int32_t> ids =
        c.ids.subspan(first, std::min(kHandOverChunk, c.count() - first));
    const std::int32_t* rows = c.indices.data() + first;
    std::int32_t* roundIds = fileIds != nullptr ? fileIds + first : nullptr;
    if (inPlace != nullptr) {
      HandOverRound(c, ids, {inPlace, rows}, roundIds);
      continue;
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
      frame.StoredRecord(static_cast<std::size_t>(rows[k]), stored[k]);
    }
    HandOverRound(c, ids, {stored.data(), nullptr}, roundIds);
  }
}

}  // namespace hyxel
