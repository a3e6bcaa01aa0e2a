#pragma once
// The mesh importer: a generator that builds a polygon object from a mesh sequence. The user
// picks one frame file; at every evaluation the frame that belongs to the document time is
// loaded through a frame cache shared by the copies of the object and built into a polygon
// object with UV and vertex maps. Between frames the points move along their velocities.

#include <bitset>
#include <cstdint>

#include "plugin/node_data.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"
#include "source/meshes/mesh_building.h"

namespace hyxel {

class HXMeshImporter : public ObjectData {
 public:
  HXMeshImporter() = default;

  bool Init(HostNode node) override;
  void Free(HostNode node) override;
  bool Message(HostNode node, std::int32_t type, void* data) override;
  Enabling GetDEnabling(HostNode node, std::int32_t id) override;
  void GetDimension(HostObject op, HostVector* center, HostVector* radius) override;
  HostObject GetVirtualObjects(HostObject op, HxHierarchyHelp* help) override;

 private:
  void ParametersChanged(HostObject op);
  void AxisEdited(HostObject op);
  void RereadParameters(const HostContainer& bc);
  void CopyPlaybackParameters(const HostContainer& bc);
  void ResetSharedCache();
  void AttachFrameCache(HostObject op);
  void RenderBookkeeping(HostObject op, double tf, std::int32_t frame);
  HostObject LoadFrame(HostObject op, double seconds, std::int32_t frame, double tf,
                       std::int32_t fps);
  void Rename(HostObject op, HostContainer& bc);

  SharedFrameCache* cacheHolder = nullptr;  // owned by the containers that share it
  FrameSequence sequence;
  double lastTime = -1.0;
  MeshSources sources;
  // What the last build showed, for the attribute view: frames themselves are never kept
  // across host calls (the cache may free them).
  std::int32_t builtType = -1;
  std::bitset<16> builtChannelKinds;
};

}  // namespace hyxel
