// The plug-in side's calls on host nodes and documents.

#include "plugin/host_node.h"

#include <cstddef>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

// Returns a reference, so the host interface and its node table must both be set before any call
// that gets here. The methods below test their own handle, not the table.
const HxNodeService& Nodes() {
  return *HostApi()->node;
}

const HxDocumentService& Documents() {
  return *HostApi()->document;
}

}  // namespace

// There is no handle to test here. A null answer from the host becomes a null handle, so callers
// test the result before relying on it.
HostNode HostNode::Alloc(std::int32_t type) {
  return HostNode(Nodes().alloc(type));
}

// Clears this handle only. Copies of it, and handles to nodes below it, keep their old pointers
// and must not be used afterwards. A second Free on the same handle does nothing.
void HostNode::Free() {
  if (node_) Nodes().free(node_);
  node_ = nullptr;
}

HostNode HostNode::Copy() const {
  return HostNode(node_ ? Nodes().copy(node_) : nullptr);
}

std::int32_t HostNode::GetType() const {
  return node_ ? Nodes().type(node_) : 0;
}

// The pointer comes back untyped, so the caller must know the class behind this node type before
// casting it.
void* HostNode::PluginInstance() const {
  return node_ ? Nodes().plugin_instance(node_) : nullptr;
}

std::string HostNode::GetName() const {
  // The lambda passes node_ on untested, so a null handle has to leave here.
  if (!node_) return {};
  return ReadHostText(
      [&](char* buffer, int capacity) { return Nodes().get_name(node_, buffer, capacity); });
}

void HostNode::SetName(const std::string& name) {
  if (node_) Nodes().set_name(node_, name.c_str());
}

HostContainer HostNode::Container() const {
  return HostContainer(node_ ? Nodes().container(node_) : nullptr);
}

HostDocument HostNode::GetDocument() const {
  return HostDocument(node_ ? Nodes().document(node_) : nullptr);
}

// False covers two cases: a null handle, for which nothing is sent, and a zero answer from the
// host.
bool HostNode::SendMessage(std::int32_t type, void* data) {
  return node_ && Nodes().send_message(node_, type, data) != 0;
}

void HostNode::SetDirty(std::int32_t flags) {
  if (node_) Nodes().set_dirty(node_, flags);
}

bool HostNode::IsDirty(std::int32_t flags) const {
  return node_ && Nodes().is_dirty(node_, flags) != 0;
}

HostNode HostNode::GetUp() const {
  return HostNode(node_ ? Nodes().up(node_) : nullptr);
}

HostNode HostNode::GetDown() const {
  return HostNode(node_ ? Nodes().down(node_) : nullptr);
}

HostNode HostNode::GetNext() const {
  return HostNode(node_ ? Nodes().next(node_) : nullptr);
}

HostNode HostNode::GetPred() const {
  return HostNode(node_ ? Nodes().pred(node_) : nullptr);
}

// Only the node being inserted is tested. A null parent or pred reaches the host as a null
// pointer, which is also what the default pred does.
void HostNode::InsertUnder(const HostNode& parent, const HostNode& pred) {
  if (node_) Nodes().insert_under(node_, parent.node_, pred.node_);
}

void HostNode::Remove() {
  if (node_) Nodes().remove(node_);
}

HostMatrix HostNode::GetMl() const {
  return node_ ? HostMatrix(Nodes().get_local_matrix(node_)) : HostMatrix();
}

void HostNode::SetMl(const HostMatrix& matrix) {
  if (node_) Nodes().set_local_matrix(node_, matrix);
}

HostMatrix HostNode::GetMg() const {
  return node_ ? HostMatrix(Nodes().get_global_matrix(node_)) : HostMatrix();
}

void HostNode::SetMg(const HostMatrix& matrix) {
  if (node_) Nodes().set_global_matrix(node_, matrix);
}

HostVector HostNode::GetPosition() const {
  return node_ ? HostVector(Nodes().get_position(node_)) : HostVector();
}

void HostNode::SetPosition(const HostVector& position) {
  if (node_) Nodes().set_position(node_, position);
}

HostNode HostNode::GetFirstTag() const {
  return HostNode(node_ ? Nodes().first_tag(node_) : nullptr);
}

HostNode HostNode::GetTag(std::int32_t type) const {
  return HostNode(node_ ? Nodes().tag_of_type(node_, type) : nullptr);
}

HostNode HostNode::MakeTag(std::int32_t type, const HostNode& pred) {
  return HostNode(node_ ? Nodes().make_tag(node_, type, pred.node_) : nullptr);
}

HostNode HostNode::GetTagObject() const {
  return HostNode(node_ ? Nodes().tag_object(node_) : nullptr);
}

HostNode HostNode::GetCache() const {
  return HostNode(node_ ? Nodes().cache(node_) : nullptr);
}

bool HostNode::IsCacheValid(HxHierarchyHelp* help) const {
  return node_ && Nodes().cache_valid(node_, help) != 0;
}

std::int32_t HostNode::GetPointCount() const {
  return node_ ? Nodes().point_count(node_) : 0;
}

std::int32_t HostNode::GetPolygonCount() const {
  return node_ ? Nodes().polygon_count(node_) : 0;
}

// Pointer and length come from two separate host calls, the second made only once there is a
// pointer. Nothing is copied: a write through the span changes the memory the host returned.
std::span<HostVector> HostNode::GetPoints() {
  HxVector* points = node_ ? Nodes().points(node_) : nullptr;
  if (points == nullptr) return {};
  // HostVector has HxVector's layout (three doubles).
  return {reinterpret_cast<HostVector*>(points), static_cast<std::size_t>(GetPointCount())};
}

std::span<HxPolygon> HostNode::GetPolygons() {
  HxPolygon* polygons = node_ ? Nodes().polygons(node_) : nullptr;
  if (polygons == nullptr) return {};
  return {polygons, static_cast<std::size_t>(GetPolygonCount())};
}

bool HostNode::Resize(std::int32_t pointCount, std::int32_t polygonCount) {
  return node_ && Nodes().resize(node_, pointCount, polygonCount) != 0;
}

// The type test guards the cast: tag_data returns untyped memory, and only that of a vertex map
// tag is read as floats. For any other type the call is skipped and the span is empty.
std::span<float> HostNode::GetVertexMapData() {
  std::int32_t count = 0;
  void* data =
      node_ && GetType() == HX_TYPE_TAG_VERTEX_MAP ? Nodes().tag_data(node_, &count) : nullptr;
  if (data == nullptr) return {};
  return {static_cast<float*>(data), static_cast<std::size_t>(count)};
}

std::span<HostVector> HostNode::GetUvwData() {
  std::int32_t count = 0;
  void* data = node_ && GetType() == HX_TYPE_TAG_UVW ? Nodes().tag_data(node_, &count) : nullptr;
  if (data == nullptr) return {};
  // The host's count is in polygons, the span's in vectors, four to a polygon: a count of 6 gives
  // 24 vectors, and polygon i starts at index 4 * i. The cast comes before the multiplication, so
  // the product is not formed in 32-bit signed arithmetic.
  return {static_cast<HostVector*>(data), static_cast<std::size_t>(count) * 4};
}

bool HostNode::ResizeTagData(std::int32_t count) {
  return node_ && Nodes().resize_tag_data(node_, count) != 0;
}

bool HostNode::ExecuteGraph() {
  const HxNodeService& nodes = Nodes();
  // The table's size tells how far it reaches, and the member is there only if its last byte lies
  // within it: at offset 400 with an 8-byte pointer, size must be at least 408. This test has to
  // come before the null test, which already reads the member.
  const bool offered =
      nodes.size >= static_cast<std::int32_t>(offsetof(HxNodeService, execute_graph) +
                                              sizeof nodes.execute_graph) &&
      nodes.execute_graph != nullptr;
  return node_ && offered && nodes.execute_graph(node_, nullptr) != 0;
}

HostDocument HostDocument::Active() {
  return HostDocument(Documents().active());
}

HostNode HostDocument::GetFirstObject() const {
  return HostNode(document_ ? Documents().first_object(document_) : nullptr);
}

HostNode HostDocument::GetFirstMaterial() const {
  return HostNode(document_ ? Documents().first_material(document_) : nullptr);
}

void HostDocument::InsertObject(const HostNode& op, const HostNode& parent, const HostNode& pred) {
  // Only the document is tested. The handles of op, parent and pred go on as they are, null ones
  // included.
  if (document_) Documents().insert_object(document_, op.handle(), parent.handle(), pred.handle());
}

void HostDocument::InsertMaterial(const HostNode& material, const HostNode& pred) {
  if (document_) Documents().insert_material(document_, material.handle(), pred.handle());
}

void HostDocument::InsertShader(const HostNode& shader) {
  if (document_) Documents().insert_shader(document_, shader.handle());
}

HostTime HostDocument::GetTime() const {
  return document_ ? HostTime(Documents().get_time(document_)) : HostTime();
}

void HostDocument::SetTime(const HostTime& time) {
  if (document_) Documents().set_time(document_, time);
}

// A null document gives 0, so test the result before dividing by it.
std::int32_t HostDocument::GetFps() const {
  return document_ ? Documents().get_fps(document_) : 0;
}

HostTime HostDocument::GetMinTime() const {
  return document_ ? HostTime(Documents().get_min_time(document_)) : HostTime();
}

HostTime HostDocument::GetMaxTime() const {
  return document_ ? HostTime(Documents().get_max_time(document_)) : HostTime();
}

std::string HostDocument::GetFolder() const {
  if (!document_) return {};
  return ReadHostText([&](char* buffer, int capacity) {
    return Documents().get_folder(document_, buffer, capacity);
  });
}

HostContainer HostDocument::GetSettings(std::int32_t instance) {
  return HostContainer(document_ ? Documents().settings(document_, instance) : nullptr);
}

HostNode HostDocument::FindSceneHook(std::int32_t type) const {
  return HostNode(document_ ? Documents().find_scene_hook(document_, type) : nullptr);
}

bool HostDocument::ExecutePasses(bool animation, bool expressions, bool caches,
                                 std::int32_t flags) {
  // The flags become 1 or 0 for the host's C interface. A null document gives false without a
  // call.
  return document_ && Documents().execute_passes(document_, nullptr, animation ? 1 : 0,
                                                 expressions ? 1 : 0, caches ? 1 : 0, flags) != 0;
}

}  // namespace hyxel
