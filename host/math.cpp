// The reference host's vector and matrix arithmetic.

#include "host/math.h"

namespace hyxel::host {

HxVector Add(const HxVector& a, const HxVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

HxVector Scale(const HxVector& v, double s) {
  return {v.x * s, v.y * s, v.z * s};
}

namespace {

// Applies the axes only and leaves out the offset, as directions need.
HxVector Rotate(const HxMatrix& m, const HxVector& d) {
  return Add(Add(Scale(m.v1, d.x), Scale(m.v2, d.y)), Scale(m.v3, d.z));
}

HxVector Cross(const HxVector& a, const HxVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const HxVector& a, const HxVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

HxVector Transform(const HxMatrix& m, const HxVector& p) {
  return Add(m.off, Rotate(m, p));
}

// The inner offset is a point and takes the full transform, while the axes are directions and are
// only rotated. With plain axes, an outer offset of x 10 and an inner one of x 1 give x 11.
Matrix Multiply(const HxMatrix& outer, const HxMatrix& inner) {
  return Matrix(HxMatrix{Transform(outer, inner.off), Rotate(outer, inner.v1),
                         Rotate(outer, inner.v2), Rotate(outer, inner.v3)});
}

Matrix Invert(const HxMatrix& m) {
  // The rows of the inverse axes are the cross products of the axes over the determinant.
  const double det = Dot(m.v1, Cross(m.v2, m.v3));
  // Leaves before the divisions by the determinant below.
  if (det == 0.0) return Matrix();
  const HxVector r1 = Scale(Cross(m.v2, m.v3), 1.0 / det);
  const HxVector r2 = Scale(Cross(m.v3, m.v1), 1.0 / det);
  const HxVector r3 = Scale(Cross(m.v1, m.v2), 1.0 / det);
  HxMatrix inverse{{0, 0, 0}, {r1.x, r2.x, r3.x}, {r1.y, r2.y, r3.y}, {r1.z, r2.z, r3.z}};
  // Undoes the offset in the inverted axes: for v1 (2,0,0) and offset (4,0,0) the new x axis is
  // 0.5 long and the offset becomes x -2, so 4 maps back to 0.
  inverse.off = Scale(Rotate(inverse, m.off), -1.0);
  return Matrix(inverse);
}

}  // namespace hyxel::host
