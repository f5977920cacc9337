/*
 * Types page-numbered batches once under two locks. mutex_ covers only the lookup of the session's
 * record and the sweep of ended sessions; the record's own mutex stays held across send, so a send
 * that blocks does not keep mutex_ from other sessions. A batch without a page or with lot 0 skips
 * this bookkeeping.
 */
#include "server/key_batches.h"

#include <algorithm>
#include <iterator>

namespace zv {
namespace {
// Past this many sessions remembered, those that have ended are forgotten.
constexpr std::size_t sweep_above = 64;
// The pages remembered for each session, more than the sockets it keeps.
constexpr std::size_t pages_kept = 16;
}  // namespace

key_batches::outcome key_batches::deliver(session_pool& sessions, const std::string& id,
                                          const keys_request& keys) {
  if (keys.page.empty() || keys.lot == 0)
    return sessions.send(id, keys.codes) ? outcome::typed : outcome::gone;
  if (!sessions.is_open(id)) return outcome::gone;
  std::shared_ptr<last_typed> last;
  {
    std::lock_guard lock(mutex_);
    if (by_session_.size() > sweep_above)
      for (auto it = by_session_.begin(); it != by_session_.end();)
        it = sessions.is_open(it->first) ? std::next(it) : by_session_.erase(it);
    auto& slot = by_session_[id];
    if (!slot) slot = std::make_shared<last_typed>();
    // This copy keeps the record alive if another call's sweep erases its map entry.
    last = slot;
  }
  std::lock_guard lock(last->mutex);
  auto& pages = last->pages;
  const auto mine = std::find_if(pages.begin(), pages.end(),
                                 [&](const auto& page) { return page.first == keys.page; });
  if (mine != pages.end() && keys.lot <= mine->second)
    return sessions.is_open(id) ? outcome::repeated : outcome::gone;
  // The lot is recorded only after send succeeds, so a failed batch can be retried.
  if (!sessions.send(id, keys.codes)) return outcome::gone;
  if (mine != pages.end()) pages.erase(mine);
  pages.emplace_back(keys.page, keys.lot);
  if (pages.size() > pages_kept) pages.pop_front();
  return outcome::typed;
}

}  // namespace zv
