/*
 * Replays the motion of one named object from an SD file on the object above the modifier.
 * CheckDirty runs first: it notices a new parent or reader, reloads the file, starts a bake that
 * is still pending and marks the modifier dirty when the time has moved. ModifyObject then returns
 * early unless that mark is set; otherwise it takes a record from its own cursor or from the
 * reader and applies it. lastFrame and lastTime link the two, and clearing lastFrame forces a new
 * read. Baking writes the same records as keys and sets baked, which stops matrix playback until
 * the keys are removed.
 */
#include "source/sd/hxsdanim.h"

#include <algorithm>

#include "formats/sd/sd_frame_layout.h"
#include "formats/sd/sd_read.h"
#include "plugin/host_animation.h"
#include "plugin/host_utilities.h"
#include "source/sd/hxsdreader.h"
#include "source/sd/sd_anim_init.h"
#include "source/sd/sd_ids.h"
#include "source/sd/sd_transform.h"

namespace hyxel {

namespace {

// CheckDirty sets this mask and ModifyObject tests the same one, so the two must stay in step.
constexpr std::int32_t kDirtyMatrixAndData = HX_DIRTY_MATRIX | HX_DIRTY_DATA;
// Baking, the final placing after it and key removal all loop over these two tables, nine tracks
// in all, so removal looks at exactly the tracks that baking wrote.
constexpr std::int32_t kKeyedVectors[] = {HX_OBJECT_POSITION, HX_OBJECT_ROTATION, HX_OBJECT_SCALE};
constexpr std::int32_t kKeyedComponents[] = {HX_VECTOR_X, HX_VECTOR_Y, HX_VECTOR_Z};

// The index of the object named `name`: `known` when it still bears the name, else the
// first that does; -1 when none does.
std::int32_t IndexOfName(const std::vector<SDObjectHeader>& objects, const std::string& name,
                         std::int32_t known) {
  // An empty name is what a parent without points leaves in targetName; it must not match an
  // unnamed object of the file.
  if (name.empty()) return -1;
  // Trying the known index first keeps the choice stable among duplicates: with names A, B, B a
  // known index of 2 stays 2, while 0 or -1 gives 1.
  if (known >= 0 && static_cast<std::size_t>(known) < objects.size() &&
      objects[static_cast<std::size_t>(known)].name == name) {
    return known;
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace

// Puts the playback state back to "nothing read" and fills in the settings. No file is opened
// here: that happens when CheckDirty finds a parent or reader other than the ones recorded below,
// or when a parameter changes.
bool HXSDAnim::Init(HostNode node) {
  cursor.reset();
  targetIndex = -1;
  checkedStream = 0;
  lastFrame.reset();
  lastTime = -1.0;
  current = Frame();
  next = Frame();
  baked = false;
  createKeys = false;
  HostContainer bc = node.Container();
  // A pending init carries the importer's choices for the node being created. Without one, the
  // file, range and target settings are left as they are.
  if (SDAnimInit* init = PendingSDAnimInit()) {
    target.Set(init->target);
    createKeys = init->createKeys;
    bc.SetFilename(SDA_FILE, init->path);
    bc.SetInt32(SDA_FIRST_FRAME, init->firstFrame);
    bc.SetInt32(SDA_LAST_FRAME, init->lastFrame);
    bc.SetText(kSDRangeFileId, init->path);  // the importer's range is the file's
    // Hands the new node back to the code that set up the pending init.
    init->animObject = node;
  }
  bc.SetInt32(SDA_FRAME_OFFSET, 0);
  bc.SetReal(SDA_SCALE, 1.0);
  bc.SetBool(SDA_HOLD_LAST, false);
  bc.SetBool(SDA_FREEZE, false);
  bc.SetBool(SDA_REVERSE, false);
  bc.SetInt32(SDA_CURRENT_FRAME, -1);
  UpdateAnimName(node, node.GetUp());
  readerParent.Set(ReaderGrandparent(node));
  return true;
}

void HXSDAnim::Free(HostNode) {
  cursor.reset();
  next = Frame();
}

bool HXSDAnim::Message(HostNode node, std::int32_t type, void* data) {
  if (type == HX_MSG_BUTTON && data != nullptr) {
    const std::int32_t id = static_cast<const HxButtonMessage*>(data)->id;
    if (id == SDA_BAKE_KEYS) {
      // Baking and removal read range, offset and scale from the modifier's own container, so
      // below a reader the reader's values have to be copied there first.
      CopyReaderSettings(node);
      BakeMatrixKeys(node, target.Get());
    } else if (id == SDA_REMOVE_KEYS) {
      CopyReaderSettings(node);
      RemoveKeys(node, target.Get());
    }
  } else if (type == HX_MSG_PARAMETERS_CHANGED) {
    const std::string path = node.Container().GetText(SDA_FILE);
    // An unchanged path keeps the open cursor. Below a reader there is no cursor, so there each
    // parameter change looks the object up in the file again.
    if (cursor == nullptr || cursor->file->path != path) ReloadAnimFile(node);
    lastFrame.reset();  // read again with the new settings
  }
  return true;
}

// Below a reader the reader's settings count, so the modifier's own are greyed out; the two key
// buttons stay usable because they act on this modifier's target.
Enabling HXSDAnim::GetDEnabling(HostNode node, std::int32_t id) {
  if (id == SDA_BAKE_KEYS || id == SDA_REMOVE_KEYS) return Enabling::kHostDefault;
  return ReaderGrandparent(node) ? Enabling::kDisabled : Enabling::kEnabled;
}

void HXSDAnim::GetDimension(HostObject, HostVector* center, HostVector* radius) {
  if (center) *center = HostVector();
  if (radius) *radius = HostVector();
}

HostNode HXSDAnim::ReaderGrandparent(HostNode node) const {
  return ReaderAbove(node.GetUp());
}

// Only the node exactly two levels up counts: reader, then the moved object, then this modifier.
// It takes the parent rather than the modifier so that CheckDirty can pass the one it already has.
HostNode HXSDAnim::ReaderAbove(HostNode parent) {
  HostNode grandparent = parent ? parent.GetUp() : HostNode();
  return grandparent && grandparent.GetType() == kSDReaderId ? grandparent : HostNode();
}

HXSDAnim::ReaderLink HXSDAnim::LinkOf(HostNode readerNode) {
  return {readerNode, HXSDReader::Of(readerNode)};
}

// Uses the reader remembered by the last CheckDirty instead of walking up the tree. A null node in
// the result means that the modifier follows its file alone.
HXSDAnim::ReaderLink HXSDAnim::LinkedReader() const {
  return LinkOf(readerParent.Get());
}

// Records the parent along with the name, so a parent called Cube gives "Cube Animation" and
// CheckDirty sees no change until the modifier moves again.
void HXSDAnim::UpdateAnimName(HostNode node, HostNode newParent) {
  parent.Set(newParent);
  parentSeen = true;
  node.SetName(newParent ? newParent.GetName() + " Animation" : "Hyxel SD Animation");
}

void HXSDAnim::ReportOpenFailure(const std::string& path, const std::string& reason) {
  if (reportedPath == path) return;  // once per file, not at every evaluation
  reportedPath = path;
  ShowMessage("Could not open SD file %s", path.c_str());
  if (!reason.empty()) PrintConsole("SD animation: %s", reason.c_str());
}

// Shares reportedPath with ReportOpenFailure, so a file gets one message for either kind of
// failure until a reload succeeds and clears the path.
void HXSDAnim::ReportReadFailure(const std::string& path, const std::string& reason) {
  if (reportedPath == path) return;
  reportedPath = path;
  ShowMessage("Could not read SD file %s: %s", path.c_str(), reason.c_str());
}

// Forgets all that was learned from the old file, then finds the parent's object in the new one.
// On its own the modifier keeps a cursor; below a reader it keeps only the object's index, as the
// reader supplies the records.
void HXSDAnim::ReloadAnimFile(HostNode node) {
  cursor.reset();
  targetIndex = -1;
  targetName.clear();
  checkedStream = 0;
  HostContainer bc = node.Container();
  const std::string path = bc.GetText(SDA_FILE);
  // Without a path there is neither cursor nor index, and no new bake is ordered, so keys already
  // baked stay.
  if (path.empty()) return;
  lastTime = -1.0;
  lastFrame.reset();
  current.valid = false;
  next = Frame();
  if (baked) createKeys = true;  // bake again from the file now loaded
  std::string error;
  std::unique_ptr<SDFile> file = OpenSDFile(path, false, &error);
  if (file == nullptr) {
    ReportOpenFailure(path, error);
    return;
  }
  HostNode up = parent.Get();
  // Only a parent that is a point object lends its name; for others the name stays empty.
  targetName = up && up.IsInstanceOf(HX_TYPE_POINT_OBJECT) ? up.GetName() : std::string();
  // The cursor takes over the file, whereas in the other branch the file is needed for one lookup
  // and is released on return.
  if (!readerParent.Get()) {
    cursor = OpenSDObjectCursor(std::move(file), targetName, &error);
    if (cursor == nullptr) {
      ReportOpenFailure(path, error);
      return;
    }
    CloseSDFileStream(*cursor->file);
    const SDHeader& header = cursor->file->header;
    TakeFileRange(bc, path, header.firstFrame, header.lastFrame);
    // The header count and range seen now are the baseline from which FollowCursorRange later
    // tells that the file was rewritten.
    cursorHeaderReads = cursor->headerReads;
    cursorRange = {header.firstFrame, header.lastFrame};
  } else {
    targetIndex = FindSDObject(*file, targetName);
    CloseSDFileStream(*file);
  }
  reportedPath.clear();
}

// Below a reader the answer comes from the reader's stream, whose object list may have shrunk
// since the index was found, hence the bounds check. A missing stream or object counts as matrix
// mode.
bool HXSDAnim::IsVertexMode(const ReaderLink& link) const {
  if (HXSDReader* reader = link.reader) {
    const SDStream* stream = reader->CurrentStream();
    return stream != nullptr && targetIndex >= 0 &&
           static_cast<std::size_t>(targetIndex) < stream->objects.size() &&
           IsVertexAnimated(stream->objects[static_cast<std::size_t>(targetIndex)]);
  }
  return cursor != nullptr && cursor->target != nullptr && cursor->target->vertexMode == 1;
}

bool HXSDAnim::IsAnimActive(HostNode node, const ReaderLink& link) const {
  bool freeze = false;
  if (link.node) {
    if (link.reader == nullptr || link.reader->CurrentStream() == nullptr) return false;
    // The reader's freeze switch replaces the modifier's own, which is not looked at below a
    // reader.
    freeze = link.node.Container().GetBool(SDR_FREEZE);
  } else {
    freeze = node.Container().GetBool(SDA_FREEZE);
  }
  // Baked keys hold position, rotation and scale but no points. A baked matrix object is therefore
  // left to its keys, while a vertex object goes on being read from the file.
  return (!baked || IsVertexMode(link)) && !freeze;
}

bool HXSDAnim::IsReadyToBake(const ReaderLink& link) const {
  if (link.node) {
    return link.reader != nullptr && link.reader->CurrentStream() != nullptr && targetIndex >= 0;
  }
  return cursor != nullptr && cursor->target != nullptr;
}

void HXSDAnim::CheckDirty(HostObject op, HostDocument document) {
  bool changed = false;
  HostNode up = op.GetUp();
  // Without parentSeen, a modifier that never had a parent recorded would look the same as one
  // whose recorded parent is null.
  if (!parentSeen || !(up == parent.Get())) {
    UpdateAnimName(op, up);
    ReloadAnimFile(op);
    changed = true;
  }
  HostNode reader = ReaderAbove(up);
  // The reload above still went by the reader held until now. When the reader differs too, the
  // file must be loaded again, because the reader decides between cursor and index.
  if (!(reader == readerParent.Get())) {
    readerParent.Set(reader);
    ReloadAnimFile(op);
    changed = true;
  }
  const ReaderLink link = LinkOf(reader);
  // A bake asked for at creation waits until the file's object is there to read.
  if (createKeys && IsReadyToBake(link)) {
    // Cleared before the bake, so that a bake which fails is not tried again at every evaluation.
    createKeys = false;
    BakeMatrixKeys(op, target.Get());
    changed = true;
  }
  if (IsAnimActive(op, link)) {
    const SDEvaluationTime time = EvaluationTimeOf(document);
    // Between two whole frames the modifier is marked dirty at each check, even when the time is
    // the same as before.
    changed =
        changed || lastFrame != time.frame || lastTime != time.seconds || time.IsBetweenFrames();
  }
  if (changed) op.SetDirty(kDirtyMatrixAndData);
}

bool HXSDAnim::ModifyObject(HostObject modifier, HostDocument document, HostObject op,
                            const HostMatrix& opMatrix, const HostMatrix&, double, std::int32_t,
                            void*) {
  // Below a reader the file is there only once the reader has read it, after the dirty
  // checks: a bake still pending runs here.
  const ReaderLink link = LinkedReader();
  if (createKeys && IsReadyToBake(link)) {
    createKeys = false;
    BakeMatrixKeys(modifier, target.Get());
    // A bake run this late still has to pass the dirty test that follows.
    modifier.SetDirty(kDirtyMatrixAndData);
  }
  if (!modifier.IsDirty(kDirtyMatrixAndData)) return true;
  const SDEvaluationTime time = EvaluationTimeOf(document);
  HostContainer bc = modifier.Container();
  const double s = bc.GetReal(SDA_SCALE, 1.0);
  std::optional<std::int32_t> shown;
  if (IsAnimActive(modifier, link)) {
    if (!link.node) {
      SDPlayback playback = PlaybackOf(bc);
      shown = playback.FileFrame(time.frame);
      // The file is read only when the whole frame changes; times within one frame reuse current
      // and next and differ only in the blend weight.
      if (lastFrame != time.frame) {
        next = Frame();
        // Outside the range the file is still looked at, so that a rewritten file with
        // another range is seen.
        if (!shown && cursor != nullptr && RefreshSDObjectCursor(*cursor)) {
          FollowCursorRange(modifier);
          // The range in the container may just have been moved to fit the rewritten file, so the
          // mapping taken from it has to be built again.
          playback = PlaybackOf(bc);
          shown = playback.FileFrame(time.frame);
        }
        // With no file frame to show, this call only marks current as invalid, so nothing is
        // applied below.
        ReadCursorFrame(modifier, shown, current);
      }
      if (current.valid) {
        // The plain frame goes on first. If the following frame is missing or does not fit, the
        // object keeps this pose; otherwise the blend overwrites it.
        ApplyAnimFrame(IsVertexMode(link), current.record, current.vertices, op, opMatrix, s);
        if (time.IsBetweenFrames()) {
          if (!next.valid) ReadCursorFrame(modifier, playback.FileFrame(time.frame + 1), next);
          if (next.valid) BlendAnimFrame(modifier, op, opMatrix, time);
        }
      } else {
        shown.reset();
      }
    } else {
      HXSDReader* reader = link.reader;
      const SDStream* stream = reader != nullptr ? reader->CurrentStream() : nullptr;
      // The reader's file may have changed since the index was found: once for each stream
      // (or set of headers) the reader has, the object is looked for by its name again.
      if (stream != nullptr && checkedStream != reader->StreamSerial()) {
        targetIndex = IndexOfName(stream->objects, targetName, targetIndex);
        checkedStream = reader->StreamSerial();
      }
      const auto index = static_cast<std::size_t>(targetIndex);
      const bool named = stream != nullptr && targetIndex >= 0 && index < stream->objects.size();
      if (!named || !reader->IsFrameLoaded()) {
        // lastFrame and lastTime are left alone on this way out, so a time not shown yet still
        // counts as changed at the next CheckDirty.
        bc.SetInt32(SDA_CURRENT_FRAME, -1);
        return true;
      }
      ApplyAnimFrame(IsVertexAnimated(stream->objects[index]), reader->ObjectFrame(index),
                     reader->ObjectVertices(index), op, opMatrix, s);
      shown = reader->LoadedFrameNumber();
    }
    lastFrame = time.frame;
    lastTime = time.seconds;
  }
  op.SendMessage(HX_MSG_UPDATE);
  // The panel shows -1 whenever no file frame was applied: outside the range, frozen, baked to
  // keys or after a failed read.
  bc.SetInt32(SDA_CURRENT_FRAME, shown.value_or(-1));
  return true;
}

// Fills frame from the cursor. Validity is dropped first, so each early return leaves a frame that
// the caller will not apply.
void HXSDAnim::ReadCursorFrame(HostNode node, std::optional<std::int32_t> fileFrame, Frame& frame) {
  frame.valid = false;
  if (cursor == nullptr || !fileFrame || node.Container().GetBool(SDA_FREEZE)) return;
  // Read even while the file holds no object of the parent's name: a rewritten file may.
  const bool read = ReadSDObjectCursorFrame(*cursor, *fileFrame, frame.record, frame.vertices);
  // Comes before the failure check because even a failed read may have taken in new headers.
  FollowCursorRange(node);
  if (!read) {
    if (!cursor->opened) {
      ReportOpenFailure(cursor->file->path, cursor->error);
    } else if (cursor->target != nullptr) {
      ReportReadFailure(cursor->file->path, cursor->error);
    }
    return;
  }
  // A read can succeed without loading a record for this object, so validity follows the cursor's
  // loaded flag and not the return value.
  frame.valid = cursor->loaded;
}

// Needs a cursor; both callers check for one. Nothing happens while the count of header reads
// stands still, so edits to the range are not touched on ordinary frames.
void HXSDAnim::FollowCursorRange(HostNode node) {
  if (cursor->headerReads == cursorHeaderReads) return;
  cursorHeaderReads = cursor->headerReads;
  const SDHeader& header = cursor->file->header;
  FollowFileRange(node.Container(), cursorRange, {header.firstFrame, header.lastFrame});
  cursorRange = {header.firstFrame, header.lastFrame};
}

void HXSDAnim::ApplyAnimFrame(bool vertexMode, const SDObjectFrame& record,
                              const std::vector<float>& vertices, HostObject op,
                              const HostMatrix& opMatrix, double s) {
  if (!vertexMode) {
    op.SetMg(SDWorldMatrix(record.matrix, s));
    return;
  }
  // Only an object with the file's vertex count takes its vertices: a point of its own for
  // every vertex of the file.
  std::span<HostVector> points = op.GetPoints();
  // The vertices are a flat list of three floats per point: 8 points need 24 floats, and with any
  // other count the object stays as it is.
  if (points.size() * 3 != vertices.size()) return;
  SetSDWorldPoints(points, vertices, opMatrix, s);
}

void HXSDAnim::BlendAnimFrame(HostNode node, HostObject op, const HostMatrix& opMatrix,
                              const SDEvaluationTime& time) {
  // The fraction is the time past the whole frame in seconds, so multiplying by the rate gives a
  // weight: 0.02 s at 25 fps is 0.5, and values 10 and 20 blend to 15.
  const auto w = static_cast<float>(time.fraction * time.fps);
  const auto lerp = [w](float a, float b) { return a + (b - a) * w; };
  Frame blended;
  // Copied whole so that the fields outside the matrix come from the current frame; only the 12
  // matrix numbers are blended.
  blended.record = current.record;
  for (int m = 0; m < 12; ++m) {
    blended.record.matrix[m] = lerp(current.record.matrix[m], next.record.matrix[m]);
  }
  const bool vertexMode = IsVertexMode(ReaderLink());  // blending is for files followed alone
  if (vertexMode) {
    // The object already shows the unblended current frame and keeps it.
    if (current.vertices.size() != next.vertices.size()) return;
    blended.vertices.resize(current.vertices.size());
    for (std::size_t i = 0; i < current.vertices.size(); ++i) {
      blended.vertices[i] = lerp(current.vertices[i], next.vertices[i]);
    }
  }
  ApplyAnimFrame(vertexMode, blended.record, blended.vertices, op, opMatrix,
                 node.Container().GetReal(SDA_SCALE, 1.0));
}

void HXSDAnim::CopyReaderSettings(HostNode node) {
  HostNode reader = readerParent.Get();
  if (!reader) return;
  HostContainer from = reader.Container();
  HostContainer to = node.Container();
  for (std::int32_t id : {SDR_FIRST_FRAME, SDR_LAST_FRAME, SDR_FRAME_OFFSET}) {
    to.SetInt32(id, from.GetInt32(id));
  }
  to.SetReal(SDA_SCALE, from.GetReal(SDR_SCALE, 1.0));
  for (std::int32_t id : {SDR_HOLD_LAST, SDR_FREEZE, SDR_REVERSE}) to.SetBool(id, from.GetBool(id));
}

// Keys the target at each document frame that has a record in the file. It first settles where the
// records lie, then opens the file separately, checks that it is the one the headers describe, and
// poses and keys the target frame by frame. The early returns leave both the target and the baked
// flag untouched.
void HXSDAnim::BakeMatrixKeys(HostNode node, HostObject targetObject) {
  if (!targetObject) return;
  HostContainer bc = node.Container();
  const SDPlayback playback = PlaybackOf(bc);
  if (playback.last < playback.first) {
    PrintConsole("SD animation: no keys baked: the last frame %d lies before the first %d",
                 playback.last, playback.first);
    return;
  }
  // The file and where the target's record lies in block k.
  const SDStream* stream = nullptr;
  if (const ReaderLink link = LinkedReader(); link.node) {
    stream = link.reader != nullptr ? link.reader->CurrentStream() : nullptr;
    if (stream == nullptr || targetIndex < 0 ||
        static_cast<std::size_t>(targetIndex) >= stream->objects.size()) {
      return;
    }
  } else if (cursor == nullptr || cursor->target == nullptr) {
    return;
  }
  const std::string path = stream != nullptr ? stream->file->path : cursor->file->path;
  std::int64_t recordBefore = 0;
  std::int64_t recordSize = 0;
  if (stream != nullptr) {
    // A block holds one record per object in header order, so the sizes before the target add up
    // to its distance: sizes 60 and 100 ahead of index 2 give 160.
    for (std::int32_t i = 0; i < targetIndex; ++i) {
      recordBefore += stream->objects[static_cast<std::size_t>(i)].frameRecordSize;
    }
    recordSize = stream->objects[static_cast<std::size_t>(targetIndex)].frameRecordSize;
  } else {
    recordSize = cursor->target->frameRecordSize;
  }
  // k counts blocks from 0. In the reader's stream the records start 4 bytes into the block, so
  // with 160 bytes of earlier records the target lies at block start plus 164. The cursor works
  // out the place of its own object itself.
  const auto recordOffset = [&](std::int64_t k) {
    return stream != nullptr ? SDStreamFrameOffset(*stream, k) + 4 + recordBefore
                             : SDObjectFrameOffset(*cursor, k);
  };

  std::string error;
  // A separate file object leaves the stream position of the reader or cursor alone.
  std::unique_ptr<SDFile> file = OpenSDFile(path, false, &error);
  if (file == nullptr || !ReadSDHeader(*file)) {
    ReportOpenFailure(path, file != nullptr ? file->error : error);
    return;
  }
  // The records are found by the headers held: a file rewritten since would give other bytes.
  const FileIdentity& held = stream != nullptr ? stream->headersIdentity : cursor->headersIdentity;
  if (!(file->identity == held)) {
    PrintConsole(
        "SD animation: %s: no keys baked: the file changed since it was last read; "
        "bake again once a frame of it has played",
        path.c_str());
    return;
  }
  targetObject.SetMl(HostMatrix());
  targetObject.SetMg(HostMatrix());
  targetObject.SendMessage(HX_MSG_UPDATE);

  // Only document frames whose file frame lies in the file are keyed: they make one run of
  // at most the file's frame count, so a wide range never costs a pass per frame.
  const std::int64_t fileFirst = file->header.firstFrame;
  const std::int64_t fileLast = file->header.lastFrame;
  std::int64_t from = playback.first, to = playback.last;
  if (playback.reverse) {
    // In reverse, document frame f shows file frame mirror - f. With range 0 to 100, offset 10 and
    // file frames 20 to 60, mirror is 90 and the run becomes 30 to 70, where frame 30 shows 60.
    // The 64-bit sums keep extreme settings from overflowing.
    const std::int64_t mirror = std::int64_t{playback.first} + playback.last - playback.offset;
    from = std::max(from, mirror - fileLast);
    to = std::min(to, mirror - fileFirst);
  } else {
    // Forwards, the offset is added to the file's frames: with the same numbers the run is also 30
    // to 70, but frame 30 shows file frame 20.
    from = std::max(from, fileFirst + playback.offset);
    to = std::min(to, fileLast + playback.offset);
  }
  const std::int32_t fps = node.GetDocument().GetFps();
  const double s = bc.GetReal(SDA_SCALE, 1.0);
  SDObjectFrame record;
  for (std::int64_t f = from; f <= to; ++f) {
    const auto fileFrame = playback.FileFrame(static_cast<std::int32_t>(f));
    if (!fileFrame) continue;
    const std::int64_t k = *fileFrame - fileFirst;
    // k must name a block that exists, whatever the mapping returned, since the offset is computed
    // from it.
    if (k < 0 || k > fileLast - fileFirst) continue;
    const std::int64_t offset = recordOffset(k);
    if (!SeekSDFrameRecord(*file, offset, recordSize) || !ReadSDObjectFrame(*file, record)) {
      PrintConsole("SD animation: %s: frame %d not baked: %s", path.c_str(), *fileFrame,
                   file->error.c_str());
      // One unreadable record leaves a gap in the keys; the other frames are still baked.
      continue;
    }
    // The recording calls below are given no value, so the target has to stand in the frame's pose
    // before they run.
    targetObject.SetMg(SDWorldMatrix(record.matrix, s));
    const HostTime time = HostTime::FromFrame(static_cast<std::int32_t>(f), fps);
    for (std::int32_t id : kKeyedVectors) {
      for (std::int32_t component : kKeyedComponents) {
        if (id == HX_OBJECT_ROTATION) {
          RecordAngleKey(targetObject, id, component, time);
        } else {
          RecordKey(targetObject, id, component, time);
        }
      }
    }
  }
  CloseSDFile(std::move(file));
  // From here IsAnimActive is false for a matrix object, and a later reload of the file orders a
  // new bake.
  baked = true;
  // From now on the keys move the target: put it where they say at the document's time.
  const HostTime now = node.GetDocument().GetTime();
  for (std::int32_t id : kKeyedVectors) {
    for (std::int32_t component : kKeyedComponents) {
      // A track without a curve keeps its present value.
      if (HostCurve curve = HostTrack::Find(targetObject, id, component).GetCurve()) {
        SetParameterComponent(targetObject, id, component, curve.Evaluate(now));
      }
    }
  }
}

// Deletes keys in the current range from the nine tracks and gives the motion back to the file.
// Keys of the user's own at whole frames in that range go too; if the range was narrowed after
// baking, keys outside it stay.
void HXSDAnim::RemoveKeys(HostNode node, HostObject targetObject) {
  if (!targetObject) return;
  HostContainer bc = node.Container();
  const std::int32_t first = bc.GetInt32(SDA_FIRST_FRAME);
  const std::int32_t last = bc.GetInt32(SDA_LAST_FRAME);
  const std::int32_t fps = node.GetDocument().GetFps();
  for (std::int32_t id : kKeyedVectors) {
    for (std::int32_t component : kKeyedComponents) {
      HostCurve curve = HostTrack::Find(targetObject, id, component).GetCurve();
      if (!curve) continue;
      // The keys at whole frames of the range, found from the keys rather than by trying
      // every frame of a range that may be wide.
      for (std::int32_t i = curve.GetKeyCount() - 1; i >= 0; --i) {
        HostTime time;
        if (!curve.GetKey(i, &time, nullptr) || fps <= 0) continue;
        const std::int64_t frame = time.GetFrame(fps);
        // A key at frame 12.5 counts as frame 12 here, but looking up the exact time of frame 12
        // does not return it, so it is kept.
        if (frame >= first && frame <= last &&
            curve.FindKey(HostTime::FromFrame(static_cast<std::int32_t>(frame), fps)) == i) {
          curve.DeleteKey(i);
        }
      }
    }
  }
  baked = false;
  targetObject.SetMl(HostMatrix());
}

}  // namespace hyxel
