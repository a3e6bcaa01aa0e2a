// Playing a sequence through a particle importer in a headless document.

#include "tools/hyxel/importer_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "formats/particles/particle_file.h"
#include "host/particle_system.h"
#include "host/registered_plugin.h"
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

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [at, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && at == end && !text.empty();
}

bool ParseVector(const std::string& text, HxVector& v) {
  double c[3];
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = k < 2 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return false;
    if (!ParseNumber(text.substr(start, comma - start), c[k])) return false;
    start = comma + 1;
  }
  v = {c[0], c[1], c[2]};
  return true;
}

bool ParseBool(const std::string& text, bool& value) {
  if (text == "true" || text == "1" || text == "on") {
    value = true;
    return true;
  }
  if (text == "false" || text == "0" || text == "off") {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

bool ImporterSession::Start(const std::string& library, std::string& error) {
  if (host_.Start(library)) return true;
  error = host_.errors().empty() ? library + ": the plug-in library did not start"
                                 : host_.errors().front();
  return false;
}

bool ImporterSession::Open(const std::string& file, std::int32_t fps,
                           const std::vector<ParameterSetting>& settings, std::string& error,
                           bool& badUsage) {
  badUsage = false;
  document_ = &host_.NewDocument({.fps = fps, .particleSystem = true, .folder = ""});
  host_.SetActiveDocument(document_);
  importer_ = host_.Alloc(kParticleImporter);
  if (importer_ == nullptr) {
    error = "the particle importer is not registered";
    return false;
  }
  document_->InsertLast(importer_);
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(file, failure);
  importer_->data().SetFilename(kFileParameter, failure ? file : absolute.string());
  host_.SendMessage(importer_, HX_MSG_PARAMETERS_CHANGED);
  const std::vector<std::string> messages = TakeMessages();
  if (!messages.empty()) {
    error = file + ": " + messages.front();
    return false;
  }
  for (const ParameterSetting& setting : settings) {
    if (!Apply(setting, error)) {
      badUsage = true;
      return false;
    }
  }
  // One announcement after all settings, as a user's edits in the attribute view would be.
  if (!settings.empty()) host_.SendMessage(importer_, HX_MSG_PARAMETERS_CHANGED);
  return true;
}

bool ImporterSession::Apply(const ParameterSetting& setting, std::string& error) {
  return ApplyParameterSetting(host_, kParticleImporter, "the particle importer", importer_,
                               setting, error);
}

bool ApplyParameterSetting(host::Host& host, std::int32_t pluginId, const std::string& label,
                           host::Node* node, const ParameterSetting& setting, std::string& error) {
  const host::RegisteredPlugin* plugin = host.FindPlugin(pluginId);
  if (plugin == nullptr || node == nullptr) {
    error = label + " is not registered";
    return false;
  }
  const host::ResourceEntry* entry = nullptr;
  std::int32_t id = 0;
  const bool numeric = ParseNumber(setting.parameter, id);
  for (const host::ResourceEntry& candidate : plugin->parameters) {
    if (numeric ? candidate.id == id : candidate.symbol == setting.parameter) entry = &candidate;
  }
  if (entry == nullptr) {
    error = "--set " + setting.parameter + ": " + label + " has no such parameter";
    return false;
  }
  host::Container& bc = node->data();
  const std::string& text = setting.value;
  bool parsed = false;
  switch (host::DescriptionValueType(entry->type)) {
    case HX_VALUE_INT32: {
      std::int32_t value = 0;
      if ((parsed = ParseNumber(text, value))) bc.SetInt32(entry->id, value);
      break;
    }
    case HX_VALUE_REAL: {
      double value = 0.0;
      if ((parsed = ParseNumber(text, value) && std::isfinite(value))) bc.SetReal(entry->id, value);
      break;
    }
    case HX_VALUE_BOOL: {
      bool value = false;
      if ((parsed = ParseBool(text, value))) bc.SetBool(entry->id, value);
      break;
    }
    case HX_VALUE_VECTOR: {
      HxVector value{};
      if ((parsed = ParseVector(text, value))) bc.SetVector(entry->id, value);
      break;
    }
    case HX_VALUE_TEXT:
      bc.SetText(entry->id, text);
      parsed = true;
      break;
    case HX_VALUE_FILENAME:
      bc.SetFilename(entry->id, text);
      parsed = true;
      break;
    default:
      error = "--set " + setting.parameter + ": " + entry->symbol + " cannot be set";
      return false;
  }
  if (!parsed) {
    error = "--set " + setting.parameter + ": \"" + text + "\" is not a valid " + entry->type +
            " for " + entry->symbol;
  }
  return parsed;
}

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
  result.particleCount = static_cast<std::int32_t>(ids.size());
  double speed = 0.0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const host::Particle p = *system.Find(ids[i]);
    if (i == 0) result.min = result.max = p.position;
    result.min = {std::min(result.min.x, p.position.x), std::min(result.min.y, p.position.y),
                  std::min(result.min.z, p.position.z)};
    result.max = {std::max(result.max.x, p.position.x), std::max(result.max.y, p.position.y),
                  std::max(result.max.z, p.position.z)};
    speed += std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y +
                       p.velocity.z * p.velocity.z);
  }
  if (!ids.empty()) result.meanSpeed = speed / static_cast<double>(ids.size());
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
  auto handle = OpenParticleFile(*name, false, sequence.type);
  if (handle == nullptr) {
    const std::string problem = PathProblem(*name);
    return *name + ": " + (problem.empty() ? "the file does not open" : problem);
  }
  const float percent = static_cast<float>(bc.GetReal(kLoadPercentParameter, 100.0));
  std::string problem;
  if (ReadParticleFrame(handle.get(), percent) != 1) {
    problem = *name + ": " + ParticleFileError(handle.get());
  }
  FreeParticleFile(std::move(handle));
  return problem;
}

std::vector<std::string> ImporterSession::TakeMessages() {
  std::vector<std::string> texts;
  for (const host::MessageBoxRecord& box : host_.messageBoxes()) texts.push_back(box.text);
  host_.ClearMessages();
  return texts;
}

}  // namespace hyxel::tool
