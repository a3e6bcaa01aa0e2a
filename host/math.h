#pragma once
// Vector and matrix arithmetic of the reference host (doubles; a matrix is an offset and
// three axes, and maps p to off + x*v1 + y*v2 + z*v3).

#include "plugin/host_interface.h"

namespace hyxel::host {

struct Matrix : HxMatrix {
  Matrix() : HxMatrix{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
  Matrix(const HxMatrix& m) : HxMatrix(m) {}  // NOLINT
};

HxVector Add(const HxVector& a, const HxVector& b);
HxVector Scale(const HxVector& v, double s);
HxVector Transform(const HxMatrix& m, const HxVector& p);
// `outer` applied after `inner`.
Matrix Multiply(const HxMatrix& outer, const HxMatrix& inner);
// The inverse of an affine matrix; the identity when it is singular.
Matrix Invert(const HxMatrix& m);

}  // namespace hyxel::host
