#pragma once
// The frames an importer object keeps loaded, in one of three modes, and the mapping from
// a host frame to the file frame that plays at it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "formats/meshes/mesh_handle.h"
#include "formats/particles/particle_file.h"
#include "sequences/frame_sequence.h"

namespace hyxel {

enum CacheMode : std::int32_t {
  CACHE_CURRENT_FRAME = 0,  // only the frame asked for last
  CACHE_CORE_FRAMES = 1,    // a window of 2N+1 frames from the one asked for
  CACHE_ALL_FRAMES = 2,     // the whole range, loaded when the cache is set up
};

// The name the user interface shows: "Current Frame", "Core Frames", "All Frames"; empty
// for another code.
std::string_view CacheModeName(std::int32_t mode);

// The most slots a cache allocates, whatever range or window it is given. An All Frames
// range longer than that holds its first kMaxCacheSlots frames and loads each later one on
// its own, as Current Frame does; a longer Core Frames window holds kMaxCacheSlots frames.
inline constexpr std::int32_t kMaxCacheSlots = 100000;

// One slot of the cache: a particle frame (sequence types 0, 1, 5), a mesh frame
// (types 2, 4) or nothing. The slot owns the frame and frees it with its format's free.
class CachedFrame {
 public:
  CachedFrame() = default;
  explicit CachedFrame(std::unique_ptr<ParticleFile> particles);
  explicit CachedFrame(std::unique_ptr<MeshHandle> mesh);
  CachedFrame(CachedFrame&& other) noexcept;
  CachedFrame& operator=(CachedFrame&& other) noexcept;
  ~CachedFrame();

  bool empty() const { return std::holds_alternative<std::monostate>(frame_); }
  const ParticleFile* particles() const;  // null unless it holds a particle frame
  const MeshHandle* mesh() const;         // null unless it holds a mesh frame
  void Reset();                           // frees the frame it holds

 private:
  std::variant<std::monostate, std::unique_ptr<ParticleFile>, std::unique_ptr<MeshHandle>> frame_;
};

struct FrameCache {
  std::vector<CachedFrame> slots;
  std::int32_t slotCount = 0;
  std::int32_t firstCached = 0;  // file frame of the first slot; -1 after a clear
  std::int32_t lastCached = 0;   // file frame of the last slot; -1 after a clear
  std::int32_t currentFrame = -1;
  // True once the slots hold the frames firstCached to lastCached (loaded or failed);
  // a fresh or cleared cache holds none, whatever the two fields say.
  bool holdsFrames = false;
  std::int64_t loadCount = 0;  // frame files tried since the cache was set up
  // Set up for a range or window longer than kMaxCacheSlots.
  bool bounded = false;
  // All Frames past the slots: the one frame asked for last, as Current Frame holds it.
  CachedFrame beyondSlots;
  std::int32_t beyondFrame = -1;  // its file frame; -1 for none
  // Moves whenever a frame the cache held may have been freed or replaced (a load, a clear,
  // a set-up); never goes back, so a frame borrowed under one value is safe while it holds.
  std::uint64_t generation = 0;
  // While set, told of the records of every particle frame the cache reads (see
  // ParticleFile::WatchDecodedRecords). In Current Frame mode the watcher may take the records
  // instead of the frame keeping them: the frame is then read again when it is asked for the
  // next time.
  DecodedRecordsWatcher watcher;
  WatchedRecords watched = WatchedRecords::kKept;
};

// Sets a cache's watcher for as long as it lives.
class ScopedFrameWatcher {
 public:
  ScopedFrameWatcher(FrameCache& cache, DecodedRecordsWatcher watcher,
                     WatchedRecords watched = WatchedRecords::kKept)
      : cache_(cache) {
    cache_.watcher = std::move(watcher);
    cache_.watched = watched;
  }
  ~ScopedFrameWatcher() {
    cache_.watcher = nullptr;
    cache_.watched = WatchedRecords::kKept;
  }
  ScopedFrameWatcher(const ScopedFrameWatcher&) = delete;
  ScopedFrameWatcher& operator=(const ScopedFrameWatcher&) = delete;

 private:
  FrameCache& cache_;
};

// The copies the host makes of one importer object share one cache through this holder
// (kept by std::shared_ptr in their parameter containers); useCount counts the attached
// copies.
struct SharedFrameCache {
  std::int32_t useCount = 0;
  FrameCache cache;
};

// The one line the importers show when the sequence's range or window is longer than the
// cache holds; empty when it fits.
std::string FrameCacheBoundNote(const FrameSequence& sequence);

// Sets the cache up for the sequence's mode; All Frames loads the whole range here.
void InitFrameCache(FrameCache& cache, const FrameSequence& sequence);
// Frees every frame; the slots stay, empty. firstCached, lastCached and currentFrame
// become -1.
void ClearFrameCache(FrameCache& cache);
// Clears and frees the slots.
void FreeFrameCache(FrameCache& cache);
// Frees and sets up again, after any change of the sequence.
void ResetFrameCache(FrameCache& cache, const FrameSequence& sequence);

// The frame of file frame `fileFrame`, loading it as the mode says; null when there is
// none (missing or unreadable file, negative frame, outside the All Frames range). The
// frame stays valid until the next call that loads, clears or resets the cache.
const CachedFrame* GetCachedFrame(FrameCache& cache, const FrameSequence& sequence,
                                  std::int32_t fileFrame);
// Maps the host frame with the sequence's range, reverse, hold, offset and freeze, then
// looks the file frame up.
const CachedFrame* GetFrameAtTime(FrameCache& cache, const FrameSequence& sequence,
                                  std::int32_t hostFrame);
// The same mapping without a cache and without freeze: the file frame, or -1 outside the
// range.
std::int32_t MapSequenceFrame(std::int32_t first, std::int32_t last, std::int32_t offset,
                              bool reverse, bool hold, std::int32_t hostFrame);
// The same, with "no frame" kept apart from a file frame -1.
std::optional<std::int32_t> MapSequenceFrameOrNone(std::int32_t first, std::int32_t last,
                                                   std::int32_t offset, bool reverse, bool hold,
                                                   std::int32_t hostFrame);

// The first copy to attach (use count below 1) sets the cache up for `sequence`; each
// attach adds one to the use count.
void AttachFrameCache(SharedFrameCache& holder, const FrameSequence& sequence);
// Takes one from the use count; the last copy to go frees the frames and the slots. The
// holder stays usable: the next attach sets it up again.
void DetachFrameCache(SharedFrameCache& holder);

}  // namespace hyxel
