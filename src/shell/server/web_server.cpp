/*
 * Puts the sentence analyser and the interactive sessions behind an HTTP server. The constructor
 * configures the library and registers the routes; after that bind() must come before listen(),
 * which blocks until stop(). A request passes the pre-routing hook, which starts its clock, then
 * one dispatcher that matches the path against the route table and calls the handler for the
 * method. An error left without a body gets one from the error handler. Handlers run at the same
 * time on worker threads and share the lexicon, the session pool and the count of running
 * analyses.
 */
#include "shell/server/web_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "shell/server/analyse_api.h"
#include "shell/server/web_pages.h"
#include "shell/server/web_screen.h"
#include "shell/version.h"

namespace zv {
namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

// When the request that this worker thread handles began; set before
// routing, read by the access log. A request that the library refuses
// before routing (a body too large, a bad request line) has no start.
thread_local clock_type::time_point request_start;
thread_local bool request_started = false;

// Keeps the log lines of different worker threads from mixing.
std::mutex log_mutex;

// The duration comes from the steady clock, which no change of the system time can disturb; the
// stamp comes from the system clock, in UTC. A long poll's duration includes its wait.
void log_request(const httplib::Request& req, const httplib::Response& res) {
  const std::string micros =
      request_started ? std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                           clock_type::now() - request_start)
                                           .count()) +
                            "us"
                      : "-";
  // The thread goes on to other requests. Without this reset, one refused before routing would be
  // logged with the start time of the request before it.
  request_started = false;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part of the second that strftime cannot print: 7 ms past the second is written as .007 by
  // the %03d below.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::lock_guard lock(log_mutex);
  std::fprintf(stderr, "%s.%03dZ %s %s %d %s\n", stamp, static_cast<int>(millis),
               req.method.c_str(), req.path.c_str(), res.status, micros.c_str());
}

void answer(httplib::Response& res, const http_answer& a) {
  res.status = a.status;
  res.set_content(a.body, a.content_type.c_str());
}

void answer_json(httplib::Response& res, int status, const json& body) {
  answer(res, {status, "application/json", body.dump() + "\n"});
}

// The texts are for the client, in Catalan. The one for 413 names the default of max_body, so the
// two have to change together.
const char* reason_of(int status) {
  switch (status) {
    case 400:
      return "petició incorrecta";
    case 404:
      return "no hi ha res en aquest camí";
    case 405:
      return "mètode no permès";
    case 408:
      return "la petició ha trigat massa";
    case 413:
      return "el cos de la petició passa de 64 KB";
    case 414:
      return "l'adreça és massa llarga";
    case 503:
      return "el servidor està ple";
    default:
      return "error";
  }
}

// A route: a path pattern and a handler per method.
using handler =
    std::function<void(const httplib::Request&, httplib::Response&, const std::smatch&)>;
// The pattern has to match the whole path, and its groups reach the handler as the smatch; in the
// session routes group 1 is the session id.
struct route {
  std::regex path;
  // Keyed by method name; the map's sorted order is also the order of the names in the Allow
  // header.
  std::map<std::string, handler> methods;
};

// The long poll of a session page: it waits this long for a new screen.
constexpr auto screen_wait = std::chrono::seconds(20);

}  // namespace

web_server::web_server(const lexicon& lex, session_pool& sessions, server_limits limits)
    : lex_(lex), sessions_(sessions), limits_(limits), http_(std::make_unique<httplib::Server>()) {
  // Copied so that the factory below holds a plain number and no reference to this object. The
  // library calls the factory when it starts to listen and owns the pool it returns.
  const int threads = limits_.worker_threads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http_->set_payload_max_length(limits_.max_body);
  // The library's default is SO_REUSEPORT, under which a second server on
  // the same port starts without complaint and takes half the requests.
  // SO_REUSEADDR lets a new server follow one that has just ended, and no
  // more.
  // An answer goes out in more than one write; without this each waits
  // for the client's delayed acknowledgement, some 40 ms.
  http_->set_tcp_nodelay(true);
  http_->set_socket_options([](int sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http_->set_read_timeout(limits_.request_seconds, 0);
  http_->set_write_timeout(limits_.request_seconds, 0);
  // A connection holds its worker thread while it is kept alive, so an idle one is dropped after 2
  // seconds and a busy one after 100 requests.
  http_->set_keep_alive_timeout(2);
  http_->set_keep_alive_max_count(100);
  // Unhandled tells the library to go on with normal routing. The start can be thread-local
  // because the same worker thread runs the handler and the logger.
  http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    request_start = clock_type::now();
    request_started = true;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_logger(log_request);
  // Errors that no handler wrote out, the library's own included, get a
  // JSON body too.
  http_->set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A body means that a handler has already explained the error, as with the 503 for too
        // many analyses; it must not be replaced by the general text.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        answer(res, json_error(res.status, reason_of(res.status)));
        return httplib::Server::HandlerResponse::Handled;
      }));
  // Whatever a handler throws ends here as a 500. The client learns nothing of the exception
  // itself.
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        answer(res, json_error(500, "error intern"));
      });
  add_routes();
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the complete
// type to delete it.
web_server::~web_server() = default;

int web_server::bind(const std::string& host, int port) {
  if (port == 0) return http_->bind_to_any_port(host.c_str());
  return http_->bind_to_port(host.c_str(), port) ? port : -1;
}

// Needs a successful bind() first. It holds the calling thread, so stop() has to come from another
// one.
bool web_server::listen() { return http_->listen_after_bind(); }

void web_server::stop() { http_->stop(); }

// Fills the table and hands it to the library. The handlers keep this, so the web_server must
// outlive its serving.
void web_server::add_routes() {
  auto routes = std::make_shared<std::vector<route>>();
  const auto add = [&](const char* pattern, std::map<std::string, handler> methods) {
    routes->push_back({std::regex(pattern), std::move(methods)});
  };
  // Makes a handler that keeps only the pointer, so the HTML text must live as long as the server.
  // With no-cache a browser may store the page but has to ask again before it reuses it.
  const auto page = [](const char* html) {
    return [html](const httplib::Request&, httplib::Response& res, const std::smatch&) {
      res.set_content(html, "text/html; charset=utf-8");
      res.set_header("Cache-Control", "no-cache");
    };
  };

  add("/", {{"GET", page(analysis_page_html)}});
  add("/pantalla", {{"GET", page(screen_page_html)}});

  // Takes no analysis slot, so it still answers 200 while further analyses are being refused.
  add("/api/health",
      {{"GET", [this](const httplib::Request&, httplib::Response& res, const std::smatch&) {
          answer_json(res, 200,
                      {{"status", "ok"},
                       {"version", program_version()},
                       {"sessions", sessions_.open_count()},
                       {"max_sessions", sessions_.max_sessions()}});
        }}});

  const handler analyse = [this](const httplib::Request& req, httplib::Response& res,
                                 const std::smatch&) {
    // A HEAD request comes here too, through GET, and takes its arguments from the query.
    const analyse_arguments request =
        req.method == "POST" ? arguments_of_json(req.body) : arguments_of_query(req.params);
    // Bad arguments are answered before the count is touched, so they use up no slot.
    if (request.error.status != 0) return answer(res, request.error);
    // The analyses run on the worker threads; beyond this many at once the
    // rest are told to come back rather than queued behind them.
    struct running {
      // Gives the slot back on every way out: a finished analysis, a refusal or an exception.
      std::atomic<int>& n;
      ~running() { --n; }
    } counted{analyses_};
    // Raising and testing are one atomic step, so two threads cannot both take the last slot. With
    // a limit of 32, the 33rd request sees 33, answers 503, and the destructor above brings the
    // count back to 32.
    if (++analyses_ > limits_.max_analyses)
      return answer(res, json_error(503, "massa anàlisis alhora; torneu-ho a provar"));
    answer(res, run_analysis(lex_, request));
  };
  add("/api/analyse", {{"GET", analyse}, {"POST", analyse}});

  add("/api/pantalla",
      {{"POST", [this](const httplib::Request&, httplib::Response& res, const std::smatch&) {
          const session_pool::opened s = sessions_.open();
          // The id returned here is what the client puts in the path of its later requests for
          // this session.
          if (s.ok()) return answer_json(res, 201, {{"sessio", s.id}});
          if (s.error == session_pool::open_error::full)
            return answer(res,
                          json_error(503, "Ja hi ha " + std::to_string(sessions_.max_sessions()) +
                                              " sessions obertes, el màxim que admet aquest "
                                              "servidor. Torneu-ho a provar més tard."));
          if (s.error == session_pool::open_error::stopping)
            return answer(res, json_error(503, "El servidor s'està aturant."));
          answer(res, json_error(500, "No s'ha pogut començar la sessió."));
        }}});

  // Shared by the DELETE route and the POST one. The answer does not depend on what close() found,
  // so closing twice gets the same reply.
  const handler close = [this](const httplib::Request&, httplib::Response& res,
                               const std::smatch& m) {
    sessions_.close(m[1]);
    answer_json(res, 200, {{"tancada", true}});
  };
  add("/api/pantalla/([0-9a-f]{32})", {{"DELETE", close}});
  // A page that is closing can only send a POST (sendBeacon).
  add("/api/pantalla/([0-9a-f]{32})/tancar", {{"POST", close}});

  add("/api/pantalla/([0-9a-f]{32})/pantalla",
      {{"GET", [this](const httplib::Request& req, httplib::Response& res, const std::smatch& m) {
          // The version of the screen that the client already has; 0 when it names none.
          uint64_t seen = 0;
          if (req.has_param("versio")) {
            const std::string v = req.get_param_value("versio");
            // Only digits, and at most 19 of them: the largest such number, 9999999999999999999,
            // still fits in 64 bits, so stoull below can neither fail nor overflow.
            if (v.empty() || v.size() > 19 ||
                v.find_first_not_of("0123456789") != std::string::npos)
              return answer(res, json_error(400, "versio ha de ser un nombre"));
            seen = std::stoull(v);
          }
          // A waiting poll keeps its worker thread for up to screen_wait, so each open page can
          // take one of the worker_threads.
          const auto view = sessions_.view(m[1], seen, screen_wait);
          if (!view) return answer(res, json_error(404, "Aquesta sessió ja no existeix."));
          res.set_header("Cache-Control", "no-store");
          answer(res, {200, "application/json", screen_json(*view) + "\n"});
        }}});

  add("/api/pantalla/([0-9a-f]{32})/tecles",
      {{"POST", [this](const httplib::Request& req, httplib::Response& res, const std::smatch& m) {
          const keys_request keys = keys_of_json(req.body);
          // With an error nothing is sent, not even the keys that may have been understood.
          if (!keys.error.empty()) return answer(res, json_error(400, keys.error));
          if (!sessions_.send(m[1], keys.codes))
            return answer(res, json_error(404, "Aquesta sessió ja no existeix."));
          // The reply carries keys.keys, a separate field from the codes that were sent.
          answer_json(res, 200, {{"tecles", keys.keys}});
        }}});

  // Every method reaches one dispatcher, so that a known path asked with
  // another method is 405, not 404.
  const auto dispatch = [routes](const httplib::Request& req, httplib::Response& res) {
    for (const route& r : *routes) {
      std::smatch m;
      // The first pattern that matches decides, and a wrong method there ends the search.
      if (!std::regex_match(req.path, m, r.path)) continue;
      // The library passes HEAD to the Get handlers, and the table has no entry of its own for it.
      const std::string method = req.method == "HEAD" ? "GET" : req.method;
      if (const auto h = r.methods.find(method); h != r.methods.end())
        return h->second(req, res, m);
      std::string allowed;
      // For PUT on /api/analyse this gives "GET, POST".
      for (const auto& [name, ignored] : r.methods) allowed += (allowed.empty() ? "" : ", ") + name;
      res.set_header("Allow", allowed);
      return answer(res, json_error(405, reason_of(405)));
    }
    answer(res, json_error(404, reason_of(404)));
  };
  http_->Get(".*", dispatch);
  http_->Post(".*", dispatch);
  http_->Put(".*", dispatch);
  http_->Delete(".*", dispatch);
  http_->Patch(".*", dispatch);
  http_->Options(".*", dispatch);
}

}  // namespace zv
