#pragma once
// A document of the reference host: the object tree, materials, shaders and scene hooks
// (each kept below a list head node), time as a rational with a frame rate, the time range,
// the folder and the settings containers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/container.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

class Host;
class Node;
class ParticleSystem;
class View;

struct DocumentOptions {
  std::int32_t fps = 30;
  bool particleSystem = true;  // a document without one stands for a host without the module
  std::string folder;
};

class Document {
 public:
  Document(Host& host, const DocumentOptions& options);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Host& host() const { return host_; }

  // Objects: the top level when `parent` is null; `pred` null inserts first, or use
  // InsertLast.
  void InsertObject(Node* op, Node* parent = nullptr, Node* pred = nullptr);
  void InsertLast(Node* op, Node* parent = nullptr);
  Node* firstObject() const;
  // Every object, depth first with parents before children.
  std::vector<Node*> Objects() const;
  Node* FindObject(const std::string& name) const;

  void InsertMaterial(Node* material, Node* pred = nullptr);
  Node* firstMaterial() const;
  std::vector<Node*> Materials() const;
  void InsertShader(Node* shader);
  std::vector<Node*> Shaders() const;

  Node* FindSceneHook(std::int32_t type) const;
  ParticleSystem* particleSystem() const;

  HxTime time() const { return time_; }
  void SetTime(HxTime time) { time_ = time; }
  // Sets the time to a frame at the document's frame rate.
  void SetFrame(std::int32_t frame) { time_ = {frame, fps_}; }
  std::int32_t fps() const { return fps_; }
  void SetFps(std::int32_t fps) { fps_ = fps; }
  HxTime minTime() const { return minTime_; }
  HxTime maxTime() const { return maxTime_; }
  void SetTimeRange(HxTime minTime, HxTime maxTime);
  void SetMinTime(HxTime time) { minTime_ = time; }
  void SetMaxTime(HxTime time) { maxTime_ = time; }
  // The preview (loop) range; a new document previews its whole time range.
  HxTime previewMinTime() const { return previewMin_; }
  HxTime previewMaxTime() const { return previewMax_; }
  void SetPreviewMinTime(HxTime time) { previewMin_ = time; }
  void SetPreviewMaxTime(HxTime time) { previewMax_ = time; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // How often a plug-in told the host that the document changed.
  std::int32_t changeCount() const { return changeCount_; }
  void NoteChange() { ++changeCount_; }
  const std::string& folder() const { return folder_; }
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  Container& Settings(std::int32_t instance) { return settings_[instance]; }
  // The active render settings: image size, render engine and what the renderer reads.
  Container& renderSettings() { return renderSettings_; }
  // The document's one view: what plug-ins draw into and whose camera renders use.
  View& view() const { return *view_; }

  // Evaluates the document at its time, in the host's order: the animation tracks of every
  // object (when `animation` is set), the dirty checks of every plug-in object, then the
  // generators, then the modifiers (each on the object it sits below, whose dirty flags a
  // dirty modifier shares), all depth first with parents before children; then the dirty
  // flags are cleared.
  bool Execute(bool caches = true, bool animation = true);

 private:
  Node* MakeHead();

  Host& host_;
  Node* objects_;
  Node* materials_;
  Node* shaders_;
  Node* hooks_;
  HxTime time_{0, 1};
  std::int32_t fps_;
  HxTime minTime_{0, 1};
  HxTime maxTime_;
  HxTime previewMin_{0, 1};
  HxTime previewMax_;
  std::string name_ = "Untitled 1";
  std::int32_t changeCount_ = 0;
  std::string folder_;
  std::map<std::int32_t, Container> settings_;
  Container renderSettings_;
  std::unique_ptr<View> view_;
};

}  // namespace hyxel::host
