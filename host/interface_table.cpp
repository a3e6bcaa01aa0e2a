// The C interface table of the reference host, each call guarded.

#include "host/interface_table.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/host.h"
#include "host/interface_calls.h"
#include "host/node.h"
#include "host/particle_system.h"
#include "utilities/exception_guard.h"

namespace hyxel::host {

namespace {

using namespace calls;  // NOLINT: the handle casts and the guard

// ---- registration and resources

HxBool RegisterPlugin(const HxPluginRegistration* registration) {
  // The && stops at a null registration, so Register sees only a real one. The caller gets 0 for a
  // null registration, a refused one and one that threw alike.
  return Guard<HxBool>(0,
                       [&] { return registration && Current().Register(*registration) ? 1 : 0; });
}

// Text turns a null folder into an empty string, so the host is handed a valid std::string either
// way. The Resource pointer is only recast to its opaque name, and FreeResourceCall and
// ResourceString cast it back.
HxResource* LoadResourceCall(const char* folder) {
  return Guard<HxResource*>(
      nullptr, [&] { return reinterpret_cast<HxResource*>(Current().LoadResource(Text(folder))); });
}

void FreeResourceCall(HxResource* resource) {
  GuardVoid([&] { Current().FreeResource(reinterpret_cast<Resource*>(resource)); });
}

// Answers the full length without the terminator, whatever the capacity, so a caller can ask with
// a null buffer first and then allocate length + 1. A 12-character string with capacity 8 puts 7
// characters and the terminator in the buffer and still answers 12.
std::int32_t ResourceString(HxResource* resource, std::int32_t id, char* buffer,
                            std::int32_t capacity) {
  return Guard<std::int32_t>(0, [&] {
    const auto* r = reinterpret_cast<const Resource*>(resource);
    // A null resource still goes through CopyText, so the buffer ends up as an empty terminated
    // string and not with its old content.
    if (r == nullptr) return CopyText("", buffer, capacity);
    auto it = r->strings.find(id);
    // An unknown id gives the same answer as a stored empty string: length 0 and an empty buffer.
    return CopyText(it == r->strings.end() ? std::string() : it->second, buffer, capacity);
  });
}

// The caller owns the bitmap and must hand it back to FreeBitmap. It comes from new, so
// FreeMemory, which calls std::free, must not be used on it.
HxBitmap* AllocBitmap() {
  return Guard<HxBitmap*>(nullptr, [] { return reinterpret_cast<HxBitmap*>(new Bitmap()); });
}

// The result is an error code, not an HxBool: 0 means loaded and 1 means failed. That is why the
// guard's failure value is 1 here, where most calls use 0 or null.
std::int32_t LoadBitmap(HxBitmap* bitmap, const char* path) {
  return Guard<std::int32_t>(1, [&] {
    if (bitmap == nullptr) return 1;
    std::string error;
    if (reinterpret_cast<Bitmap*>(bitmap)->Load(Text(path), error)) return 0;
    // Only a load that reports failure leaves an entry in the host's error list. A null bitmap has
    // already returned 1 without one.
    Current().AddError(Text(path) + ": icon did not load: " + error);
    return 1;
  });
}

void FreeBitmap(HxBitmap* bitmap) {
  delete reinterpret_cast<Bitmap*>(bitmap);  // made by AllocBitmap
}

std::int32_t DefaultName(std::int32_t code, char* buffer, std::int32_t capacity) {
  return Guard<std::int32_t>(
      0, [&] { return CopyText(Current().DefaultName(code), buffer, capacity); });
}

// With no render path set, the answer is an empty string and length 0. FindLibrary hands out the
// table holding this call only while a path is set, so that case arises when the path has gone
// since the lookup.
std::int32_t RenderPath(char* buffer, std::int32_t capacity) {
  return Guard<std::int32_t>(
      0, [&] { return CopyText(Current().renderPath().value_or(""), buffer, capacity); });
}

const HxNetworkRenderService kNetworkRender = {sizeof(HxNetworkRenderService), 1, RenderPath};

// Hands out an optional service table, or null when the id is unknown, the host does not offer the
// service at the moment, or the caller needs a larger table than this one. A minimumSize equal to
// the table's sizeof is accepted, and one byte more is refused. Callers must therefore test the
// result before casting it.
const void* FindLibrary(std::int32_t id, std::int32_t minimumSize) {
  // The return type is spelled out because the branches return pointers to different types and a
  // nullptr, from which no single type could be deduced.
  return Guard<const void*>(nullptr, [&]() -> const void* {
    if (id == HX_LIBRARY_PARTICLES && Current().particleLibraryAvailable() &&
        minimumSize <= static_cast<std::int32_t>(sizeof(HxParticleService))) {
      return &Current().particleService();
    }
    if (id == HX_LIBRARY_NETWORK_RENDER && Current().renderPath().has_value() &&
        minimumSize <= static_cast<std::int32_t>(sizeof(HxNetworkRenderService))) {
      return &kNetworkRender;
    }
    return nullptr;
  });
}

// The block is zeroed. A request for 0 bytes is raised to 1, because calloc(0) may answer null and
// the caller could not tell that from running out of memory. Null here means the allocation
// failed. Release the block with FreeMemory.
void* AllocMemory(std::size_t bytes) {
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void FreeMemory(void* block) {
  std::free(block);
}

std::int32_t VersionType() {
  return Current().versionType();
}

// The entries are matched to the struct's fields by position alone. Keep them in the order
// HxRegistrationService declares: two functions with the same signature can change places without
// a compile error, and callers would then reach the wrong one.
const HxRegistrationService kRegistration = {
    sizeof(HxRegistrationService),
    1,
    RegisterPlugin,
    LoadResourceCall,
    FreeResourceCall,
    ResourceString,
    AllocBitmap,
    LoadBitmap,
    FreeBitmap,
    DefaultName,
    FindLibrary,
    AllocMemory,
    FreeMemory,
    VersionType,
};

// ---- console

void PrintLine(const char* text) {
  // A null text is printed as an empty string, because std::string must not be built from a null
  // pointer.
  GuardVoid([&] { Current().PrintLine(Text(text)); });
}

void MessageBox(const char* text, std::int32_t style) {
  GuardVoid([&] { Current().ShowMessageBox(Text(text), style); });
}

const HxConsoleService kConsole = {sizeof(HxConsoleService), 1, PrintLine, MessageBox};

// ---- containers

HxContainer* ContainerAlloc() {
  // The caller owns the container until ContainerFree. Containers reached through NodeContainer or
  // Settings belong to a node or a document and must not be freed that way.
  return Guard<HxContainer*>(nullptr, [] { return H(new Container()); });
}

void ContainerFree(HxContainer* container) {
  delete C(container);  // made by ContainerAlloc
}

void ContainerCopy(HxContainer* destination, const HxContainer* source) {
  GuardVoid([&] {
    // Copying a container onto itself is skipped, as is a call with either side null. In those
    // cases the destination keeps its content.
    if (destination && source && destination != source) *C(destination) = *C(source);
  });
}

std::int32_t ValueType(const HxContainer* container, std::int32_t id) {
  return container ? C(container)->Type(id) : HX_VALUE_NONE;
}

void RemoveEntry(HxContainer* container, std::int32_t id) {
  GuardVoid([&] {
    if (container) C(container)->Remove(id);
  });
}

// Common path of the plain value setters. T is deduced from the argument, so the type each setter
// passes decides what Container::Set receives. A null container is ignored.
template <class T>
void SetEntry(HxContainer* container, std::int32_t id, T value) {
  GuardVoid([&] {
    if (container) C(container)->Set(id, value);
  });
}

// The caller's fallback answers for a null container here and is also passed down to the
// container's own getter. The typed getters below follow the same pattern.
std::int32_t GetInt32(const HxContainer* c, std::int32_t id, std::int32_t fallback) {
  return c ? C(c)->GetInt32(id, fallback) : fallback;
}
void SetInt32(HxContainer* c, std::int32_t id, std::int32_t value) {
  SetEntry(c, id, value);
}
std::int64_t GetInt64(const HxContainer* c, std::int32_t id, std::int64_t fallback) {
  return c ? C(c)->GetInt64(id, fallback) : fallback;
}
void SetInt64(HxContainer* c, std::int32_t id, std::int64_t value) {
  SetEntry(c, id, value);
}
double GetReal(const HxContainer* c, std::int32_t id, double fallback) {
  return c ? C(c)->GetReal(id, fallback) : fallback;
}
void SetReal(HxContainer* c, std::int32_t id, double value) {
  SetEntry(c, id, value);
}
HxBool GetBool(const HxContainer* c, std::int32_t id, HxBool fallback) {
  // A real container answers exactly 0 or 1, while a null one returns the fallback unchanged. With
  // a fallback of 5, a null container gives 5, so callers should test for nonzero and not compare
  // with 1.
  return c ? (C(c)->GetBool(id, fallback != 0) ? 1 : 0) : fallback;
}
void SetBool(HxContainer* c, std::int32_t id, HxBool value) {
  // The comparison makes the argument a bool, so SetEntry is instantiated for bool. Passing value
  // itself would instantiate it for the C type behind HxBool.
  SetEntry(c, id, value != 0);
}
HxVector GetVector(const HxContainer* c, std::int32_t id, HxVector fallback) {
  return c ? C(c)->GetVector(id, fallback) : fallback;
}
void SetVector(HxContainer* c, std::int32_t id, HxVector value) {
  SetEntry(c, id, value);
}
HxTime GetTime(const HxContainer* c, std::int32_t id, HxTime fallback) {
  return c ? C(c)->GetTime(id, fallback) : fallback;
}
void SetTime(HxContainer* c, std::int32_t id, HxTime value) {
  SetEntry(c, id, value);
}

// A null container reads as empty text. The length and cutting rules are those of CopyText, so a
// result equal to or above the capacity means the text was cut.
std::int32_t GetText(const HxContainer* c, std::int32_t id, char* buffer, std::int32_t capacity) {
  return Guard<std::int32_t>(
      0, [&] { return CopyText(c ? C(c)->GetText(id) : "", buffer, capacity); });
}

// A null text is stored as an empty string and does not remove the entry. RemoveEntry is the call
// for that.
void SetText(HxContainer* c, std::int32_t id, const char* text) {
  GuardVoid([&] {
    if (c) C(c)->SetText(id, Text(text));
  });
}

void SetFilename(HxContainer* c, std::int32_t id, const char* path) {
  GuardVoid([&] {
    if (c) C(c)->SetFilename(id, Text(path));
  });
}

HxNode* GetLink(const HxContainer* c, std::int32_t id) {
  return c ? H(C(c)->GetLink(id)) : nullptr;
}

void SetLink(HxContainer* c, std::int32_t id, HxNode* node) {
  GuardVoid([&] {
    if (c) C(c)->SetLink(id, N(node));
  });
}

void* GetPointer(const HxContainer* c, std::int32_t id) {
  return c ? C(c)->GetPointer(id) : nullptr;
}

// The release function travels with the address into the container. With a null container nothing
// is stored and release is not called here, so the address stays with the caller.
void SetPointer(HxContainer* c, std::int32_t id, void* address, HxReleaseFunction release) {
  GuardVoid([&] {
    if (c) C(c)->SetPointer(id, address, release);
  });
}

// Answers the number of knots the gradient has, not the number written. With 5 knots and capacity
// 3, three are written and 5 is returned. A null knots pointer writes nothing, which lets the
// caller ask for the size first.
std::int32_t GetGradient(const HxContainer* c, std::int32_t id, HxGradientKnot* knots,
                         std::int32_t capacity) {
  return Guard<std::int32_t>(0, [&] {
    if (!c) return 0;
    const auto gradient = C(c)->GetGradient(id);
    const auto count = static_cast<std::int32_t>(gradient.size());
    for (std::int32_t i = 0; knots != nullptr && i < count && i < capacity; ++i) {
      knots[i] = gradient[static_cast<std::size_t>(i)];
    }
    return count;
  });
}

void SetGradient(HxContainer* c, std::int32_t id, const HxGradientKnot* knots, std::int32_t count) {
  GuardVoid([&] {
    // A null array is accepted only together with count 0, which stores an empty gradient. A
    // negative count must be stopped here, since knots + count would otherwise form an invalid
    // range.
    if (!c || count < 0 || (count > 0 && knots == nullptr)) return;
    // The vector copies the knots, so the caller may reuse or release its array as soon as the
    // call returns.
    C(c)->Set(id, GradientValue{std::vector<HxGradientKnot>(knots, knots + count)});
  });
}

HxContainer* GetContainer(HxContainer* c, std::int32_t id, HxBool create) {
  return Guard<HxContainer*>(nullptr,
                             [&] { return c ? H(C(c)->GetContainer(id, create != 0)) : nullptr; });
}

const HxContainerService kContainer = {
    sizeof(HxContainerService),
    1,
    ContainerAlloc,
    ContainerFree,
    ContainerCopy,
    ValueType,
    RemoveEntry,
    GetInt32,
    SetInt32,
    GetInt64,
    SetInt64,
    GetReal,
    SetReal,
    GetBool,
    SetBool,
    GetVector,
    SetVector,
    GetTime,
    SetTime,
    GetText,
    SetText,
    SetFilename,
    GetLink,
    SetLink,
    GetPointer,
    SetPointer,
    GetGradient,
    SetGradient,
    GetContainer,
};

// ---- nodes

HxNode* NodeAlloc(std::int32_t type) {
  return Guard<HxNode*>(nullptr, [&] { return H(Current().Alloc(type)); });
}

void NodeFree(HxNode* node) {
  // Unlike the accessors below, this call does not test for null. N keeps a null handle null, and
  // the host's Free receives it as it is.
  GuardVoid([&] { Current().Free(N(node)); });
}

HxNode* NodeCopy(HxNode* node) {
  return Guard<HxNode*>(nullptr, [&] { return H(Current().Copy(N(node))); });
}

std::int32_t NodeType(const HxNode* node) {
  return node ? N(node)->type() : 0;
}

void* PluginInstance(HxNode* node) {
  return node ? N(node)->instance() : nullptr;
}

std::int32_t GetName(const HxNode* node, char* buffer, std::int32_t capacity) {
  return Guard<std::int32_t>(
      0, [&] { return CopyText(node ? N(node)->name() : "", buffer, capacity); });
}

void SetName(HxNode* node, const char* name) {
  GuardVoid([&] {
    if (node) N(node)->SetName(Text(name));
  });
}

// Gives the node's own container, not a copy, so whatever is set through it changes the node
// directly. The node owns it, and the pointer must not outlive the node.
HxContainer* NodeContainer(HxNode* node) {
  return node ? H(&N(node)->data()) : nullptr;
}

HxDocument* NodeDocument(HxNode* node) {
  return node ? H(N(node)->document()) : nullptr;
}

HxBool SendMessage(HxNode* node, std::int32_t type, void* data) {
  return Guard<HxBool>(0, [&] { return Current().SendMessage(N(node), type, data) ? 1 : 0; });
}

void SetDirty(HxNode* node, std::int32_t flags) {
  if (node) N(node)->SetDirty(flags);
}

HxBool IsDirty(const HxNode* node, std::int32_t flags) {
  // Any one of the asked flags is enough. With dirty bits 2 and flags 3 the result is 1, since 2 &
  // 3 is nonzero. A null node counts as not dirty.
  return node && (N(node)->dirty() & flags) != 0 ? 1 : 0;
}

// The four steps through the tree answer null both at its edge and for a null node, so a walk can
// feed each result straight into the next call.
HxNode* Up(HxNode* node) {
  return node ? H(N(node)->up()) : nullptr;
}
HxNode* Down(HxNode* node) {
  return node ? H(N(node)->down()) : nullptr;
}
HxNode* Next(HxNode* node) {
  return node ? H(N(node)->next()) : nullptr;
}
HxNode* Pred(HxNode* node) {
  return node ? H(N(node)->pred()) : nullptr;
}

void InsertUnder(HxNode* node, HxNode* parent, HxNode* pred) {
  // All three handles go to the host untested, and a null parent or pred arrives there as null.
  GuardVoid([&] { Current().Insert(N(node), N(parent), N(pred)); });
}

void RemoveNode(HxNode* node) {
  GuardVoid([&] { Current().Remove(N(node)); });
}

HxMatrix GetLocalMatrix(const HxNode* op) {
  return op ? N(op)->localMatrix() : Matrix();
}
void SetLocalMatrix(HxNode* op, HxMatrix matrix) {
  if (op) N(op)->SetLocalMatrix(matrix);
}
HxMatrix GetGlobalMatrix(const HxNode* op) {
  return op ? N(op)->GlobalMatrix() : Matrix();
}
void SetGlobalMatrix(HxNode* op, HxMatrix matrix) {
  if (op) N(op)->SetGlobalMatrix(matrix);
}
HxVector GetPosition(const HxNode* op) {
  return op ? N(op)->localMatrix().off : HxVector{0, 0, 0};
}
void SetPosition(HxNode* op, HxVector position) {
  if (!op) return;
  // The whole local matrix is read, changed only in its offset and written back, so the axes keep
  // the values they had.
  Matrix m = N(op)->localMatrix();
  m.off = position;
  N(op)->SetLocalMatrix(m, false);  // the own rotation stays as it was
}

HxNode* FirstTag(HxNode* op) {
  return op ? H(N(op)->firstTag()) : nullptr;
}
HxNode* TagOfType(HxNode* op, std::int32_t type) {
  return op ? H(N(op)->TagOfType(type)) : nullptr;
}
HxNode* MakeTag(HxNode* op, std::int32_t type, HxNode* pred) {
  return Guard<HxNode*>(nullptr, [&] { return H(Current().MakeTag(N(op), type, N(pred))); });
}
HxNode* TagObject(HxNode* tag) {
  return tag ? H(N(tag)->tagOwner()) : nullptr;
}

HxNode* Cache(HxNode* op) {
  return op ? H(N(op)->cache()) : nullptr;
}
// A cache counts as valid only if it exists and the data flag is clear. Other dirty flags do not
// invalidate it. The second parameter is not used.
HxBool CacheValid(HxNode* op, HxHierarchyHelp*) {
  return op && N(op)->cache() != nullptr && (N(op)->dirty() & HX_DIRTY_DATA) == 0 ? 1 : 0;
}

std::int32_t PointCount(const HxNode* op) {
  // The const is cast away only to call points(), and nothing but the size is read. PolygonCount
  // does the same with polygons().
  return op ? static_cast<std::int32_t>(const_cast<Node*>(N(op))->points().size()) : 0;
}
std::int32_t PolygonCount(const HxNode* op) {
  return op ? static_cast<std::int32_t>(const_cast<Node*>(N(op))->polygons().size()) : 0;
}
// An empty point list answers null explicitly, because data() on an empty vector need not be null.
// The pointer leads into the node's own storage, so fetch it again after Resize, which may move
// that storage.
HxVector* Points(HxNode* op) {
  return op && !N(op)->points().empty() ? N(op)->points().data() : nullptr;
}
HxPolygon* Polygons(HxNode* op) {
  return op && !N(op)->polygons().empty() ? N(op)->polygons().data() : nullptr;
}
HxBool Resize(HxNode* op, std::int32_t pointCount, std::int32_t polygonCount) {
  return Guard<HxBool>(0, [&] {
    // Everything is checked before anything changes, so a refused call leaves both arrays as they
    // were. Zero is a valid size for either of them.
    if (!op || N(op)->type() != HX_TYPE_POLYGON || pointCount < 0 || polygonCount < 0) return 0;
    StoragePool& pool = Current().storage();
    pool.Resize(N(op)->points(), static_cast<std::size_t>(pointCount));
    pool.Resize(N(op)->polygons(), static_cast<std::size_t>(polygonCount));
    // Raises the flag that CacheValid tests, so a cache built from the old points and polygons no
    // longer counts as valid.
    N(op)->SetDirty(HX_DIRTY_DATA);
    return 1;
  });
}
void* TagData(HxNode* tag, std::int32_t* count) {
  // The count is optional and is written even for a null tag, so a caller that passes it reads 0
  // and not an uninitialised value.
  if (count) *count = tag ? N(tag)->tagCount() : 0;
  return tag ? N(tag)->tagData() : nullptr;
}
HxBool ResizeTagData(HxNode* tag, std::int32_t count) {
  return Guard<HxBool>(
      0, [&] { return tag && N(tag)->ResizeTagData(count, &Current().storage()) ? 1 : 0; });
}

HxBool ExecuteGraph(HxNode* tag, void*) {
  return Guard<HxBool>(0, [&] { return Current().ExecuteGraph(N(tag)) ? 1 : 0; });
}

const HxNodeService kNode = {
    sizeof(HxNodeService),
    1,
    NodeAlloc,
    NodeFree,
    NodeCopy,
    NodeType,
    PluginInstance,
    GetName,
    SetName,
    NodeContainer,
    NodeDocument,
    SendMessage,
    SetDirty,
    IsDirty,
    Up,
    Down,
    Next,
    Pred,
    InsertUnder,
    RemoveNode,
    GetLocalMatrix,
    SetLocalMatrix,
    GetGlobalMatrix,
    SetGlobalMatrix,
    GetPosition,
    SetPosition,
    FirstTag,
    TagOfType,
    MakeTag,
    TagObject,
    Cache,
    CacheValid,
    PointCount,
    PolygonCount,
    Points,
    Polygons,
    Resize,
    TagData,
    ResizeTagData,
    ExecuteGraph,
};

// ---- documents

HxDocument* Active() {
  // Tests for a current host before calling Current(), which dereferences the host pointer. This
  // call can therefore be made while no host exists and then answers null.
  return Host::Current() ? H(Current().activeDocument()) : nullptr;
}
HxNode* FirstObject(HxDocument* d) {
  return d ? H(D(d)->firstObject()) : nullptr;
}
HxNode* FirstMaterial(HxDocument* d) {
  return d ? H(D(d)->firstMaterial()) : nullptr;
}
void InsertObject(HxDocument* d, HxNode* op, HxNode* parent, HxNode* pred) {
  GuardVoid([&] {
    // With a null document nothing happens at all, and op, parent and pred are left untouched.
    if (d) D(d)->InsertObject(N(op), N(parent), N(pred));
  });
}
void InsertMaterial(HxDocument* d, HxNode* material, HxNode* pred) {
  GuardVoid([&] {
    if (d) D(d)->InsertMaterial(N(material), N(pred));
  });
}
void InsertShader(HxDocument* d, HxNode* shader) {
  GuardVoid([&] {
    if (d) D(d)->InsertShader(N(shader));
  });
}
HxTime GetDocumentTime(const HxDocument* d) {
  return d ? D(d)->time() : HxTime{0, 1};
}
void SetDocumentTime(HxDocument* d, HxTime time) {
  if (d) D(d)->SetTime(time);
}
std::int32_t GetFps(const HxDocument* d) {
  // A null document answers 0, so a caller that divides by the frame rate must check for it.
  return d ? D(d)->fps() : 0;
}
HxTime GetMinTime(const HxDocument* d) {
  return d ? D(d)->minTime() : HxTime{0, 1};
}
HxTime GetMaxTime(const HxDocument* d) {
  return d ? D(d)->maxTime() : HxTime{0, 1};
}
std::int32_t GetFolder(const HxDocument* d, char* buffer, std::int32_t capacity) {
  return Guard<std::int32_t>(0,
                             [&] { return CopyText(d ? D(d)->folder() : "", buffer, capacity); });
}
// The answer is the address of the document's own settings container, so writes through it take
// effect in the document. It must not be passed to ContainerFree.
HxContainer* Settings(HxDocument* d, std::int32_t instance) {
  return Guard<HxContainer*>(nullptr, [&] { return d ? H(&D(d)->Settings(instance)) : nullptr; });
}
HxNode* FindSceneHook(HxDocument* d, std::int32_t type) {
  return d ? H(D(d)->FindSceneHook(type)) : nullptr;
}
HxBool ExecutePasses(HxDocument* d, void*, HxBool animation, HxBool, HxBool caches, std::int32_t) {
  // The flags change places here: the table call takes animation before caches, while
  // Document::Execute takes caches first. The three unnamed parameters are ignored.
  return Guard<HxBool>(0, [&] { return d && D(d)->Execute(caches != 0, animation != 0) ? 1 : 0; });
}

const HxDocumentService kDocument = {
    sizeof(HxDocumentService),
    1,
    Active,
    FirstObject,
    FirstMaterial,
    InsertObject,
    InsertMaterial,
    InsertShader,
    GetDocumentTime,
    SetDocumentTime,
    GetFps,
    GetMinTime,
    GetMaxTime,
    GetFolder,
    Settings,
    FindSceneHook,
    ExecutePasses,
};

// ---- particle system

// Insertion modes of particle groups.
constexpr std::int32_t kInsertGroupFirst = 1;
constexpr std::int32_t kInsertGroupLast = 2;

// Entry point for the particle calls. Null stands both for a null handle and for a node that has
// no particle system, so the callers cover both cases with one test.
ParticleSystem* S(HxNode* system) {
  return system ? N(system)->particles() : nullptr;
}

// The ids array must have room for count entries. A null array, a count of 0 or less, or a node
// without particles allocates nothing and answers 0.
std::int32_t AllocParticles(HxNode* system, std::int32_t count, std::int32_t* ids) {
  return Guard<std::int32_t>(
      0, [&] { return S(system) && ids && count > 0 ? S(system)->Allocate(count, ids) : 0; });
}
std::int32_t AllocParticle(HxNode* system) {
  // Failure is -1 here because the result is an id. AllocParticles answers a count, so its failure
  // value is 0.
  return Guard<std::int32_t>(-1, [&] { return S(system) ? S(system)->AllocateOne() : -1; });
}
void FreeParticle(HxNode* system, std::int32_t id) {
  if (S(system)) S(system)->Free(id);
}
HxBool Alive(HxNode* system, std::int32_t id) {
  return S(system) && S(system)->Alive(id) ? 1 : 0;
}
std::int32_t ParticleCount(HxNode* system) {
  return S(system) ? S(system)->AllocatedCount() : 0;
}

// Gives the single-particle getters a copy of the particle, or nothing if the system does not find
// the id. Changing the copy does not reach the particle, which is why the setters go to the system
// itself.
std::optional<Particle> P(HxNode* system, std::int32_t id) {
  return S(system) ? S(system)->Find(id) : std::nullopt;
}

// A zero vector is also the answer when the particle is not found, so it cannot be told from a
// particle at the origin. Ask Alive when that matters.
HxVector GetParticlePosition(HxNode* s, std::int32_t id) {
  const auto p = P(s, id);
  return p ? p->position : HxVector{0, 0, 0};
}
void SetParticlePosition(HxNode* s, std::int32_t id, HxVector v) {
  if (S(s)) S(s)->SetPosition(id, v);
}
HxVector GetVelocity(HxNode* s, std::int32_t id) {
  const auto p = P(s, id);
  return p ? p->velocity : HxVector{0, 0, 0};
}
void SetVelocity(HxNode* s, std::int32_t id, HxVector v) {
  if (S(s)) S(s)->SetVelocity(id, v);
}
double GetMass(HxNode* s, std::int32_t id) {
  const auto p = P(s, id);
  return p ? p->mass : 0.0;
}
void SetMass(HxNode* s, std::int32_t id, double mass) {
  if (S(s)) S(s)->SetMass(id, mass);
}
HxTime GetLife(HxNode* s, std::int32_t id) {
  const auto p = P(s, id);
  return p ? p->life : HxTime{0, 1};
}
void SetLife(HxNode* s, std::int32_t id, HxTime life) {
  if (S(s)) S(s)->SetLife(id, life);
}
HxTime GetAge(HxNode* s, std::int32_t id) {
  const auto p = P(s, id);
  return p ? p->age : HxTime{0, 1};
}
void SetAge(HxNode* s, std::int32_t id, HxTime age) {
  if (S(s)) S(s)->SetAge(id, age);
}
// Null can mean that the particle has no group or that there is no such particle.
HxNode* GetGroup(HxNode* s, std::int32_t id) {
  const auto p = P(s, id);
  return p ? H(p->group) : nullptr;
}
void SetGroup(HxNode* s, std::int32_t id, HxNode* group) {
  // A null group is allowed and passed on, but a node of any other type is refused, so no particle
  // gets a group that is not a particle group.
  if (S(s) && (group == nullptr || N(group)->type() == HX_TYPE_PARTICLE_GROUP)) {
    S(s)->SetGroup(id, N(group));
  }
}

HxNode* AllocGroup(HxNode* s) {
  return Guard<HxNode*>(nullptr, [&]() -> HxNode* {
    // The order matters: the allowance is taken only once there is a particle system, and the node
    // is allocated only once the allowance is granted.
    if (!S(s) || !S(s)->TakeGroupAllowance()) return nullptr;
    // A new group is in no tree until it is inserted; the caller owns it until then.
    return H(Current().AllocHostNode(HX_TYPE_PARTICLE_GROUP));
  });
}
void FreeGroup(HxNode* s, HxNode* group) {
  GuardVoid([&] {
    if (!S(s) || !group || N(group)->type() != HX_TYPE_PARTICLE_GROUP) return;
    // Its particles and those of the groups below it lose their group, also when it was
    // never inserted.
    const auto forget = [&](const auto& self, Node* g) -> void {
      // Visits a group before the groups below it. For group A with children B and C, and D below
      // B, the order is A, B, D, C.
      S(s)->ForgetGroup(g);
      for (Node* child = g->down(); child != nullptr; child = child->next()) self(self, child);
    };
    // The lambda is passed to itself because a lambda cannot name itself while its type is still
    // being deduced.
    forget(forget, N(group));
    // Must come last. The walk above reads the group nodes, and particles still pointing to a
    // freed group would hand a dead node out through GetGroup.
    Current().Free(N(group));
  });
}
// Mode 1 inserts the group first below its parent, mode 2 last; any other mode inserts
// nothing.
void InsertGroup(HxNode* s, HxNode* group, HxNode* parent, std::int32_t mode) {
  GuardVoid([&] {
    if (!S(s) || !group || N(group)->type() != HX_TYPE_PARTICLE_GROUP) return;
    // An unknown mode is turned away before the tree is touched, so the else branch below can only
    // mean the first position.
    if (mode != kInsertGroupFirst && mode != kInsertGroupLast) return;
    // A null parent, or one that is not a particle group, places the group directly below the
    // particle system's own hook node.
    Node* below = parent && N(parent)->type() == HX_TYPE_PARTICLE_GROUP ? N(parent) : &S(s)->hook();
    if (mode == kInsertGroupLast) {
      Current().InsertLast(N(group), below);
    } else {
      // The null predecessor is what puts the group first below its parent.
      Current().Insert(N(group), below, nullptr);
    }
  });
}
// Answers how many groups there are, even when fewer fit. With 4 groups and capacity 2, two
// handles are written and 4 is returned. GroupParticles uses the same scheme for ids.
std::int32_t GetGroups(HxNode* s, HxNode** groups, std::int32_t capacity) {
  return Guard<std::int32_t>(0, [&] {
    if (!S(s)) return 0;
    const auto all = S(s)->Groups();
    const auto count = static_cast<std::int32_t>(all.size());
    for (std::int32_t i = 0; groups && i < count && i < capacity; ++i) {
      groups[i] = H(all[static_cast<std::size_t>(i)]);
    }
    return count;
  });
}
std::int32_t GroupParticleCount(HxNode* s, HxNode* group) {
  return S(s) ? S(s)->GroupParticleCount(N(group)) : 0;
}
std::int32_t GroupParticles(HxNode* s, HxNode* group, std::int32_t* ids, std::int32_t capacity) {
  return Guard<std::int32_t>(0, [&] {
    if (!S(s)) return 0;
    const auto all = S(s)->GroupParticles(N(group));
    const auto count = static_cast<std::int32_t>(all.size());
    for (std::int32_t i = 0; ids && i < count && i < capacity; ++i)
      ids[i] = all[static_cast<std::size_t>(i)];
    return count;
  });
}

std::int32_t ChannelCount(HxNode* s) {
  return S(s) ? static_cast<std::int32_t>(S(s)->channels().size()) : 0;
}
std::int32_t AddChannel(HxNode* s, std::int32_t dataType, const char* name) {
  return Guard<std::int32_t>(-1,
                             [&] { return S(s) ? S(s)->AddChannel(dataType, Text(name)) : -1; });
}
// Bounds check shared by the channel queries. With 3 channels the indexes 0 to 2 are valid, and -1
// or 3 gives null. The callers use the pointer within the same call and do not keep it.
const Channel* ChannelAt(HxNode* s, std::int32_t index) {
  if (!S(s) || index < 0 || static_cast<std::size_t>(index) >= S(s)->channels().size())
    return nullptr;
  return &S(s)->channels()[static_cast<std::size_t>(index)];
}
std::int32_t ChannelName(HxNode* s, std::int32_t index, char* buffer, std::int32_t capacity) {
  return Guard<std::int32_t>(0, [&] {
    const Channel* channel = ChannelAt(s, index);
    return CopyText(channel ? channel->name : "", buffer, capacity);
  });
}
std::int32_t ChannelType(HxNode* s, std::int32_t index) {
  const Channel* channel = ChannelAt(s, index);
  return channel ? channel->dataType : 0;
}
// A void pointer carries no type, so valueType goes with it to the particle system, which decides
// whether the value is accepted.
HxBool SetChannelValue(HxNode* s, std::int32_t id, std::int32_t index, const void* value,
                       std::int32_t valueType) {
  return Guard<HxBool>(
      0, [&] { return S(s) && S(s)->SetChannelValue(id, index, value, valueType) ? 1 : 0; });
}
HxBool GetChannelValue(HxNode* s, std::int32_t id, std::int32_t index, void* value,
                       std::int32_t valueType) {
  return S(s) && S(s)->GetChannelValue(id, index, value, valueType) ? 1 : 0;
}

// Bulk calls: one attribute of `count` particles.
void FreeParticles(HxNode* s, std::int32_t count, const std::int32_t* ids) {
  if (S(s) != nullptr && ids != nullptr) S(s)->FreeMany(count, ids);
}
// One group for all the ids. Its type is tested once before the batch, by the same rule as in
// SetGroup: null is allowed, another node type changes nothing.
void SetGroups(HxNode* s, std::int32_t count, const std::int32_t* ids, HxNode* group) {
  if (S(s) == nullptr || ids == nullptr) return;
  if (group != nullptr && N(group)->type() != HX_TYPE_PARTICLE_GROUP) return;
  S(s)->SetGroups(count, ids, N(group));
}
void SetPositions(HxNode* s, std::int32_t count, const std::int32_t* ids, const HxVector* v) {
  if (S(s) != nullptr && ids != nullptr) S(s)->SetPositions(count, ids, v);
}
void SetVelocities(HxNode* s, std::int32_t count, const std::int32_t* ids, const HxVector* v) {
  if (S(s) != nullptr && ids != nullptr) S(s)->SetVelocities(count, ids, v);
}
void SetMasses(HxNode* s, std::int32_t count, const std::int32_t* ids, const double* v) {
  if (S(s) != nullptr && ids != nullptr) S(s)->SetMasses(count, ids, v);
}
// Takes a single life for all the particles, unlike SetAges, which takes an array.
void SetLives(HxNode* s, std::int32_t count, const std::int32_t* ids, HxTime life) {
  if (S(s) != nullptr && ids != nullptr) S(s)->SetLives(count, ids, life);
}
void SetAges(HxNode* s, std::int32_t count, const std::int32_t* ids, const HxTime* v) {
  if (S(s) != nullptr && ids != nullptr) S(s)->SetAges(count, ids, v);
}
HxBool SetChannelValues(HxNode* s, std::int32_t count, const std::int32_t* ids, std::int32_t index,
                        const void* values, std::int32_t valueType) {
  return Guard<HxBool>(0, [&] {
    return S(s) && S(s)->SetChannelValues(count, ids, index, values, valueType) ? 1 : 0;
  });
}

// The last argument passed on is the value GetParticlePosition gives for a particle it cannot
// find. When the system or an array is null, nothing is written, so the caller's buffer keeps its
// old content.
void GetPositions(HxNode* s, std::int32_t count, const std::int32_t* ids, HxVector* v) {
  if (S(s) != nullptr && ids != nullptr && v != nullptr)
    S(s)->GetPositions(count, ids, v, {0, 0, 0});
}
void GetVelocities(HxNode* s, std::int32_t count, const std::int32_t* ids, HxVector* v) {
  if (S(s) != nullptr && ids != nullptr && v != nullptr)
    S(s)->GetVelocities(count, ids, v, {0, 0, 0});
}
void GetMasses(HxNode* s, std::int32_t count, const std::int32_t* ids, double* v) {
  if (S(s) != nullptr && ids != nullptr && v != nullptr) S(s)->GetMasses(count, ids, v, 0.0);
}
// Passes {0, 1} as the last argument, the same time GetAge answers for a particle that is not
// found.
void GetAges(HxNode* s, std::int32_t count, const std::int32_t* ids, HxTime* v) {
  if (S(s) != nullptr && ids != nullptr && v != nullptr) S(s)->GetAges(count, ids, v, {0, 1});
}
HxBool GetChannelValues(HxNode* s, std::int32_t count, const std::int32_t* ids, std::int32_t index,
                        void* values, std::int32_t valueType) {
  return Guard<HxBool>(0, [&] {
    return S(s) && S(s)->GetChannelValues(count, ids, index, values, valueType) ? 1 : 0;
  });
}

// Writing in place.
HxBool AttributeArrays(HxNode* s, std::int32_t first, std::int32_t count,
                       HxParticleArrays* arrays) {
  // Works on a range given by first and count, not on a list of ids. A 0 means the arrays must not
  // be used.
  return S(s) != nullptr && arrays != nullptr && S(s)->AttributeArrays(first, count, *arrays) ? 1
                                                                                              : 0;
}
void* ChannelArray(HxNode* s, std::int32_t index, std::int32_t first, std::int32_t count,
                   std::int32_t valueType) {
  return Guard<void*>(nullptr, [&] {
    return S(s) != nullptr ? S(s)->ChannelArray(index, first, count, valueType) : nullptr;
  });
}

HxBool CompactAttributeArrays(HxNode* s, std::int32_t first, std::int32_t count,
                              HxParticleCompactArrays* arrays) {
  return S(s) != nullptr && arrays != nullptr && S(s)->CompactArrays(first, count, *arrays) ? 1 : 0;
}
void* CompactChannelArray(HxNode* s, std::int32_t index, std::int32_t first, std::int32_t count,
                          std::int32_t valueType) {
  return Guard<void*>(nullptr, [&] {
    return S(s) != nullptr ? S(s)->CompactChannelArray(index, first, count, valueType) : nullptr;
  });
}

// Writes nothing when the system or either array is null, so a caller that may pass such a handle
// should fill alive beforehand.
void GetAlive(HxNode* s, std::int32_t count, const std::int32_t* ids, HxBool* alive) {
  if (S(s) != nullptr && ids != nullptr && alive != nullptr) S(s)->AliveMany(count, ids, alive);
}

// The order follows the fields of HxParticleService, not the order of the definitions above:
// GetAlive stands before the two compact calls although it is defined after them. Many neighbours
// share a signature, so the compiler will not notice a swap.
const HxParticleService kParticles = {
    sizeof(HxParticleService),
    1,
    AllocParticles,
    AllocParticle,
    FreeParticle,
    Alive,
    ParticleCount,
    GetParticlePosition,
    SetParticlePosition,
    GetVelocity,
    SetVelocity,
    GetMass,
    SetMass,
    GetLife,
    SetLife,
    GetAge,
    SetAge,
    GetGroup,
    SetGroup,
    AllocGroup,
    FreeGroup,
    InsertGroup,
    GetGroups,
    GroupParticleCount,
    GroupParticles,
    ChannelCount,
    AddChannel,
    ChannelName,
    ChannelType,
    SetChannelValue,
    GetChannelValue,
    FreeParticles,
    SetGroups,
    SetPositions,
    SetVelocities,
    SetMasses,
    SetLives,
    SetAges,
    SetChannelValues,
    GetPositions,
    GetVelocities,
    GetMasses,
    GetAges,
    GetChannelValues,
    AttributeArrays,
    ChannelArray,
    GetAlive,
    CompactAttributeArrays,
    CompactChannelArray,
};

// The particle and network render tables are not listed, since callers get those through
// FindLibrary. The entries taken from table functions may be filled in at program start, so
// another file's static initialiser must not rely on this table. Only addresses are taken here, so
// the other tables need not be initialised first.
const HxHostInterface kInterface = {
    sizeof(HxHostInterface),
    HX_INTERFACE_VERSION,
    &kRegistration,
    &kConsole,
    &kContainer,
    &kNode,
    &kDocument,
    &PolygonServiceTable(),
    &ObjectServiceTable(),
    &AnimationServiceTable(),
    &DialogServiceTable(),
    &PolygonizeServiceTable(),
    &EmitterServiceTable(),
    &MaterialServiceTable(),
    &PreviewServiceTable(),
    &DrawServiceTable(),
    &GradientServiceTable(),
    &RenderServiceTable(),
    &GraphServiceTable(),
};

}  // namespace

const HxHostInterface& InterfaceTable() {
  return kInterface;
}

// kParticles has internal linkage, so other files can reach it only through this function.
// FindLibrary does not use it but asks the current host for its particle service.
const HxParticleService& ParticleServiceTable() {
  return kParticles;
}

}  // namespace hyxel::host
