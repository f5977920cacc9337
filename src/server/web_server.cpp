#include "server/web_server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "base/utf8_check.h"
#include "server/analyse_api.h"
#include "server/page_routes.h"
#include "server/session_routes.h"
#include "server/web_headers.h"
#include "server/web_pages.h"
#include "server/web_screen.h"
#include "service/version.h"

namespace zv {
namespace {

using json = nlohmann::json;

// The long poll of a session page: it waits this long for a new screen.
constexpr auto screen_wait = std::chrono::seconds(20);

// The bytes of recent answers that each engine keeps (answer_cache.h).
constexpr std::size_t answer_cache_bytes = 256 * 1024;

// The access log is written when this much has gathered, or when its
// oldest line waits this long (at most a round of the event loop more).
constexpr std::size_t log_batch_bytes = 32 * 1024;
constexpr auto log_every = std::chrono::milliseconds(50);

const char* const gone_session = "Aquesta sessió ja no existeix.";

http_response answer_of(http_answer a) {
  return {a.status, std::move(a.content_type), std::move(a.body), {}};
}

http_response error_answer(int status, std::string_view message) {
  return answer_of(json_error(status, message));
}

http_response json_answer(int status, const json& body) {
  return {status, "application/json", body.dump() + "\n", {}};
}

http_response screen_answer(const session_view& view) {
  return {200, "application/json", screen_json(view) + "\n", {{"Cache-Control", "no-store"}}};
}

const char* reason_of(int status) {
  switch (status) {
    case 404:
      return "no hi ha res en aquest camí";
    case 405:
      return "mètode no permès";
    case 501:
      return "mètode desconegut";
    case 503:
      return "el servidor està ple";
    default:
      return "error";
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_utf8(std::string_view text) {
  utf8_check check;
  check.feed(text);
  check.feed("\n");
  return check.still_valid();
}

bool is_printable_ascii(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// The routes: a path, with {id} for a session's id (32 hex digits), and its
// methods. A known path asked with another method is 405, not 404.
enum class route_id {
  analysis_page,
  screen_page,
  health,
  analyse,
  open,
  open_with_lexicon,
  close,
  close_beacon,
  screen,
  screen_socket,
  keys,
  lexicon_file,
  session_state,
  test_clock,
  favicon,
  page_json,
  page_html,
  page_svg,
  page_tex
};
struct route {
  const char* pattern;
  route_id id;
  std::vector<const char*> methods;  // in the order Allow names them
  bool json_body;                    // its POST body is JSON
};
const route routes[] = {
    {"/", route_id::analysis_page, {"GET"}, false},
    {"/pantalla", route_id::screen_page, {"GET"}, false},
    {"/api/health", route_id::health, {"GET"}, false},
    {"/api/analyse", route_id::analyse, {"GET", "POST"}, true},
    {"/api/pantalla", route_id::open, {"POST"}, false},
    // Its body is the lexicon file, of up to max_lexicon_body bytes.
    {"/api/pantalla/lexic", route_id::open_with_lexicon, {"POST"}, false},
    {"/api/pantalla/{id}", route_id::close, {"DELETE"}, false},
    // A page that is closing can only send a POST (sendBeacon).
    {"/api/pantalla/{id}/tancar", route_id::close_beacon, {"POST"}, false},
    {"/api/pantalla/{id}/pantalla", route_id::screen, {"GET"}, false},
    // The screens and the keys over one WebSocket (screen_socket.h).
    {"/api/pantalla/{id}/websocket", route_id::screen_socket, {"GET"}, false},
    {"/api/pantalla/{id}/tecles", route_id::keys, {"POST"}, true},
    {"/api/pantalla/{id}/analisis.len", route_id::lexicon_file, {"GET"}, false},
    {"/api/pantalla/{id}/estat", route_id::session_state, {"GET"}, false},
    // Only on a server started with --test-clock; any other has no such path.
    {"/api/prova/rellotge", route_id::test_clock, {"POST"}, false},
    // The page's own: its icon, and its result as JSON, HTML and SVG (page_routes.h).
    {"/favicon.ico", route_id::favicon, {"GET"}, false},
    {"/favicon.svg", route_id::favicon, {"GET"}, false},
    {"/api/pagina", route_id::page_json, {"GET", "POST"}, true},
    {"/api/pagina/html", route_id::page_html, {"GET"}, false},
    {"/api/pagina/svg", route_id::page_svg, {"GET"}, false},
    {"/api/pagina/tex", route_id::page_tex, {"GET"}, false},
};

bool matches(std::string_view pattern, std::string_view path, std::string& id) {
  const std::size_t hole = pattern.find("{id}");
  if (hole == std::string_view::npos) return pattern == path;
  if (path.size() != pattern.size() - 4 + 32 || path.substr(0, hole) != pattern.substr(0, hole) ||
      path.substr(hole + 32) != pattern.substr(hole + 4))
    return false;
  const std::string_view digits = path.substr(hole, 32);
  if (digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
  id = std::string(digits);
  return true;
}

const route* route_of(std::string_view path, std::string& id) {
  for (const route& r : routes)
    if (matches(r.pattern, path, id)) return &r;
  return nullptr;
}

bool route_has(const route& r, std::string_view method) {
  for (const char* m : r.methods)
    if (method == m) return true;
  return false;
}

std::string allow_of(const route& r) {
  // Named in the order of their names, as they always were.
  std::vector<std::string> names(r.methods.begin(), r.methods.end());
  std::sort(names.begin(), names.end());
  std::string allowed;
  for (const auto& name : names) allowed += (allowed.empty() ? "" : ", ") + name;
  return allowed;
}

bool is_known_method(std::string_view m) {
  for (const char* known :
       {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT"})
    if (m == known) return true;
  return false;
}

std::string media_type_of(std::string_view content_type) {
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && (content_type.back() == ' ' || content_type.back() == '\t'))
    content_type.remove_suffix(1);
  return lower(content_type);
}

bool is_ip_literal(std::string_view name) {
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') return true;
  return !name.empty() && name.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

web_server::web_server(const frozen_lexicon& lex, session_pool& sessions, server_limits limits)
    : lex_(lex), sessions_(sessions), limits_(limits) {
  // Each event thread runs an engine of its own, with its share of the
  // workers and of the connections.
  const int threads = std::max(1, limits_.event_threads);
  http_limits http;
  // The engine reads bodies up to the larger bound; admit() holds every
  // route but the lexicon's to the smaller.
  http.max_body = std::max(limits_.max_body, limits_.max_lexicon_body);
  http.head_time = http.body_time = http.write_time = std::chrono::seconds(limits_.request_seconds);
  http.workers = std::max(1, limits_.worker_threads / threads);
  http.max_queued = std::max<std::size_t>(16, http.max_queued / threads);
  http_handlers handlers;
  handlers.admit = [this](const http_request& r) { return admit(r); };
  handlers.error = [](int status, const std::string& message) {
    return error_answer(status, message);
  };
  handlers.finish = [](http_response& r) {
    // The text types say their encoding, which is always UTF-8.
    if (r.content_type == "application/json" || r.content_type == "image/svg+xml")
      r.content_type += "; charset=utf-8";
    bool has_policy = false;
    for (const auto& [name, value] : r.headers) has_policy |= name == "Content-Security-Policy";
    // The lines that end every answer's headers, after its own: made once.
    static const std::string safety = std::string("X-Content-Type-Options: nosniff\r\n") +
                                      "X-Frame-Options: DENY\r\n" +
                                      "Referrer-Policy: no-referrer\r\n";
    static const std::string policy_and_safety =
        std::string("Content-Security-Policy: ") + api_security_policy + "\r\n" + safety;
    r.fixed_headers = has_policy ? safety : policy_and_safety;
  };
  handlers.log = [this](const http_request& r, int status, long micros) { log(r, status, micros); };
  caches_.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) caches_.emplace_back(answer_cache_bytes);
  for (int i = 0; i < threads; ++i) {
    handlers.handle = [this, engine = static_cast<std::size_t>(i)](
                          http_request& r, http_reply reply) { handle(r, reply, engine); };
    // The first engine's thread keeps the waiting pages.
    handlers.round_done = [this, first = i == 0] {
      if (first) expire_waiting_pages();
      write_log();
    };
    engines_.push_back(std::make_unique<http_engine>(http, handlers));
  }
}

web_server::~web_server() {
  // Once a watch is stopped its session never calls back into this server.
  for (const auto& [key, page] : waiting_) sessions_.stop_watching(page.session, page.token);
  engines_.clear();
  write_log(true);
  if (own_log_) std::fclose(log_);
}

bool web_server::set_access_log(const std::string& where, std::string& error) {
  std::FILE* file = stderr;
  if (where == "none") {
    file = nullptr;
  } else if (where != "-") {
    file = std::fopen(where.c_str(), "ae");
    if (file == nullptr) {
      error = std::strerror(errno);
      return false;
    }
  }
  if (own_log_) std::fclose(log_);
  log_ = file;
  own_log_ = file != nullptr && file != stderr;
  return true;
}

int web_server::bind(const std::string& host, int port) {
  std::string error;
  const int bound = engines_.front()->bind(host, port, error);
  if (bound < 0) return -1;
  for (std::size_t i = 1; i < engines_.size(); ++i)
    if (!engines_[i]->share_listener(*engines_.front())) return -1;
  port_ = bound;
  const std::string suffix = ":" + std::to_string(bound);
  std::vector<std::string> names = {"127.0.0.1", "localhost", "[::1]",
                                    host.find(':') != std::string::npos ? "[" + host + "]" : host};
  char machine[256] = "";
  if (gethostname(machine, sizeof machine - 1) == 0 && machine[0] != '\0') names.push_back(machine);
  // A name without a port is taken as this server's too: only another
  // port than this one is another server.
  for (const std::string& name : names) {
    hosts_.insert(lower(name) + suffix);
    hosts_.insert(lower(name));
  }
  any_address_ = host == "0.0.0.0" || host == "::" || host == "[::]";
  return bound;
}

bool web_server::listen() {
  std::vector<std::thread> others;
  std::atomic<bool> all_served{true};
  for (std::size_t i = 1; i < engines_.size(); ++i)
    others.emplace_back([this, i, &all_served] {
      if (!engines_[i]->run()) all_served = false;
    });
  const bool served = engines_.front()->run();
  for (auto& t : others) t.join();
  write_log(true);  // what the last rounds left
  return served && all_served;
}

void web_server::stop() {
  // The pages kept waiting are answered with the screen they have, first.
  engines_.front()->post([this] {
    std::vector<std::uint64_t> keys;
    for (const auto& [key, page] : waiting_) keys.push_back(key);
    for (const std::uint64_t key : keys) answer_waiting_page(key);
  });
  for (auto& engine : engines_) engine->stop();
}

bool web_server::host_is_mine(std::string_view host) const {
  const std::string name = lower(host);
  if (hosts_.count(name) > 0) return true;
  if (!any_address_) return false;
  // On every address, a name of the machine is not known, but an address
  // is an address: a name that another site's DNS points here (rebinding)
  // is still refused.
  const std::size_t colon = name.rfind(':');
  const std::string_view bare =
      colon != std::string::npos && name.find(']', colon) == std::string::npos
          ? std::string_view(name).substr(0, colon)
          : std::string_view(name);
  return is_ip_literal(bare) &&
         (colon == std::string::npos || name.substr(colon + 1) == std::to_string(port_));
}

std::optional<http_response> web_server::admit(const http_request& request) const {
  std::string id;
  const route* r = route_of(request.path, id);
  if (r != nullptr && r->id == route_id::test_clock && !sessions_.clock_adjustable()) r = nullptr;
  // A body over its route's bound, before anything else: the lexicon's
  // route takes what the engine reads, every other route max_body.
  const std::size_t bound = r != nullptr && r->id == route_id::open_with_lexicon
                                ? std::max(limits_.max_body, limits_.max_lexicon_body)
                                : limits_.max_body;
  if (request.content_length > bound)
    return error_answer(413,
                        "el cos de la petició passa de " + std::to_string(bound >> 10) + " KB");
  const auto host = request.header("host");
  if (host && !host_is_mine(*host))
    return error_answer(421, "aquest servidor no serveix aquest nom (Host)");
  // A browser names the page that sent a request; only this server's own
  // pages may drive it.
  if (const auto origin = request.header("origin")) {
    const bool mine =
        host ? lower(*origin) == "http://" + lower(*host)
             : origin->substr(0, 7) == "http://" && hosts_.count(lower(origin->substr(7))) > 0;
    if (!mine) return error_answer(403, "aquesta petició ve d'una altra pàgina (Origin)");
  }
  if (!is_known_method(request.method)) return error_answer(501, reason_of(501));
  if (request.method == "CONNECT") {
    http_response refused = error_answer(405, reason_of(405));
    refused.headers.emplace_back("Allow", "DELETE, GET, POST");
    return refused;
  }
  if (r == nullptr) return error_answer(404, reason_of(404));
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  if (!route_has(*r, method)) {
    http_response refused = error_answer(405, reason_of(405));
    refused.headers.emplace_back("Allow", allow_of(*r));
    return refused;
  }
  if (r->json_body && method == "POST") {
    const std::string type = media_type_of(request.header("content-type").value_or(""));
    if (type != "application/json")
      return error_answer(415, "el cos ha de ser JSON, amb Content-Type: application/json" +
                                   (type.empty()               ? std::string(" (no n'hi ha)")
                                    : is_printable_ascii(type) ? " (s'ha rebut " + type + ")"
                                                               : std::string()));
  }
  return std::nullopt;
}

void web_server::handle(http_request& request, http_reply reply, std::size_t engine) {
  std::string id;
  const route* r = route_of(request.path, id);
  if (r != nullptr && r->id == route_id::test_clock && !sessions_.clock_adjustable()) r = nullptr;
  if (r == nullptr) return reply.send(error_answer(404, reason_of(404)));
  // An analysis asked for again in the same words is answered as it was,
  // before its query is even read. A POST is kept by its body, so only one
  // without a query: the query's names are checked below, and a bad one
  // is refused whatever the body.
  std::string cache_key;
  const bool posted = request.method == "POST";
  if (r->id == route_id::analyse && (!posted || request.query.empty())) {
    cache_key.reserve(1 + (posted ? request.body.size() : request.query.size()));
    cache_key += posted ? 'P' : 'G';
    cache_key += posted ? request.body : request.query;
    if (const http_response* kept = caches_[engine].find(cache_key)) return reply.send(*kept);
  }
  const std::multimap<std::string, std::string> query = parse_query(request.query);
  for (const auto& [name, value] : query)
    if (!is_utf8(name))
      return reply.send(error_answer(400, "el nom d'un paràmetre no és UTF-8 vàlid"));

  const auto page = [&](const char* html) {
    static const std::string screen_policy = page_security_policy(screen_page_html);
    reply.send({200,
                "text/html; charset=utf-8",
                html,
                {{"Cache-Control", "no-cache"}, {"Content-Security-Policy", screen_policy}}});
  };
  // Work that may take a while goes to the workers; when too much waits
  // already, the client is told to come back.
  const auto on_worker = [&](std::function<http_response()> work) {
    const bool queued = reply.submit([reply, work = std::move(work)] {
      try {
        reply.send(work());
      } catch (...) {
        reply.send(error_answer(500, "error intern"));
      }
    });
    if (!queued) reply.send(error_answer(503, reason_of(503)));
  };

  switch (r->id) {
    case route_id::analysis_page:
      if (!analysis_page_analyses(query))
        return reply.send(analysis_page_answer(lex_.words(), query));
      return on_worker([this, query] { return analysis_page_answer(lex_.words(), query); });
    case route_id::lexicon_file:
      return on_worker([this, id] {
        const auto bytes = sessions_.lexicon_bytes(id);
        if (!bytes) return error_answer(404, gone_session);
        return http_response{200,
                             "application/octet-stream",
                             *bytes,
                             {{"Content-Disposition", "attachment; filename=\"analisis.len\""},
                              {"Cache-Control", "no-store"}}};
      });
    case route_id::favicon:
      return reply.send(favicon_answer());
    case route_id::page_json:
      if (request.method == "POST")
        return on_worker([this, body = std::move(request.body)] {
          return page_json_answer(lex_.words(), body);
        });
      return on_worker([this, query] { return page_json_answer(lex_.words(), query); });
    case route_id::page_html:
      return on_worker([this, query] { return page_html_answer(lex_.words(), query); });
    case route_id::page_svg:
      return on_worker([this, query] { return page_svg_answer(lex_.words(), query); });
    case route_id::page_tex:
      return on_worker([this, query] { return page_tex_answer(lex_.words(), query); });
    case route_id::screen_page:
      return page(screen_page_html);
    case route_id::health:
      return reply.send(json_answer(200, {{"status", "ok"},
                                          {"version", program_version()},
                                          {"sessions", sessions_.open_count()},
                                          {"max_sessions", sessions_.max_sessions()}}));
    case route_id::analyse: {
      const auto analysed = [this](const result<api_request>& arguments) {
        if (!arguments) return answer_of(refused(arguments.error()));
        // Beyond this many at once the rest are told to come back rather
        // than queued behind them.
        struct running {
          std::atomic<int>& n;
          ~running() { --n; }
        } counted{analyses_};
        if (++analyses_ > limits_.max_analyses)
          return error_answer(503, "massa anàlisis alhora; torneu-ho a provar");
        return answer_of(run_analysis(lex_.words(), *arguments));
      };
      // A query is read at once; a body, bounded in size, too. The analysis
      // of one reading of a sentence that fits the program's line takes some
      // microseconds and is answered here, without a worker's wake-up; any
      // other goes to the workers, so that none holds up the connections of
      // this thread.
      result<api_request> arguments =
          request.method == "POST" ? request_of_json(request.body) : request_of_query(query);
      if (!arguments || is_small_analysis(*arguments)) {
        http_response answer = analysed(arguments);
        // Only what the request alone decides is kept: not a refusal for
        // the load of the moment.
        if (arguments && answer.status == 200 && !cache_key.empty())
          caches_[engine].keep(cache_key, answer);
        return reply.send(std::move(answer));
      }
      return on_worker(
          [analysed, arguments = std::move(arguments)] { return analysed(arguments); });
    }
    case route_id::open:
    case route_id::open_with_lexicon:
      if (sessions_.max_sessions() == 0)
        return reply.send(error_answer(503, "Aquest servidor no obre sessions de pantalla."));
      if (r->id == route_id::open)
        return on_worker([this] { return open_session_answer(sessions_, {}); });
      return on_worker([this, query, body = std::move(request.body)] {
        return lexicon_session_answer(sessions_, query, body);
      });
    case route_id::session_state:
      // A worker's: the session's locks may be held by one writing its keys.
      return on_worker([this, id] { return session_state_answer(sessions_, id); });
    case route_id::test_clock:
      return on_worker([this, query] { return clock_answer(sessions_, query); });
    case route_id::close:
    case route_id::close_beacon:
      if (!sessions_.is_open(id)) return reply.send(error_answer(404, gone_session));
      // A page that goes may be reloading, or coming back: its session waits
      // a little for it.
      if (r->id == route_id::close_beacon && query.count("aviat") > 0) {
        sessions_.leave_soon(id);
        return reply.send(json_answer(202, {{"tancada", false}}));
      }
      return on_worker([this, id] {
        sessions_.close(id);
        return json_answer(200, {{"tancada", true}});
      });
    case route_id::screen:
      // The waiting pages are the first engine's thread's to keep.
      engines_.front()->post(
          [this, id, query = request.query, reply] { watch_screen(id, query, reply); });
      return;
    case route_id::screen_socket: {
      if (const auto problem = websocket_handshake_problem(request)) {
        http_response refused = error_answer(400, *problem);
        refused.headers.emplace_back("Sec-WebSocket-Version", "13");
        return reply.send(std::move(refused));
      }
      uint64_t seen = 0;
      if (const auto v = query.find("versio"); v != query.end()) {
        if (v->second.empty() || v->second.size() > 19 ||
            v->second.find_first_not_of("0123456789") != std::string::npos)
          return reply.send(error_answer(400, "versio ha de ser un nombre"));
        seen = std::stoull(v->second);
      }
      if (!sessions_.is_open(id)) return reply.send(error_answer(404, gone_session));
      if (!sockets_.open(request, reply, id, seen))
        return reply.send(error_answer(503, reason_of(503)));
      return;
    }
    case route_id::keys:
      return on_worker([this, id, body = std::move(request.body)] {
        const keys_request keys = keys_of_json(body);
        if (!keys.error.empty()) return error_answer(400, keys.error);
        if (batches_.deliver(sessions_, id, keys) == key_batches::outcome::gone)
          return error_answer(404, gone_session);
        return json_answer(200, {{"tecles", keys.keys}});
      });
  }
}

// The long poll: the screen at once when it is newer than the page's, else
// the request waits, without a thread, until the screen changes or for
// screen_wait at most. A session keeps a few pages waiting; a newer one
// answers the oldest at once.
void web_server::watch_screen(const std::string& id, const std::string& query_text,
                              http_reply reply) {
  uint64_t seen = 0;
  const auto query = parse_query(query_text);
  if (const auto v = query.find("versio"); v != query.end()) {
    if (v->second.empty() || v->second.size() > 19 ||
        v->second.find_first_not_of("0123456789") != std::string::npos)
      return reply.send(error_answer(400, "versio ha de ser un nombre"));
    seen = std::stoull(v->second);
  }
  const std::uint64_t key = reply.key();
  const auto watched = sessions_.watch(id, seen, [this, key](const session_view& view) {
    engines_.front()->post([this, key, view] { screen_came(key, view); });
  });
  if (!watched.found) return reply.send(error_answer(404, gone_session));
  if (watched.now) return reply.send(screen_answer(*watched.now));
  waiting_[key] = {id, watched.token, reply, std::chrono::steady_clock::now() + screen_wait};
  auto& queue = waiting_by_session_[id];
  queue.push_back(key);
  if (queue.size() > limits_.waiting_pages_per_session) answer_waiting_page(queue.front());
}

// Keys grow with time and every page waits as long, so the first ones are
// the first due.
void web_server::expire_waiting_pages() {
  const auto now = std::chrono::steady_clock::now();
  while (!waiting_.empty() && waiting_.begin()->second.until <= now)
    answer_waiting_page(waiting_.begin()->first);
}

void web_server::forget_waiting_page(std::uint64_t key, const waiting_page& page) {
  if (const auto q = waiting_by_session_.find(page.session); q != waiting_by_session_.end()) {
    std::erase(q->second, key);
    if (q->second.empty()) waiting_by_session_.erase(q);
  }
}

// Its time is up, or a newer page came: the screen as it is.
void web_server::answer_waiting_page(std::uint64_t key) {
  const auto found = waiting_.find(key);
  if (found == waiting_.end()) return;
  const waiting_page page = found->second;
  waiting_.erase(found);
  forget_waiting_page(key, page);
  const auto view = sessions_.stop_watching(page.session, page.token);
  page.reply.send(view ? screen_answer(*view) : error_answer(404, gone_session));
}

void web_server::screen_came(std::uint64_t key, const session_view& view) {
  const auto found = waiting_.find(key);
  if (found == waiting_.end()) return;
  const waiting_page page = found->second;
  waiting_.erase(found);
  forget_waiting_page(key, page);
  page.reply.send(screen_answer(view));
}

void web_server::log(const http_request& request, int status, long micros) {
  if (log_ == nullptr) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // The date and time of the second, made once a second on each thread.
  thread_local std::time_t stamped = -1;
  thread_local char stamp[32];
  if (seconds != stamped) {
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    stamped = seconds;
  }
  // What the client sent is escaped: a request cannot write a line of its own.
  const bool parsed = !request.raw_path.empty();
  // The line is made before the lock that every thread's requests append under.
  thread_local std::string line;
  char text[96];
  std::snprintf(text, sizeof text, "%s.%03dZ ", stamp, static_cast<int>(millis));
  line = text;
  line += parsed ? escape_for_log(request.method) : "-";
  line += ' ';
  line += parsed ? escape_for_log(request.raw_path) : "-";
  std::snprintf(text, sizeof text, " %d %ldus\n", status, micros);
  line += text;
  std::lock_guard lock(log_mutex_);
  if (log_buffer_.empty())
    log_due_.store((std::chrono::steady_clock::now() + log_every).time_since_epoch().count(),
                   std::memory_order_relaxed);
  log_buffer_ += line;
  log_pending_.store(log_buffer_.size(), std::memory_order_relaxed);
}

// The lines go out in one write when many have gathered or the first of
// them has waited long enough, not once a round of every event loop: a
// write to the log costs more than the answer of a request.
void web_server::write_log(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && log_pending_.load(std::memory_order_relaxed) < log_batch_bytes &&
      time.time_since_epoch().count() < log_due_.load(std::memory_order_relaxed))
    return;
  // The lines are taken under the lock that requests append under, and
  // written under another, so that no request waits for the write; an
  // engine that finds another writing leaves its lines to that one's next
  // round (or to the last write, when the server ends).
  std::unique_lock writing(log_write_mutex_, std::defer_lock);
  if (now)
    writing.lock();
  else if (!writing.try_lock())
    return;
  {
    std::lock_guard lock(log_mutex_);
    if (log_buffer_.empty()) return;
    log_buffer_.swap(log_writing_);
    log_pending_.store(0, std::memory_order_relaxed);
    log_due_.store(std::numeric_limits<std::int64_t>::max(), std::memory_order_relaxed);
  }
  if (log_ != nullptr) {
    std::fwrite(log_writing_.data(), 1, log_writing_.size(), log_);
    std::fflush(log_);
  }
  log_writing_.clear();
}

}  // namespace zv
