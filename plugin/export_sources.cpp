/*
 * Walks a polygonised copy of a document beside the live one and lists what can be exported.
 * Meshes in the copy are taken as they are; a null object is looked up in the live document,
 * because its counterpart there tells whether it stands for a mesh, an importer or a generator's
 * group. Sources can therefore point into either document, and both must outlive the list.
 * ExportGroup reads its parts lazily, so this holds for its merged data too.
 */
#include "plugin/export_sources.h"

#include <string>

#include "plugin/host_utilities.h"

namespace hyxel {

namespace {

bool IsMesh(std::int32_t type) {
  return type == HX_TYPE_POLYGON || type == kMeshImporterType;
}

// Goes on below polygon objects as well, so parts are found at any depth, a parent before its
// children; `object` itself is not added.
void CollectParts(const HostNode& object, std::vector<HostNode>& parts) {
  for (HostNode child = object.GetDown(); child; child = child.GetNext()) {
    if (child.GetType() == HX_TYPE_POLYGON) parts.push_back(child);
    CollectParts(child, parts);
  }
}

}  // namespace

std::int32_t ExportGroup::PointCount() const {
  std::int64_t total = 0;
  for (const HostNode& part : parts_) total += part.GetPointCount();
  return static_cast<std::int32_t>(total);
}

std::int32_t ExportGroup::PolygonCount() const {
  std::int64_t total = 0;
  for (const HostNode& part : parts_) total += part.GetPolygonCount();
  return static_cast<std::int32_t>(total);
}

const std::vector<HostVector>& ExportGroup::MergedPoints() {
  // A null pointer means not computed yet, so an empty result is kept too. Later changes to the
  // parts do not show.
  if (!points_) {
    points_ = std::make_unique<std::vector<HostVector>>();
    for (HostNode part : parts_) {
      const HostVector offset = SumAncestorPositions(part);
      for (const HostVector& p : part.GetPoints()) points_->push_back(p + offset);
    }
  }
  return *points_;
}

const std::vector<HxPolygon>& ExportGroup::MergedPolygons() {
  if (!polygons_) {
    polygons_ = std::make_unique<std::vector<HxPolygon>>();
    // The number of points in the parts before the current one; it fits MergedPoints because both
    // go through parts_ in the same order. After a part of 8 points, polygon 0, 1, 2, 3 of the
    // next becomes 8, 9, 10, 11.
    std::int32_t base = 0;
    for (HostNode part : parts_) {
      for (const HxPolygon& p : part.GetPolygons()) {
        polygons_->push_back({p.a + base, p.b + base, p.c + base, p.d + base});
      }
      base += part.GetPointCount();
    }
  }
  return *polygons_;
}

std::int32_t NameHash(std::string_view text) {
  std::uint32_t h = 0;
  for (char c : text) {
    // Unsigned arithmetic wraps where signed overflow would be undefined, and the signed char cast
    // gives the same hash whether or not plain char is signed. "ab" gives 97 * 101 + 98 = 9895.
    h = h * 101u +
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  }
  return static_cast<std::int32_t>(h);
}

std::int32_t ObjectPathHash(const HostNode& object) {
  if (!object) return 0;
  std::string path = object.GetName();
  // Each name goes in front, so walking backwards ends in document order: C after A and B under P
  // hashes "P|A|B|C". Renaming an earlier sibling therefore changes the hash.
  for (HostNode sibling = object.GetPred(); sibling; sibling = sibling.GetPred()) {
    path = sibling.GetName() + "|" + path;
  }
  for (HostNode parent = object.GetUp(); parent; parent = parent.GetUp()) {
    path = parent.GetName() + "|" + path;
  }
  return NameHash(path);
}

namespace {

// The object of `document` at the place of `chain` (the object, its parent, ... up to the top
// level), each level the same number of siblings in and of the same name; none when the
// places differ.
HostNode FindAtPlace(const HostDocument& document, const std::vector<HostNode>& chain) {
  HostNode current = document.GetFirstObject();
  for (std::size_t level = chain.size(); level-- > 0;) {
    for (HostNode pred = chain[level].GetPred(); pred && current; pred = pred.GetPred()) {
      current = current.GetNext();
    }
    if (!current || current.GetName() != chain[level].GetName()) return {};
    if (level == 0) return current;
    current = current.GetDown();
  }
  return {};
}

}  // namespace

HostNode FindCounterpart(const HostDocument& document, const HostNode& object) {
  if (!document || !object) return {};
  std::vector<HostNode> chain;  // the object, its parent, ... up to the top level
  for (HostNode node = object; node; node = node.GetUp()) chain.push_back(node);
  // By place first, so that of two objects of one name each finds its own; by names where
  // the hierarchies differ.
  if (HostNode atPlace = FindAtPlace(document, chain)) return atPlace;
  HostNode current = document.GetFirstObject();
  for (std::size_t level = chain.size(); level-- > 0;) {
    const std::string name = chain[level].GetName();
    HostNode found;
    // The first namesake is final at each level: when the rest of the path is not below it, later
    // namesakes are not tried.
    for (HostNode candidate = current; candidate; candidate = candidate.GetNext()) {
      if (candidate.GetName() == name) {
        found = candidate;
        break;
      }
    }
    if (!found || level == 0) return found;
    current = found.GetDown();
    if (!current) return {};
  }
  return {};
}

void CollectExportSources(const HostNode& object, ExportSources& list, const HostDocument& live,
                          bool recurse, bool groups) {
  const std::int32_t type = object.GetType();
  bool importerShown = false;  // a mesh importer stands for the mesh it built as well
  if (IsMesh(type)) {
    list.push_back(std::make_unique<ExportSource>(ExportSource{object, nullptr}));
  } else if (type == HX_TYPE_NULL) {
    if (HostNode counterpart = FindCounterpart(live, object)) {
      if (IsMesh(counterpart.GetType())) {
        list.push_back(std::make_unique<ExportSource>(ExportSource{counterpart, nullptr}));
        importerShown = counterpart.GetType() == kMeshImporterType;
      } else if (counterpart.GetType() == kGroupGeneratorType && groups) {
        // The parts come from the copy, below its null object; the live counterpart only
        // identifies the generator.
        std::vector<HostNode> parts;
        CollectParts(object, parts);
        list.push_back(std::make_unique<ExportSource>(
            ExportSource{HostNode(), std::make_unique<ExportGroup>(object, std::move(parts))}));
      }
    }
  }
  if (recurse) {
    for (HostNode child = object.GetDown(); child; child = child.GetNext()) {
      // What the importer built has no counterpart among the live objects: offering it
      // again would export the same mesh twice.
      if (importerShown && !FindCounterpart(live, child)) continue;
      CollectExportSources(child, list, live, recurse, groups);
    }
  }
}

DocumentSources CollectDocumentSources(const HostDocument& document, bool recurse, bool groups,
                                       const HostDocument& polygonized) {
  DocumentSources result;
  // With a copy handed in, result.copy stays empty and the caller must keep that document alive
  // for the sources. One made here travels with the result.
  HostDocument copy = polygonized;
  if (!copy) {
    result.copy = PolygonizedCopy::Make(document, false);
    copy = result.copy.document();
  }
  for (HostNode op = copy.GetFirstObject(); op; op = op.GetNext()) {
    CollectExportSources(op, result.sources, document, recurse, groups);
  }
  return result;
}

}  // namespace hyxel
