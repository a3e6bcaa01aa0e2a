#pragma once
// What every C table of the reference host needs: handles are the host's own objects cast
// to their opaque names, and no exception may reach the library.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "host/container.h"
#include "host/document.h"
#include "host/host.h"
#include "host/node.h"
#include "plugin/host_interface.h"
#include "utilities/exception_guard.h"

namespace hyxel::host::calls {

inline Node* N(HxNode* node) {
  return reinterpret_cast<Node*>(node);
}
inline const Node* N(const HxNode* node) {
  return reinterpret_cast<const Node*>(node);
}
inline HxNode* H(Node* node) {
  return reinterpret_cast<HxNode*>(node);
}
inline Document* D(HxDocument* document) {
  return reinterpret_cast<Document*>(document);
}
inline const Document* D(const HxDocument* document) {
  return reinterpret_cast<const Document*>(document);
}
inline HxDocument* H(Document* document) {
  return reinterpret_cast<HxDocument*>(document);
}
inline Container* C(HxContainer* container) {
  return reinterpret_cast<Container*>(container);
}
inline const Container* C(const HxContainer* container) {
  return reinterpret_cast<const Container*>(container);
}
inline HxContainer* H(Container* container) {
  return reinterpret_cast<HxContainer*>(container);
}

inline Host& Current() {
  return *Host::Current();
}

// The host's console, for an exception caught at the table.
inline void ReportToConsole(const char* line) {
  if (Host* host = Host::Current()) host->PrintLine(line);
}

// Runs a call for the library; nothing the host throws may reach it.
template <class Result, class Call>
Result Guard(Result failure, Call&& call) noexcept {
  return Guarded(failure, ReportToConsole, std::forward<Call>(call));
}

template <class Call>
void GuardVoid(Call&& call) noexcept {
  GuardedVoid(ReportToConsole, std::forward<Call>(call));
}

// Copies `text` into a caller's buffer (cut, always terminated); answers the full length.
inline std::int32_t CopyText(const std::string& text, char* buffer, std::int32_t capacity) {
  if (buffer != nullptr && capacity > 0) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
}

inline std::string Text(const char* text) {
  return text ? std::string(text) : std::string();
}

}  // namespace hyxel::host::calls
