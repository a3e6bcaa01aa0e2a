#pragma once
// What the exporters export: the polygon objects (and mesh importers) of a document found
// through a polygonised copy, and groups of polygon objects that a generator built. Shared
// by the SD and mesh exporters, with the hashes that name their rows and match objects
// between copies.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "plugin/host_node.h"
#include "plugin/host_types.h"
#include "plugin/scene_copy.h"

namespace hyxel {

// Host types the collection knows.
inline constexpr std::int32_t kMeshImporterType = 1026266;
inline constexpr std::int32_t kGroupGeneratorType = 1019268;

// The polygon objects a generator built below its null object in a polygonised copy, seen
// as one object: points moved by the parts' positions, polygons renumbered.
class ExportGroup {
 public:
  ExportGroup(HostNode owner, std::vector<HostNode> parts)
      : owner_(owner), parts_(std::move(parts)) {}

  HostNode owner() const { return owner_; }
  const std::vector<HostNode>& parts() const { return parts_; }
  std::int32_t PointCount() const;
  std::int32_t PolygonCount() const;
  // Computed on first use.
  const std::vector<HostVector>& MergedPoints();
  const std::vector<HxPolygon>& MergedPolygons();

 private:
  HostNode owner_;
  std::vector<HostNode> parts_;
  std::unique_ptr<std::vector<HostVector>> points_;
  std::unique_ptr<std::vector<HxPolygon>> polygons_;
};

// One exportable thing: an object, or a group (exactly one is set).
struct ExportSource {
  HostNode object;
  std::unique_ptr<ExportGroup> group;

  // The object, or the group's owner.
  HostNode node() const { return object ? object : (group ? group->owner() : HostNode()); }
};

// Sources at stable addresses (rows of dialogs point at them).
using ExportSources = std::vector<std::unique_ptr<ExportSource>>;

// h = h * 101 + c over the text's bytes taken as signed 8-bit values, in 32-bit two's
// complement; 0 for an empty text.
std::int32_t NameHash(std::string_view text);
// NameHash of "root | ... | parent | first previous sibling | ... | nearest previous sibling |
// name"; 0 for no object.
std::int32_t ObjectPathHash(const HostNode& object);
// The object of `document` at the same place: the same position among its siblings and the
// same name at every level; failing that, the first with the same name at every level from
// the top down; none when any level has no match.
HostNode FindCounterpart(const HostDocument& document, const HostNode& object);

// Visits `object` of a polygonised copy (and its subtree when `recurse`), appending polygon
// objects and mesh importers; a null object stands for its counterpart in `live` (which may
// be a group of polygon objects, taken only when `groups`).
void CollectExportSources(const HostNode& object, ExportSources& list, const HostDocument& live,
                          bool recurse, bool groups);

// The sources of a document and the polygonised copy they point into. Without a copy given,
// one is made without animation and kept here.
struct DocumentSources {
  PolygonizedCopy copy;
  ExportSources sources;
};
DocumentSources CollectDocumentSources(const HostDocument& document, bool recurse, bool groups,
                                       const HostDocument& polygonized = HostDocument());

}  // namespace hyxel
