#include "lexicon/lexicon.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zv {
namespace {

// One table. A million words have to fit in a few times the size of their
// file, so a word costs its bytes in one arena plus two 32-bit numbers, and
// the index is an open-addressing table of 32-bit entry numbers with a
// one-byte tag per slot: a probe reads the tag first and only touches the
// arena when the tag matches, which keeps loads and lookups to about one
// cache miss each.
class table {
 public:
  std::size_t size() const { return ends_.size(); }

  std::string_view word(std::size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return {bytes_.data() + begin, ends_[i] - begin};
  }

  int count(std::string_view w) const {
    if (tags_.empty()) return 0;
    const std::size_t h = std::hash<std::string_view>{}(w);
    const uint8_t tag = tag_of(h);
    const std::size_t mask = tags_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      if (tags_[i] == 0) return 0;
      if (tags_[i] == tag && word(slots_[i]) == w) return static_cast<int>(counts_[slots_[i]]);
    }
  }

  void add(std::string_view w) {
    if (bytes_.size() + w.size() > std::numeric_limits<uint32_t>::max() ||
        ends_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
      throw std::length_error("lexicon table too large");
    if ((distinct_ + 1) * 4 > tags_.size() * 3) grow();
    const std::size_t h = std::hash<std::string_view>{}(w);
    const uint8_t tag = tag_of(h);
    const std::size_t mask = tags_.size() - 1;
    const auto entry = static_cast<uint32_t>(ends_.size());
    std::size_t i = h & mask;
    for (; tags_[i] != 0; i = (i + 1) & mask) {
      if (tags_[i] == tag && word(slots_[i]) == w) {
        ++counts_[slots_[i]];
        append(w, 0);
        return;
      }
    }
    append(w, 1);
    tags_[i] = tag;
    slots_[i] = entry;
    ++distinct_;
  }

 private:
  // The high bit is always set, so 0 marks an empty slot; the seven other
  // bits come from the top of the hash, which the slot number does not use.
  static uint8_t tag_of(std::size_t h) { return static_cast<uint8_t>(0x80 | (h >> 57)); }

  void append(std::string_view w, uint32_t count) {
    bytes_.insert(bytes_.end(), w.begin(), w.end());
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
    counts_.push_back(count);
  }

  // Rebuilds the index twice as large. First occurrences are exactly the
  // entries with a non-zero count, and visiting them in entry order reads
  // the arena front to back.
  void grow() {
    const std::size_t capacity = tags_.empty() ? 16 : tags_.size() * 2;
    std::vector<uint8_t> tags(capacity, 0);
    std::vector<uint32_t> slots(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t e = 0; e < ends_.size(); ++e) {
      if (counts_[e] == 0) continue;
      const std::size_t h = std::hash<std::string_view>{}(word(e));
      std::size_t i = h & mask;
      while (tags[i] != 0) i = (i + 1) & mask;
      tags[i] = tag_of(h);
      slots[i] = static_cast<uint32_t>(e);
    }
    tags_ = std::move(tags);
    slots_ = std::move(slots);
  }

  std::vector<char> bytes_;
  std::vector<uint32_t> ends_;    // end offset in bytes_ of each entry
  std::vector<uint32_t> counts_;  // at a word's first entry: how many entries equal it; else 0
  std::vector<uint8_t> tags_;     // per slot: 0 empty, else the tag of the word in slots_
  std::vector<uint32_t> slots_;   // per slot: the first entry of its word
  std::size_t distinct_ = 0;
};

}  // namespace

struct lexicon::impl {
  std::array<table, word_class_count> tables;
};

lexicon::lexicon() : impl_(new impl) {}
lexicon::~lexicon() { delete impl_; }

// A moved-from lexicon holds no impl and behaves as an empty one.
lexicon::lexicon(lexicon&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}

lexicon& lexicon::operator=(lexicon&& other) noexcept {
  if (this != &other) {
    delete impl_;
    impl_ = std::exchange(other.impl_, nullptr);
  }
  return *this;
}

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
  if (!impl_) impl_ = new impl;
  impl_->tables[static_cast<int>(c)].add(word);
}

// Gives the memory back: after an erase the user may load a smaller file.
void lexicon::clear_facts() {
  if (impl_) impl_->tables = {};
}

}  // namespace zv
