#pragma once
// Materials in a render, seen from the plug-in side: the render's objects (the document object
// each stands for and the polygon object rendered), and other materials' calculations and
// render-info flags. A host without the material service answers neutral values.

#include <cstdint>

#include "plugin/host_interface.h"
#include "plugin/host_node.h"

namespace hyxel {

class HostRenderObject {
 public:
  HostRenderObject() = default;
  explicit HostRenderObject(HxRenderObject* object) : object_(object) {}
  HxRenderObject* handle() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  HostObject GetLink() const;      // the document object (a generator for what it built)
  HostObject GetGeometry() const;  // the polygon object rendered

 private:
  HxRenderObject* object_ = nullptr;
};

class HostMaterialRender {
 public:
  explicit HostMaterialRender(HxMaterialRender* render) : render_(render) {}
  HostDocument GetDocument() const;
  std::int32_t GetObjectCount() const;
  HostRenderObject GetObject(std::int32_t index) const;

 private:
  HxMaterialRender* render_ = nullptr;
};

void InitMaterialCalculation(const HostNode& material, HxMaterialSample& sample, std::int32_t kind);
void CalculateMaterial(const HostNode& material, std::int32_t operation, HxMaterialSample& sample);
std::int32_t GetMaterialRenderInfo(const HostNode& material);

}  // namespace hyxel
