// The reference host: library start and stop, registrations, nodes, messages, console.

#include "host/host.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <utility>

#include "host/animation.h"
#include "host/class_slots.h"
#include "host/graph.h"
#include "host/interface_table.h"
#include "host/objects.h"
#include "host/particle_system.h"

namespace hyxel::host {

namespace {

// The most recently constructed Host, borrowed rather than owned. It is null before the first Host
// exists and after the one it names is destroyed.
Host* current = nullptr;

// Host types that Alloc makes as plain nodes.
const std::set<std::int32_t>& HostTypes() {
  // Built on the first call. Alloc consults it only when no plug-in has registered the type, and
  // answers null for a type found in neither place; AllocHostNode makes no such check.
  static const std::set<std::int32_t> types = {HX_TYPE_POLYGON,
                                               HX_TYPE_LIGHT,
                                               HX_TYPE_CAMERA,
                                               HX_TYPE_EMITTER,
                                               HX_TYPE_NULL,
                                               HX_TYPE_RENDER_INSTANCE,
                                               5159,
                                               5160,
                                               5164,
                                               HX_TYPE_MATERIAL,
                                               HX_TYPE_TAG_POINT,
                                               HX_TYPE_TAG_POLYGON,
                                               HX_TYPE_TAG_PHONG,
                                               HX_TYPE_TAG_TEXTURE,
                                               HX_TYPE_TAG_PARTICLE,
                                               HX_TYPE_TAG_UVW,
                                               HX_TYPE_TAG_VERTEX_MAP,
                                               HX_TYPE_TAG_GRAPH,
                                               HX_TYPE_GRAPH_SINK};
  return types;
}

// The particle system whose hook a group sits below.
ParticleSystem* SystemAbove(Node* node) {
  // The walk starts at the node itself and stops at the nearest node that carries a particle
  // system, so it needs the parent links to be intact.
  for (Node* n = node; n != nullptr; n = n->up()) {
    if (n->particles() != nullptr) return n->particles();
  }
  return nullptr;
}

// The particles of a group and of the groups below it lose their group.
void ForgetGroups(ParticleSystem& system, Node* group) {
  // Goes down through the child links, so it has to run before FreeTree takes the group's subtree
  // apart.
  system.ForgetGroup(group);
  for (Node* child = group->down(); child != nullptr; child = child->next()) {
    ForgetGroups(system, child);
  }
}

}  // namespace

// RecordRefusal relies on the "unknown" answer to reject a registration, so adding a case here
// also makes that kind acceptable to Register.
const char* PluginKindName(std::int32_t kind) {
  switch (kind) {
    case HX_PLUGIN_OBJECT:
      return "object";
    case HX_PLUGIN_COMMAND:
      return "command";
    case HX_PLUGIN_OPERATOR:
      return "operator";
    case HX_PLUGIN_MATERIAL:
      return "material";
    case HX_PLUGIN_SHADER:
      return "shader";
    case HX_PLUGIN_TAG:
      return "tag";
    default:
      return "unknown";
  }
}

// The particle table is held by value, so SetParticleServiceSize changes the size this host
// reports and not the shared table.
Host::Host() : particleService_(ParticleServiceTable()) {
  current = this;
}

Host::~Host() {
  // Stop comes before `current` is cleared because the library's free, destroy and end routines
  // may still call the table, which finds the host through Current().
  Stop();
  if (current == this) current = nullptr;
}

Host* Host::Current() {
  return current;
}

const HxHostInterface* Host::table() const {
  return &InterfaceTable();
}

// On failure `library_` stays null, and CallMain then answers HX_ENTRY_UNHANDLED without calling
// anything.
bool Host::Open(const std::string& libraryPath) {
  std::string error;
  library_ = PluginLibrary::Open(libraryPath, error);
  if (!library_) {
    AddError(error);
    return false;
  }
  libraryFolder_ = library_->folder();
  return true;
}

std::int32_t Host::CallMain(std::int32_t action, void* first, void* second, void* third) {
  if (!library_) return HX_ENTRY_UNHANDLED;
  const std::int32_t answer = library_->Main(action, first, second, third);
  // Noted here rather than in Start, so that an entry driven by hand after Open also gets its
  // HX_ACTION_END from Stop.
  if (action == HX_ACTION_SYSTEM_INIT && answer == HX_ENTRY_DONE) started_ = true;
  return answer;
}

bool Host::Start(const std::string& libraryPath) {
  if (!Open(libraryPath)) return false;
  // The message id travels inside the first pointer argument itself; it is a number, not an
  // address to read through.
  const auto message = [this](std::int32_t id) {
    return CallMain(HX_ACTION_MESSAGE, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)),
                    nullptr, nullptr);
  };
  // The folder is passed as a pointer into `libraryFolder_`, so the text stays valid after this
  // call as long as that member is not changed.
  answers_.systemInit = CallMain(HX_ACTION_SYSTEM_INIT, const_cast<HxHostInterface*>(table()),
                                 nullptr, const_cast<char*>(libraryFolder_.c_str()));
  if (answers_.systemInit != HX_ENTRY_DONE) {
    AddError(library_->path() + ": refused the host interface (answer " +
             std::to_string(answers_.systemInit) + ")");
    return false;
  }
  // The order goes on after a failed step, as the library would see it in the application;
  // the first error names what went wrong.
  answers_.loadResource = message(HX_MESSAGE_LOAD_RESOURCE);
  if (answers_.loadResource != HX_ENTRY_DONE && errors_.empty()) {
    AddError(libraryFolder_ + "/res: the resource did not load");
  }
  answers_.init = CallMain(HX_ACTION_INIT, nullptr, nullptr, nullptr);
  if (answers_.init != HX_ENTRY_DONE && errors_.empty()) {
    AddError(library_->path() + ": the start routine failed");
  }
  // This answer is only recorded; the result of Start depends on the resource message and init.
  answers_.started = message(HX_MESSAGE_STARTED);
  return answers_.loadResource == HX_ENTRY_DONE && answers_.init == HX_ENTRY_DONE;
}

// The order matters: freeing nodes and command instances calls functions inside the library
// through the class records, so the records and the library go last. Free removes a whole tree
// from `nodes_`, which is why the loop takes a fresh begin() each time. A second call finds the
// containers empty and the library gone.
void Host::Stop() {
  active_ = nullptr;
  while (!documents_.empty()) documents_.pop_back();  // each frees its nodes

  while (!nodes_.empty()) Free(nodes_.begin()->first);
  for (auto& plugin : plugins_) {
    if (plugin->commandInstance != nullptr && plugin->commandClass->destroy != nullptr) {
      plugin->commandClass->destroy(plugin->commandInstance);
    }
    plugin->commandInstance = nullptr;
  }
  dialogs_.DetachAll();  // a dialog of a freed command must not be called again
  // The end is sent only when system init succeeded, and while the plug-in records and the
  // resource still exist.
  if (library_ && started_) library_->Main(HX_ACTION_END, nullptr, nullptr, nullptr);
  started_ = false;
  plugins_.clear();
  resource_.reset();
  library_.reset();
}

namespace {

// A host-owned copy of a class record: the slots the library's record holds, the later ones
// null (the host's default).
template <class Record>
Record CopyRecord(const Record& record) {
  // Starts zeroed, so slots beyond the library's record read as null. If the record says 40 bytes
  // and this host's type has 64, 40 are copied and the last 24 stay zero. A negative size copies
  // nothing, and a larger record is cut to the host's type.
  Record copy{};
  const auto held = std::min(static_cast<std::size_t>(std::max(record.size, 0)), sizeof(Record));
  std::memcpy(static_cast<void*>(&copy), &record, held);
  // The copy states the bytes really held, so later size checks on a slot agree with what was
  // copied.
  copy.size = static_cast<std::int32_t>(held);
  return copy;
}

// Why a registration record cannot be taken, or "" when it can. Nothing past `size` is read.
std::string RecordRefusal(const HxPluginRegistration& r) {
  // This test has to come first: `kind` and the other fields may be read only once the record is
  // known to reach as far as `command_instance`.
  if (!HX_RECORD_HOLDS(&r, HxPluginRegistration, command_instance) ||
      std::string(PluginKindName(r.kind)) == "unknown") {
    return "the registration record is not one this host knows";
  }
  if (r.kind == HX_PLUGIN_COMMAND) {
    if (r.command_class == nullptr || r.command_instance == nullptr) return "no command instance";
    if (!HX_RECORD_HOLDS(r.command_class, HxCommandClass, destroy)) {
      return "the command class record is not one this host knows";
    }
  } else if (r.node_class == nullptr || !HX_RECORD_HOLDS(r.node_class, HxNodeClass, destroy) ||
             r.node_class->allocate == nullptr || r.node_class->destroy == nullptr) {
    // The same text covers a missing class record, one too short to hold `destroy`, and a null
    // `allocate` or `destroy`. DestroyInstance calls `destroy` without a null check and depends on
    // this.
    return "no allocator";
  }
  return {};
}

}  // namespace

// Builds the whole plug-in first and adds it to `plugins_` only when no check has refused it, so a
// refusal leaves the list as it was. The class record is copied, so the library need not keep its
// own alive.
bool Host::Register(const HxPluginRegistration& r) {
  std::string refusal = RecordRefusal(r);
  auto plugin = std::make_unique<RegisteredPlugin>();
  if (refusal.empty()) {
    plugin->kind = r.kind;
    plugin->id = r.id;
    plugin->name = r.name ? r.name : "";
    plugin->info = r.info;
    plugin->description = r.description ? r.description : "";
    plugin->help = r.help ? r.help : "";
    // Ownership passes here, before the ID, name and description checks, so a refusal by one of
    // those releases the bitmap together with `plugin`.
    plugin->icon.reset(reinterpret_cast<Bitmap*>(r.icon));  // the host takes the bitmap
    plugin->diskLevel = r.disk_level;
    plugin->operatorClass = r.operator_class;
    plugin->operatorGroup = r.operator_group;
    plugin->owner = r.owner;
    if (r.kind == HX_PLUGIN_COMMAND) {
      plugin->commandRecord = CopyRecord(*r.command_class);
      // Points into the same heap object, which does not move when `plugins_` grows, so the
      // pointer holds until the plug-in is dropped.
      plugin->commandClass = &plugin->commandRecord;
      plugin->commandInstance = r.command_instance;
    } else {
      plugin->nodeRecord = CopyRecord(*r.node_class);
      plugin->nodeClass = &plugin->nodeRecord;
    }
    // The first registration of an ID wins and stays untouched; FindPlugin can therefore stop at
    // its first match.
    if (FindPlugin(r.id) != nullptr) {
      refusal = "the ID is registered already";
    } else if (plugin->name.empty()) {
      refusal = "it has no name";
    }
  }
  if (refusal.empty() && !plugin->description.empty()) {
    // The lookup needs the resource to be loaded already. The parameters are copied into the
    // plug-in, so freeing or replacing the resource later does not affect them.
    if (const auto* parameters = FindDescription(plugin->description)) {
      plugin->parameters = *parameters;
    } else {
      refusal = "its description " + libraryFolder_ + "/res/description/" + plugin->description +
                ".txt is missing";
    }
  }
  if (!refusal.empty()) {
    // A record too short to hold its ID is reported as plug-in 0 instead of being read past its
    // end.
    const std::int32_t id = HX_RECORD_HOLDS(&r, HxPluginRegistration, id) ? r.id : 0;
    AddError("plug-in " + std::to_string(id) + " not registered: " + refusal);
    // A refused command instance is still the host's to free.
    if (HX_RECORD_HOLDS(&r, HxPluginRegistration, command_instance) &&
        r.kind == HX_PLUGIN_COMMAND && r.command_instance && r.command_class &&
        HX_RECORD_HOLDS(r.command_class, HxCommandClass, destroy) && r.command_class->destroy) {
      r.command_class->destroy(r.command_instance);
    }
    return false;
  }
  plugins_.push_back(std::move(plugin));
  return true;
}

// The answer points into the current resource and is valid only until LoadResource replaces it or
// FreeResource drops it.
const std::vector<ResourceEntry>* Host::FindDescription(const std::string& name) const {
  if (!resource_) return nullptr;
  auto it = resource_->descriptions.find(name);
  return it == resource_->descriptions.end() ? nullptr : &it->second;
}

// The returned pointer stays valid until Stop clears the list; nodes keep it in `plugin_` for
// their whole life.
const RegisteredPlugin* Host::FindPlugin(std::int32_t id) const {
  for (const auto& plugin : plugins_) {
    if (plugin->id == id) return plugin.get();
  }
  return nullptr;
}

bool Host::ExecuteCommand(std::int32_t id) {
  const RegisteredPlugin* plugin = FindPlugin(id);
  // The kind is tested before `commandClass` is used, because Register sets that pointer only for
  // commands. With no active document the command receives a null one.
  if (plugin == nullptr || plugin->kind != HX_PLUGIN_COMMAND || !plugin->commandClass->execute) {
    return false;
  }
  return plugin->commandClass->execute(plugin->commandInstance,
                                       reinterpret_cast<HxDocument*>(active_)) != 0;
}

bool Host::RestoreLayout(std::int32_t id) {
  const RegisteredPlugin* plugin = FindPlugin(id);
  if (plugin == nullptr || plugin->kind != HX_PLUGIN_COMMAND ||
      !plugin->commandClass->restore_layout) {
    return false;
  }
  // The record lives on the stack, so it is valid for the plug-in only during this call.
  HxLayoutRestore layout{sizeof(HxLayoutRestore), id};
  return plugin->commandClass->restore_layout(plugin->commandInstance, &layout) != 0;
}

// A failed load keeps the resource that was there before; a successful one replaces it, and
// pointers into the old one become invalid.
Resource* Host::LoadResource(const std::string& libraryFolder) {
  std::string error;
  auto loaded = hyxel::host::LoadResource(libraryFolder, error);
  if (!loaded) {
    AddError(error);
    return nullptr;
  }
  resource_ = std::make_unique<Resource>(std::move(*loaded));
  return resource_.get();
}

void Host::FreeResource(Resource* resource) {
  // Pointers are only compared, so one that does not name the current resource is ignored.
  if (resource != nullptr && resource == resource_.get()) resource_.reset();
}

const Resource* Host::resource() const {
  return resource_.get();
}

void Host::PrintLine(std::string text) {
  // Echoed before the push, which moves the text away.
  if (echoConsole_) std::cout << text << "\n";
  console_.push_back(std::move(text));
}

void Host::ShowMessageBox(std::string text, std::int32_t style) {
  messageBoxes_.push_back({std::move(text), style});
}

void Host::ClearMessages() {
  console_.clear();
  messageBoxes_.clear();
}

// Documents are held by pointer, so the reference survives later additions. A new document also
// becomes active when the previous active one was freed.
Document& Host::NewDocument(const DocumentOptions& options) {
  documents_.push_back(std::make_unique<Document>(*this, options));
  if (active_ == nullptr) active_ = documents_.back().get();
  return *documents_.back();
}

void Host::FreeDocument(Document* document) {
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (it->get() == document) {
      // Cleared before the document is destroyed, so code running during its destruction does not
      // find it as active. No other document takes its place here.
      if (active_ == document) active_ = nullptr;
      documents_.erase(it);
      return;
    }
  }
}

Node* Host::Alloc(std::int32_t type) {
  // Zero means no refusal is set, hence the test on `type` before the comparison.
  if (type != 0 && type == refusedType_) return nullptr;
  const RegisteredPlugin* plugin = FindPlugin(type);
  if (plugin != nullptr && plugin->kind == HX_PLUGIN_COMMAND) return nullptr;
  if (plugin == nullptr && HostTypes().count(type) == 0) return nullptr;
  Node* node = AllocHostNode(type);
  node->plugin_ = plugin;
  // Defaults are set before the plug-in's init, so that init sees them and can change them.
  SetObjectDefaults(*node);
  if (plugin != nullptr) {
    const HxNodeClass* cls = plugin->nodeClass;
    // The instance is stored in the node before init runs. If init answers 0, Free finds it there
    // and calls the class's free and destroy; if allocate gave null, DestroyInstance skips both. A
    // class without init counts as ready.
    node->instance_ = cls->allocate(cls->class_data);
    if (node->instance_ == nullptr ||
        (cls->init && cls->init(node->instance_, reinterpret_cast<HxNode*>(node)) == 0)) {
      Free(node);
      return nullptr;
    }
  }
  return node;
}

// The map entry is the node's only owner: links between nodes own nothing, and erasing the entry
// deletes the node.
Node* Host::AllocHostNode(std::int32_t type) {
  auto owned = std::make_unique<Node>(type);
  Node* node = owned.get();
  nodes_.emplace(node, std::move(owned));
  return node;
}

void Host::DestroyInstance(Node* node) {
  if (node->instance_ == nullptr) return;
  const HxNodeClass* cls = node->plugin_->nodeClass;
  // The node gives up the instance before the callbacks run, so a callback that leads back here
  // for the same node finds null and does not free it twice.
  void* instance = std::exchange(node->instance_, nullptr);
  if (cls->free) cls->free(instance, reinterpret_cast<HxNode*>(node));
  cls->destroy(instance);
}

// Expects a node that is already unlinked. Its instance goes first, while children, tags and cache
// are still attached for the class's free to see. Each loop ends because Unlink advances the
// first-child or first-tag link.
void Host::FreeTree(Node* node) {
  DestroyInstance(node);
  while (Node* child = node->firstChild_) {
    Unlink(child);
    FreeTree(child);
  }
  while (Node* tag = node->firstTag_) {
    Unlink(tag);
    FreeTree(tag);
  }
  if (Node* cache = node->cache_) {
    Unlink(cache);
    FreeTree(cache);
  }
  storage_.Keep(node->points_);
  storage_.Keep(node->polygons_);
  storage_.Keep(node->tagData_);
  nodes_.erase(node);  // the container goes with it, releasing what it shared
}

void Host::Free(Node* node) {
  // The ownership test looks up the address without reading the node, so it can precede every
  // access to it.
  if (node == nullptr || !Owns(node)) return;
  if (node->type() == HX_TYPE_PARTICLE_GROUP) {
    // Done before Unlink, which cuts the parent link that SystemAbove follows to the system.
    if (ParticleSystem* system = SystemAbove(node)) ForgetGroups(*system, node);
  }
  Unlink(node);
  FreeTree(node);
}

// The copy is free-standing, with no parent, owner or document, and the source's cache is not
// copied. A child or tag that Alloc refuses is left out, while a refusal of the node itself gives
// null.
Node* Host::Copy(Node* source) {
  if (source == nullptr || !Owns(source)) return nullptr;
  Node* copy = Alloc(source->type());
  if (copy == nullptr) return nullptr;
  copy->name_ = source->name_;
  copy->data_ = source->data_;
  copy->local_ = source->local_;
  copy->rotation_ = source->rotation();
  for (const auto& track : source->tracks_) {
    copy->tracks_.push_back(std::make_unique<Track>(*track));
    // The copied track still names the source as its owner until this line redirects it.
    copy->tracks_.back()->owner = copy;
  }
  copy->points_ = source->points_;
  copy->polygons_ = source->polygons_;
  copy->tagData_ = source->tagData_;
  copy->tagCount_ = source->tagCount_;
  Node* lastTag = nullptr;
  // Tags are chained by hand in source order. With tags A, B and C where B cannot be copied, the
  // copy of C follows the copy of A directly.
  for (Node* tag : source->Tags()) {
    if (Node* tagCopy = Copy(tag)) {
      tagCopy->tagOwner_ = copy;
      tagCopy->prev_ = lastTag;
      (lastTag ? lastTag->next_ : copy->firstTag_) = tagCopy;
      lastTag = tagCopy;
    }
  }
  for (Node* child : source->Children()) {
    if (Node* childCopy = Copy(child)) InsertLast(childCopy, copy);
  }
  // Comes after the children, because CopyInto matches the copied operator nodes below the tag
  // with the originals by order.
  if (source->graph_) source->graph_->CopyInto(*GraphOf(copy));
  const HxNodeClass* cls = source->plugin_ ? source->plugin_->nodeClass : nullptr;
  // Runs last, so the plug-in sees the copy with its data, tags and children in place. Without
  // `copy_to` the new instance keeps the state its own init gave it.
  if (cls && cls->copy_to && source->instance_ && copy->instance_) {
    cls->copy_to(source->instance_, copy->instance_, reinterpret_cast<HxNode*>(source),
                 reinterpret_cast<HxNode*>(copy));
  }
  return copy;
}

// A node hangs in at most one way: as a child, a tag or a cache. Child lists also keep a last
// pointer to repair, tag lists do not. A node that hangs nowhere just has its links and document
// cleared.
void Host::Unlink(Node* node) {
  if (node->parent_ != nullptr) {
    Node* parent = node->parent_;
    (node->prev_ ? node->prev_->next_ : parent->firstChild_) = node->next_;
    (node->next_ ? node->next_->prev_ : parent->lastChild_) = node->prev_;
  } else if (node->tagOwner_ != nullptr) {
    (node->prev_ ? node->prev_->next_ : node->tagOwner_->firstTag_) = node->next_;
    if (node->next_) node->next_->prev_ = node->prev_;
  } else if (node->cacheOwner_ != nullptr) {
    node->cacheOwner_->cache_ = nullptr;
  }
  node->parent_ = node->tagOwner_ = node->cacheOwner_ = nullptr;
  node->next_ = node->prev_ = nullptr;
  SetDocument(node, nullptr);
}

// Keeps the rule that a whole subtree, including tags and caches, names the same document as its
// root.
void Host::SetDocument(Node* node, Document* document) {
  node->document_ = document;
  for (Node* child = node->firstChild_; child; child = child->next_) SetDocument(child, document);
  for (Node* tag = node->firstTag_; tag; tag = tag->next_) SetDocument(tag, document);
  if (node->cache_) SetDocument(node->cache_, document);
}

void Host::Insert(Node* node, Node* parent, Node* pred) {
  if (node == nullptr || parent == nullptr || node == parent) return;
  for (Node* above = parent; above != nullptr; above = above->parent_) {
    if (above == node) return;  // a node never goes below itself
  }
  // A predecessor from another parent is ignored and the node goes first.
  if (pred != nullptr && pred->parent_ != parent) pred = nullptr;
  // Must precede reading the neighbours. Moving N behind A in A, N, B: once N is out, A's next is
  // B; read earlier, it would be N, which would then link to itself.
  Unlink(node);
  node->parent_ = parent;
  node->prev_ = pred;
  node->next_ = pred ? pred->next_ : parent->firstChild_;
  (node->next_ ? node->next_->prev_ : parent->lastChild_) = node;
  (pred ? pred->next_ : parent->firstChild_) = node;
  SetDocument(node, parent->document_);
}

// If the node is already last, its predecessor is passed instead, since Insert would otherwise
// link the node after itself. For A, B, C and node C, Insert receives B and the order stays.
void Host::InsertLast(Node* node, Node* parent) {
  if (parent != nullptr)
    Insert(node, parent, parent->lastChild_ == node ? node->prev_ : parent->lastChild_);
}

// The host still owns the node, so it lives on without a document until it is inserted, freed or
// Stop runs.
void Host::Remove(Node* node) {
  if (node != nullptr) Unlink(node);
}

Node* Host::MakeTag(Node* op, std::int32_t type, Node* pred) {
  if (op == nullptr) return nullptr;
  // The plug-in's init runs inside Alloc, so it sees a tag that has no owner yet.
  Node* tag = Alloc(type);
  if (tag == nullptr) return nullptr;
  AttachTag(op, tag, pred);
  return tag;
}

void Host::AttachTag(Node* op, Node* tag, Node* pred) {
  if (op == nullptr || tag == nullptr || op == tag) return;
  Unlink(tag);
  // Tested after Unlink has cleared the tag's owner, so passing the tag as its own predecessor
  // fails the test and puts it first.
  if (pred != nullptr && pred->tagOwner_ != op) pred = nullptr;
  tag->tagOwner_ = op;
  tag->prev_ = pred;
  tag->next_ = pred ? pred->next_ : op->firstTag_;
  if (tag->next_) tag->next_->prev_ = tag;
  (pred ? pred->next_ : op->firstTag_) = tag;
  SetDocument(tag, op->document_);
}

void Host::SetCache(Node* op, Node* cache) {
  // Setting the same cache again must return here, or the next step would free the very node being
  // set.
  if (op == nullptr || op->cache_ == cache) return;
  if (Node* old = op->cache_) Free(old);
  // Asked after the old cache is gone: a new cache that lay inside the old one was freed with it
  // and is not linked. A null cache ends here with `op` having none.
  if (cache == nullptr || !Owns(cache)) return;
  Unlink(cache);
  op->cache_ = cache;
  cache->cacheOwner_ = op;
  SetDocument(cache, op->document_);
}

bool Host::SendMessage(Node* node, std::int32_t type, void* data) {
  if (node == nullptr) return false;
  // The node is marked before its plug-in hears the message, and also when it has no message
  // handler, in which case the answer is true.
  if (type == HX_MSG_UPDATE) node->SetDirty(HX_DIRTY_DATA);
  if (node->instance_ == nullptr || node->plugin_->nodeClass->message == nullptr) return true;
  return node->plugin_->nodeClass->message(node->instance_, reinterpret_cast<HxNode*>(node), type,
                                           data) != 0;
}

bool Host::ExecuteGraph(Node* tag) {
  if (tag == nullptr || !Owns(tag) || tag->type() != HX_TYPE_TAG_GRAPH) return false;
  // The count and time are kept even when the tag has no graph to run; outside a document the time
  // is 0/1.
  ++tag->graphRuns_;
  tag->lastGraphTime_ = tag->document() ? tag->document()->time() : HxTime{0, 1};
  // A node that cannot be calculated is the graph's business, not a failure of the run.
  if (Graph* graph = tag->graph()) graph->Execute();
  return true;
}

// Parameters count as enabled unless the plug-in's `get_enabling` answers zero.
bool Host::IsEnabled(Node* node, std::int32_t id) {
  if (node == nullptr || node->instance_ == nullptr || !node->plugin_->nodeClass->get_enabling) {
    return true;
  }
  const std::int32_t answer =
      node->plugin_->nodeClass->get_enabling(node->instance_, reinterpret_cast<HxNode*>(node), id);
  return answer != 0;
}

Node* Host::SubsurfaceShader(Node* shader) {
  if (shader == nullptr || shader->instance_ == nullptr) return nullptr;
  const auto query = HX_CLASS_SLOT(shader->plugin_->nodeClass, subsurface_shader);
  Node* answer =
      query ? reinterpret_cast<Node*>(query(shader->instance_, reinterpret_cast<HxNode*>(shader)))
            : nullptr;
  // The plug-in's answer is passed on only when it is a node this host owns; otherwise the caller
  // gets null.
  return answer != nullptr && Owns(answer) ? answer : nullptr;
}

std::string Host::DefaultName(std::int32_t code) const {
  // Only code 1003 has a text; any other code gives an empty string.
  return code == 1003 ? "Materials/" : "";
}

}  // namespace hyxel::host
