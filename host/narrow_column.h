#pragma once
// A particle column that keeps its values in a narrower form while every value written fits
// it exactly (vectors and reals as 32-bit floats, times over one denominator as their
// numerators), and widens to the full type at the first value that does not. Particles
// imported from a cache carry floats: kept narrow, a frame of a million of them writes and
// faults in about half the memory, and reads back every value bit for bit.
//
// Elements are left uninitialised when the column grows: a column is read only where the
// particle system's written bits say a value was written.

#include <bit>
#include <cstdint>
#include <vector>

#include "host/staggered_allocator.h"
#include "plugin/host_interface.h"
#include "utilities/huge_pages.h"

namespace hyxel::host {

// A column of the particle system: one element per particle id, staggered in its pages.
template <typename T>
using Column = std::vector<T, StaggeredAllocator<T>>;

struct Float3 {
  float x, y, z;
};

// How a wide value narrows: Fits tells whether Narrow gives it back exactly.
template <typename Wide>
struct Narrowing;

template <>
struct Narrowing<double> {
  using Narrow = float;
  static bool Fits(double v) {
    const double back = static_cast<double>(static_cast<float>(v));
    // Bit for bit (-0.0 and NaN payloads too), as one compare rather than a library call.
    return std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(v);
  }
  static float ToNarrow(double v) { return static_cast<float>(v); }
  static double ToWide(float v) { return v; }
};

template <>
struct Narrowing<HxVector> {
  using Narrow = Float3;
  static bool Fits(const HxVector& v) {
    return Narrowing<double>::Fits(v.x) & Narrowing<double>::Fits(v.y) &
           Narrowing<double>::Fits(v.z);
  }
  static Float3 ToNarrow(const HxVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
  }
  static HxVector ToWide(const Float3& v) { return {v.x, v.y, v.z}; }
};

template <>
struct Narrowing<HxTime> {
  using Narrow = std::int64_t;
  static bool Fits(const HxTime& t) { return t.denominator == HX_TIME_TICKS; }
  static std::int64_t ToNarrow(const HxTime& t) { return t.numerator; }
  static HxTime ToWide(std::int64_t ticks) { return {ticks, HX_TIME_TICKS}; }
};

template <typename Wide>
class NarrowColumn {
 public:
  using Narrow = typename Narrowing<Wide>::Narrow;
  using value_type = Wide;

  bool narrow() const { return !wide_; }
  std::size_t size() const { return wide_ ? wides_.size() : narrows_.size(); }

  void Resize(std::size_t size) {
    if (wide_) {
      ResizeWithHugePages(wides_, size);
    } else {
      ResizeWithHugePages(narrows_, size);
    }
  }

  Wide Get(std::size_t i) const { return wide_ ? wides_[i] : Narrowing<Wide>::ToWide(narrows_[i]); }

  void Set(std::size_t i, const Wide& value) {
    if (!wide_ && Narrowing<Wide>::Fits(value)) {
      narrows_[i] = Narrowing<Wide>::ToNarrow(value);
      return;
    }
    Widen();
    wides_[i] = value;
  }

  // Whether every one of `values` fits the narrow form; the column then stays narrow when
  // they are written.
  bool AllFit(const Wide* values, std::size_t count) const {
    if (wide_) return false;
    bool fit = true;  // an and, not an exit: the compiler vectorises it
    for (std::size_t i = 0; i < count; ++i) fit &= Narrowing<Wide>::Fits(values[i]);
    return fit;
  }

  // The narrow elements, or null once the column is wide.
  Narrow* narrowData() { return wide_ ? nullptr : narrows_.data(); }
  const Narrow* narrowData() const { return wide_ ? nullptr : narrows_.data(); }
  // The wide elements, widening the column first: whoever writes through them may write
  // any value.
  Wide* wideData() {
    Widen();
    return wides_.data();
  }

  // Converts every element to the wide form, for good.
  void Widen() {
    if (wide_) return;
    ResizeWithHugePages(wides_, narrows_.size());
    for (std::size_t i = 0; i < narrows_.size(); ++i) {
      wides_[i] = Narrowing<Wide>::ToWide(narrows_[i]);
    }
    Column<Narrow>().swap(narrows_);
    wide_ = true;
  }

 private:
  Column<Narrow> narrows_;
  Column<Wide> wides_;
  bool wide_ = false;
};

}  // namespace hyxel::host
