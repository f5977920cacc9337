#pragma once
// Memory for large buffers that are filled once and then read: a file read
// whole, the words of a lexicon table, its index. A large block is mapped
// for itself alone, so that growing it moves page tables instead of
// copying bytes, and asks for huge pages while they come fast, so that
// filling it costs one page fault per 2 MB instead of one per 4 KB. Small
// blocks come from the heap, where the memory checkers of the test builds
// see them.
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zv {

class big_block {
 public:
  big_block() = default;
  explicit big_block(std::size_t capacity) { reserve(capacity); }
  ~big_block() { release(); }
  big_block(const big_block&) = delete;
  big_block& operator=(const big_block&) = delete;
  big_block(big_block&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        capacity_(std::exchange(other.capacity_, 0)),
        filled_(std::exchange(other.filled_, 0)),
        huge_from_(std::exchange(other.huge_from_, 0)),
        mapped_(std::exchange(other.mapped_, false)),
        small_head_(std::exchange(other.small_head_, false)) {}
  big_block& operator=(big_block&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
      filled_ = std::exchange(other.filled_, 0);
      huge_from_ = std::exchange(other.huge_from_, 0);
      mapped_ = std::exchange(other.mapped_, false);
      small_head_ = std::exchange(other.small_head_, false);
    }
    return *this;
  }

  char* data() const { return data_; }
  // Makes every page of a large block present and writable now.
  void prefault();
  // For a block about to be written up to `offset`: makes its huge pages
  // up to there present now, one at a time, and turns to small pages,
  // touched as written, as soon as one of them is slow to come (see the
  // comment on slow_huge_page). Nothing where the block has small pages.
  void fill_to(std::size_t offset);
  // The same for the bytes from `from` to `to` alone, for threads that
  // fill parts of one block side by side.
  void fill_range(std::size_t from, std::size_t to) const;
  // Small pages for every block for the next second, as after a slow huge
  // page: lets the tests take both ways.
  static void avoid_huge_pages_for_now();
  // Gives a large block's whole pages from `offset` on back to the system;
  // they read as zero when next used. A small block keeps its memory.
  void discard_from(std::size_t offset);
  std::size_t capacity() const { return capacity_; }
  // The part of a large block from `offset` (a multiple of 4096) on, as a
  // block of its own, which this one no longer holds: memory already
  // present, handed on to another use. Nothing from a small block, or
  // when `offset` is not inside.
  big_block split_off(std::size_t offset) noexcept;

  // Room for at least `capacity` bytes, the contents kept. The bytes added
  // are zero with `zeroed`, else undefined (and a large block's pages are
  // touched only when written). Throws std::bad_alloc when the memory
  // cannot be had.
  void reserve(std::size_t capacity, bool zeroed = false);
  // Room that may stay mostly unused (a table's share of a file whose
  // classes are not known yet): only what is written is backed, and huge
  // pages start past the first 2 MB, so that a block that stays small
  // costs small pages.
  void reserve_spare(std::size_t capacity);
  // Keeps room for at least `capacity` bytes, the contents up to there
  // kept: a large block gives the address space beyond back to the system
  // (a memory limit such as ulimit -v counts it, used or not). A small
  // block keeps its memory.
  void shrink(std::size_t capacity) noexcept;

 private:
  void release() noexcept;

  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;     // the pages before are present, or left to come as written
  std::size_t huge_from_ = 0;  // where the pages asked to be huge start; capacity_ if none
  bool mapped_ = false;
  bool small_head_ = false;  // no huge pages in the first 2 MB
};

// A vector of plain values in a big_block: push_back and append without a
// constructor call per element; resize leaves new elements undefined,
// zeros gives a vector of zero bytes.
template <typename T>
class big_vector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() const { return reinterpret_cast<T*>(block_.data()); }
  T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  T& back() const { return data()[size_ - 1]; }

  void reserve(std::size_t n) {
    if (n > block_.capacity() / sizeof(T)) block_.reserve(n * sizeof(T));
  }
  void reserve_spare(std::size_t n) {
    if (n > block_.capacity() / sizeof(T)) block_.reserve_spare(n * sizeof(T));
  }
  // Room for `n` more elements, the block growing as push_back grows it.
  void reserve_more(std::size_t n) {
    if (n > block_.capacity() / sizeof(T) - size_) grow(size_ + n);
    block_.fill_to((size_ + n) * sizeof(T));
  }
  void push_back(const T& v) {
    if (size_ == block_.capacity() / sizeof(T)) grow(size_ + 1);
    data()[size_++] = v;
  }
  void append(const T* values, std::size_t n) {
    if (n > block_.capacity() / sizeof(T) - size_) grow(size_ + n);
    if (n > 0) std::memcpy(data() + size_, values, n * sizeof(T));
    size_ += n;
  }
  void resize(std::size_t n) {
    if (n > block_.capacity() / sizeof(T)) grow(n);
    size_ = n;
  }
  // Gives back the room beyond size() (see big_block::shrink).
  void shrink_to_fit() noexcept { block_.shrink(size_ * sizeof(T)); }
  // `n` elements of zero bytes, in fresh memory. A large block's pages are
  // zero from the system and made writable here at once, in one call: a
  // table that reads each element before writing it would otherwise take
  // two page faults per page, the second one interrupting every core the
  // process runs on.
  static big_vector zeros(std::size_t n) {
    big_vector v;
    v.block_.reserve(n * sizeof(T), true);
    v.block_.prefault();
    v.size_ = n;
    return v;
  }
  // `n` elements in `room`, which holds at least that many, as they stand.
  static big_vector in(big_block room, std::size_t n) {
    big_vector v;
    v.block_ = std::move(room);
    v.size_ = n;
    return v;
  }

 private:
  void grow(std::size_t needed) {
    const std::size_t doubled = 2 * (block_.capacity() / sizeof(T));
    reserve(needed > doubled ? needed : doubled);
  }

  big_block block_;
  std::size_t size_ = 0;
};

}  // namespace zv
