#pragma once
// Where an SD file puts an object, by one rule at every time, blended or not, baked or not:
// the world matrix is the file's matrix with its offset times 100 times the scale, and each
// world point of a vertex-animated object is the file's vertex times 100 times the scale.

#include <span>

#include "plugin/host_types.h"

namespace hyxel {

// The world matrix of a frame record's twelve floats (X, Y, Z axes, offset) at scale `s`.
HostMatrix SDWorldMatrix(const float (&matrix)[12], double s);

// The world point of a file vertex at scale `s`.
inline HostVector SDWorldPoint(const float* vertex, double s) {
  const double k = s * 100.0;
  return {vertex[0] * k, vertex[1] * k, vertex[2] * k};
}

// The affine inverse; the identity for a matrix whose axes are singular.
HostMatrix InvertMatrix(const HostMatrix& m);

// Points of an object whose global matrix is `objectMatrix` that land on the file's world
// vertices (3 floats each): objectMatrix⁻¹ · vertex · 100 · s.
void SetSDWorldPoints(std::span<HostVector> points, std::span<const float> vertices,
                      const HostMatrix& objectMatrix, double s);

}  // namespace hyxel
