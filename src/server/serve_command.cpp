#include "server/serve_command.h"

#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "analysis/builtin_grammars.h"
#include "cli/cli_parse.h"
#include "lexicon/frozen_lexicon.h"
#include "screens/app.h"
#include "server/analyse_api.h"
#include "server/marked_folder.h"
#include "server/web_server.h"
#include "server/web_sessions.h"
#include "service/cli_lexicon.h"
#include "service/starter_files.h"
#include "terminal/pipe_terminal.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// A session's child: the interactive program on the socket that the
// server gave it as standard input and output.
int run_session_child() {
  pipe_terminal term(0, 1);
  try {
    return run_program(term).status;
  } catch (const pipe_closed&) {
    return 0;
  }
}

// The starter files of a session's folder: the lexicon that the server
// serves, and the help and tutorial beside it, or else the shipped ones.
std::vector<std::pair<fs::path, std::string>> starter_files(const fs::path& lexicon_file) {
  std::vector<std::pair<fs::path, std::string>> files = {{lexicon_file, lexicon_file_name}};
  const auto shipped = starter_folder();
  for (const char* name : starter_file_names) {
    if (std::string_view(name) == lexicon_file_name) continue;
    std::error_code ignored;
    if (const fs::path beside = lexicon_file.parent_path() / name;
        fs::is_regular_file(beside, ignored))
      files.emplace_back(beside, name);
    else if (shipped && fs::is_regular_file(*shipped / name, ignored))
      files.emplace_back(*shipped / name, name);
  }
  return files;
}

// Whether every address that `host` names is a loopback one, so that only
// this machine can reach the server.
bool is_loopback(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  bool loopback = found != nullptr;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
      loopback = loopback && (ntohl(v4.s_addr) >> 24) == 127;
    } else if (a->ai_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
      const bool mapped_loopback = IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
      loopback = loopback && (IN6_IS_ADDR_LOOPBACK(&v6) || mapped_loopback);
    } else {
      loopback = false;
    }
  }
  freeaddrinfo(found);
  return loopback;
}

std::string url_of(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

const char* const serve_usage =
    "Usage: zorvalen serve [--host ADDRESS] [--port N] [--lexicon FILE] [--sessions N]\n"
    "                      [--folder DIR] [--sessions-on-network] [--log FILE|-|none]\n"
    "                      [--grammar G]\n"
    "Serves the analysis as JSON, SVG and text, a page for it and the whole program\n"
    "in the browser, until SIGTERM, SIGINT, SIGHUP or SIGQUIT; prints the address\n"
    "to open first.\n"
    "\n"
    "  --host ADDRESS   the address to listen on (default: 127.0.0.1)\n"
    "  --port N         the port, 0 to 65535 (default: 8437; 0 takes a free one)\n"
    "  --lexicon FILE   the lexicon to serve (default: analisis.len)\n"
    "  --sessions N     interactive sessions at once, 0 to 256 (default: 8)\n"
    "  --folder DIR     the folder for the sessions' own folders (default: a\n"
    "                   temporary one, removed at the end)\n"
    "  --sessions-on-network\n"
    "                   open interactive sessions on an ADDRESS that is not\n"
    "                   loopback too, for anyone who can reach it (without it\n"
    "                   such a server opens none)\n"
    "  --log FILE       where the access log goes: a file (appended to), - for\n"
    "                   standard error (the default), none for no log\n"
    "  --grammar G      analyse with the built-in grammar named G (basica, the\n"
    "                   default) or the grammar file G, where a request names none;\n"
    "                   the page starts with it, and the sessions' program uses it\n"
    "  -h, --help       show this text;  --version  show the version\n";

int serve_command(const std::vector<std::string>& args, cli_io& io) {
  CLI::App app("", "zorvalen serve");
  set_up_command(app);
  std::string host = "127.0.0.1", lexicon_path = lexicon_file_name, folder, access_log = "-";
  int port = 8437, max_sessions = 8, idle_seconds = 30 * 60, leaving_seconds = 10;
  bool child = false, sessions_on_network = false, test_clock = false;
  app.add_option("--host", host);
  app.add_option("--port", port)->check(CLI::Range(0, 65535));
  app.add_option("--lexicon", lexicon_path);
  app.add_option("--sessions", max_sessions)->check(CLI::Range(0, 256));
  app.add_option("--folder", folder);
  app.add_flag("--sessions-on-network", sessions_on_network);
  app.add_option("--log", access_log);
  std::string grammar_name;
  app.add_option("--grammar", grammar_name);
  // For tests, left out of the usage: a session's idle limit in seconds,
  // how long it waits for its page after the page went, and a clock of the
  // sessions that POST /api/prova/rellotge puts forward; and the mode of a
  // session's child process.
  app.add_option("--idle-seconds", idle_seconds)->group("")->check(CLI::Range(1, 24 * 3600));
  app.add_option("--leaving-seconds", leaving_seconds)->group("")->check(CLI::Range(1, 3600));
  app.add_flag("--test-clock", test_clock)->group("");
  app.add_flag("--terminal-child", child)->group("");
  if (const auto status = parse_command(app, args, serve_usage, io)) return *status;
  // The grammar serves the requests that name none and the page, and goes
  // to the sessions' children, which run the program with it (a file's
  // path made absolute: a child works in its session's folder).
  std::vector<std::string> child_arguments;
  if (app.count("--grammar") > 0) {
    const result<const grammar*> chosen = choose_grammar(grammar_name);
    if (!chosen) {
      const error& e = chosen.error();
      io.err << (names_its_place(e) ? "" : "zorvalen serve: ") << grammar_error_text(e) << '\n';
      return exit_status::failure;
    }
    if (child) {
      set_program_grammar(**chosen);
    } else {
      serve_grammar(**chosen);
      std::error_code failed;
      const bool builtin = builtin_grammar(grammar_name) == *chosen;
      const fs::path file = builtin ? fs::path() : fs::absolute(grammar_name, failed);
      child_arguments = {"--grammar", builtin || failed ? grammar_name : file.string()};
    }
  }
  if (child) return run_session_child();

  // SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT are taken by
  // one thread that waits for them; every other thread, the lexicon loader's
  // among them, inherits them blocked; a stop that comes during the load
  // waits for that thread. A client gone away mid-answer is an error of that
  // write, not the end of the server.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (const int stop : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&stop_signals, stop);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  lexicon loaded;
  if (!load_lexicon_for_cli(loaded, lexicon_path, io.err)) return exit_status::failure;
  // The requests of every thread share it, frozen: indexed, and read only.
  const frozen_lexicon lex(std::move(loaded));

  // A server killed before it could remove its folders left them behind
  // with their marks unlocked; the next one to start removes them.
  std::error_code failed;
  std::unique_ptr<marked_folder> own_folder;
  if (folder.empty()) {
    const fs::path temporary = fs::temp_directory_path(failed);
    if (!failed) remove_abandoned_folders(temporary, "zorvalen-serve-");
    if (!failed)
      own_folder = marked_folder::make_unique(temporary / "zorvalen-serve-XXXXXX", failed);
    if (!own_folder) {
      io.err << "zorvalen serve: cannot make a temporary folder\n";
      return exit_status::failure;
    }
    folder = own_folder->path();
  } else if (fs::create_directories(folder, failed); failed) {
    io.err << "zorvalen serve: cannot make the folder " << folder << "\n";
    return exit_status::failure;
  } else {
    remove_abandoned_folders(folder, "sessio-");
  }

  // Nothing asks who is at a session's page: on an address that others can
  // reach, sessions are opened only when asked for.
  const bool on_network = !is_loopback(host);
  if (on_network && !sessions_on_network) max_sessions = 0;

  int status = exit_status::ok;
  {
    session_settings settings;
    settings.program = fs::read_symlink("/proc/self/exe", failed);
    settings.folder = fs::absolute(folder);
    settings.starter_files = starter_files(fs::absolute(lexicon_path));
    settings.max_sessions = max_sessions;
    settings.child_arguments = child_arguments;
    settings.idle_limit = std::chrono::seconds(idle_seconds);
    settings.page_leaving = std::chrono::seconds(leaving_seconds);
    settings.adjustable_clock = test_clock;
    session_pool sessions(settings);
    // Each open page keeps one request waiting for its screen.
    server_limits limits;
    limits.worker_threads = std::max(limits.worker_threads, 2 * max_sessions + 32);
    web_server server(lex, sessions, limits);
    std::string log_error;
    const bool logging = server.set_access_log(access_log, log_error);
    const int bound = logging ? server.bind(host, port) : -1;
    if (!logging) {
      io.err << "zorvalen serve: cannot open the log " << access_log << ": " << log_error << "\n";
      status = exit_status::failure;
    } else if (bound < 0) {
      io.err << "zorvalen serve: cannot listen on " << host << " port " << port << "\n";
      status = exit_status::failure;
    } else {
      std::thread stopper([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        sessions.shut_down();
        server.stop();
      });
      if (on_network)
        io.err << "zorvalen serve: warning: " << (host.empty() ? "\"\"" : host)
               << " is not a loopback address: anyone who can reach it can use this server"
               << (sessions_on_network ? ", its interactive sessions too\n"
                                       : "; interactive sessions are off (see "
                                         "--sessions-on-network)\n")
               << std::flush;
      io.out << "ZORVALEN: " << url_of(host, bound) << std::endl;
      if (!server.listen()) status = exit_status::failure;
      // Listening ended by itself: the waiting thread is let go.
      pthread_kill(stopper.native_handle(), SIGTERM);
      stopper.join();
    }
  }
  return status;
}

}  // namespace zv
