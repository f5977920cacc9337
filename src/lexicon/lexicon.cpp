#include "lexicon/lexicon.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/big_block.h"
#include "base/parallel.h"

namespace zv {
namespace {

__extension__ typedef unsigned __int128 uint128;

// The size from which a block of a table, or an index, takes huge pages
// from its start: three quarters of one. Memory is first touched a page at
// a time, and a small page costs nearly as much as a huge one, so a block
// of this size or more is filled far faster in huge pages, for at most a
// quarter of a huge page more than it holds (while huge pages come fast:
// see big_block).
constexpr std::size_t large_block = std::size_t{3} << 19;

uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint64_t load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Whether two words are equal, short ones in at most two overlapping
// loads each, as hash_word reads them, and without a call: the fill of an
// index compares every repeated word with its first entry.
bool same_word(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  if (n > 16) return std::memcmp(x, y, n) == 0;
  if (n >= 8) return load64(x) == load64(y) && load64(x + n - 8) == load64(y + n - 8);
  if (n >= 4) return load32(x) == load32(y) && load32(x + n - 4) == load32(y + n - 4);
  return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

// Each of the first `n` counts replaced by the sum of it and those before:
// four at a time in vector registers, a region's thousand slots for each
// region of an index being filled.
void running_sums(uint32_t* counts, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();  // the sum so far, in every lane
  for (; i + 4 <= n; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i));
    x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi32(x, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + i), x);
    carry = _mm_shuffle_epi32(x, 0xFF);
  }
#endif
  for (; i < n; ++i) counts[i] += i == 0 ? 0 : counts[i - 1];
}

uint64_t multiply_fold(uint64_t a, uint64_t b) {
  const uint128 r = static_cast<uint128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// The wyhash construction (multiply and fold the two halves), cut down to
// what words need: short keys read in at most two overlapping loads.
uint32_t hash_word(std::string_view w) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull,
                     k2 = 0x8ebc6af09c88c6e3ull;
  const char* p = w.data();
  std::size_t n = w.size();
  uint64_t seed = k0 ^ n;
  for (; n > 16; n -= 16, p += 16) seed = multiply_fold(load64(p) ^ k1, load64(p + 8) ^ seed);
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = load64(p);
    b = load64(p + n - 8);
  } else if (n >= 4) {
    a = load32(p);
    b = load32(p + n - 4);
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) {
      return static_cast<uint64_t>(static_cast<unsigned char>(p[i]));
    };
    a = (byte(0) << 16) | (byte(n >> 1) << 8) | byte(n - 1);
  }
  const uint64_t h = multiply_fold(k1 ^ w.size(), multiply_fold(a ^ k1, b ^ seed) ^ k2);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// The bytes of a table's words, one after the other. Words are short, and
// a general copy routine called for each one costs more than the copy:
// short words are moved in at most two fixed-size, overlapping copies.
class byte_arena {
 public:
  const char* data() const { return block_.data(); }
  std::size_t size() const { return size_; }

  void reserve(std::size_t n) { block_.reserve(n); }
  void reserve_spare(std::size_t n) { block_.reserve_spare(n); }

  void append(std::string_view w) {
    const std::size_t n = w.size();
    if (n > block_.capacity() - size_) {
      // The word may be one of this arena's own (a copy of an entry): keep
      // where it stands, not its address, across the move.
      const bool own = n > 0 && w.data() >= data() && w.data() < data() + size_;
      const std::size_t offset = own ? static_cast<std::size_t>(w.data() - data()) : 0;
      grow(size_ + n);
      if (own) w = {data() + offset, n};
    }
    char* const out = block_.data() + size_;
    const char* const in = w.data();
    if (n >= 8 && n <= 16) {
      std::memcpy(out, in, 8);
      std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0 && n < 4) {
      out[0] = in[0];
      out[n / 2] = in[n / 2];
      out[n - 1] = in[n - 1];
    } else if (n > 16) {
      std::memcpy(out, in, n);
    }
    size_ += n;
  }

  // `n` bytes more, written by the caller.
  char* extend(std::size_t n) {
    if (n > block_.capacity() - size_) grow(size_ + n);
    char* const out = block_.data() + size_;
    size_ += n;
    return out;
  }

  // Room for `n` bytes more, which the caller writes and then takes with
  // commit.
  char* room(std::size_t n) {
    if (n > block_.capacity() - size_) grow(size_ + n);
    block_.fill_to(size_ + n);
    return block_.data() + size_;
  }
  void commit(std::size_t n) { size_ += n; }

  // Keeps the first `n` bytes.
  void truncate(std::size_t n) { size_ = std::min(size_, n); }
  void shrink_to_fit() noexcept { block_.shrink(size_); }

  // Many words at once, from outside the arena.
  void append_all(std::string_view bytes) {
    if (bytes.size() > block_.capacity() - size_) grow(size_ + bytes.size());
    if (!bytes.empty()) std::memcpy(block_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

 private:
  void grow(std::size_t needed) {
    block_.reserve(std::max({needed, block_.capacity() * 2, std::size_t{256}}));
  }

  big_block block_;
  std::size_t size_ = 0;
};

// One table. A million words have to fit in a few times the size of their
// file, so a word costs its bytes in one arena plus its 32-bit end offset,
// and the index is an open-addressing table of 8-byte slots: the first
// entry of a distinct word, and the low 24 bits of its hash with how many
// entries equal it (a count of 255 or more is kept aside, for the few words
// repeated that often). The high bits of the hash pick the slot, so the
// low ones stored tell apart most of the words that share a slot, and a
// probe compares them before it touches the arena.
//
// New entries reach the index only when it is next searched (or when
// build_index asks): a load appends a million words first and then indexes
// them in one pass, sorted by the region of the index they fall in, so that
// the inserts stay within the cache instead of each one waiting for memory.
class table {
 public:
  std::size_t size() const { return ends_.size(); }

  std::string_view word(std::size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return {bytes_.data() + begin, ends_[i] - begin};
  }

  int count(std::string_view w) const {
    catch_up();
    if (slots_.empty()) return 0;
    const slot& s = *find(w, hash_word(w));
    return static_cast<int>(s.low() < many ? s.low() : many_.at(s.entry));
  }

  void add(std::string_view w) {
    if (bytes_.size() + w.size() > std::numeric_limits<uint32_t>::max() ||
        ends_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
      throw std::length_error("lexicon table too large");
    // The end first: if the bytes then find no room, taking it back leaves
    // the table as it was, and never with bytes that no end covers.
    ends_.push_back(static_cast<uint32_t>(bytes_.size() + w.size()));
    try {
      bytes_.append(w);
    } catch (...) {
      ends_.resize(ends_.size() - 1);
      throw;
    }
  }

  lexicon::word_run open_run(std::size_t words, std::size_t bytes) {
    // As far as add would go: offsets of 32 bits, a count that is an int.
    words =
        std::min(words, static_cast<std::size_t>(std::numeric_limits<int>::max()) - ends_.size());
    bytes = std::min(bytes, std::numeric_limits<uint32_t>::max() - bytes_.size());
    ends_.reserve_more(words);
    char* const to = bytes_.room(bytes);
    return {to, ends_.data() + ends_.size(), static_cast<uint32_t>(bytes_.size()), words, bytes};
  }

  // The first `words` of the run that open_run made room for.
  void close_run(std::size_t words) {
    if (words == 0) return;
    const std::size_t first = ends_.size();
    ends_.resize(first + words);
    bytes_.commit(ends_[first + words - 1] - bytes_.size());
  }

  // Words laid out as this table keeps them: `bytes` one after the other,
  // `ends` the end of each in `bytes`.
  void append(std::string_view bytes, std::span<const uint32_t> ends) {
    if (bytes_.size() + bytes.size() > std::numeric_limits<uint32_t>::max() ||
        ends_.size() + ends.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      throw std::length_error("lexicon table too large");
    const auto base = static_cast<uint32_t>(bytes_.size());
    const std::size_t first = ends_.size();
    ends_.resize(first + ends.size());
    try {
      bytes_.append_all(bytes);
    } catch (...) {
      ends_.resize(first);
      throw;
    }
    uint32_t* const out = ends_.data() + first;
    for (std::size_t i = 0; i < ends.size(); ++i) out[i] = base + ends[i];
  }

  void reserve(std::size_t words, std::size_t bytes, std::size_t likely_words,
               std::size_t likely_bytes) {
    if (likely_words * sizeof(uint32_t) >= large_block)
      ends_.reserve(ends_.size() + words);
    else
      ends_.reserve_spare(ends_.size() + words);
    if (likely_bytes >= large_block)
      bytes_.reserve(bytes_.size() + bytes);
    else
      bytes_.reserve_spare(bytes_.size() + bytes);
  }

  lexicon::appended_space append_space(std::size_t words, std::size_t bytes) {
    if (bytes_.size() + bytes > std::numeric_limits<uint32_t>::max() ||
        ends_.size() + words > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      throw std::length_error("lexicon table too large");
    const auto base = static_cast<uint32_t>(bytes_.size());
    const std::size_t first = ends_.size();
    ends_.resize(first + words);
    char* to;
    try {
      to = bytes_.extend(bytes);
    } catch (...) {
      ends_.resize(first);
      throw;
    }
    return {to, ends_.data() + first, base};
  }

  // Keeps the first `n` entries. An index that counts any of the others is
  // dropped, to be built again when next searched.
  void truncate(std::size_t n) {
    if (n >= size()) return;
    if (n < indexed_) drop_index();
    bytes_.truncate(n == 0 ? 0 : ends_[n - 1]);
    ends_.resize(n);
  }

  void shrink_to_fit() noexcept {
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
  }

  // An index whose catch-up stopped half way (out of memory) may count
  // entries that indexed_ does not cover: it is rebuilt from nothing when
  // next searched, and its memory goes back now.
  void drop_index() const noexcept {
    slots_ = big_vector<slot>();
    many_.clear();
    distinct_ = 0;
    indexed_ = 0;
  }

  // Work space of the catch-up in bulk, shared by the tables of one lexicon
  // so that a load touches fresh memory for it once, not once per class.
  struct pending_entry {
    uint32_t entry, hash;
  };
  enum class placed { new_word, counted, ran_off };

  struct bulk_space {
    big_vector<uint32_t> hashes;
    big_vector<pending_entry> sorted;
    std::vector<std::size_t> starts, next;
  };

  // Brings the index up to date with every entry. A few new entries, as
  // between the lookups of an import, go in one by one at once.
  void catch_up() const {
    const std::size_t pending = ends_.size() - indexed_;
    if (pending == 0) return;
    if (pending < bulk_threshold) {
      insert_few(pending);
      return;
    }
    bulk_space space;
    catch_up(space);
  }

  void catch_up(bulk_space& space) const {
    bulk_job job;
    job.space = std::move(space);
    try {
      if (const std::size_t parts = begin_catch_up(job, 1)) {
        hash_and_count(job);
        sort_pending(job, true);
        fill_run(job, 0);
        end_catch_up(job);
      }
    } catch (...) {
      drop_index();
      throw;
    }
    space = std::move(job.space);
  }

  // The catch-up in steps, so that a loader can run the steps of all ten
  // tables side by side on several threads: begin_catch_up on one thread,
  // then every hash_part, then sort_pending, then every fill_run (each
  // step's calls in any order or at once), then end_catch_up. The table is
  // not to be used otherwise meanwhile.
  struct bulk_job {
    bulk_space space;
    // The hash and the sorted entry of each pending entry: in `space`, or
    // in memory that the caller lends (begin_catch_up's `lent`).
    uint32_t* hashes = nullptr;
    pending_entry* sorted = nullptr;
    std::size_t first = 0, pending = 0;
    std::size_t per_region = 0, regions = 0, runs = 0;
    bool fresh = false;  // the index held no word before
    // The sorted entries stand in the index itself (see fits_in_place),
    // each region's at the end of its slots, a slot's mark holding the hash.
    bool in_place = false;
    std::vector<std::vector<pending_entry>> aside;
    std::vector<std::size_t> new_words;
    // Each run's counts of 255 and more (see bump).
    std::vector<std::unordered_map<uint32_t, uint32_t>> many;
  };
  static constexpr std::size_t hash_share = std::size_t{1} << 15;

  // Makes room in the index and gives the number of hash_part calls due;
  // 0 when there is nothing to do in bulk (a few new entries are indexed
  // here at once). The fill is split into runs for up to `threads`.
  // `lent`, if not null, points at room for pending() hashes and sorted
  // entries (uint32_t first), aligned for both. `room`, if not empty,
  // holds index_room() bytes of zeros, which the index takes.
  std::size_t begin_catch_up(bulk_job& job, unsigned threads, char* lent = nullptr,
                             big_block room = {}) const {
    const std::size_t pending = ends_.size() - indexed_;
    if (pending == 0) return 0;
    if (pending < bulk_threshold) {
      insert_few(pending);
      return 0;
    }
    make_room(pending, std::move(room));
    job.fresh = distinct_ == 0;
    job.first = indexed_;
    job.pending = pending;
    job.per_region = std::min(region_slots, slots_.size());
    job.regions = slots_.size() / job.per_region;
    // A few runs per thread, so that an unlucky run does not hold up the rest.
    job.runs = threads > 1 ? std::min<std::size_t>(job.regions, 4 * threads) : 1;
    job.aside.assign(job.runs, {});
    job.new_words.assign(job.runs, 0);
    job.many.assign(job.runs, {});
    if (lent) {
      job.sorted = reinterpret_cast<pending_entry*>(lent);
      job.hashes = reinterpret_cast<uint32_t*>(lent + pending * sizeof(pending_entry));
    } else {
      job.space.hashes.resize(pending);
      job.hashes = job.space.hashes.data();
      // A first index on one run may hold them itself (sort_pending).
      if (job.runs > 1 || !job.fresh) {
        job.space.sorted.resize(pending);
        job.sorted = job.space.sorted.data();
      }
    }
    return (pending + hash_share - 1) / hash_share;
  }

  void hash_part(bulk_job& job, std::size_t part) const {
    const std::size_t end = std::min(job.pending, (part + 1) * hash_share);
    for (std::size_t k = part * hash_share; k < end; ++k)
      job.hashes[k] = hash_word(word(job.first + k));
  }

  // The pending entries sorted by the region of the index that their slot
  // of first choice lies in. The sort is stable, so equal words, which
  // share a region, still meet their first entry first.
  // A slot's region from its hash alone: the index holds whole regions (or
  // is one region), and the floor of the home slot over the region size is
  // the floor of hash * regions / 2^32.
  static std::size_t region_of(uint32_t h, uint64_t regions) {
    return static_cast<std::size_t>((h * regions) >> 32);
  }

  // Every hash_part on one thread, with the count of each region's entries
  // that sort_pending begins with made in the same pass.
  [[gnu::flatten]] void hash_and_count(bulk_job& job) const {
    auto& starts = job.space.starts;
    starts.assign(job.regions + 1, 0);
    for (std::size_t k = 0; k < job.pending; ++k) {
      const uint32_t h = hash_word(word(job.first + k));
      job.hashes[k] = h;
      ++starts[region_of(h, job.regions) + 1];
    }
  }

  // Whether the entries sorted by region can stand in a first index on
  // one run, region by region at the end of their region's slots, for
  // fill_run to take out: while it fills a region, its writes must stay
  // clear of the entries of the next regions. Counted from the regions'
  // counts (`starts`, not yet summed): the slots a region's fill reaches
  // at most are its first slot or where the one before ended, whichever
  // comes later, and one per entry.
  bool fits_in_place(const bulk_job& job) const {
    if (!job.fresh || job.runs != 1) return false;
    const auto& starts = job.space.starts;
    std::size_t reached = 0;
    for (std::size_t r = 0; r < job.regions; ++r) {
      const std::size_t count = starts[r + 1], end = (r + 1) * job.per_region;
      if (count > job.per_region || reached > end - count) return false;
      reached = std::max(r * job.per_region, reached) + count;
    }
    return true;
  }

  // `counted`: hash_and_count has counted the entries of each region.
  void sort_pending(bulk_job& job, bool counted = false) const {
    const uint64_t regions = job.regions;
    uint32_t* const hashes = job.hashes;
    auto& starts = job.space.starts;
    auto& next = job.space.next;
    if (!counted) {
      starts.assign(job.regions + 1, 0);
      for (std::size_t k = 0; k < job.pending; ++k) ++starts[region_of(hashes[k], regions) + 1];
    }
    // Sorted in the index itself when that works: the work space it saves
    // would be memory touched for the first time, and written and read once.
    job.in_place = fits_in_place(job);
    for (std::size_t r = 0; r < job.regions; ++r) starts[r + 1] += starts[r];
    // Each entry to the next place of its region, in the index's slots or
    // in the work space.
    const auto scatter = [&](auto* out) {
      for (std::size_t k = 0; k < job.pending; ++k)
        out[next[region_of(hashes[k], regions)]++] = {static_cast<uint32_t>(job.first + k),
                                                      hashes[k]};
    };
    if (job.in_place) {
      next.resize(job.regions);
      for (std::size_t r = 0; r < job.regions; ++r)
        next[r] = (r + 1) * job.per_region - (starts[r + 1] - starts[r]);
      scatter(slots_.data());
      return;
    }
    if (!job.sorted) {
      job.space.sorted.resize(job.pending);
      job.sorted = job.space.sorted.data();
    }
    next.assign(starts.begin(), starts.end() - 1);
    scatter(job.sorted);
  }

  // Indexes the entries of one run of whole regions, region by region. A
  // region's entries are first put in the order of their slots of first
  // choice (stable: equal words keep their order), in the cache. Into an
  // index that held nothing, each entry then goes to its slot of first
  // choice or, when that is taken, right after the last entry placed:
  // every slot in between is taken, so a probe would end there too, and
  // the index is filled in one pass from low slots to high ones. An equal
  // word, which has the same slot of first choice, can only stand among
  // the entries placed since the first of that slot. Into an index that
  // holds words already, each entry probes as insert does.
  //
  // Runs are filled side by side, each with the entries whose slot of first
  // choice lies in it. A probe that would run past its run is put aside,
  // and end_catch_up inserts the entries put aside, in order, on one
  // thread: by then every slot their probes passed is taken for good, so
  // they land where one thread would have put them in a table of the same
  // contents, and equal words, which run off alike, keep their order.
  void fill_run(bulk_job& job, std::size_t run) const {
    const std::size_t per_region = job.per_region, starts_at = job.regions * run / job.runs,
                      ends_at = job.regions * (run + 1) / job.runs;
    const std::size_t limit = ends_at * per_region, n = slots_.size();
    const pending_entry* const sorted = job.sorted;
    const auto& starts = job.space.starts;
    std::size_t added = 0, most = 0;
    for (std::size_t r = starts_at; r < ends_at; ++r)
      most = std::max(most, starts[r + 1] - starts[r]);
    std::vector<pending_entry> off, in_order(most), taken_out(job.in_place ? most : 0);
    // Each entry's slot of first choice from its region's first slot, in
    // the order taken and in slot order: worked out once.
    std::vector<uint16_t> homes(most), in_order_home(most);
    std::vector<uint32_t> at(per_region + 1);
    // Fresh: where the next entry goes at the earliest, and the first slot
    // of the entries that share the current slot of first choice.
    std::size_t next = starts_at * per_region, group = 0, group_home = SIZE_MAX;
    for (std::size_t r = starts_at; r < ends_at; ++r) {
      const std::size_t count = starts[r + 1] - starts[r], base = r * per_region;
      std::fill(at.begin(), at.end(), 0);
      const auto note_home = [&](std::size_t k, uint32_t hash) {
        const auto h = static_cast<uint16_t>(home(hash, n) - base);
        homes[k] = h;
        ++at[h + 1];
      };
      const pending_entry* entries = nullptr;
      if (!job.in_place) {
        entries = sorted + starts[r];
        for (std::size_t k = 0; k < count; ++k) note_home(k, entries[k].hash);
      } else {
        // Out of the end of the region's slots, which are empty again after.
        slot* const stored = slots_.data() + base + per_region - count;
        for (std::size_t k = 0; k < count; ++k) {
          taken_out[k] = {stored[k].entry, stored[k].mark};
          note_home(k, stored[k].mark);
        }
        if (count > 0) std::memset(static_cast<void*>(stored), 0, count * sizeof(slot));
        entries = taken_out.data();
        // The next region's entries, written long before by the sort, on
        // their way into the cache while this region is filled.
        if (r + 1 < ends_at) {
          const std::size_t next_count = starts[r + 2] - starts[r + 1];
          const char* const from =
              reinterpret_cast<const char*>(slots_.data() + base + 2 * per_region - next_count);
          for (std::size_t b = 0; b < next_count * sizeof(slot); b += 64)
            __builtin_prefetch(from + b);
        }
      }
      running_sums(at.data(), per_region);
      for (std::size_t k = 0; k < count; ++k) {
        const uint32_t place = at[homes[k]]++;
        in_order[place] = entries[k];
        in_order_home[place] = homes[k];
      }
      if (!job.fresh) {
        for (std::size_t k = 0; k < count; ++k) {
          const pending_entry& p = in_order[k];
          const placed how = insert_before(p.entry, p.hash, limit, job.many[run]);
          if (how == placed::new_word) ++added;
          if (how == placed::ran_off) off.push_back(p);
        }
        continue;
      }
      for (std::size_t k = 0; k < count; ++k) {
        const pending_entry& p = in_order[k];
        const std::size_t h = base + in_order_home[k];
        if (h != group_home) {
          group_home = h;
          group = std::max(h, next);
        }
        bool counted = false;
        for (std::size_t i = group; i < next && !counted; ++i) {
          slot& s = slots_[i];
          if (s.hash_is(p.hash) && same_word(word(s.entry), word(p.entry))) {
            bump(s, job.many[run]);
            counted = true;
          }
        }
        if (counted) continue;
        const std::size_t i = std::max(h, next);
        if (i >= limit) {
          off.push_back(p);
          continue;
        }
        slots_[i] = {p.entry, first_mark(p.hash)};
        next = i + 1;
        ++added;
      }
    }
    job.new_words[run] = added;
    job.aside[run] = std::move(off);
  }

  void end_catch_up(bulk_job& job) const {
    for (const auto& counts : job.many)
      for (const auto& [entry, count] : counts) many_[entry] = count;
    for (std::size_t run = 0; run < job.runs; ++run) {
      distinct_ += job.new_words[run];
      for (const pending_entry& p : job.aside[run]) insert(p.entry, p.hash);
    }
    indexed_ = ends_.size();
  }

  std::size_t pending() const { return ends_.size() - indexed_; }

  // The bytes of the index that a catch-up in bulk would build now; 0 when
  // it would keep the one it has, or build none in bulk.
  std::size_t index_room() const {
    const std::size_t n = pending();
    if (n < bulk_threshold) return 0;
    return capacity_for(n, false) * sizeof(slot);
  }

 private:
  struct slot {
    uint32_t entry;  // the word's first entry
    // The low 24 bits of the word's hash, above how many entries equal it
    // in the low 8 bits (`many` for 255 or more); 0 marks an empty slot.
    uint32_t mark;

    // Whether the word's hash may be `h`.
    bool hash_is(uint32_t h) const { return (mark & ~uint32_t{0xFF}) == h << 8; }
    uint32_t low() const { return mark & 0xFF; }
    bool empty() const { return low() == 0; }
  };
  static uint32_t first_mark(uint32_t h) { return h << 8 | 1; }
  static constexpr uint32_t many = 0xFF;
  static constexpr std::size_t bulk_threshold = 4096;
  static constexpr std::size_t region_slots = 1024;  // 8 KB

  // Room for the case that every pending word is new, so that nothing is
  // rebuilt half way: at most two slots in three taken, which keeps the
  // probes for a missing word short. A table that grows by a few words at
  // a time grows by half at least, and a load gets what it needs and no
  // more. Above one region the index holds whole regions, as many as fill
  // the pages it takes: from three quarters of a huge page on in fresh
  // memory, whose small pages cost as much to touch first, from a whole
  // one in memory given (`fresh` false), where a larger index would leave
  // less of it for the work space. 0: the index has room.
  std::size_t capacity_for(std::size_t pending, bool fresh = true) const {
    const std::size_t needed = ((distinct_ + pending) * 3 + 1) / 2;
    if (needed <= slots_.size()) return 0;
    std::size_t capacity = std::max({needed, slots_.size() + slots_.size() / 2, std::size_t{16}});
    if (capacity > region_slots) {
      capacity = (capacity + region_slots - 1) / region_slots * region_slots;
      constexpr std::size_t huge_page = std::size_t{2} << 20, per_page = huge_page / sizeof(slot);
      if (capacity * sizeof(slot) >= (fresh ? large_block : huge_page)) {
        const std::size_t pages = (capacity + per_page - 1) / per_page;
        capacity =
            std::max(capacity, pages * huge_page / sizeof(slot) / region_slots * region_slots);
      }
    }
    if (capacity > std::numeric_limits<uint32_t>::max())
      throw std::length_error("lexicon index too large");
    return capacity;
  }

  // `room`, if large enough, is zeros that the new index takes.
  void make_room(std::size_t pending, big_block room = {}) const {
    if (const std::size_t capacity = capacity_for(pending, room.capacity() == 0))
      rebuild_index(capacity, std::move(room));
  }

  // Where the probe for hash `h` starts among `capacity` slots: the hash
  // scaled to the index, so that any number of slots will do and the
  // order of hashes is the order of their slots.
  static std::size_t home(uint32_t h, std::size_t capacity) {
    return static_cast<std::size_t>((uint64_t{h} * capacity) >> 32);
  }

  void insert_few(std::size_t pending) const {
    try {
      make_room(pending);
      for (std::size_t e = indexed_; e < ends_.size(); ++e) insert(e, hash_word(word(e)));
    } catch (...) {
      drop_index();
      throw;
    }
    indexed_ = ends_.size();
  }

  // One more entry equal to the word of `s`. From 255 on, the count is kept
  // in `counts`: the table's own (many_), or the one of a run that fills
  // its slots beside others, which end_catch_up then copies into the
  // table's. A run reads the table's but never writes it.
  void bump(slot& s, std::unordered_map<uint32_t, uint32_t>& counts) const {
    if (s.low() < many - 1) {
      ++s.mark;
    } else if (s.low() == many - 1) {
      counts[s.entry] = many;
      ++s.mark;
    } else if (const auto it = counts.find(s.entry); it != counts.end()) {
      ++it->second;
    } else {
      counts[s.entry] = many_.at(s.entry) + 1;
    }
  }

  // The slot holding `w`, or the empty slot where it would go.
  slot* find(std::string_view w, uint32_t h) const {
    const std::size_t n = slots_.size();
    for (std::size_t i = home(h, n);; i = i + 1 == n ? 0 : i + 1) {
      const slot& s = slots_[i];
      if (s.empty() || (s.hash_is(h) && same_word(word(s.entry), w))) return const_cast<slot*>(&s);
    }
  }

  // Counts entry `e`, whose hash is `h`, in the index, which has room for
  // it. The entry's own word is read only when a stored hash matches.
  void insert(std::size_t e, uint32_t h) const {
    const std::size_t n = slots_.size();
    for (std::size_t i = home(h, n);; i = i + 1 == n ? 0 : i + 1) {
      slot& s = slots_[i];
      if (s.empty()) {
        s = {static_cast<uint32_t>(e), first_mark(h)};
        ++distinct_;
        return;
      }
      if (s.hash_is(h) && same_word(word(s.entry), word(e))) {
        bump(s, many_);
        return;
      }
    }
  }

  // insert, for one of several threads that fill disjoint runs of slots
  // side by side: the probe stays below `limit` (the end of this thread's
  // run) and reports running off instead of reading a slot past it.
  placed insert_before(std::size_t e, uint32_t h, std::size_t limit,
                       std::unordered_map<uint32_t, uint32_t>& counts) const {
    for (std::size_t i = home(h, slots_.size()); i < limit; ++i) {
      slot& s = slots_[i];
      if (s.empty()) {
        s = {static_cast<uint32_t>(e), first_mark(h)};
        return placed::new_word;
      }
      if (s.hash_is(h) && same_word(word(s.entry), word(e))) {
        bump(s, counts);
        return placed::counted;
      }
    }
    return placed::ran_off;
  }

  // Rebuilds the index with `capacity` slots: each word's slot comes from
  // its hash, which the slots keep too little of. A load builds its index
  // on an empty one; only a table that grows between lookups pays this.
  void rebuild_index(std::size_t capacity, big_block room = {}) const {
    // Every slot empty.
    big_vector<slot> slots = room.capacity() >= capacity * sizeof(slot)
                                 ? big_vector<slot>::in(std::move(room), capacity)
                                 : big_vector<slot>::zeros(capacity);
    for (const slot& old : std::span<const slot>(slots_.data(), slots_.size())) {
      if (old.empty()) continue;
      std::size_t i = home(hash_word(word(old.entry)), capacity);
      while (!slots[i].empty()) i = i + 1 == capacity ? 0 : i + 1;
      slots[i] = old;
    }
    slots_ = std::move(slots);
  }

  byte_arena bytes_;
  big_vector<uint32_t> ends_;  // end offset in bytes_ of each entry
  // The index is brought up to date by lookups, hence mutable.
  mutable big_vector<slot> slots_;
  // The counts of the words with 255 entries or more, by first entry.
  mutable std::unordered_map<uint32_t, uint32_t> many_;
  mutable std::size_t distinct_ = 0;
  mutable std::size_t indexed_ = 0;  // entries 0 .. indexed_ - 1 are in the index
};

}  // namespace

struct lexicon::impl {
  std::array<table, word_class_count> tables;
};

lexicon::lexicon() : impl_(std::make_unique<impl>()) {}
lexicon::~lexicon() = default;
// A moved-from lexicon holds no impl and behaves as an empty one.
lexicon::lexicon(lexicon&&) noexcept = default;
lexicon& lexicon::operator=(lexicon&&) noexcept = default;

int lexicon::count(word_class c, std::string_view word) const {
  return impl_ ? impl_->tables[static_cast<int>(c)].count(word) : 0;
}

std::size_t lexicon::size(word_class c) const {
  return impl_ ? impl_->tables[static_cast<int>(c)].size() : 0;
}

std::string_view lexicon::word(word_class c, std::size_t i) const {
  if (i >= size(c)) throw std::out_of_range("lexicon::word");
  return impl_->tables[static_cast<int>(c)].word(i);
}

std::size_t lexicon::total_size() const {
  std::size_t total = 0;
  for (const word_class c : all_word_classes) total += size(c);
  return total;
}

void lexicon::add_fact(word_class c, std::string_view word) {
  if (!impl_) impl_ = std::make_unique<impl>();
  impl_->tables[static_cast<int>(c)].add(word);
}

lexicon::word_run lexicon::open_run(word_class c, std::size_t words, std::size_t bytes) {
  if (!impl_) impl_ = std::make_unique<impl>();
  return impl_->tables[static_cast<int>(c)].open_run(words, bytes);
}

void lexicon::close_run(word_class c, std::size_t words) {
  impl_->tables[static_cast<int>(c)].close_run(words);
}

void lexicon::append_words(word_class c, std::string_view bytes, std::span<const uint32_t> ends) {
  if (!impl_) impl_ = std::make_unique<impl>();
  impl_->tables[static_cast<int>(c)].append(bytes, ends);
}

lexicon::appended_space lexicon::append_space(word_class c, std::size_t words, std::size_t bytes) {
  if (!impl_) impl_ = std::make_unique<impl>();
  return impl_->tables[static_cast<int>(c)].append_space(words, bytes);
}

void lexicon::reserve(word_class c, std::size_t words, std::size_t bytes, std::size_t likely_words,
                      std::size_t likely_bytes) {
  if (!impl_) impl_ = std::make_unique<impl>();
  impl_->tables[static_cast<int>(c)].reserve(words, bytes, likely_words, likely_bytes);
}

void lexicon::build_index() const {
  if (!impl_) return;
  table::bulk_space space;
  for (const table& t : impl_->tables) t.catch_up(space);
}

// Every step for all tables at once: the hashes of all new entries, then
// the sort of each table's, then the runs of all tables.
void lexicon::build_index(unsigned threads, big_block* spare) const {
  if (!impl_) return;
  const auto& tables = impl_->tables;
  try {
    // The spare memory, present already: each new index on whole pages
    // from its end, zeroed side by side, and the work space from its start,
    // each table's share while it lasts. Fresh memory would cost its first
    // touch in the kernel, which for a large load is a good part of the time.
    std::array<big_block, word_class_count> rooms;
    if (spare)
      for (std::size_t c = 0; c < tables.size(); ++c) {
        constexpr std::size_t page = 4096;
        const std::size_t bytes = (tables[c].index_room() + page - 1) / page * page;
        if (bytes == 0 || bytes >= spare->capacity()) continue;
        rooms[c] = spare->split_off(spare->capacity() - bytes);
      }
    constexpr std::size_t zero_share = std::size_t{2} << 20;
    std::vector<std::pair<char*, std::size_t>> to_zero;
    for (const big_block& room : rooms)
      for (std::size_t at = 0; at < room.capacity(); at += zero_share)
        to_zero.emplace_back(room.data() + at, std::min(zero_share, room.capacity() - at));
    run_in_parallel(threads, to_zero.size(),
                    [&](std::size_t k) { std::memset(to_zero[k].first, 0, to_zero[k].second); });

    constexpr std::size_t per_entry = sizeof(table::pending_entry) + sizeof(uint32_t);
    char* const head = spare ? spare->data() : nullptr;
    std::size_t head_size = spare ? spare->capacity() : 0, skip = 0;
    if (const std::size_t skew =
            reinterpret_cast<std::uintptr_t>(head) % alignof(table::pending_entry);
        skew != 0)
      skip = std::min(head_size, alignof(table::pending_entry) - skew);
    head_size -= skip;

    // The tables in batches, each with all its work space at once, given
    // back before the next batch begins: where the spare memory cannot
    // hold the work space of all, the peak holds about half of it.
    std::array<std::size_t, word_class_count> need{};
    std::size_t total = 0, largest = 0;
    for (std::size_t c = 0; c < tables.size(); ++c) {
      need[c] = tables[c].pending() * per_entry;
      total += need[c];
      largest = std::max(largest, need[c]);
    }
    const std::size_t budget = total <= head_size ? total : std::max(largest, (total + 1) / 2);
    std::vector<std::vector<std::size_t>> batches(1);
    std::size_t in_batch = 0, most_lent = 0, lent_here = 0;
    for (std::size_t c = 0; c < tables.size(); ++c) {
      if (!batches.back().empty() && in_batch + need[c] > budget) {
        batches.emplace_back();
        in_batch = lent_here = 0;
      }
      batches.back().push_back(c);
      in_batch += need[c];
      if (lent_here + need[c] <= head_size) lent_here += need[c];
      most_lent = std::max(most_lent, lent_here);
    }
    // What the work space leaves of the spare memory goes back now.
    if (spare) spare->discard_from(skip + most_lent);

    for (const std::vector<std::size_t>& batch : batches) {
      std::array<table::bulk_job, word_class_count> jobs;
      std::vector<std::pair<std::size_t, std::size_t>> hash_parts, runs;  // (table, step)
      std::vector<std::size_t> busy;
      char* lend = head ? head + skip : nullptr;
      std::size_t left = head_size;
      for (const std::size_t c : batch) {
        char* const lent = need[c] <= left && lend ? lend : nullptr;
        if (lent) {
          lend += need[c];
          left -= need[c];
        }
        const std::size_t parts =
            tables[c].begin_catch_up(jobs[c], threads, lent, std::move(rooms[c]));
        if (parts == 0) continue;
        busy.push_back(c);
        for (std::size_t part = 0; part < parts; ++part) hash_parts.emplace_back(c, part);
        for (std::size_t run = 0; run < jobs[c].runs; ++run) runs.emplace_back(c, run);
      }
      run_in_parallel(threads, hash_parts.size(), [&](std::size_t k) {
        const auto [c, part] = hash_parts[k];
        tables[c].hash_part(jobs[c], part);
      });
      run_in_parallel(threads, busy.size(),
                      [&](std::size_t k) { tables[busy[k]].sort_pending(jobs[busy[k]]); });
      run_in_parallel(threads, runs.size(), [&](std::size_t k) {
        const auto [c, run] = runs[k];
        tables[c].fill_run(jobs[c], run);
      });
      for (const std::size_t c : busy) tables[c].end_catch_up(jobs[c]);
    }
  } catch (...) {
    // Out of memory half way: every table whose catch-up began may count
    // entries it does not know it holds.
    for (const table& t : tables) t.drop_index();
    throw;
  }
}

void lexicon::truncate(word_class c, std::size_t n) {
  if (impl_) impl_->tables[static_cast<int>(c)].truncate(n);
}

void lexicon::shrink_to_fit() noexcept {
  if (impl_)
    for (table& t : impl_->tables) t.shrink_to_fit();
}

// Gives the memory back: after an erase the user may load a smaller file.
void lexicon::clear_facts() {
  if (impl_) impl_->tables = {};
}

}  // namespace zv
