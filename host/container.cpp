// Entries of the reference host's parameter containers.

#include "host/container.h"

#include "host/node.h"

namespace hyxel::host {

// With no release function the address is left alone: the entries merely referred to it.
SharedAddress::~SharedAddress() {
  if (release_ != nullptr) release_(address_);
}

// Defined here rather than in the header, where Container is still incomplete: creating, copying
// and deleting one through unique_ptr needs the full type.
NestedValue::NestedValue() : container(std::make_unique<Container>()) {}

// The source must hold a container; a moved-from value no longer does.
NestedValue::NestedValue(const NestedValue& other)
    : container(std::make_unique<Container>(*other.container)) {}

NestedValue& NestedValue::operator=(const NestedValue& other) {
  // The copy is built before the old container is freed, so assigning a value that lives somewhere
  // inside this one still reads intact data.
  if (this != &other) container = std::make_unique<Container>(*other.container);
  return *this;
}

NestedValue::~NestedValue() = default;

Container& Container::operator=(const Container& other) {
  if (this != &other) {
    // Only the entries are taken over. This container keeps its own change handler, which hears of
    // the whole assignment once.
    entries_ = other.entries_;
    Changed();
  }
  return *this;
}

// Dispatches on the alternative the variant holds, so a new alternative in Value also needs an
// overload here. Text and file names share TextValue and are told apart by its flag.
std::int32_t Container::Type(std::int32_t id) const {
  const Value* value = Find(id);
  if (value == nullptr) return HX_VALUE_NONE;
  struct {
    std::int32_t operator()(std::monostate) const { return HX_VALUE_NONE; }
    std::int32_t operator()(std::int32_t) const { return HX_VALUE_INT32; }
    std::int32_t operator()(std::int64_t) const { return HX_VALUE_INT64; }
    std::int32_t operator()(double) const { return HX_VALUE_REAL; }
    std::int32_t operator()(bool) const { return HX_VALUE_BOOL; }
    std::int32_t operator()(const HxVector&) const { return HX_VALUE_VECTOR; }
    std::int32_t operator()(const HxTime&) const { return HX_VALUE_TIME; }
    std::int32_t operator()(const TextValue& t) const {
      return t.filename ? HX_VALUE_FILENAME : HX_VALUE_TEXT;
    }
    std::int32_t operator()(const LinkValue&) const { return HX_VALUE_LINK; }
    std::int32_t operator()(const PointerValue&) const { return HX_VALUE_POINTER; }
    std::int32_t operator()(const GradientValue&) const { return HX_VALUE_GRADIENT; }
    std::int32_t operator()(const NestedValue&) const { return HX_VALUE_CONTAINER; }
  } typeOf;
  return std::visit(typeOf, *value);
}

// The pointer refers into the map: adding other entries leaves it valid, removing this entry does
// not.
const Value* Container::Find(std::int32_t id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

void Container::Set(std::int32_t id, Value value) {
  // Move the old value out first: releasing a shared address may call back into the host.
  Value old = std::exchange(entries_[id], std::move(value));
  // The old value lives until the function returns, so a release callback finds the new entry in
  // place and the change already reported.
  Changed();
}

void Container::Remove(std::int32_t id) {
  auto it = entries_.find(id);
  // Removing a missing entry is no change, so the handler is not called.
  if (it == entries_.end()) return;
  // Kept alive past the erase for the same reason as in Set: a release callback must not run while
  // the map is being modified.
  Value old = std::move(it->second);
  entries_.erase(it);
  Changed();
}

// Numbers read across their types, as a host converts them; other types give the fallback.
std::int32_t Container::GetInt32(std::int32_t id, std::int32_t fallback) const {
  const Value* value = Find(id);
  if (value == nullptr) return fallback;
  if (auto* i = std::get_if<std::int32_t>(value)) return *i;
  if (auto* l = std::get_if<std::int64_t>(value)) return static_cast<std::int32_t>(*l);
  if (auto* b = std::get_if<bool>(value)) return *b ? 1 : 0;
  // The fraction is dropped toward zero: 2.9 reads as 2 and -2.9 as -2.
  if (auto* r = std::get_if<double>(value)) return static_cast<std::int32_t>(*r);
  return fallback;
}

// Integers and booleans convert; a real entry gives the fallback here, unlike in GetInt32.
std::int64_t Container::GetInt64(std::int32_t id, std::int64_t fallback) const {
  const Value* value = Find(id);
  if (value == nullptr) return fallback;
  if (auto* l = std::get_if<std::int64_t>(value)) return *l;
  if (auto* i = std::get_if<std::int32_t>(value)) return *i;
  if (auto* b = std::get_if<bool>(value)) return *b ? 1 : 0;
  return fallback;
}

double Container::GetReal(std::int32_t id, double fallback) const {
  const Value* value = Find(id);
  if (value == nullptr) return fallback;
  if (auto* r = std::get_if<double>(value)) return *r;
  if (auto* i = std::get_if<std::int32_t>(value)) return *i;
  if (auto* l = std::get_if<std::int64_t>(value)) return static_cast<double>(*l);
  return fallback;
}

// Any non-zero 32-bit integer reads as true; 64-bit integers and reals give the fallback.
bool Container::GetBool(std::int32_t id, bool fallback) const {
  const Value* value = Find(id);
  if (value == nullptr) return fallback;
  if (auto* b = std::get_if<bool>(value)) return *b;
  if (auto* i = std::get_if<std::int32_t>(value)) return *i != 0;
  return fallback;
}

HxVector Container::GetVector(std::int32_t id, HxVector fallback) const {
  const Value* value = Find(id);
  auto* v = value ? std::get_if<HxVector>(value) : nullptr;
  return v ? *v : fallback;
}

HxTime Container::GetTime(std::int32_t id, HxTime fallback) const {
  const Value* value = Find(id);
  auto* t = value ? std::get_if<HxTime>(value) : nullptr;
  return t ? *t : fallback;
}

std::string Container::GetText(std::int32_t id) const {
  const Value* value = Find(id);
  auto* t = value ? std::get_if<TextValue>(value) : nullptr;
  return t ? t->text : std::string();
}

// Null has several causes: no entry, an entry of another type, a link set to no node, or an anchor
// whose node was cleared. Callers can't tell them apart here; Type separates the first two from
// the rest.
Node* Container::GetLink(std::int32_t id) const {
  const Value* value = Find(id);
  auto* link = value ? std::get_if<LinkValue>(value) : nullptr;
  return link && link->anchor ? link->anchor->node : nullptr;
}

// A stored null address and a missing entry both answer null; Has tells them apart.
void* Container::GetPointer(std::int32_t id) const {
  const Value* value = Find(id);
  auto* pointer = value ? std::get_if<PointerValue>(value) : nullptr;
  return pointer && pointer->shared ? pointer->shared->address() : nullptr;
}

std::vector<HxGradientKnot> Container::GetGradient(std::int32_t id) const {
  const Value* value = Find(id);
  auto* gradient = value ? std::get_if<GradientValue>(value) : nullptr;
  return gradient ? gradient->knots : std::vector<HxGradientKnot>();
}

// An entry of another type answers null even with `create` set, so existing data is never
// replaced. The returned pointer belongs to the entry and ends with it.
Container* Container::GetContainer(std::int32_t id, bool create) {
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    auto* nested = std::get_if<NestedValue>(&it->second);
    return nested ? nested->container.get() : nullptr;
  }
  if (!create) return nullptr;
  auto& entry = entries_[id] = NestedValue();
  // Reports the creation only. The nested container starts without a change handler, so later
  // edits inside it do not pass through this call.
  Changed();
  return std::get<NestedValue>(entry).container.get();
}

// The link holds the node's shared anchor, not the node, so it does not keep the node alive. A
// null node still stores an entry, and Type then answers HX_VALUE_LINK.
void Container::SetLink(std::int32_t id, Node* node) {
  Set(id, LinkValue{node ? node->anchor() : nullptr});
}

void Container::SetPointer(std::int32_t id, void* address, HxReleaseFunction release) {
  // Storing the address an entry already shares keeps that one owner: a second owner would
  // release it while the first still refers to it.
  if (address != nullptr && GetPointer(id) == address) return;
  // A null address always gets here, because GetPointer answers null for a missing entry too and
  // the test above could not tell the two apart.
  Set(id, PointerValue{std::make_shared<SharedAddress>(address, release)});
}

}  // namespace hyxel::host
