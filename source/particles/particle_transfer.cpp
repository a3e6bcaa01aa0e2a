// Setting up the particle system and the group, and the transfer of one frame: which host
// particle each file particle becomes, then the hand-over of its values.

#include "source/particles/particle_transfer.h"

#include <algorithm>

#include "plugin/host_utilities.h"
#include "source/particles/particle_id_words.h"
#include "source/particles/particle_importer_ids.h"
#include "source/particles/transfer_context.h"
#include "source/particles/transfer_matching.h"
#include "utilities/huge_pages.h"

namespace hyxel {

namespace {

// Finds the group named like op, or creates and inserts it. Shows why when it cannot and
// `tell` is set (the set-up tells once; the retries at each transfer do not repeat it).
void FindOrCreateGroup(ParticleTransfer& transfer, HostParticleSystem& system, HostObject op,
                       bool tell) {
  HostNode group = FindGroupByName(system, op.GetName());
  if (!group) {
    group = system.AllocGroup();
    if (!group) {
      if (tell) ShowMessage("Could not allocate particle group!");
      return;
    }
    group.SetName(op.GetName());
    system.InsertGroup(group, HostNode(), 2);
  }
  transfer.particleGroup.Set(group);
}

// The whole file id of every particle of the frame.
void ReadFileIds(const ParticleFile& frame, std::vector<std::int64_t>& out) {
  ResizeWithHugePages(out, static_cast<std::size_t>(std::max(frame.LoadedCount(), 0)));
  frame.Ids(out);
}

}  // namespace

bool AllocateFrameParticles(TransferBuffers& b, HostParticleSystem& system, std::size_t count) {
  ResizeWithHugePages(b.ids, count);
  const std::int32_t made =
      std::max(system.AllocParticles(static_cast<std::int32_t>(count), b.ids.data()), 0);
  b.ids.resize(static_cast<std::size_t>(made));
  IndicesInFileOrder(b, b.ids.size());
  return b.ids.size() == count;
}

void IndicesInFileOrder(TransferBuffers& b, std::size_t count) {
  const std::size_t known = b.indicesInOrder ? b.indices.size() : 0;
  ResizeWithHugePages(b.indices, count);
  for (std::size_t i = known; i < count; ++i) b.indices[i] = static_cast<std::int32_t>(i);
  b.indicesInOrder = true;
}

void KeepFrameSlots(ParticleTransfer& transfer) {
  const TransferBuffers& b = transfer.buffers;
  std::vector<ParticleSlot>& slots = transfer.particleSlots;
  // Each slot written once: no default values first.
  slots.clear();
  ReserveWithHugePages(slots, b.ids.size());
  for (std::size_t i = 0; i < b.ids.size(); ++i) slots.push_back({b.fileIds[i], b.ids[i]});
}

void HoldFrameParticles(ParticleTransfer& transfer) {
  const TransferBuffers& b = transfer.buffers;
  std::vector<ParticleSlot>& slots = transfer.particleSlots;
  slots.clear();
  ReserveWithHugePages(slots, b.ids.size());
  for (const std::int32_t id : b.ids) slots.push_back({-1, id});
}

void TransferBuffers::Resize(std::size_t n) {
  positions.resize(n);
  velocities.resize(n);
  masses.resize(n);
  ages.resize(n);
  lives.resize(n);
  ResizeChannelBuffers(channels, n);
}

TransferContext ImporterTransferContext(HostParticleSystem& system, const ValueSources& sources,
                                        HostObject op, HostNode group,
                                        const DataChannelIndices& channels,
                                        TransferBuffers& buffers) {
  const HostContainer bc = op.Container();
  return {system,
          sources,
          op.GetMg(),
          ImporterScale(bc),
          HostTime::FromSeconds(bc.GetReal(PI_LIFE, 1000.0)),
          group,
          buffers.ids,
          buffers.indices,
          channels,
          buffers,
          FindDataChannel(system, kIdHighChannel)};
}

double ImporterScale(const HostContainer& bc) {
  return static_cast<float>(bc.GetReal(PI_SCALE, 1.0) * 100.0);
}

HostNode FindGroupByName(const HostParticleSystem& system, const std::string& name) {
  for (const HostNode& group : system.Groups()) {
    if (group.GetName() == name) return group;
  }
  return HostNode();
}

void SetupParticleSystem(ParticleTransfer& transfer, HostObject op) {
  HostDocument document = op.GetDocument();
  HostParticleSystem system = document ? HostParticleSystem::Of(document) : HostParticleSystem();
  if (!system) {
    transfer.particleSystem.Clear();
    ShowMessage("HX Particle Importer can not be used because the particle system is missing!");
    return;
  }
  transfer.particleSystem.Set(system.node());
  if (system.ChannelCount() == 0) {
    ResolveDataChannels(system);
    system.node().Container().SetInt32(HX_PARTICLE_SYSTEM_LIMIT, kParticleBudget);
    // Let the system see the new channels from the start of the document's time.
    const HostTime now = document.GetTime();
    if (now.denominator != 0 && now.Get() != 0.0) {
      document.SetTime(HostTime(0, 1));
      document.ExecutePasses();
      document.SetTime(now);
      document.ExecutePasses();
    }
  }
  FindOrCreateGroup(transfer, system, op, true);
}

void FreeTransferredParticles(ParticleTransfer& transfer) {
  // Every held particle goes, whether or not the group still counts it.
  const std::vector<ParticleSlot>& slots = transfer.particleSlots;
  std::vector<std::int32_t>& ids = transfer.buffers.absent;
  ResizeWithHugePages(ids, slots.size());
  std::size_t n = 0;
  for (const ParticleSlot& slot : slots) {
    ids[n] = slot.hostId;
    n += slot.hostId >= 0 ? 1 : 0;  // a select, not a branch
  }
  ids.resize(n);
  transfer.System().FreeParticles(ids);
  transfer.particleSlots.clear();  // keeps its memory for the next frame
}

void TransferFrame(ParticleTransfer& transfer, const ValueSources& sources,
                   const ParticleFile* frame, HostObject op) {
  HostParticleSystem system = transfer.System();
  if (!system) return;
  // A copy of the object may have freed the group the copies share: find or make it again.
  if (!transfer.particleGroup.Get()) FindOrCreateGroup(transfer, system, op, false);
  const HostContainer bc = op.Container();
  transfer.matchIds = bc.GetBool(PI_MATCH_IDS, false);
  if (!transfer.matchIds) FreeTransferredParticles(transfer);
  if (frame == nullptr) {
    if (transfer.matchIds) {
      FreeTransferredParticles(transfer);
      ResetIdTable(&transfer.idTable);
    }
    return;
  }

  TransferBuffers& buffers = transfer.buffers;
  const bool fixedRecords = frame->Channels() == nullptr;
  const auto handOver = [&](const RecordOptions& options) {
    const DataChannelIndices channels = ResolveDataChannels(system);
    TransferContext context = ImporterTransferContext(
        system, sources, op, transfer.particleGroup.Get(), channels, buffers);
    if (const HxcParticleFile* hxc = frame->Channels()) {
      system.SetGroups(buffers.ids, context.group);
      if (transfer.matchIds && FindHxcChannel(hxc, "age") == nullptr) {
        // Matched particles live by their life span: without an "age" channel they get one
        // here, or the end of the transfer would take the whole frame away.
        buffers.ages.assign(buffers.ids.size(), HxTime{0, 1});
        system.SetLives(buffers.ids, context.life);
        system.SetAges(buffers.ids, buffers.ages.data());
      }
      HandOverChannels(context, *hxc);
      return buffers.ids.size();
    }
    return HandOverRecords(context, *frame, options);
  };

  // With matching, fixed records that are as many as the particles held are first taken to
  // be the held ids in their order, as while a sequence plays: the hand-over checks the ids
  // of each round before its values go over, so the records are read once, and asks which
  // particles live while their values are at hand. Only a frame that differs has its ids
  // read and matched in full, and is handed over again.
  if (transfer.matchIds && fixedRecords && frame->LoadedCount() > 0 &&
      transfer.particleSlots.size() == static_cast<std::size_t>(frame->LoadedCount()) &&
      TakeHeldParticles(buffers, transfer.particleSlots)) {
    if (handOver(HeldIdsOptions(transfer)) == buffers.ids.size()) {
      EndMatchedTransfer(transfer, system, true);
      return;
    }
  }

  // Without matching, fixed records hand their file ids over with the rest: the records
  // are then read once.
  const bool idsWithRecords = !transfer.matchIds && fixedRecords;
  const std::size_t loaded = static_cast<std::size_t>(std::max(frame->LoadedCount(), 0));
  MatchOutcome matched{.complete = true};
  if (!transfer.matchIds && !idsWithRecords) ReadFileIds(*frame, buffers.fileIds);
  if (transfer.matchIds) {
    const FrameIdRange range = ReadFileIdRange(*frame, buffers.fileIds);
    if (range.largestNarrow > kParticleBudget) {
      FreeTransferredParticles(transfer);
      ShowMessage("Could not allocate %d particles", range.largestNarrow);
      return;
    }
    if (!range.anyMatched) {
      transfer.matchIds = false;
      FreeTransferredParticles(transfer);
    } else {
      matched = MatchFrameParticles(transfer, system, range);
    }
  }
  const std::size_t wanted = idsWithRecords ? loaded : buffers.fileIds.size();
  if (!transfer.matchIds && !AllocateFrameParticles(buffers, system, wanted)) {
    ShowMessage("Could not allocate %d particles", static_cast<std::int32_t>(wanted));
    if (idsWithRecords) ReadFileIds(*frame, buffers.fileIds);
    KeepFrameSlots(transfer);
    return;
  }

  // Matched particles listed once each in slot order are asked whether they live as their
  // records are handed over.
  const bool aliveWithRecords = transfer.matchIds && fixedRecords && matched.inSlotOrder;
  if (idsWithRecords) {
    // Held before the hand-over, which writes each slot's file id.
    HoldFrameParticles(transfer);
    handOver({.slots = transfer.particleSlots.data()});
  } else if (aliveWithRecords) {
    buffers.alive.resize(buffers.ids.size());
    handOver({.alive = buffers.alive.data()});
  } else {
    handOver({});
    if (!transfer.matchIds) KeepFrameSlots(transfer);
  }
  if (transfer.matchIds) EndMatchedTransfer(transfer, system, aliveWithRecords);
  if (!matched.complete) ShowMessage("Could not allocate particle");
}

}  // namespace hyxel
