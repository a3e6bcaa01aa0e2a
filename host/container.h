#pragma once
// A parameter container of the reference host: entries keyed by number, each of one value
// type. Copies share pointer entries that hold shared ownership; nested containers are
// copied deeply.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plugin/host_interface.h"

namespace hyxel::host {

class Node;

// An address shared by every container entry copied from one original; the release
// function (when there is one) runs once the last of them goes.
class SharedAddress {
 public:
  SharedAddress(void* address, HxReleaseFunction release) : address_(address), release_(release) {}
  ~SharedAddress();
  SharedAddress(const SharedAddress&) = delete;
  SharedAddress& operator=(const SharedAddress&) = delete;
  void* address() const { return address_; }

 private:
  void* address_;
  HxReleaseFunction release_;
};

// What a link entry refers to: cleared when the node is freed, so links never dangle.
struct NodeAnchor {
  Node* node = nullptr;
};

class Container;

struct TextValue {
  std::string text;
  bool filename = false;
};

struct LinkValue {
  std::shared_ptr<NodeAnchor> anchor;
};

struct PointerValue {
  std::shared_ptr<SharedAddress> shared;
};

struct GradientValue {
  std::vector<HxGradientKnot> knots;
};

// A nested container, copied deeply with its parent.
struct NestedValue {
  NestedValue();
  NestedValue(const NestedValue& other);
  NestedValue& operator=(const NestedValue& other);
  NestedValue(NestedValue&&) noexcept = default;
  NestedValue& operator=(NestedValue&&) noexcept = default;
  ~NestedValue();
  std::unique_ptr<Container> container;
};

using Value = std::variant<std::monostate, std::int32_t, std::int64_t, double, bool, HxVector,
                           HxTime, TextValue, LinkValue, PointerValue, GradientValue, NestedValue>;

class Container {
 public:
  Container() = default;
  Container(const Container& other) : entries_(other.entries_) {}
  Container& operator=(const Container& other);

  // The HX_VALUE_* type of an entry; HX_VALUE_NONE when missing.
  std::int32_t Type(std::int32_t id) const;
  const Value* Find(std::int32_t id) const;
  void Set(std::int32_t id, Value value);
  void Remove(std::int32_t id);
  bool Has(std::int32_t id) const { return entries_.count(id) != 0; }

  std::int32_t GetInt32(std::int32_t id, std::int32_t fallback = 0) const;
  std::int64_t GetInt64(std::int32_t id, std::int64_t fallback = 0) const;
  double GetReal(std::int32_t id, double fallback = 0.0) const;
  bool GetBool(std::int32_t id, bool fallback = false) const;
  HxVector GetVector(std::int32_t id, HxVector fallback = {0, 0, 0}) const;
  HxTime GetTime(std::int32_t id, HxTime fallback = {0, 1}) const;
  std::string GetText(std::int32_t id) const;
  Node* GetLink(std::int32_t id) const;
  void* GetPointer(std::int32_t id) const;
  std::vector<HxGradientKnot> GetGradient(std::int32_t id) const;
  // A nested container; created when `create` is set and the entry is missing.
  Container* GetContainer(std::int32_t id, bool create);

  void SetInt32(std::int32_t id, std::int32_t value) { Set(id, value); }
  void SetReal(std::int32_t id, double value) { Set(id, value); }
  void SetBool(std::int32_t id, bool value) { Set(id, value); }
  void SetVector(std::int32_t id, HxVector value) { Set(id, value); }
  void SetText(std::int32_t id, std::string text) { Set(id, TextValue{std::move(text), false}); }
  void SetFilename(std::int32_t id, std::string path) { Set(id, TextValue{std::move(path), true}); }
  void SetLink(std::int32_t id, Node* node);
  void SetPointer(std::int32_t id, void* address, HxReleaseFunction release);

  const std::map<std::int32_t, Value>& entries() const { return entries_; }
  // Called after every change (the owning node marks its data dirty).
  void SetChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

 private:
  void Changed() {
    if (onChange_) onChange_();
  }

  std::map<std::int32_t, Value> entries_;
  std::function<void()> onChange_;  // not copied: it belongs to this container's owner
};

}  // namespace hyxel::host
