/*
 * Turns the twelve floats and the vertices of an SD file into world matrices and object points.
 * Points are set by scaling each vertex into world space and applying the inverse of the object's
 * matrix, so the object's own transform brings them back to that place.
 */
#include "source/sd/sd_transform.h"

namespace hyxel {

namespace {

HostVector Cross(const HostVector& a, const HostVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const HostVector& a, const HostVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

HostMatrix SDWorldMatrix(const float (&m)[12], double s) {
  // At s = 0.5 an offset of 2 becomes 100, while a unit axis becomes 0.5.
  const double k = s * 100.0;
  return {{m[9] * k, m[10] * k, m[11] * k},
          {m[0] * s, m[1] * s, m[2] * s},
          {m[3] * s, m[4] * s, m[5] * s},
          {m[6] * s, m[7] * s, m[8] * s}};
}

HostMatrix InvertMatrix(const HostMatrix& m) {
  const double det = Dot(m.v1, Cross(m.v2, m.v3));
  if (det == 0.0) return HostMatrix();
  const HostVector r1 = Cross(m.v2, m.v3) * (1.0 / det);
  const HostVector r2 = Cross(m.v3, m.v1) * (1.0 / det);
  const HostVector r3 = Cross(m.v1, m.v2) * (1.0 / det);
  HostMatrix inverse({0, 0, 0}, {r1.x, r2.x, r3.x}, {r1.y, r2.y, r3.y}, {r1.z, r2.z, r3.z});
  // Undoing p' = R·p + off gives R⁻¹·p' − R⁻¹·off, so the axes must be inverted first.
  inverse.off = inverse.Rotate(m.off) * -1.0;
  return inverse;
}

void SetSDWorldPoints(std::span<HostVector> points, std::span<const float> vertices,
                      const HostMatrix& objectMatrix, double s) {
  const HostMatrix inverse = InvertMatrix(objectMatrix);
  const std::size_t count = std::min(points.size(), vertices.size() / 3);
  for (std::size_t i = 0; i < count; ++i) points[i] = inverse * SDWorldPoint(&vertices[3 * i], s);
}

}  // namespace hyxel
