// The particle importer's set-up, parameters, evaluation and messages.

#include "source/particles/hxparticleimporter.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "plugin/host_utilities.h"
#include "plugin/importer_sequence.h"
#include "source/particles/particle_file_check.h"
#include "source/particles/particle_gradient.h"
#include "source/particles/particle_importer_ids.h"
#include "source/particles/particle_material.h"
#include "source/particles/particle_render_copies.h"
#include "source/particles/particle_subframe.h"
#include "source/particles/transfer_stream.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

// Tells the shared sequence helpers under which IDs this importer keeps its file, digits and cache
// settings.
constexpr SequenceParameters kSequenceParameters{PI_FILE, PI_FRAME_DIGITS, PI_CACHE_MODE,
                                                 PI_CORE_FRAMES, PI_SHARED_CACHE};

bool DisplayShowsColor(const HostContainer& bc) {
  const std::int32_t display = bc.GetInt32(PI_DISPLAY);
  return display == 1 || display == 2;
}

}  // namespace

// Resets the members first and then fills the container from them, so the parameters start out
// equal to `sequence` and `sources`. No cache is attached here: the null `cacheHolder` makes the
// first evaluation do that.
bool HXParticleImporter::Init(HostNode node) {
  transfer.particleSlots.clear();
  cacheHolder = nullptr;
  sequence = FrameSequence{};
  sources = DefaultSources();
  lastTransferFrame = -1;
  lastTime = -1.0;
  nextFrame = nullptr;
  displayFrame = DisplayFrame{};
  transfer.matchIds = false;
  ResetIdTable(&transfer.idTable);

  HostContainer bc = node.Container();
  bc.SetFilename(PI_FILE, sequence.path);
  bc.SetText(PI_SEQUENCE_NAME, SequenceDisplayName(sequence.prefix));
  bc.SetInt32(PI_FRAME_DIGITS, sequence.frameDigits);
  bc.SetInt32(PI_CACHE_MODE, sequence.cacheMode);
  bc.SetInt32(PI_CORE_FRAMES, sequence.coreFrames);
  bc.SetInt32(PI_FIRST_FRAME, sequence.firstFrame);
  bc.SetInt32(PI_LAST_FRAME, sequence.lastFrame);
  bc.SetInt32(PI_FRAME_OFFSET, sequence.frameOffset);
  bc.SetReal(PI_LOAD_PERCENT, sequence.loadPercent);
  bc.SetBool(PI_FREEZE, sequence.freeze != 0);
  bc.SetBool(PI_HOLD_LAST, sequence.holdLast != 0);
  bc.SetBool(PI_REVERSE, sequence.reverse != 0);
  bc.SetInt32(PI_SEQUENCE_TYPE, sequence.type);
  bc.SetReal(PI_SCALE, 1.0);
  bc.SetReal(PI_LIFE, 1000.0);
  bc.SetBool(PI_MATCH_IDS, false);
  WriteSources(bc, sources);
  bc.SetInt32(PI_DISPLAY, 0);
  bc.SetInt32(PI_CIRCLE_PLANE, 0);
  bc.SetReal(PI_CIRCLE_RADIUS, 0.02);
  bc.SetInt32(PI_COLOR_PROPERTY, 0);
  bc.SetGradient(PI_COLOR_GRADIENT, DefaultGradientKnots());
  bc.SetBool(PI_AUTO_RANGE, true);
  bc.SetReal(PI_RANGE_MIN, 0.0);
  bc.SetReal(PI_RANGE_MAX, 0.0);
  bc.SetReal(PI_FOUND_MIN, 0.0);
  bc.SetReal(PI_FOUND_MAX, 0.0);
  bc.SetInt32(PI_RENDER_SHAPE, 1);
  bc.SetReal(PI_RENDER_RADIUS, 5.0);
  return true;
}

void HXParticleImporter::Free(HostNode) {
  renderInstances.FreeAll();
  // A null holder means the importer was never evaluated, so it has no cache to detach and set up
  // no particle system through AttachFrameCache.
  if (cacheHolder != nullptr) {
    DetachFrameCache(*cacheHolder);
    cacheHolder = nullptr;
    // Points into the cache just detached, so it must not be used any longer.
    nextFrame = nullptr;
    displayFrame.Drop();
    FreeTransferredParticles(transfer);
    HostParticleSystem system = transfer.System();
    if (HostNode group = transfer.particleGroup.Get()) system.FreeGroup(group);
    transfer.particleGroup.Clear();
  }
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<ParticleSlot>().swap(transfer.particleSlots);
}

bool HXParticleImporter::CopyTo(NodeData*, HostNode source, HostNode destinationNode) {
  // A copy made while a render runs starts without this importer's render copies.
  renderInstances.FreeCopiesAmong(source, destinationNode);
  return true;
}

bool HXParticleImporter::Message(HostNode node, std::int32_t type, void* data) {
  switch (type) {
    case HX_MSG_BUTTON: {
      const auto* button = static_cast<const HxButtonMessage*>(data);
      if (button != nullptr && button->id == PI_CREATE_MATERIAL) CreateParticleMaterial(node);
      break;
    }
    case HX_MSG_PARAMETERS_CHANGED:
      ParametersChanged(node);
      break;
    case HX_MSG_RENDER_NOTIFICATION: {
      const auto* render = static_cast<const HxRenderNotification*>(data);
      if (render == nullptr) break;
      // GetVirtualObjects reads this flag to decide whether to build render objects; the end of
      // the render clears it and frees the copies made.
      node.Container().SetBool(PI_RENDERING, render->start != 0);
      if (render->start == 0) renderInstances.FreeAll();
      break;
    }
    default:
      break;
  }
  return true;
}

// The cache may be shared, so a reset reaches the other importers attached to the same holder.
// `nextFrame` points into it and is therefore dropped first. Before the first evaluation there is
// no holder, and just the note is brought up to date.
void HXParticleImporter::ResetSharedCache() {
  nextFrame = nullptr;
  displayFrame.Drop();
  if (cacheHolder != nullptr) ResetFrameCache(cacheHolder->cache, sequence);
  NoteCacheBound();
}

// Prints the note when it differs from the last one told. An empty note is remembered too, so a
// bound that goes away and later returns is told again.
void HXParticleImporter::NoteCacheBound() {
  const std::string note = FrameCacheBoundNote(sequence);
  if (!note.empty() && note != notedCacheBound) {
    PrintConsole("Particle importer: %s", note.c_str());
  }
  notedCacheBound = note;
}

void HXParticleImporter::ParametersChanged(HostObject op) {
  HostContainer bc = op.Container();
  HostNode group = transfer.particleGroup.Get();
  if (group && group.GetName() != op.GetName()) group.SetName(op.GetName());

  bool resetCache = false;
  // New digits can change the range found on disk. It is written back to the container at once,
  // because CopyPlaybackParameters below reads the range from there and would otherwise put the
  // old one back into `sequence`.
  if (TakeFrameDigits(bc, kSequenceParameters, sequence)) {
    ApplySequenceName(op, bc, sequence.prefix, group);
    bc.SetInt32(PI_FIRST_FRAME, sequence.firstFrame);
    bc.SetInt32(PI_LAST_FRAME, sequence.lastFrame);
    resetCache = true;
  }

  // As with the digits, range and type go back to the container before they are read again. The
  // particles of the former sequence are freed, since the new file need not have anything in
  // common with them.
  if (TakePickedFile(bc, kSequenceParameters, sequence, CheckParticleFile)) {
    bc.SetInt32(PI_FRAME_DIGITS, sequence.frameDigits);
    ApplySequenceName(op, bc, sequence.prefix, group);
    bc.SetInt32(PI_FIRST_FRAME, sequence.firstFrame);
    bc.SetInt32(PI_LAST_FRAME, sequence.lastFrame);
    bc.SetInt32(PI_SEQUENCE_TYPE, sequence.type);
    FreeTransferredParticles(transfer);
    resetCache = true;
  }

  // Passed on separately because `sequence.loadPercent` still holds the previous value until
  // CopyPlaybackParameters runs.
  const auto loadPercent = static_cast<float>(bc.GetReal(PI_LOAD_PERCENT, 100.0));
  if (TakeCacheShape(bc, kSequenceParameters, loadPercent, sequence)) resetCache = true;
  // The cache is set up once every parameter of this message is read: a range, offset or
  // load percentage sent together with a new mode must shape the new cache.
  CopyPlaybackParameters(bc);
  if (resetCache) ResetSharedCache();

  transfer.matchIds = bc.GetBool(PI_MATCH_IDS);
  // While ids are matched, each parameter change starts over without particles and with an empty
  // id table, not just the change that switches matching on.
  if (transfer.matchIds) {
    FreeTransferredParticles(transfer);
    ResetIdTable(&transfer.idTable);
  }
  // With its own display off the importer has the host draw the group's particles (6);
  // otherwise it draws them itself and the host does not (0).
  if (group)
    group.Container().SetInt32(HX_PARTICLE_GROUP_VIEW, bc.GetInt32(PI_DISPLAY) == 0 ? 6 : 0);
  // Makes the next evaluation transfer the frame again even if the time has not moved, so the
  // changed parameters take effect.
  lastTransferFrame = -1;
}

// Takes over the values that can change without a new file or cache shape. Path, digits and cache
// settings are left to the Take functions in ParametersChanged and to ReadSequenceSetUp.
void HXParticleImporter::CopyPlaybackParameters(const HostContainer& bc) {
  sequence.firstFrame = bc.GetInt32(PI_FIRST_FRAME);
  sequence.lastFrame = bc.GetInt32(PI_LAST_FRAME);
  sequence.frameOffset = bc.GetInt32(PI_FRAME_OFFSET);
  sequence.loadPercent = static_cast<float>(bc.GetReal(PI_LOAD_PERCENT, 100.0));
  sequence.freeze = bc.GetBool(PI_FREEZE) ? 1 : 0;
  sequence.holdLast = bc.GetBool(PI_HOLD_LAST) ? 1 : 0;
  sequence.reverse = bc.GetBool(PI_REVERSE) ? 1 : 0;
  sequence.type = bc.GetInt32(PI_SEQUENCE_TYPE, sequence.type);
  ReadSources(bc, sources);
}

// Brings `sequence` and `sources` in line with the container without resetting the cache, which is
// why evaluation can call it for each new frame.
void HXParticleImporter::RereadParameters(const HostContainer& bc) {
  ReadSequenceSetUp(bc, kSequenceParameters, sequence);
  CopyPlaybackParameters(bc);
}

Enabling HXParticleImporter::GetDEnabling(HostNode node, std::int32_t id) {
  const HostContainer bc = node.Container();
  const auto answer = [](bool enabled) {
    return enabled ? Enabling::kEnabled : Enabling::kDisabled;
  };
  // Mode and custom value alternate, each value right after its mode. Even offsets from the first
  // value are therefore values, enabled when the mode at id - 1 is custom; odd offsets are modes
  // and fall through to the switch.
  if (id >= SourceValueParameter(0) && id <= SourceValueParameter(kSourceCount - 1) &&
      (id - SourceValueParameter(0)) % 2 == 0) {
    return answer(bc.GetInt32(id - 1) == MODE_CUSTOM);
  }
  switch (id) {
    case PI_CORE_FRAMES:
      return answer(bc.GetInt32(PI_CACHE_MODE) == CACHE_CORE_FRAMES);
    case PI_CIRCLE_PLANE:
    case PI_CIRCLE_RADIUS:
      return answer(bc.GetInt32(PI_DISPLAY) == 2);
    case PI_COLOR_PROPERTY:
    case PI_AUTO_RANGE:
      return answer(DisplayShowsColor(bc));
    case PI_COLOR_OPTIONS:
      return answer(DisplayShowsColor(bc) && bc.GetInt32(PI_COLOR_PROPERTY) != 0);
    case PI_RANGE_MIN:
    case PI_RANGE_MAX:
      return answer(DisplayShowsColor(bc) && !bc.GetBool(PI_AUTO_RANGE));
    case PI_FOUND_MIN:
    case PI_FOUND_MAX:
      return Enabling::kDisabled;
    case PI_GRADIENT_OPTIONS:
    case PI_COLOR_GRADIENT:
      // Enabled for any display but 0, whereas the colour property needs display 1 or 2.
      return answer(bc.GetInt32(PI_DISPLAY) != 0);
    case PI_RENDER_RADIUS: {
      const std::int32_t shape = bc.GetInt32(PI_RENDER_SHAPE);
      return answer(shape == 1 || shape == 2);
    }
    case PI_RENDER_OBJECT:
      return answer(bc.GetInt32(PI_RENDER_SHAPE) == 10);
    default:
      return Enabling::kHostDefault;
  }
}

void HXParticleImporter::AttachFrameCache(HostObject op) {
  HostContainer bc = op.Container();
  SharedFrameCache* holder = &SharedCacheHolder(bc, kSequenceParameters);
  cacheHolder = holder;
  // A copy that was never told of its parameters sets the cache up for them, not for the
  // defaults of Init.
  RereadParameters(bc);
  // Has to be read before the attach below, after which this importer uses the holder as well.
  const bool setsUp = holder->useCount < 1;
  // The qualification is needed: inside the class the plain name finds the member function and not
  // the free one.
  hyxel::AttachFrameCache(*holder, sequence);
  // A copy that finds the cache set up leaves the note to the copy that set it up.
  if (setsUp)
    NoteCacheBound();
  else
    notedCacheBound = FrameCacheBoundNote(sequence);
  if (!transfer.particleSystem.Get()) {
    SetupParticleSystem(transfer, op);
    // Setting up may evaluate the document, transferring before the group existed.
    lastTransferFrame = -1;
  }
}

// Works only when the frame differs from the last one transferred; a repeated evaluation of the
// same frame leaves the particles as they are. ParametersChanged sets `lastTransferFrame` to -1 to
// force a new transfer.
void HXParticleImporter::UpdateFrame(HostObject op, double seconds, std::int32_t frame,
                                     std::int32_t fps) {
  if (cacheHolder != nullptr && frame != lastTransferFrame) {
    HostContainer bc = op.Container();
    RereadParameters(bc);
    // Current Frame reads just the frame shown: it can go to the host as it is read.
    std::optional<FrameStream> stream;
    if (sequence.cacheMode == CACHE_CURRENT_FRAME) stream.emplace(transfer, sources, op);
    const CachedFrame* cached = nullptr;
    {
      // The watcher is in place for this one read and gone at the end of the block, before the
      // stream is finished.
      const ScopedFrameWatcher watching(
          cacheHolder->cache, stream ? stream->Watcher() : DecodedRecordsWatcher(),
          // Copies sharing the cache may ask for the same frame: it keeps its records then.
          stream && cacheHolder->useCount == 1 ? stream->Watched() : WatchedRecords::kKept);
      cached = GetFrameAtTime(cacheHolder->cache, sequence, frame);
    }
    const ParticleFile* handle = cached ? cached->particles() : nullptr;
    // Without a stream, or when the stream could not complete the frame, the particles are
    // transferred from the cached frame as a whole.
    if (!stream || !stream->Finish(handle)) {
      // A frame that left its records to a hand-over that did not end is read again, whole.
      if (handle != nullptr && handle->RecordsHandedOver()) {
        // This read runs outside the watcher's scope, so the records stay with the frame for
        // TransferFrame.
        cached = GetFrameAtTime(cacheHolder->cache, sequence, frame);
        handle = cached ? cached->particles() : nullptr;
      }
      TransferFrame(transfer, sources, handle, op);
    }
    // The lookups above may have freed the frame this pointed to.
    nextFrame = nullptr;
    // Told once per importer. For id 4294967301, which is 2^32 + 5, "id" holds 5 and "id_high"
    // holds 1.
    if (transfer.buffers.firstWideId && !toldWideIds) {
      toldWideIds = true;
      PrintConsole(
          "%s: particle id %lld does not fit the 32-bit \"id\" channel, which holds the low "
          "32 bits of each id; \"id_high\" holds the rest",
          op.GetName().c_str(), static_cast<long long>(*transfer.buffers.firstWideId));
    }
    // Done before SubFrameStep, whose lookup of another frame may free `handle`. Without a frame
    // the name is cleared.
    bc.SetFilename(PI_LOADED_FILE, handle ? handle->Path() : std::string());
    if (handle != nullptr && fps > 0) {
      // The time past the start of the frame: at 25 fps, 0.42 s in frame 10 gives 0.42 - 0.4 =
      // 0.02 s, half a frame. The threshold keeps rounding noise and negative values from causing
      // a step.
      const double dt = seconds - static_cast<double>(frame) / fps;
      if (dt > 0.00001) SubFrameStep(op, frame, dt, fps);
    }
  }
  lastTime = seconds;
  lastTransferFrame = frame;
}

void HXParticleImporter::SubFrameStep(HostObject op, std::int32_t frame, double dt,
                                      std::int32_t fps) {
  if (cacheHolder == nullptr || sequence.freeze != 0) return;
  // At the largest 32-bit frame number `frame + 1` would overflow, so no next frame is looked up
  // there.
  if (nextFrame == nullptr && frame < std::numeric_limits<std::int32_t>::max()) {
    const CachedFrame* cached = GetFrameAtTime(cacheHolder->cache, sequence, frame + 1);
    nextFrame = cached ? cached->particles() : nullptr;
  }
  // At the end of the frames there is nothing to move toward, and the particles stay where the
  // transfer put them.
  if (nextFrame == nullptr) return;
  StepTowardNextFrame(transfer, nextFrame, op, dt, fps);
  nextFrame = nullptr;  // the next lookup may free it
}

// Attaches the cache on the first evaluation, transfers the frame, runs the graph and, during a
// render, builds the render objects. The result is an empty object in every case, as the particles
// go to the host's particle system.
HostObject HXParticleImporter::GetVirtualObjects(HostObject op, HxHierarchyHelp*) {
  HostDocument document = op.GetDocument();
  if (!document) return HostObject();
  const HostTime time = document.GetTime();
  const std::int32_t fps = document.GetFps();
  const std::int32_t frame = time.GetFrame(fps);
  if (cacheHolder == nullptr) AttachFrameCache(op);
  UpdateFrame(op, time.Get(), frame, fps);
  // Runs after the transfer, so the graph works on the particles of the current frame, and before
  // the render objects are built.
  if (HostNode graph = op.GetTag(HX_TYPE_TAG_GRAPH)) graph.ExecuteGraph();
  if (op.Container().GetBool(PI_RENDERING) && cacheHolder != nullptr) {
    BuildRenderObjects({transfer, cacheHolder->cache, sequence, displayFrame}, renderInstances, op);
  }
  return HostObject();
}

}  // namespace hyxel
