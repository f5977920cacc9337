/*
 * Turns calls on the session pool into JSON answers, their error texts in Catalan. The lexicon
 * route gathers a start request from the query and the body, then ends in the same opening step as
 * a plain new session, so both report a full or stopping pool alike. The lexicon and clock answers
 * check their whole input before they call the pool, so a refused request leaves the sessions as
 * they were.
 */
#include "server/session_routes.h"

#include <nlohmann/json.hpp>

#include "server/analyse_api.h"
#include "server/lexicon_upload.h"

namespace zv {
namespace {

using json = nlohmann::json;

http_response error_of(int status, std::string_view message) {
  http_answer a = json_error(status, message);
  return {a.status, std::move(a.content_type), std::move(a.body), {}};
}

http_response json_of(int status, const json& body) {
  return {status, "application/json", body.dump() + "\n", {}};
}

// Lower-case hexadecimal only: an id with "A" to "F" is refused.
bool is_session_id(std::string_view id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

http_response open_session_answer(session_pool& sessions, const session_pool::start& how) {
  const session_pool::opened s = sessions.open(how);
  if (s.ok()) return json_of(201, {{"sessio", s.id}});
  if (s.error == session_pool::open_error::full)
    return error_of(503, "Ja hi ha " + std::to_string(sessions.max_sessions()) +
                             " sessions obertes, el màxim que admet aquest "
                             "servidor. Torneu-ho a provar més tard.");
  if (s.error == session_pool::open_error::stopping)
    return error_of(503, "El servidor s'està aturant.");
  return error_of(500, "No s'ha pogut començar la sessió.");
}

http_response lexicon_session_answer(session_pool& sessions, const query_fields& query,
                                     std::string_view body) {
  session_pool::start how;
  for (const auto& [name, value] : query) {
    // An accepted id is never empty, so a filled `replaces` means that the field came twice.
    if (name != "substitueix" || !how.replaces.empty() || !is_session_id(value))
      return error_of(400, name == "substitueix"
                               ? "substitueix ha de ser l'identificador d'una sessió, un cop"
                               : "paràmetre desconegut: " + name);
    how.replaces = value;
  }
  const lexicon_check checked = check_uploaded_lexicon(body);
  if (!checked.ok()) return error_of(400, checked.error);
  how.lexicon = std::string(body);
  return open_session_answer(sessions, how);
}

http_response session_state_answer(session_pool& sessions, const std::string& id) {
  // An empty optional means no such session, which is not the same as an unchanged lexicon
  // (false).
  const auto changed = sessions.lexicon_changed(id);
  if (!changed) return error_of(404, "Aquesta sessió ja no existeix.");
  http_response r = json_of(200, {{"lexic_canviat", *changed}});
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

http_response clock_answer(session_pool& sessions, const query_fields& query) {
  const auto found = query.find("segons");
  const std::string value = found == query.end() ? std::string() : found->second;
  // The order matters: at most five digits reach stoi, so it cannot throw, and "99999" is then
  // refused by the range.
  if (query.size() != 1 || value.empty() || value.size() > 5 ||
      value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1 ||
      std::stoi(value) > 86400)
    return error_of(400, "segons ha de ser un nombre de 1 a 86400");
  // A pool that does not move its clock is answered as an unknown path.
  if (!sessions.advance_clock(std::chrono::seconds(std::stoi(value))))
    return error_of(404, "no hi ha res en aquest camí");
  return json_of(200, {{"sessions", sessions.open_count()}});
}

}  // namespace zv
