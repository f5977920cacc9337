// `zorvalen init`: the starter files copied into a new working folder, and
// nothing overwritten in one that has them already.
#include "cli/init_cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "service/starter_files.h"
#include "support/command_call.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

using testing::command_result;

// Runs the init command inside the test process, in a temporary working folder, and compares the
// files it leaves with those in the source tree's data folder. Each test sets up its folder before
// the call, since what is already there decides between copied and kept. The last test calls the
// search for the starter folder directly, without the command.
command_result init(const std::vector<std::string>& args) {
  return testing::call_command([&](cli_io& io) { return init_command(args, io); });
}

// Reads in binary, so that line ends are compared as they are. A file that cannot be opened gives
// an empty string, not an error.
std::string shipped(const char* name) {
  std::ifstream in(fs::path(ZV_SOURCE_DIR) / "data" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Init, CopiesTheThreeStarterFilesIntoAnEmptyFolder) {
  testing::temp_folder folder;
  // No argument means the working folder, which the output writes as "./".
  const command_result r = init({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "copied ./analisis.len\ncopied ./analisis.hlp\ncopied ./analisis.tut\n");
  for (const char* name : starter_file_names) EXPECT_EQ(folder.read(name), shipped(name)) << name;
  // A folder that does not exist yet is made.
  const command_result deeper = init({"new/work"});
  EXPECT_EQ(deeper.status, 0) << deeper.err;
  EXPECT_EQ(folder.read("new/work/analisis.tut"), shipped("analisis.tut"));
}

TEST(Init, OverwritesNothingInAFolderThatHoldsAChangedLexicon) {
  testing::temp_folder folder;
  fs::create_directories("work");
  // One fact is enough to differ from the shipped lexicon, so an overwrite would show.
  folder.write("work/analisis.len", "sust(\"gat\")\r\n");
  const command_result r = init({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The choice is made file by file: one kept file does not stop the other two, and keeping is no
  // failure.
  EXPECT_EQ(r.out,
            "kept work/analisis.len (already there)\ncopied work/analisis.hlp\n"
            "copied work/analisis.tut\n");
  EXPECT_EQ(folder.read("work/analisis.len"), "sust(\"gat\")\r\n");
  EXPECT_EQ(folder.read("work/analisis.hlp"), shipped("analisis.hlp"));
  // Run again, it keeps all three.
  folder.write("work/analisis.hlp", "my help");
  const command_result again = init({"work"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out.find("copied"), std::string::npos) << again.out;
  EXPECT_EQ(folder.read("work/analisis.hlp"), "my help");
  // Nothing was replaced, so no backup may appear either.
  EXPECT_FALSE(folder.exists("work/analisis.bak"));
}

TEST(Init, AFolderThatCannotBeMadeExitsWithTwo) {
  testing::temp_folder folder;
  // A regular file stands where a parent folder is needed, so making the folder fails whatever
  // rights the user has.
  folder.write("file", "x");
  const command_result r = init({"file/work"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err, "");
}

TEST(StarterFiles, FoundBesideAnInstalledProgramsBinFolder) {
  testing::temp_folder folder;
  fs::create_directories("share/zorvalen");
  fs::create_directories("bin");
  for (const char* name : starter_file_names)
    folder.write(std::string("share/zorvalen/") + name, "x");
  // An empty file will do: the program's path is what counts, and it is not run.
  folder.write("bin/zorvalen", "");
  // The temporary folder may be reached through a symbolic link, so the expected path is resolved
  // before comparing.
  EXPECT_EQ(starter_folder_of(folder.path() / "bin" / "zorvalen"),
            fs::weakly_canonical(folder.path()) / "share" / "zorvalen");
  // Without one of the three, the folder does not serve.
  fs::remove(folder.path() / "share/zorvalen/analisis.tut");
  EXPECT_EQ(starter_folder_of(folder.path() / "bin" / "zorvalen"), std::nullopt);
}

}  // namespace
}  // namespace zv
