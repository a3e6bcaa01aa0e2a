/*
 * Reads an SD file once per document frame for all the animation modifiers below it. The host's
 * request for virtual objects drives UpdateSDFrame, which loads or refreshes the file, reads the
 * current frame and, between whole frames, blends it with the following one from a second stream.
 * The modifiers then fetch records by object index through ObjectFrame and ObjectVertices. A
 * stream serial tells them when the object list may have changed, so that they look up their index
 * again.
 */
#include "source/sd/hxsdreader.h"

#include <atomic>

#include "formats/sd/sd_file.h"
#include "plugin/host_utilities.h"
#include "source/sd/sd_ids.h"

namespace hyxel {

// The range of 0 to 60 is a placeholder until LoadSDFile offers the file's own range.
bool HXSDReader::Init(HostNode node) {
  HostContainer bc = node.Container();
  bc.SetInt32(SDR_FIRST_FRAME, 0);
  bc.SetInt32(SDR_LAST_FRAME, 60);
  bc.SetInt32(SDR_FRAME_OFFSET, 0);
  bc.SetReal(SDR_SCALE, 1.0);
  bc.SetBool(SDR_HOLD_LAST, false);
  bc.SetBool(SDR_FREEZE, false);
  bc.SetBool(SDR_REVERSE, false);
  bc.SetInt32(SDR_CURRENT_FRAME, -1);
  lastFrame.reset();
  lastTime = -1.0;
  return true;
}

void HXSDReader::Free(HostNode) {
  current.reset();
  next.reset();
}

bool HXSDReader::Message(HostNode node, std::int32_t type, void* data) {
  if (type == HX_MSG_BUTTON && data != nullptr) {
    const std::int32_t id = static_cast<const HxButtonMessage*>(data)->id;
    if (id == SDR_BUTTON_A || id == SDR_BUTTON_B) ForwardButton(node, id);
  } else if (type == HX_MSG_PARAMETER_EDITED && data != nullptr) {
    const auto* edited = static_cast<const HxParameterEditedMessage*>(data);
    // Loading at once brings the file's range into the panel as soon as the path is edited,
    // without waiting for the next evaluation.
    if (edited->id != nullptr && *edited->id == SDR_FILE) LoadSDFile(node);
  } else if (type == HX_MSG_PARAMETERS_CHANGED) {
    lastFrame.reset();  // read again with the new settings
  }
  return true;
}

void HXSDReader::GetDimension(HostObject, HostVector* center, HostVector* radius) {
  if (center) *center = HostVector();
  if (radius) *radius = HostVector();
}

// Called for its side effect: the reader makes no geometry, but the frame has to be read before
// the modifiers below ask for it.
HostObject HXSDReader::GetVirtualObjects(HostObject op, HxHierarchyHelp*) {
  UpdateSDFrame(op);
  return HostObject();
}

HXSDReader* HXSDReader::Of(const HostNode& node) {
  if (!node || node.GetType() != kSDReaderId) return nullptr;
  // Nodes of this type are made only by this class's registration; every animation object
  // asks at every evaluation, so the type check stands for a dynamic cast.
  return static_cast<HXSDReader*>(static_cast<NodeData*>(node.PluginInstance()));
}

std::int32_t HXSDReader::LoadedFrameNumber() const {
  return current != nullptr ? current->file->frameNumber : -1;
}

// Gives the blended record when this object has one for the present time, else the record as read.
// The fallback needs a loaded stream and an index inside its object list, which the caller must
// check first.
const SDObjectFrame& HXSDReader::ObjectFrame(std::size_t index) const {
  return index < blended.size() && blended[index] ? blendedFrames[index] : current->frames[index];
}

const std::vector<float>& HXSDReader::ObjectVertices(std::size_t index) const {
  return index < blended.size() && blended[index] ? blendedVertices[index]
                                                  : current->vertices[index];
}

namespace {

// Serials count up from 1 across all readers, so 0 can stand for "none" in a modifier, and moving
// a modifier to another reader cannot match an old serial.
std::uint64_t NextStreamSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

}  // namespace

// Replaces both streams and every cached record. The serial changes even when the path is empty or
// the open fails, so an index found in the old file is not taken as checked.
void HXSDReader::LoadSDFile(HostObject op) {
  current.reset();
  streamSerial = NextStreamSerial();
  next.reset();  // reopened from the new path when next needed
  nextFrameRead.reset();
  blended.clear();
  HostContainer bc = op.Container();
  const std::string path = bc.GetText(SDR_FILE);
  if (path.empty()) return;
  lastFrame.reset();
  lastTime = -1.0;
  std::string error;
  current = OpenSDStream(path, &error);
  if (current == nullptr) {
    // Evaluation tries again each time; the reason shows once per file.
    if (reportedPath != path) PrintConsole("SD reader: %s: %s", path.c_str(), error.c_str());
    reportedPath = path;
    return;
  }
  reportedPath.clear();
  const SDHeader& header = current->file->header;
  TakeFileRange(bc, path, header.firstFrame, header.lastFrame);
  fileFirst = header.firstFrame;
  fileLast = header.lastFrame;
  headerReads = current->headerReads;
  CloseSDFileStream(*current->file);
  // The three lists run parallel to the object list; a false flag means that the record as read is
  // to be used.
  blendedFrames.resize(current->objects.size());
  blendedVertices.resize(current->objects.size());
  blended.assign(current->objects.size(), false);
}

// Returns true when the stream has read new headers since the last call. The caller must then
// rebuild its playback, because the range in the container may have moved.
bool HXSDReader::TakeChangedHeaders(HostObject op) {
  if (current->headerReads == headerReads) return false;
  headerReads = current->headerReads;
  streamSerial = NextStreamSerial();
  blendedFrames.resize(current->objects.size());
  blendedVertices.resize(current->objects.size());
  blended.assign(current->objects.size(), false);
  const SDHeader& header = current->file->header;
  FollowFileRange(op.Container(), {fileFirst, fileLast}, {header.firstFrame, header.lastFrame});
  fileFirst = header.firstFrame;
  fileLast = header.lastFrame;
  return true;
}

void HXSDReader::UpdateSDFrame(HostObject op) {
  const SDEvaluationTime time = EvaluationTimeOf(op.GetDocument());
  HostContainer bc = op.Container();
  // While no stream is open, this tries to load again at each evaluation, so a file that appears
  // later is picked up.
  if (current == nullptr || current->file->path != bc.GetText(SDR_FILE)) LoadSDFile(op);
  if (current == nullptr) {
    bc.SetInt32(SDR_CURRENT_FRAME, -1);
    return;
  }
  std::int32_t shownFrame = -1;  // none: the same time again, or no frame read
  // At an unchanged time the records and blends from the last call still hold and are left alone.
  if (time.seconds != lastTime || !lastFrame) {
    SDPlayback playback = PlaybackOf(bc);
    std::optional<std::int32_t> shown = playback.FileFrame(time.frame);
    if (lastFrame != time.frame) {
      // Outside the range the file is still looked at, so that a rewritten file with another
      // range is seen.
      bool read = shown ? ReadSDStreamFrame(*current, *shown) != 0 : RefreshSDStream(*current) != 0;
      if (read && TakeChangedHeaders(op)) {
        playback = PlaybackOf(bc);
        const std::optional<std::int32_t> moved = playback.FileFrame(time.frame);
        // The new range can point to another file frame. In reverse with offset 0, range 0 to 60
        // maps frame 10 to 50 but 0 to 90 maps it to 80, so the block must be read again.
        if (moved && moved != shown) read = ReadSDStreamFrame(*current, *moved) != 0;
        shown = moved;
        TakeChangedHeaders(op);  // the file may have changed once more
      }
      // Outside the range the stream may still hold the last block read; clearing the flag keeps
      // it from being shown or blended.
      if (!shown) current->loaded = false;
      if (!read) {
        current->loaded = false;
        if (reportedPath != current->file->path) {
          PrintConsole("SD reader: %s: %s", current->file->path.c_str(), current->error.c_str());
        }
        reportedPath = current->file->path;
      }
    }
    // A frame that did not read is not shown.
    if (shown && current->loaded) shownFrame = *shown;
    // Blends belong to one moment in time. With the flags cleared, a whole frame, or one without a
    // successor, uses the records as read.
    blended.assign(current->objects.size(), false);
    if (time.IsBetweenFrames() && current->loaded) {
      if (const auto following = playback.FileFrame(time.frame + 1)) {
        BlendNextFrame(op, *following, time);
      }
    }
    lastFrame = time.frame;
    lastTime = time.seconds;
  }
  bc.SetInt32(SDR_CURRENT_FRAME, shownFrame);
}

void HXSDReader::BlendNextFrame(HostObject op, std::int32_t nextFrame,
                                const SDEvaluationTime& time) {
  // A second stream lets both frames sit in memory together. It is opened the first time a time
  // between frames needs it.
  if (next == nullptr) {
    next = OpenSDStream(op.Container().GetText(SDR_FILE));
    if (next == nullptr) return;
    CloseSDFileStream(*next->file);
    nextFrameRead.reset();
  }
  if (nextFrameRead != nextFrame) {
    // Forgotten before the read, so that a failed read is not taken for the wanted frame next
    // time.
    nextFrameRead.reset();
    if (!ReadSDStreamFrame(*next, nextFrame) || !next->loaded) return;
    nextFrameRead = nextFrame;
  }
  // Seconds past the frame times the rate: 0.01 s at 25 fps gives 0.25, a quarter of the way to
  // the next frame.
  const auto w = static_cast<float>(time.fraction * time.fps);
  const auto lerp = [w](float a, float b) { return a + (b - a) * w; };
  for (std::size_t i = 0; i < current->objects.size() && i < next->objects.size(); ++i) {
    const SDObjectHeader& a = current->objects[i];
    const SDObjectHeader& b = next->objects[i];
    // Only the same object in both frames: the file may have changed since `current` opened.
    if (IsVertexAnimated(a) != IsVertexAnimated(b) || a.vertexCount != b.vertexCount) continue;
    blendedFrames[i] = current->frames[i];
    for (int m = 0; m < 12; ++m) {
      blendedFrames[i].matrix[m] = lerp(current->frames[i].matrix[m], next->frames[i].matrix[m]);
    }
    if (IsVertexAnimated(a)) {
      const std::vector<float>& from = current->vertices[i];
      const std::vector<float>& to = next->vertices[i];
      // Leaves before the flag is set, so the matrix blended just above is not used without its
      // vertices.
      if (from.size() != to.size()) continue;
      std::vector<float>& out = blendedVertices[i];
      out.resize(from.size());
      for (std::size_t v = 0; v < from.size(); ++v) out[v] = lerp(from[v], to[v]);
    }
    // Set last, once matrix and vertices are both complete.
    blended[i] = true;
  }
}

// Passes the button on to the first node below each direct child, provided it is an animation
// modifier. One placed further down the list, or deeper in the tree, does not get the message.
// Each receiver copies this reader's settings before it acts.
void HXSDReader::ForwardButton(HostObject op, std::int32_t button) {
  for (HostNode child = op.GetDown(); child; child = child.GetNext()) {
    HostNode animation = child.GetDown();
    if (animation && animation.GetType() == kSDAnimId) {
      HxButtonMessage message{button};
      animation.SendMessage(HX_MSG_BUTTON, &message);
    }
  }
}

}  // namespace hyxel
