// Sequences of keys that used to lose a saved lexicon: a save before any
// load, a save after another program changed the file, a save after an
// erase, a save after a load that stopped at a bad line. Whatever the
// order, each version of "analisis.len" stays in some file of the folder,
// as a numbered backup "analisis.len.~N~" where the session never had it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screens/file_command_run.h"
#include "support/program_process.h"
#include "terminal/pc_keys.h"

namespace zv::testing {
namespace {

using namespace std::chrono_literals;
using wc = word_class;

constexpr int entry_item = 5;
constexpr uint8_t down_scan = 80;

std::string shipped_lexicon() {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/data/analisis.len", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string small_lexicon = "sust(\"gat\")\r\nart(\"el\")\r\nverb(\"menja\")\r\n";

class lost_versions_test : public file_command_run {
 protected:
  // "  Actualitzar ", "Substantius", the word, and Esc back to the menu.
  void add_noun(const std::string& word) {
    choose(entry_item);
    keys().extended(down_scan).key(enter_key);
    keys().type(word).key(enter_key);
    keys().key(escape_key);
  }
  std::set<std::string> files() const { return names_in(folder.path()); }
};

TEST_F(lost_versions_test, SaveBeforeLoadKeepsTheShippedLexicon) {
  const std::string shipped = shipped_lexicon();
  ASSERT_GT(shipped.size(), 1000u);
  folder.write("analisis.len", shipped);
  choose(save_item);
  add_noun("gos");
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"gos\")\r\n");
  EXPECT_EQ(folder.read("analisis.len.~1~"), shipped);
  // The empty file of the first save did not replace the backup.
  EXPECT_EQ(folder.read("analisis.bak"), shipped);
  EXPECT_EQ(files(), (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~"}));
}

// The next number is one more than the highest there, gaps and other
// names left alone.
TEST_F(lost_versions_test, NumberedBackupTakesTheNextNumber) {
  folder.write("analisis.len", small_lexicon);
  for (const char* other : {"analisis.len.~1~", "analisis.len.~7~", "analisis.len.~x~",
                            "analisis.len.~12", "altre.len.~9~"})
    folder.write(other, "meu");
  lex().add_fact(wc::sust, "gos");
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len.~8~"), small_lexicon);
  for (const char* other : {"analisis.len.~1~", "analisis.len.~7~", "analisis.len.~x~",
                            "analisis.len.~12", "altre.len.~9~"})
    EXPECT_EQ(folder.read(other), "meu") << other;
  EXPECT_EQ(files().size(), 8u);
}

// Carregar; meanwhile a real import adds words to the file; then a word
// and Gravar, twice: the imported words outlive both saves.
TEST_F(lost_versions_test, WordsImportedMeanwhileSurviveLaterSaves) {
  folder.write("analisis.len", small_lexicon);
  std::ofstream(folder.path() / "stream", std::ios::binary) << "^ratolí/ratolí<n><m><sg>$\n";
  bool imported = false;
  keys().on_wait = [&](const screen& s) {
    waits.push_back(s);
    if (imported || lex().total_size() == 0) return;
    imported = true;
    const process_outcome r = run_process(
        {{"import-apertium"}, process_setup::input::file, (folder.path() / "stream").string()},
        60s);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  choose(load_item);
  add_noun("gos");
  choose(save_item);
  add_noun("peix");
  choose(save_item);
  EXPECT_FALSE(run.run());
  ASSERT_TRUE(imported);
  const std::string with_import =
      "sust(\"gat\")\r\nsust(\"ratol\xa1\")\r\nart(\"el\")\r\nverb(\"menja\")\r\n";
  EXPECT_EQ(folder.read("analisis.len.~1~"), with_import);
  EXPECT_EQ(
      folder.read("analisis.len"),
      "sust(\"gat\")\r\nsust(\"gos\")\r\nsust(\"peix\")\r\nart(\"el\")\r\nverb(\"menja\")\r\n");
  EXPECT_EQ(files(),
            (std::set<std::string>{"analisis.len", "analisis.bak", "analisis.len.~1~", "stream"}));
}

// Carregar, Esborrar, Gravar (an empty file), a word, Gravar: the backup
// still holds the lexicon that was loaded.
TEST_F(lost_versions_test, EmptySaveDoesNotReplaceTheBackup) {
  folder.write("analisis.len", small_lexicon);
  choose(load_item);
  choose(erase_item);
  choose(save_item);
  add_noun("gos");
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"gos\")\r\n");
  EXPECT_EQ(folder.read("analisis.bak"), small_lexicon);
  EXPECT_EQ(files(), (std::set<std::string>{"analisis.len", "analisis.bak"}));
}

// A load that stopped at a bad line holds only the words before it: the
// file keeps its own name at the save.
TEST_F(lost_versions_test, SaveAfterAStoppedLoadKeepsTheWholeFile) {
  const std::string bad = "sust(\"gat\")\r\nsust(\"x\"junk\r\nverb(\"menja\")\r\n";
  folder.write("analisis.len", bad);
  choose(load_item);
  keys().key('x');  // the load error's report
  add_noun("gos");
  choose(save_item);
  add_noun("peix");
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"gat\")\r\nsust(\"gos\")\r\nsust(\"peix\")\r\n");
  EXPECT_EQ(folder.read("analisis.len.~1~"), bad);
}

// Text after a fact is ignored by the load and not written by the save:
// the file as it was stays as a numbered backup.
TEST_F(lost_versions_test, TextAfterAFactSurvivesTheSave) {
  const std::string commented = "sust(\"gat\") % el gat\r\nverb(\"a\")verb(\"b\")\r\n";
  folder.write("analisis.len", commented);
  choose(load_item);
  add_noun("gos");
  choose(save_item);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"), "sust(\"gat\")\r\nsust(\"gos\")\r\nverb(\"a\")\r\n");
  EXPECT_EQ(folder.read("analisis.len.~1~"), commented);
}

// A session that loaded the file, or edited it, saves over it without a
// numbered backup: the usual work leaves the folder as it always was.
TEST_F(lost_versions_test, LoadedOrEditedFileNeedsNoNumberedBackup) {
  folder.write("analisis.len", small_lexicon);
  choose(load_item);
  add_noun("gos");
  choose(save_item);
  choose(edit_item);
  keys().type("adj(\"bo\")").key(enter_key).extended(pc::scan::f(10)).key('s');
  EXPECT_FALSE(run.run());
  EXPECT_EQ(folder.read("analisis.len"),
            "adj(\"bo\")\r\nsust(\"gat\")\r\nsust(\"gos\")\r\nart(\"el\")\r\nverb(\"menja\")\r\n");
  EXPECT_EQ(files(), (std::set<std::string>{"analisis.len", "analisis.bak"}));
}

// The words of a file's text, one per line.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Random sequences of Carregar, Actualitzar and Gravar from the shipped
// lexicon, never loaded first: every line that "analisis.len" ever held
// is, at the end, in some file of the folder.
TEST(LostVersionsRandomKeys, NoSavedLineIsLost) {
  const std::string shipped = shipped_lexicon();
  for (unsigned seed = 1; seed <= 40; ++seed) {
    temp_folder folder;
    folder.write("analisis.len", shipped);
    program_run run;
    std::set<std::string> ever_saved = lines_of(shipped);
    run.keys().on_wait = [&](const screen&) {
      if (folder.exists("analisis.len")) {
        const std::set<std::string> now = lines_of(folder.read("analisis.len"));
        ever_saved.insert(now.begin(), now.end());
      }
    };
    std::mt19937 random(seed);
    int words = 0;
    const auto choose = [&run](int item) {
      for (int i = 2; i < item; ++i) run.keys().extended(down_scan);
      run.keys().key(enter_key);
    };
    for (int step = 0; step < 10; ++step) {
      switch (random() % 3) {
        case 0:
          choose(load_item);
          break;
        case 1:
          choose(entry_item);
          run.keys().extended(down_scan).key(enter_key);
          run.keys().type("w" + std::to_string(++words)).key(enter_key).key(escape_key);
          break;
        default:
          choose(save_item);
          break;
      }
    }
    EXPECT_FALSE(run.run()) << seed;
    std::set<std::string> on_disk;
    for (const std::string& name : names_in(folder.path())) {
      const std::set<std::string> kept = lines_of(folder.read(name));
      on_disk.insert(kept.begin(), kept.end());
    }
    for (const std::string& line : ever_saved)
      EXPECT_TRUE(on_disk.count(line)) << "seed " << seed << ": lost " << line;
  }
}

}  // namespace
}  // namespace zv::testing
