// Playing a sequence through a particle importer in a headless document.

#include "tools/hyxel/importer_session.h"

#include "formats/particles/particle_file.h"
#include "host/particle_system.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

namespace {

// The importer's id, then the ids of the parameters read from its container. They are repeated
// here as plain numbers, so they must stay equal to the ids the importer itself uses, or the reads
// below would ask for the wrong entries.
constexpr std::int32_t kParticleImporter = 1026261;
constexpr std::int32_t kFileParameter = 1005;
constexpr std::int32_t kFirstFrameParameter = 1010;
constexpr std::int32_t kLastFrameParameter = 1011;
constexpr std::int32_t kFrameDigitsParameter = 1007;
constexpr std::int32_t kFrameOffsetParameter = 1012;
constexpr std::int32_t kLoadPercentParameter = 1013;
constexpr std::int32_t kHoldLastParameter = 1016;
constexpr std::int32_t kReverseParameter = 1017;
constexpr std::int32_t kSequenceTypeParameter = 1056;
constexpr std::int32_t kLoadedFileParameter = 1058;

}  // namespace

ImporterSession::ImporterSession()
    : PluginSession({kParticleImporter, kFileParameter, "the particle importer"}) {}

// Looked up in the container on each call, not kept in the session, so FrameProblem maps with the
// range the importer holds at that moment.
std::int32_t ImporterSession::firstFrame() const {
  return importer_->data().GetInt32(kFirstFrameParameter);
}

std::int32_t ImporterSession::lastFrame() const {
  return importer_->data().GetInt32(kLastFrameParameter);
}

// The frame must be set before Execute, and the container and particle group read after it, or the
// result would describe an earlier evaluation. The document stays on this frame afterwards.
ImportedFrame ImporterSession::Play(std::int32_t frame) {
  document_->SetFrame(frame);
  document_->Execute();
  ImportedFrame result;
  result.frame = frame;
  result.loadedFile = importer_->data().GetText(kLoadedFileParameter);
  const host::ParticleSystem& system = *document_->particleSystem();
  // One pass over the host's columns: no list of the group's particles, no copies of them.
  const host::GroupSummary summary =
      system.SummarizeGroup(system.FindGroup(importer_->name()), wantSpeeds_);
  result.particleCount = summary.count;
  // Leaves the bounds and mean speed at their zero defaults and keeps the division below from
  // having a zero count.
  if (summary.count == 0) return result;
  result.min = summary.min;
  result.max = summary.max;
  result.meanSpeed = summary.speedSum / static_cast<double>(summary.count);
  return result;
}

// Does not evaluate the document: it rebuilds the frame's file name from the importer's
// parameters, then opens and reads that file itself to learn the reason.
std::string ImporterSession::FrameProblem(std::int32_t frame) const {
  const host::Container& bc = importer_->data();
  FrameSequence sequence;
  sequence.path = bc.GetText(kFileParameter);
  sequence.frameDigits = bc.GetInt32(kFrameDigitsParameter);
  sequence.type = bc.GetInt32(kSequenceTypeParameter);
  if (!SplitSequencePath(sequence)) return {};
  const std::int32_t fileFrame =
      MapSequenceFrame(firstFrame(), lastFrame(), bc.GetInt32(kFrameOffsetParameter),
                       bc.GetBool(kReverseParameter), bc.GetBool(kHoldLastParameter), frame);
  // A negative mapped frame has no file. Turning it into nullopt lets one test cover both this
  // case and a name that could not be built.
  const std::optional<std::string> name =
      fileFrame < 0 ? std::nullopt : BuildFrameFileName(sequence, fileFrame);
  if (!name) return {};
  // A folder or a device standing as the frame is named as what it is.
  if (const std::string problem = PathProblem(*name); !problem.empty()) {
    return *name + ": " + problem;
  }
  auto handle = OpenParticleFile(*name, false, sequence.type);
  if (handle == nullptr) return *name + ": the file does not open";
  // Reads with the importer's own load percentage, 100 being the fallback.
  const float percent = static_cast<float>(bc.GetReal(kLoadPercentParameter, 100.0));
  std::string problem;
  if (ReadParticleFrame(handle.get(), percent) != 1) {
    // The text is copied into `problem` while the handle still exists; it is given up just below.
    problem = *name + ": " + ParticleFileError(handle.get());
  }
  FreeParticleFile(std::move(handle));
  return problem;
}

}  // namespace hyxel::tool
