#pragma once
// The reference host: a headless stand-in for the host application. It loads a plug-in
// library, drives its entry through the start-up order, keeps what registered, owns every
// node and document, captures the console and the message box, and hands the library the
// interface table through which the library reaches all of this.
//
// One Host is active per process (the table's calls reach it through Host::Current()).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dialog.h"
#include "host/document.h"
#include "host/node.h"
#include "host/plugin_library.h"
#include "host/registered_plugin.h"
#include "host/resources.h"
#include "host/storage_pool.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

// The entry's answers during start-up (0 where a step did not run).
struct StartupAnswers {
  std::int32_t systemInit = 0;
  std::int32_t loadResource = 0;
  std::int32_t init = 0;
  std::int32_t started = 0;
};

struct MessageBoxRecord {
  std::string text;
  std::int32_t style = 0;
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* Current();
  // Storage freed polygon objects and tags left behind, for the next resize.
  StoragePool& storage() { return storage_; }

  // Opens the library and runs system init (the table and the library's folder), the
  // resource message, init and the start-up message. Answers false when the library does
  // not open or system init fails (nothing more runs then), or when the resource message or
  // init fails; errors() says why, naming the file.
  bool Start(const std::string& libraryPath);
  // Opens the library without calling it (to drive the entry by hand).
  bool Open(const std::string& libraryPath);
  std::int32_t CallMain(std::int32_t action, void* first, void* second, void* third);
  // Frees every document and node, the command instances, then ends and unloads the
  // library. The destructor does this too.
  void Stop();

  const HxHostInterface* table() const;
  const StartupAnswers& answers() const { return answers_; }
  const std::vector<std::string>& errors() const { return errors_; }
  void AddError(std::string error) { errors_.push_back(std::move(error)); }
  const PluginLibrary* library() const { return library_.get(); }

  // Registration.
  bool Register(const HxPluginRegistration& registration);
  const std::vector<std::unique_ptr<RegisteredPlugin>>& plugins() const { return plugins_; }
  const RegisteredPlugin* FindPlugin(std::int32_t id) const;
  // Runs a command plug-in on the active document.
  bool ExecuteCommand(std::int32_t id);
  // Reopens the dialog of a command plug-in from a saved layout (its restore_layout).
  bool RestoreLayout(std::int32_t id);

  // The plug-ins' dialogs, and the scripts that play the user in modal ones.
  Dialogs& dialogs() { return dialogs_; }

  // Resources of the library's folder (loaded by the resource message).
  Resource* LoadResource(const std::string& libraryFolder);
  void FreeResource(Resource* resource);
  const Resource* resource() const;
  // The parameters of a description resource; null when the resource has no such one.
  const std::vector<ResourceEntry>* FindDescription(const std::string& name) const;

  // Console and modal message box, as a user would have seen them.
  void PrintLine(std::string text);
  void ShowMessageBox(std::string text, std::int32_t style);
  const std::vector<std::string>& consoleLines() const { return console_; }
  const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
  void ClearMessages();
  // Also write console lines to standard output.
  void SetEchoConsole(bool echo) { echoConsole_ = echo; }

  // Documents; the first one made becomes the active one.
  Document& NewDocument(const DocumentOptions& options = {});
  Document* activeDocument() const { return active_; }
  void SetActiveDocument(Document* document) { active_ = document; }
  void FreeDocument(Document* document);

  // Nodes. Alloc makes a node of a host type or of a registered plug-in (through its
  // allocator, then Init); null for anything else or when the plug-in refuses.
  Node* Alloc(std::int32_t type);
  // A node of any type that only the host itself makes (list heads, scene hooks).
  Node* AllocHostNode(std::int32_t type);
  void Free(Node* node);
  Node* Copy(Node* node);
  bool Owns(const Node* node) const { return nodes_.count(const_cast<Node*>(node)) != 0; }
  // Places `node` below `parent` after `pred` (null: first), taking it from where it was.
  void Insert(Node* node, Node* parent, Node* pred);
  void InsertLast(Node* node, Node* parent);
  void Remove(Node* node);
  Node* MakeTag(Node* op, std::int32_t type, Node* pred);
  // Puts a tag node (taken from where it was) on `op` after `pred` (null: first).
  void AttachTag(Node* op, Node* tag, Node* pred);
  // Makes `cache` the generated object of `op` (freeing the previous one).
  void SetCache(Node* op, Node* cache);

  // Runs the node graph of a graph tag; false for any other node.
  bool ExecuteGraph(Node* tag);

  // Plug-in operations of a node (host defaults when it has none).
  bool SendMessage(Node* node, std::int32_t type, void* data = nullptr);
  bool IsEnabled(Node* node, std::int32_t id);
  // The sub-surface shader a shader asks the renderer to run (null for none, also for a
  // shader whose record has no such slot).
  Node* SubsurfaceShader(Node* shader);

  // The machine the host runs on: its version type and a render server's folder.
  void SetVersionType(std::int32_t type) { versionType_ = type; }
  std::int32_t versionType() const { return versionType_; }
  void SetRenderPath(std::optional<std::string> path) { renderPath_ = std::move(path); }
  const std::optional<std::string>& renderPath() const { return renderPath_; }
  // Alloc refuses nodes of this type from now on (0: none), as a host out of memory would.
  void RefuseAllocation(std::int32_t type) { refusedType_ = type; }
  // Whether the host offers the particle system library.
  void SetParticleLibraryAvailable(bool available) { particleLibrary_ = available; }
  bool particleLibraryAvailable() const { return particleLibrary_; }
  // The particle library's table as this host answers it. Tests cut its size to that of an
  // older host's table, which lacks the calls past it; the plug-in sees the cut at once.
  void SetParticleServiceSize(std::int32_t size) { particleService_.size = size; }
  const HxParticleService& particleService() const { return particleService_; }
  // The default name texts of the host, by code.
  std::string DefaultName(std::int32_t code) const;

 private:
  void Unlink(Node* node);
  void SetDocument(Node* node, Document* document);
  void FreeTree(Node* node);
  void DestroyInstance(Node* node);

  std::unique_ptr<PluginLibrary> library_;
  StartupAnswers answers_;
  std::vector<std::string> errors_;
  std::vector<std::unique_ptr<RegisteredPlugin>> plugins_;
  std::unique_ptr<Resource> resource_;
  std::string libraryFolder_;
  std::vector<std::string> console_;
  std::vector<MessageBoxRecord> messageBoxes_;
  bool echoConsole_ = false;
  std::vector<std::unique_ptr<Document>> documents_;
  Document* active_ = nullptr;
  std::unordered_map<Node*, std::unique_ptr<Node>> nodes_;
  std::int32_t versionType_ = 0;
  std::optional<std::string> renderPath_;
  bool particleLibrary_ = true;
  HxParticleService particleService_;
  std::int32_t refusedType_ = 0;
  bool started_ = false;  // system init succeeded, so the end is due
  Dialogs dialogs_{*this};
  StoragePool storage_;
};

}  // namespace hyxel::host
