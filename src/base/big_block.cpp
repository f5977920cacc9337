#include "base/big_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace zv {
namespace {

// Below this a block stays on the heap: a mapping of its own would cost a
// system call for a few pages.
constexpr std::size_t mapped_from = std::size_t{1} << 20;
constexpr std::size_t page = 4096;
constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Huge pages are advice: a kernel without them gives small pages.
void ask_for_huge_pages(char* data, std::size_t size, bool small_head) {
  const std::size_t skip = small_head ? huge_page : 0;
  if (size >= skip + huge_page) ::madvise(data + skip, size - skip, MADV_HUGEPAGE);
}

}  // namespace

void big_block::reserve(std::size_t capacity, bool zeroed) {
  if (capacity <= capacity_) return;
  if (capacity < mapped_from) {
    char* data = zeroed ? new char[capacity]() : new char[capacity];
    if (capacity_ > 0) std::memcpy(data, data_, capacity_);
    release();
    data_ = data;
    capacity_ = capacity;
    return;
  }
  // Whole huge pages: the system gives them only to the aligned 2 MB runs
  // that lie inside a mapping.
  const std::size_t size = round_up(capacity, capacity >= huge_page ? huge_page : page);
  void* p;
  // Mapped memory is zero as the system gives it, grown or not: `zeroed`
  // costs nothing here.
  // mremap moves the page tables of one mapping only. A block whose head
  // keeps small pages is two mappings to the kernel once its upper part
  // has asked for huge ones, and mremap refuses it whole (EFAULT): it is
  // then copied into a new mapping instead, as a heap block is. Either
  // way, a failure leaves the block as it was.
  p = mapped_ ? ::mremap(data_, capacity_, size, MREMAP_MAYMOVE) : MAP_FAILED;
  if (p == MAP_FAILED) {
    p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (capacity_ > 0) std::memcpy(p, data_, capacity_);
    release();
  }
  data_ = static_cast<char*>(p);
  capacity_ = size;
  mapped_ = true;
  ask_for_huge_pages(data_, capacity_, small_head_);
}

void big_block::reserve_spare(std::size_t capacity) {
  if (capacity <= capacity_) return;
  small_head_ = true;
  reserve(capacity);
}

void big_block::shrink(std::size_t capacity) noexcept {
  if (!mapped_ || capacity >= capacity_) return;
  if (capacity == 0) {
    release();
    return;
  }
  // Whole pages only; the pages kept stay as they were.
  const std::size_t keep = round_up(capacity, page);
  if (keep < capacity_ && ::munmap(data_ + keep, capacity_ - keep) == 0) capacity_ = keep;
}

big_block big_block::split_off(std::size_t offset) noexcept {
  big_block tail;
  if (!mapped_ || offset % page != 0 || offset >= capacity_) return tail;
  tail.data_ = data_ + offset;
  tail.capacity_ = capacity_ - offset;
  tail.mapped_ = true;
  capacity_ = offset;
  if (capacity_ == 0) {
    data_ = nullptr;
    mapped_ = false;
    small_head_ = false;
  }
  return tail;
}

void big_block::prefault() {
  // Advice as well: where the kernel lacks it, the pages come on first use.
  if (mapped_) ::madvise(data_, capacity_, MADV_POPULATE_WRITE);
}

void big_block::discard_from(std::size_t offset) {
  const std::size_t from = round_up(offset, page);
  if (mapped_ && from < capacity_) ::madvise(data_ + from, capacity_ - from, MADV_DONTNEED);
}

void big_block::release() noexcept {
  if (mapped_)
    ::munmap(data_, capacity_);
  else
    delete[] data_;
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

}  // namespace zv
