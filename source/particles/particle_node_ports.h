#pragma once
// The ports of the particle graph node: the particle, its position and velocity, the twelve
// data channels of the transfer (found by name in the particle system), age and mass.

#include <array>
#include <cstdint>
#include <string_view>

#include "source/particles/transfer_channels.h"

namespace hyxel {

enum ParticleNodePort : std::int32_t {
  PN_PORT_GROUP = 8000,  // input: the group's name
  PN_PORT_PARTICLE = 8001,
  PN_PORT_POSITION,
  PN_PORT_VELOCITY,
  PN_PORT_FORCE,
  PN_PORT_VORTICITY,
  PN_PORT_NORMAL,
  PN_PORT_NEIGHBORS,
  PN_PORT_TEXTURE,
  PN_PORT_INFOBIT,
  PN_PORT_AGE,
  PN_PORT_ISOLATION,
  PN_PORT_VISCOSITY,
  PN_PORT_DENSITY,
  PN_PORT_PRESSURE,
  PN_PORT_MASS,
  PN_PORT_TEMPERATURE,
  PN_PORT_ID,
};

struct NodePort {
  std::int32_t id;
  std::string_view name;   // at most 63 characters
  std::int32_t valueType;  // HX_VALUE_*
  std::int32_t channel;    // the TransferChannel it reads, -1 for a particle attribute
};

inline constexpr std::string_view kGroupPortName = "TP Group";

// The output ports in their fixed order.
extern const std::array<NodePort, 17> kNodePorts;

// The output port of that id, or null.
const NodePort* FindNodePort(std::int32_t id);

}  // namespace hyxel
