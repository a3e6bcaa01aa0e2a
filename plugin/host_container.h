#pragma once
// A parameter container of the host, seen from the plug-in side: entries keyed by number,
// of every value type the host keeps. HostContainer is a handle; it owns nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host_interface.h"
#include "plugin/host_types.h"

namespace hyxel {

class HostNode;

class HostContainer {
 public:
  HostContainer() = default;
  explicit HostContainer(HxContainer* container) : container_(container) {}

  HxContainer* handle() const { return container_; }
  explicit operator bool() const { return container_ != nullptr; }

  std::int32_t ValueType(std::int32_t id) const;  // HX_VALUE_*, HX_VALUE_NONE when missing
  void Remove(std::int32_t id);

  std::int32_t GetInt32(std::int32_t id, std::int32_t fallback = 0) const;
  void SetInt32(std::int32_t id, std::int32_t value);
  std::int64_t GetInt64(std::int32_t id, std::int64_t fallback = 0) const;
  void SetInt64(std::int32_t id, std::int64_t value);
  double GetReal(std::int32_t id, double fallback = 0.0) const;
  void SetReal(std::int32_t id, double value);
  bool GetBool(std::int32_t id, bool fallback = false) const;
  void SetBool(std::int32_t id, bool value);
  HostVector GetVector(std::int32_t id, HostVector fallback = {}) const;
  void SetVector(std::int32_t id, const HostVector& value);
  HostTime GetTime(std::int32_t id, HostTime fallback = {}) const;
  void SetTime(std::int32_t id, const HostTime& value);
  // Texts and file names read the same way; they differ in the value type they store.
  std::string GetText(std::int32_t id) const;
  void SetText(std::int32_t id, const std::string& text);
  void SetFilename(std::int32_t id, const std::string& path);
  HostNode GetLink(std::int32_t id) const;
  void SetLink(std::int32_t id, const HostNode& node);
  void* GetPointer(std::int32_t id) const;
  // A plain address the container does not own.
  void SetPointer(std::int32_t id, void* address);
  // Shared ownership: `release` runs once, when no container refers to the address any more.
  void SetSharedPointer(std::int32_t id, void* address, HxReleaseFunction release);
  // Hands `object` to the container, which shares it with its copies and deletes it once the
  // last of them lets go. Answers its address (null without a container, and then the
  // object is deleted at once).
  template <class T>
  T* SetSharedObject(std::int32_t id, std::unique_ptr<T> object) {
    if (!container_) return nullptr;
    T* address = object.release();
    SetSharedPointer(id, address, [](void* shared) { delete static_cast<T*>(shared); });
    return address;
  }
  std::vector<HxGradientKnot> GetGradient(std::int32_t id) const;
  void SetGradient(std::int32_t id, const std::vector<HxGradientKnot>& knots);
  // A nested container, created when missing.
  HostContainer GetContainer(std::int32_t id);
  // The nested container of that id, or a null handle when there is none (nothing made).
  HostContainer FindContainer(std::int32_t id) const;
  void CopyFrom(const HostContainer& source);

 private:
  HxContainer* container_ = nullptr;
};

// A container the plug-in allocated and frees when it goes.
class OwnedContainer {
 public:
  OwnedContainer();
  ~OwnedContainer();
  OwnedContainer(const OwnedContainer&) = delete;
  OwnedContainer& operator=(const OwnedContainer&) = delete;
  HostContainer& get() { return container_; }
  HostContainer* operator->() { return &container_; }

 private:
  HostContainer container_;
};

}  // namespace hyxel
