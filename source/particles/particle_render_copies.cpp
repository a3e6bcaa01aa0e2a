/*
 * Builds the objects that stand for an importer's particles in a render: one prototype in the
 * chosen shape for the first particle and render instances linked to it for the rest.
 * BuildRenderObjects drives the work. When the object has a particle shader material,
 * FillColorSettings first loads the frame and value range, and ColorIndex then finds the loaded
 * particle whose colour each copy takes. Copies without such a particle get the material's base
 * colour.
 */
#include "source/particles/particle_render_copies.h"

#include <algorithm>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "plugin/host_polygons.h"
#include "plugin/host_render.h"
#include "plugin/host_utilities.h"
#include "plugin/host_view.h"
#include "source/particles/hxparticleshader.h"
#include "source/particles/particle_importer_ids.h"
#include "source/particles/particle_material.h"

namespace hyxel {

namespace {

enum RenderShape : std::int32_t {
  SHAPE_UNIT_DISC = 0,
  SHAPE_SPHERE = 1,
  SHAPE_DISC = 2,
  SHAPE_LINKED_OBJECT = 10,
};

constexpr std::int32_t kPrimitiveSegments = 24;

// Searches the node and everything below it, since the copy of a linked object brings its children
// along under the importer.
bool HoldsParticleImporter(const HostNode& node) {
  if (node.GetType() == kParticleImporterId) return true;
  for (HostNode child = node.GetDown(); child; child = child.GetNext()) {
    if (HoldsParticleImporter(child)) return true;
  }
  return false;
}

// Does not count op itself; MakeRenderPrototype compares that separately.
bool IsAncestorOf(const HostNode& node, const HostObject& op) {
  for (HostNode above = op.GetUp(); above; above = above.GetUp()) {
    if (above == node) return true;
  }
  return false;
}

HostObject Disc(double outerRadius) {
  OwnedContainer parameters;
  parameters->SetReal(HX_DISC_OUTER_RADIUS, outerRadius);
  parameters->SetReal(HX_DISC_INNER_RADIUS, 0.0);
  parameters->SetReal(HX_DISC_RINGS, 1.0);
  parameters->SetInt32(HX_DISC_SEGMENTS, kPrimitiveSegments);
  HostObject disc = MakePrimitive(HX_TYPE_DISC, parameters.get());
  if (disc) FaceCamera(disc);
  return disc;
}

HostObject Sphere(double radius) {
  OwnedContainer parameters;
  parameters->SetReal(HX_SPHERE_RADIUS, radius);
  parameters->SetInt32(HX_SPHERE_SEGMENTS, kPrimitiveSegments);
  parameters->SetInt32(HX_SPHERE_TYPE, 0);
  parameters->SetBool(HX_SPHERE_PERFECT, true);
  return MakePrimitive(HX_TYPE_SPHERE, parameters.get());
}

// Where each copy takes its colour from: the k-th loaded particle, or with identity
// matching the loaded particle of the file id the transfer handed the k-th host particle
// over for (its "id" channel may hold a custom value or zero instead).
class ColorIndex {
 public:
  ColorIndex(const ParticleTransfer& transfer, const ParticleFile* frame) {
    // Without id matching or a loaded frame both maps stay empty and Of hands k back unchanged.
    if (!transfer.matchIds || frame == nullptr) return;
    matched_ = true;
    const std::int32_t n = LoadedParticleCount(frame);
    byId_.reserve(static_cast<std::size_t>(n));
    // Whole ids, as the transfer keeps them; the first particle of an id wins.
    std::vector<std::int64_t> ids(static_cast<std::size_t>(std::max(n, 0)));
    frame->Ids(ids);
    // emplace keeps an existing entry: ids 7, 9, 7 give 7 -> 0 and 9 -> 1.
    for (std::int32_t i = 0; i < n; ++i) byId_.emplace(ids[static_cast<std::size_t>(i)], i);
    fileIdOf_.reserve(transfer.particleSlots.size());
    for (const ParticleSlot& slot : transfer.particleSlots) {
      if (slot.hostId >= 0) fileIdOf_.emplace(slot.hostId, slot.fileId);
    }
  }
  // -1 when the particle has no loaded counterpart.
  std::int32_t Of(std::int32_t k, std::int32_t hostId) const {
    // With matching, the lookup takes two steps: host id 40 leads to file id 7 through its slot,
    // and file id 7 to loaded index 0. A miss in either map gives -1.
    if (!matched_) return k;
    const auto held = fileIdOf_.find(hostId);
    if (held == fileIdOf_.end()) return -1;
    const auto it = byId_.find(held->second);
    return it == byId_.end() ? -1 : it->second;
  }

 private:
  bool matched_ = false;
  std::unordered_map<std::int64_t, std::int32_t> byId_;      // file id -> loaded index
  std::unordered_map<std::int32_t, std::int64_t> fileIdOf_;  // host id -> file id
};

}  // namespace

// The property and gradient come from the importer or from the shader itself, but the frame and
// load percentage follow the importer object in both cases.
DisplaySettings FillColorSettings(DisplayFrame& display, FrameCache& cache,
                                  const FrameSequence& sequence, const HostObject& op,
                                  const HostNode& shader) {
  const HostContainer shaderBc = shader.Container();
  const bool useImporter = shaderBc.GetBool(PS_USE_IMPORTER, true);
  DisplaySettings settings;
  if (useImporter) {
    settings = FillDisplaySettings(op);
  } else {
    settings.property = shaderBc.GetInt32(PS_PROPERTY);
    settings.gradient = shaderBc.GetGradient(PS_GRADIENT);
    settings.frameNumber = DocumentFrame(op);
    settings.loadPercent = static_cast<float>(op.Container().GetReal(PI_LOAD_PERCENT, 100.0));
  }
  settings.color = {255.0, 255.0, 255.0};
  RefreshDisplayFrame(display, cache, sequence, settings);
  // Recorded after the refresh, which thus still sees the values of the previous load, as in the
  // importer's Draw.
  display.loadPercent = settings.loadPercent;
  display.frameNumber = settings.frameNumber;
  display.property = settings.property;
  const ValueRange found = PropertyRange(display.frame, settings);
  // A fixed range applies only with the importer's settings and its automatic range off; otherwise
  // the range found in this frame is used.
  if (!useImporter || op.Container().GetBool(PI_AUTO_RANGE, true)) {
    settings.rangeMin = found.min;
    settings.rangeMax = found.max;
  }
  return settings;
}

// Takes the scene camera, or the editor camera if there is none, and adds a quarter turn to the
// second angle. Without a view or camera the object keeps its rotation.
void FaceCamera(HostObject object) {
  HostView view = HostView::Active(HostDocument::Active());
  if (!view) return;
  HostNode camera = view.GetSceneCamera();
  if (!camera) camera = view.GetEditorCamera();
  if (!camera) return;
  HostVector rotation = camera.GetRotation();
  rotation.y += std::numbers::pi / 2.0;
  object.SetRotation(rotation);
}

// Answers a null handle for an empty link, a refused object or an unknown shape, and
// BuildRenderObjects then makes nothing.
HostObject MakeRenderPrototype(const HostObject& op) {
  const HostContainer bc = op.Container();
  switch (bc.GetInt32(PI_RENDER_SHAPE, SHAPE_SPHERE)) {
    case SHAPE_UNIT_DISC:
      return Disc(1.0);
    case SHAPE_SPHERE:
      return Sphere(bc.GetReal(PI_RENDER_RADIUS, 5.0));
    case SHAPE_DISC:
      return Disc(bc.GetReal(PI_RENDER_RADIUS, 5.0));
    case SHAPE_LINKED_OBJECT: {
      const HostNode linked = bc.GetLink(PI_RENDER_OBJECT);
      if (!linked) return HostObject();
      if (linked == op || HoldsParticleImporter(linked) || IsAncestorOf(linked, op)) {
        PrintConsole(
            "%s: the render object %s holds a particle importer or the importer "
            "itself; nothing is rendered for its particles",
            op.GetName().c_str(), linked.GetName().c_str());
        return HostObject();
      }
      // A copy, because the prototype is moved under the importer and later freed with the other
      // render objects.
      return linked.Copy();
    }
    default:
      return HostObject();
  }
}

// Answers how many particles got an object, 0 when there is nothing to show.
std::int32_t BuildRenderObjects(RenderCopySource source, RenderObjectList& objects,
                                const HostObject& op) {
  // Comes before the early returns, so that copies of an earlier build do not remain when the
  // group is now empty.
  objects.FreeAll();
  const HostParticleSystem system = source.transfer.System();
  const HostNode group = source.transfer.particleGroup.Get();
  if (!system || !group) return 0;
  const std::vector<std::int32_t> ids = system.GroupParticles(group);
  if (ids.empty()) return 0;
  HostObject prototype = MakeRenderPrototype(op);
  if (!prototype) return 0;

  const HostNode material = FindParticleMaterial(op);
  const HostVector base =
      material ? material.Container().GetVector(HX_MATERIAL_COLOR) : HostVector(0.8, 0.8, 0.8);
  const HostNode shader =
      material ? material.Container().GetLink(HX_MATERIAL_COLOR_SHADER) : HostNode();
  std::optional<DisplaySettings> settings;
  std::optional<ParticleColorizer> colorizer;
  if (shader) {
    settings = FillColorSettings(source.displayFrame, source.cache, source.sequence, op, shader);
    colorizer.emplace(*settings);
  }
  // Read only after FillColorSettings, whose refresh may change the frame.
  const ParticleFile* frame = source.displayFrame.frame;
  const std::int32_t loaded = LoadedParticleCount(frame);
  const ColorIndex colorIndex(source.transfer, frame);
  // Call only with a shader present; settings and colorizer are empty without one.
  const auto colorOf = [&](std::int32_t k) {
    if (settings->property == 0) return base;
    const std::int32_t index = colorIndex.Of(k, ids[static_cast<std::size_t>(k)]);
    // Unmatched, k may exceed the loaded particles: with 100 loaded, k = 110 takes the base
    // colour, as does -1.
    return index >= 0 && index < loaded ? colorizer->ParticleColor(frame, index) : base;
  };

  const HostMatrix m = prototype.GetMg();  // every copy takes its turn
  const auto place = [&](HostObject& object, std::int32_t k) {
    // Goes under op first, so that the global matrix is set with the final parent in place.
    object.InsertUnder(op);
    objects.Add(object);
    HostMatrix at = m;
    at.off = system.Position(ids[static_cast<std::size_t>(k)]);
    object.SetMg(at);
    if (shader) object.Container().SetVector(PI_INSTANCE_COLOR, colorOf(k));
  };
  // The prototype itself stands for particle 0, so 5 particles need 4 instances. The early return
  // for empty ids guarantees that there is a particle 0.
  place(prototype, 0);
  CopyTagsTo(op, prototype, TagCopyChoice{}, false);
  const auto count = static_cast<std::int32_t>(ids.size());
  for (std::int32_t k = 1; k < count; ++k) {
    HostObject instance = HostNode::Alloc(HX_TYPE_RENDER_INSTANCE);
    if (!instance) {
      PrintConsole(
          "%s: render instance %d of %d could not be made; the render shows the "
          "first %d particles",
          op.GetName().c_str(), k + 1, count, k);
      // Objects 0 to k - 1 are placed and stay, so k is their count.
      return k;
    }
    HostContainer bc = instance.Container();
    bc.SetLink(HX_INSTANCE_LINK, prototype);
    bc.SetBool(HX_INSTANCE_RENDER, true);
    place(instance, k);
  }
  return count;
}

}  // namespace hyxel
