// Playing a sequence through a particle importer in a headless document.

#include "tools/hyxel/importer_session.h"

#include <algorithm>
#include <cmath>

#include "formats/particles/particle_file.h"
#include "host/particle_system.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

namespace {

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

std::int32_t ImporterSession::firstFrame() const {
  return importer_->data().GetInt32(kFirstFrameParameter);
}

std::int32_t ImporterSession::lastFrame() const {
  return importer_->data().GetInt32(kLastFrameParameter);
}

ImportedFrame ImporterSession::Play(std::int32_t frame) {
  document_->SetFrame(frame);
  document_->Execute();
  ImportedFrame result;
  result.frame = frame;
  result.loadedFile = importer_->data().GetText(kLoadedFileParameter);
  host::ParticleSystem& system = *document_->particleSystem();
  const std::vector<std::int32_t> ids = system.GroupParticles(system.FindGroup(importer_->name()));
  const auto count = static_cast<std::int32_t>(ids.size());
  result.particleCount = count;
  if (ids.empty()) return result;
  // One bulk read of each attribute, then the bounds and the mean speed over the arrays.
  std::vector<HxVector> values(ids.size());
  system.GetPositions(count, ids.data(), values.data(), HxVector{0, 0, 0});
  result.min = result.max = values[0];
  for (const HxVector& p : values) {
    result.min = {std::min(result.min.x, p.x), std::min(result.min.y, p.y),
                  std::min(result.min.z, p.z)};
    result.max = {std::max(result.max.x, p.x), std::max(result.max.y, p.y),
                  std::max(result.max.z, p.z)};
  }
  system.GetVelocities(count, ids.data(), values.data(), HxVector{0, 0, 0});
  double speed = 0.0;
  for (const HxVector& v : values) speed += std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  result.meanSpeed = speed / static_cast<double>(ids.size());
  return result;
}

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
  const std::optional<std::string> name =
      fileFrame < 0 ? std::nullopt : BuildFrameFileName(sequence, fileFrame);
  if (!name) return {};
  // A folder or a device standing as the frame is named as what it is.
  if (const std::string problem = PathProblem(*name); !problem.empty()) {
    return *name + ": " + problem;
  }
  auto handle = OpenParticleFile(*name, false, sequence.type);
  if (handle == nullptr) return *name + ": the file does not open";
  const float percent = static_cast<float>(bc.GetReal(kLoadPercentParameter, 100.0));
  std::string problem;
  if (ReadParticleFrame(handle.get(), percent) != 1) {
    problem = *name + ": " + ParticleFileError(handle.get());
  }
  FreeParticleFile(std::move(handle));
  return problem;
}

}  // namespace hyxel::tool
