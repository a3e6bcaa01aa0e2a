/*
 * Holds the table that describes the particle node's output ports and the lookup from a port id to
 * its row. A row ties an id to a label, a value type and either a transfer channel or -1 for a
 * value that is a particle attribute. The lookup does no searching: it subtracts the first port id
 * and uses the result as the index, so the rows must stand in enum order.
 */
#include "source/particles/particle_node_ports.h"

#include <cstddef>
#include <tuple>

namespace hyxel {

// A new port needs its enum value and its row at the same position. The assertion below compares
// only the number of rows with the id range; two swapped rows would still compile.
const std::array<NodePort, 17> kNodePorts = {{
    {PN_PORT_PARTICLE, "Particle", HX_VALUE_PARTICLE, -1},
    {PN_PORT_POSITION, "Position", HX_VALUE_VECTOR, -1},
    {PN_PORT_VELOCITY, "Velocity", HX_VALUE_VECTOR, -1},
    {PN_PORT_FORCE, "Force", HX_VALUE_VECTOR, CHANNEL_FORCE_DATA},
    {PN_PORT_VORTICITY, "Vorticity", HX_VALUE_VECTOR, CHANNEL_VORTICITY_DATA},
    {PN_PORT_NORMAL, "Normal", HX_VALUE_VECTOR, CHANNEL_NORMAL_DATA},
    {PN_PORT_NEIGHBORS, "Number of Neighbors", HX_VALUE_INT32, CHANNEL_NEIGHBORS_DATA},
    {PN_PORT_TEXTURE, "Texture", HX_VALUE_VECTOR, CHANNEL_TEXTURE_DATA},
    {PN_PORT_INFOBIT, "Info bit", HX_VALUE_INT32, CHANNEL_INFOBIT_DATA},
    {PN_PORT_AGE, "Age", HX_VALUE_REAL, -1},
    {PN_PORT_ISOLATION, "Isolation time", HX_VALUE_REAL, CHANNEL_ISOLATION_DATA},
    {PN_PORT_VISCOSITY, "Viscosity", HX_VALUE_REAL, CHANNEL_VISCOSITY_DATA},
    {PN_PORT_DENSITY, "Density", HX_VALUE_REAL, CHANNEL_DENSITY_DATA},
    {PN_PORT_PRESSURE, "Pressure", HX_VALUE_REAL, CHANNEL_PRESSURE_DATA},
    {PN_PORT_MASS, "Mass", HX_VALUE_REAL, -1},
    {PN_PORT_TEMPERATURE, "Temperature", HX_VALUE_REAL, CHANNEL_TEMPERATURE_DATA},
    {PN_PORT_ID, "Id", HX_VALUE_INT32, CHANNEL_ID_DATA},
}};

// The ports are listed in the order of their consecutive ids.
static_assert(PN_PORT_ID - PN_PORT_PARTICLE + 1 ==
              static_cast<std::int32_t>(std::tuple_size_v<decltype(kNodePorts)>));

const NodePort* FindNodePort(std::int32_t id) {
  // The group input, 8000, lies just below the range and gives null; 8003 gives index 2, the
  // velocity row.
  if (id < PN_PORT_PARTICLE || id > PN_PORT_ID) return nullptr;
  return &kNodePorts[static_cast<std::size_t>(id - PN_PORT_PARTICLE)];
}

}  // namespace hyxel
