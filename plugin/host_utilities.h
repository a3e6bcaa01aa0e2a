#pragma once
// Shared services over the host: console and message box texts, walks over the objects of
// the active document, particle lookups and the folder that sequence paths resolve against.

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/host_node.h"
#include "plugin/host_particles.h"
#include "plugin/host_types.h"
#include "utilities/id_list.h"

namespace hyxel {

// Texts are formatted like printf into 1024 bytes (longer texts are cut) and printed as
// one console line, or shown in the host's modal message box with the warning style.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An export source: the owning host object or particle system, the item (object or
// particle group) and its display name.
struct SourceRecord {
  HostNode owner;
  HostNode item;
  std::string name;
};

// Appends a source record to a list that then owns it (free it with FreeSourceList).
void AppendSourceRecord(IdList& list, std::unique_ptr<SourceRecord> record);
// Frees every source record of the list, then the list.
void FreeSourceList(std::unique_ptr<IdList> list);
// The source record a node of such a list holds.
inline SourceRecord* SourceAt(const IdListNode& node) {
  return reinterpret_cast<SourceRecord*>(node.value);
}

// The objects of the active document whose type is `type`, depth first with parents before
// children when `recurse` is 1, top-level objects only otherwise.
std::unique_ptr<IdList> CollectObjectsOfType(std::int32_t type, std::int32_t recurse);
inline HostNode ObjectAt(const IdListNode& node) {
  return HostNode(reinterpret_cast<HxNode*>(node.value));
}

// Depth-first search from `first` and its following siblings for the exact name.
HostNode FindObjectByName(HostNode first, const std::string& name);

// The object's position plus that of every ancestor; (0, 0, 0) for a null object.
HostVector SumAncestorPositions(HostNode op);

// The first id, in array order, that is not negative and names a live particle; -1 if none.
std::int32_t FirstLiveParticle(const HostParticleSystem& system, const std::int32_t* ids,
                               std::int32_t count);

// The absolute path of a sequence file given by a file name parameter: relative names
// resolve against the render server's folder on render machines, else the active
// document's folder. Empty when the result would not fit kMaxTextLength; `refusal` (when
// given) then says so: "path too long: N characters, at most 511".
std::string ResolveSequencePath(const std::string& fileName, std::string* refusal = nullptr);

}  // namespace hyxel
