#pragma once
// The keys of the session pages, typed in the order they came, each batch
// once. A page numbers its batches (keys_request's page and lot) and sends
// each after the one before was acknowledged; a batch whose answer was lost
// with its connection is sent again, over the WebSocket or the long-poll
// route, and is then acknowledged without being typed a second time.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "server/web_screen.h"
#include "server/web_sessions.h"

namespace zv {

class key_batches {
 public:
  enum class outcome { typed, repeated, gone };
  // Types the batch's codes into the session, unless that page's batch of
  // that number (or a later one) was typed already. From any thread; may
  // block while the session's program does not read its keys.
  outcome deliver(session_pool& sessions, const std::string& id, const keys_request& keys);

 private:
  // Each session's pages that typed, the one that typed last at the end,
  // with the number of the last batch each typed: a few tabs of a session
  // may type by turns.
  struct last_typed {
    std::mutex mutex;  // held while the batch is typed, so that a repeat waits for it
    std::deque<std::pair<std::string, std::uint64_t>> pages;
  };
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<last_typed>> by_session_;
};

}  // namespace zv
