#include "server/answer_cache.h"

namespace zv {
namespace {

// What an entry holds besides its bytes of text: the list's node, the
// map's, the strings' own.
constexpr std::size_t entry_overhead = 192;

}  // namespace

const http_response* answer_cache::find(std::string_view key) {
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->answer;
}

void answer_cache::keep(std::string_view key, const http_response& answer) {
  std::size_t bytes = entry_overhead + key.size() + answer.content_type.size() + answer.body.size();
  for (const auto& [name, value] : answer.headers) bytes += name.size() + value.size();
  // One answer may take a quarter of the whole at most, so that a large
  // one does not push out all the others.
  if (bytes > max_bytes_ / 4 || by_key_.count(key) > 0) return;
  while (!entries_.empty() && bytes_ + bytes > max_bytes_) {
    by_key_.erase(entries_.back().key);
    bytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  entries_.push_front({std::string(key), answer, bytes});
  by_key_.emplace(entries_.front().key, entries_.begin());
  bytes_ += bytes;
}

}  // namespace zv
