// The files the real program writes, as another user, under a file size
// limit, on a small full disk and under a strict umask: a save keeps the
// lexicon's owner and group where it may and says so where it may not;
// `init` leaves no short file; bad lexicon lines and words that are too
// long are refused with a message of bounded size.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "screens/file_command_run.h"
#include "support/forked_child.h"
#include "support/temp_folder.h"

namespace zv::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct run_outcome {
  bool started = false, exited = false, timed_out = false;
  int status = -1;  // the exit status, or the signal
  std::string out, err;
};

std::string read_back(int fd) {
  std::string text;
  char piece[1 << 14];
  off_t at = 0;
  for (ssize_t n; (n = ::pread(fd, piece, sizeof piece, at)) > 0; at += n)
    text.append(piece, static_cast<std::size_t>(n));
  return text;
}

// Runs `words` (a program and its arguments) with standard input from
// `input` (or /dev/null), after `prepare` has run in the child; kills it
// at the deadline.
run_outcome run_program(const std::vector<std::string>& words, const std::string& input = {},
                        const std::function<bool()>& prepare = {}) {
  run_outcome r;
  const int out = ::memfd_create("out", MFD_CLOEXEC), err = ::memfd_create("err", MFD_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (prepare && !prepare()) ::_exit(126);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + 60s;
  int status = 0;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    pollfd ended{pidfd, POLLIN, 0};
    ::poll(&ended, 1, 100);
  }
  ::close(pidfd);
  r.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 126);
  r.exited = WIFEXITED(status);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  r.out = read_back(out);
  r.err = read_back(err);
  ::close(out);
  ::close(err);
  return r;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct stat stat_of(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

const std::string small_lexicon = "sust(\"gat\")\r\nart(\"el\")\r\nverb(\"menja\")\r\n";
const std::string new_noun = "^gos/gos<n><m><sg>$\n";

// --- Owner and group -----------------------------------------------------

struct owner_ids {
  uid_t nobody = 0;
  gid_t nogroup = 0, users = 0;
};

// Root only: the cases need files of other users.
std::optional<owner_ids> other_owners() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  const group* users = ::getgrnam("users");
  if (nobody == nullptr || users == nullptr) return std::nullopt;
  return owner_ids{nobody->pw_uid, nobody->pw_gid, users->gr_gid};
}

// A group-shared lexicon (root:users 660 in a root:users 770 folder), and
// a member of the group who is not its owner adds a word: the new file
// stays in the group, with its mode, and the command says that it could
// not keep the owner.
TEST(SavedOwner, GroupSharedLexiconStaysInItsGroup) {
  const auto ids = other_owners();
  if (!ids) GTEST_SKIP() << "needs root, the user nobody and the group users";
  temp_folder folder;
  fs::permissions(folder.path(), fs::perms::all);  // its parent: searchable by all
  fs::create_directory("shared");
  folder.write("shared/analisis.len", small_lexicon);
  folder.write("stream", new_noun);
  ASSERT_EQ(::chown("shared", 0, ids->users), 0);
  ASSERT_EQ(::chmod("shared", 0770), 0);
  ASSERT_EQ(::chown("shared/analisis.len", 0, ids->users), 0);
  ASSERT_EQ(::chmod("shared/analisis.len", 0660), 0);

  const run_outcome r = run_program(
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--groups=" + std::to_string(ids->users),
       ZV_BINARY, "import-apertium", "--lexicon", "shared/analisis.len"},
      (folder.path() / "stream").string());
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "entries added: 1\n")) << r.out;
  const struct stat saved = stat_of("shared/analisis.len");
  EXPECT_EQ(saved.st_gid, ids->users);
  EXPECT_EQ(saved.st_uid, ids->nobody);
  EXPECT_EQ(saved.st_mode & 07777, 0660u);
  EXPECT_EQ(r.err,
            "zorvalen import-apertium: shared/analisis.len: warning: the new file belongs to "
            "nobody:users, not to root:users as the old one did (only a privileged user may give "
            "a file to another user, or to a group it is not in)\n");
  // The backup is the old file itself, with its owner.
  EXPECT_EQ(stat_of("shared/analisis.bak").st_uid, 0u);
}

// Root may give the new file to anyone: the owner and group of a file of
// another user stay exactly, and nothing is said.
TEST(SavedOwner, RootKeepsAnotherUsersOwnerAndGroup) {
  const auto ids = other_owners();
  if (!ids) GTEST_SKIP() << "needs root, the user nobody and the group users";
  temp_folder folder;
  folder.write("analisis.len", small_lexicon);
  folder.write("stream", new_noun);
  ASSERT_EQ(::chown("analisis.len", ids->nobody, ids->users), 0);
  ASSERT_EQ(::chmod("analisis.len", 0640), 0);
  const run_outcome r =
      run_program({ZV_BINARY, "import-apertium"}, (folder.path() / "stream").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const struct stat saved = stat_of("analisis.len");
  EXPECT_EQ(saved.st_uid, ids->nobody);
  EXPECT_EQ(saved.st_gid, ids->users);
  EXPECT_EQ(saved.st_mode & 07777, 0640u);
}

// The screen's Gravar by a member of the group, before any Carregar: the
// save is done, in the group, and the screen says nothing; the file it
// replaced is kept as the backup and as analisis.len.~1~. With the file
// only readable by the group, the system refuses this user hard links to
// it, and both are copies.
TEST(SavedOwner, ScreenSaveByAGroupMemberKeepsTheGroupSilently) {
  const auto ids = other_owners();
  if (!ids) GTEST_SKIP() << "needs root, the user nobody and the group users";
  for (const mode_t mode : {0660u, 0640u}) {
    temp_folder folder;
    fs::permissions(folder.path(), fs::perms::all);
    fs::create_directory("shared");
    folder.write("shared/analisis.len", small_lexicon);
    ASSERT_EQ(::chown("shared", 0, ids->users), 0);
    ASSERT_EQ(::chmod("shared", 0770), 0);
    ASSERT_EQ(::chown("shared/analisis.len", 0, ids->users), 0);
    ASSERT_EQ(::chmod("shared/analisis.len", mode), 0);
    struct outcome {
      bool ran = false, ended = false, same_screen = false;
    };
    const auto dir = folder.path() / "shared";
    const outcome out = run_in_forked_child<outcome>(
        [&](outcome& o) {
          const gid_t groups[] = {ids->users};
          if (::setgroups(1, groups) != 0 || ::setgid(ids->nogroup) != 0 ||
              ::setuid(ids->nobody) != 0 || ::chdir(dir.c_str()) != 0)
            return;
          program_run run;
          std::vector<screen> waits;
          run.keys().on_wait = [&](const screen& s) { waits.push_back(s); };
          run.app().lex().add_fact(word_class::sust, "gos");
          for (int i = 2; i < save_item; ++i) run.keys().extended(80);
          run.keys().key(enter_key);
          o.ended = run.run().has_value();
          o.same_screen = waits.front() == waits.back();
          o.ran = true;
        },
        60s);
    ASSERT_TRUE(out.ran) << std::oct << mode;
    EXPECT_FALSE(out.ended) << std::oct << mode;
    EXPECT_TRUE(out.same_screen) << std::oct << mode;
    EXPECT_EQ(folder.read("shared/analisis.len"), "sust(\"gos\")\r\n") << std::oct << mode;
    EXPECT_EQ(stat_of("shared/analisis.len").st_gid, ids->users) << std::oct << mode;
    EXPECT_EQ(stat_of("shared/analisis.len").st_mode & 07777, mode) << std::oct << mode;
    for (const char* kept : {"shared/analisis.bak", "shared/analisis.len.~1~"}) {
      EXPECT_EQ(folder.read(kept), small_lexicon) << kept << ' ' << std::oct << mode;
      EXPECT_EQ(stat_of(kept).st_gid, ids->users) << kept << ' ' << std::oct << mode;
      EXPECT_EQ(stat_of(kept).st_mode & 07777, mode) << kept << ' ' << std::oct << mode;
    }
    EXPECT_EQ(names_in(dir),
              (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~"}))
        << std::oct << mode;
  }
}

// --- init ------------------------------------------------------------------

const char* const starter_names[] = {"analisis.len", "analisis.hlp", "analisis.tut"};

// A file size limit (SIGXFSZ ignored, so that the write fails as on a full
// disk) below the shipped lexicon's size: init fails, and leaves neither a
// short analisis.len nor a temporary file; the next init copies it whole.
TEST(InitOnAFullDisk, LeavesNoShortFileUnderAFileSizeLimit) {
  temp_folder folder;
  const auto limited = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{12288, 12288};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  const run_outcome failed = run_program({ZV_BINARY, "init", "work"}, {}, limited);
  ASSERT_TRUE(failed.started);
  EXPECT_EQ(failed.status, 2) << failed.out << failed.err;
  EXPECT_TRUE(contains(failed.err, "cannot copy analisis.len")) << failed.err;
  EXPECT_EQ(names_in(folder.path() / "work"), std::set<std::string>{});
  const run_outcome again = run_program({ZV_BINARY, "init", "work"});
  EXPECT_EQ(again.status, 0) << again.err;
  std::ifstream shipped(fs::path(ZV_SOURCE_DIR) / "data/analisis.len", std::ios::binary);
  EXPECT_EQ(folder.read("work/analisis.len"),
            std::string(std::istreambuf_iterator<char>(shipped), {}));
}

// The same on a small disk of its own (root only): 16 KB, less than the
// shipped lexicon.
TEST(InitOnAFullDisk, LeavesNoShortFileOnASmallDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  temp_folder folder;
  fs::create_directory("work");
  const std::string work = (folder.path() / "work").string();
  struct outcome {
    bool mounted = false;
    int status = -1;
    bool len_there = false;
    int entries = -1;
  };
  const outcome out = run_in_forked_child<outcome>(
      [&](outcome& o) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", work.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0)
          return;
        o.mounted = true;
        o.status = run_program({ZV_BINARY, "init", work}).status;
        o.len_there = fs::exists(work + "/analisis.len");
        o.entries = static_cast<int>(names_in(work).size());
      },
      60s);
  if (!out.mounted) GTEST_SKIP() << "cannot mount a small disk here";
  EXPECT_EQ(out.status, 2);
  EXPECT_FALSE(out.len_there);
  EXPECT_EQ(out.entries, 0);
}

// The copies follow the umask, as files a program makes do.
TEST(InitFiles, FollowTheUmask) {
  for (const auto& [mask, mode] : {std::pair{077u, 0600u}, std::pair{022u, 0644u}}) {
    temp_folder folder;
    const auto masked = [m = mask] {
      ::umask(static_cast<mode_t>(m));
      return true;
    };
    const run_outcome r = run_program({ZV_BINARY, "init"}, {}, masked);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : starter_names)
      EXPECT_EQ(stat_of(name).st_mode & 07777, mode) << name << " umask " << std::oct << mask;
  }
}

// --- Lines and words read ------------------------------------------------------

// A bad line is echoed in its first 80 characters, "..." after them: a
// 4 MB line gives a short report.
TEST(BadLexiconLine, ReportIsCutAfterEightyCharacters) {
  temp_folder folder;
  const std::string junk(4 << 20, 'x');
  folder.write("analisis.len", "sust(\"gat\")\r\n" + junk + "\r\n");
  const run_outcome r = run_program({ZV_BINARY, "analyse", "el gat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "zorvalen: analisis.len: lexicon not loaded: error 1107 in a line of the file\n"
            "  line: " +
                std::string(80, 'x') +
                "...\n"
                "  characters read: 4194304\n"
                "  position in the file: 12\n");
  // A line of 80 characters is shown whole.
  folder.write("analisis.len", std::string(80, 'y') + "\n");
  const run_outcome whole = run_program({ZV_BINARY, "analyse", "el gat"});
  EXPECT_TRUE(contains(whole.err, "  line: " + std::string(80, 'y') + "\n")) << whole.err;
}

// Text after a fact is ignored, as always; the import that saves over
// such a file keeps it as it was, as a numbered backup.
TEST(TextAfterAFact, IsKeptInANumberedBackupByTheImport) {
  temp_folder folder;
  const std::string file = "sust(\"gat\")\r\nsust(\"x\")junk\r\n";
  folder.write("analisis.len", file);
  folder.write("stream", new_noun);
  const run_outcome r =
      run_program({ZV_BINARY, "import-apertium"}, (folder.path() / "stream").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("analisis.len.~1~"), file);
  EXPECT_EQ(folder.read("analisis.bak"), file);
  EXPECT_TRUE(contains(folder.read("analisis.len"), "sust(\"x\")\r\n"));
}

// A word of 70 MB, or of 256 characters, is refused with the place of its
// unit; the lexicon is not touched. 255 characters still go in.
TEST(ImportedWord, LongerThanTheBoundIsRefused) {
  temp_folder folder;
  folder.write("analisis.len", small_lexicon);
  for (const std::size_t length : {std::size_t{256}, std::size_t{70} << 20}) {
    const std::string word(length, 'a');
    folder.write("stream", new_noun + "^" + word + "/" + word + "<n><m><sg>$\n");
    const run_outcome r =
        run_program({ZV_BINARY, "import-apertium"}, (folder.path() / "stream").string());
    EXPECT_EQ(r.status, 2) << length;
    EXPECT_EQ(r.err,
              "zorvalen import-apertium: standard input, byte 20: a word is longer than 255 "
              "characters; the lexicon file is unchanged\n")
        << length;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folder.read("analisis.len"), small_lexicon);
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"analisis.len", "stream"}));
  }
  const std::string longest(255, 'b');
  folder.write("stream", "^" + longest + "/" + longest + "<n><m><sg>$\n");
  const run_outcome r =
      run_program({ZV_BINARY, "import-apertium"}, (folder.path() / "stream").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(folder.read("analisis.len"), "sust(\"" + longest + "\")\r\n"));
}

}  // namespace
}  // namespace zv::testing
