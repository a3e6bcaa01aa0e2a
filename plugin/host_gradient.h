#pragma once
// A colour gradient prepared for evaluation by the host, released when it goes.

#include <vector>

#include "plugin/host_interface.h"
#include "plugin/host_types.h"

namespace hyxel {

class PreparedGradient {
 public:
  PreparedGradient() = default;
  // Prepares the knots (as read from a gradient parameter); empty without knots or without
  // the host's gradient service.
  explicit PreparedGradient(const std::vector<HxGradientKnot>& knots);
  ~PreparedGradient();
  PreparedGradient(const PreparedGradient&) = delete;
  PreparedGradient& operator=(const PreparedGradient&) = delete;

  explicit operator bool() const { return gradient_ != nullptr; }
  // The colour at `position` (0..1); black when empty.
  HostVector Evaluate(double position) const;

 private:
  HxGradientRender* gradient_ = nullptr;
};

}  // namespace hyxel
