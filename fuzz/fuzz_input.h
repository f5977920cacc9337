#pragma once
// Takes a fuzz input apart into choices: small numbers and byte strings,
// read from the front; an input that runs out gives zeros and empty
// strings, so that every input means something.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zv::fuzzing {

class fuzz_input {
 public:
  fuzz_input(const uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }
  uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A number from 0 to n - 1 (n at most 256).
  int below(int n) { return n <= 1 ? 0 : byte() % n; }
  bool coin() { return (byte() & 1) != 0; }
  // Up to `longest` bytes, the length chosen first.
  std::string bytes(std::size_t longest) {
    const std::size_t n = std::min<std::size_t>(byte() % (longest + 1), rest_.size());
    std::string out(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return out;
  }

 private:
  std::string_view rest_;
};

// Stops the run where a check fails: libFuzzer keeps the input that did it.
inline void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace zv::fuzzing
