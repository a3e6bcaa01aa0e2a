/*
 * Publishes a caller-owned record through one static pointer; scopes must not nest, since ending
 * one clears it.
 */
#include "source/sd/sd_anim_init.h"

namespace hyxel {

namespace {
SDAnimInit* pending = nullptr;
}  // namespace

SDAnimInit* PendingSDAnimInit() {
  return pending;
}

ScopedSDAnimInit::ScopedSDAnimInit(SDAnimInit& record) {
  pending = &record;
}

ScopedSDAnimInit::~ScopedSDAnimInit() {
  pending = nullptr;
}

}  // namespace hyxel
