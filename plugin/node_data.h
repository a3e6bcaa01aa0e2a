#pragma once
// The base classes of the plug-in classes that live in documents. The host creates each
// instance through the allocator registered with its plug-in ID, calls the operations
// below (through the class record of plugin_registration) and frees the instance.
// Every default answers as the host does for a class that does not override it.

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/host_node.h"
#include "plugin/host_view.h"

namespace hyxel {

// Answers of GetDEnabling when a class leaves an identifier to the host.
enum class Enabling { kDisabled = 0, kEnabled = 1, kHostDefault = -1 };

class NodeData {
 public:
  virtual ~NodeData() = default;

  virtual bool Init(HostNode node);
  virtual void Free(HostNode node);
  virtual bool Message(HostNode node, std::int32_t type, void* data);
  // After the host copied `source` into `destination` (their containers included).
  virtual bool CopyTo(NodeData* destination, HostNode source, HostNode destinationNode);
  virtual Enabling GetDEnabling(HostNode node, std::int32_t id);
};

class ObjectData : public NodeData {
 public:
  virtual void GetDimension(HostObject op, HostVector* center, HostVector* radius);
  // Generators answer the object they built (handed to the host) or a null handle.
  virtual HostObject GetVirtualObjects(HostObject op, HxHierarchyHelp* help);
  // Modifiers change `op`, the object they sit below.
  virtual bool ModifyObject(HostObject modifier, HostDocument document, HostObject op,
                            const HostMatrix& opMatrix, const HostMatrix& modifierMatrix,
                            double levelOfDetail, std::int32_t flags, void* thread);
  virtual void CheckDirty(HostObject op, HostDocument document);
  // Draws the object in `view` for one draw pass (HX_DRAW_PASS_*); `globalMatrix` is the
  // object's. The default draws nothing and answers skip.
  virtual DrawResult Draw(HostObject op, std::int32_t pass, HostView view,
                          const HostMatrix& globalMatrix);
};

class ShaderData : public NodeData {
 public:
  // Before a render: 0 when the shader is ready.
  virtual std::int32_t InitRender(HostNode shader, const HxRenderSetup& setup);
  virtual void FreeRender(HostNode shader);
  // The colour of one sample; the default is black.
  virtual HostVector Output(HostNode shader, const HxChannelData& data);
  // The sub-surface shader the renderer should run for this one; the default is none.
  virtual HostNode GetSubsurfaceShader(HostNode shader);
};

// Materials. Every default leaves the sample as it is; InitRender answers 0 (success).
class MaterialData : public NodeData {
 public:
  virtual std::int32_t GetRenderInfo(HostNode material);
  virtual std::int32_t InitRender(HostNode material, HxMaterialRender* render);
  virtual void FreeRender(HostNode material);
  virtual void InitCalculation(HostNode material, HxMaterialSample& sample, std::int32_t kind);
  virtual void Displace(HostNode material, HxMaterialSample& sample);
  virtual void ChangeNormal(HostNode material, HxMaterialSample& sample);
  virtual void CalcSurface(HostNode material, HxMaterialSample& sample);
  virtual void CalcTransparency(HostNode material, HxMaterialSample& sample);
  virtual void CalcAlpha(HostNode material, HxMaterialSample& sample);
  virtual void CalcVolumetric(HostNode material, HxMaterialSample& sample);
  virtual bool CalcFurther(HostNode material, HxMaterialSample& sample);
};

// Operators of node graphs. The defaults list and describe no ports, create the node the
// host's way, can always be calculated, add themselves to a calculation table, calculate
// nothing and leave every question to the host.
class GvOperatorData : public NodeData {
 public:
  // Hands the port ids of one direction (HX_PORT_*) to `list` (AppendPortId).
  virtual void ListPorts(HostNode node, std::int32_t direction, HxPortList* list);
  virtual bool DescribePort(HostNode node, std::int32_t direction, std::int32_t id,
                            std::string& name, std::int32_t& valueType);
  virtual bool CreateNode(HostNode node, bool createPorts);
  // Fills the menu containers (menu id -> port id, menu id -> name); answers the entries.
  virtual std::int32_t FillPortMenu(HostNode node, std::int32_t direction, HostContainer portIds,
                                    HostContainer names, std::int32_t firstId);
  // HX_OPERATOR_TEXT .. TITLE; none leaves the text to the host.
  virtual std::optional<std::string> GetText(HostNode node, std::int32_t which);
  virtual bool QueryCalculation(HostNode node, HxGraphQuery& query);
  virtual bool StartCalculation(HostNode node, HxGraphCalc* calc);
  virtual void EndCalculation(HostNode node, HxGraphCalc* calc);
  virtual bool AddToCalculationTable(HostNode node, HxCalcTable* table);
  // With a port: its value for `run`; with a null port: the whole node.
  virtual bool Calculate(HostNode node, HxGraphPort* port, HxGraphRun* run, HxGraphCalc* calc);
  // An HX_OPERATOR_QUERY_*: 1 yes, 0 no, -1 the host's default.
  virtual std::int32_t OperatorQuery(HostNode node, std::int32_t query);
};

// Allocates one instance for the host, which owns it from then on.
template <class T>
NodeData* AllocateNodeData() {
  return new T();
}

}  // namespace hyxel
