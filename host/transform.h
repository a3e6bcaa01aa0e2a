#pragma once
// An object's own rotation and scale and the matrix they make. The rotation is heading
// (about Y), pitch (about X) and bank (about Z) in radians, applied bank first: the axes
// are R = Ry(heading) * Rx(pitch) * Rz(bank), each column scaled by its scale component.

#include "host/math.h"

namespace hyxel::host {

Matrix ComposeMatrix(const HxVector& position, const HxVector& rotation, const HxVector& scale);
// The rotation of a matrix's axes, their scale taken out. With pitch at +-90 degrees the
// heading takes the whole turn about the vertical and the bank is 0.
HxVector RotationOf(const HxMatrix& matrix);
// The lengths of the three axes.
HxVector ScaleOf(const HxMatrix& matrix);

}  // namespace hyxel::host
