/*
 * Wraps a gradient handle from the host: the constructor obtains it, Evaluate samples through it
 * and the destructor gives it back, each looking the service up anew.
 */
#include "plugin/host_gradient.h"

#include "plugin/host_api.h"

namespace hyxel {

namespace {

const HxGradientService* Gradients() {
  const HxHostInterface* api = HostApi();
  // Testing release, the last field of the service, covers prepare and evaluate too, because they
  // lie before it in the record.
  return api && HX_RECORD_HOLDS(api, HxHostInterface, gradient) && api->gradient &&
                 HX_RECORD_HOLDS(api->gradient, HxGradientService, release)
             ? api->gradient
             : nullptr;
}

}  // namespace

PreparedGradient::PreparedGradient(const std::vector<HxGradientKnot>& knots) {
  const HxGradientService* service = Gradients();
  if (service && !knots.empty()) {
    const HxRenderSetup setup{static_cast<std::int32_t>(sizeof(HxRenderSetup)), nullptr, 0, 0};
    gradient_ = service->prepare(knots.data(), static_cast<std::int32_t>(knots.size()), &setup);
  }
}

PreparedGradient::~PreparedGradient() {
  if (gradient_) Gradients()->release(gradient_);
}

HostVector PreparedGradient::Evaluate(double position) const {
  return gradient_ ? HostVector(Gradients()->evaluate(gradient_, position)) : HostVector();
}

}  // namespace hyxel
