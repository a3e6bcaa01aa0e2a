/*
 * Turns position, rotation and scale into an axis matrix and reads rotation and scale back from
 * such a matrix. RotationOf undoes ComposeMatrix by picking the matrix entries that hold a single
 * angle's sine or cosine, so the two must change together.
 */
#include "host/transform.h"

#include <cmath>

namespace hyxel::host {

namespace {

double Length(const HxVector& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

HxVector Normalized(const HxVector& v) {
  const double length = Length(v);
  // A zero-length axis is returned as it is, which avoids a division by zero.
  return length > 0.0 ? Scale(v, 1.0 / length) : v;
}

}  // namespace

Matrix ComposeMatrix(const HxVector& position, const HxVector& rotation, const HxVector& scale) {
  const double ch = std::cos(rotation.x), sh = std::sin(rotation.x);
  const double cp = std::cos(rotation.y), sp = std::sin(rotation.y);
  const double cb = std::cos(rotation.z), sb = std::sin(rotation.z);
  // Columns of Ry(h) * Rx(p) * Rz(b).
  const HxVector x{ch * cb + sh * sp * sb, cp * sb, -sh * cb + ch * sp * sb};
  const HxVector y{-ch * sb + sh * sp * cb, cp * cb, sh * sb + ch * sp * cb};
  const HxVector z{sh * cp, -sp, ch * cp};
  return Matrix(HxMatrix{position, Scale(x, scale.x), Scale(y, scale.y), Scale(z, scale.z)});
}

HxVector RotationOf(const HxMatrix& matrix) {
  const HxVector x = Normalized(matrix.v1);
  const HxVector y = Normalized(matrix.v2);
  const HxVector z = Normalized(matrix.v3);
  // Rounding can push the value just past 1, where asin would give NaN.
  const double sinPitch = std::fmax(-1.0, std::fmin(1.0, -z.y));
  const double pitch = std::asin(sinPitch);
  // Here cos(pitch) is about 0, so z.x and z.z no longer hold the heading. With pitch +90, heading
  // 50 and bank 20 degrees, x is (cos 30, 0, -sin 30), read back as heading 30.
  if (std::fabs(sinPitch) > 1.0 - 1e-12) return {std::atan2(-x.z, x.x), pitch, 0.0};
  return {std::atan2(z.x, z.z), pitch, std::atan2(x.y, y.y)};
}

HxVector ScaleOf(const HxMatrix& matrix) {
  return {Length(matrix.v1), Length(matrix.v2), Length(matrix.v3)};
}

}  // namespace hyxel::host
