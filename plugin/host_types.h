#pragma once
// The host's value types on the plug-in side: vectors of three doubles, matrices (offset and
// three axes) and document time as a rational with helpers for frames and seconds. They have
// the layout of the interface's HxVector, HxMatrix and HxTime and convert to and from them.

#include <cmath>
#include <cstdint>

#include "plugin/host_interface.h"

namespace hyxel {

struct HostVector {
  double x = 0.0, y = 0.0, z = 0.0;

  constexpr HostVector() = default;
  constexpr HostVector(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
  constexpr HostVector(const HxVector& v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT
  constexpr operator HxVector() const { return {x, y, z}; }            // NOLINT

  constexpr HostVector operator+(const HostVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr HostVector operator-(const HostVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr HostVector operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr HostVector& operator+=(const HostVector& o) { return *this = *this + o; }
  constexpr bool operator==(const HostVector&) const = default;
  double Length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct HostMatrix {
  HostVector off{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0}, v3{0, 0, 1};

  constexpr HostMatrix() = default;
  constexpr HostMatrix(HostVector o, HostVector a, HostVector b, HostVector c)
      : off(o), v1(a), v2(b), v3(c) {}
  constexpr HostMatrix(const HxMatrix& m) : off(m.off), v1(m.v1), v2(m.v2), v3(m.v3) {}  // NOLINT
  constexpr operator HxMatrix() const { return {off, v1, v2, v3}; }                      // NOLINT

  // Maps a point: off + x*v1 + y*v2 + z*v3.
  constexpr HostVector operator*(const HostVector& p) const {
    return off + v1 * p.x + v2 * p.y + v3 * p.z;
  }
  // This matrix applied after `inner`.
  constexpr HostMatrix operator*(const HostMatrix& inner) const {
    return {*this * inner.off, Rotate(inner.v1), Rotate(inner.v2), Rotate(inner.v3)};
  }
  constexpr HostVector Rotate(const HostVector& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
  constexpr bool operator==(const HostMatrix&) const = default;
};

struct HostTime {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;

  constexpr HostTime() = default;
  constexpr HostTime(std::int64_t num, std::int64_t den) : numerator(num), denominator(den) {}
  constexpr HostTime(const HxTime& t)
      : numerator(t.numerator), denominator(t.denominator) {}             // NOLINT
  constexpr operator HxTime() const { return {numerator, denominator}; }  // NOLINT

  // Seconds, or 0.0 for a zero denominator.
  constexpr double Get() const {
    return denominator == 0 ? 0.0
                            : static_cast<double>(numerator) / static_cast<double>(denominator);
  }
  // The frame at `fps`: numerator x fps divided by the denominator, truncated toward zero.
  constexpr std::int32_t GetFrame(std::int32_t fps) const {
    return denominator == 0 ? 0 : static_cast<std::int32_t>(numerator * fps / denominator);
  }
  static constexpr HostTime FromFrame(std::int32_t frame, std::int32_t fps) {
    return {frame, fps > 0 ? fps : 1};
  }
  // Seconds as a rational with a fixed fine denominator. Inline: the importer converts
  // every particle's age with it.
  static HostTime FromSeconds(double seconds) {
    constexpr std::int64_t kDenominator = HX_TIME_TICKS;
    constexpr double kLimit = 9.0e9;  // keeps seconds x denominator inside 64 bits
    // Selections rather than branches (ages are anything): a NaN gives -kLimit too.
    seconds = seconds > -kLimit ? seconds : -kLimit;
    seconds = seconds > kLimit ? kLimit : seconds;
    return {RoundHalfAway(seconds * kDenominator), kDenominator};
  }
  // What std::llround answers for |x| < 2^63, without the library call: truncation, then a
  // step away from zero when the dropped part is at least one half (that part is exact).
  // Without branches: the dropped parts of a frame's ages come in no order.
  static constexpr std::int64_t RoundHalfAway(double x) {
    const auto whole = static_cast<std::int64_t>(x);
    const double rest = x - static_cast<double>(whole);
    return whole + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
  }
};

}  // namespace hyxel
