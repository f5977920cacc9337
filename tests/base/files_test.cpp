/*
 * Checks the file helpers against real files: finding, renaming and deleting them, naming a
 * backup, reading and writing text with its conversions, and saves that fail part way. The tests
 * with a temp_folder use bare names such as "a.len" both through it and through the helpers, so
 * the folder must exist before the first helper call. Failures are compared as error codes through
 * error_of, and several tests then list the folder to show that no extra file stays behind.
 */
#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "grid/cp437.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::temp_folder;

using testing::error_of;

// Sorted because directory iteration has no fixed order; an expected list must therefore be in
// byte order too, as in analisis.bak, analisis.len, analisis.len.~1~.
std::vector<std::string> folder_names(const temp_folder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileExists, OnlyForFilesThatCanBeRead) {
  temp_folder folder;
  folder.write("analisis.len", "");
  EXPECT_TRUE(file_exists("analisis.len"));
  EXPECT_FALSE(file_exists("analisis.bak"));
  // A folder exists and may be opened for reading, yet it must not count as a file.
  ASSERT_EQ(::mkdir("carpeta", 0755), 0);
  EXPECT_FALSE(file_exists("carpeta"));
}

TEST(RenameFile, ReplacesAnExistingFile) {
  temp_folder folder;
  folder.write("a.len", "nou");
  folder.write("a.bak", "vell");
  rename_file("a.len", "a.bak");
  EXPECT_FALSE(folder.exists("a.len"));
  EXPECT_EQ(folder.read("a.bak"), "nou");
}

TEST(RenameFile, MissingFileIsReportedAndTheTargetKept) {
  temp_folder folder;
  folder.write("a.bak", "vell");
  EXPECT_EQ(error_of([] { rename_file("a.len", "a.bak"); }), error_code::cannot_rename_file);
  EXPECT_EQ(folder.read("a.bak"), "vell");
}

TEST(DeleteFile, RemovesOrReports) {
  temp_folder folder;
  folder.write("a.bak", "vell");
  delete_file("a.bak");
  EXPECT_FALSE(folder.exists("a.bak"));
  // The first delete took the name away, so the same call now meets a missing file.
  EXPECT_EQ(error_of([] { delete_file("a.bak"); }), error_code::cannot_delete_file);
}

// Only a last dot inside the final path component, and not at its start, begins an extension:
// "a.b.len" loses just ".len", the dot of "dir.x" belongs to the folder, and ".len" is a whole
// name that gets ".bak" appended.
TEST(BackupName, ReplacesTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"analisis.len", "analisis.bak"},
      {"ANALISIS.LEN", "ANALISIS.bak"},
      {"analisis", "analisis.bak"},
      {"a.b.len", "a.b.bak"},
      {"dir.x/analisis", "dir.x/analisis.bak"},
      {"dir/.len", "dir/.len.bak"}};
  for (const auto& [name, backup] : cases) EXPECT_EQ(backup_name(name), backup) << name;
}

struct read_case {
  const char* what;
  std::string bytes;
  std::string text;
};

TEST(ReadFileText, DropsCarriageReturnsCutsAtCtrlZAndDecodes) {
  // The Ctrl-Z case is split into two literals because a hex escape takes every hex digit that
  // follows, and "c" is one. A lone 0x82 is not valid UTF-8, so that text stays as it is, while
  // the two bytes of "é" become the single byte 0x82.
  const std::vector<read_case> cases = {
      {"empty", "", ""},
      {"crlf", "a\r\nb\r\n", "a\nb\n"},
      {"lone carriage returns", "a\rb\r", "ab"},
      {"ctrl-z ends the text",
       "a\r\nb\x1a"
       "c\r\n",
       "a\nb"},
      {"cp437 kept", "m\x82s\r\n", "m\x82s\n"},
      {"utf-8 converted", "més\r\n", "m\x82s\n"},
      {"utf-8 character without cp437", "a€b", "a?b"},
  };
  temp_folder folder;
  for (const read_case& c : cases) {
    folder.write("t.txt", c.bytes);
    EXPECT_EQ(read_file_text("t.txt"), c.text) << c.what;
  }
}

TEST(ReadFileText, MissingFileIsReported) {
  temp_folder folder;
  EXPECT_EQ(error_of([] { (void)read_file_text("analisis.len"); }), error_code::cannot_open_file);
}

TEST(ReadFileText, FileAboveTheLimitIsReported) {
  temp_folder folder;
  folder.write("big.txt", "");
  std::filesystem::resize_file(folder.path() / "big.txt", read_file_limit + 1);
  EXPECT_EQ(error_of([] { (void)read_file_text("big.txt"); }), error_code::file_too_long);
  // Exactly at the limit is still read (the file is sparse, so this is cheap).
  std::filesystem::resize_file(folder.path() / "big.txt", read_file_limit);
  // The bytes of the hole read as zeros, which are neither carriage returns nor Ctrl-Z, so the
  // text is as long as the file.
  EXPECT_EQ(read_file_text("big.txt").size(), read_file_limit);
}

TEST(WriteFileText, WritesCrLfAndBlanksForCarriageReturns) {
  temp_folder folder;
  write_file_text("t.txt", "a\nb\rc\n\nm\x82s");
  EXPECT_EQ(folder.read("t.txt"), "a\r\nb c\r\n\r\nm\x82s");
  // No file stood under the name before, so there is nothing to back up.
  EXPECT_EQ(folder_names(folder), std::vector<std::string>{"t.txt"});
}

TEST(WriteFileText, KeepsThePreviousFileAsBackup) {
  temp_folder folder;
  folder.write("analisis.len", "primer\r\n");
  write_file_text("analisis.len", "segon\n");
  EXPECT_EQ(folder.read("analisis.len"), "segon\r\n");
  EXPECT_EQ(folder.read("analisis.bak"), "primer\r\n");
  write_file_text("analisis.len", "tercer\n");
  EXPECT_EQ(folder.read("analisis.len"), "tercer\r\n");
  EXPECT_EQ(folder.read("analisis.bak"), "segon\r\n");
  // The first file, never read by this program, also kept its own name;
  // the second one it wrote itself.
  EXPECT_EQ(folder.read("analisis.len.~1~"), "primer\r\n");
  EXPECT_EQ(folder_names(folder),
            (std::vector<std::string>{"analisis.bak", "analisis.len", "analisis.len.~1~"}));
}

TEST(WriteFileText, EmptyTextGivesAnEmptyFile) {
  temp_folder folder;
  folder.write("analisis.len", "x\r\n");
  write_file_text("analisis.len", "");
  EXPECT_TRUE(folder.exists("analisis.len"));
  EXPECT_EQ(folder.read("analisis.len"), "");
  EXPECT_EQ(folder.read("analisis.bak"), "x\r\n");
}

// Limits the size of the files this process may write, so that a write
// fails part way as on a full disk, also for root.
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Going over the limit raises SIGXFSZ, whose default action ends the process; ignored, it lets
    // the write return an error instead. It is ignored before the limit drops.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again
    // in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order, so that the signal has its former action only once the limit is
  // lifted.
  ~file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  // A copy would lift the limit when it is destroyed, while the first object still stands for it.
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

TEST(WriteFileText, FailedWriteLeavesTheOldFilesWhole) {
  temp_folder folder;
  folder.write("analisis.len", "sust(\"avi\")\r\n");
  folder.write("analisis.bak", "sust(\"vell\")\r\n");
  // 1 MiB against a limit of 4096 bytes, so the write must fail however it is cut into pieces.
  const std::string text(1 << 20, 'x');
  // Declared outside the block so that the checks run after the limit is lifted, as it holds for
  // every file this process writes.
  int error;
  {
    const file_size_limit limit(4096);
    error = error_of([&] { write_file_text("analisis.len", text); });
  }
  EXPECT_EQ(error, error_code::cannot_write_file);
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"avi\")\r\n");
  // The older backup survives as well: the names may change only after the new bytes are written
  // whole.
  EXPECT_EQ(folder.read("analisis.bak"), "sust(\"vell\")\r\n");
  EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"analisis.bak", "analisis.len"}));
}

TEST(WriteFileWithBackup, ErrorOfTheWriterLeavesNothingBehind) {
  temp_folder folder;
  folder.write("analisis.len", "vell");
  EXPECT_EQ(error_of([] {
              write_file_with_backup("analisis.len", [](file_writer& out) {
                out.write("mig");
                // Thrown after some bytes were accepted, so a started temporary file has to be
                // removed while the error passes on to the caller.
                raise_error(error_code::cannot_write_file);
              });
            }),
            error_code::cannot_write_file);
  EXPECT_EQ(folder.read("analisis.len"), "vell");
  EXPECT_EQ(folder_names(folder), std::vector<std::string>{"analisis.len"});
}

TEST(WriteFileText, ReadOnlyFolderIsReportedAndNothingLost) {
  // Root passes the permission checks, so the save would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  temp_folder folder;
  folder.write("analisis.len", "vell");
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  // The result is kept and the folder made writable again before any check, so that its entries
  // can be removed afterwards.
  const int error = error_of([] { write_file_text("analisis.len", "nou\n"); });
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(error, error_code::cannot_create_file);
  EXPECT_EQ(folder.read("analisis.len"), "vell");
  EXPECT_EQ(folder_names(folder), std::vector<std::string>{"analisis.len"});
}

TEST(FileWriter, FullDiskIsReportedAtTheClose) {
  // On Linux every write to this device fails with "no space left". The short write before must
  // not throw, since only the close is wrapped in error_of.
  file_writer out("/dev/full");
  out.write("sust(\"avi\")\r\n");
  EXPECT_EQ(error_of([&] { out.close(); }), error_code::cannot_write_file);
}

TEST(FileWriter, LargeWritesArriveWhole) {
  temp_folder folder;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i) + "\n";
  {
    file_writer out("t.txt");
    out.write("<");
    out.write(text);
    // Single bytes after a large write must land behind it, in order.
    for (const char c : std::string_view(text).substr(0, 70000)) out.put(c);
    out.write(">");
    // 70000 single bytes and the two brackets come on top of the text; the count is right even
    // before the close.
    EXPECT_EQ(out.written(), text.size() + 70002);
    out.close();
  }
  EXPECT_EQ(folder.read("t.txt"), "<" + text + text.substr(0, 70000) + ">");
}

}  // namespace
}  // namespace zv
