#pragma once
// The SD animation modifier: moves the object above it as the object of an SD file with the
// same name. In "matrix" mode it sets the object's global matrix from the file's record; in
// "vertex" mode it keeps the object's matrix and moves its points onto the file's world
// vertices. Below an SD reader (its grandparent) it takes the reader's current, already
// blended records; on its own it follows the file through a cursor and blends itself. It can
// bake the file's motion into keys on its target and remove them again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/sd/sd_object_cursor.h"
#include "plugin/node_data.h"
#include "plugin/weak_node.h"
#include "source/sd/sd_playback.h"

namespace hyxel {

class HXSDReader;

class HXSDAnim : public ObjectData {
 public:
  HXSDAnim() = default;

  bool Init(HostNode node) override;
  void Free(HostNode node) override;
  bool Message(HostNode node, std::int32_t type, void* data) override;
  Enabling GetDEnabling(HostNode node, std::int32_t id) override;
  void GetDimension(HostObject op, HostVector* center, HostVector* radius) override;
  bool ModifyObject(HostObject modifier, HostDocument document, HostObject op,
                    const HostMatrix& opMatrix, const HostMatrix& modifierMatrix,
                    double levelOfDetail, std::int32_t flags, void* thread) override;
  void CheckDirty(HostObject op, HostDocument document) override;

 private:
  // A frame of the target: its record and, in vertex mode, its vertices.
  struct Frame {
    SDObjectFrame record;
    std::vector<float> vertices;
    bool valid = false;
  };

  // The reader grandparent held, and its plug-in object: looked up once per call.
  struct ReaderLink {
    HostNode node;
    HXSDReader* reader = nullptr;
  };

  void UpdateAnimName(HostNode node, HostNode parent);
  HostNode ReaderGrandparent(HostNode node) const;
  static HostNode ReaderAbove(HostNode parent);
  ReaderLink LinkedReader() const;
  static ReaderLink LinkOf(HostNode readerNode);
  void ReloadAnimFile(HostNode node);
  bool IsVertexMode(const ReaderLink& link) const;
  bool IsAnimActive(HostNode node, const ReaderLink& link) const;
  bool IsReadyToBake(const ReaderLink& link) const;
  void ReadCursorFrame(HostNode node, std::optional<std::int32_t> fileFrame, Frame& frame);
  void ApplyAnimFrame(bool vertexMode, const SDObjectFrame& record,
                      const std::vector<float>& vertices, HostObject op, const HostMatrix& opMatrix,
                      double s);
  void BlendAnimFrame(HostNode node, HostObject op, const HostMatrix& opMatrix,
                      const SDEvaluationTime& time);
  void CopyReaderSettings(HostNode node);
  void BakeMatrixKeys(HostNode node, HostObject target);
  void RemoveKeys(HostNode node, HostObject target);
  void ReportOpenFailure(const std::string& path, const std::string& reason);
  void ReportReadFailure(const std::string& path, const std::string& reason);
  // After the cursor read the rewritten file's headers: the range follows the file unless
  // the user chose another.
  void FollowCursorRange(HostNode node);

  std::unique_ptr<SDObjectCursor> cursor;
  std::uint64_t cursorHeaderReads = 0;  // the cursor's count of header reads seen
  SDFileRange cursorRange;              // the file's range when its headers were seen
  WeakNode readerParent;
  WeakNode parent;
  bool parentSeen = false;  // `parent` was set (a null parent is a parent too)
  WeakNode target;
  std::int32_t targetIndex = -1;
  std::string targetName;  // the parent's name the file object was found by
  // The reader's stream in which object `targetIndex` was seen to bear `targetName`; 0: none.
  std::uint64_t checkedStream = 0;
  std::optional<std::int32_t> lastFrame;
  double lastTime = -1.0;
  Frame current;
  Frame next;
  bool createKeys = false;
  bool baked = false;
  std::string reportedPath;  // the file whose open failure was shown last
};

}  // namespace hyxel
