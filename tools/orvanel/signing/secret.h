// Bytes of a secret key held by the command: wiped when they go, and never
// copied by accident (no copy, no growth after the size is set), so no
// stray copy of a key outlives its use in memory the command owns.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_SECRET_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_SECRET_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvanel_cli {

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
inline void Wipe(void* data, size_t size) {
  volatile uint8_t* byte = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) byte[i] = 0;
}

class Secret {
 public:
  Secret() = default;
  explicit Secret(size_t size) : bytes_(new uint8_t[size]()), size_(size) {}
  ~Secret() { Clear(); }
  Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)), size_(other.size_) {
    other.size_ = 0;
  }
  Secret& operator=(Secret&& other) noexcept {
    Clear();
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    other.size_ = 0;
    return *this;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

  // Wipes and drops the bytes.
  void Clear() {
    if (bytes_) Wipe(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_SECRET_H_
