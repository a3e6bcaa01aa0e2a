// Console and message box texts, object walks and paths over the host.

#include "plugin/host_utilities.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

#include "plugin/host_api.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

constexpr std::size_t kMessageBufferSize = 1024;

std::string Format(const char* format, std::va_list arguments) {
  char buffer[kMessageBufferSize];
  const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  // A negative count is a formatting failure and gives an empty text. A count of 1024 or more
  // means the text was cut: 2000 characters leave the first 1023 and the terminating zero.
  return written < 0 ? std::string() : std::string(buffer);
}

void Visit(HostNode op, std::int32_t type, bool recurse, IdList& list) {
  // Siblings in a loop, children by recursion: the depth of the tree, not its width, bounds
  // the stack.
  for (; op; op = op.GetNext()) {
    // The list keeps the handle as a plain integer, which ObjectAt turns back into a node.
    if (op.GetType() == type) ListAppend(&list, reinterpret_cast<std::intptr_t>(op.handle()));
    if (recurse) Visit(op.GetDown(), type, true, list);
  }
}

}  // namespace

void PrintConsole(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = Format(format, arguments);
  va_end(arguments);
  HostApi()->console->print_line(text.c_str());
}

void ShowMessage(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = Format(format, arguments);
  va_end(arguments);
  HostApi()->console->message_box(text.c_str(), HX_MESSAGE_BOX_WARNING);
}

void AppendSourceRecord(IdList& list, std::unique_ptr<SourceRecord> record) {
  // The list stores only an integer, so destroying the list by itself would not delete the record;
  // FreeSourceList has to do that.
  ListAppend(&list, reinterpret_cast<std::intptr_t>(record.release()));  // the list owns it
}

void FreeSourceList(std::unique_ptr<IdList> list) {
  if (!list) return;
  for (IdListNode* node = list->first.get(); node != nullptr; node = node->next.get()) {
    // The record is deleted at the end of each pass, and the zeroed value keeps the node from
    // pointing at it. The nodes go last, when `list` leaves scope.
    std::unique_ptr<SourceRecord> record(SourceAt(*node));  // taken back from the list
    node->value = 0;
  }
}

std::unique_ptr<IdList> CollectObjectsOfType(std::int32_t type, std::int32_t recurse) {
  auto list = std::make_unique<IdList>();
  // Only exactly 1 descends; 2 or -1 lists top-level objects just like 0.
  Visit(HostDocument::Active().GetFirstObject(), type, recurse == 1, *list);
  return list;
}

HostNode FindObjectByName(HostNode first, const std::string& name) {
  for (HostNode op = first; op; op = op.GetNext()) {
    // The node is tested before its children and these before its next sibling, so with duplicate
    // names a parent wins over its child. A null child ends the recursion, as the loop then does
    // not run.
    if (op.GetName() == name) return op;
    if (HostNode found = FindObjectByName(op.GetDown(), name)) return found;
  }
  return HostNode();
}

HostVector SumAncestorPositions(HostNode op) {
  HostVector sum;
  // Plain addition, with no ancestor's axes applied: (1, 0, 0) below a parent at (0, 2, 0) gives
  // (1, 2, 0).
  for (; op; op = op.GetUp()) sum += op.GetPosition();
  return sum;
}

std::int32_t FirstLiveParticle(const HostParticleSystem& system, const std::int32_t* ids,
                               std::int32_t count) {
  if (ids == nullptr) return -1;
  for (std::int32_t i = 0; i < count; ++i) {
    // Negative ids are skipped without asking the particle system. For {-1, 7, 9} with 7 dead and
    // 9 alive the answer is 9.
    if (ids[i] >= 0 && system.Alive(ids[i])) return ids[i];
  }
  return -1;
}

std::string ResolveSequencePath(const std::string& fileName, std::string* refusal) {
  std::string folder;
  const std::int32_t versionType = HostApi()->registration->version_type();
  if (versionType >= 8 && versionType <= 10) {
    const auto* network = static_cast<const HxNetworkRenderService*>(
        HostApi()->registration->find_library(HX_LIBRARY_NETWORK_RENDER, 0));
    if (network != nullptr) {
      folder = ReadHostText(
          [&](char* buffer, int capacity) { return network->render_path(buffer, capacity); });
    }
  }
  // Also reached when the network library is not found or its render path is empty.
  if (folder.empty()) folder = HostDocument::Active().GetFolder();
  // Joined without a length limit so that the refusal can give the full length, for example 600. A
  // join that fails becomes an empty text, which passes the length test and is returned with
  // `refusal` untouched.
  const std::string joined =
      JoinPath(fileName, folder, std::numeric_limits<std::size_t>::max()).value_or("");
  if (joined.size() <= kMaxTextLength) return joined;
  if (refusal != nullptr) {
    *refusal = "path too long: " + std::to_string(joined.size()) + " characters, at most " +
               std::to_string(kMaxTextLength);
  }
  return {};
}

}  // namespace hyxel
