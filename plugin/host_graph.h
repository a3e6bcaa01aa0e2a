#pragma once
// Node graphs seen from an operator plug-in: the graph a node belongs to, its ports, port
// values written for a run, and the calculation tables that let a node calculate the nodes
// it feeds once per element it walks. Handles own nothing; every call is a no-op answering a
// neutral value on a host without the graph service.

#include <cstdint>
#include <string>

#include "plugin/host_interface.h"
#include "plugin/host_node.h"
#include "plugin/host_types.h"

namespace hyxel {

// The host's graph service, or null when it has none.
const HxGraphService* GraphService();

class GraphPort {
 public:
  GraphPort() = default;
  explicit GraphPort(HxGraphPort* port) : port_(port) {}
  HxGraphPort* handle() const { return port_; }
  explicit operator bool() const { return port_ != nullptr; }

  std::int32_t Id() const;
  std::int32_t Direction() const;
  bool IsOutput() const { return Direction() == HX_PORT_OUTPUT; }

  // Writes a value for `run`; the host converts it to the port's type (false when it cannot).
  bool SetVector(HxGraphRun* run, const HostVector& value) const;
  bool SetInteger(HxGraphRun* run, std::int32_t value) const;
  bool SetReal(HxGraphRun* run, double value) const;
  bool SetParticle(HxGraphRun* run, std::int32_t particle) const;

 private:
  bool Set(HxGraphRun* run, std::int32_t valueType, const void* value) const;

  HxGraphPort* port_ = nullptr;
};

// The graph tag holding `node`'s graph, and the object that tag is on (null handles
// outside a graph).
HostTag GraphOwner(const HostNode& node);
HostObject GraphOwnerObject(const HostNode& node);

std::int32_t PortCount(const HostNode& node, std::int32_t direction);
GraphPort PortAt(const HostNode& node, std::int32_t direction, std::int32_t index);
GraphPort AddPort(const HostNode& node, std::int32_t direction, std::int32_t id,
                  std::int32_t flags = HX_PORT_VISIBLE);
bool DefaultCreateNode(const HostNode& node, bool createPorts);

// Hands a port id to a host port list, in a block of host memory the host takes.
bool AppendPortId(HxPortList* list, std::int32_t id);

// Calculation tables and runs.
HxCalcTable* BuildCalcTable(const HostNode& node, HxGraphCalc* calc);
bool AddToCalcTable(HxCalcTable* table, const HostNode& node);
void ResetCalcTable(HxCalcTable* table);
void SetRunTable(HxGraphRun* run, HxCalcTable* table);
void MarkPortForRun(HxGraphRun* run, const GraphPort& port);
bool CalculateRun(HxGraphRun* run, HxGraphCalc* calc);

}  // namespace hyxel
