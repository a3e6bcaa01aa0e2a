/*
 * Forwards work on nodes, ports and runs to the host's graph service, which is looked up again for
 * each call, so no state is kept here. The typed setters meet in GraphPort::Set, which sends the
 * host a type number and a pointer to the value. When a node drives its own calculation, the table
 * from BuildCalcTable goes to the run through SetRunTable, and MarkPortForRun names the ports that
 * CalculateRun is to calculate again.
 */
#include "plugin/host_graph.h"

#include <cstring>

#include "plugin/host_api.h"

namespace hyxel {

const HxGraphService* GraphService() {
  const HxHostInterface* api = HostApi();
  // The host table must reach the graph field, and the service must reach run_calculate, its last
  // field, which covers the earlier ones. A shorter service counts as absent.
  return api && HX_RECORD_HOLDS(api, HxHostInterface, graph) && api->graph &&
                 HX_RECORD_HOLDS(api->graph, HxGraphService, run_calculate)
             ? api->graph
             : nullptr;
}

std::int32_t GraphPort::Id() const {
  const HxGraphService* graph = GraphService();
  return graph && port_ ? graph->port_id(port_) : 0;
}

// The fallback 0 is neither HX_PORT_INPUT (1) nor HX_PORT_OUTPUT (2), so IsOutput is false for a
// null port.
std::int32_t GraphPort::Direction() const {
  const HxGraphService* graph = GraphService();
  return graph && port_ ? graph->port_direction(port_) : 0;
}

bool GraphPort::Set(HxGraphRun* run, std::int32_t valueType, const void* value) const {
  const HxGraphService* graph = GraphService();
  return graph && port_ && graph->set_port_value(port_, run, valueType, value) != 0;
}

bool GraphPort::SetVector(HxGraphRun* run, const HostVector& value) const {
  // Set passes a bare address, so the value must first become an HxVector, the type the host reads
  // for HX_VALUE_VECTOR.
  const HxVector v = value;
  return Set(run, HX_VALUE_VECTOR, &v);
}

bool GraphPort::SetInteger(HxGraphRun* run, std::int32_t value) const {
  return Set(run, HX_VALUE_INT32, &value);
}

bool GraphPort::SetReal(HxGraphRun* run, double value) const {
  return Set(run, HX_VALUE_REAL, &value);
}

bool GraphPort::SetParticle(HxGraphRun* run, std::int32_t particle) const {
  // An integer id, which the host turns into its particle value.
  return Set(run, HX_VALUE_INT32, &particle);
}

HostTag GraphOwner(const HostNode& node) {
  const HxGraphService* graph = GraphService();
  return HostTag(graph && node ? graph->owner(node.handle()) : nullptr);
}

HostObject GraphOwnerObject(const HostNode& node) {
  const HostTag tag = GraphOwner(node);
  return tag ? tag.GetTagObject() : HostObject();
}

std::int32_t PortCount(const HostNode& node, std::int32_t direction) {
  const HxGraphService* graph = GraphService();
  return graph && node ? graph->port_count(node.handle(), direction) : 0;
}

GraphPort PortAt(const HostNode& node, std::int32_t direction, std::int32_t index) {
  const HxGraphService* graph = GraphService();
  return GraphPort(graph && node ? graph->port_at(node.handle(), direction, index) : nullptr);
}

GraphPort AddPort(const HostNode& node, std::int32_t direction, std::int32_t id,
                  std::int32_t flags) {
  const HxGraphService* graph = GraphService();
  return GraphPort(graph && node ? graph->add_port(node.handle(), direction, id, flags) : nullptr);
}

bool DefaultCreateNode(const HostNode& node, bool createPorts) {
  const HxGraphService* graph = GraphService();
  return graph && node && graph->default_create(node.handle(), createPorts ? 1 : 0) != 0;
}

bool AppendPortId(HxPortList* list, std::int32_t id) {
  const HxGraphService* graph = GraphService();
  const HxHostInterface* api = HostApi();
  // A non-null graph implies a host table, since GraphService reads it from there, so api needs no
  // test of its own.
  if (graph == nullptr || list == nullptr) return false;
  // The block must come from the host's allocator because the host takes it over; the address of
  // id would not outlive this call.
  void* record = api->registration->alloc_memory(sizeof id);
  if (record == nullptr) return false;
  std::memcpy(record, &id, sizeof id);
  return graph->port_list_append(list, record) != 0;  // the host owns the record now
}

HxCalcTable* BuildCalcTable(const HostNode& node, HxGraphCalc* calc) {
  const HxGraphService* graph = GraphService();
  return graph && node ? graph->build_table(node.handle(), calc) : nullptr;
}

bool AddToCalcTable(HxCalcTable* table, const HostNode& node) {
  const HxGraphService* graph = GraphService();
  return graph && table && graph->table_add(table, node.handle()) != 0;
}

void ResetCalcTable(HxCalcTable* table) {
  if (const HxGraphService* graph = GraphService(); graph && table) graph->table_reset(table);
}

void SetRunTable(HxGraphRun* run, HxCalcTable* table) {
  // Only the run is tested: a null table, which BuildCalcTable can return, is passed on to the
  // host.
  if (const HxGraphService* graph = GraphService(); graph && run) graph->run_set_table(run, table);
}

void MarkPortForRun(HxGraphRun* run, const GraphPort& port) {
  if (const HxGraphService* graph = GraphService(); graph && run && port) {
    graph->run_mark_port(run, port.handle());
  }
}

bool CalculateRun(HxGraphRun* run, HxGraphCalc* calc) {
  const HxGraphService* graph = GraphService();
  return graph && run && graph->run_calculate(run, calc) != 0;
}

}  // namespace hyxel
