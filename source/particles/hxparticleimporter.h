#pragma once
// The particle importer: a generator that streams a particle sequence into the scene's particle
// system. The user picks one frame file; at every evaluation the frame that belongs to the
// document time is loaded through a frame cache shared by the copies of the object and handed
// to the importer's particle group. It generates no geometry of its own.

#include <cstdint>
#include <string>

#include "formats/particles/particle_file.h"
#include "plugin/node_data.h"
#include "plugin/value_source.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"
#include "source/particles/particle_display.h"
#include "source/particles/particle_transfer.h"
#include "source/particles/render_object_list.h"

namespace hyxel {

class HXParticleImporter : public ObjectData {
 public:
  HXParticleImporter() = default;

  bool Init(HostNode node) override;
  void Free(HostNode node) override;
  bool CopyTo(NodeData* destination, HostNode source, HostNode destinationNode) override;
  bool Message(HostNode node, std::int32_t type, void* data) override;
  Enabling GetDEnabling(HostNode node, std::int32_t id) override;
  HostObject GetVirtualObjects(HostObject op, HxHierarchyHelp* help) override;
  DrawResult Draw(HostObject op, std::int32_t pass, HostView view,
                  const HostMatrix& globalMatrix) override;

 private:
  void ParametersChanged(HostObject op);
  void RereadParameters(const HostContainer& bc);
  // Copies the range, playback and load settings and the sources from the container.
  void CopyPlaybackParameters(const HostContainer& bc);
  void ResetSharedCache();
  // Says once on the console when the range or window is longer than the cache holds.
  void NoteCacheBound();
  void AttachFrameCache(HostObject op);
  void UpdateFrame(HostObject op, double seconds, std::int32_t frame, std::int32_t fps);
  void SubFrameStep(HostObject op, std::int32_t frame, double dt, std::int32_t fps);

  ParticleTransfer transfer;
  SharedFrameCache* cacheHolder = nullptr;  // owned by the containers that share it
  FrameSequence sequence;
  ValueSources sources = DefaultSources();
  std::int32_t lastTransferFrame = -1;
  double lastTime = -1.0;
  const ParticleFile* nextFrame = nullptr;  // borrowed from the cache for one sub-frame step
  DisplayFrame displayFrame;                // the frame drawn last (particle_importer_draw)
  RenderObjectList renderInstances;         // the copies of the running render
  std::string notedCacheBound;              // the bound note shown last, empty for none
  bool toldWideIds = false;                 // the note on ids wider than "id" was shown
};

}  // namespace hyxel
