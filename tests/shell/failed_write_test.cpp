// Saves and edits whose write really fails: a folder the user cannot write
// to, a file size limit that stops the write half-way (as a full disk does),
// and a backup name taken by a folder so that the rename fails. Each ends
// the program with the error report, and the last good file survives whole.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "shell/file_command_run.h"
#include "toolkit/pc_keys.h"

namespace zv::testing {
namespace {

using wc = word_class;

enum class failure { read_only_folder, file_size_limit, backup_is_a_folder };
enum class command { save, edit };

struct failed_write_case {
  const char* name;
  command cmd;
  failure how;
  int error_number;
};

void PrintTo(const failed_write_case& c, std::ostream* os) { *os << c.name; }

constexpr rlim_t size_limit = 4096;
constexpr int word_count = 2000;  // far more text than the size limit lets through

std::string many_lines() {
  std::string text;
  for (int i = 0; i < word_count; ++i) text += "sust(\"vell" + std::to_string(i) + "\")\r\n";
  return text;
}
const std::string old_file = many_lines();
const std::string older_file = "verb(\"era\")\r\n";

// What the child reports through its pipe.
struct child_outcome {
  int stage = 0;  // 0 nothing, 1 could not set up, 2 set up but still writable, 3 ran
  bool ended = false;
  int status = 0;
  int error_number = 0;
  char report_row[53] = {};
};

std::set<std::string> folder_files(const temp_folder& f) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(f.path()))
    names.insert(entry.path().filename().string());
  return names;
}

// Takes on the limits of the case; false when that is not possible here.
bool restrict_child(failure how) {
  if (how == failure::read_only_folder && ::geteuid() == 0) {
    // Root writes through any permission: run as a user who cannot.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
      return false;
  }
  if (how == failure::file_size_limit) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
    const rlimit limit{size_limit, size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  return true;
}

// The whole program run, in a child process so that the user and the limits
// it takes on stay there.
child_outcome run_in_child(const failed_write_case& c) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    child_outcome out;
    try {
      out.stage = 1;
      if (restrict_child(c.how)) {
        out.stage = 2;
        if (c.how != failure::read_only_folder || ::access(".", W_OK) != 0) {
          program_run run;
          for (int i = 0; i < word_count; ++i)
            run.app().lex().add_fact(wc::sust, "nou" + std::to_string(i));
          const int item = c.cmd == command::save ? save_item : edit_item;
          for (int i = 2; i < item; ++i) run.keys().extended(pc::scan::down);
          run.keys().key(enter_key);
          if (c.cmd == command::edit)
            run.keys().type("adj(\"bo\")").key(enter_key).extended(pc::scan::f(10)).key('s');
          run.keys().key('x');  // for the error report
          const auto result = run.run();
          out.stage = 3;
          out.ended = result.has_value();
          if (result) out.status = result->status, out.error_number = result->error_number;
          const std::string row = row_text(run.cells(), 10, 15, 52);
          std::memcpy(out.report_row, row.data(), std::min(row.size(), sizeof out.report_row - 1));
        }
      }
    } catch (...) {
      out.stage = -1;
    }
    [[maybe_unused]] const auto written = ::write(pipe_ends[1], &out, sizeof out);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  child_outcome out;
  if (pid < 0 || ::read(pipe_ends[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out))
    out = {};
  ::close(pipe_ends[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return out;
}

class failed_write_test : public ::testing::TestWithParam<failed_write_case> {
 protected:
  temp_folder folder;
};

TEST_P(failed_write_test, ErrorReportAndNothingLost) {
  const failed_write_case& c = GetParam();
  folder.write("analisis.len", old_file);
  if (c.how == failure::backup_is_a_folder) {
    std::filesystem::create_directory(folder.path() / "analisis.bak");
    folder.write("analisis.bak/inside", older_file);
  } else {
    folder.write("analisis.bak", older_file);
  }
  if (c.how == failure::read_only_folder)
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));

  const child_outcome out = run_in_child(c);
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0700));
  if (out.stage == 1) GTEST_SKIP() << "cannot take on the limits of the case here";
  if (out.stage == 2) GTEST_SKIP() << "the folder stays writable for this user";
  ASSERT_EQ(out.stage, 3);

  EXPECT_TRUE(out.ended);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.error_number, c.error_number);
  EXPECT_EQ(std::string(out.report_row).substr(0, 12), "  Error " + std::to_string(c.error_number));

  EXPECT_EQ(folder.read("analisis.len"), old_file);
  if (c.how == failure::backup_is_a_folder) {
    EXPECT_EQ(folder.read("analisis.bak/inside"), older_file);
  } else {
    EXPECT_EQ(folder.read("analisis.bak"), older_file);
  }
  // No half-written temporary file is left beside them.
  EXPECT_EQ(folder_files(folder), (std::set<std::string>{"analisis.len", "analisis.bak"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, failed_write_test,
    ::testing::Values(
        failed_write_case{"SaveIntoReadOnlyFolder", command::save, failure::read_only_folder, 1003},
        failed_write_case{"EditIntoReadOnlyFolder", command::edit, failure::read_only_folder, 1003},
        failed_write_case{"SaveStoppedHalfWay", command::save, failure::file_size_limit, 1028},
        failed_write_case{"EditStoppedHalfWay", command::edit, failure::file_size_limit, 1028},
        failed_write_case{"SaveWithBackupNameTaken", command::save, failure::backup_is_a_folder,
                          1073},
        failed_write_case{"EditWithBackupNameTaken", command::edit, failure::backup_is_a_folder,
                          1073}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv::testing
