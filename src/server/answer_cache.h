#pragma once
// The answers of the analysis API most recently given, by the exact
// request that asked for them: the same bytes of query (or of body) always
// get the same answer, since the lexicon and the grammar of the server
// never change while it runs. Bounded in bytes; the entry least recently
// asked for goes first. One per event thread, used only from it: no lock.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/http_engine.h"

namespace zv {

class answer_cache {
 public:
  explicit answer_cache(std::size_t max_bytes) : max_bytes_(max_bytes) {}
  // A copy's views would name the other's keys; a move keeps the nodes.
  answer_cache(const answer_cache&) = delete;
  answer_cache& operator=(const answer_cache&) = delete;
  answer_cache(answer_cache&&) = default;
  answer_cache& operator=(answer_cache&&) = default;

  // The answer kept for `key`, or null; valid until the next keep().
  const http_response* find(std::string_view key);
  // Keeps a copy of `answer` for `key` (an answer too large for the bound
  // is not kept).
  void keep(std::string_view key, const http_response& answer);

  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct entry {
    std::string key;
    http_response answer;
    std::size_t bytes = 0;
  };
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  std::list<entry> entries_;  // the most recently asked for first
  // Views of the entries' own keys.
  std::unordered_map<std::string_view, std::list<entry>::iterator> by_key_;
};

}  // namespace zv
