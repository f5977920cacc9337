#pragma once
// The answers about the sessions of /pantalla beyond their screen and keys:
// a new session, on the starter files or on a lexicon file that the page
// sends (POST /api/pantalla/lexic), whether a session's lexicon has changed
// (GET /api/pantalla/ID/estat, for the page to ask before it is left), and
// the test servers' clock (POST /api/prova/rellotge, with --test-clock).
#include <map>
#include <string>
#include <string_view>

#include "server/http_engine.h"
#include "server/web_sessions.h"

namespace zv {

using query_fields = std::multimap<std::string, std::string>;

// 201 {"sessio": ID}, or why not (503 full or stopping, 500).
http_response open_session_answer(session_pool& sessions, const session_pool::start& how);

// The body is the lexicon file; ?substitueix=ID names the session it
// replaces. 400 with the bad line when the program could not read it.
http_response lexicon_session_answer(session_pool& sessions, const query_fields& query,
                                     std::string_view body);

// 200 {"lexic_canviat": B}, 404 for a session that is no more.
http_response session_state_answer(session_pool& sessions, const std::string& id);

// ?segons=N: the pool's clock N seconds forward (1 to 86400), and the
// sessions whose time is then up ended; 200 {"sessions": N} after it.
http_response clock_answer(session_pool& sessions, const query_fields& query);

}  // namespace zv
