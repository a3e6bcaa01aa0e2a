/*
 * Asks the host's material service about a render and about single materials, and turns the raw
 * handles it returns into wrapper classes. Each function looks the service up again through one
 * shared helper and calls it only when both the service and its own handle are there, so nothing
 * is kept between calls. From a render the path leads by index to a render object, and from there
 * to its two host objects.
 */
#include "plugin/host_materials.h"

#include <cstddef>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxMaterialService* Materials() {
  const HxHostInterface* api = HostApi();
  // The record is checked before the member is read. The member itself may still be null, so
  // callers test the result.
  if (api == nullptr || !HX_RECORD_HOLDS(api, HxHostInterface, material)) return nullptr;
  return api->material;
}

}  // namespace

HostObject HostRenderObject::GetLink() const {
  const HxMaterialService* service = Materials();
  return HostObject(service && object_ ? service->render_object_link(object_) : nullptr);
}

HostObject HostRenderObject::GetGeometry() const {
  const HxMaterialService* service = Materials();
  return HostObject(service && object_ ? service->render_object_geometry(object_) : nullptr);
}

HostDocument HostMaterialRender::GetDocument() const {
  const HxMaterialService* service = Materials();
  return HostDocument(service && render_ ? service->render_document(render_) : nullptr);
}

std::int32_t HostMaterialRender::GetObjectCount() const {
  const HxMaterialService* service = Materials();
  return service && render_ ? service->render_object_count(render_) : 0;
}

HostRenderObject HostMaterialRender::GetObject(std::int32_t index) const {
  const HxMaterialService* service = Materials();
  return HostRenderObject(service && render_ ? service->render_object(render_, index) : nullptr);
}

void InitMaterialCalculation(const HostNode& material, HxMaterialSample& sample,
                             std::int32_t kind) {
  if (const HxMaterialService* service = Materials(); service && material) {
    service->init_calculation(material.handle(), &sample, kind);
  }
}

void CalculateMaterial(const HostNode& material, std::int32_t operation, HxMaterialSample& sample) {
  if (const HxMaterialService* service = Materials(); service && material) {
    service->calculate(material.handle(), operation, &sample);
  }
}

std::int32_t GetMaterialRenderInfo(const HostNode& material) {
  const HxMaterialService* service = Materials();
  return service && material ? service->render_info(material.handle()) : 0;
}

}  // namespace hyxel
