#pragma once
// The SD reader generator: stands for one SD file in the document. At every evaluation it
// reads the file frame that belongs to the document time (every object's frame record and,
// for vertex-animated objects, its vertices) and, between two frames, blends it with the
// next one. It builds no geometry: the SD animation objects below it read its records.
//
// The frame read from the file is kept apart from the blended output, so evaluating twice
// at one time, or going back to a whole frame, never blends blended values again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/sd/sd_stream.h"
#include "plugin/node_data.h"
#include "source/sd/sd_playback.h"

namespace hyxel {

class HXSDReader : public ObjectData {
 public:
  HXSDReader() = default;

  bool Init(HostNode node) override;
  void Free(HostNode node) override;
  bool Message(HostNode node, std::int32_t type, void* data) override;
  void GetDimension(HostObject op, HostVector* center, HostVector* radius) override;
  HostObject GetVirtualObjects(HostObject op, HxHierarchyHelp* help) override;

  // What the animation objects read. The stream (its object headers) is null while no file
  // is loaded; the records are those of the frame shown, blended between frames.
  const SDStream* CurrentStream() const { return current.get(); }
  bool IsFrameLoaded() const { return current != nullptr && current->loaded; }
  // A number that no file loaded before, by any reader, had: it changes whenever the stream
  // and so its object headers change.
  std::uint64_t StreamSerial() const { return streamSerial; }
  // The number of the frame block read last.
  std::int32_t LoadedFrameNumber() const;
  const SDObjectFrame& ObjectFrame(std::size_t index) const;
  const std::vector<float>& ObjectVertices(std::size_t index) const;

  // The reader object behind a node, or null when it is not one.
  static HXSDReader* Of(const HostNode& node);

 private:
  void LoadSDFile(HostObject op);
  void UpdateSDFrame(HostObject op);
  void BlendNextFrame(HostObject op, std::int32_t nextFrame, const SDEvaluationTime& time);
  void ForwardButton(HostObject op, std::int32_t button);
  // After a read: when the stream read the rewritten file's headers, the animation objects
  // are told (a new serial), the blend buffers follow the new objects and the range follows
  // the file unless the user chose another. True when the headers changed.
  bool TakeChangedHeaders(HostObject op);

  std::unique_ptr<SDStream> current;
  std::uint64_t streamSerial = 0;
  std::uint64_t headerReads = 0;  // the stream's count of header reads the serial stands for
  // The file's range when its headers were taken, to tell a range the user chose.
  std::int32_t fileFirst = 0;
  std::int32_t fileLast = 0;
  std::unique_ptr<SDStream> next;
  std::optional<std::int32_t> nextFrameRead;  // the file frame `next` holds
  // The blended output, by object; an object not blended reads `current`'s records.
  std::vector<SDObjectFrame> blendedFrames;
  std::vector<std::vector<float>> blendedVertices;
  std::vector<bool> blended;
  std::optional<std::int32_t> lastFrame;
  double lastTime = -1.0;
  std::string reportedPath;  // the file whose failure was last shown
};

}  // namespace hyxel
