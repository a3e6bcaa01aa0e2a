// The node graphs of graph tags: nodes, ports, connections and their execution.

#include "host/graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/class_slots.h"
#include "host/host.h"
#include "host/node.h"
#include "host/registered_plugin.h"

namespace hyxel::host {

namespace {

// Nested table calculations deeper than this are refused (an iterator inside its own table).
constexpr int kMaxDepth = 32;

HxNode* H(Node* node) {
  return reinterpret_cast<HxNode*>(node);
}

// The answers for an operator that gives none: it counts as set up and lets ports be removed,
// while every other query, such as being an iterator, is answered with no.
bool QueryDefault(std::int32_t query) {
  return query == HX_OPERATOR_QUERY_SETUP_OK || query == HX_OPERATOR_QUERY_REMOVE_PORTS;
}

}  // namespace

// The case numbers are the positions of the alternatives in GraphValue, so reordering that variant
// would change the reported types without a compile error.
std::int32_t GraphValueType(const GraphValue& value) {
  switch (value.index()) {
    case 1:
      return HX_VALUE_VECTOR;
    case 2:
      return HX_VALUE_INT32;
    case 3:
      return HX_VALUE_REAL;
    case 4:
      return HX_VALUE_TEXT;
    case 5:
      return HX_VALUE_PARTICLE;
    default:
      return HX_VALUE_NONE;
  }
}

// Numbers convert both ways and a particle converts to and from its integer id; any other pair of
// different types gives the empty value, which callers treat as no value. A real doesn't become a
// particle directly.
GraphValue ConvertGraphValue(const GraphValue& value, std::int32_t valueType) {
  const std::int32_t from = GraphValueType(value);
  if (from == valueType) return value;
  if (from == HX_VALUE_INT32) {
    const std::int32_t i = std::get<std::int32_t>(value);
    if (valueType == HX_VALUE_REAL) return static_cast<double>(i);
    if (valueType == HX_VALUE_PARTICLE) return GraphParticle{i};
  }
  if (from == HX_VALUE_REAL && valueType == HX_VALUE_INT32) {
    const double r = std::get<double>(value);
    // Reals outside the integer range (and NaN) have no integer.
    if (!(r >= INT32_MIN && r <= INT32_MAX)) return {};
    // The cast drops the fraction: 3.9 becomes 3 and -3.9 becomes -3.
    return static_cast<std::int32_t>(r);
  }
  if (from == HX_VALUE_PARTICLE && valueType == HX_VALUE_INT32) {
    return std::get<GraphParticle>(value).id;
  }
  return {};
}

Graph::Graph(Host& host, Node& tag) : host_(host), tag_(tag) {}

Graph::~Graph() = default;

// Answers null unless the node is a live operator with an instance, so the callers that fetch a
// slot through it can then use node->instance() without a further test.
const HxNodeClass* Graph::ClassOf(const Node* node) const {
  const RegisteredPlugin* plugin = node ? node->plugin() : nullptr;
  return plugin && plugin->kind == HX_PLUGIN_OPERATOR && node->instance() ? plugin->nodeClass
                                                                          : nullptr;
}

Node* Graph::AddNode(std::int32_t type, bool createPorts) {
  if (type != HX_TYPE_GRAPH_SINK) {
    const RegisteredPlugin* plugin = host_.FindPlugin(type);
    if (plugin == nullptr || plugin->kind != HX_PLUGIN_OPERATOR) return nullptr;
  }
  Node* node = host_.Alloc(type);
  if (node == nullptr) return nullptr;
  // The node goes below the tag and gets its record before create_node is called, because AddPort
  // finds nodes through both; a plug-in adding its ports in that call would otherwise be refused.
  host_.InsertLast(node, &tag_);
  std::erase_if(nodes_, [](const auto& r) { return r->node() == nullptr; });  // freed nodes
  auto record = std::make_unique<GraphNode>();
  record->anchor = node->anchor();
  nodes_.push_back(std::move(record));
  // shape_ counts changes to nodes, ports and connections. CalculateTable compares it to know when
  // its cached ends are out of date, so any new kind of structural change has to raise it as well.
  ++shape_;
  const HxNodeClass* cls = ClassOf(node);
  const auto create = HX_CLASS_SLOT(cls, create_node);
  if (create != nullptr) {
    create(node->instance(), H(node), createPorts ? 1 : 0);
  } else {
    DefaultCreate(node);
  }
  return node;
}

// Gives a name only to a node that has none, so a name set earlier is kept.
void Graph::DefaultCreate(Node* node) {
  if (node == nullptr || !node->name().empty()) return;
  node->SetName(node->plugin() ? node->plugin()->name : std::string("Sink"));
}

// Follows the order of the tag's children, not of the records, and skips children that have no
// record. This order decides the order of evaluation.
std::vector<Node*> Graph::Nodes() const {
  std::vector<Node*> nodes;
  for (Node* child : tag_.Children()) {
    if (Find(child) != nullptr) nodes.push_back(child);
  }
  return nodes;
}

// A node belongs to the graph only while it sits directly below the tag and has a record. A node
// moved elsewhere is no longer found, even though its record remains.
GraphNode* Graph::Find(const Node* node) const {
  if (node == nullptr || node->up() != &tag_) return nullptr;
  for (const auto& record : nodes_) {
    if (record->anchor == node->anchor()) return record.get();
  }
  return nullptr;
}

// Answers null for an unknown node, a bad direction or an id already used in that direction; an
// input and an output may share an id. The value type passed in counts only for sinks, since an
// operator describes its own ports.
GraphPort* Graph::AddPort(Node* node, std::int32_t direction, std::int32_t id, std::int32_t flags,
                          std::int32_t valueType) {
  GraphNode* record = Find(node);
  if (record == nullptr || (direction != HX_PORT_INPUT && direction != HX_PORT_OUTPUT)) {
    return nullptr;
  }
  if (FindPort(node, direction, id) != nullptr) return nullptr;
  auto port = std::make_unique<GraphPort>();
  port->node = record;
  port->id = id;
  port->direction = direction;
  port->visible = (flags & HX_PORT_VISIBLE) != 0;
  if (node->type() == HX_TYPE_GRAPH_SINK) {
    if (direction != HX_PORT_INPUT || valueType == HX_VALUE_NONE) return nullptr;
    port->valueType = valueType;
    port->name = std::to_string(id);
  } else {
    const auto describe = HX_CLASS_SLOT(ClassOf(node), describe_port);
    HxPortDescription description{};
    description.size = sizeof description;
    if (describe == nullptr ||
        describe(node->instance(), H(node), direction, id, &description) == 0) {
      return nullptr;
    }
    // Ends the name in any case, so a plug-in that fills the whole array can't make the string
    // read past it.
    description.name[sizeof description.name - 1] = '\0';
    port->name = description.name;
    port->valueType = description.value_type;
  }
  // Ports are held by pointer, so the address handed out stays valid while the list grows, until
  // the port is removed or its node's record goes.
  record->ports.push_back(std::move(port));
  ++shape_;
  return record->ports.back().get();
}

GraphPort* Graph::FindPort(const Node* node, std::int32_t direction, std::int32_t id) const {
  GraphNode* record = Find(node);
  if (record == nullptr) return nullptr;
  for (const auto& port : record->ports) {
    if (port->direction == direction && port->id == id) return port.get();
  }
  return nullptr;
}

std::vector<GraphPort*> Graph::Ports(const Node* node, std::int32_t direction) const {
  std::vector<GraphPort*> ports;
  if (GraphNode* record = Find(node)) {
    for (const auto& port : record->ports) {
      if (port->direction == direction) ports.push_back(port.get());
    }
  }
  return ports;
}

// Inputs fed by a removed output are not touched: SourceOf no longer finds the port, so they read
// as unconnected. The removed GraphPort itself is destroyed.
bool Graph::RemovePort(Node* node, std::int32_t direction, std::int32_t id) {
  GraphNode* record = Find(node);
  if (record == nullptr || !Query(node, HX_OPERATOR_QUERY_REMOVE_PORTS)) return false;
  auto& ports = record->ports;
  const auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& port) {
    return port->direction == direction && port->id == id;
  });
  if (it == ports.end()) return false;
  ports.erase(it);
  ++shape_;
  return true;
}

// A connection is stored on the input only, as the source node's anchor and a port id. It is
// looked up afresh on each call, so a freed node or a removed port gives null and not a dangling
// pointer.
GraphPort* Graph::SourceOf(const GraphPort& input) const {
  if (!input.sourceNode) return nullptr;
  return FindPort(input.sourceNode->node, HX_PORT_OUTPUT, input.sourcePort);
}

bool Graph::Connect(GraphPort* output, GraphPort* input) {
  // A node feeding itself is refused here because FedBy leaves its start node out, so the loop
  // test below wouldn't notice it.
  if (output == nullptr || input == nullptr || output->direction != HX_PORT_OUTPUT ||
      input->direction != HX_PORT_INPUT || output->node == input->node) {
    return false;
  }
  Node* from = output->node->node();
  Node* to = input->node->node();
  // Confirms that both ports belong to records of this graph and that their nodes still exist.
  if (Find(from) != output->node || Find(to) != input->node) return false;
  // No loop: the node fed must not already feed the output's node.
  const std::vector<Node*> downstream = FedBy(to);
  // With A already feeding B, connecting B's output to A's input finds B among the nodes fed by A
  // and is refused. Pull relies on this, as it follows sources upstream.
  if (std::find(downstream.begin(), downstream.end(), from) != downstream.end()) return false;
  // An input has one source, so connecting it again replaces the earlier one, while an output may
  // feed many inputs.
  input->sourceNode = output->node->anchor;
  input->sourcePort = output->id;
  ++shape_;
  return true;
}

// Collects everything downstream of the node, directly or through others, without the node itself.
// Connections are known only at inputs, so every step scans the inputs of all nodes.
std::vector<Node*> Graph::FedBy(const Node* node) const {
  std::vector<Node*> fed;
  std::vector<const Node*> pending{node};
  while (!pending.empty()) {
    const Node* current = pending.back();
    pending.pop_back();
    for (Node* other : Nodes()) {
      if (other == node || std::find(fed.begin(), fed.end(), other) != fed.end()) continue;
      for (GraphPort* input : Ports(other, HX_PORT_INPUT)) {
        const GraphPort* source = SourceOf(*input);
        if (source && source->node->node() == current) {
          fed.push_back(other);
          pending.push_back(other);
          break;
        }
      }
    }
  }
  // In graph order.
  std::vector<Node*> ordered;
  for (Node* other : Nodes()) {
    if (std::find(fed.begin(), fed.end(), other) != fed.end()) ordered.push_back(other);
  }
  return ordered;
}

std::vector<std::int32_t> Graph::ListedPorts(Node* node, std::int32_t direction) const {
  std::vector<std::int32_t> ids;
  const auto list = HX_CLASS_SLOT(ClassOf(node), get_ports);
  if (list != nullptr)
    list(node->instance(), H(node), direction, reinterpret_cast<HxPortList*>(&ids));
  return ids;
}

// The two containers share their keys: an entry's menu id leads to its port id in one and its name
// in the other. Ids that aren't integers are skipped. Outputs have a menu only if the operator
// says so, as the default is no.
std::vector<Graph::MenuEntry> Graph::PortMenu(Node* node, std::int32_t direction,
                                              std::int32_t firstId) const {
  std::vector<MenuEntry> entries;
  const auto fill = HX_CLASS_SLOT(ClassOf(node), fill_port_menu);
  if (fill == nullptr) return entries;
  if (direction == HX_PORT_OUTPUT && !Query(node, HX_OPERATOR_QUERY_OUTPUT_MENU)) return entries;
  Container ids;
  Container names;
  fill(node->instance(), H(node), direction, reinterpret_cast<HxContainer*>(&ids),
       reinterpret_cast<HxContainer*>(&names), firstId);
  for (const auto& [menuId, value] : ids.entries()) {
    if (ids.Type(menuId) != HX_VALUE_INT32) continue;
    entries.push_back({menuId, ids.GetInt32(menuId), names.GetText(menuId)});
  }
  return entries;
}

// Fills the menu again to turn the menu id into a port id, so the plug-in has to give the same
// entries as when the menu was shown. Operators that don't answer the query refuse.
GraphPort* Graph::AddPortFromMenu(Node* node, std::int32_t direction, std::int32_t menuId) {
  if (!Query(node, HX_OPERATOR_QUERY_ADD_PORTS)) return nullptr;
  for (const MenuEntry& entry : PortMenu(node, direction)) {
    if (entry.menuId == menuId) return AddPort(node, direction, entry.portId);
  }
  return nullptr;
}

std::string Graph::Text(Node* node, std::int32_t which) const {
  const auto text = HX_CLASS_SLOT(ClassOf(node), operator_text);
  if (text != nullptr) {
    std::string buffer(512, '\0');
    std::int32_t length = text(node->instance(), H(node), which, buffer.data(),
                               static_cast<std::int32_t>(buffer.size()));
    // The text may not have fitted. A length of 600 leads to a second call with 601 bytes, and the
    // smaller of the two lengths is used, so a text that grew in between can't be read past the
    // buffer. A negative length falls through to the default.
    if (length >= static_cast<std::int32_t>(buffer.size())) {
      buffer.assign(static_cast<std::size_t>(length) + 1, '\0');
      length = std::min(length, text(node->instance(), H(node), which, buffer.data(),
                                     static_cast<std::int32_t>(buffer.size())));
    }
    if (length >= 0) return buffer.substr(0, static_cast<std::size_t>(length));
  }
  // The host's default: the operator's name, and the node's own name as its title.
  if (node == nullptr) return {};
  if (which == HX_OPERATOR_TITLE && !node->name().empty()) return node->name();
  return node->plugin() ? node->plugin()->name : node->name();
}

// A negative answer means the operator has no opinion and is treated like a missing slot: the
// host's default applies.
bool Graph::Query(const Node* node, std::int32_t query) const {
  const auto ask = HX_CLASS_SLOT(ClassOf(node), operator_query);
  const std::int32_t answer = ask ? ask(node->instance(), H(const_cast<Node*>(node)), query) : -1;
  return answer < 0 ? QueryDefault(query) : answer != 0;
}

// A node is out if it or anything upstream of it is excluded, so one failed operator silences all
// that depends on it without an error for each.
bool Graph::Excluded(const Node* node, std::vector<const Node*>& seen) const {
  const GraphNode* record = Find(node);
  if (record == nullptr || record->excluded) return true;
  // A node met before adds nothing: had it been excluded, the search would already have ended with
  // true. This keeps shared sources from being walked again.
  if (std::find(seen.begin(), seen.end(), node) != seen.end()) return false;
  seen.push_back(node);
  for (GraphPort* input : Ports(node, HX_PORT_INPUT)) {
    const GraphPort* source = SourceOf(*input);
    if (source && Excluded(source->node->node(), seen)) return true;
  }
  return false;
}

bool Graph::FedByIterator(const Node* node) const {
  for (Node* other : Nodes()) {
    if (other == node || !Query(other, HX_OPERATOR_QUERY_ITERATOR)) continue;
    const std::vector<Node*> fed = FedBy(other);
    if (std::find(fed.begin(), fed.end(), node) != fed.end()) return true;
  }
  return false;
}

// Only consumers in the given list count. With A feeding B and B feeding a sink, B has a connected
// output among all three, but none among A and B alone.
bool Graph::HasConnectedOutput(const Node* node, const std::vector<Node*>& among) const {
  for (Node* other : among) {
    if (other == node) continue;
    for (GraphPort* input : Ports(other, HX_PORT_INPUT)) {
      const GraphPort* source = SourceOf(*input);
      if (source && source->node->node() == node) return true;
    }
  }
  return false;
}

// A null port asks for the node as a whole, otherwise for one output. Nesting is counted together
// with CalculateTable, and at the limit the call fails without reaching the plug-in.
bool Graph::CalculateNode(Node* node, GraphPort* port, GraphRun& run) {
  const auto calculate = HX_CLASS_SLOT(ClassOf(node), calculate_node);
  if (calculate == nullptr || depth_ >= kMaxDepth) return false;
  ++depth_;
  const bool done =
      calculate(node->instance(), H(node), reinterpret_cast<HxGraphPort*>(port),
                reinterpret_cast<HxGraphRun*>(&run), reinterpret_cast<HxGraphCalc*>(this)) != 0;
  --depth_;
  return done;
}

GraphValue Graph::Pull(GraphPort& input, GraphRun& run) {
  GraphPort* source = SourceOf(input);
  if (source == nullptr) return {};
  // An output is calculated at most once per run for all inputs it feeds, unless a table pass has
  // marked it for another go.
  if (source->marked || source->run != run.stamp) {
    // The output is emptied and stamped before the call, so a calculation that fails leaves an
    // empty value, and other inputs reading it in the same pass don't try again.
    source->value = {};
    source->marked = false;
    source->run = run.stamp;
    CalculateNode(source->node->node(), source, run);
  }
  // Converted per input, so one real output can feed an integer input and a real input with the
  // stored value unchanged.
  return ConvertGraphValue(source->value, input.valueType);
}

// Pulls every connected input, which calculates what lies upstream. A sink then keeps the values
// as one more record, while an operator is calculated itself. An input whose source has gone is
// still listed, with an empty value.
void Graph::Evaluate(Node* node, GraphRun& run) {
  const GraphNode* evaluated = Find(node);
  if (evaluated == nullptr) return;
  SinkRecord record;
  record.values.reserve(evaluated->ports.size());
  for (const auto& input : evaluated->ports) {
    if (input->direction != HX_PORT_INPUT || !input->sourceNode) continue;
    record.values.emplace_back(input->id, Pull(*input, run));
  }
  if (node->type() == HX_TYPE_GRAPH_SINK) {
    for (auto& [anchor, records] : records_) {
      if (anchor == node->anchor()) {
        records.push_back(std::move(record));
        return;
      }
    }
    records_.push_back({node->anchor(), {std::move(record)}});
  } else {
    CalculateNode(node, nullptr, run);
  }
}

// The records remain after a run until the next Execute clears them. A null or unrecorded sink
// gives a shared empty list.
const std::vector<SinkRecord>& Graph::Records(const Node* sink) const {
  static const std::vector<SinkRecord> none;
  for (const auto& [anchor, records] : records_) {
    if (sink != nullptr && anchor == sink->anchor()) return records;
  }
  return none;
}

bool Graph::SetValue(GraphPort& port, const GraphRun& run, const GraphValue& value) {
  if (port.direction != HX_PORT_OUTPUT) return false;
  // A value that can't be converted to the port's type is refused and leaves the old value in
  // place, as does an empty one.
  GraphValue converted = ConvertGraphValue(value, port.valueType);
  if (std::holds_alternative<std::monostate>(converted)) return false;
  port.value = std::move(converted);
  // The stamp makes the value count as calculated in this run, so a later Pull takes it as it is
  // unless the port is marked.
  port.run = run.stamp;
  return true;
}

// Works only while Execute runs. The graph owns the table and drops it at the end of the run, so
// the pointer must not be kept longer. Nodes are offered in graph order, leaving out those that
// can't run.
CalcTable* Graph::BuildTable(Node* node) {
  if (run_ == nullptr || Find(node) == nullptr) return nullptr;
  auto table = std::make_unique<CalcTable>();
  table->graph = this;
  std::vector<const Node*> seen;
  for (Node* fed : FedBy(node)) {
    seen.clear();
    if (Excluded(fed, seen)) continue;
    const auto add = HX_CLASS_SLOT(ClassOf(fed), add_to_table);
    if (add != nullptr) {
      add(fed->instance(), H(fed), reinterpret_cast<HxCalcTable*>(table.get()));
    } else {
      AddToTable(*table, fed);
    }
  }
  tables_.push_back(std::move(table));
  return tables_.back().get();
}

bool Graph::AddToTable(CalcTable& table, Node* node) {
  if (table.graph != this || Find(node) == nullptr) return false;
  if (std::find(table.nodes.begin(), table.nodes.end(), node) == table.nodes.end()) {
    table.nodes.push_back(node);
    // Drops the cached ends, as the new node may consume what was an end until now.
    table.endsShape = 0;
  }
  return true;
}

// Runs one pass over a table, typically once per item of an iterator. With a table of an operator
// and the sink it feeds, the sink is the only end: three passes calculate the operator three times
// and leave three records.
bool Graph::CalculateTable(GraphRun& run) {
  if (run.table == nullptr || run.graph != this || depth_ >= kMaxDepth) return false;
  CalcTable& table = *run.table;
  if (table.endsShape != shape_) {
    table.ends.clear();
    for (Node* node : table.nodes) {
      if (Find(node) != nullptr && !HasConnectedOutput(node, table.nodes)) {
        table.ends.push_back(node);
      }
    }
    table.endsShape = shape_;
  }
  // Every node of the table is calculated again in each pass.
  for (Node* node : table.nodes) {
    if (GraphNode* record = Find(node)) {
      for (const auto& port : record->ports) {
        // Only outputs of nodes in the table are marked. BuildTable doesn't offer the iterator
        // itself, so the value it set for this pass survives and is what the table's nodes pull.
        if (port->direction == HX_PORT_OUTPUT) port->marked = true;
      }
    }
  }
  ++depth_;
  // By index: a node calculated may add to the table.
  for (std::size_t i = 0; i < table.ends.size(); ++i) {
    if (Find(table.ends[i]) != nullptr) Evaluate(table.ends[i], run);
  }
  --depth_;
  return true;
}

// Lets values already calculated in this run be used again after a table pass marked them.
void Graph::ResetMarks() {
  for (Node* node : Nodes()) {
    for (const auto& port : Find(node)->ports) port->marked = false;
  }
}

// Goes through checking, starting, calculating and ending, and answers true only if no node
// reported an error. Nodes that aren't affected by an error are still calculated.
bool Graph::Execute() {
  errors_.clear();
  records_.clear();
  tables_.clear();
  // The new stamp makes all port values of earlier runs stale without having to visit the ports.
  GraphRun run{this, ++runs_, nullptr};
  run_ = &run;
  const std::vector<Node*> nodes = Nodes();
  for (Node* node : nodes) {
    GraphNode* record = Find(node);
    record->excluded = false;
    record->started = false;
    if (!Query(node, HX_OPERATOR_QUERY_SETUP_OK)) {
      record->excluded = true;
      errors_.push_back({node, HX_GRAPH_ERROR_NOT_SET_UP});
      continue;
    }
    const auto query = HX_CLASS_SLOT(ClassOf(node), query_calculation);
    HxGraphQuery answer{static_cast<std::int32_t>(sizeof(HxGraphQuery)), HX_GRAPH_ERROR_NONE};
    if (query != nullptr && query(node->instance(), H(node), &answer) == 0) {
      record->excluded = true;
      // A node that refuses without giving a reason is reported as not set up.
      errors_.push_back(
          {node, answer.error != HX_GRAPH_ERROR_NONE ? answer.error : HX_GRAPH_ERROR_NOT_SET_UP});
    }
  }
  for (Node* node : nodes) {
    GraphNode* record = Find(node);
    if (record->excluded) continue;
    // Starting waits until every node has been checked. A node without this slot counts as started
    // too.
    const auto start = HX_CLASS_SLOT(ClassOf(node), start_calculation);
    if (start != nullptr &&
        start(node->instance(), H(node), reinterpret_cast<HxGraphCalc*>(this)) == 0) {
      record->excluded = true;
      errors_.push_back({node, HX_GRAPH_ERROR_NOT_SET_UP});
      continue;
    }
    record->started = true;
  }
  std::vector<const Node*> seen;
  // Nodes fed by an iterator are left to its table passes; calculating them here as well would
  // give a sink an extra record. An unconnected operator runs only if it asks to, while a sink
  // needs no consumer.
  const auto runnable = [&](Node* node) {
    seen.clear();
    return !Excluded(node, seen) && !FedByIterator(node) &&
           (HasConnectedOutput(node, nodes) || node->type() == HX_TYPE_GRAPH_SINK ||
            Query(node, HX_OPERATOR_QUERY_UNCONNECTED));
  };
  // Iterators first: they calculate what they feed themselves.
  for (Node* node : nodes) {
    if (Query(node, HX_OPERATOR_QUERY_ITERATOR) && runnable(node))
      CalculateNode(node, nullptr, run);
  }
  for (Node* node : nodes) {
    // A node with a consumer is skipped because it is calculated when that consumer pulls it.
    if (!Query(node, HX_OPERATOR_QUERY_ITERATOR) && !HasConnectedOutput(node, nodes) &&
        runnable(node)) {
      Evaluate(node, run);
    }
  }
  for (Node* node : nodes) {
    GraphNode* record = Find(node);
    // Each end call matches a start that succeeded, so a node that was excluded before or by its
    // start gets none.
    if (!record->started) continue;
    record->started = false;
    if (const auto end = HX_CLASS_SLOT(ClassOf(node), end_calculation)) {
      end(node->instance(), H(node), reinterpret_cast<HxGraphCalc*>(this));
    }
  }
  tables_.clear();
  run_ = nullptr;
  return errors_.empty();
}

// Pairs the children of both tags by position, so the copied tag must already hold its children in
// the same order; with differing counts nothing is copied. Operators are not asked to create
// anything, since their ports are duplicated here.
void Graph::CopyInto(Graph& copy) const {
  const std::vector<Node*> from = tag_.Children();
  const std::vector<Node*> to = copy.tag_.Children();
  if (from.size() != to.size()) return;
  const auto counterpart = [&](const Node* node) -> Node* {
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (from[i] == node) return to[i];
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < from.size(); ++i) {
    const GraphNode* record = Find(from[i]);
    if (record == nullptr) continue;
    auto duplicate = std::make_unique<GraphNode>();
    duplicate->anchor = to[i]->anchor();
    for (const auto& port : record->ports) {
      auto portCopy = std::make_unique<GraphPort>(*port);
      portCopy->node = duplicate.get();
      portCopy->value = {};
      // The copy counts its own runs, so a stamp taken over could match one of them and pass an
      // old value off as current.
      portCopy->run = 0;
      portCopy->marked = false;
      // A source is redirected to its counterpart in the copy, so the two graphs never feed each
      // other. A source that isn't among the children is dropped.
      Node* source = port->sourceNode ? counterpart(port->sourceNode->node) : nullptr;
      portCopy->sourceNode = source ? source->anchor() : nullptr;
      duplicate->ports.push_back(std::move(portCopy));
    }
    copy.nodes_.push_back(std::move(duplicate));
  }
}

// Creates the graph of a graph tag on first use, which needs a current host; without one the
// answer is null even if the tag already has a graph.
Graph* GraphOf(Node* tag) {
  if (tag == nullptr || tag->type() != HX_TYPE_TAG_GRAPH || Host::Current() == nullptr) {
    return nullptr;
  }
  if (tag->graph() == nullptr) tag->SetGraph(std::make_unique<Graph>(*Host::Current(), *tag));
  return tag->graph();
}

// Never creates a graph, and answers null for a child of the tag that the graph has no record of.
Graph* GraphHolding(const Node* node) {
  Node* tag = node ? node->up() : nullptr;
  Graph* graph = tag && tag->type() == HX_TYPE_TAG_GRAPH ? tag->graph() : nullptr;
  return graph && graph->Find(node) ? graph : nullptr;
}

}  // namespace hyxel::host
