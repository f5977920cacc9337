#include "base/big_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>

namespace zv {
namespace {

// Below this a block stays on the heap: a mapping of its own would cost a
// system call for a few pages.
constexpr std::size_t mapped_from = std::size_t{1} << 20;
constexpr std::size_t page = 4096;
constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// On most machines a huge page is filled far faster than its 512 small
// ones. A virtual machine whose host takes back the guest's free memory in
// blocks of 2 MB (free page reporting) is the exception: a huge page comes
// from such a block, which the host then faults in again 4 KB at a time,
// and costs several times its small pages, which still come from memory
// the host has kept. The blocks freed in the last seconds are not taken
// back yet, so which way it goes changes from one moment to the next. A
// block that asks for huge pages fills them one at a time, timed
// (fill_to): a slow one (more than twice what 512 small pages take there)
// makes the rest of the block, and every block for the next second, take
// small pages.
constexpr auto slow_huge_page = std::chrono::milliseconds(2);
constexpr auto small_pages_for = std::chrono::seconds(1);
std::atomic<std::chrono::steady_clock::rep> small_pages_until{0};

std::chrono::steady_clock::rep ticks_now() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

bool huge_pages_slow_now() {
  return ticks_now() < small_pages_until.load(std::memory_order_relaxed);
}

void found_huge_pages_slow() {
  const auto until = std::chrono::steady_clock::now() + small_pages_for;
  small_pages_until.store(until.time_since_epoch().count(), std::memory_order_relaxed);
}

// Makes the pages from `begin` to `end` present, up to a huge page at a
// time, timed. A slow one, or one found slow elsewhere meanwhile, turns
// the rest up to `small_to` to small pages, which come as they are
// written; then gives false.
bool fill_huge_pages(char* begin, char* end, char* small_to) {
  while (begin < end) {
    if (huge_pages_slow_now()) {
      ::madvise(begin, static_cast<std::size_t>(small_to - begin), MADV_NOHUGEPAGE);
      return false;
    }
    // To the end of the huge page that `begin` lies in.
    const auto step = std::min(huge_page - reinterpret_cast<std::uintptr_t>(begin) % huge_page,
                               static_cast<std::size_t>(end - begin));
    const auto start = std::chrono::steady_clock::now();
    // Advice as well: where the kernel lacks it, the pages come on first use.
    if (::madvise(begin, step, MADV_POPULATE_WRITE) != 0) return true;
    begin += step;
    // A step short of a huge page still makes the whole huge page present
    // when it lies in one.
    if (std::chrono::steady_clock::now() - start > slow_huge_page) found_huge_pages_slow();
  }
  return true;
}

// Huge pages are advice: a kernel without them gives small pages. Gives
// where they start, or `size` when none are asked for.
std::size_t ask_for_huge_pages(char* data, std::size_t size, bool small_head) {
  const std::size_t skip = small_head ? huge_page : 0;
  if (size < skip + huge_page || huge_pages_slow_now()) return size;
  ::madvise(data + skip, size - skip, MADV_HUGEPAGE);
  return skip;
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
    const std::size_t copied = capacity_ / page * page;  // present now
    release();
    filled_ = copied;
  }
  data_ = static_cast<char*>(p);
  capacity_ = size;
  mapped_ = true;
  huge_from_ = ask_for_huge_pages(data_, capacity_, small_head_);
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
  if (keep < capacity_ && ::munmap(data_ + keep, capacity_ - keep) == 0) {
    capacity_ = keep;
    filled_ = std::min(filled_, keep);
    huge_from_ = std::min(huge_from_, keep);
  }
}

big_block big_block::split_off(std::size_t offset) noexcept {
  big_block tail;
  if (!mapped_ || offset % page != 0 || offset >= capacity_) return tail;
  tail.data_ = data_ + offset;
  tail.capacity_ = capacity_ - offset;
  tail.mapped_ = true;
  tail.filled_ = filled_ > offset ? filled_ - offset : 0;
  tail.huge_from_ = huge_from_ > offset ? huge_from_ - offset : 0;
  capacity_ = offset;
  filled_ = std::min(filled_, offset);
  huge_from_ = std::min(huge_from_, offset);
  if (capacity_ == 0) {
    data_ = nullptr;
    mapped_ = false;
    small_head_ = false;
  }
  return tail;
}

void big_block::fill_to(std::size_t offset) {
  if (!mapped_ || offset <= filled_ || huge_from_ >= capacity_) return;
  offset = std::min(offset, capacity_);
  const std::size_t from = std::max(filled_, huge_from_);
  if (from < offset && !fill_huge_pages(data_ + from, data_ + offset, data_ + capacity_))
    huge_from_ = capacity_;
  filled_ = std::max(filled_, offset);
}

void big_block::fill_range(std::size_t from, std::size_t to) const {
  if (!mapped_ || huge_from_ >= capacity_) return;
  to = std::min(to, capacity_);
  from = std::max(from, huge_from_);
  if (from < to) fill_huge_pages(data_ + from, data_ + to, data_ + to);
}

void big_block::avoid_huge_pages_for_now() { found_huge_pages_slow(); }

void big_block::prefault() {
  if (!mapped_) return;
  fill_to(capacity_);
  // The small pages in one call (the present ones cost nothing); advice as well.
  ::madvise(data_, capacity_, MADV_POPULATE_WRITE);
  filled_ = capacity_;
}

void big_block::discard_from(std::size_t offset) {
  const std::size_t from = round_up(offset, page);
  if (mapped_ && from < capacity_) {
    ::madvise(data_ + from, capacity_ - from, MADV_DONTNEED);
    filled_ = std::min(filled_, from);
  }
}

void big_block::release() noexcept {
  if (mapped_)
    ::munmap(data_, capacity_);
  else
    delete[] data_;
  data_ = nullptr;
  capacity_ = 0;
  filled_ = 0;
  huge_from_ = 0;
  mapped_ = false;
}

}  // namespace zv
