#include "base/big_block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {
namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

// A byte that tells where it stands, so that a lost or moved page shows.
char byte_at(std::size_t i) { return static_cast<char>((i * 131) ^ (i >> 12)); }

void fill(big_block& b, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) b.data()[i] = byte_at(i);
}

std::size_t first_wrong_byte(const big_block& b, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (b.data()[i] != byte_at(i)) return i;
  return size;
}

// How a block first asks for room, and how far it then grows: a table's
// share reserved spare (small pages in its first 2 MB) or whole, then
// doubled as a table does. Growing the spare block from 4 to 8 MiB once
// failed with bad_alloc: its upper part's huge pages had cut its mapping
// in two, which mremap does not move.
struct growth_case {
  const char* name;
  bool spare;
  std::size_t first;  // the first reservation
  std::size_t last;   // doubled until at least this
};

void PrintTo(const growth_case& c, std::ostream* os) { *os << c.name; }

class big_block_growth : public ::testing::TestWithParam<growth_case> {};

const std::vector<growth_case> growth_cases = {
    {"SpareFromTheHeapPastItsHugePages", true, 14, 40 * mib},
    {"SpareMappedAtOnce", true, 3 * mib, 40 * mib},
    {"SpareJustOverTwoHugePages", true, 4 * mib + 1, 20 * mib},
    {"WholeFromTheHeap", false, 256, 40 * mib},
    {"WholeMappedAtOnce", false, 2 * mib, 40 * mib},
};

TEST_P(big_block_growth, KeepsEveryByteAsItDoubles) {
  const growth_case& c = GetParam();
  big_block b;
  if (c.spare)
    b.reserve_spare(c.first);
  else
    b.reserve(c.first);
  std::size_t written = c.first;
  fill(b, 0, written);
  while (b.capacity() < c.last) {
    const std::size_t wanted = 2 * b.capacity();
    ASSERT_NO_THROW(b.reserve(wanted)) << "from " << b.capacity() << " to " << wanted << " bytes";
    ASSERT_GE(b.capacity(), wanted);
    ASSERT_EQ(first_wrong_byte(b, written), written) << "after growing to " << b.capacity();
    fill(b, written, b.capacity());
    written = b.capacity();
  }
}

TEST_P(big_block_growth, ZeroedRoomIsZeroAfterACopy) {
  const growth_case& c = GetParam();
  big_block b;
  if (c.spare)
    b.reserve_spare(c.first);
  else
    b.reserve(c.first, true);
  while (b.capacity() < c.last) {
    const std::size_t before = b.capacity();
    fill(b, 0, before);
    b.reserve(2 * before, true);
    for (std::size_t i = before; i < b.capacity(); i += 4096)
      ASSERT_EQ(b.data()[i], 0) << i << " of " << b.capacity();
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, big_block_growth, ::testing::ValuesIn(growth_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// The lexicon's pattern itself: a word table's ends, reserved for a
// one-line file, then a push per word past 8 MiB of them (the import of a
// million new words into one class).
TEST(BigVector, PushesPastASpareReservation) {
  big_vector<uint32_t> ends;
  ends.reserve_spare(2);
  constexpr uint32_t count = 3'000'000;
  for (uint32_t i = 0; i < count; ++i) ends.push_back(i);
  ASSERT_EQ(ends.size(), count);
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(ends[i], i);
}

// The tail of a mapped block handed on, as the lexicon's index takes the
// end of the file read whole: each part keeps its bytes, grows and is
// released alone. A small block, or an offset outside, gives nothing.
TEST(BigBlock, SplitOffHandsOnTheTail) {
  for (const bool spare : {false, true}) {
    big_block head;
    if (spare)
      head.reserve_spare(4 * mib);
    else
      head.reserve(4 * mib);
    fill(head, 0, 4 * mib);
    big_block tail = head.split_off(1 * mib);
    ASSERT_EQ(head.capacity(), 1 * mib);
    ASSERT_EQ(tail.capacity(), 3 * mib);
    ASSERT_EQ(tail.data(), head.data() + 1 * mib);
    EXPECT_EQ(first_wrong_byte(head, 1 * mib), 1 * mib);
    for (std::size_t i = 0; i < 3 * mib; ++i) ASSERT_EQ(tail.data()[i], byte_at(1 * mib + i)) << i;
    tail.reserve(6 * mib);  // moved or grown in place, its bytes kept
    for (std::size_t i = 0; i < 3 * mib; ++i) ASSERT_EQ(tail.data()[i], byte_at(1 * mib + i)) << i;
    head = big_block();  // gives back its part only
    for (std::size_t i = 0; i < 3 * mib; ++i) ASSERT_EQ(tail.data()[i], byte_at(1 * mib + i)) << i;
    EXPECT_EQ(tail.split_off(100).capacity(), 0u);       // not on a page boundary
    EXPECT_EQ(tail.split_off(64 * mib).capacity(), 0u);  // outside
    EXPECT_EQ(tail.capacity(), 6 * mib);
  }
  big_block small(4096);
  EXPECT_EQ(small.split_off(0).capacity(), 0u);
  EXPECT_EQ(small.capacity(), 4096u);
}

// A block written as a lexicon table is, room filled ahead then written,
// whether its huge pages come fast or slow (then it turns to small pages
// half way, which cuts its mapping in two): every byte kept through the
// growth, the split and the discard that follow; zeros read as zeros.
TEST(BigBlock, FilledAheadWithEitherPageSizeKeepsItsBytes) {
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "huge pages slow" : "huge pages fast");
    big_block b;
    b.reserve(12 * mib);
    b.fill_to(5 * mib);
    fill(b, 0, 5 * mib);
    if (slow) big_block::avoid_huge_pages_for_now();
    b.fill_to(12 * mib);
    fill(b, 5 * mib, 12 * mib);
    ASSERT_EQ(first_wrong_byte(b, 12 * mib), 12 * mib);
    b.reserve(40 * mib);
    b.fill_to(40 * mib);
    fill(b, 12 * mib, 40 * mib);
    ASSERT_EQ(first_wrong_byte(b, 40 * mib), 40 * mib);
    big_block tail = b.split_off(6 * mib);
    EXPECT_EQ(first_wrong_byte(b, 6 * mib), 6 * mib);
    tail.discard_from(10 * mib);
    for (std::size_t i = 0; i < 10 * mib; ++i) ASSERT_EQ(tail.data()[i], byte_at(6 * mib + i)) << i;
    tail.fill_to(tail.capacity());
    for (std::size_t i = 10 * mib; i < tail.capacity(); i += 4096)
      ASSERT_EQ(tail.data()[i], 0) << i;
    const auto zeros = big_vector<uint64_t>::zeros(3 * mib);
    for (std::size_t i = 0; i < zeros.size(); i += 512) ASSERT_EQ(zeros[i], 0u) << i;
  }
}

}  // namespace
}  // namespace zv
