// Playing a file sequence through one importer object in a headless document.

#include "tools/hyxel/plugin_session.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "host/registered_plugin.h"
#include "tools/hyxel/file_format.h"

namespace hyxel::tool {

namespace {

// The number must fill the whole text: "12x", " 5", "+5" and an empty text fail, and so does a
// value too large for T. `value` may have been written even so ("12x" leaves 12), so it counts
// only when the answer is true.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [at, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && at == end && !text.empty();
}

// Needs exactly three numbers. The last part runs to the end of the text, so "1,2,3,4" fails on
// "3,4", and "1,2" fails because the second comma is missing. `v` is written only after all three
// have parsed.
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

// The words are matched exactly, so "True" or "yes" is refused, and `value` is then left as it
// was.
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

// Finds the parameter in the plug-in's description first, because its declared type decides how
// the text is parsed and which setter stores it. The node is only written to; announcing the
// change is left to the caller, which can then set several parameters and announce them once.
bool ApplyParameterSetting(host::Host& host, std::int32_t pluginId, const std::string& label,
                           host::Node* node, const ParameterSetting& setting, std::string& error) {
  const host::RegisteredPlugin* plugin = host.FindPlugin(pluginId);
  if (plugin == nullptr || node == nullptr) {
    error = label + " is not registered";
    return false;
  }
  const host::ResourceEntry* entry = nullptr;
  std::int32_t id = 0;
  // Text that is a whole number is looked up as an ID and never as a symbol; anything else, such
  // as "1059a", is compared with the symbols.
  const bool numeric = ParseNumber(setting.parameter, id);
  for (const host::ResourceEntry& candidate : plugin->parameters) {
    // The loop does not stop at a match, so the last of several matching entries is the one used.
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
      // As in the cases below that parse, the value is stored only if the text was accepted, so a
      // refused one leaves the node's data unchanged.
      std::int32_t value = 0;
      if ((parsed = ParseNumber(text, value))) bc.SetInt32(entry->id, value);
      break;
    }
    case HX_VALUE_REAL: {
      double value = 0.0;
      // from_chars also reads "inf" and "nan", which the finite check turns away.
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
    // Texts and file names take any string as it is, including an empty one.
    case HX_VALUE_TEXT:
      bc.SetText(entry->id, text);
      parsed = true;
      break;
    case HX_VALUE_FILENAME:
      bc.SetFilename(entry->id, text);
      parsed = true;
      break;
    // A type without a text form gets its own message, since no value would have been accepted.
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

std::string AbsolutePath(const std::string& file) {
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(file, failure);
  return failure ? file : absolute.string();
}

bool PluginSession::Start(const std::string& library, std::string& error) {
  // Only the first of the host's errors is passed on; the library path stands in when the host
  // gave none.
  if (host_.Start(library)) return true;
  error = host_.errors().empty() ? library + ": the plug-in library did not start"
                                 : host_.errors().front();
  return false;
}

// Start must have succeeded first, as the importer comes from the plug-in it loads. The object is
// in the document and has its file before the change is announced, and a message box after that is
// what marks the file as refused.
bool PluginSession::Open(const std::string& file, std::int32_t fps,
                         const std::vector<ParameterSetting>& settings, std::string& error,
                         bool& badUsage) {
  badUsage = false;
  document_ = &NewActiveDocument(fps);
  importer_ = host_.Alloc(kind_.pluginId);
  if (importer_ == nullptr) {
    error = kind_.label + " is not registered";
    return false;
  }
  document_->InsertLast(importer_);
  importer_->data().SetFilename(kind_.fileParameter, AbsolutePath(file));
  host_.SendMessage(importer_, HX_MSG_PARAMETERS_CHANGED);
  const std::vector<std::string> messages = TakeMessages();
  if (!messages.empty()) {
    // A picked cache file that does not load is named with the reader's reason, which says
    // what is wrong; a file of no cache format keeps the importer's message, which names
    // what it takes.
    std::string unknown;
    std::string problem = PathProblem(file);
    // The reader is asked only when the path itself is fine and the format is recognised, so the
    // more basic reason wins.
    if (problem.empty() && DetectFormat(file, unknown) != nullptr) problem = ReadProblem(file);
    error = file + ": " + (problem.empty() ? messages.front() : problem);
    return false;
  }
  // Stops at the first bad setting. Those before it stay stored in the node but are not announced.
  for (const ParameterSetting& setting : settings) {
    if (!ApplyParameterSetting(host_, kind_.pluginId, kind_.label, importer_, setting, error)) {
      badUsage = true;
      return false;
    }
  }
  // One announcement after all settings, as a user's edits in the attribute view would be.
  if (!settings.empty()) host_.SendMessage(importer_, HX_MSG_PARAMETERS_CHANGED);
  return true;
}

host::Document& PluginSession::NewActiveDocument(std::int32_t fps) {
  host::Document& document = host_.NewDocument({.fps = fps, .particleSystem = true, .folder = ""});
  host_.SetActiveDocument(&document);
  return document;
}

// The texts are copied out before the records are cleared. Clearing is what keeps a message from
// being reported again by the next call.
std::vector<std::string> PluginSession::TakeMessages() {
  std::vector<std::string> texts;
  for (const host::MessageBoxRecord& box : host_.messageBoxes()) texts.push_back(box.text);
  host_.ClearMessages();
  return texts;
}

}  // namespace hyxel::tool
