// The save command through the main menu: the lexicon in "analisis.len",
// the previous file in "analisis.bak", nothing shown, no file left over.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screens/file_command_run.h"

namespace zv::testing {
namespace {

using wc = word_class;

const std::string old_file = "sust(\"vell\")\nadj(\"antic\")\n";  // bare line feeds
const std::string older_file = "verb(\"era\")\r\n";

std::set<std::string> folder_files(const temp_folder& f) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(f.path()))
    names.insert(entry.path().filename().string());
  return names;
}

struct save_case {
  const char* name;
  std::optional<std::string> len, bak;  // before the save
  std::vector<std::pair<wc, std::string>> words;
  std::string new_len;
  std::optional<std::string> new_bak;
  // "analisis.len.~1~": a file that the session had not loaded is kept.
  std::optional<std::string> kept;
};

void PrintTo(const save_case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::pair<wc, std::string>> some_words = {
    {wc::verb, "agafa"}, {wc::sust, "avi"}, {wc::sust, "diu \"hola\""}, {wc::adv, "ara"}};
// Tables in class order, each in the order of adding.
const std::string some_words_file =
    "sust(\"avi\")\r\nsust(\"diu \\\"hola\\\"\")\r\nadv(\"ara\")\r\nverb(\"agafa\")\r\n";

const std::vector<save_case> save_cases = {
    {"BackupReplaced", old_file, older_file, some_words, some_words_file, old_file, old_file},
    {"FirstBackupMadeFromTheFile", old_file, std::nullopt, some_words, some_words_file, old_file,
     old_file},
    {"NoFileYetMeansNoBackup", std::nullopt, std::nullopt, some_words, some_words_file,
     std::nullopt, std::nullopt},
    {"NoFileKeepsTheOlderBackup", std::nullopt, older_file, some_words, some_words_file, older_file,
     std::nullopt},
    {"EmptyLexiconGivesAnEmptyFile", old_file, older_file, {}, "", old_file, old_file},
};

class save_command_test : public file_command_run,
                          public ::testing::WithParamInterface<save_case> {};

TEST_P(save_command_test, WritesTheLexiconAndKeepsTheOldFile) {
  const save_case& c = GetParam();
  if (c.len) folder.write("analisis.len", *c.len);
  if (c.bak) folder.write("analisis.bak", *c.bak);
  for (const auto& [cls, word] : c.words) lex().add_fact(cls, word);
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), c.new_len);
  if (c.new_bak) {
    EXPECT_EQ(folder.read("analisis.bak"), *c.new_bak);
  }
  std::set<std::string> expected = {"analisis.len"};
  if (c.new_bak) expected.insert("analisis.bak");
  if (c.kept) {
    EXPECT_EQ(folder.read("analisis.len.~1~"), *c.kept);
    expected.insert("analisis.len.~1~");
  }
  EXPECT_EQ(folder_files(folder), expected);
  // Nothing is shown and no key awaited: the menu comes back as it was.
  EXPECT_EQ(waits.front(), waits.back());
  EXPECT_EQ(lex().total_size(), c.words.size());
}

INSTANTIATE_TEST_SUITE_P(Folders, save_command_test, ::testing::ValuesIn(save_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(save_command_test, SavedLexiconLoadsBackTheSame) {
  for (const auto& [cls, word] : some_words) lex().add_fact(cls, word);
  lex().add_fact(wc::prepos, "a\\b\nc");
  lex().add_fact(wc::art, "");
  choose(save_item);
  choose(erase_item);
  choose(load_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(table(lex(), wc::sust), (std::vector<std::string>{"avi", "diu \"hola\""}));
  EXPECT_EQ(table(lex(), wc::prepos), (std::vector<std::string>{"a\\b\nc"}));
  EXPECT_EQ(table(lex(), wc::art), (std::vector<std::string>{""}));
  EXPECT_EQ(lex().total_size(), 6u);
}

TEST_F(save_command_test, EachSaveKeepsOnlyTheFileBeforeIt) {
  folder.write("analisis.len", old_file);
  lex().add_fact(wc::sust, "u");
  choose(save_item);
  choose(load_item);  // the lexicon now holds "u" twice
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"u\")\r\nsust(\"u\")\r\n");
  EXPECT_EQ(folder.read("analisis.bak"), "sust(\"u\")\r\n");
  // The file there before the first save was never loaded.
  EXPECT_EQ(folder.read("analisis.len.~1~"), old_file);
  EXPECT_EQ(folder_files(folder),
            (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~"}));
}

// Gravar twice before anything was loaded: the first save empties the file
// and keeps the shipped lexicon as the backup; the second writes the same
// empty file again, so it changes nothing and the backup stays.
TEST_F(save_command_test, SavingTheSameTwiceKeepsTheBackup) {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/data/analisis.len", std::ios::binary);
  const std::string shipped{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(shipped.size(), 1000u);
  folder.write("analisis.len", shipped);
  choose(save_item);
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "");
  EXPECT_EQ(folder.read("analisis.bak"), shipped);
  EXPECT_EQ(folder.read("analisis.len.~1~"), shipped);
  EXPECT_EQ(folder_files(folder),
            (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~"}));
}

}  // namespace
}  // namespace zv::testing
