// A new file of a folder replaces whatever file stood under its name, as
// often as it is written again, and leaves a folder under the name alone:
// the commit fails and nothing else is left in the folder.
#include "base/new_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/errors.h"
#include "support/temp_folder.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::temp_folder;

void written(new_file_folder& folder, const std::string& name, const std::string& bytes) {
  new_file f(folder, name);
  f.write(bytes);
  f.commit();
}

TEST(NewFile, ReplacesTheFileUnderItsNameEachTimeItIsWrittenAgain) {
  temp_folder t;
  fs::create_directory("out");
  new_file_folder folder("out");
  for (const std::string bytes : {"first\n", "second, longer\n", "", "third\n"}) {
    written(folder, "1.svg", bytes);
    written(folder, "2.svg", bytes + bytes);
    EXPECT_EQ(t.read("out/1.svg"), bytes);
    EXPECT_EQ(t.read("out/2.svg"), bytes + bytes);
    EXPECT_EQ(names_in("out"), (std::set<std::string>{"1.svg", "2.svg"}));
  }
  // A file that has another name too keeps its bytes under that one.
  fs::create_hard_link("out/1.svg", "kept.svg");
  written(folder, "1.svg", "new\n");
  EXPECT_EQ(t.read("kept.svg"), "third\n");
  EXPECT_EQ(t.read("out/1.svg"), "new\n");
  EXPECT_EQ(names_in("out"), (std::set<std::string>{"1.svg", "2.svg"}));
}

TEST(NewFile, AFolderUnderTheNameStaysAndTheCommitFails) {
  temp_folder t;
  fs::create_directories("out/1.svg");
  t.write("out/1.svg/inside", "kept\n");
  new_file_folder folder("out");
  {
    new_file f(folder, "1.svg");
    f.write("picture\n");
    try {
      f.commit();
      ADD_FAILURE() << "the commit succeeded";
    } catch (const runtime_error& e) {
      EXPECT_EQ(e.number(), error_code::cannot_rename_file);
    }
  }
  EXPECT_TRUE(fs::is_directory("out/1.svg"));
  EXPECT_EQ(t.read("out/1.svg/inside"), "kept\n");
  EXPECT_EQ(names_in("out"), (std::set<std::string>{"1.svg"}));
  written(folder, "2.svg", "next\n");
  EXPECT_EQ(names_in("out"), (std::set<std::string>{"1.svg", "2.svg"}));
}

}  // namespace
}  // namespace zv
