#pragma once
// An allocator whose containers leave new elements default-initialised: a byte buffer grown
// with it is not zero-filled first, for buffers that are always written before they are read.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace hyxel {

template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
 public:
  using std::allocator<T>::allocator;

  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };

  // A value-initialised element (what resize and the count constructor make) is left
  // default-initialised instead; anything given a value is built from it as usual.
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

}  // namespace hyxel
