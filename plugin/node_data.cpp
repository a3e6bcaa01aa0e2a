// The default behaviour of the node base classes.

#include "plugin/node_data.h"

namespace hyxel {

// InitNode passes this on as 1, so a class with nothing to set up still counts as initialised.
bool NodeData::Init(HostNode) {
  return true;
}

void NodeData::Free(HostNode) {}

bool NodeData::Message(HostNode, std::int32_t, void*) {
  return true;
}

bool NodeData::CopyTo(NodeData*, HostNode, HostNode) {
  return true;
}

Enabling NodeData::GetDEnabling(HostNode, std::int32_t) {
  // The value is -1, which NodeEnabling also answers after an exception.
  return Enabling::kHostDefault;
}

void ObjectData::GetDimension(HostObject, HostVector* center, HostVector* radius) {
  // Either pointer may be null; the other is still cleared.
  if (center) *center = {};
  if (radius) *radius = {};
}

HostObject ObjectData::GetVirtualObjects(HostObject, HxHierarchyHelp*) {
  // The null handle reaches the host as a null node pointer.
  return HostObject();
}

bool ObjectData::ModifyObject(HostObject, HostDocument, HostObject, const HostMatrix&,
                              const HostMatrix&, double, std::int32_t, void*) {
  return true;
}

void ObjectData::CheckDirty(HostObject, HostDocument) {}

DrawResult ObjectData::Draw(HostObject, std::int32_t, HostView, const HostMatrix&) {
  return DrawResult::kSkip;
}

std::int32_t ShaderData::InitRender(HostNode, const HxRenderSetup&) {
  // A class that fails its preparation must answer something other than 0.
  return 0;
}

void ShaderData::FreeRender(HostNode) {}

HostVector ShaderData::Output(HostNode, const HxChannelData&) {
  return {};
}

HostNode ShaderData::GetSubsurfaceShader(HostNode) {
  return HostNode();
}

}  // namespace hyxel
