#pragma once
// A node of the reference host: objects, tags, materials, shaders, scene hooks and particle
// groups are all nodes, each with a type number, a name and a parameter container. The host
// owns every node; the links below only place it in a tree or list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/container.h"
#include "host/math.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

class StoragePool;

class Document;
class Graph;
class ParticleSystem;
struct RegisteredPlugin;
struct Track;

class Node {
 public:
  explicit Node(std::int32_t type);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::int32_t type() const { return type_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Container& data() { return data_; }
  const Container& data() const { return data_; }
  Document* document() const { return document_; }

  // The plug-in behind a plug-in node and its instance.
  const RegisteredPlugin* plugin() const { return plugin_; }
  void* instance() const { return instance_; }
  bool IsGenerator() const;
  bool IsModifier() const;
  // Whether what the node built stands for its children too: host generators, and plug-in
  // generators registered as taking their children as input.
  bool HidesChildren() const;

  // Object tree (also groups below their system): the parent is null at the top level.
  Node* up() const;
  Node* down() const { return firstChild_; }
  Node* next() const { return next_; }
  Node* pred() const { return prev_; }
  std::vector<Node*> Children() const;

  // Tags of an object, in order.
  Node* firstTag() const { return firstTag_; }
  Node* tagOwner() const { return tagOwner_; }
  std::vector<Node*> Tags() const;
  Node* TagOfType(std::int32_t type) const;

  const Matrix& localMatrix() const { return local_; }
  // Setting the matrix derives the own rotation from its axes, unless `deriveRotation` is
  // false (a change of position only).
  void SetLocalMatrix(const Matrix& matrix, bool deriveRotation = true);
  Matrix GlobalMatrix() const;
  void SetGlobalMatrix(const Matrix& matrix);
  // Own rotation (heading, pitch, bank) and scale; setting one rebuilds the local matrix.
  const HxVector& rotation() const;
  void SetRotation(const HxVector& rotation);
  HxVector scale() const;
  void SetScale(const HxVector& scale);

  // Animation tracks of the object, in order of creation.
  std::vector<std::unique_ptr<Track>>& tracks() { return tracks_; }
  const std::vector<std::unique_ptr<Track>>& tracks() const { return tracks_; }

  // Polygon objects.
  std::vector<HxVector>& points() { return points_; }
  std::vector<HxPolygon>& polygons() { return polygons_; }
  // Tag data: element count and raw bytes (element size by tag type).
  std::int32_t tagCount() const { return tagCount_; }
  void* tagData() { return tagData_.empty() ? nullptr : tagData_.data(); }
  // Zeroed data of `count` elements; the pool, when given, lends storage a freed node left.
  bool ResizeTagData(std::int32_t count, StoragePool* pool = nullptr);
  static std::size_t TagElementSize(std::int32_t type);

  // The object a generator built last (owned by this node).
  Node* cache() const { return cache_; }

  std::int32_t dirty() const { return dirty_; }
  void SetDirty(std::int32_t flags) { dirty_ |= flags; }
  void ClearDirty() { dirty_ = 0; }

  // Graph tags: how often their node graph ran, and the document time of the last run.
  std::int32_t graphRuns() const { return graphRuns_; }
  HxTime lastGraphTime() const { return lastGraphTime_; }

  // The node graph of a graph tag, made when first asked for (GraphOf).
  Graph* graph() const { return graph_.get(); }
  void SetGraph(std::unique_ptr<Graph> graph);

  // The particle system of a particle system scene hook.
  ParticleSystem* particles() const { return particles_.get(); }

  // The anchor that links to this node hold; cleared when the node goes.
  const std::shared_ptr<NodeAnchor>& anchor() const { return anchor_; }

 private:
  friend class Host;
  friend class Document;
  friend class ParticleSystem;

  std::int32_t type_;
  std::string name_;
  Container data_;
  Document* document_ = nullptr;
  const RegisteredPlugin* plugin_ = nullptr;
  void* instance_ = nullptr;

  // Placement: a node sits below a parent (tree, lists of a document), or on an object as a
  // tag, or on a generator as its cache; never two at once.
  Node* parent_ = nullptr;
  Node* firstChild_ = nullptr;
  Node* lastChild_ = nullptr;
  Node* next_ = nullptr;
  Node* prev_ = nullptr;
  Node* firstTag_ = nullptr;
  Node* tagOwner_ = nullptr;
  Node* cache_ = nullptr;
  Node* cacheOwner_ = nullptr;
  bool root_ = false;  // a document's list head, never reported as a parent

  Matrix local_;
  // Derived from the matrix when first asked for after the matrix was set.
  mutable HxVector rotation_{0, 0, 0};
  mutable bool rotationFromMatrix_ = false;
  std::vector<std::unique_ptr<Track>> tracks_;
  std::vector<HxVector> points_;
  std::vector<HxPolygon> polygons_;
  std::vector<std::byte> tagData_;
  std::int32_t tagCount_ = 0;
  std::int32_t dirty_ = 0;
  std::int32_t groupParticleCount_ = 0;  // particle groups
  std::int32_t graphRuns_ = 0;           // graph tags
  HxTime lastGraphTime_{0, 1};
  // The particle system a group's particles are in, while it has any.
  const ParticleSystem* groupSystem_ = nullptr;
  std::unique_ptr<ParticleSystem> particles_;
  std::unique_ptr<Graph> graph_;
  std::shared_ptr<NodeAnchor> anchor_;
};

}  // namespace hyxel::host
