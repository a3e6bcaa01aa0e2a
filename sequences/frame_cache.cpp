// The importer's frame cache modes and the mapping from document time to frames.

#include "sequences/frame_cache.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace hyxel {

namespace {

// A file frame computed in 64 bits; nullopt when it leaves the 32-bit frame numbers.
std::optional<std::int32_t> ToFrame(std::int64_t frame) {
  if (frame < std::numeric_limits<std::int32_t>::min() ||
      frame > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(frame);
}

// Pins a value outside the 32-bit range to its nearest end, where ToFrame would give nullopt.
// Window bounds need a number in every case, so they go through here.
std::int32_t Saturate(std::int64_t frame) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      frame, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The slots the sequence's mode asks for, before the bound.
std::int64_t RequestedSlots(const FrameSequence& sequence) {
  // The result is 64-bit, so doubling coreFrames or subtracting the range ends cannot overflow.
  switch (sequence.cacheMode) {
    case CACHE_CURRENT_FRAME:
      return 1;
    case CACHE_CORE_FRAMES:
      // A coreFrames of 3 asks for 7 slots; zero or a negative count asks for 1.
      return 2 * static_cast<std::int64_t>(std::max(sequence.coreFrames, 0)) + 1;
    case CACHE_ALL_FRAMES:
      // Both ends count: 10 to 14 asks for 5. A range whose last frame lies before its first asks
      // for 0, since a negative count would turn into a huge size when the slots are resized.
      return std::max<std::int64_t>(
          static_cast<std::int64_t>(sequence.lastFrame) - sequence.firstFrame + 1, 0);
    default:
      return 0;
  }
}

// Reads an opened frame with the load percentage and closes its file; the slot keeps the
// frame only when the read succeeded.
template <typename Handle, typename Read, typename Close, typename Release>
CachedFrame ReadOpenedFrame(std::unique_ptr<Handle> handle, float loadPercent, Read read,
                            Close close, Release release) {
  if (handle == nullptr) return {};
  const int status = read(handle.get(), loadPercent);
  close(handle.get());
  // Only a status of 1 counts as success. The file is closed by now either way, and a failed
  // handle goes back through its own release function.
  if (status != 1) {
    release(std::move(handle));
    return {};
  }
  return CachedFrame(std::move(handle));
}

// Opens, reads and closes one frame file; an empty frame when it is missing or bad.
CachedFrame LoadFrame(FrameCache& cache, const FrameSequence& sequence, std::int64_t frame) {
  // A number outside 32 bits is treated like a missing file, and it returns before loadCount
  // changes.
  const std::optional<std::int32_t> number = ToFrame(frame);
  if (!number) return {};
  const std::optional<std::string> name = BuildFrameFileName(sequence, *number);
  if (!name) return {};
  switch (sequence.type) {
    case SEQ_PARTICLE_BIN:
    case SEQ_PARTICLE_PXY:
    case SEQ_PARTICLE_HXC: {
      // Counted before the open, so attempts on missing or unreadable files are included.
      ++cache.loadCount;
      std::unique_ptr<ParticleFile> handle = OpenParticleFile(*name, false, sequence.type);
      // The watcher has to be in place before ReadOpenedFrame reads the records. Only Current
      // Frame passes on the cache's own choice; the other modes ask for the records to be kept.
      if (handle != nullptr && cache.watcher) {
        handle->WatchDecodedRecords(cache.watcher, sequence.cacheMode == CACHE_CURRENT_FRAME
                                                       ? cache.watched
                                                       : WatchedRecords::kKept);
      }
      return ReadOpenedFrame(std::move(handle), sequence.loadPercent, ReadParticleFrame,
                             CloseParticleFile, FreeParticleFile);
    }
    case SEQ_MESH_BIN:
    case SEQ_MESH_MD:
      ++cache.loadCount;
      return ReadOpenedFrame(OpenMeshFile(*name, false, sequence.type), sequence.loadPercent,
                             ReadMeshFrame, CloseMeshFile, FreeMesh);
    default:
      return {};  // SEQ_MESH_LWO has no reader
  }
}

// Replaces the frames held with file frames first, first + 1, ... in slot order. Each
// old frame is freed just before its slot loads, so that its memory serves the new one
// instead of going back to the system and being faulted in again.
void LoadSlots(FrameCache& cache, const FrameSequence& sequence, std::int32_t first) {
  // Raised before any slot is touched, and also when nothing loads afterwards.
  ++cache.generation;
  for (std::size_t i = 0; i < cache.slots.size(); ++i) {
    cache.slots[i].Reset();
    // With no path the slots stay empty, yet the window below is still set, so the same frame does
    // not start another round.
    if (sequence.path.empty()) continue;
    cache.slots[i] = LoadFrame(cache, sequence, std::int64_t{first} + static_cast<std::int64_t>(i));
  }
  // Five slots from frame 10 give the window 10 to 14. With no slots the last frame falls before
  // the first, which leaves the window empty.
  cache.firstCached = first;
  cache.lastCached =
      Saturate(std::int64_t{first} + static_cast<std::int64_t>(cache.slots.size()) - 1);
  cache.holdsFrames = true;
}

// A slot whose frame handed its records over holds only the header: that frame is read again
// the next time it is asked for.
bool HandedOver(const CachedFrame& slot) {
  // Null for an empty slot or a mesh, neither of which counts as handed over.
  const ParticleFile* frame = slot.particles();
  return frame != nullptr && frame->RecordsHandedOver();
}

// The bounds mean nothing while holdsFrames is false: InitFrameCache leaves them at 0 and 0, which
// would otherwise claim frame 0.
bool InWindow(const FrameCache& cache, std::int32_t frame) {
  return cache.holdsFrames && frame >= cache.firstCached && frame <= cache.lastCached;
}

const CachedFrame* Slot(const FrameCache& cache, std::int32_t frame) {
  if (!InWindow(cache, frame)) return nullptr;
  const auto index = static_cast<std::size_t>(std::int64_t{frame} - cache.firstCached);
  // Being in the window does not prove there is a frame: the load may have failed, or a saturated
  // bound may reach past the slots.
  if (index >= cache.slots.size() || cache.slots[index].empty()) return nullptr;
  return &cache.slots[index];
}

// A frame of a bounded All Frames range past the slots, loaded on its own and kept until
// another one is asked for.
const CachedFrame* FrameBeyondSlots(FrameCache& cache, const FrameSequence& sequence,
                                    std::int32_t fileFrame) {
  // The range is in host frames and the request in file frames, so the offset comes off: a last
  // frame of 100 with offset 10 ends at file frame 90.
  const std::int64_t lastInRange = std::int64_t{sequence.lastFrame} - sequence.frameOffset;
  if (!cache.bounded || !cache.holdsFrames || fileFrame <= cache.lastCached ||
      fileFrame > lastInRange) {
    return nullptr;
  }
  // The number is stored before the load, so a frame that fails is not tried again until a
  // different one has been asked for.
  if (fileFrame != cache.beyondFrame) {
    ++cache.generation;
    cache.beyondSlots.Reset();
    cache.beyondFrame = fileFrame;
    if (!sequence.path.empty()) cache.beyondSlots = LoadFrame(cache, sequence, fileFrame);
  }
  return cache.beyondSlots.empty() ? nullptr : &cache.beyondSlots;
}

}  // namespace

CachedFrame::CachedFrame(std::unique_ptr<ParticleFile> particles) {
  // A null pointer leaves the variant at monostate, so Reset never hands a null to
  // FreeParticleFile.
  if (particles) frame_ = std::move(particles);
}

CachedFrame::CachedFrame(std::unique_ptr<MeshHandle> mesh) {
  if (mesh) frame_ = std::move(mesh);
}

CachedFrame::CachedFrame(CachedFrame&& other) noexcept : frame_(std::move(other.frame_)) {
  // A moved-from variant still holds its old alternative with a null pointer; monostate makes the
  // source truly empty.
  other.frame_ = std::monostate{};
}

CachedFrame& CachedFrame::operator=(CachedFrame&& other) noexcept {
  // Without this test a self-move would free the frame it is meant to keep.
  if (this != &other) {
    Reset();
    frame_ = std::move(other.frame_);
    other.frame_ = std::monostate{};
  }
  return *this;
}

CachedFrame::~CachedFrame() {
  Reset();
}

const ParticleFile* CachedFrame::particles() const {
  const auto* held = std::get_if<std::unique_ptr<ParticleFile>>(&frame_);
  return held ? held->get() : nullptr;
}

const MeshHandle* CachedFrame::mesh() const {
  const auto* held = std::get_if<std::unique_ptr<MeshHandle>>(&frame_);
  return held ? held->get() : nullptr;
}

void CachedFrame::Reset() {
  if (auto* held = std::get_if<std::unique_ptr<ParticleFile>>(&frame_)) {
    // The free function takes over ownership, which leaves a null pointer in the variant until
    // monostate replaces it.
    FreeParticleFile(std::move(*held));
  } else if (auto* mesh = std::get_if<std::unique_ptr<MeshHandle>>(&frame_)) {
    FreeMesh(std::move(*mesh));
  }
  frame_ = std::monostate{};
}

std::string_view CacheModeName(std::int32_t mode) {
  switch (mode) {
    case CACHE_CURRENT_FRAME:
      return "Current Frame";
    case CACHE_CORE_FRAMES:
      return "Core Frames";
    case CACHE_ALL_FRAMES:
      return "All Frames";
    default:
      return "";
  }
}

std::string FrameCacheBoundNote(const FrameSequence& sequence) {
  const std::int64_t requested = RequestedSlots(sequence);
  // An empty note means that the whole request fits.
  if (requested <= kMaxCacheSlots) return {};
  const std::string held = std::to_string(kMaxCacheSlots);
  if (sequence.cacheMode == CACHE_CORE_FRAMES) {
    return "the Core Frames window of " + std::to_string(requested) +
           " frames is longer than the cache holds (" + held + "): it holds " + held +
           " frames at a time";
  }
  // Slot 0 holds firstFrame - frameOffset: with 100 and 20 that is file frame 80, and the last one
  // held is 80 + kMaxCacheSlots - 1.
  const std::int64_t lastHeld =
      std::int64_t{sequence.firstFrame} - sequence.frameOffset + kMaxCacheSlots - 1;
  return "the All Frames range of " + std::to_string(requested) +
         " frames is longer than the cache holds (" + held + "): frames past file frame " +
         std::to_string(lastHeld) + " load one at a time, as in Current Frame";
}

// Loads files only in All Frames; the other modes wait for the first request. The beyond-slots
// frame is not touched here, so callers free the cache first.
void InitFrameCache(FrameCache& cache, const FrameSequence& sequence) {
  ++cache.generation;
  cache.firstCached = 0;
  cache.lastCached = 0;
  cache.currentFrame = -1;
  cache.holdsFrames = false;
  cache.loadCount = 0;
  const std::int64_t requested = RequestedSlots(sequence);
  cache.bounded = requested > kMaxCacheSlots;
  cache.slotCount = static_cast<std::int32_t>(std::min<std::int64_t>(requested, kMaxCacheSlots));
  cache.slots.clear();
  cache.slots.resize(static_cast<std::size_t>(cache.slotCount));
  if (sequence.cacheMode == CACHE_ALL_FRAMES) {
    const std::int64_t first = std::int64_t{sequence.firstFrame} - sequence.frameOffset;
    LoadSlots(cache, sequence, Saturate(first));
  }
}

// Keeps the slots themselves, so Current Frame and Core Frames load again on the next request. All
// Frames fills its slots only in InitFrameCache and finds nothing until that runs.
void ClearFrameCache(FrameCache& cache) {
  ++cache.generation;
  for (CachedFrame& slot : cache.slots) slot.Reset();
  cache.beyondSlots.Reset();
  cache.beyondFrame = -1;
  cache.firstCached = -1;
  cache.lastCached = -1;
  cache.currentFrame = -1;
  cache.holdsFrames = false;
}

void FreeFrameCache(FrameCache& cache) {
  ClearFrameCache(cache);
  // Swapping with a temporary gives the vector's memory back; clear() would keep the capacity.
  std::vector<CachedFrame>().swap(cache.slots);
  cache.slotCount = 0;
}

void ResetFrameCache(FrameCache& cache, const FrameSequence& sequence) {
  FreeFrameCache(cache);
  InitFrameCache(cache, sequence);
}

const CachedFrame* GetCachedFrame(FrameCache& cache, const FrameSequence& sequence,
                                  std::int32_t fileFrame) {
  const CachedFrame* found = nullptr;
  // Negative frames find nothing, but are still recorded as the current frame below.
  if (fileFrame >= 0 && !cache.slots.empty()) {
    switch (sequence.cacheMode) {
      case CACHE_CURRENT_FRAME:
        // A frame that failed to load is not retried while it stays current, because LoadSlots
        // sets holdsFrames regardless.
        if (fileFrame != cache.currentFrame || !cache.holdsFrames) {
          LoadSlots(cache, sequence, fileFrame);
        } else if (HandedOver(cache.slots[0])) {
          // Asked for again (held past the range, frozen, shown by the display): it is likely
          // to be asked for again, so this read keeps its records.
          const WatchedRecords watched = std::exchange(cache.watched, WatchedRecords::kKept);
          LoadSlots(cache, sequence, fileFrame);
          // Put back so that the next new frame is read with the cache's own choice again.
          cache.watched = watched;
        }
        found = Slot(cache, fileFrame);
        break;
      case CACHE_CORE_FRAMES:
        // The window starts at the requested frame and is not centred on it: with 7 slots, frame
        // 10 loads 10 to 16, and going back to 9 reloads 9 to 15.
        if (!InWindow(cache, fileFrame)) LoadSlots(cache, sequence, fileFrame);
        found = Slot(cache, fileFrame);
        break;
      case CACHE_ALL_FRAMES:
        found = Slot(cache, fileFrame);
        if (found == nullptr) found = FrameBeyondSlots(cache, sequence, fileFrame);
        break;
      default:
        break;
    }
  }
  // Set after the switch, which compares against the previous request. GetFrameAtTime repeats this
  // frame while frozen.
  cache.currentFrame = fileFrame;
  return found;
}

const CachedFrame* GetFrameAtTime(FrameCache& cache, const FrameSequence& sequence,
                                  std::int32_t hostFrame) {
  // The host frame is ignored while frozen; if the last request was negative, the result is null.
  if (sequence.freeze != 0) return GetCachedFrame(cache, sequence, cache.currentFrame);
  const std::int64_t first = sequence.firstFrame;
  const std::int64_t last = sequence.lastFrame;
  const std::int64_t offset = sequence.frameOffset;
  std::int64_t shown = hostFrame;
  // Asking for -1 returns null and also clears the current frame. Past the end without hold, the
  // current frame is left as it was.
  if (hostFrame < first) return GetCachedFrame(cache, sequence, -1);
  if (hostFrame > last) {
    if (sequence.holdLast == 0) return nullptr;
    shown = sequence.reverse != 0 ? first : last;
  } else if (sequence.reverse != 0) {
    // Mirrors within the range: for 10 to 20, host frame 12 shows 18, and an offset of 5 makes
    // that file frame 13.
    shown = first + (last - hostFrame);
  }
  return GetCachedFrame(cache, sequence, ToFrame(shown - offset).value_or(-1));
}

std::optional<std::int32_t> MapSequenceFrameOrNone(std::int32_t first, std::int32_t last,
                                                   std::int32_t offset, bool reverse, bool hold,
                                                   std::int32_t hostFrame) {
  std::int64_t t = hostFrame;
  // Hold acts only past the end, never before the start. It comes before the reversal, so a held
  // reversed sequence stays on its first frame.
  if (hold && t > last) t = last;
  if (t < first || t > last) return std::nullopt;
  if (reverse) t = std::int64_t{last} + (first - t);
  return ToFrame(t - offset);
}

std::int32_t MapSequenceFrame(std::int32_t first, std::int32_t last, std::int32_t offset,
                              bool reverse, bool hold, std::int32_t hostFrame) {
  // Here -1 can also be a real result, as for host frame 0 with offset 1; MapSequenceFrameOrNone
  // tells the two apart.
  return MapSequenceFrameOrNone(first, last, offset, reverse, hold, hostFrame).value_or(-1);
}

void AttachFrameCache(SharedFrameCache& holder, const FrameSequence& sequence) {
  // Only the first user sets up the cache; later ones share it, and their sequence is not looked
  // at.
  if (holder.useCount < 1) {
    FreeFrameCache(holder.cache);
    InitFrameCache(holder.cache, sequence);
  }
  ++holder.useCount;
}

void DetachFrameCache(SharedFrameCache& holder) {
  // Each attach needs one matching detach, as the last one out frees the frames.
  --holder.useCount;
  if (holder.useCount < 1) FreeFrameCache(holder.cache);
}

}  // namespace hyxel
