#pragma once
// The particle graph node: walks the particles of one group of the particle system and
// offers each one's values on its output ports, calculating the nodes it feeds once per
// particle.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host_graph.h"
#include "plugin/host_particles.h"
#include "plugin/node_data.h"
#include "source/particles/transfer_channels.h"

namespace hyxel {

enum ParticleNodeParameter : std::int32_t {
  PN_OPERATOR_CONTAINER = 1000,  // the operator's settings, inside the node's data
  PN_GROUP_NAME = 1001,          // text; empty: the group named like the graph's object
};

class HXParticleNode : public GvOperatorData {
 public:
  HXParticleNode() = default;

  void ListPorts(HostNode node, std::int32_t direction, HxPortList* list) override;
  bool DescribePort(HostNode node, std::int32_t direction, std::int32_t id, std::string& name,
                    std::int32_t& valueType) override;
  bool CreateNode(HostNode node, bool createPorts) override;
  std::int32_t FillPortMenu(HostNode node, std::int32_t direction, HostContainer portIds,
                            HostContainer names, std::int32_t firstId) override;
  std::optional<std::string> GetText(HostNode node, std::int32_t which) override;
  // Finds the particle system and the group; error 6 without either.
  bool QueryCalculation(HostNode node, HxGraphQuery& query) override;
  bool StartCalculation(HostNode node, HxGraphCalc* calc) override;
  bool Calculate(HostNode node, HxGraphPort* port, HxGraphRun* run, HxGraphCalc* calc) override;
  std::int32_t OperatorQuery(HostNode node, std::int32_t query) override;

 private:
  // The group the node reads: PN_GROUP_NAME, else the name of the plug-in object holding the
  // graph.
  static std::string GroupName(const HostNode& node);
  bool HasCurrent() const { return current_ < particles_.size(); }
  void WritePort(std::int32_t portId, const GraphPort& port, HxGraphRun* run) const;

  HxCalcTable* table_ = nullptr;  // the host's, for the calculation under way
  HostParticleSystem system_;
  HostNode group_;
  std::vector<std::int32_t> particles_;  // the group's particles, walked in order
  std::size_t current_ = 0;
  DataChannelIndices channels_{};  // the system's index of each data channel, -1 for none
};

}  // namespace hyxel
