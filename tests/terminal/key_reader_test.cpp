// Decoding of PC key codes into keys.
#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include "terminal/pc_keys.h"
#include "terminal/scripted_terminal.h"

namespace zv {
namespace {

using kind = key::kind;

// One code and the key it stands for. The character table uses the same type, with a character
// code in scan.
struct scan_case {
  int scan;
  key expected;
};

// Function keys come in runs: 59 to 69 give the scan code less 58, and 84 to 103 the scan code
// less 73, so 69 and 84 are both key 11, and 103 is key 30. Codes outside the table, such as 104,
// give otherspec and do not fail.
TEST(KeyReader, ScanCodesDecodeByTheTable) {
  const scan_case cases[] = {
      {15, key::of(kind::btab)},
      {71, key::of(kind::home)},
      {72, key::of(kind::up)},
      {73, key::of(kind::pgup)},
      {75, key::of(kind::left)},
      {77, key::of(kind::right)},
      {79, key::of(kind::end)},
      {80, key::of(kind::down)},
      {81, key::of(kind::pgdn)},
      {82, key::of(kind::ins)},
      {83, key::of(kind::del)},
      {115, key::of(kind::ctrlleft)},
      {116, key::of(kind::ctrlright)},
      {117, key::of(kind::ctrlend)},
      {118, key::of(kind::ctrlpgdn)},
      {119, key::of(kind::ctrlhome)},
      {132, key::of(kind::ctrlpgup)},
      {59, key::fkey(1)},
      {68, key::fkey(10)},
      {69, key::fkey(11)},
      {84, key::fkey(11)},
      {93, key::fkey(20)},
      {94, key::fkey(21)},
      {103, key::fkey(30)},
      {104, key::of(kind::otherspec)},
      {113, key::of(kind::otherspec)},
      {25, key::of(kind::otherspec)},
      {0, key::of(kind::otherspec)},
      {26, key::of(kind::otherspec)},
      {255, key::of(kind::otherspec)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_scan_code(static_cast<uint8_t>(c.scan)), c.expected) << "scan " << c.scan;
}

// Only some control codes have a kind of their own; others, such as 10 and 19, stay plain
// characters, as do codes above 127.
TEST(KeyReader, CharactersDecodeByTheTable) {
  const scan_case cases[] = {
      {13, key::of(kind::cr)},      {27, key::of(kind::esc)},   {3, key::of(kind::break_)},
      {9, key::of(kind::tab)},      {8, key::of(kind::bdel)},   {127, key::of(kind::ctrlbdel)},
      {' ', key::character(' ')},   {'7', key::character('7')}, {'a', key::character('a')},
      {0x82, key::character(0x82)}, {19, key::character(19)},   {10, key::character(10)},
      {0xFA, key::character(0xFA)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_character(static_cast<uint8_t>(c.scan)), c.expected) << "code " << c.scan;
}

TEST(KeyReader, ReadsWholeKeysAndFailsOnCtrlZ) {
  scripted_terminal term;
  console con(term);
  // Six keys in one queue. The first 26 follows a 0 and is a scan code; the later Ctrl-Z stands
  // alone and makes read_key fail, yet the Enter after it can still be read.
  term.extended(pc::scan::f(10)).key(0).key(26).key('x').key(pc::ctrl_z).key(13);
  EXPECT_EQ(read_key(con), key::fkey(10));
  // A 0 is never a character: the code after it is a scan code, even 26.
  EXPECT_EQ(read_key(con), key::of(kind::otherspec));
  EXPECT_EQ(read_key(con), key::character('x'));
  EXPECT_EQ(read_key(con), std::nullopt);
  EXPECT_EQ(read_key(con), key::of(kind::cr));
}

}  // namespace
}  // namespace zv
