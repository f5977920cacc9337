#include "server/key_batches.h"

#include <iterator>

namespace zv {
namespace {
// Past this many sessions remembered, those that have ended are forgotten.
constexpr std::size_t sweep_above = 64;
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
    last = slot;
  }
  std::lock_guard lock(last->mutex);
  if (last->page == keys.page && keys.lot <= last->lot)
    return sessions.is_open(id) ? outcome::repeated : outcome::gone;
  if (!sessions.send(id, keys.codes)) return outcome::gone;
  last->page = keys.page;
  last->lot = keys.lot;
  return outcome::typed;
}

}  // namespace zv
