#pragma once
// The material whose colour comes from the particle shader, created on request for an
// importer object and found again through its texture tags.

#include "plugin/host_node.h"

namespace hyxel {

// The last material, among the object's texture tags, whose colour shader is a particle
// shader; a null handle when there is none.
HostNode FindParticleMaterial(HostObject op);

// Creates "HX Particle Material" with a particle shader as its colour, inserts both into the
// active document and assigns the material with a new texture tag after the object's last
// tag. Does nothing when the object has such a material already or an allocation fails.
void CreateParticleMaterial(HostObject op);

}  // namespace hyxel
