// Carregar, Gravar and Editar when "analisis.len" is there but is no file
// the program can read: a folder, a FIFO, a device, a file of another user
// that it may not read. Each ends with the error report of error 1002, and
// nothing is renamed or written over; "NO TROBO" is only for a missing file.
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "screens/file_command_run.h"
#include "support/forked_child.h"
#include "terminal/pc_keys.h"

namespace zv::testing {
namespace {

const std::string old_file = "sust(\"gat\")\r\n";

struct bad_file {
  const char* name;
  void (*make)(const char* path);
  bool other_user;
};

struct screen_case {
  bad_file file;
  int item;
};

void PrintTo(const screen_case& c, std::ostream* os) { *os << c.file.name << ' ' << c.item; }

// What the child reports through its pipe.
struct child_outcome {
  bool ran = false, ended = false;
  int status = 0, error_number = 0;
  char report_row[53] = {};
};

bool become_other_user() {
  if (::geteuid() != 0) return true;  // the mode keeps this user out already
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
         ::setuid(nobody->pw_uid) == 0;
}

void run_item(int item, child_outcome& out) {
  program_run run;
  for (int i = 2; i < item; ++i) run.keys().extended(pc::scan::down);
  run.keys().key(enter_key).key('x');  // the item, then the report's key
  const auto result = run.run();
  out.ended = result.has_value();
  if (result) out.status = result->status, out.error_number = result->error_number;
  const std::string row = row_text(run.cells(), 10, 15, 52);
  std::memcpy(out.report_row, row.data(), std::min(row.size(), sizeof out.report_row - 1));
}

// The program in a child process, so that the user it becomes stays there
// and a command that waits for ever can be stopped: nothing after the
// deadline counts as an outcome.
child_outcome run_in_child(const screen_case& c) {
  return run_in_forked_child<child_outcome>(
      [&](child_outcome& out) {
        try {
          if (!c.file.other_user || become_other_user()) {
            run_item(c.item, out);
            out.ran = true;
          }
        } catch (...) {
          out.ran = false;
        }
      },
      std::chrono::seconds(20));
}

class bad_lexicon_screen_test : public ::testing::TestWithParam<screen_case> {
 protected:
  temp_folder folder;
};

TEST_P(bad_lexicon_screen_test, ErrorReportAndTheFileLeftAlone) {
  const screen_case& c = GetParam();
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  c.file.make("analisis.len");
  struct stat before {};
  ::lstat("analisis.len", &before);

  const child_outcome out = run_in_child(c);
  ASSERT_TRUE(out.ran) << "no outcome: the command waits for ever, or the case cannot be set up";
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.error_number, 1002);
  EXPECT_EQ(std::string(out.report_row).substr(0, 35), "  Error 1002: no puc obrir l'arxiu ");
  struct stat after {};
  ::lstat("analisis.len", &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"analisis.len"});
}

const bad_file bad_files[] = {
    {"Folder", [](const char* p) { ::mkdir(p, 0755); }, false},
    {"Fifo", [](const char* p) { ::mkfifo(p, 0644); }, false},
    {"Device", [](const char* p) { ::symlink("/dev/zero", p); }, false},
    {"Unreadable",
     [](const char* p) {
       std::ofstream(p, std::ios::binary) << old_file;
       ::chmod(p, 0);
     },
     true},
};

std::vector<screen_case> all_cases() {
  std::vector<screen_case> cases;
  for (const bad_file& f : bad_files)
    for (const int item : {load_item, save_item, edit_item}) cases.push_back({f, item});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, bad_lexicon_screen_test, ::testing::ValuesIn(all_cases()),
                         [](const auto& p) {
                           const int item = p.param.item;
                           return std::string(p.param.file.name) + (item == load_item   ? "Load"
                                                                    : item == save_item ? "Save"
                                                                                        : "Edit");
                         });

}  // namespace
}  // namespace zv::testing
