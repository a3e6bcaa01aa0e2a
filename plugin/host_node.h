#pragma once
// Handles to host nodes (objects, tags, materials, shaders, scene hooks, particle groups)
// and documents. A handle owns nothing; a null handle answers neutral values.

#include <cstdint>
#include <span>
#include <string>

#include "plugin/host_container.h"
#include "plugin/host_interface.h"
#include "plugin/host_types.h"

namespace hyxel {

class HostDocument;

class HostNode {
 public:
  HostNode() : node_(nullptr) {}
  explicit HostNode(HxNode* node) : node_(node) {}

  HxNode* handle() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const HostNode& other) const { return node_ == other.node_; }

  // Allocates a node of a host or plug-in type; the caller owns it until it is inserted.
  static HostNode Alloc(std::int32_t type);
  // Removes the node from wherever it is and frees it with everything below it.
  void Free();
  HostNode Copy() const;

  std::int32_t GetType() const;
  void* PluginInstance() const;
  std::string GetName() const;
  void SetName(const std::string& name);
  HostContainer Container() const;
  HostDocument GetDocument() const;
  bool SendMessage(std::int32_t type, void* data = nullptr);
  void SetDirty(std::int32_t flags);
  bool IsDirty(std::int32_t flags) const;

  // Hierarchy of objects.
  HostNode GetUp() const;
  HostNode GetDown() const;
  HostNode GetNext() const;
  HostNode GetPred() const;
  void InsertUnder(const HostNode& parent, const HostNode& pred = HostNode());
  void Remove();

  // Matrices and position of objects.
  HostMatrix GetMl() const;
  void SetMl(const HostMatrix& matrix);
  HostMatrix GetMg() const;
  void SetMg(const HostMatrix& matrix);
  HostVector GetPosition() const;
  void SetPosition(const HostVector& position);
  // Own rotation (heading, pitch, bank in radians) and scale, kept with the local matrix.
  HostVector GetRotation() const;
  void SetRotation(const HostVector& rotation);
  HostVector GetScale() const;
  void SetScale(const HostVector& scale);
  // Whether the node is of `type` or a type derived from it.
  bool IsInstanceOf(std::int32_t type) const;

  // Tags.
  HostNode GetFirstTag() const;
  HostNode GetTag(std::int32_t type) const;
  HostNode MakeTag(std::int32_t type, const HostNode& pred = HostNode());
  HostNode GetTagObject() const;

  // Generated objects.
  HostNode GetCache() const;
  bool IsCacheValid(HxHierarchyHelp* help) const;

  // Polygon objects.
  std::int32_t GetPointCount() const;
  std::int32_t GetPolygonCount() const;
  std::span<HostVector> GetPoints();
  std::span<HxPolygon> GetPolygons();
  bool Resize(std::int32_t pointCount, std::int32_t polygonCount);

  // Tag data: floats of vertex maps, four vectors per polygon of UVW tags.
  std::span<float> GetVertexMapData();
  std::span<HostVector> GetUvwData();
  bool ResizeTagData(std::int32_t count);

  // Graph tags: runs the tag's node graph (no thread). False when the host cannot.
  bool ExecuteGraph();

 private:
  HxNode* node_;
};

using HostObject = HostNode;
using HostTag = HostNode;

class HostDocument {
 public:
  HostDocument() = default;
  explicit HostDocument(HxDocument* document) : document_(document) {}

  static HostDocument Active();

  HxDocument* handle() const { return document_; }
  explicit operator bool() const { return document_ != nullptr; }

  HostNode GetFirstObject() const;
  HostNode GetFirstMaterial() const;
  void InsertObject(const HostNode& op, const HostNode& parent = HostNode(),
                    const HostNode& pred = HostNode());
  void InsertMaterial(const HostNode& material, const HostNode& pred = HostNode());
  void InsertShader(const HostNode& shader);
  HostTime GetTime() const;
  void SetTime(const HostTime& time);
  std::int32_t GetFps() const;
  HostTime GetMinTime() const;
  HostTime GetMaxTime() const;
  std::string GetFolder() const;
  HostContainer GetSettings(std::int32_t instance = 2);
  HostNode FindSceneHook(std::int32_t type) const;
  // Allocates an object by host type or plug-in ID and inserts it first at the top level.
  HostNode CreateObject(std::int32_t type);
  std::string GetName() const;
  void SetMinTime(const HostTime& time);
  void SetMaxTime(const HostTime& time);
  HostTime GetPreviewMinTime() const;
  HostTime GetPreviewMaxTime() const;
  void SetPreviewMinTime(const HostTime& time);
  void SetPreviewMaxTime(const HostTime& time);
  // Tells the host that the document changed (its views redraw).
  void NotifyChanged();
  // Evaluates the document at its current time (no thread).
  bool ExecutePasses(bool animation = true, bool expressions = true, bool caches = true,
                     std::int32_t flags = 0);

 private:
  HxDocument* document_ = nullptr;
};

}  // namespace hyxel
