// Class records and registration of node and command plug-ins, every call guarded.

#include "plugin/plugin_registration.h"

#include <deque>
#include <memory>

#include "plugin/host_api.h"
#include "plugin/material_slots.h"
#include "plugin/operator_slots.h"
#include "utilities/exception_guard.h"

namespace hyxel {

namespace {

// Instances cross the host interface as `void*` made from a NodeData pointer, so they must come
// back as NodeData before any narrower cast.
NodeData* Instance(void* instance) {
  return static_cast<NodeData*>(instance);
}

// Object, shader, operator and material records allocate through AllocateKindInstance, which
// refuses an instance that is not of the kind's class: their slots then convert without a check
// at every call.
ObjectData* Object(void* instance) {
  // A null instance stays null through both casts, and the object slots test for that.
  return static_cast<ObjectData*>(Instance(instance));
}

// Runs `call`, answering `failure` when it throws.
template <class Result, class Call>
Result Guarded(Result failure, Call&& call) noexcept {
  // The qualifier reaches the guard that takes a reporter; the bare name would find this wrapper
  // first.
  return hyxel::Guarded(failure, ReportToHostConsole, std::forward<Call>(call));
}

template <class Call>
void GuardedVoid(Call&& call) noexcept {
  // For slots without a result, where an exception can only be reported.
  hyxel::GuardedVoid(ReportToHostConsole, std::forward<Call>(call));
}

void* AllocateInstance(void* classData) {
  // RegisterNodePlugin stored the allocator function itself as the class data, so it is cast back
  // to exactly that type. An allocator that throws yields a null instance.
  auto allocator = reinterpret_cast<NodeAllocator>(classData);
  return Guarded<void*>(nullptr, [&]() -> void* { return allocator(); });
}

// Allocates as AllocateInstance, and checks once that the instance is a `Kind`: a record
// whose allocator makes another class allocates nothing rather than reach the wrong class.
template <class Kind>
void* AllocateKindInstance(void* classData) {
  auto allocator = reinterpret_cast<NodeAllocator>(classData);
  return Guarded<void*>(nullptr, [&]() -> void* {
    // Held by a unique_ptr so that a refused instance is destroyed on the early return.
    std::unique_ptr<NodeData> instance(allocator());
    // A null from the allocator skips the check and is handed on as null, without the message.
    if (instance != nullptr && dynamic_cast<Kind*>(instance.get()) == nullptr) {
      ReportToHostConsole("a plug-in's allocator made an instance of another kind; none was made");
      return nullptr;
    }
    // Ownership passes to the host, which ends it through DestroyInstance.
    return instance.release();
  });
}

void DestroyInstance(void* instance) {
  // NodeData's virtual destructor makes this run the destructor of the plug-in's own class.
  delete Instance(instance);  // the host hands back what the allocator made
}

// The general node slots use the instance without a null test, so they may only be called with one
// that was allocated. An exception gives the same 0 as a false from Init.
HxBool InitNode(void* instance, HxNode* node) {
  return Guarded<HxBool>(0, [&] { return Instance(instance)->Init(HostNode(node)) ? 1 : 0; });
}

void FreeNode(void* instance, HxNode* node) {
  GuardedVoid([&] { Instance(instance)->Free(HostNode(node)); });
}

HxBool NodeMessage(void* instance, HxNode* node, std::int32_t type, void* data) {
  return Guarded<HxBool>(
      0, [&] { return Instance(instance)->Message(HostNode(node), type, data) ? 1 : 0; });
}

HxBool CopyNode(void* instance, void* destination, HxNode* source, HxNode* destinationNode) {
  return Guarded<HxBool>(0, [&] {
    // `destination` is the other node's instance, not a node, so it needs the same conversion as
    // the first argument.
    return Instance(instance)->CopyTo(Instance(destination), HostNode(source),
                                      HostNode(destinationNode))
               ? 1
               : 0;
  });
}

std::int32_t NodeEnabling(void* instance, HxNode* node, std::int32_t id) {
  // -1 is the value of Enabling::kHostDefault, so a failing class leaves the control's state to
  // the host.
  return Guarded<std::int32_t>(-1, [&] {
    return static_cast<std::int32_t>(Instance(instance)->GetDEnabling(HostNode(node), id));
  });
}

void ObjectDimension(void* instance, HxNode* op, HxVector* center, HxVector* radius) {
  GuardedVoid([&] {
    // GetDimension works on locals, so overrides called from here get valid pointers even if the
    // host passes null. The results are copied out afterwards, which means an exception leaves the
    // host's vectors unwritten.
    HostVector c, r;
    if (ObjectData* object = Object(instance)) object->GetDimension(HostNode(op), &c, &r);
    if (center) *center = c;
    if (radius) *radius = r;
  });
}

HxNode* ObjectVirtualObjects(void* instance, HxNode* op, HxHierarchyHelp* help) {
  return Guarded<HxNode*>(nullptr, [&]() -> HxNode* {
    ObjectData* object = Object(instance);
    // The host gets the raw handle; null means that nothing was built.
    return object ? object->GetVirtualObjects(HostNode(op), help).handle() : nullptr;
  });
}

HxBool ObjectModify(void* instance, HxNode* modifier, HxDocument* document, HxNode* op,
                    const HxMatrix* opMatrix, const HxMatrix* modifierMatrix, double lod,
                    std::int32_t flags, void* thread) {
  return Guarded<HxBool>(0, [&] {
    ObjectData* object = Object(instance);
    // ModifyObject takes references, so a missing matrix is replaced by a default HostMatrix.
    const HostMatrix opMg = opMatrix ? HostMatrix(*opMatrix) : HostMatrix();
    const HostMatrix modMg = modifierMatrix ? HostMatrix(*modifierMatrix) : HostMatrix();
    // The conditional covers the whole `&&` expression: a missing instance answers 0 like a
    // modifier that returns false.
    return object && object->ModifyObject(HostNode(modifier), HostDocument(document), HostNode(op),
                                          opMg, modMg, lod, flags, thread)
               ? 1
               : 0;
  });
}

void ObjectCheckDirty(void* instance, HxNode* op, HxDocument* document) {
  GuardedVoid([&] {
    if (ObjectData* object = Object(instance)) {
      object->CheckDirty(HostNode(op), HostDocument(document));
    }
  });
}

std::int32_t ObjectDraw(void* instance, HxNode* op, std::int32_t pass, HxView* view,
                        const HxDrawHelp* help) {
  // An exception answers the error code, while a missing instance below only skips the pass.
  return Guarded<std::int32_t>(HX_DRAW_ERROR, [&] {
    ObjectData* object = Object(instance);
    const HostMatrix global = help ? HostMatrix(help->global_matrix) : HostMatrix();
    return static_cast<std::int32_t>(
        object ? object->Draw(HostNode(op), pass, HostView(view), global) : DrawResult::kSkip);
  });
}

ShaderData* Shader(void* instance) {
  return static_cast<ShaderData*>(Instance(instance));
}

std::int32_t ShaderInitRender(void* instance, HxNode* node, const HxRenderSetup* setup) {
  // 0 would mean ready, so an exception or a missing instance answers 1.
  return Guarded<std::int32_t>(1, [&] {
    ShaderData* shader = Shader(instance);
    // Stands in for a null setup: its size is filled in as in a real one, and its other fields are
    // null or zero.
    const HxRenderSetup none{static_cast<std::int32_t>(sizeof(HxRenderSetup)), nullptr, 0, 0};
    return shader ? shader->InitRender(HostNode(node), setup ? *setup : none) : 1;
  });
}

void ShaderFreeRender(void* instance, HxNode* node) {
  GuardedVoid([&] {
    if (ShaderData* shader = Shader(instance)) shader->FreeRender(HostNode(node));
  });
}

HxNode* ShaderSubsurface(void* instance, HxNode* node) {
  return Guarded<HxNode*>(nullptr, [&]() -> HxNode* {
    ShaderData* shader = Shader(instance);
    return shader ? shader->GetSubsurfaceShader(HostNode(node)).handle() : nullptr;
  });
}

HxVector ShaderOutput(void* instance, HxNode* node, const HxChannelData* data) {
  return Guarded<HxVector>(HxVector{0, 0, 0}, [&]() -> HxVector {
    ShaderData* shader = Shader(instance);
    // Output takes the channel data by reference; without data the sample is black, as it is after
    // an exception.
    if (!shader || !data) return HxVector{0, 0, 0};
    return shader->Output(HostNode(node), *data);
  });
}

CommandData* Command(void* instance) {
  // Command instances are CommandData and have no NodeData base, so they must not go through
  // Instance().
  return static_cast<CommandData*>(instance);
}

HxBool CommandExecute(void* instance, HxDocument* document) {
  return Guarded<HxBool>(
      0, [&] { return Command(instance)->Execute(HostDocument(document)) ? 1 : 0; });
}

std::int32_t CommandState(void* instance, HxDocument* document) {
  // An exception answers 0, so GetState's other values always come from the command itself.
  return Guarded<std::int32_t>(0,
                               [&] { return Command(instance)->GetState(HostDocument(document)); });
}

HxBool CommandRestoreLayout(void* instance, void* data) {
  return Guarded<HxBool>(0, [&] { return Command(instance)->RestoreLayout(data) ? 1 : 0; });
}

void CommandDestroy(void* instance) {
  delete Command(instance);  // the instance handed over at registration
}

// One table serves every command: the slots hold no state and find the command through the
// instance given at registration. The initialisers are positional, so they must follow the field
// order of HxCommandClass.
const HxCommandClass kCommandClass = {
    sizeof(HxCommandClass), 1, CommandExecute, CommandState, CommandRestoreLayout, CommandDestroy,
};

// Class records must outlive the registrations that point at them.
std::deque<HxNodeClass>& ClassRecords() {
  // A deque keeps the addresses of its elements when more are added at the end. A vector could
  // move them and break the pointers that earlier registrations hold.
  static std::deque<HxNodeClass> records;
  return records;
}

}  // namespace

// The allocation may give null, which Load and the destructor both test for.
HostBitmap::HostBitmap() : bitmap_(HostApi()->registration->alloc_bitmap()) {}

HostBitmap::~HostBitmap() {
  // After Release the pointer is null, so a bitmap that was handed over is not freed here.
  if (bitmap_) HostApi()->registration->free_bitmap(bitmap_);
}

bool HostBitmap::Load(const std::string& path) {
  // The loader answers 0 for success; without a bitmap it is not called and the answer is false.
  return bitmap_ && HostApi()->registration->load_bitmap(bitmap_, path.c_str()) == 0;
}

// Gives up ownership to the caller. A second call answers null.
HxBitmap* HostBitmap::Release() {
  HxBitmap* bitmap = bitmap_;
  bitmap_ = nullptr;
  return bitmap;
}

// Builds the class record in layers: the slots common to all nodes first, then those of the
// plug-in's kind. The finished record is stored for good and its address registered with the host.
// True means that the host accepted the plug-in.
bool RegisterNodePlugin(const NodePluginInfo& plugin, HostBitmap* icon) {
  // The empty braces clear the record, so slots that do not belong to the plug-in's kind stay
  // null.
  HxNodeClass record{};
  record.size = sizeof(HxNodeClass);
  record.version = 1;
  record.class_data = reinterpret_cast<void*>(plugin.allocator);
  record.allocate = AllocateInstance;
  record.destroy = DestroyInstance;
  record.init = InitNode;
  record.free = FreeNode;
  record.message = NodeMessage;
  record.copy_to = CopyNode;
  record.get_enabling = NodeEnabling;
  // Each kind also replaces `allocate`, because its slots rely on the check that
  // AllocateKindInstance makes. Kinds without a branch keep the plain allocator.
  if (plugin.kind == HX_PLUGIN_OBJECT) {
    record.allocate = AllocateKindInstance<ObjectData>;
    record.get_dimension = ObjectDimension;
    record.get_virtual_objects = ObjectVirtualObjects;
    record.modify_object = ObjectModify;
    record.check_dirty = ObjectCheckDirty;
    record.draw = ObjectDraw;
  }
  if (plugin.kind == HX_PLUGIN_SHADER) {
    record.allocate = AllocateKindInstance<ShaderData>;
    record.init_render = ShaderInitRender;
    record.free_render = ShaderFreeRender;
    record.output = ShaderOutput;
    record.subsurface_shader = ShaderSubsurface;
  }
  if (plugin.kind == HX_PLUGIN_OPERATOR) {
    record.allocate = AllocateKindInstance<GvOperatorData>;
    FillOperatorSlots(record);
  }
  if (plugin.kind == HX_PLUGIN_MATERIAL) {
    record.allocate = AllocateKindInstance<MaterialData>;
    FillMaterialSlots(record);
  }
  // Stores a copy, so slots must be set before this; later changes to `record` would not reach the
  // host.
  ClassRecords().push_back(record);

  HxPluginRegistration registration{};
  registration.size = sizeof(HxPluginRegistration);
  registration.kind = plugin.kind;
  registration.id = plugin.id;
  // The text pointers are borrowed from `plugin` and last only as long as its strings do.
  registration.name = plugin.name.c_str();
  registration.info = plugin.info;
  // An empty description goes to the host as null rather than as an empty string.
  registration.description = plugin.description.empty() ? nullptr : plugin.description.c_str();
  // The bitmap leaves the HostBitmap before the result is known, so the caller's object no longer
  // frees it even if registration fails.
  registration.icon = icon ? icon->Release() : nullptr;
  registration.disk_level = plugin.diskLevel;
  registration.operator_class = plugin.operatorClass;
  registration.operator_group = plugin.operatorGroup;
  registration.owner = plugin.owner;
  // Points at the stored copy, not at the local record, which ends with this function.
  registration.node_class = &ClassRecords().back();
  return HostApi()->registration->register_plugin(&registration) != 0;
}

bool RegisterCommandPlugin(std::int32_t id, const std::string& name, std::int32_t info,
                           HostBitmap* icon, const std::string& help,
                           std::unique_ptr<CommandData> instance) {
  HxPluginRegistration registration{};
  registration.size = sizeof(HxPluginRegistration);
  registration.kind = HX_PLUGIN_COMMAND;
  registration.id = id;
  registration.name = name.c_str();
  registration.info = info;
  registration.help = help.c_str();
  registration.icon = icon ? icon->Release() : nullptr;
  // No record is stored as for nodes, since the constant table lasts as long as the module.
  registration.command_class = &kCommandClass;
  registration.command_instance = instance.release();  // the host owns it from here
  return HostApi()->registration->register_plugin(&registration) != 0;
}

// Ends the records that registered node plug-ins point at, so it may run only when the host will
// no longer use those classes.
void ReleaseClassRecords() {
  ClassRecords().clear();
}

}  // namespace hyxel
