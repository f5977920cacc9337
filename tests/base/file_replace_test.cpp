// Replacing a file whole under its lock: what a save keeps (the bytes when
// nothing changed, the permission bits, a symbolic link), what it refuses
// (anything but a regular file), what it leaves (no temporary or lock file,
// not even of an earlier save that was killed) and that the file's name
// stands for a complete file at every moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_lock.h"
#include "base/file_reader.h"
#include "base/files.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

using testing::error_of;
using testing::names_in;
using testing::temp_folder;

struct stat stat_of(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

void write_text(const std::string& name, const std::string& text) {
  write_file_with_backup(name, [&](file_writer& out) { out.write(text); });
}

TEST(ReplaceFile, IdenticalBytesChangeNoFile) {
  temp_folder folder;
  folder.write("analisis.len", "sust(\"avi\")\r\n");
  write_text("analisis.len", "");  // a first save of an empty lexicon
  EXPECT_EQ(folder.read("analisis.bak"), "sust(\"avi\")\r\n");
  // This program never read that file: it keeps a name of its own too.
  EXPECT_EQ(folder.read("analisis.len.~1~"), "sust(\"avi\")\r\n");
  const struct stat len = stat_of("analisis.len"), bak = stat_of("analisis.bak");
  write_text("analisis.len", "");  // and a second one, of the same
  EXPECT_EQ(folder.read("analisis.len"), "");
  EXPECT_EQ(folder.read("analisis.bak"), "sust(\"avi\")\r\n");
  EXPECT_EQ(stat_of("analisis.len").st_ino, len.st_ino);
  EXPECT_EQ(stat_of("analisis.bak").st_ino, bak.st_ino);
  EXPECT_EQ(stat_of("analisis.len").st_mtim.tv_nsec, len.st_mtim.tv_nsec);
  EXPECT_EQ(names_in(folder.path()),
            (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~"}));
  // A file that differs in its last byte only is a change; the empty file
  // it replaces does not replace the backup that holds something.
  write_text("analisis.len", "x");
  EXPECT_EQ(folder.read("analisis.len"), "x");
  EXPECT_EQ(folder.read("analisis.bak"), "sust(\"avi\")\r\n");
}

TEST(ReplaceFile, KeepsThePermissionBits) {
  temp_folder folder;
  const ::mode_t saved_umask = ::umask(022);
  for (const ::mode_t mode : {0600, 0640, 0666, 0444}) {
    folder.write("analisis.len", "vell");
    ASSERT_EQ(::chmod("analisis.len", mode), 0);
    write_text("analisis.len", "nou");
    EXPECT_EQ(stat_of("analisis.len").st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(stat_of("analisis.bak").st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(folder.read("analisis.len"), "nou");
    ::chmod("analisis.len", 0644);
    ::chmod("analisis.bak", 0644);
  }
  // A new file gets what the umask leaves.
  std::filesystem::remove("analisis.len");
  write_text("analisis.len", "nou");
  EXPECT_EQ(stat_of("analisis.len").st_mode & 07777, 0644u);
  ::umask(saved_umask);
}

TEST(ReplaceFile, SymbolicLinkKeepsPointingAtTheReplacedFile) {
  temp_folder folder;
  std::filesystem::create_directory("elsewhere");
  folder.write("elsewhere/words.len", "vell");
  std::filesystem::create_symlink("elsewhere/words.len", "analisis.len");
  write_text("analisis.len", "nou");
  ASSERT_TRUE(std::filesystem::is_symlink("analisis.len"));
  EXPECT_EQ(std::filesystem::read_symlink("analisis.len"), "elsewhere/words.len");
  EXPECT_EQ(folder.read("elsewhere/words.len"), "nou");
  EXPECT_EQ(folder.read("analisis.bak"), "vell");      // beside the name used
  EXPECT_EQ(folder.read("analisis.len.~1~"), "vell");  // a file never read: kept as well
  EXPECT_EQ(names_in(folder.path() / "elsewhere"), std::set<std::string>{"words.len"});
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"analisis.len", "analisis.bak",
                                                            "analisis.len.~1~", "elsewhere"}));
  // A link to a file that is not there yet makes it.
  std::filesystem::create_symlink("elsewhere/new.len", "other.len");
  write_text("other.len", "primer");
  EXPECT_TRUE(std::filesystem::is_symlink("other.len"));
  EXPECT_EQ(folder.read("elsewhere/new.len"), "primer");
}

// What stands under the name instead of a file, made in the current folder.
struct not_a_file {
  const char* what;
  void (*make)(const char* name);
};

const std::vector<not_a_file> not_files = {
    {"folder", [](const char* n) { ::mkdir(n, 0755); }},
    {"fifo", [](const char* n) { ::mkfifo(n, 0644); }},
    {"device", [](const char* n) { ::symlink("/dev/zero", n); }},
    {"null device", [](const char* n) { ::symlink("/dev/null", n); }},
};

TEST(ReplaceFile, RefusesWhatIsNotARegularFile) {
  for (const not_a_file& c : not_files) {
    temp_folder folder;
    c.make("analisis.len");
    const struct stat before = stat_of("analisis.len");
    EXPECT_EQ(error_of([] { write_text("analisis.len", "nou"); }), error_code::cannot_open_file)
        << c.what;
    EXPECT_EQ(stat_of("analisis.len").st_ino, before.st_ino) << c.what;
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"analisis.len"}) << c.what;
  }
}

TEST(ReadingFiles, NothingButARegularFileIsOpenedAndNothingWaits) {
  for (const not_a_file& c : not_files) {
    temp_folder folder;
    c.make("analisis.len");
    EXPECT_EQ(error_of([] { file_reader r("analisis.len"); }), error_code::cannot_open_file)
        << c.what;
    EXPECT_EQ(error_of([] { (void)read_file_text("analisis.len"); }), error_code::cannot_open_file)
        << c.what;
    EXPECT_EQ(error_of([] { (void)file_to_read("analisis.len"); }), error_code::cannot_open_file)
        << c.what;
    EXPECT_FALSE(file_exists("analisis.len")) << c.what;
  }
}

TEST(ReadingFiles, OnlyWhatIsNotThereIsMissing) {
  temp_folder folder;
  EXPECT_FALSE(file_to_read("analisis.len"));
  std::filesystem::create_symlink("nowhere.len", "analisis.len");
  EXPECT_FALSE(file_to_read("analisis.len"));
  folder.write("nowhere.len", "");
  EXPECT_TRUE(file_to_read("analisis.len"));
  EXPECT_TRUE(file_exists("analisis.len"));
}

TEST(ReplaceFile, RemovesWhatKilledSavesLeftAndNothingElse) {
  temp_folder folder;
  folder.write("analisis.len", "vell");
  const std::vector<std::string> stale = {"analisis.len.~4242-0", "analisis.len.~1-17"};
  const std::vector<std::string> kept = {"analisis.len.~x-1", "analisis.len.~12", "altre.len.~1-1",
                                         "analisis.len.old"};
  for (const std::string& n : stale) folder.write(n, "mig");
  for (const std::string& n : kept) folder.write(n, "meu");
  write_text("analisis.len", "nou");
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({"analisis.len", "analisis.bak", "analisis.len.~1~"});
  EXPECT_EQ(names_in(folder.path()), expected);
}

TEST(FileLock, TakenTwiceInOneProcessDoesNotWaitAndGoesWithTheLast) {
  temp_folder folder;
  folder.write("analisis.len", "vell");
  {
    const file_lock outer("analisis.len");
    EXPECT_TRUE(folder.exists("analisis.len.lock"));
    write_text("analisis.len", "nou");  // takes the same lock inside
    EXPECT_TRUE(folder.exists("analisis.len.lock"));
  }
  EXPECT_EQ(folder.read("analisis.len"), "nou");
  EXPECT_EQ(names_in(folder.path()),
            (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~"}));
}

TEST(FileLock, LeftoverLockFileIsTakenOver) {
  temp_folder folder;
  folder.write("analisis.len.lock", "");  // of a program that was killed
  write_text("analisis.len", "nou");
  EXPECT_EQ(folder.read("analisis.len"), "nou");
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"analisis.len"});
}

// Every change of the folder during saves, from inotify: the name of the
// file is never moved away or deleted, only written over by a rename.
TEST(ReplaceFile, TheNameNeverGoesMissing) {
  temp_folder folder;
  folder.write("analisis.len", "0");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(),
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CREATE),
            0);
  for (int i = 1; i <= 20; ++i) write_text("analisis.len", std::to_string(i));
  std::vector<std::string> gone, arrived;
  alignas(inotify_event) char events[1 << 16];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      const std::string name = e->len > 0 ? e->name : "";
      if (name == "analisis.len" && (e->mask & (IN_MOVED_FROM | IN_DELETE))) gone.push_back(name);
      if (name == "analisis.len" && (e->mask & IN_MOVED_TO)) arrived.push_back(name);
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_TRUE(gone.empty()) << gone.size() << " times moved away or deleted";
  EXPECT_EQ(arrived.size(), 20u);
  EXPECT_EQ(folder.read("analisis.len"), "20");
  EXPECT_EQ(folder.read("analisis.bak"), "19");
}

}  // namespace
}  // namespace zv
