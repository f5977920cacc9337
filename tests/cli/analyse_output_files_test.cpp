// `zorvalen analyse --output DIR` run as a real program over a folder that
// already holds names for its files: links to files elsewhere, a FIFO, an
// older file. Every file is written as a new one and renamed over its name,
// so no link is written through and no FIFO is waited on; a disk that fills
// up leaves the older file, or nothing, under the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/forked_child.h"
#include "support/program_process.h"
#include "support/temp_folder.h"

namespace zv::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using input = process_setup::input;

const char* const lexicon =
    "sust(\"avi\")\r\nsust(\"abric\")\r\nsust(\"gat\")\r\nart(\"el\")\r\nadj(\"meu\")\r\n"
    "adj(\"seu\")\r\nverb(\"agafa\")\r\nverb(\"menja\")\r\n";

const std::vector<std::string> sentences = {"el gat menja", "el meu avi agafa el seu abric"};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_regular_file_itself(const fs::path& p) {
  struct stat info;
  return ::lstat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// What the command prints for one sentence on standard output.
std::string printed(const std::string& format, const std::string& sentence) {
  const process_outcome run = run_process({{"analyse", "--format", format, sentence}}, 60s);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

process_outcome analyse_into(const std::string& folder, const std::string& format) {
  std::vector<std::string> args = {"analyse", "--format", format, "--output", folder};
  args.insert(args.end(), sentences.begin(), sentences.end());
  // A FIFO that the program opened would hold it here until the deadline.
  return run_process({args}, 60s);
}

struct standing_case {
  const char* what;
  // Puts something under out/1.txt, in the current folder (the test's).
  void (*make)();
};

const standing_case standing[] = {
    {"a symbolic link to the lexicon", [] { fs::create_symlink("../analisis.len", "out/1.txt"); }},
    {"a symbolic link to a file elsewhere that is not there",
     [] { fs::create_symlink(fs::absolute("elsewhere/made.txt"), "out/1.txt"); }},
    {"a symbolic link that leads nowhere", [] { fs::create_symlink("nowhere", "out/1.txt"); }},
    {"a hard link to the lexicon", [] { fs::create_hard_link("analisis.len", "out/1.txt"); }},
    {"a FIFO", [] { ASSERT_EQ(::mkfifo("out/1.txt", 0644), 0); }},
    {"an older file", [] { std::ofstream("out/1.txt") << "older\n"; }},
};

TEST(AnalyseOutputFiles, ReplaceWhatStandsUnderTheirNamesWithoutWritingThroughIt) {
  for (const standing_case& c : standing) {
    SCOPED_TRACE(c.what);
    temp_folder folder;
    folder.write("analisis.len", lexicon);
    fs::create_directory("out");
    fs::create_directory("elsewhere");
    c.make();

    const process_outcome run = analyse_into("out", "text");
    ASSERT_FALSE(run.timed_out);
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The lexicon (the link's file, the hard link's other name) is as it
    // was, nothing was made elsewhere, and the files are files of their own.
    EXPECT_EQ(folder.read("analisis.len"), lexicon);
    EXPECT_TRUE(names_in("elsewhere").empty());
    EXPECT_EQ(names_in("out"), (std::set<std::string>{"1.txt", "2.txt"}));
    for (std::size_t k = 0; k < sentences.size(); ++k) {
      const fs::path file = "out/" + std::to_string(k + 1) + ".txt";
      EXPECT_TRUE(is_regular_file_itself(file)) << file;
      EXPECT_EQ(read_file(file), printed("text", sentences[k]));
    }
  }
}

TEST(AnalyseOutputFiles, FollowTheUmask) {
  temp_folder folder;
  folder.write("analisis.len", lexicon);
  const mode_t before = ::umask(027);
  const process_outcome run = analyse_into("out", "json");
  ::umask(before);
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat info;
  ASSERT_EQ(::stat("out/1.json", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The outcome of a run in a child process whose writes are bounded.
struct bounded_run {
  bool ran = false;
  bool exited = false;
  int status = -1;
  char err[512] = {};
};

// Sentence 1's picture fits and sentence 2's does not; an older 2.svg is
// there. The run stops at 2 with status 2 and the cause; 1.svg is whole,
// 2.svg keeps the older picture, and no temporary file is left.
void expect_stopped_at_the_second(const fs::path& out, const bounded_run& r,
                                  const std::string& cause) {
  ASSERT_TRUE(r.ran);
  EXPECT_TRUE(r.exited) << "signal " << r.status;
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "zorvalen analyse: cannot write ")) << r.err;
  EXPECT_TRUE(contains(r.err, "2.svg: " + cause)) << r.err;
  EXPECT_EQ(names_in(out), (std::set<std::string>{"1.svg", "2.svg"}));
  EXPECT_EQ(read_file(out / "1.svg"), printed("svg", sentences[0]));
  EXPECT_EQ(read_file(out / "2.svg"), "older picture\n");
}

void run_bounded(bounded_run& r, const std::string& folder) {
  std::vector<std::string> args = {"analyse", "--format", "svg", "--output", folder};
  args.insert(args.end(), sentences.begin(), sentences.end());
  const process_outcome run = run_process({args}, 60s);
  r.ran = !run.timed_out;
  r.exited = run.exited;
  r.status = run.status;
  run.err.copy(r.err, sizeof r.err - 1);
}

// The bytes of the first picture and a little more: the second one, twice
// as large, cannot be written.
std::size_t room_for_the_first() { return printed("svg", sentences[0]).size() + 1000; }

TEST(AnalyseOutputFiles, AFileSizeLimitLeavesNoPartFileBehind) {
  temp_folder folder;
  folder.write("analisis.len", lexicon);
  fs::create_directory("out");
  std::ofstream("out/2.svg") << "older picture\n";
  const std::size_t room = room_for_the_first();
  ASSERT_GT(printed("svg", sentences[1]).size(), room);
  // With SIGXFSZ ignored, the write that passes the limit fails (EFBIG).
  const bounded_run r = run_in_forked_child<bounded_run>(
      [room](bounded_run& out) {
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        run_bounded(out, "out");
      },
      90s);
  expect_stopped_at_the_second("out", r, "File too large");

  // With its default action the signal ends the program, and still no
  // temporary file stays.
  const bounded_run killed = run_in_forked_child<bounded_run>(
      [room](bounded_run& out) {
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        run_bounded(out, "out");
      },
      90s);
  ASSERT_TRUE(killed.ran);
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.status, SIGXFSZ);
  EXPECT_EQ(names_in("out"), (std::set<std::string>{"1.svg", "2.svg"}));
  EXPECT_EQ(read_file("out/2.svg"), "older picture\n");
}

// A small file system of its own, mounted for the test when the test may
// mount one (as root), and unmounted whatever the test's outcome.
class small_disk {
 public:
  small_disk(const fs::path& at, std::size_t bytes) : at_(at) {
    fs::create_directory(at);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~small_disk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST(AnalyseOutputFiles, AFullDiskLeavesNoPartFileBehind) {
  temp_folder folder;
  folder.write("analisis.len", lexicon);
  // tmpfs counts whole pages: the first picture and the older second one
  // fit, the new second one does not.
  const std::size_t pages = (room_for_the_first() + 4095) / 4096 + 1;
  const small_disk disk(folder.path() / "out", pages * 4096);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root?)";
  std::ofstream("out/2.svg") << "older picture\n";
  bounded_run r;
  run_bounded(r, "out");
  expect_stopped_at_the_second("out", r, "No space left on device");
}

}  // namespace
}  // namespace zv::testing
