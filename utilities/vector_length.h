#pragma once
// Float vector lengths computed in double.

namespace hyxel {

// Length and squared length of a float vector, computed in double and rounded to float.
float VectorLength(float x, float y, float z);
float VectorLengthSquared(float x, float y, float z);

}  // namespace hyxel
