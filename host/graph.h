#pragma once
// The node graph of a graph tag. Its operator nodes are host nodes placed below the tag (so
// they share its document and go with it); the graph keeps their ports and connections.
// Operators are registered operator plug-ins, reached through their class record, or the
// host's own recording sink, which keeps every set of values that reaches its inputs.
//
// Executing the graph: every node is asked whether it can be calculated (a node that cannot,
// and every node it feeds, is left out, its error kept); the calculation starts on the rest;
// iterators (nodes that drive their own calculation table) are calculated whole, and the
// other nodes at the graph's ends pull the values they read, which asks the nodes feeding
// them to calculate those ports.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "host/container.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

class Host;
class Node;
struct GraphNode;

struct GraphParticle {
  std::int32_t id = 0;
  bool operator==(const GraphParticle&) const = default;
};

// A port value: none yet, vector, integer, real, text or particle.
using GraphValue =
    std::variant<std::monostate, HxVector, std::int32_t, double, std::string, GraphParticle>;

// The value type (HX_VALUE_*) a value holds, HX_VALUE_NONE for none.
std::int32_t GraphValueType(const GraphValue& value);
// `value` as `valueType`: integers and reals convert into each other, integers into
// particles and back; anything else only to its own type. None when it does not convert.
GraphValue ConvertGraphValue(const GraphValue& value, std::int32_t valueType);

struct GraphPort {
  GraphNode* node = nullptr;
  std::int32_t id = 0;
  std::int32_t direction = HX_PORT_OUTPUT;
  std::int32_t valueType = HX_VALUE_NONE;
  std::string name;
  bool visible = false;
  // Inputs: the output that feeds this one (its node's anchor, so a freed node reads null).
  std::shared_ptr<NodeAnchor> sourceNode;
  std::int32_t sourcePort = 0;
  // Outputs: the value, the run it was written in, and whether it must be calculated again.
  GraphValue value;
  std::uint64_t run = 0;
  bool marked = false;
};

struct GraphNode {
  std::shared_ptr<NodeAnchor> anchor;  // the host node
  std::vector<std::unique_ptr<GraphPort>> ports;
  // State of the execution under way.
  bool excluded = false;
  bool started = false;

  Node* node() const { return anchor ? anchor->node : nullptr; }
};

// What a sink received in one calculation: its input ports' ids and values, in port order.
struct SinkRecord {
  std::vector<std::pair<std::int32_t, GraphValue>> values;
};

struct GraphError {
  Node* node = nullptr;
  std::int32_t error = HX_GRAPH_ERROR_NONE;
};

struct CalcTable;
struct GraphRun;

class Graph {
 public:
  Graph(Host& host, Node& tag);
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  Node& tag() const { return tag_; }

  // Adds a node of an operator plug-in (by its ID) or a sink (HX_TYPE_GRAPH_SINK) at the end
  // of the graph and runs its creation (the operator's, else the host's default). Null for
  // any other type or when the plug-in refuses.
  Node* AddNode(std::int32_t type, bool createPorts = true);
  // The host's part of creating a node: it takes its operator's name when it has none.
  void DefaultCreate(Node* node);
  // The graph's nodes in order (nodes freed or moved away are no longer part of it).
  std::vector<Node*> Nodes() const;
  GraphNode* Find(const Node* node) const;

  // Adds a port the operator describes; null for a port it does not describe or already
  // has. Sinks take inputs of any value type (`valueType`), named by their id.
  GraphPort* AddPort(Node* node, std::int32_t direction, std::int32_t id,
                     std::int32_t flags = HX_PORT_VISIBLE, std::int32_t valueType = HX_VALUE_NONE);
  GraphPort* FindPort(const Node* node, std::int32_t direction, std::int32_t id) const;
  std::vector<GraphPort*> Ports(const Node* node, std::int32_t direction) const;
  // Removes a port; refused when the operator does not let its ports be removed.
  bool RemovePort(Node* node, std::int32_t direction, std::int32_t id);
  // Feeds `input` from `output`: an output of another node, no loop; replaces what fed it.
  bool Connect(GraphPort* output, GraphPort* input);
  GraphPort* SourceOf(const GraphPort& input) const;

  // What the operator offers: the port ids it lists, its port menu (menu id, port id, name),
  // a port added from that menu (refused unless it lets ports be added), its texts.
  std::vector<std::int32_t> ListedPorts(Node* node, std::int32_t direction) const;
  struct MenuEntry {
    std::int32_t menuId = 0;
    std::int32_t portId = 0;
    std::string name;
  };
  std::vector<MenuEntry> PortMenu(Node* node, std::int32_t direction,
                                  std::int32_t firstId = 0) const;
  GraphPort* AddPortFromMenu(Node* node, std::int32_t direction, std::int32_t menuId);
  std::string Text(Node* node, std::int32_t which) const;
  // The operator's answer to an HX_OPERATOR_QUERY_*, or the host's default.
  bool Query(const Node* node, std::int32_t query) const;

  // Runs the graph once; answers false when a node failed its query or its start.
  bool Execute();
  const std::vector<GraphError>& errors() const { return errors_; }
  // What a sink received during the last execution.
  const std::vector<SinkRecord>& Records(const Node* sink) const;

  // Used by the table calls during an execution.
  CalcTable* BuildTable(Node* node);
  bool AddToTable(CalcTable& table, Node* node);
  bool CalculateTable(GraphRun& run);
  bool SetValue(GraphPort& port, const GraphRun& run, const GraphValue& value);
  // Clears every recalculation mark.
  void ResetMarks();

  // A copy of this graph for `copy`, a copy of the tag whose nodes are copies of this one's
  // in the same order.
  void CopyInto(Graph& copy) const;

 private:
  const HxNodeClass* ClassOf(const Node* node) const;
  bool Excluded(const Node* node, std::vector<const Node*>& seen) const;
  bool FedByIterator(const Node* node) const;
  std::vector<Node*> FedBy(const Node* node) const;
  bool HasConnectedOutput(const Node* node, const std::vector<Node*>& among) const;
  void Evaluate(Node* node, GraphRun& run);
  GraphValue Pull(GraphPort& input, GraphRun& run);
  bool CalculateNode(Node* node, GraphPort* port, GraphRun& run);

  Host& host_;
  Node& tag_;
  std::vector<std::unique_ptr<GraphNode>> nodes_;
  std::vector<GraphError> errors_;
  std::vector<std::pair<std::shared_ptr<NodeAnchor>, std::vector<SinkRecord>>> records_;
  std::vector<std::unique_ptr<CalcTable>> tables_;  // of the execution under way
  GraphRun* run_ = nullptr;
  std::uint64_t runs_ = 0;
  // Counts the changes of nodes, ports and connections; 0 is never a shape.
  std::uint64_t shape_ = 1;
  int depth_ = 0;
};

// The host side of the C handles.
struct CalcTable {
  Graph* graph = nullptr;
  std::vector<Node*> nodes;
  // The nodes of the table that feed none of the others, found once for the graph's shape
  // `endsShape`: a table is calculated once per element its iterator walks.
  std::vector<Node*> ends;
  std::uint64_t endsShape = 0;
};

struct GraphRun {
  Graph* graph = nullptr;
  std::uint64_t stamp = 0;
  CalcTable* table = nullptr;
};

// The graph of a graph tag (null for other nodes), and the graph a node belongs to.
Graph* GraphOf(Node* tag);
Graph* GraphHolding(const Node* node);

}  // namespace hyxel::host
