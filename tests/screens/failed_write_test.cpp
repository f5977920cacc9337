// Saves and edits whose write really fails: a folder the user cannot write
// to, a file size limit that stops the write half-way, a disk that fills
// up, and a backup name taken by a folder so that the rename fails. A
// write that fails (1028) is reported in window 3 and the program goes back
// to the menu with the words still in memory; the other errors end the
// program with the error report. The last good file survives whole.
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "screens/file_command_run.h"
#include "support/forked_child.h"
#include "terminal/pc_keys.h"

namespace zv::testing {
namespace {

using wc = word_class;

enum class failure { read_only_folder, file_size_limit, full_disk, backup_is_a_folder };
enum class command { save, edit };

struct failed_write_case {
  const char* name;
  command cmd;
  failure how;
  int error_number;
  bool ends;  // the program ends with the error report
};

void PrintTo(const failed_write_case& c, std::ostream* os) { *os << c.name; }

constexpr rlim_t size_limit = 4096;
// The old files take some 36 KB of the small disk, and the new file needs
// some 32 KB more than the rest.
constexpr const char* small_disk = "size=64k,mode=0700";
constexpr int word_count = 2000;

std::string many_lines() {
  std::string text;
  for (int i = 0; i < word_count; ++i) text += "sust(\"vell" + std::to_string(i) + "\")\r\n";
  return text;
}
const std::string old_file = many_lines();
const std::string older_file = "verb(\"era\")\r\n";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> file_names(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The last good file and its backup, before the command.
void write_files(const std::filesystem::path& dir, failure how) {
  std::ofstream(dir / "analisis.len", std::ios::binary) << old_file;
  if (how == failure::backup_is_a_folder) {
    std::filesystem::create_directory(dir / "analisis.bak");
    std::ofstream(dir / "analisis.bak" / "inside", std::ios::binary) << older_file;
  } else {
    std::ofstream(dir / "analisis.bak", std::ios::binary) << older_file;
  }
}

// What the child reports through its pipe.
struct child_outcome {
  enum { nothing, no_setup, still_writable, ran } stage = nothing;
  bool ended = false;
  int status = 0;
  int error_number = 0;
  char report_row[53] = {};
  // Window 3's first three rows at the report of a failed write, the main
  // menu after it, and the words then in memory.
  char box_rows[3][39] = {};
  bool fatal_text_shown = false, menu_back = false;
  std::size_t words_in_memory = 0;
  // The files after the run, as the child sees them.
  bool len_kept = false, bak_kept = false, nothing_else = false;
};

// Takes on the limits of the case; false when that is not possible here.
bool restrict_child(failure how, const std::filesystem::path& dir) {
  switch (how) {
    case failure::read_only_folder:
      if (::geteuid() == 0) {
        // Root writes through any permission: run as a user who cannot.
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
          return false;
      }
      return true;
    case failure::file_size_limit: {
      ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
      const rlimit limit{size_limit, size_limit};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    case failure::full_disk:
      // A small disk of its own over the folder, seen by this process only.
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, small_disk) != 0 ||
          ::chdir(dir.c_str()) != 0)
        return false;
      write_files(dir, how);
      return true;
    case failure::backup_is_a_folder:
      return true;
  }
  return false;
}

void run_command(const failed_write_case& c, child_outcome& out) {
  program_run run;
  for (int i = 0; i < word_count; ++i)
    run.app().lex().add_fact(wc::sust, "nou" + std::to_string(i));
  const int item = c.cmd == command::save ? save_item : edit_item;
  for (int i = 2; i < item; ++i) run.keys().extended(pc::scan::down);
  run.keys().key(enter_key);
  if (c.cmd == command::edit)
    run.keys().type("adj(\"bo\")").key(enter_key).extended(pc::scan::f(10)).key('s');
  run.keys().key('x');  // for the error report
  screen report;
  run.keys().on_wait = [&](const screen& s) {
    if (run.keys().keys_left() == 1) report = s;  // the wait for the report's key
  };
  const auto result = run.run();
  out.ended = result.has_value();
  if (result) out.status = result->status, out.error_number = result->error_number;
  for (int r = 0; r < 3; ++r) {
    const std::string row = row_text(report, box_top + r, box_left, box_columns);
    std::memcpy(out.box_rows[r], row.data(), std::min(row.size(), sizeof out.box_rows[r] - 1));
  }
  for (int r = 0; r < 25; ++r)
    out.fatal_text_shown = out.fatal_text_shown ||
                           row_text(run.cells(), r, 0, 80).find("El programa") != std::string::npos;
  out.menu_back = menu_shown(run.cells());
  out.words_in_memory = run.app().lex().total_size();
  // The error report's window has its text area from row 9, column 15.
  const std::string row = row_text(run.cells(), 10, 15, 52);
  std::memcpy(out.report_row, row.data(), std::min(row.size(), sizeof out.report_row - 1));
}

void check_files(const std::filesystem::path& dir, failure how, child_outcome& out) {
  out.len_kept = read_file(dir / "analisis.len") == old_file;
  out.bak_kept = how == failure::backup_is_a_folder
                     ? read_file(dir / "analisis.bak" / "inside") == older_file
                     : read_file(dir / "analisis.bak") == older_file;
  // No half-written temporary file is left beside them.
  out.nothing_else = file_names(dir) == std::set<std::string>{"analisis.len", "analisis.bak"};
}

// The whole program run, in a child process so that the user, the limits
// and the disk it takes on stay there.
child_outcome run_in_child(const failed_write_case& c, const std::filesystem::path& dir) {
  return run_in_forked_child<child_outcome>(
      [&](child_outcome& out) {
        try {
          out.stage = child_outcome::no_setup;
          if (restrict_child(c.how, dir)) {
            out.stage = child_outcome::still_writable;
            if (c.how != failure::read_only_folder || ::access(".", W_OK) != 0) {
              run_command(c, out);
              check_files(dir, c.how, out);
              out.stage = child_outcome::ran;
            }
          }
        } catch (...) {
          out.stage = child_outcome::nothing;
        }
      },
      std::chrono::minutes(2));
}

class failed_write_test : public ::testing::TestWithParam<failed_write_case> {
 protected:
  temp_folder folder;
};

TEST_P(failed_write_test, ErrorReportAndNothingLost) {
  const failed_write_case& c = GetParam();
  write_files(folder.path(), c.how);
  if (c.how == failure::read_only_folder)
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));

  const child_outcome out = run_in_child(c, folder.path());
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0700));
  if (out.stage == child_outcome::no_setup) GTEST_SKIP() << "cannot set the case up here";
  if (out.stage == child_outcome::still_writable) GTEST_SKIP() << "the folder stays writable";
  ASSERT_EQ(out.stage, child_outcome::ran);

  if (c.ends) {
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.error_number, c.error_number);
    EXPECT_EQ(std::string(out.report_row).substr(0, 12),
              "  Error " + std::to_string(c.error_number));
  } else {
    EXPECT_FALSE(out.ended);
    EXPECT_EQ(std::string(out.box_rows[0]), box_line("      VOCABULARI NO GRAVAT"));
    EXPECT_EQ(std::string(out.box_rows[1]), box_line("  Error 1028: no puc escriure l'arxiu"));
    EXPECT_EQ(std::string(out.box_rows[2]), box_line("  L'arxiu no ha canviat."));
    EXPECT_FALSE(out.fatal_text_shown);
    EXPECT_TRUE(out.menu_back);
    EXPECT_EQ(out.words_in_memory, static_cast<std::size_t>(word_count));
  }
  EXPECT_TRUE(out.len_kept);
  EXPECT_TRUE(out.bak_kept);
  EXPECT_TRUE(out.nothing_else);
  if (c.how != failure::full_disk) {  // the small disk went with the child
    EXPECT_EQ(read_file(folder.path() / "analisis.len"), old_file);
    EXPECT_EQ(file_names(folder.path()), (std::set<std::string>{"analisis.len", "analisis.bak"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, failed_write_test,
    ::testing::Values(
        failed_write_case{"SaveIntoReadOnlyFolder", command::save, failure::read_only_folder, 1003,
                          true},
        failed_write_case{"EditIntoReadOnlyFolder", command::edit, failure::read_only_folder, 1003,
                          true},
        failed_write_case{"SaveStoppedHalfWay", command::save, failure::file_size_limit, 1028,
                          false},
        failed_write_case{"EditStoppedHalfWay", command::edit, failure::file_size_limit, 1028,
                          false},
        failed_write_case{"SaveOntoAFullDisk", command::save, failure::full_disk, 1028, false},
        failed_write_case{"EditOntoAFullDisk", command::edit, failure::full_disk, 1028, false},
        failed_write_case{"SaveWithBackupNameTaken", command::save, failure::backup_is_a_folder,
                          1073, true},
        failed_write_case{"EditWithBackupNameTaken", command::edit, failure::backup_is_a_folder,
                          1073, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv::testing
