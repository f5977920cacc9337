// `zorvalen serve` and the folders of its sessions, over real HTTP on
// 127.0.0.1: servers that share a --folder keep to their own folders; the
// stop signals end the sessions and remove their folders; a new start
// removes what a killed server left, and only that; and a server on an
// address that others can reach opens no sessions unless asked to.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "server/served_pages.h"
#include "support/served_program.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace zv::testing;

const char* const mark_name = "zorvalen-serve.lock";

// The main menu's Carregar, then its Gravar four items below.
const std::vector<step> load_then_save = {enter, down, down, down, down, enter};

// TMPDIR for the servers started while it lives: they inherit it.
class temporary_folder_of_children {
 public:
  explicit temporary_folder_of_children(const fs::path& folder) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~temporary_folder_of_children() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  temporary_folder_of_children(const temporary_folder_of_children&) = delete;
  temporary_folder_of_children& operator=(const temporary_folder_of_children&) = delete;

 private:
  std::optional<std::string> old_;
};

bool is_session_child(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return args.find("--terminal-child") != std::string::npos;
}

// Gone, or a zombie that nobody will run again.
bool has_ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

// Session processes that a test saw; those that outlive the test (their
// server is gone and nothing else ends them) are killed at its end.
class session_children {
 public:
  void add(const std::vector<pid_t>& pids) { pids_.insert(pids_.end(), pids.begin(), pids.end()); }
  bool all_ended() const { return std::all_of(pids_.begin(), pids_.end(), has_ended); }
  ~session_children() {
    for (const pid_t pid : pids_) {
      if (!has_ended(pid) && is_session_child(pid)) kill(pid, SIGKILL);
      // Reaped when the test adopted it (adopting_orphans); ECHILD otherwise.
      eventually([pid] { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }
  }

 private:
  std::vector<pid_t> pids_;
};

// While it lives, the processes that the test's children leave behind
// become the test's own, as they would a service manager's. A stopped
// child whose server is killed is then not in an orphaned process group,
// to which the kernel would send SIGHUP.
class adopting_orphans {
 public:
  adopting_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~adopting_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  adopting_orphans(const adopting_orphans&) = delete;
  adopting_orphans& operator=(const adopting_orphans&) = delete;
};

std::set<std::string> names_starting(const fs::path& folder, const std::string& prefix) {
  std::set<std::string> out;
  for (const std::string& name : names_in(folder))
    if (name.starts_with(prefix)) out.insert(name);
  return out;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// ---------------------------------------------------------------- one --folder

TEST(ServeFolders, TwoServersOnOneFolderKeepToTheirOwnSessionFolders) {
  temp_folder place;
  const fs::path sessions = place.path() / "sessions";
  // A folder of that name that no server made: somebody else's.
  write_file(sessions / "sessio-1" / "analisis.len", "someone else's\n");
  {
    const std::vector<std::string> args = {"--folder", sessions.string()};
    served first(args, session_folders::given_or_temporary);
    served second(args, session_folders::given_or_temporary);
    session_page a(first), b(second);
    ASSERT_TRUE(a.screen_now());
    ASSERT_TRUE(b.screen_now());
    // Each session loads and saves its lexicon in its own folder.
    a.press(load_then_save);
    b.press(load_then_save);
    const shown_screen saved = scripted_after(load_then_save);
    EXPECT_TRUE(a.shows(saved));
    EXPECT_TRUE(b.shows(saved));
    EXPECT_EQ(names_in(sessions), (std::set<std::string>{"sessio-1", "sessio-2", "sessio-3"}));
    for (const char* own : {"sessio-2", "sessio-3"}) {
      SCOPED_TRACE(own);
      EXPECT_TRUE(fs::is_regular_file(sessions / own / mark_name));
      EXPECT_EQ(contents(sessions / own / "analisis.len"),
                contents(fs::path(ZV_SOURCE_DIR) / "data" / "analisis.len"));
    }
  }
  // Each server removed its own session's folder, and nothing else.
  EXPECT_EQ(names_in(sessions), std::set<std::string>{"sessio-1"});
  EXPECT_EQ(contents(sessions / "sessio-1" / "analisis.len"), "someone else's\n");
}

// ---------------------------------------------------------------- stopping

// Where a server's sessions go: a --folder, or (when true) the temporary folder.
using stop_case = std::tuple<int, bool>;
class ServeStopSignals : public ::testing::TestWithParam<stop_case> {};

TEST_P(ServeStopSignals, EndTheSessionsAndRemoveTheirFolders) {
  const auto [signal_number, temporary] = GetParam();
  temp_folder place;
  const fs::path tmp = place.path() / "tmp", given = place.path() / "sessions";
  fs::create_directory(tmp);
  const fs::path parent = temporary ? tmp : given;
  const std::string prefix = temporary ? "zorvalen-serve-" : "sessio-";
  temporary_folder_of_children tmpdir(tmp);
  session_children children;
  std::vector<std::string> args;
  if (!temporary) args = {"--folder", given.string()};
  served s(args, session_folders::given_or_temporary);
  session_page page(s);
  ASSERT_TRUE(page.screen_now());
  ASSERT_TRUE(eventually([&] { return children_of(s.program().pid()).size() == 1; }));
  children.add(children_of(s.program().pid()));
  ASSERT_EQ(names_starting(parent, prefix).size(), 1u);

  s.program().signal(signal_number);
  EXPECT_EQ(s.program().wait_exit(std::chrono::seconds(15)), std::optional<int>(0))
      << s.program().log();
  EXPECT_TRUE(children.all_ended());
  EXPECT_EQ(names_starting(parent, prefix), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ServeStopSignals,
                         ::testing::Combine(::testing::Values(SIGHUP, SIGQUIT, SIGTERM, SIGINT),
                                            ::testing::Bool()),
                         [](const auto& p) {
                           const int n = std::get<0>(p.param);
                           return std::string(n == SIGHUP    ? "sighup"
                                              : n == SIGQUIT ? "sigquit"
                                              : n == SIGTERM ? "sigterm"
                                                             : "sigint") +
                                  (std::get<1>(p.param) ? "_temporary" : "_folder");
                         });

// ---------------------------------------------------------------- after a SIGKILL

// A session's child and its folder (its working directory).
struct session_child {
  pid_t pid;
  fs::path folder;
};

// Starts a server in `folder` with `args`, opens `count` sessions, stops
// (SIGSTOP) the first one's child when `stop_first`, and kills the server
// with SIGKILL, which leaves its folders behind.
void open_sessions_and_kill(const fs::path& folder, const std::vector<std::string>& args,
                            std::size_t count, bool stop_first, session_children& children,
                            std::vector<session_child>& sessions) {
  served_program killed(ZV_BINARY, folder, args);
  httplib::Client http("127.0.0.1", killed.port());
  for (std::size_t i = 0; i < count; ++i) {
    const auto opened = http.Post("/api/pantalla", "", "application/json");
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 201);
  }
  // Each child counts once it runs the session program: before its exec it
  // still holds the server's descriptors, the other sessions' sockets among
  // them, and its working folder may not yet be its own.
  const auto running_sessions = [&] {
    const auto pids = children_of(killed.pid());
    return pids.size() == count && std::all_of(pids.begin(), pids.end(), [](pid_t pid) {
             std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
             const std::string line((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
             return line.find("--terminal-child") != std::string::npos;
           });
  };
  ASSERT_TRUE(eventually(running_sessions));
  const auto pids = children_of(killed.pid());
  children.add(pids);
  for (const pid_t pid : pids) {
    std::error_code failed;
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", failed);
    ASSERT_FALSE(failed);
    sessions.push_back({pid, cwd});
  }
  if (stop_first) kill(pids.front(), SIGSTOP);
  killed.signal(SIGKILL);
  EXPECT_EQ(killed.wait_exit(std::chrono::seconds(10)), std::nullopt);
}

// True: the servers' own folders in the temporary folder; false: the
// sessions' folders in one --folder.
class ServeAbandonedFolders : public ::testing::TestWithParam<bool> {};

TEST_P(ServeAbandonedFolders, ANewStartRemovesThoseOfKilledServersOnly) {
  const bool temporary = GetParam();
  temp_folder place;
  copy_starter_files(place.path());
  const fs::path tmp = place.path() / "tmp", given = place.path() / "sessions";
  const fs::path parent = temporary ? tmp : given, elsewhere = place.path() / "elsewhere";
  const std::string prefix = temporary ? "zorvalen-serve-" : "sessio-";
  fs::create_directories(tmp);
  fs::create_directories(parent);
  temporary_folder_of_children tmpdir(tmp);
  session_children children;
  std::vector<std::string> args = {"--lexicon", "analisis.len"};
  if (!temporary) args.insert(args.end(), {"--folder", given.string()});

  // What is not a killed server's: a folder without the mark (as older
  // versions left them), one whose mark is a link, and a link to a folder
  // with a mark that nobody holds.
  write_file(parent / (prefix + "unmarked") / "sessio-1" / "analisis.len", "kept\n");
  write_file(elsewhere / "abandoned" / mark_name, "");
  write_file(elsewhere / "abandoned" / "analisis.len", "kept\n");
  write_file(parent / (prefix + "linked-mark") / "analisis.len", "kept\n");
  fs::create_symlink(elsewhere / "abandoned" / mark_name,
                     parent / (prefix + "linked-mark") / mark_name);
  fs::create_directory_symlink(elsewhere / "abandoned", parent / (prefix + "link"));
  const auto before = names_starting(parent, prefix);

  // A live server with a session.
  served live(args, session_folders::given_or_temporary);
  session_page live_page(live);
  ASSERT_TRUE(live_page.screen_now());
  std::set<std::string> live_folder;
  for (const auto& name : names_starting(parent, prefix))
    if (!before.contains(name)) live_folder.insert(name);
  ASSERT_EQ(live_folder.size(), 1u);

  // A server killed with a session open leaves its folder behind.
  std::vector<session_child> killed_sessions;
  ASSERT_NO_FATAL_FAILURE(
      open_sessions_and_kill(place.path(), args, 1, false, children, killed_sessions));
  // Its session reads the end of its input and ends by itself.
  EXPECT_TRUE(eventually([&] { return children.all_ended(); }));
  std::set<std::string> killed_folder;
  for (const auto& name : names_starting(parent, prefix))
    if (!before.contains(name) && !live_folder.contains(name)) killed_folder.insert(name);
  ASSERT_EQ(killed_folder.size(), 1u);

  // The next start removes the killed server's folder, and nothing else
  // (in the temporary folder it makes one of its own).
  served next(args, session_folders::given_or_temporary);
  std::set<std::string> kept = before, made;
  kept.insert(live_folder.begin(), live_folder.end());
  for (const auto& name : names_starting(parent, prefix)) {
    EXPECT_FALSE(killed_folder.contains(name)) << name;
    if (!kept.contains(name)) made.insert(name);
  }
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(parent / name)) << name;
  EXPECT_EQ(made.size(), temporary ? 1u : 0u);
  EXPECT_EQ(contents(parent / (prefix + "unmarked") / "sessio-1" / "analisis.len"), "kept\n");
  EXPECT_EQ(contents(parent / (prefix + "linked-mark") / "analisis.len"), "kept\n");
  EXPECT_EQ(contents(elsewhere / "abandoned" / "analisis.len"), "kept\n");
  EXPECT_TRUE(fs::exists(elsewhere / "abandoned" / mark_name));
  // The live session goes on working in its folder, and so does a new one.
  live_page.press(load_then_save);
  session_page next_page(next);
  next_page.press(load_then_save);
  const shown_screen saved = scripted_after(load_then_save);
  EXPECT_TRUE(live_page.shows(saved));
  EXPECT_TRUE(next_page.shows(saved));
}

TEST_P(ServeAbandonedFolders, ASessionThatOutlivesItsKilledServerKeepsItsFolderUntilItEnds) {
  const bool temporary = GetParam();
  temp_folder place;
  copy_starter_files(place.path());
  const fs::path tmp = place.path() / "tmp";
  fs::create_directories(tmp);
  temporary_folder_of_children tmpdir(tmp);
  adopting_orphans adopting;
  session_children children;
  std::vector<std::string> args = {"--lexicon", "analisis.len"};
  if (!temporary) args.insert(args.end(), {"--folder", (place.path() / "sessions").string()});
  // Two sessions; the first one's child is stopped, as a busy one would be
  // for a while, so it outlives the server, while the other's reads the end
  // of its input and ends.
  std::vector<session_child> sessions;
  ASSERT_NO_FATAL_FAILURE(open_sessions_and_kill(place.path(), args, 2, true, children, sessions));
  const session_child& outliving = sessions[0];
  const session_child& ended = sessions[1];
  ASSERT_TRUE(eventually([&] { return has_ended(ended.pid); }));
  ASSERT_FALSE(has_ended(outliving.pid));
  {
    served next(args, session_folders::given_or_temporary);
    EXPECT_TRUE(fs::exists(outliving.folder / "analisis.len"));
    EXPECT_FALSE(fs::exists(ended.folder));
  }
  kill(outliving.pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { return has_ended(outliving.pid); }));
  {
    served again(args, session_folders::given_or_temporary);
    EXPECT_FALSE(fs::exists(outliving.folder));
    // The killed server's own temporary folder goes with its last session.
    if (temporary) {
      EXPECT_FALSE(fs::exists(outliving.folder.parent_path()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, ServeAbandonedFolders, ::testing::Bool(), [](const auto& p) {
  return std::string(p.param ? "temporary" : "folder");
});

// ---------------------------------------------------------------- the address

// Whether a server on "::" is reached at 127.0.0.1 too.
bool dual_stack() {
  std::ifstream only("/proc/sys/net/ipv6/bindv6only");
  int v6_only = 1;
  if (!(only >> v6_only) || v6_only != 0) return false;
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
  close(fd);
  return bound;
}

std::vector<std::string> warnings_in(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("zorvalen serve: warning:")) out.push_back(line);
  return out;
}

TEST(ServeAddress, BeyondLoopbackItWarnsAndOpensNoSessionsUnlessAsked) {
  struct address_case {
    std::vector<std::string> args;
    std::string shown_host;  // in the printed address
    bool warns, opens_sessions;
  };
  const address_case cases[] = {
      {{"--host", "0.0.0.0"}, "0.0.0.0", true, false},
      {{"--host", "::"}, "[::]", true, false},
      {{"--host", "0.0.0.0", "--sessions-on-network"}, "0.0.0.0", true, true},
      {{"--host", "127.0.0.1"}, "127.0.0.1", false, true},
      {{"--host", "127.0.0.1", "--sessions-on-network"}, "127.0.0.1", false, true},
      {{"--sessions", "0"}, "127.0.0.1", false, false},
  };
  std::set<std::string> refusals;
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    if (c.shown_host == "[::]" && !dual_stack()) {
      std::cerr << "no IPv6 on both stacks here: " << what << "left out\n";
      continue;
    }
    served s(c.args);
    EXPECT_EQ(s.program().first_line(),
              "ZORVALEN: http://" + c.shown_host + ":" + std::to_string(s.program().port()) + "/");
    const auto warnings = warnings_in(s.program().log());
    if (c.warns) {
      ASSERT_EQ(warnings.size(), 1u) << s.program().log();
      EXPECT_NE(warnings[0].find("is not a loopback address"), std::string::npos);
      EXPECT_NE(warnings[0].find(c.opens_sessions ? "interactive sessions too"
                                                  : "interactive sessions are off"),
                std::string::npos)
          << warnings[0];
    } else {
      EXPECT_EQ(warnings.size(), 0u) << s.program().log();
    }
    const auto health = s.http().Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body)["max_sessions"], c.opens_sessions ? 8 : 0);
    const auto opened = s.http().Post("/api/pantalla", "", "application/json");
    ASSERT_TRUE(opened);
    if (c.opens_sessions) {
      EXPECT_EQ(opened->status, 201) << opened->body;
      continue;
    }
    EXPECT_EQ(opened->status, 503) << opened->body;
    const json refused = json::parse(opened->body, nullptr, false);
    ASSERT_TRUE(refused.is_object() && refused["error"].is_string()) << opened->body;
    refusals.insert(refused["error"].get<std::string>());
    EXPECT_TRUE(fs::is_empty(s.sessions_folder()) || !fs::exists(s.sessions_folder()));
  }
  // One refusal for a server that opens no sessions, whatever the reason.
  EXPECT_EQ(refusals.size(), 1u);
  EXPECT_EQ(*refusals.begin(), "Aquest servidor no obre sessions de pantalla.");
}

}  // namespace
}  // namespace zv
