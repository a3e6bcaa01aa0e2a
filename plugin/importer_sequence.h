#pragma once
// What the importer objects share about the sequence a user picks: taking a picked file or a
// new frame-digit count from the parameters, reading the sequence's set-up back, and the
// frame cache holder their copies share.

#include <cstdint>
#include <string>

#include "plugin/host_container.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"

namespace hyxel {

// The parameters of an importer object that describe its sequence.
struct SequenceParameters {
  std::int32_t file = 0;
  std::int32_t frameDigits = 0;
  std::int32_t cacheMode = 0;
  std::int32_t coreFrames = 0;
  std::int32_t sharedCache = 0;  // the pointer parameter that holds the shared cache
};

// Checks a picked file before it becomes the sequence: true when the importer reads it,
// setting `type` to its sequence type; false (having said why to the user, or silently for
// an empty path) when it does not.
using SequenceFileCheck = bool (*)(const std::string& path, std::int32_t& type);

// A frame-digit count in the parameters other than the sequence's: re-splits the path and
// rescans the range (true). False without a sequence or a change.
bool TakeFrameDigits(const HostContainer& bc, const SequenceParameters& ids,
                     FrameSequence& sequence);

// A file parameter that names another file than the sequence's: when `check` accepts it the
// sequence shows that file (true: the caller renames and resets what it holds). A path too
// long is refused with a message box; a refused file puts the file parameter back to the
// sequence in use, so that the next evaluation does not take it. An emptied file parameter
// is put back too unless `keepEmpty` (the sequence plays on either way).
bool TakePickedFile(HostContainer& bc, const SequenceParameters& ids, FrameSequence& sequence,
                    SequenceFileCheck check, bool keepEmpty = false);

// A cache mode, core-frame window or load percentage in the parameters other than the
// sequence's: the sequence takes all three (true: the caller sets its cache up again).
// `loadPercent` is passed in, as the importers keep it in parameters of different types.
bool TakeCacheShape(const HostContainer& bc, const SequenceParameters& ids, float loadPercent,
                    FrameSequence& sequence);

// Reads the path, frame digits, cache mode and core frames back from the parameters (a
// loaded document or a copy that was never told of them).
void ReadSequenceSetUp(const HostContainer& bc, const SequenceParameters& ids,
                       FrameSequence& sequence);

// The holder the copies of one importer object share, made on first use and kept in the
// container's shared pointer parameter.
SharedFrameCache& SharedCacheHolder(HostContainer& bc, const SequenceParameters& ids);

}  // namespace hyxel
