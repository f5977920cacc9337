// The interactive program when memory runs out, under a limit on its
// address space in a forked child: Carregar shows its load-error box with
// error 1004 and goes back to the menu; anywhere else the red error box of
// error 1004 ends the program, as any other error does, instead of an
// abort.
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "screens/file_command_run.h"
#include "support/address_space.h"
#include "support/forked_child.h"

namespace zv::testing {
namespace {

// A lexicon file of about `bytes` bytes, far more than the room the
// program is given above what it uses.
std::string large_lexicon(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  for (int i = 0; text.size() < bytes; ++i)
    text += std::string(i % 2 ? "adj" : "sust") + "(\"paraula" + std::to_string(i) + "\")\r\n";
  return text;
}

constexpr std::size_t room = std::size_t{12} << 20;

struct limited_run {
  bool answered = false;
  bool threw = false;  // an exception left the program
  bool ended = false;  // the program ended (else it waits at the menu)
  int status = -1, error = -1;
  char box[3][box_columns + 1] = {};  // message box rows 0-2 at the second key wait
  bool menu_after = false;            // the main menu at the last key wait
  bool red_report = false;            // the error box's text at the last key wait
  int beeps = 0;
};

class out_of_memory_screen : public file_command_run {
 protected:
  // Runs the keys given with the memory limited, and brings back what
  // showed.
  limited_run run_limited() {
    return run_in_forked_child<limited_run>(
        [this](limited_run& out) {
          if (!limit_address_space_to_more_than_in_use(room)) return;
          try {
            const auto result = run.run();
            out.ended = result.has_value();
            if (result) {
              out.status = result->status;
              out.error = result->error_number;
            }
          } catch (...) {
            out.threw = true;
          }
          if (waits.size() >= 2)
            for (int r = 0; r < 3; ++r)
              std::memcpy(out.box[r], box_row(waits[1], r).c_str(), box_columns);
          if (!waits.empty()) {
            const screen& last = waits.back();
            out.menu_after = menu_shown(last);
            for (int row = 0; row < 25; ++row)
              out.red_report = out.red_report ||
                               row_text(last, row, 0, 80)
                                       .find(utf8_to_cp437("Error 1004: memòria insuficient")) !=
                                   std::string::npos;
          }
          out.beeps = keys().beeps();
          out.answered = true;
        },
        std::chrono::seconds(120));
  }
};

TEST_F(out_of_memory_screen, LoadReportsItAndGoesBackToTheMenu) {
  ZV_SKIP_UNDER_SANITIZERS();
  folder.write("analisis.len", large_lexicon(std::size_t{40} << 20));
  choose(load_item);
  keys().key('x');  // the key the report waits for
  const limited_run got = run_limited();
  ASSERT_TRUE(got.answered);
  EXPECT_FALSE(got.threw);
  EXPECT_FALSE(got.ended);  // waiting at the menu for the keys that ran out
  EXPECT_EQ(std::string(got.box[0]), box_line("      VOCABULARI NO CARREGAT"));
  EXPECT_EQ(std::string(got.box[1]), box_line("      Error 1004: memòria insuficient"));
  EXPECT_EQ(std::string(got.box[2]), box_line(" Prémer qualsevol tecla"));
  EXPECT_TRUE(got.menu_after);
  EXPECT_EQ(got.beeps, 1);
}

// Editar reads the whole file as text first: out of memory there is no
// load error, and ends the program with its report.
TEST_F(out_of_memory_screen, ElsewhereEndsWithTheErrorReport) {
  ZV_SKIP_UNDER_SANITIZERS();
  folder.write("analisis.len", large_lexicon(std::size_t{40} << 20));
  choose(edit_item);
  keys().key('x');  // the key the error report waits for
  const limited_run got = run_limited();
  ASSERT_TRUE(got.answered);
  EXPECT_FALSE(got.threw);
  EXPECT_TRUE(got.ended);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.error, 1004);
  EXPECT_TRUE(got.red_report);
}

}  // namespace
}  // namespace zv::testing
