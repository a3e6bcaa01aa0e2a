// The frame cache modes and the time mapping.

#include "sequences/frame_cache.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/temp_dir.h"

namespace hyxel {
namespace {

using testing::TempDir;

// A folder of mesh BIN frames first..last; frame f holds f + 3 vertices, so a loaded
// frame tells its number.
class FrameCacheTest : public ::testing::Test {
 protected:
  // Both ends are inclusive. The names are built from the sequence as it stands at the call, so a
  // test that changes its type, folder, prefix or digits must do so before writing the files it
  // expects to find.
  void WriteMeshFrames(std::int32_t first, std::int32_t last) {
    for (std::int32_t f = first; f <= last; ++f) {
      testing::WriteMeshBinFixture(*BuildFrameFileName(sequence, f), {f + 3, 1, -1, false});
    }
  }

  // The file frame a looked-up frame came from, or -1 for none.
  static std::int32_t FrameOf(const CachedFrame* frame) {
    // The checks also make this a mesh-only helper: a particle frame fails them. A frame with 8
    // vertices gives 8 - 3 = 5, and a null frame gives -1, so tests can compare misses and hits
    // with one call.
    if (frame == nullptr) return -1;
    EXPECT_NE(frame->mesh(), nullptr);
    EXPECT_EQ(frame->particles(), nullptr);
    return MeshVertexCount(frame->mesh()) - 3;
  }

  // The name parts are filled in by hand, so no folder is scanned and the frame range stays at its
  // defaults. The folder needs its closing slash because the parts are joined as they are. The
  // path must not be empty, since a sequence without one loads nothing, but tests may leave
  // m_0000.bin unwritten.
  FrameSequence MeshSequence() {
    FrameSequence s;
    s.type = SEQ_MESH_BIN;
    s.path = dir.File("m_0000.bin");
    s.folder = dir.path().string() + "/";
    s.prefix = "m_";
    s.frameDigits = 4;
    return s;
  }

  // The order of these members matters: the initializer of sequence calls MeshSequence, which
  // reads dir, so dir has to be constructed first.
  TempDir dir;
  FrameSequence sequence = MeshSequence();
  FrameCache cache;
};

TEST_F(FrameCacheTest, CurrentFrameLoadsEachFrameOnceAndDropsThePrevious) {
  WriteMeshFrames(0, 8);
  sequence.cacheMode = CACHE_CURRENT_FRAME;
  InitFrameCache(cache, sequence);
  EXPECT_EQ(cache.slotCount, 1);
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 5)), 5);
  // The second request for frame 5 is served from the single slot, so the load count stays at 1;
  // asking for 6 then replaces it and raises the count to 2.
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 5)), 5);
  EXPECT_EQ(cache.loadCount, 1);
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 6)), 6);
  EXPECT_EQ(cache.loadCount, 2);
  EXPECT_EQ(cache.firstCached, 6);
  EXPECT_EQ(cache.lastCached, 6);
  EXPECT_EQ(GetCachedFrame(cache, sequence, 9), nullptr);  // no such file
  EXPECT_EQ(GetCachedFrame(cache, sequence, -2), nullptr);
  // The current frame records what was asked for last, even when the lookup gave nothing.
  EXPECT_EQ(cache.currentFrame, -2);
}

TEST_F(FrameCacheTest, CoreFramesMovesTheWindowOnlyForAFrameOutsideIt) {
  WriteMeshFrames(0, 40);
  sequence.cacheMode = CACHE_CORE_FRAMES;
  sequence.coreFrames = 5;
  InitFrameCache(cache, sequence);
  // The window has 2 * 5 + 1 = 11 slots.
  EXPECT_EQ(cache.slotCount, 11);
  struct Step {
    std::int32_t asked;
    std::int64_t loads;  // total so far
    std::int32_t firstCached;
  };
  // The window starts at the frame that missed rather than being centred on it. Asking for 10
  // loads 10 to 20, so 15 and 20 are hits. 21 lies just outside and reloads 21 to 31 (22 loads), 9
  // reloads 9 to 19 (33 loads), and 19 is still the last slot of that window.
  const Step steps[] = {{10, 11, 10}, {15, 11, 10}, {20, 11, 10},
                        {21, 22, 21}, {9, 33, 9},   {19, 33, 9}};
  for (const Step& step : steps) {
    EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, step.asked)), step.asked);
    EXPECT_EQ(cache.loadCount, step.loads) << step.asked;
    EXPECT_EQ(cache.firstCached, step.firstCached);
    EXPECT_EQ(cache.lastCached, step.firstCached + 10);
    EXPECT_EQ(cache.currentFrame, step.asked);
  }
  // A fresh cache holds no window yet, not even at frame 0.
  ResetFrameCache(cache, sequence);
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 0)), 0);
  // The reset also set the count back to zero, so these are the 11 loads of the window 0 to 10
  // alone.
  EXPECT_EQ(cache.loadCount, 11);
  // A window running past the last file keeps empty slots for the missing frames.
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 35)), 35);
  // The window is now 35 to 45 and the files end at 40. Frame 41 is inside it, so the miss is
  // answered from an empty slot and the window does not move to 41.
  EXPECT_EQ(GetCachedFrame(cache, sequence, 41), nullptr);
  EXPECT_EQ(cache.firstCached, 35);
}

TEST_F(FrameCacheTest, AllFramesLoadsTheRangeAtSetUpAndNothingLater) {
  WriteMeshFrames(0, 12);
  sequence.cacheMode = CACHE_ALL_FRAMES;
  sequence.firstFrame = 3;
  sequence.lastFrame = 9;
  InitFrameCache(cache, sequence);
  // The range 3 to 9 counts both ends: 9 - 3 + 1 = 7 slots, filled before the first lookup.
  EXPECT_EQ(cache.slotCount, 7);
  EXPECT_EQ(cache.loadCount, 7);
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 3)), 3);
  EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, 9)), 9);
  // Files 12 and 2 do exist, so these nulls come from the range and not from the disk; the
  // unchanged count below shows that no load was tried.
  EXPECT_EQ(GetCachedFrame(cache, sequence, 12), nullptr);
  EXPECT_EQ(GetCachedFrame(cache, sequence, 2), nullptr);
  EXPECT_EQ(cache.loadCount, 7);
}

TEST_F(FrameCacheTest, EveryModeShowsTheSameFileFrameAtAHostFrame) {
  WriteMeshFrames(0, 100);
  sequence.firstFrame = 0;
  sequence.lastFrame = 100;
  sequence.frameOffset = 10;
  for (const std::int32_t mode : {CACHE_CURRENT_FRAME, CACHE_CORE_FRAMES, CACHE_ALL_FRAMES}) {
    sequence.cacheMode = mode;
    // A changed mode takes effect through the reset, which sets the slots up again and restarts
    // the load count for this pass.
    ResetFrameCache(cache, sequence);
    if (mode == CACHE_ALL_FRAMES) {
      // With offset 10, host frames 0 to 100 show file frames 0 - 10 = -10 to 100 - 10 = 90, and
      // those are what All Frames holds. The ten negative frames have no file but still count as
      // loads, which gives 101.
      EXPECT_EQ(cache.firstCached, -10);
      EXPECT_EQ(cache.lastCached, 90);
      EXPECT_EQ(cache.loadCount, 101);
    }
    EXPECT_EQ(FrameOf(GetFrameAtTime(cache, sequence, 50)), 40) << mode;
    // Host frame 5 maps to file frame -5, which has no file. Host frame 101 is past the last frame
    // 100 and shows nothing, although 101 - 10 = 91 has a file: the end of the range is tested
    // before the offset is applied.
    EXPECT_EQ(GetFrameAtTime(cache, sequence, 5), nullptr) << mode;
    EXPECT_EQ(GetFrameAtTime(cache, sequence, 101), nullptr) << mode;
  }
}

TEST_F(FrameCacheTest, GetFrameAtTimeFollowsTheSequenceMapping) {
  // The files reach beyond the range 2 to 12 because an offset of -4 shows host frame 12 as file
  // frame 16, and a missing file would look like a mapping error.
  WriteMeshFrames(0, 20);
  sequence.cacheMode = CACHE_CURRENT_FRAME;
  sequence.firstFrame = 2;
  sequence.lastFrame = 12;
  InitFrameCache(cache, sequence);
  for (const std::int32_t offset : {0, 3, -4}) {
    for (const int reverse : {0, 1}) {
      for (const int hold : {0, 1}) {
        sequence.frameOffset = offset;
        sequence.reverse = reverse;
        sequence.holdLast = hold;
        for (std::int32_t t = -2; t <= 16; ++t) {
          // The expected value comes from the mapping function itself, so this test checks that
          // the lookup passes on every setting; the mapped numbers are checked in the
          // MapSequenceFrame test.
          const std::int32_t expected = MapSequenceFrame(2, 12, offset, reverse, hold, t);
          // The mapping can return negative numbers other than -1, while FrameOf reports each miss
          // as -1, so negatives are folded into -1 before comparing.
          EXPECT_EQ(FrameOf(GetFrameAtTime(cache, sequence, t)), expected < 0 ? -1 : expected)
              << "t " << t << " offset " << offset << " reverse " << reverse << " hold " << hold;
        }
      }
    }
  }
}

TEST_F(FrameCacheTest, FreezeKeepsTheFrameShownLast) {
  WriteMeshFrames(40, 44);
  sequence.cacheMode = CACHE_CORE_FRAMES;
  sequence.lastFrame = 100;
  InitFrameCache(cache, sequence);
  EXPECT_EQ(FrameOf(GetFrameAtTime(cache, sequence, 42)), 42);
  // While frozen, the host frame is ignored: 43 has its own file and 500 is past the range, yet
  // both give 42.
  sequence.freeze = 1;
  for (const std::int32_t t : {0, 43, 99, 500})
    EXPECT_EQ(FrameOf(GetFrameAtTime(cache, sequence, t)), 42);
  ClearFrameCache(cache);
  // Clearing drops the frozen frame as well. Freeze is still set and nothing is loaded to replace
  // it, even though the file of frame 42 exists.
  EXPECT_EQ(GetFrameAtTime(cache, sequence, 42), nullptr);
}

TEST_F(FrameCacheTest, FramesThatDoNotReadAsTheSequenceTypeStayEmpty) {
  WriteMeshFrames(0, 2);
  struct Case {
    std::int32_t type;
    std::int64_t loads;
  };
  // Mesh BIN files read as particle BIN fail on their magic; "lwo" has no reader.
  for (const Case& c : {Case{SEQ_PARTICLE_BIN, 1}, Case{SEQ_MESH_LWO, 0}, Case{SEQ_MESH_MD, 1}}) {
    sequence.type = c.type;
    sequence.cacheMode = CACHE_CURRENT_FRAME;
    ResetFrameCache(cache, sequence);
    EXPECT_EQ(GetCachedFrame(cache, sequence, 1), nullptr) << c.type;
    EXPECT_EQ(cache.loadCount, c.loads) << c.type;
  }
  // The folder and prefix still name existing files, so the zero count shows that an empty path
  // alone stops loading.
  sequence.path.clear();
  sequence.type = SEQ_MESH_BIN;
  ResetFrameCache(cache, sequence);
  EXPECT_EQ(GetCachedFrame(cache, sequence, 1), nullptr);
  EXPECT_EQ(cache.loadCount, 0);
}

TEST_F(FrameCacheTest, HoldsParticleFramesForParticleSequences) {
  sequence.type = SEQ_PARTICLE_BIN;
  testing::WriteBinFrame(*BuildFrameFileName(sequence, 4), 12,
                         {testing::MakeBinParticle(1), testing::MakeBinParticle(2)});
  sequence.cacheMode = CACHE_CURRENT_FRAME;
  InitFrameCache(cache, sequence);
  // FrameOf cannot be used here because it expects a mesh; this is the opposite case, with
  // particles set and the mesh null.
  const CachedFrame* frame = GetCachedFrame(cache, sequence, 4);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->mesh(), nullptr);
  ASSERT_NE(frame->particles(), nullptr);
  EXPECT_EQ(LoadedParticleCount(frame->particles()), 2);
}

TEST_F(FrameCacheTest, BoundsTheSlotsOfAnyRangeOrWindow) {
  sequence.path.clear();  // nothing to load: only the allocation is looked at
  struct Case {
    std::int32_t mode;
    std::int32_t coreFrames, first, last;
    std::int32_t slots;
  };
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  // A negative core count acts as 0, giving 2 * 0 + 1 = 1 slot. The two cases with the largest
  // int32 would overflow if their lengths were computed in 32 bits, so they check that the bound
  // is applied to the true length. A reversed range and an unknown mode both get no slots.
  const Case cases[] = {
      {CACHE_CORE_FRAMES, -3, 0, 0, 1},
      {CACHE_CORE_FRAMES, big, 0, 0, kMaxCacheSlots},
      {CACHE_ALL_FRAMES, 5, -big, big, kMaxCacheSlots},
      {CACHE_ALL_FRAMES, 5, 9, 3, 0},
      {7, 5, 0, 10, 0},
  };
  for (const Case& c : cases) {
    sequence.cacheMode = c.mode;
    sequence.coreFrames = c.coreFrames;
    sequence.firstFrame = c.first;
    sequence.lastFrame = c.last;
    ResetFrameCache(cache, sequence);
    EXPECT_EQ(cache.slotCount, c.slots);
    EXPECT_EQ(cache.slots.size(), static_cast<std::size_t>(c.slots));
    EXPECT_EQ(GetCachedFrame(cache, sequence, 1), nullptr);
  }
  FreeFrameCache(cache);
  EXPECT_EQ(cache.slotCount, 0);
  // A lookup in a freed cache must give null and not index the empty slots.
  EXPECT_EQ(GetCachedFrame(cache, sequence, 1), nullptr);
}

TEST_F(FrameCacheTest, AnAllFramesRangePastTheBoundLoadsItsLaterFramesOneAtATime) {
  // Slots cover file frames 0 to 99999, so this is the last frame with a slot of its own. Just
  // three files are written: 99999, 100000 and 100003.
  const std::int32_t lastHeld = kMaxCacheSlots - 1;
  WriteMeshFrames(lastHeld, lastHeld + 1);
  WriteMeshFrames(lastHeld + 4, lastHeld + 4);
  sequence.cacheMode = CACHE_ALL_FRAMES;
  sequence.lastFrame = lastHeld + 5;
  EXPECT_EQ(FrameCacheBoundNote(sequence),
            "the All Frames range of 100005 frames is longer than the cache holds (100000): "
            "frames past file frame 99999 load one at a time, as in Current Frame");
  InitFrameCache(cache, sequence);
  EXPECT_EQ(cache.slotCount, kMaxCacheSlots);
  // Only one of the held frames has a file; the other 99999 attempts are counted too.
  EXPECT_EQ(cache.loadCount, kMaxCacheSlots);
  struct Step {
    std::int32_t asked;
    std::int32_t shown;  // -1 for none
    std::int64_t loads;  // total so far
  };
  // Frames past the slots share one extra place, so each new one costs a load, found or not. The
  // last step returns to a slotted frame and shows that the extra loads left the slots alone.
  const Step steps[] = {
      {lastHeld, lastHeld, kMaxCacheSlots},              // a slot
      {lastHeld + 1, lastHeld + 1, kMaxCacheSlots + 1},  // past the slots: loaded on its own
      {lastHeld + 1, lastHeld + 1, kMaxCacheSlots + 1},  // and kept while asked for
      {lastHeld + 2, -1, kMaxCacheSlots + 2},            // no such file
      {lastHeld + 4, lastHeld + 4, kMaxCacheSlots + 3},
      {lastHeld + 6, -1, kMaxCacheSlots + 3},  // outside the range: nothing loads
      {lastHeld, lastHeld, kMaxCacheSlots + 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.asked);
    EXPECT_EQ(FrameOf(GetCachedFrame(cache, sequence, step.asked)), step.shown);
    EXPECT_EQ(cache.loadCount, step.loads);
  }
  ClearFrameCache(cache);
  // This frame has a file, but a cleared cache does not load it.
  EXPECT_EQ(GetCachedFrame(cache, sequence, lastHeld + 4), nullptr);

  // A window bounded the same way keeps moving as a window does.
  sequence.cacheMode = CACHE_CORE_FRAMES;
  // The window would need 2 * 100000 + 1 = 200001 slots.
  sequence.coreFrames = kMaxCacheSlots;
  EXPECT_EQ(FrameCacheBoundNote(sequence),
            "the Core Frames window of 200001 frames is longer than the cache holds (100000): "
            "it holds 100000 frames at a time");
  // Integer division gives 49999, and 2 * 49999 + 1 = 99999 still fits, so there is no note.
  sequence.coreFrames = (kMaxCacheSlots - 1) / 2;
  EXPECT_EQ(FrameCacheBoundNote(sequence), "");
}

TEST_F(FrameCacheTest, TheLastCopyToDetachEmptiesTheSharedCache) {
  WriteMeshFrames(0, 3);
  sequence.cacheMode = CACHE_ALL_FRAMES;
  sequence.lastFrame = 3;
  auto holder = std::make_shared<SharedFrameCache>();
  auto copy = holder;  // a copy of the object shares the holder
  // The first attach sets the cache up and the second only raises the use count, so the four
  // frames 0 to 3 are loaded once.
  AttachFrameCache(*holder, sequence);
  AttachFrameCache(*copy, sequence);
  EXPECT_EQ(holder->useCount, 2);
  EXPECT_EQ(holder->cache.loadCount, 4);  // set up once
  const CachedFrame* frame = GetCachedFrame(copy->cache, sequence, 2);
  // The use count falls from 2 to 1, so the pointer taken above stays valid. The next detach
  // brings it to 0 and frees the slots; the pointer must not be used after that.
  DetachFrameCache(*holder);
  EXPECT_EQ(FrameOf(frame), 2);  // still held for the remaining copy
  DetachFrameCache(*copy);
  EXPECT_EQ(copy->useCount, 0);
  EXPECT_EQ(copy->cache.slotCount, 0);
  EXPECT_EQ(GetCachedFrame(copy->cache, sequence, 2), nullptr);
  // Attaching from a count of 0 sets the cache up again, so an emptied holder can be reused.
  AttachFrameCache(*copy, sequence);
  EXPECT_EQ(FrameOf(GetCachedFrame(copy->cache, sequence, 2)), 2);
}

TEST(MapSequenceFrame, MapsHostFramesIntoTheRange) {
  struct Case {
    std::int32_t first, last, offset;
    bool reverse, hold;
    std::int32_t t, expected;
  };
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  // Reverse mirrors inside the range: first 5, last 9 and host frame 6 give 5 + 9 - 6 = 8. Hold
  // past the end keeps the last frame played, which is 0 when reversed. An offset may lead below
  // the range and is not clamped: 5 - 10 = -5. In the last case big - (-big) does not fit int32
  // and must give -1 instead of wrapping.
  const Case cases[] = {
      {0, 100, 0, false, false, 101, -1}, {0, 100, 0, false, true, 101, 100},
      {0, 100, 0, true, true, 101, 0},    {0, 100, 0, true, false, 0, 100},
      {0, 100, 0, true, false, 100, 0},   {0, 100, 10, false, false, 50, 40},
      {0, 100, 10, false, false, 5, -5},  {0, 100, 0, false, false, -1, -1},
      {5, 9, 0, true, false, 6, 8},       {0, big, -big, false, false, big, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapSequenceFrame(c.first, c.last, c.offset, c.reverse, c.hold, c.t), c.expected)
        << c.t << " reverse " << c.reverse << " hold " << c.hold;
  }
}

TEST(CacheModeName, NamesTheThreeModes) {
  EXPECT_EQ(CacheModeName(CACHE_CURRENT_FRAME), "Current Frame");
  EXPECT_EQ(CacheModeName(CACHE_CORE_FRAMES), "Core Frames");
  EXPECT_EQ(CacheModeName(CACHE_ALL_FRAMES), "All Frames");
  EXPECT_EQ(CacheModeName(3), "");
}

}  // namespace
}  // namespace hyxel
