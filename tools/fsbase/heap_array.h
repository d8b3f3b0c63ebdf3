// An array of objects on the C library's heap, for the code the extractor
// is made of.
//
// new[] would do, but its failure path is the C++ runtime's exception
// machinery, which linked statically weighs about 100 KB: more than the
// rest of the extractor. The extractor links no C++ runtime at all
// (tools/CMakeLists.txt), so a new[] in its code fails its build.

#ifndef ORVANEL_TOOLS_FSBASE_HEAP_ARRAY_H_
#define ORVANEL_TOOLS_FSBASE_HEAP_ARRAY_H_

#include <cstddef>
#include <cstdlib>
#include <new>

namespace orvanel::fsbase {

template <typename T>
class HeapArray {
 public:
  HeapArray() = default;
  ~HeapArray() { Reset(); }
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;

  // Replaces the contents with n objects made by T's default constructor
  // (room for one when n is 0); false when memory runs out, the array then
  // empty.
  bool Allocate(size_t n) {
    Reset();
    void* room = std::calloc(n != 0 ? n : 1, sizeof(T));
    if (room == nullptr) return false;
    data_ = static_cast<T*>(room);
    for (; size_ < n; ++size_) ::new (static_cast<void*>(data_ + size_)) T();
    return true;
  }

  void Reset() {
    while (size_ > 0) data_[--size_].~T();
    std::free(data_);
    data_ = nullptr;
  }

  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_HEAP_ARRAY_H_
