/*
 * Carries the sequence settings from a host container's parameters into a FrameSequence. The Take
 * functions compare first and answer true once the sequence has taken the new value, so an
 * evaluation with unchanged parameters does no work. ReadSequenceSetUp copies without comparing,
 * and SharedCacheHolder keeps one cache holder in the container itself.
 */
#include "plugin/importer_sequence.h"

#include <memory>

#include "plugin/host_utilities.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

// Runs once the last container that shares the holder has gone.
void ReleaseHolder(void* address) {
  // The container keeps a plain address, so this type must match the one SharedCacheHolder
  // creates.
  delete static_cast<SharedFrameCache*>(address);
}

}  // namespace

bool TakeFrameDigits(const HostContainer& bc, const SequenceParameters& ids,
                     FrameSequence& sequence) {
  if (sequence.path.empty() || bc.GetInt32(ids.frameDigits) == sequence.frameDigits) return false;
  sequence.frameDigits = bc.GetInt32(ids.frameDigits);
  SplitSequencePath(sequence);
  ScanFrameRange(sequence);
  return true;
}

bool TakePickedFile(HostContainer& bc, const SequenceParameters& ids, FrameSequence& sequence,
                    SequenceFileCheck check, bool keepEmpty) {
  std::string refusal;
  const std::string path = ResolveSequencePath(bc.GetText(ids.file), &refusal);
  if (!refusal.empty()) ShowMessage("%s", refusal.c_str());
  // Two empty paths do not count as equal here: they go on to the check and to the put-back below.
  if (!sequence.path.empty() && sequence.path == path) return false;
  std::int32_t type = sequence.type;
  if (check(path, type)) {
    // The new type is in place while SetSequenceFromFile runs; if that fails, the old one returns.
    const std::int32_t previous = sequence.type;
    sequence.type = type;
    if (SetSequenceFromFile(sequence, path)) return true;
    sequence.type = previous;
  }
  // With `keepEmpty`, only an empty path that came without a refusal stays in the parameter.
  if (!path.empty() || !refusal.empty() || !keepEmpty) bc.SetFilename(ids.file, sequence.path);
  return false;
}

bool TakeCacheShape(const HostContainer& bc, const SequenceParameters& ids, float loadPercent,
                    FrameSequence& sequence) {
  const std::int32_t cacheMode = bc.GetInt32(ids.cacheMode);
  const std::int32_t coreFrames = bc.GetInt32(ids.coreFrames);
  if (cacheMode == sequence.cacheMode && coreFrames == sequence.coreFrames &&
      loadPercent == sequence.loadPercent) {
    return false;
  }
  sequence.cacheMode = cacheMode;
  sequence.coreFrames = coreFrames;
  sequence.loadPercent = loadPercent;
  return true;
}

void ReadSequenceSetUp(const HostContainer& bc, const SequenceParameters& ids,
                       FrameSequence& sequence) {
  const std::string path = ResolveSequencePath(bc.GetText(ids.file));
  // An empty parameter leaves the sequence's own path, which is then split with the digits read
  // below.
  if (!path.empty()) CopyToOwnedBuffer(sequence.path, path);
  sequence.frameDigits = bc.GetInt32(ids.frameDigits);
  SplitSequencePath(sequence);
  sequence.cacheMode = bc.GetInt32(ids.cacheMode);
  sequence.coreFrames = bc.GetInt32(ids.coreFrames, 5);
}

SharedFrameCache& SharedCacheHolder(HostContainer& bc, const SequenceParameters& ids) {
  auto* holder = static_cast<SharedFrameCache*>(bc.GetPointer(ids.sharedCache));
  if (holder == nullptr) {
    auto created = std::make_unique<SharedFrameCache>();
    holder = created.get();
    // The container owns the holder from here; `holder` still points at it for the return.
    bc.SetSharedPointer(ids.sharedCache, created.release(), ReleaseHolder);  // shared now
  }
  return *holder;
}

}  // namespace hyxel
