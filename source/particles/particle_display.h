#pragma once
// How the particle importer shows a loaded frame: the display settings read from its
// parameters, the frame it draws (looked up in its frame cache and never trusted once the
// cache has changed), the colour of a particle by a property through a gradient, and the
// drawing of points, circles or the bounding box into a view.

#include <cstdint>
#include <vector>

#include "formats/particles/particle_file.h"
#include "plugin/host_gradient.h"
#include "plugin/host_node.h"
#include "plugin/host_view.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"

namespace hyxel {

enum DisplayMode : std::int32_t {
  DISPLAY_NONE = -1,
  DISPLAY_POINTS = 0,
  DISPLAY_CIRCLES = 1,
  DISPLAY_BOX = 2,
};

struct DisplaySettings {
  std::int32_t mode = DISPLAY_NONE;       // PI_DISPLAY - 1
  std::int32_t property = 0;              // ParticleProperty code, 0 for no colouring
  std::vector<HxGradientKnot> gradient;   // empty when unset: everything white
  HostVector color{255.0, 255.0, 255.0};  // without colouring
  double radius = 0.0;                    // circle radius in host units
  std::int32_t plane = 0;                 // 0 facing the camera, 1 XY, 2 YZ, 3 XZ
  double scale = 100.0;                   // file units to host units
  float loadPercent = 100.0f;
  std::int32_t frameNumber = 0;  // document frame the settings were made for
  float rangeMin = 0.0f;
  float rangeMax = 0.0f;
};

// The frame drawn last and what it was drawn with. The frame is borrowed from the frame cache;
// it is used again only while the cache's generation has not moved, since any load, clear or
// reset may have freed it.
struct DisplayFrame {
  const ParticleFile* frame = nullptr;
  const FrameCache* cache = nullptr;
  std::uint64_t generation = 0;
  std::int32_t frameNumber = -1;
  float loadPercent = -1.0f;
  std::int32_t property = 0;

  void Drop() { frame = nullptr; }
};

// The document frame of the object's document time (as the importer's evaluation counts it).
std::int32_t DocumentFrame(const HostObject& op);

DisplaySettings FillDisplaySettings(const HostObject& op);

// Makes `display.frame` the frame of the settings' document frame: kept when the cache, its
// generation and the settings are the ones it was found with, else looked up again.
void RefreshDisplayFrame(DisplayFrame& display, FrameCache& cache, const FrameSequence& sequence,
                         const DisplaySettings& settings);

struct ValueRange {
  float min = 0.0f;
  float max = 0.0f;
};

// The smallest and largest finite value of the property over the loaded particles, starting
// from the first finite one; (0, 0) without property, frame, particles or finite values.
ValueRange PropertyRange(const ParticleFile* frame, const DisplaySettings& settings);

// Colours by the settings' range and gradient.
class ParticleColorizer {
 public:
  explicit ParticleColorizer(const DisplaySettings& settings);
  // Position 0..1 in the range (1 for an empty range, 0 for a value that is not finite),
  // then the gradient's colour there; white without a gradient.
  HostVector ValueToColor(float value) const;
  HostVector ParticleColor(const ParticleFile* frame, std::int32_t index) const {
    return ValueToColor(ParticlePropertyValue(frame, index, property_));
  }

 private:
  std::int32_t property_;
  float rangeMin_, rangeMax_;
  PreparedGradient gradient_;
};

// Draws the frame as points, circles or its bounding box (by `settings.mode`) into `view`,
// whose drawing matrix is `objectMatrix` (the object's global matrix).
void DrawParticleFrame(HostView view, const ParticleFile* frame, const DisplaySettings& settings,
                       const HostMatrix& objectMatrix);

}  // namespace hyxel
