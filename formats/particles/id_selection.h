#pragma once
// Which particles a load percentage keeps. The choice depends on the particle's id alone,
// so the same particles are kept in every frame of a sequence and do not flicker: at 50
// percent the even ids, at 10 percent the ids divisible by 10.

#include <cstdint>

namespace hyxel {

class IdSelection {
 public:
  explicit IdSelection(float percentage);

  // Exactly 100 percent: every particle, in file order, without looking at the ids.
  bool all() const { return all_; }
  // Whether a particle with this id (its low 32 bits, signed) is kept. Above 100 percent
  // every id is kept; at 0 percent none.
  bool Keeps(std::int32_t id) const;

 private:
  bool all_;
  float step_;
  float threshold_;
};

}  // namespace hyxel
