// The graph service of the interface table.

#include <cstdlib>
#include <vector>

#include "host/graph.h"
#include "host/interface_calls.h"
#include "host/interface_table.h"

namespace hyxel::host {

namespace {

using namespace calls;  // NOLINT: the handle casts and the guard

// Gives access to graph nodes and their ports and runs calculations over a table of nodes. Node
// calls first look up the graph holding the node and fail when there is none. For a calculation,
// BuildTable makes a table, TableAdd can extend it, RunSetTable attaches it to a run, RunMarkPort
// marks the wanted outputs and RunCalculate starts the work. Tables and runs point to their graph,
// and those links are checked so that pieces of different graphs do not mix.
GraphPort* P(HxGraphPort* port) {
  return reinterpret_cast<GraphPort*>(port);
}
const GraphPort* P(const HxGraphPort* port) {
  return reinterpret_cast<const GraphPort*>(port);
}
HxGraphPort* H(GraphPort* port) {
  return reinterpret_cast<HxGraphPort*>(port);
}
GraphRun* R(HxGraphRun* run) {
  return reinterpret_cast<GraphRun*>(run);
}
CalcTable* T(HxCalcTable* table) {
  return reinterpret_cast<CalcTable*>(table);
}
// A calculation handle is the graph executing.
Graph* G(HxGraphCalc* calc) {
  return reinterpret_cast<Graph*>(calc);
}

HxNode* Owner(HxNode* node) {
  return Guard<HxNode*>(nullptr, [&]() -> HxNode* {
    Graph* graph = GraphHolding(N(node));
    // The port version of H in this namespace hides the one in `calls`, so the node cast needs the
    // qualified name.
    return graph ? calls::H(&graph->tag()) : nullptr;
  });
}

std::int32_t PortCount(HxNode* node, std::int32_t direction) {
  return Guard<std::int32_t>(0, [&] {
    Graph* graph = GraphHolding(N(node));
    return graph ? static_cast<std::int32_t>(graph->Ports(N(node), direction).size()) : 0;
  });
}

HxGraphPort* PortAt(HxNode* node, std::int32_t direction, std::int32_t index) {
  return Guard<HxGraphPort*>(nullptr, [&]() -> HxGraphPort* {
    Graph* graph = GraphHolding(N(node));
    if (graph == nullptr || index < 0) return nullptr;
    // The ports are gathered anew on each call, so an index holds only while the node's ports stay
    // unchanged.
    const auto ports = graph->Ports(N(node), direction);
    return static_cast<std::size_t>(index) < ports.size()
               ? H(ports[static_cast<std::size_t>(index)])
               : nullptr;
  });
}

HxGraphPort* AddPort(HxNode* node, std::int32_t direction, std::int32_t id, std::int32_t flags) {
  return Guard<HxGraphPort*>(nullptr, [&]() -> HxGraphPort* {
    Graph* graph = GraphHolding(N(node));
    return graph ? H(graph->AddPort(N(node), direction, id, flags)) : nullptr;
  });
}

std::int32_t PortId(const HxGraphPort* port) {
  return port ? P(port)->id : 0;
}

std::int32_t PortDirection(const HxGraphPort* port) {
  return port ? P(port)->direction : 0;
}

// A port list is the vector of ids the host collects; each record came from the host's
// allocator and is freed once its id is read.
HxBool PortListAppend(HxPortList* list, void* record) {
  return Guard<HxBool>(0, [&] {
    // With no record there is no id to append, so the call fails and the list stays as it is.
    if (record == nullptr) return 0;
    std::int32_t id = 0;
    // The id is taken from the first four bytes of the record, and memcpy asks nothing of its type
    // or alignment.
    std::memcpy(&id, record, sizeof id);
    // The record is freed before the list is tested, so a null list does not leak it. The caller
    // gives up the record even when the answer is 0.
    std::free(record);
    if (list == nullptr) return 0;
    reinterpret_cast<std::vector<std::int32_t>*>(list)->push_back(id);
    return 1;
  });
}

HxBool DefaultCreate(HxNode* node, HxBool) {
  return Guard<HxBool>(0, [&] {
    Graph* graph = GraphHolding(N(node));
    if (graph == nullptr) return 0;
    graph->DefaultCreate(N(node));
    return 1;
  });
}

// `valueType` alone decides how the bytes behind `value` are read, so it must match what the
// caller passes. An unknown type is refused before the graph is touched.
HxBool SetPortValue(HxGraphPort* port, HxGraphRun* run, std::int32_t valueType, const void* value) {
  return Guard<HxBool>(0, [&] {
    if (port == nullptr || run == nullptr || value == nullptr || R(run)->graph == nullptr) return 0;
    GraphValue given;
    switch (valueType) {
      case HX_VALUE_VECTOR:
        given = *static_cast<const HxVector*>(value);
        break;
      case HX_VALUE_INT32:
        given = *static_cast<const std::int32_t*>(value);
        break;
      case HX_VALUE_REAL:
        given = *static_cast<const double*>(value);
        break;
      case HX_VALUE_TEXT:
        // The text is copied up to its terminator, so it must be terminated.
        given = std::string(static_cast<const char*>(value));
        break;
      case HX_VALUE_PARTICLE:
        // A particle arrives as a bare integer and is wrapped, which keeps it distinct from the
        // HX_VALUE_INT32 case.
        given = GraphParticle{*static_cast<const std::int32_t*>(value)};
        break;
      default:
        return 0;
    }
    return R(run)->graph->SetValue(*P(port), *R(run), given) ? 1 : 0;
  });
}

HxCalcTable* BuildTable(HxNode* node, HxGraphCalc* calc) {
  return Guard<HxCalcTable*>(nullptr, [&]() -> HxCalcTable* {
    // The calculation handle must be the very graph that holds the node; a node of another graph
    // gets no table.
    if (calc == nullptr || GraphHolding(N(node)) != G(calc)) return nullptr;
    return reinterpret_cast<HxCalcTable*>(G(calc)->BuildTable(N(node)));
  });
}

HxBool TableAdd(HxCalcTable* table, HxNode* node) {
  return Guard<HxBool>(0, [&] {
    return table && T(table)->graph && T(table)->graph->AddToTable(*T(table), N(node)) ? 1 : 0;
  });
}

void TableReset(HxCalcTable* table) {
  GuardVoid([&] {
    if (table && T(table)->graph) T(table)->graph->ResetMarks();
  });
}

void RunSetTable(HxGraphRun* run, HxCalcTable* table) {
  // A null table detaches the current one. A table of another graph is ignored without notice, and
  // the run keeps the one it had.
  if (run && (table == nullptr || T(table)->graph == R(run)->graph)) R(run)->table = T(table);
}

void RunMarkPort(HxGraphRun* run, HxGraphPort* port) {
  // Input ports are skipped silently. The mark is kept on the port and not in the run, so it
  // outlasts this run.
  if (run && port && P(port)->direction == HX_PORT_OUTPUT) P(port)->marked = true;
}

HxBool RunCalculate(HxGraphRun* run, HxGraphCalc* calc) {
  return Guard<HxBool>(0, [&] {
    // `calc` may be null, but when given it must be the run's own graph. The table is no argument,
    // since the run carries the one from RunSetTable.
    if (run == nullptr || R(run)->graph == nullptr || (calc && G(calc) != R(run)->graph)) return 0;
    return R(run)->graph->CalculateTable(*R(run)) ? 1 : 0;
  });
}

// The order must follow the fields of the service struct, because the entries carry no names.
const HxGraphService kGraph = {
    sizeof(HxGraphService),
    1,
    Owner,
    PortCount,
    PortAt,
    AddPort,
    PortId,
    PortDirection,
    PortListAppend,
    DefaultCreate,
    SetPortValue,
    BuildTable,
    TableAdd,
    TableReset,
    RunSetTable,
    RunMarkPort,
    RunCalculate,
};

}  // namespace

const HxGraphService& GraphServiceTable() {
  return kGraph;
}

}  // namespace hyxel::host
