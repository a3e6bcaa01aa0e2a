/*
 * Turns an importer's parameters into display settings and draws the particle frame that belongs
 * to them. FillDisplaySettings reads the parameters and the document frame, RefreshDisplayFrame
 * looks that frame up in the cache, and DrawParticleFrame passes the particles to the drawing for
 * the chosen mode. The frame pointer is borrowed from the cache, so the refresh has to come before
 * drawing whenever the cache may have changed. Positions stay in the object's space and are only
 * multiplied by the display scale. Points and circles can be coloured by a property; the box uses
 * the plain colour.
 */
#include "source/particles/particle_display.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "source/particles/particle_importer_ids.h"

namespace hyxel {

namespace {

// Points go to the view in batches of this many, with their colours.
constexpr std::size_t kPointBatch = 4096;

// A direction given in world space, in the space of `m` (the inverse of m's axes applied).
HostVector IntoSpaceOf(const HostMatrix& m, const HostVector& d) {
  const HostVector& a = m.v1;
  const HostVector& b = m.v2;
  const HostVector& c = m.v3;
  const double det =
      a.x * (b.y * c.z - c.y * b.z) - b.x * (a.y * c.z - c.y * a.z) + c.x * (a.y * b.z - b.y * a.z);
  // A matrix with a flattened axis has no inverse, so the direction comes back unchanged instead
  // of being divided by zero.
  if (det == 0.0 || !std::isfinite(det)) return d;
  // Rows of the inverse are the cross products of the columns over the determinant.
  const HostVector r1{(b.y * c.z - c.y * b.z), -(b.x * c.z - c.x * b.z), (b.x * c.y - c.x * b.y)};
  const HostVector r2{-(a.y * c.z - c.y * a.z), (a.x * c.z - c.x * a.z), -(a.x * c.y - c.x * a.y)};
  const HostVector r3{(a.y * b.z - b.y * a.z), -(a.x * b.z - b.x * a.z), (a.x * b.y - b.x * a.y)};
  return HostVector(r1.x * d.x + r1.y * d.y + r1.z * d.z, r2.x * d.x + r2.y * d.y + r2.z * d.z,
                    r3.x * d.x + r3.y * d.y + r3.z * d.z) *
         (1.0 / det);
}

// The matrix with each axis cut to unit length: its turn without its scale.
HostMatrix WithoutScale(const HostMatrix& m) {
  const auto unit = [](const HostVector& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // An axis of zero length is kept as it is, since dividing by its length would give values that
    // are not numbers. IntoSpaceOf then meets a zero determinant and passes directions through.
    return length > 0.0 && std::isfinite(length) ? v * (1.0 / length) : v;
  };
  HostMatrix turn = m;
  turn.v1 = unit(m.v1);
  turn.v2 = unit(m.v2);
  turn.v3 = unit(m.v3);
  return turn;
}

HostVector ScaledPosition(const ParticleFile* frame, std::int32_t i, double scale) {
  float p[3];
  ParticlePosition(frame, i, p);
  if (scale == 1.0) return {p[0], p[1], p[2]};
  return {p[0] * scale, p[1] * scale, p[2] * scale};
}

// The first two axes span the circle and carry the radius; the caller sets the offset for each
// particle. Without a camera, or with a plane outside 0 to 3, the axes stay as HostMatrix creates
// them.
HostMatrix CircleMatrix(HostView view, const DisplaySettings& settings,
                        const HostMatrix& objectMatrix) {
  const double r = settings.radius;
  HostMatrix m;
  switch (settings.plane) {
    case 0: {
      // The scene camera decides the facing; the editor camera is asked only when there is none.
      HostNode camera = view.GetSceneCamera();
      if (!camera) camera = view.GetEditorCamera();
      if (camera) {
        // The circle is drawn in the object's space: turn the camera's axes into it, so
        // that a rotated importer still shows circles facing the camera. Only the turn:
        // the object's scale applies to these circles as it does to the fixed planes.
        const HostMatrix turn = WithoutScale(objectMatrix);
        const HostMatrix c = camera.GetMg();
        m.v1 = IntoSpaceOf(turn, c.v1) * r;
        m.v2 = IntoSpaceOf(turn, c.v2) * r;
        m.v3 = IntoSpaceOf(turn, c.v3);
      }
      break;
    }
    case 1:
      m.v1 = {r, 0, 0};
      m.v2 = {0, r, 0};
      break;
    case 2:
      m.v1 = {0, r, 0};
      m.v2 = {0, 0, r};
      break;
    case 3:
      m.v1 = {r, 0, 0};
      m.v2 = {0, 0, r};
      break;
    default:
      break;
  }
  return m;
}

void DrawPointsAndCircles(HostView view, const ParticleFile* frame, const DisplaySettings& settings,
                          const HostMatrix& objectMatrix) {
  // Comes before the count check, so a frame without particles still resets the view.
  view.Reset(0);
  const std::int32_t n = LoadedParticleCount(frame);
  if (n <= 0) return;
  const ParticleColorizer colorizer(settings);
  const auto colorOf = [&](std::int32_t i) {
    return settings.property != 0 ? colorizer.ParticleColor(frame, i) : settings.color;
  };
  if (settings.mode == DISPLAY_CIRCLES) {
    // The axes are the same for all particles, so they are worked out once and only the offset
    // changes in the loop.
    HostMatrix circle = CircleMatrix(view, settings, objectMatrix);
    for (std::int32_t i = 0; i < n; ++i) {
      view.SetPen(colorOf(i));
      circle.off = ScaledPosition(frame, i, settings.scale);
      view.DrawCircle(circle);
    }
    return;
  }
  // Points: the pen is set to the first colour, every point carries its own.
  view.SetPen(colorOf(0));
  std::vector<HxVector> points;
  std::vector<float> colors;
  points.reserve(std::min<std::size_t>(kPointBatch, static_cast<std::size_t>(n)));
  colors.reserve(points.capacity() * 3);
  for (std::int32_t i = 0; i < n; ++i) {
    points.push_back(ScaledPosition(frame, i, settings.scale));
    const HostVector c = colorOf(i);
    colors.insert(colors.end(),
                  {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)});
    // A batch goes out when it is full or when the last particle has been added. With 10000
    // particles the calls carry 4096, 4096 and 1808 points. Both lists are emptied together, which
    // keeps three colour floats to each point.
    if (points.size() == kPointBatch || i + 1 == n) {
      view.DrawPoints(points, colors);
      points.clear();
      colors.clear();
    }
  }
}

void DrawBoundingBox(HostView view, const ParticleFile* frame, const DisplaySettings& settings) {
  view.Reset(0);
  const std::int32_t n = LoadedParticleCount(frame);
  if (n <= 0) return;
  view.SetPen(settings.color);
  float lo[3], hi[3];
  // The first particle seeds both ends, so a box that lies far from the origin does not stretch to
  // include it. The count check above guarantees that particle 0 exists.
  ParticlePosition(frame, 0, lo);
  std::copy(lo, lo + 3, hi);
  for (std::int32_t i = 1; i < n; ++i) {
    float p[3];
    ParticlePosition(frame, i, p);
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::min(lo[axis], p[axis]);
      hi[axis] = std::max(hi[axis], p[axis]);
    }
  }
  // The extremes are found in file units and scaled only here: an X range of -0.5 to 1.5 at scale
  // 100 gives corners at -50 and 150.
  const double s = settings.scale;
  const auto corner = [&](bool x, bool y, bool z) {
    return HostVector((x ? hi[0] : lo[0]) * s, (y ? hi[1] : lo[1]) * s, (z ? hi[2] : lo[2]) * s);
  };
  // K0..K3 go round the bottom (minimum Y), K4..K7 the same round the top.
  const std::array<HostVector, 8> k = {corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1),
                                       corner(0, 0, 1), corner(0, 1, 0), corner(1, 1, 0),
                                       corner(1, 1, 1), corner(0, 1, 1)};
  // Four edges round the bottom, four round the top, then four uprights joining corner i to corner
  // i + 4. This depends on the corner order above.
  constexpr std::array<std::array<int, 2>, 12> kEdges = {{{0, 1},
                                                          {0, 3},
                                                          {1, 2},
                                                          {2, 3},
                                                          {4, 5},
                                                          {4, 7},
                                                          {5, 6},
                                                          {6, 7},
                                                          {0, 4},
                                                          {1, 5},
                                                          {2, 6},
                                                          {3, 7}}};
  for (const auto& edge : kEdges) view.DrawLine(k[edge[0]], k[edge[1]], 1);
}

}  // namespace

std::int32_t DocumentFrame(const HostObject& op) {
  HostDocument document = op.GetDocument();
  return document ? document.GetTime().GetFrame(document.GetFps()) : 0;
}

DisplaySettings FillDisplaySettings(const HostObject& op) {
  const HostContainer bc = op.Container();
  DisplaySettings settings;
  // The parameter counts from 0 for no display, so 1 becomes points, 2 circles and 3 the box.
  settings.mode = bc.GetInt32(PI_DISPLAY) - 1;
  settings.plane = bc.GetInt32(PI_CIRCLE_PLANE);
  // The factor 100 takes file units to host units, as for the scale below: the default radius 0.02
  // becomes 2.
  settings.radius = bc.GetReal(PI_CIRCLE_RADIUS, 0.02) * 100.0;
  settings.property = bc.GetInt32(PI_COLOR_PROPERTY);
  settings.gradient = bc.GetGradient(PI_COLOR_GRADIENT);
  settings.scale = bc.GetReal(PI_SCALE, 1.0) * 100.0;
  settings.loadPercent = static_cast<float>(bc.GetReal(PI_LOAD_PERCENT, 100.0));
  settings.frameNumber = DocumentFrame(op);
  settings.rangeMin = static_cast<float>(bc.GetReal(PI_RANGE_MIN));
  settings.rangeMax = static_cast<float>(bc.GetReal(PI_RANGE_MAX));
  return settings;
}

void RefreshDisplayFrame(DisplayFrame& display, FrameCache& cache, const FrameSequence& sequence,
                         const DisplaySettings& settings) {
  // The cache's address is compared as well as its generation, because two caches can have the
  // same generation number. The old frame is not read here, as it may already be freed.
  if (display.frame != nullptr &&
      (display.cache != &cache || display.generation != cache.generation ||
       display.frameNumber != settings.frameNumber || display.loadPercent != settings.loadPercent ||
       display.property != settings.property)) {
    display.Drop();
  }
  if (display.frame == nullptr) {
    // A failed lookup leaves the frame null; DrawParticleFrame then draws nothing and the next
    // refresh tries again.
    const CachedFrame* cached = GetFrameAtTime(cache, sequence, settings.frameNumber);
    display.frame = cached ? cached->particles() : nullptr;
    display.cache = &cache;
    // Read after the lookup, since the lookup may load a frame and move the generation. An earlier
    // value would make the new frame look outdated at once.
    display.generation = cache.generation;
  }
}

ValueRange PropertyRange(const ParticleFile* frame, const DisplaySettings& settings) {
  ValueRange range;
  if (settings.property == 0) return range;
  const std::int32_t n = LoadedParticleCount(frame);
  bool found = false;
  for (std::int32_t i = 0; i < n; ++i) {
    const float v = ParticlePropertyValue(frame, i, settings.property);
    // One infinite value would otherwise stretch the range without limit, and a leading NaN would
    // stay in it.
    if (!std::isfinite(v)) continue;
    // Seeding from the first finite value keeps the initial 0 out of the result: values 5 and 9
    // give 5 to 9, not 0 to 9.
    if (!found) {
      range = {v, v};
      found = true;
    } else {
      range.min = std::min(range.min, v);
      range.max = std::max(range.max, v);
    }
  }
  return range;
}

ParticleColorizer::ParticleColorizer(const DisplaySettings& settings)
    : property_(settings.property),
      rangeMin_(settings.rangeMin),
      rangeMax_(settings.rangeMax),
      gradient_(settings.gradient) {}

HostVector ParticleColorizer::ValueToColor(float value) const {
  double t = 1.0;
  // Tested first because std::clamp would let a NaN through to the gradient.
  if (!std::isfinite(value)) {
    t = 0.0;
  } else if (rangeMax_ - rangeMin_ != 0.0f) {
    // With a range of 10 to 30, the value 15 gives 0.25 and 40 is held at 1. A range entered
    // backwards, 30 to 10, runs the gradient the other way: 15 gives 0.75.
    t = std::clamp((double{value} - rangeMin_) / (double{rangeMax_} - rangeMin_), 0.0, 1.0);
  }
  return gradient_ ? gradient_.Evaluate(t) : HostVector(1.0, 1.0, 1.0);
}

void DrawParticleFrame(HostView view, const ParticleFile* frame, const DisplaySettings& settings,
                       const HostMatrix& objectMatrix) {
  // Without a frame the view is not even reset. DISPLAY_NONE and unknown modes likewise match no
  // branch below.
  if (frame == nullptr) return;
  if (settings.mode == DISPLAY_POINTS || settings.mode == DISPLAY_CIRCLES) {
    DrawPointsAndCircles(view, frame, settings, objectMatrix);
  } else if (settings.mode == DISPLAY_BOX) {
    DrawBoundingBox(view, frame, settings);
  }
}

}  // namespace hyxel
