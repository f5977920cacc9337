// The lexicon file and standard input as real processes of the program
// meet them: files that are no regular files or cannot be read, a standard
// input that is closed or a folder, two imports at once, readers during
// imports, a signal in the middle of a save, and one huge input line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv::testing {
namespace {

using namespace std::chrono_literals;
using input = process_setup::input;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A word of letters only, different for every number and prefix.
std::string word_for(char prefix, int n) {
  std::string w(1, prefix);
  do {
    w += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return w;
}

// What lt-proc writes for `count` nouns.
std::string noun_stream(char prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string w = word_for(prefix, i);
    text += "^" + w + "/" + w + "<n><m><sg>$ ";
  }
  return text + "\n";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string small_lexicon = "sust(\"gat\")\r\nart(\"el\")\r\nverb(\"menja\")\r\n";

// What stands under the lexicon's name instead of a file it can read.
struct bad_lexicon {
  const char* name;
  void (*make)(const char* path);
  bool other_user;  // the program runs as a user who may not read it
  const char* cause;
};

const bad_lexicon bad_lexicons[] = {
    {"Folder", [](const char* p) { ::mkdir(p, 0755); }, false, "is a folder"},
    {"Fifo", [](const char* p) { ::mkfifo(p, 0644); }, false, "is a FIFO"},
    {"Device", [](const char* p) { ::symlink("/dev/zero", p); }, false, "is a device"},
    {"Unreadable",
     [](const char* p) {
       std::ofstream(p, std::ios::binary) << small_lexicon;
       ::chmod(p, 0);
     },
     true, "Permission denied"},
};

class bad_lexicon_test : public ::testing::TestWithParam<bad_lexicon> {
 protected:
  temp_folder folder;
};

TEST_P(bad_lexicon_test, CommandsStopWithStatusTwoAndTouchNothing) {
  const bad_lexicon& c = GetParam();
  // Another user must be able to write the folder, as its owner could.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  c.make("analisis.len");
  std::filesystem::create_directory("input");
  std::ofstream("input/words", std::ios::binary) << noun_stream('p', 3);
  const std::set<std::string> before = names_in(folder.path());
  struct stat old {};
  ::lstat("analisis.len", &old);

  for (const auto& args : {std::vector<std::string>{"import-apertium"},
                           std::vector<std::string>{"analyse", "el gat menja"}}) {
    process_setup setup{args, input::file, (folder.path() / "input/words").string(), c.other_user};
    const process_outcome run = run_process(setup, 20s);
    ASSERT_FALSE(run.timed_out) << args[0];
    EXPECT_TRUE(run.exited) << args[0];
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_TRUE(contains(run.err, "analisis.len: error 1002")) << run.err;
    EXPECT_TRUE(contains(run.err, c.cause)) << run.err;
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(names_in(folder.path()), before) << args[0];
    struct stat now {};
    ::lstat("analisis.len", &now);
    EXPECT_EQ(now.st_ino, old.st_ino) << args[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Files, bad_lexicon_test, ::testing::ValuesIn(bad_lexicons),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StandardInput, ClosedOrAFolderIsAnErrorNotAnEmptyInput) {
  struct stdin_case {
    const char* what;
    input in;
    const char* cause;
  };
  for (const stdin_case& c : {stdin_case{"closed", input::closed, "Bad file descriptor"},
                              stdin_case{"folder", input::file, "Is a directory"}}) {
    temp_folder folder;
    for (const auto& args : {std::vector<std::string>{"import-apertium"},
                             std::vector<std::string>{"analyse", "--lexicon", "words.len"}}) {
      folder.write("words.len", small_lexicon);
      const process_outcome run = run_process({args, c.in, folder.path().string()}, 20s);
      EXPECT_TRUE(run.exited) << c.what << ' ' << args[0];
      EXPECT_EQ(run.status, 2) << c.what << ' ' << args[0];
      EXPECT_TRUE(contains(run.err, "standard input: " + std::string(c.cause))) << run.err;
      EXPECT_EQ(run.out, "") << c.what << ' ' << args[0];
      EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"words.len"}) << args[0];
    }
  }
}

// A folder the user may not write needs no lock: an import that finds
// nothing new succeeds there as it always did, and one that would write
// fails on its own file.
TEST(ImportIntoAReadOnlyFolder, NeedsNoLock) {
  temp_folder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  std::filesystem::create_directory("locked");
  std::ofstream("locked/analisis.len", std::ios::binary) << small_lexicon;
  std::ofstream("known", std::ios::binary) << "^gat/gat<n><m><sg>$\n";
  std::ofstream("new", std::ios::binary) << noun_stream('p', 2);
  std::filesystem::permissions("locked", std::filesystem::perms(0555));
  const std::vector<std::string> args = {"import-apertium", "--lexicon", "locked/analisis.len"};
  const process_outcome known =
      run_process({args, input::file, (folder.path() / "known").string(), true}, 20s);
  EXPECT_EQ(known.status, 0) << known.err;
  EXPECT_TRUE(contains(known.out, "entries added: 0\n")) << known.out;
  const process_outcome added =
      run_process({args, input::file, (folder.path() / "new").string(), true}, 20s);
  EXPECT_EQ(added.status, 2) << added.err;
  EXPECT_TRUE(contains(added.err, "error 1003")) << added.err;
  EXPECT_EQ(names_in(folder.path() / "locked"), std::set<std::string>{"analisis.len"});
  EXPECT_EQ(read_file(folder.path() / "locked/analisis.len"), small_lexicon);
}

// Both imports are started and wait for their input before either gets
// it, so that each has had every chance to read the lexicon before the
// other writes it.
TEST(TwoImports, AtOnceBothSetsOfWordsArrive) {
  temp_folder folder;
  folder.write("analisis.len", small_lexicon);
  constexpr int count = 20000;
  program_process first({{"import-apertium"}, input::pipe});
  program_process second({{"import-apertium"}, input::pipe});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!(reading_standard_input(first.pid()) && reading_standard_input(second.pid())) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  first.feed(noun_stream('p', count));
  second.feed(noun_stream('q', count));
  const process_outcome a = first.wait(), b = second.wait();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(contains(a.out, "entries added: 20000\n")) << a.out;
  EXPECT_TRUE(contains(b.out, "entries added: 20000\n")) << b.out;

  const std::string text = read_file(folder.path() / "analisis.len");
  for (const char prefix : {'p', 'q'})
    for (int i = 0; i < count; i += 997)
      EXPECT_TRUE(contains(text, "sust(\"" + word_for(prefix, i) + "\")\r\n")) << prefix << i;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * count + 3);
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"analisis.len", "analisis.bak"}));
}

// Imports one after the other while the folder is watched and readers run
// the analysis: the lexicon's name is only ever written over by a rename,
// never moved away or deleted, and no reader finds it missing.
TEST(BackToBackImports, ReadersAlwaysFindTheLexicon) {
  temp_folder folder;
  folder.write("analisis.len", small_lexicon);
  std::filesystem::create_directory("input");
  constexpr int imports = 8;
  for (int i = 0; i < imports; ++i)
    std::ofstream("input/" + std::to_string(i), std::ios::binary)
        << noun_stream(static_cast<char>('b' + i), 5000);

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_MOVED_FROM | IN_DELETE), 0);

  std::atomic<bool> importing{true};
  std::atomic<int> reads{0}, failed_reads{0};
  std::thread readers([&] {
    for (int i = 0; i < 400 && importing; ++i) {
      const process_outcome r = run_process({{"analyse", "el gat menja"}}, 20s);
      ++reads;
      if (!r.exited || r.status != 0) ++failed_reads;
    }
  });
  for (int i = 0; i < imports; ++i) {
    const process_outcome r = run_process(
        {{"import-apertium"}, input::file, (folder.path() / "input" / std::to_string(i)).string()},
        60s);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  importing = false;
  readers.join();

  int missing = 0;
  alignas(inotify_event) char events[1 << 16];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0 && std::string(e->name) == "analisis.len") ++missing;
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(missing, 0) << "analisis.len moved away or deleted";
  EXPECT_GT(reads, 0);
  EXPECT_EQ(failed_reads, 0) << "of " << reads << " readers";
  EXPECT_EQ(names_in(folder.path()),
            (std::set<std::string>{"analisis.len", "analisis.bak", "input"}));
}

// Kills a process at a deadline unless let off before it. It goes through
// the process's own descriptor, so that a number already reaped and given
// to another process is never hit.
class deadline_guard {
 public:
  deadline_guard(pid_t pid, std::chrono::milliseconds limit)
      : pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))), thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (cv_.wait_for(lock, limit, [this] { return off_; })) return;
          fired_ = true;
          ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
        }) {}
  ~deadline_guard() {
    {
      const std::lock_guard lock(mutex_);
      off_ = true;
    }
    cv_.notify_one();
    thread_.join();
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  deadline_guard(const deadline_guard&) = delete;
  deadline_guard& operator=(const deadline_guard&) = delete;

  bool fired() {
    const std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  int pidfd_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool off_ = false, fired_ = false;
  std::thread thread_;
};

// Whether the system call `nr` is one that opens (and may create) a file.
bool opens_a_file(std::uint64_t nr) {
  for (const long opening : {
#ifdef SYS_open
           long{SYS_open},
#endif
#ifdef SYS_creat
           long{SYS_creat},
#endif
#ifdef SYS_openat2
           long{SYS_openat2},
#endif
           long{SYS_openat}})
    if (nr == static_cast<std::uint64_t>(opening)) return true;
  return false;
}

// Whether the descriptor `fd` of `pid` is open on the import's temporary file.
bool is_temporary_file(pid_t pid, std::int64_t fd) {
  std::error_code failed;
  const std::filesystem::path open_on = std::filesystem::read_symlink(
      "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), failed);
  return !failed && open_on.filename().string().starts_with("analisis.len.~");
}

struct stopped_save {
  enum class end { signalled, save_missed, timed_out, no_tracing } how = end::save_missed;
  process_outcome outcome;
  std::string why;  // for no_tracing
};

// Starts the import with its main thread, the one that saves, traced from
// its start, system call by system call. Once the call that creates the
// temporary file has returned, `sig` is sent at the thread's next system
// call and the trace let go: the signal is then pending while the save has
// its whole file still to write, long before it could rename anything. The
// loader's worker threads are not traced. Signals meant for the thread pass
// on as they came. All of it within one deadline, however the program
// behaves.
stopped_save signal_during_save(const std::string& stream_path, int sig) {
  constexpr auto limit = 30s;
  program_process import({{"import-apertium"}, input::file, stream_path});
  const pid_t pid = import.pid();
  stopped_save result;
  if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC) != 0) {
    result.how = stopped_save::end::no_tracing;
    result.why = std::string("cannot trace the program: ") + std::strerror(errno);
    return result;  // the process is killed with `import`
  }
  deadline_guard guard(pid, limit);
  ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);  // its first stop: from here on, by call
  std::uint64_t entered = ~std::uint64_t{0};          // the call it is in, if known
  bool created = false;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, __WALL) != pid) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return result;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      import.reaped();
      // Otherwise the save was over, or never came, before the stop.
      if (guard.fired()) result.how = stopped_save::end::timed_out;
      return result;
    }
    const int stop = WSTOPSIG(status);
    const int event = status >> 16;
    int passed_on = 0;
    if (stop == (SIGTRAP | 0x80)) {
      if (created) {
        ::kill(pid, sig);
        ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        break;
      }
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
        result.how = stopped_save::end::no_tracing;
        result.why = std::string("cannot see the program's system calls: ") + std::strerror(errno);
        return result;
      }
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        entered = info.entry.nr;
      } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
        created = opens_a_file(entered) && info.exit.is_error == 0 &&
                  is_temporary_file(pid, info.exit.rval);
        entered = ~std::uint64_t{0};
      }
    } else if (event == 0) {
      passed_on = stop;  // a signal on its way to the thread
    }
    // Otherwise the first stop, the exec, or a group stop: nothing to hand on.
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, passed_on);
  }
  result.how = stopped_save::end::signalled;
  result.outcome = import.wait(limit);
  return result;
}

TEST(SignalDuringASave, LeavesNoTemporaryFileAndTheOldLexiconWhole) {
  std::string large_lexicon;
  for (int i = 0; i < 600000; ++i) large_lexicon += "adj(\"" + word_for('l', i) + "\")\r\n";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    temp_folder folder;
    std::filesystem::create_directory("input");
    const std::string stream = (folder.path() / "input" / "words").string();
    std::ofstream(stream, std::ios::binary) << noun_stream('s', 100);
    folder.write("analisis.len", large_lexicon);
    const stopped_save stopped = signal_during_save(stream, sig);
    if (stopped.how == stopped_save::end::no_tracing) GTEST_SKIP() << stopped.why;
    ASSERT_NE(stopped.how, stopped_save::end::timed_out) << strsignal(sig);
    ASSERT_EQ(stopped.how, stopped_save::end::signalled)
        << strsignal(sig) << ": the import ended without creating its temporary file";
    const process_outcome* run = &stopped.outcome;
    ASSERT_FALSE(run->timed_out) << strsignal(sig);
    EXPECT_FALSE(run->exited) << strsignal(sig);
    EXPECT_EQ(run->status, sig) << strsignal(sig);
    EXPECT_TRUE(folder.read("analisis.len") == large_lexicon) << strsignal(sig);
    if (sig != SIGKILL) {
      // The stop may land after the backup was made and before the new file
      // took the name: then the backup is the old lexicon, whole.
      std::set<std::string> names = names_in(folder.path());
      if (names.erase("analisis.bak") != 0) {
        EXPECT_TRUE(folder.read("analisis.bak") == large_lexicon) << strsignal(sig);
      }
      EXPECT_EQ(names, (std::set<std::string>{"analisis.len", "input"})) << strsignal(sig);
    }
    // The next save removes what a killed one could not.
    const process_outcome next = run_process({{"import-apertium"}, input::file, stream}, 60s);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(names_in(folder.path()),
              (std::set<std::string>{"analisis.len", "analisis.bak", "input"}))
        << strsignal(sig);
  }
}

// One line of 16 MB (8 million words) and a sentence after it, with the
// program's memory held to far less than that line would take split into
// words: the line is refused as too long without being kept, and the next
// one is analysed.
TEST(LongInputLine, IsRefusedWithinBoundedMemory) {
  temp_folder folder;
  folder.write("analisis.len", small_lexicon);
  std::string huge;
  huge.reserve(16 << 20);
  while (huge.size() < (16u << 20)) huge += "a ";
  folder.write("input", huge + "\nel gat menja\n");
  process_setup setup{
      {"analyse", "--format", "brackets"}, input::file, (folder.path() / "input").string()};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  setup.address_space = std::size_t{160} << 20;  // the sanitizers reserve far more
#endif
  const process_outcome run = run_process(setup, 60s);
  EXPECT_TRUE(run.exited) << "signal " << run.status;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out.rfind("sentence too long: more than 65536 bytes (at most 1000 words)\n", 0), 0u)
      << run.out.substr(0, 200);
  EXPECT_TRUE(contains(run.out, "menja : ")) << run.out.substr(0, 400);
}

}  // namespace
}  // namespace zv::testing
