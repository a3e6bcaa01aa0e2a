// The particle graph node.

#include "source/particles/hxparticlenode.h"

#include "source/particles/particle_node_ports.h"
#include "source/particles/particle_transfer.h"

namespace hyxel {

namespace {

constexpr const char* kText = "Hyxel Particle Node Text";
constexpr const char* kDetailedText = "Hyxel Particle Node Detailed Text";
constexpr const char* kTitle = "HX Node";

// Reads one channel of a particle. A missing channel, marked by a negative index, and a read the
// host refuses both give a zero value, and anything a refused read left in the buffer is
// discarded.
template <class T>
T ChannelValue(const HostParticleSystem& system, std::int32_t id, std::int32_t index,
               std::int32_t valueType) {
  T value{};
  if (index < 0 || !system.GetChannelValue(id, index, &value, valueType)) return T{};
  return value;
}

}  // namespace

// Lists outputs alone. The group input is known to DescribePort but is offered neither here nor in
// the port menu.
void HXParticleNode::ListPorts(HostNode, std::int32_t direction, HxPortList* list) {
  if (direction != HX_PORT_OUTPUT) return;
  for (const NodePort& port : kNodePorts) AppendPortId(list, port.id);
}

// Describes only the ports the node has, so the host never makes a port without a name or
// a type.
bool HXParticleNode::DescribePort(HostNode, std::int32_t direction, std::int32_t id,
                                  std::string& name, std::int32_t& valueType) {
  if (direction == HX_PORT_INPUT && id == PN_PORT_GROUP) {
    name = kGroupPortName;
    valueType = HX_VALUE_TEXT;
    return true;
  }
  const NodePort* port = direction == HX_PORT_OUTPUT ? FindNodePort(id) : nullptr;
  if (port == nullptr) return false;
  name = port->name;
  valueType = port->valueType;
  return true;
}

// The particle and position outputs are added when the host asks for ports; a node created without
// that request gets none from here.
bool HXParticleNode::CreateNode(HostNode node, bool createPorts) {
  if (createPorts) {
    AddPort(node, HX_PORT_OUTPUT, PN_PORT_PARTICLE, HX_PORT_VISIBLE);
    AddPort(node, HX_PORT_OUTPUT, PN_PORT_POSITION, HX_PORT_VISIBLE);
  }
  return DefaultCreateNode(node, createPorts);
}

std::int32_t HXParticleNode::FillPortMenu(HostNode, std::int32_t direction, HostContainer portIds,
                                          HostContainer names, std::int32_t firstId) {
  if (direction != HX_PORT_OUTPUT) return 0;
  std::int32_t menuId = firstId;
  for (const NodePort& port : kNodePorts) {
    // Menu ids start one past firstId, so with firstId 100 the first port gets 101. The port id
    // and the name are stored under the same menu id, which is what links a chosen entry to its
    // port.
    ++menuId;
    portIds.SetInt32(menuId, port.id);
    names.SetText(menuId, std::string(port.name));
  }
  return static_cast<std::int32_t>(kNodePorts.size());
}

std::optional<std::string> HXParticleNode::GetText(HostNode node, std::int32_t which) {
  switch (which) {
    case HX_OPERATOR_TEXT:
      return kText;
    case HX_OPERATOR_DETAILED_TEXT:
      return kDetailedText;
    case HX_OPERATOR_TITLE: {
      const HostObject owner = GraphOwnerObject(node);
      // For a graph on an object called Smoke the title reads HX Node (Smoke).
      return owner ? std::string(kTitle) + " (" + owner.GetName() + ")" : std::string(kTitle);
    }
    default:
      return std::nullopt;
  }
}

// A name typed into the node wins. The owner's name stands in only when the owner is a plug-in
// object, which suits the importer because it names its group after itself. An empty result means
// that no group was chosen.
std::string HXParticleNode::GroupName(const HostNode& node) {
  const HostContainer settings = node.Container().FindContainer(PN_OPERATOR_CONTAINER);
  std::string name = settings ? settings.GetText(PN_GROUP_NAME) : std::string();
  if (name.empty()) {
    const HostObject owner = GraphOwnerObject(node);
    if (owner && owner.PluginInstance() != nullptr) name = owner.GetName();
  }
  return name;
}

// Prepares a calculation: finds the group, lists its particles and puts the walk back at the first
// one. The list is emptied before the group is checked, so after a failure no particle of an
// earlier calculation can be read.
bool HXParticleNode::QueryCalculation(HostNode node, HxGraphQuery& query) {
  const HostDocument document = node.GetDocument();
  system_ = document ? HostParticleSystem::Of(document) : HostParticleSystem();
  // No name chooses no group, not the first group that has no name either.
  const std::string name = GroupName(node);
  group_ = system_ && !name.empty() ? FindGroupByName(system_, name) : HostNode();
  particles_.clear();
  current_ = 0;
  if (!group_) {
    query.error = HX_GRAPH_ERROR_NO_DATA;
    return false;
  }
  particles_ = system_.GroupParticles(group_);
  // By name: a system may hold channels of its own before ours, in any order.
  for (std::size_t k = 0; k < kDataChannels.size(); ++k) {
    // Looked up once per calculation rather than for each particle. A channel the system lacks
    // gets -1, which ChannelValue turns into zero values.
    channels_[k] = FindDataChannel(system_, kDataChannels[k].name);
  }
  return true;
}

bool HXParticleNode::StartCalculation(HostNode node, HxGraphCalc* calc) {
  table_ = BuildCalcTable(node, calc);
  return table_ != nullptr;
}

// Works in two ways. Called without a port, it walks the particles and runs the connected nodes
// once for each; called with a port, it writes that port's value for the particle where the walk
// stands. The two share current_, which must not move while a run is being calculated.
bool HXParticleNode::Calculate(HostNode node, HxGraphPort* port, HxGraphRun* run,
                               HxGraphCalc* calc) {
  if (port == nullptr) {
    // The node's ports do not change while it calculates.
    std::vector<GraphPort> outputs;
    for (std::int32_t i = 0, n = PortCount(node, HX_PORT_OUTPUT); i < n; ++i) {
      outputs.push_back(PortAt(node, HX_PORT_OUTPUT, i));
    }
    for (; HasCurrent(); ++current_) {
      // The table is set and the outputs are marked anew for every particle, so that each run asks
      // for this particle's values instead of reusing those of the one before.
      SetRunTable(run, table_);
      for (const GraphPort& output : outputs) MarkPortForRun(run, output);
      CalculateRun(run, calc);
    }
    SetRunTable(run, table_);
    ResetCalcTable(table_);
    return true;
  }
  const GraphPort output(port);
  // Once the walk is over current_ equals the particle count, so a late request writes nothing.
  // QueryCalculation is what rewinds it.
  if (output.IsOutput() && HasCurrent()) WritePort(output.Id(), output, run);
  return true;
}

// Expects a current particle: the list is indexed without a check, so callers must test HasCurrent
// first, as Calculate does.
void HXParticleNode::WritePort(std::int32_t portId, const GraphPort& port, HxGraphRun* run) const {
  const std::int32_t p = particles_[current_];
  const NodePort* described = FindNodePort(portId);
  if (described == nullptr) return;
  if (described->channel >= 0) {
    // The port stores a position in kDataChannels, and channels_ translates it into the system's
    // own index. If channel 1 was found at system index 4, a port with channel 1 reads index 4.
    const std::int32_t index = channels_[static_cast<std::size_t>(described->channel)];
    switch (described->valueType) {
      case HX_VALUE_VECTOR:
        port.SetVector(
            run, HostVector(ChannelValue<HxVector>(system_, p, index, HX_CHANNEL_VALUE_VECTOR)));
        return;
      case HX_VALUE_INT32:
        port.SetInteger(run, ChannelValue<std::int32_t>(system_, p, index, HX_CHANNEL_VALUE_INT32));
        return;
      default:
        port.SetReal(run, ChannelValue<double>(system_, p, index, HX_CHANNEL_VALUE_REAL));
        return;
    }
  }
  // Ports without a data channel take their values from the particle system's built-in properties.
  switch (portId) {
    case PN_PORT_PARTICLE:
      port.SetParticle(run, p);
      return;
    case PN_PORT_POSITION:
      port.SetVector(run, system_.Position(p));
      return;
    case PN_PORT_VELOCITY:
      port.SetVector(run, system_.Velocity(p));
      return;
    case PN_PORT_AGE:
      // Get() answers 0 for a time whose denominator is 0.
      port.SetReal(run, system_.Age(p).Get());
      return;
    case PN_PORT_MASS:
      port.SetReal(run, system_.Mass(p));
      return;
    default:
      return;
  }
}

// Answers 1 for yes, 0 for no and -1 for queries the node does not handle. The yes to the iterator
// query belongs with the particle walk in Calculate.
std::int32_t HXParticleNode::OperatorQuery(HostNode, std::int32_t query) {
  switch (query) {
    case HX_OPERATOR_QUERY_SETUP_OK:
    case HX_OPERATOR_QUERY_ITERATOR:
    case HX_OPERATOR_QUERY_OUTPUT_MENU:
    case HX_OPERATOR_QUERY_ADD_PORTS:
    case HX_OPERATOR_QUERY_UNCONNECTED:
      return 1;
    case HX_OPERATOR_QUERY_REMOVE_PORTS:
      return 0;
    default:
      return -1;
  }
}

}  // namespace hyxel
