/*
 * Turns the mesh file for the current document time into a scene object. The node's container
 * holds the settings, sequence is a working copy of them, and a frame cache reached through
 * cacheHolder supplies the loaded meshes. ParametersChanged carries edits into the copy and resets
 * the cache when the files or the cache shape change. GetVirtualObjects attaches the cache on
 * first use, does the render bookkeeping, and then either returns the host's cached object or
 * calls LoadFrame, which fetches, builds and shifts the mesh for sub-frame times.
 */
#include "source/meshes/hxmeshimporter.h"

#include <memory>
#include <string>

#include "plugin/host_polygons.h"
#include "plugin/host_utilities.h"
#include "plugin/importer_sequence.h"
#include "source/meshes/mesh_file_check.h"
#include "source/meshes/mesh_importer_ids.h"
#include "source/meshes/mesh_subframe.h"
#include "utilities/text_utils.h"

namespace hyxel {

namespace {

// Handed to the sequence helpers below so that they agree on which container ids hold the file,
// digits and cache settings.
constexpr SequenceParameters kSequenceParameters{MI_FILE, MI_FRAME_DIGITS, MI_CACHE_MODE,
                                                 MI_CORE_FRAMES, MI_SHARED_CACHE};

ValueSource VectorSource() {
  return ValueSource{VALUE_VECTOR, MODE_FILE, {0.0f, 0.0f, 0.0f}, 0, 0.0f};
}

// The custom vector is copied whatever the mode is, so users of the source must look at mode
// before they use it.
void ReadVectorSource(const HostContainer& bc, std::int32_t modeId, std::int32_t valueId,
                      ValueSource& source) {
  source.mode = bc.GetInt32(modeId);
  const HostVector custom = bc.GetVector(valueId);
  source.vector[0] = static_cast<float>(custom.x);
  source.vector[1] = static_cast<float>(custom.y);
  source.vector[2] = static_cast<float>(custom.z);
}

bool IsMdOption(std::int32_t id) {
  return id >= kFirstMdOption && id <= kLastMdOption;
}

// The MD channel kind whose options hold `id`, and whether `id` is its switch; 0 for none.
std::int32_t MdOptionKind(std::int32_t id, bool& isSwitch) {
  // Kinds run from 1 to 15, which leaves 0 free to mean no match. isSwitch is written only on a
  // match, so the caller must give it a value first.
  for (std::int32_t kind = 1; kind < 16; ++kind) {
    const MdChannelOptions& options = kMdChannelOptions[kind];
    if (id == options.enable || id == options.magnitude || id == options.scale) {
      isSwitch = id == options.enable;
      return kind;
    }
  }
  return 0;
}

}  // namespace

// Resets the runtime state and writes matching defaults to the container. The null cacheHolder
// makes the first GetVirtualObjects call attach a cache, and builtType -1 keeps the MD options
// disabled until a mesh has been built.
bool HXMeshImporter::Init(HostNode node) {
  cacheHolder = nullptr;
  sequence = FrameSequence{};
  sequence.type = SEQ_MESH_BIN;
  lastTime = -1.0;
  sources = {VectorSource(), VectorSource()};
  builtType = -1;
  builtChannelKinds.reset();

  HostContainer bc = node.Container();
  bc.SetFilename(MI_FILE, sequence.path);
  bc.SetText(MI_SEQUENCE_NAME, MeshSequenceName(sequence.prefix));
  bc.SetInt32(MI_FRAME_DIGITS, sequence.frameDigits);
  bc.SetInt32(MI_CACHE_MODE, sequence.cacheMode);
  bc.SetInt32(MI_CORE_FRAMES, sequence.coreFrames);
  bc.SetInt32(MI_FIRST_FRAME, sequence.firstFrame);
  bc.SetInt32(MI_LAST_FRAME, sequence.lastFrame);
  bc.SetInt32(MI_FRAME_OFFSET, sequence.frameOffset);
  bc.SetBool(MI_FREEZE, false);
  bc.SetBool(MI_REVERSE, false);
  bc.SetInt32(MI_LOAD_PERCENT, 100);
  bc.SetReal(MI_SCALE, 1.0);
  bc.SetReal(MI_SUBFRAME_FACTOR, 1.0);
  bc.SetInt32(MI_VELOCITY_SOURCE, MODE_FILE);
  bc.SetVector(MI_VELOCITY_CUSTOM, {});
  bc.SetInt32(MI_UV_SOURCE, MODE_FILE);
  bc.SetVector(MI_UV_CUSTOM, {});
  bc.SetInt32(MI_SEQUENCE_TYPE, sequence.type);
  for (std::int32_t kind = 1; kind < 16; ++kind) {
    const MdChannelOptions& options = kMdChannelOptions[kind];
    bc.SetBool(options.enable, true);
    // An id of 0 in the table means that the channel has no such option, so nothing may be written
    // for it.
    if (options.magnitude != 0) bc.SetBool(options.magnitude, true);
    if (options.scale != 0 && kind != 15) bc.SetReal(options.scale, 1.0);
  }
  bc.SetBool(MI_SPEED_MAGNITUDE, false);
  // Both vectors must start out equal, because AxisEdited moves the object by their difference.
  bc.SetVector(MI_AXIS_PREVIOUS, {});
  bc.SetVector(MI_AXIS, {});
  return true;
}

// The holder came from SharedCacheHolder and is not deleted here: this node only detaches from it
// and drops its pointer.
void HXMeshImporter::Free(HostNode) {
  if (cacheHolder != nullptr) DetachFrameCache(*cacheHolder);
  cacheHolder = nullptr;
}

bool HXMeshImporter::Message(HostNode node, std::int32_t type, void* data) {
  switch (type) {
    case HX_MSG_PARAMETERS_CHANGED:
      ParametersChanged(node);
      break;
    case HX_MSG_PARAMETER_EDITED: {
      const auto* edited = static_cast<const HxParameterEditedMessage*>(data);
      if (edited != nullptr && edited->id != nullptr && *edited->id == MI_AXIS) AxisEdited(node);
      break;
    }
    case HX_MSG_SET_PHONG:
      SetPhong(node, true, false, 0.0);
      break;
    case HX_MSG_RENDER_NOTIFICATION: {
      const auto* render = static_cast<const HxRenderNotification*>(data);
      // The start and the end of a render both clear the bookkeeping, so no last frame or sample
      // count carries over from one render to the next. MI_RENDERING is what makes
      // GetVirtualObjects call RenderBookkeeping.
      if (render != nullptr) {
        HostContainer bc = node.Container();
        bc.SetBool(MI_RENDERING, render->start != 0);
        bc.SetInt32(MI_SUBFRAME_LAST, -1);
        bc.SetInt32(MI_SUBFRAME_COUNT, 0);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// Moves the object by the change of the axis, not by its value. Going from 0 to 10 on x moves it
// by 10, and a later edit to 15 moves it by 5. Storing the new axis as the previous one is what
// keeps the next step relative.
void HXMeshImporter::AxisEdited(HostObject op) {
  HostContainer bc = op.Container();
  const HostVector axis = bc.GetVector(MI_AXIS);
  const HostVector previous = bc.GetVector(MI_AXIS_PREVIOUS);
  op.SetPosition(op.GetPosition() + (axis - previous));
  bc.SetVector(MI_AXIS_PREVIOUS, axis);
}

void HXMeshImporter::Rename(HostObject op, HostContainer& bc) {
  const std::string name = MeshSequenceName(sequence.prefix);
  bc.SetText(MI_SEQUENCE_NAME, name);
  op.SetName(name);
}

// Does nothing before a cache is attached; AttachFrameCache later sets it up from the parameters
// of that moment.
void HXMeshImporter::ResetSharedCache() {
  if (cacheHolder != nullptr) ResetFrameCache(cacheHolder->cache, sequence);
}

void HXMeshImporter::ParametersChanged(HostObject op) {
  HostContainer bc = op.Container();
  bool resetCache = false;
  // The scanned range must go into the container at once: CopyPlaybackParameters reads first and
  // last frame back from there and would otherwise replace the new range with the old one.
  if (TakeFrameDigits(bc, kSequenceParameters, sequence)) {
    Rename(op, bc);
    bc.SetInt32(MI_FIRST_FRAME, sequence.firstFrame);
    bc.SetInt32(MI_LAST_FRAME, sequence.lastFrame);
    resetCache = true;
  }

  // Runs after the digit step, so a newly picked file has the last word on digits, range and type.
  // All of them are written back to keep the container and sequence in agreement, since
  // RereadParameters later copies the container over the sequence.
  if (TakePickedFile(bc, kSequenceParameters, sequence, CheckMeshFile, true)) {
    bc.SetInt32(MI_FRAME_DIGITS, sequence.frameDigits);
    Rename(op, bc);
    bc.SetInt32(MI_FIRST_FRAME, sequence.firstFrame);
    bc.SetInt32(MI_LAST_FRAME, sequence.lastFrame);
    bc.SetInt32(MI_SEQUENCE_TYPE, sequence.type);
    resetCache = true;
  }

  const auto loadPercent = static_cast<float>(bc.GetInt32(MI_LOAD_PERCENT, 100));
  if (TakeCacheShape(bc, kSequenceParameters, loadPercent, sequence)) resetCache = true;
  // The cache is set up once every parameter of this message is read: a range or offset
  // sent together with a new mode must shape the new cache.
  CopyPlaybackParameters(bc);
  if (resetCache) ResetSharedCache();
}

// Range, offset, freeze and reverse do not reset the cache by themselves; LoadFrame passes the
// updated sequence with each request for a frame. holdLast has no parameter here and stays 0.
void HXMeshImporter::CopyPlaybackParameters(const HostContainer& bc) {
  sequence.firstFrame = bc.GetInt32(MI_FIRST_FRAME);
  sequence.lastFrame = bc.GetInt32(MI_LAST_FRAME);
  sequence.frameOffset = bc.GetInt32(MI_FRAME_OFFSET);
  sequence.freeze = bc.GetBool(MI_FREEZE) ? 1 : 0;
  sequence.reverse = bc.GetBool(MI_REVERSE) ? 1 : 0;
  sequence.holdLast = 0;
  ReadVectorSource(bc, MI_VELOCITY_SOURCE, MI_VELOCITY_CUSTOM, sources.velocity);
  ReadVectorSource(bc, MI_UV_SOURCE, MI_UV_CUSTOM, sources.uv);
}

// Makes the container the authority: values held only in sequence are overwritten. It runs before
// the cache is attached and before each frame is fetched.
void HXMeshImporter::RereadParameters(const HostContainer& bc) {
  ReadSequenceSetUp(bc, kSequenceParameters, sequence);
  sequence.loadPercent = static_cast<float>(bc.GetInt32(MI_LOAD_PERCENT, 100));
  sequence.type = bc.GetInt32(MI_SEQUENCE_TYPE, SEQ_MESH_BIN);
  CopyPlaybackParameters(bc);
}

Enabling HXMeshImporter::GetDEnabling(HostNode node, std::int32_t id) {
  const HostContainer bc = node.Container();
  const auto answer = [](bool enabled) {
    return enabled ? Enabling::kEnabled : Enabling::kDisabled;
  };
  switch (id) {
    case MI_CORE_FRAMES:
      return answer(bc.GetInt32(MI_CACHE_MODE) == CACHE_CORE_FRAMES);
    case MI_VELOCITY_CUSTOM:
      return answer(bc.GetInt32(MI_VELOCITY_SOURCE) == MODE_CUSTOM);
    case MI_UV_CUSTOM:
      return answer(bc.GetInt32(MI_UV_SOURCE) == MODE_CUSTOM);
    default:
      break;
  }
  if (!IsMdOption(id)) return Enabling::kHostDefault;
  bool isSwitch = false;
  const std::int32_t kind = MdOptionKind(id, isSwitch);
  if (kind == 0) return Enabling::kHostDefault;
  // The options of a channel are open only if the mesh built last was of the MD type and contained
  // that channel. LoadFrame records both facts.
  if (builtType != SEQ_MESH_MD || !builtChannelKinds.test(static_cast<std::size_t>(kind))) {
    return Enabling::kDisabled;
  }
  // The switch itself stays enabled so that a channel turned off can be turned on again; its
  // magnitude and scale options follow the switch.
  return answer(isSwitch || bc.GetBool(kMdChannelOptions[kind].enable, true));
}

// Reports a zero centre and radius, whatever mesh is built. Either pointer may be null.
void HXMeshImporter::GetDimension(HostObject, HostVector* center, HostVector* radius) {
  if (center != nullptr) *center = {};
  if (radius != nullptr) *radius = {};
}

void HXMeshImporter::AttachFrameCache(HostObject op) {
  HostContainer bc = op.Container();
  SharedFrameCache* holder = &SharedCacheHolder(bc, kSequenceParameters);
  cacheHolder = holder;
  // A loaded document or a copy was never told of its parameters: the cache is set up for
  // them, not for the defaults of Init.
  RereadParameters(bc);
  // The qualifier is required: inside the class, the plain name finds the member function, which
  // hides the free one. The sequence has to be filled by now, as it is what the cache is set up
  // from.
  hyxel::AttachFrameCache(*holder, sequence);
}

// Carries the sub-frame state from one call to the next in the container, where LoadFrame reads
// the last frame. ChooseRenderFrame updates the local copy, and only values that changed are
// written back.
void HXMeshImporter::RenderBookkeeping(HostObject op, double tf, std::int32_t frame) {
  HostContainer bc = op.Container();
  SubFrameBookkeeping state{bc.GetInt32(MI_SUBFRAME_LAST, -1), bc.GetInt32(MI_SUBFRAME_COUNT)};
  HostDocument document = op.GetDocument();
  const bool threeSamples =
      GetActiveRenderSettings(document).GetInt32(HX_RENDER_ENGINE) == kThreeSampleRenderEngine;
  const std::int32_t startFrame = document.GetMinTime().GetFrame(document.GetFps());
  ChooseRenderFrame(state, tf, frame, threeSamples, startFrame);
  if (bc.GetInt32(MI_SUBFRAME_LAST, -1) != state.last) bc.SetInt32(MI_SUBFRAME_LAST, state.last);
  if (bc.GetInt32(MI_SUBFRAME_COUNT) != state.count) bc.SetInt32(MI_SUBFRAME_COUNT, state.count);
}

HostObject HXMeshImporter::LoadFrame(HostObject op, double seconds, std::int32_t frame, double tf,
                                     std::int32_t fps) {
  HostContainer bc = op.Container();
  // Must be decided from the frame the time falls in, before the increment below changes frame.
  const bool advance = AdvancesToNextFrame(tf, frame, bc.GetInt32(MI_SUBFRAME_LAST, -1));
  HostObject built;
  const MeshHandle* handle = nullptr;
  if (cacheHolder != nullptr) {
    // Compared before RereadParameters, which copies the new percentage into sequence; after that
    // the change could no longer be seen and the cache would not be reset.
    if (static_cast<float>(bc.GetInt32(MI_LOAD_PERCENT, 100)) != sequence.loadPercent) {
      sequence.loadPercent = static_cast<float>(bc.GetInt32(MI_LOAD_PERCENT, 100));
      ResetSharedCache();
    }
    RereadParameters(bc);
    if (advance) ++frame;
    const CachedFrame* cached = GetFrameAtTime(cacheHolder->cache, sequence, frame);
    // A frame that cannot be supplied leaves handle null. builtType then becomes -1, the channel
    // kinds stay empty, the loaded file name is cleared and no motion is applied.
    handle = cached != nullptr ? cached->mesh() : nullptr;
    built = BuildMeshObject(handle, op, sources, sequence.prefix);
    builtType = handle != nullptr ? handle->Type() : -1;
    builtChannelKinds.reset();
    const MeshRecord record = handle != nullptr ? handle->Record() : MeshRecord();
    // The record is a variant, so get_if gives null for other mesh types, and the pointer it holds
    // is tested as well. Kinds outside 1 to 15 have no entry among the options and are left out.
    if (const auto* md = std::get_if<const MdMeshRecord*>(&record); md != nullptr && *md) {
      for (const MdChannel& channel : (*md)->channels) {
        if (channel.kind > 0 && channel.kind < 16)
          builtChannelKinds.set(static_cast<std::size_t>(channel.kind));
      }
    }
    bc.SetLink(MI_BUILT_OBJECT, built);
    bc.SetFilename(MI_LOADED_FILE, handle != nullptr ? std::string(MeshFilePath(handle)) : "");
  }
  if (built && handle != nullptr && fps > 0) {
    // Measured from the frame actually loaded, so it is negative after an advance. At 25 fps and
    // 0.39 s, frame 9 gives 0.39 - 0.36 = 0.03 s, while an advance to frame 10 gives 0.39 - 0.40 =
    // -0.01 s.
    const double dt = seconds - static_cast<double>(frame) / fps;
    const SubFrameMotion motion{bc.GetReal(MI_SUBFRAME_FACTOR, 1.0), bc.GetReal(MI_SCALE, 1.0),
                                sequence.reverse != 0, sequence.freeze != 0};
    ApplySubFrameMotion(*handle, built, sources.velocity, motion, dt);
  }
  return built;
}

HostObject HXMeshImporter::GetVirtualObjects(HostObject op, HxHierarchyHelp* help) {
  HostDocument document = op.GetDocument();
  if (!document) return HostObject();
  const HostTime time = document.GetTime();
  const std::int32_t fps = document.GetFps();
  const std::int32_t frame = time.GetFrame(fps);
  // A time with a zero denominator is taken as 0 seconds instead of being evaluated.
  const double seconds = time.denominator == 0 ? 0.0 : time.Get();
  const double tf = seconds * fps;

  if (cacheHolder == nullptr) AttachFrameCache(op);
  HostContainer bc = op.Container();
  // Has to come before LoadFrame, which uses the stored last frame to decide whether to advance.
  if (bc.GetBool(MI_RENDERING)) RenderBookkeeping(op, tf, frame);

  // Compares seconds rather than frame numbers, because two sub-frame times within one frame need
  // different motion and so different objects.
  if (op.IsCacheValid(help) && !op.IsDirty(HX_DIRTY_DATA) && lastTime == seconds) {
    return op.GetCache();
  }
  HostObject built = LoadFrame(op, seconds, frame, tf, fps);
  lastTime = seconds;
  // The generator's phong, texture and other plain tags apply to the mesh it built; its own
  // vertex maps and UV tag (variable tags) stay behind, the built object has filled ones.
  if (built) CopyTagsTo(op, built, TagCopyChoice{1, 0}, false);
  return built;
}

}  // namespace hyxel
