#include "shell/server/serve_command.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "shell/app.h"
#include "shell/cli_lexicon.h"
#include "shell/cli_parse.h"
#include "shell/server/web_server.h"
#include "shell/server/web_sessions.h"
#include "shell/starter_files.h"
#include "toolkit/pipe_terminal.h"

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

std::string url_of(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

const char* const serve_usage =
    "Usage: zorvalen serve [--host ADDRESS] [--port N] [--lexicon FILE] [--sessions N]\n"
    "                      [--folder DIR] [--log FILE|-|none]\n"
    "Serves the analysis as JSON, SVG and text, a page for it and the whole program\n"
    "in the browser, until SIGTERM or SIGINT; prints the address to open first.\n"
    "\n"
    "  --host ADDRESS   the address to listen on (default: 127.0.0.1)\n"
    "  --port N         the port, 0 to 65535 (default: 8437; 0 takes a free one)\n"
    "  --lexicon FILE   the lexicon to serve (default: analisis.len)\n"
    "  --sessions N     interactive sessions at once, 0 to 256 (default: 8)\n"
    "  --folder DIR     the folder for the sessions' own folders (default: a\n"
    "                   temporary one, removed at the end)\n"
    "  --log FILE       where the access log goes: a file (appended to), - for\n"
    "                   standard error (the default), none for no log\n"
    "  -h, --help       show this text;  --version  show the version\n";

int serve_command(const std::vector<std::string>& args, cli_io& io) {
  CLI::App app("", "zorvalen serve");
  set_up_command(app);
  std::string host = "127.0.0.1", lexicon_path = lexicon_file_name, folder, access_log = "-";
  int port = 8437, max_sessions = 8, idle_seconds = 30 * 60;
  bool child = false;
  app.add_option("--host", host);
  app.add_option("--port", port)->check(CLI::Range(0, 65535));
  app.add_option("--lexicon", lexicon_path);
  app.add_option("--sessions", max_sessions)->check(CLI::Range(0, 256));
  app.add_option("--folder", folder);
  app.add_option("--log", access_log);
  // For tests, left out of the usage: a session's idle limit in seconds;
  // and the mode of a session's child process.
  app.add_option("--idle-seconds", idle_seconds)->group("")->check(CLI::Range(1, 24 * 3600));
  app.add_flag("--terminal-child", child)->group("");
  if (const auto status = parse_command(app, args, serve_usage, io)) return *status;
  if (child) return run_session_child();

  // SIGTERM and SIGINT are taken by one thread that waits for them; every
  // other thread, the lexicon loader's among them, inherits them blocked; a
  // stop that comes during the load waits for that thread. A client gone away
  // mid-answer is an error of that write, not the end of the server.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  lexicon lex;
  if (!load_lexicon_for_cli(lex, lexicon_path, io.err)) return exit_status::failure;
  // Lookups of an indexed lexicon only read it, so requests share it freely.
  lex.build_index();

  std::error_code failed;
  bool own_folder = false;
  if (folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "zorvalen-serve-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      io.err << "zorvalen serve: cannot make a temporary folder\n";
      return exit_status::failure;
    }
    folder = pattern;
    own_folder = true;
  } else if (fs::create_directories(folder, failed); failed) {
    io.err << "zorvalen serve: cannot make the folder " << folder << "\n";
    return exit_status::failure;
  }

  int status = exit_status::ok;
  {
    session_settings settings;
    settings.program = fs::read_symlink("/proc/self/exe", failed);
    settings.folder = fs::absolute(folder);
    settings.starter_files = starter_files(fs::absolute(lexicon_path));
    settings.max_sessions = max_sessions;
    settings.idle_limit = std::chrono::seconds(idle_seconds);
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
      io.out << "ZORVALEN: " << url_of(host, bound) << std::endl;
      if (!server.listen()) status = exit_status::failure;
      // Listening ended by itself: the waiting thread is let go.
      pthread_kill(stopper.native_handle(), SIGTERM);
      stopper.join();
    }
  }
  if (own_folder) fs::remove_all(folder, failed);
  return status;
}

}  // namespace zv
