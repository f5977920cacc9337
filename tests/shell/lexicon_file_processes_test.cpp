// The lexicon file and standard input as real processes of the program
// meet them: files that are no regular files or cannot be read, a standard
// input that is closed or a folder, two imports at once, readers during
// imports, a signal in the middle of a save, and one huge input line.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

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

// Waits for the import to create its temporary file, stops it there and
// hands it `sig`; gives the outcome, or nothing when the save was over
// before the stop. The lexicon is large enough that writing it takes far
// longer than the test takes to wake up and stop the import.
std::optional<process_outcome> signal_during_save(const std::filesystem::path& dir,
                                                  const std::string& stream_path, int sig) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) return std::nullopt;
  program_process import({{"import-apertium"}, input::file, stream_path});
  std::string temporary;
  alignas(inotify_event) char events[4096];
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    const ssize_t n = ::read(watch, events, sizeof events);
    for (char* p = events; n > 0 && p < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0 && std::string(e->name).starts_with("analisis.len.~")) temporary = e->name;
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  ::kill(import.pid(), SIGSTOP);
  int status = 0;
  ::waitpid(import.pid(), &status, WUNTRACED);
  if (!WIFSTOPPED(status)) {
    import.reaped();
    return std::nullopt;
  }
  if (temporary.empty() || !std::filesystem::exists(dir / temporary)) {
    ::kill(import.pid(), SIGCONT);
    import.wait();
    return std::nullopt;
  }
  ::kill(import.pid(), sig);
  ::kill(import.pid(), SIGCONT);
  return import.wait(30s);
}

TEST(SignalDuringASave, LeavesNoTemporaryFileAndTheOldLexiconWhole) {
  std::string large_lexicon;
  for (int i = 0; i < 600000; ++i) large_lexicon += "adj(\"" + word_for('l', i) + "\")\r\n";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    temp_folder folder;
    std::filesystem::create_directory("input");
    const std::string stream = (folder.path() / "input" / "words").string();
    std::ofstream(stream, std::ios::binary) << noun_stream('s', 100);
    std::optional<process_outcome> run;
    for (int attempt = 0; attempt < 5 && !run; ++attempt) {
      folder.write("analisis.len", large_lexicon);  // as if the last attempt had not saved
      std::filesystem::remove("analisis.bak");
      run = signal_during_save(folder.path(), stream, sig);
    }
    ASSERT_TRUE(run) << "every save was over before it could be stopped";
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
#if !defined(__SANITIZE_ADDRESS__)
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
