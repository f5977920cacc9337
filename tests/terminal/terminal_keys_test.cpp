// What terminal keys become: ncurses key codes, terminfo names, byte
// sequences and typed characters, through the PC codes, to decoded keys.
#include "terminal/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_reader.h"
#include "terminal/ncurses_terminal.h"

namespace zv {
namespace {

using kind = key::kind;

// The key that the key reader makes of a keystroke's PC codes.
key decoded(pc_key k) {
  // An extended key is judged by its scan code alone and any other by its character code, matching
  // codes(), which gives 0 and the scan code or a single byte.
  return k.is_extended() ? decode_scan_code(k.scan) : decode_character(k.code);
}

// Joins the codes as decimal numbers, so {0, 59} becomes "0 59" and a failed comparison prints
// something readable.
std::string shown(const std::vector<uint8_t>& codes) {
  std::string out;
  for (const uint8_t c : codes) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}

// One row checks two steps: the ncurses code must find a binding whose key gives codes, and
// decoding that same key must give expected.
struct code_case {
  int ncurses_code;
  const char* what;
  std::vector<uint8_t> codes;
  key expected;
};

TEST(TerminalKeys, FixedNcursesCodesGiveThePcCodes) {
  // Function keys are numbered in two ways here. The ncurses codes count twelve to a modifier, so
  // Ctrl-F1 is KEY_F(25), or 2 * 12 + 1; the decoded keys count ten, so it is fkey(21), or 2 * 10
  // + 1. F11, F12 and the Alt function keys have no place in the second count and decode to
  // otherspec. Some modified keys share codes with simpler ones: Ctrl-Shift-F1 gives the codes of
  // Ctrl-F1, and Shift-Left those of Left.
  const code_case cases[] = {
      {KEY_F(1), "F1", {0, 59}, key::fkey(1)},
      {KEY_F(10), "F10", {0, 68}, key::fkey(10)},
      {KEY_F(13), "Shift-F1", {0, 84}, key::fkey(11)},
      {KEY_F(22), "Shift-F10", {0, 93}, key::fkey(20)},
      {KEY_F(25), "Ctrl-F1", {0, 94}, key::fkey(21)},
      {KEY_F(34), "Ctrl-F10", {0, 103}, key::fkey(30)},
      {KEY_F(37), "Ctrl-Shift-F1", {0, 94}, key::fkey(21)},
      {KEY_F(49), "Alt-F1", {0, 104}, key::of(kind::otherspec)},
      {KEY_F(58), "Alt-F10", {0, 113}, key::of(kind::otherspec)},
      {KEY_F(11), "F11", {0, 133}, key::of(kind::otherspec)},
      {KEY_F(24), "Shift-F12", {0, 136}, key::of(kind::otherspec)},
      {KEY_UP, "Up", {0, 72}, key::of(kind::up)},
      {KEY_DOWN, "Down", {0, 80}, key::of(kind::down)},
      {KEY_LEFT, "Left", {0, 75}, key::of(kind::left)},
      {KEY_RIGHT, "Right", {0, 77}, key::of(kind::right)},
      {KEY_HOME, "Home", {0, 71}, key::of(kind::home)},
      {KEY_END, "End", {0, 79}, key::of(kind::end)},
      {KEY_PPAGE, "PgUp", {0, 73}, key::of(kind::pgup)},
      {KEY_NPAGE, "PgDn", {0, 81}, key::of(kind::pgdn)},
      {KEY_IC, "Ins", {0, 82}, key::of(kind::ins)},
      {KEY_DC, "Del", {0, 83}, key::of(kind::del)},
      {KEY_SLEFT, "Shift-Left", {0, 75}, key::of(kind::left)},
      {KEY_SR, "Shift-Up", {0, 72}, key::of(kind::up)},
      {KEY_SNEXT, "Shift-PgDn", {0, 81}, key::of(kind::pgdn)},
      {KEY_BTAB, "Shift-Tab", {0, 15}, key::of(kind::btab)},
      {KEY_BACKSPACE, "Backspace", {8}, key::of(kind::bdel)},
      {KEY_ENTER, "keypad Enter", {13}, key::of(kind::cr)},
      {KEY_A1, "keypad Home", {0, 71}, key::of(kind::home)},
      {KEY_B2, "keypad centre", {0, 76}, key::of(kind::otherspec)},
  };
  for (const auto& c : cases) {
    const key_binding* b = binding_for_code(c.ncurses_code);
    // Fatal, because b is dereferenced below; the first missing binding therefore ends the test
    // and the later rows go unchecked.
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_EQ(shown(b->key.codes()), shown(c.codes)) << c.what;
    EXPECT_EQ(decoded(b->key), c.expected) << c.what;
  }
}

// Here the binding is found by its terminfo name, and the xterm sequence must be among those it
// lists.
struct name_case {
  const char* capability;
  const char* xterm_sequence;
  std::vector<uint8_t> codes;
  key expected;
};

TEST(TerminalKeys, TerminfoNamesAndXtermSequencesGiveThePcCodes) {
  // In the xterm sequences the number after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4
  // for Ctrl. So "1;5D" is Ctrl-Left, "1;6D" is Ctrl-Shift-Left, which shares scan code 115 with
  // it, and "1;7H" is Ctrl-Alt-Home, which has no PC code of its own and gets unnamed_scan.
  const name_case cases[] = {
      {"kLFT5", "\033[1;5D", {0, 115}, key::of(kind::ctrlleft)},
      {"kRIT5", "\033[1;5C", {0, 116}, key::of(kind::ctrlright)},
      {"kHOM5", "\033[1;5H", {0, 119}, key::of(kind::ctrlhome)},
      {"kEND5", "\033[1;5F", {0, 117}, key::of(kind::ctrlend)},
      {"kPRV5", "\033[5;5~", {0, 132}, key::of(kind::ctrlpgup)},
      {"kNXT5", "\033[6;5~", {0, 118}, key::of(kind::ctrlpgdn)},
      {"kUP5", "\033[1;5A", {0, 141}, key::of(kind::otherspec)},
      {"kDN5", "\033[1;5B", {0, 145}, key::of(kind::otherspec)},
      {"kDC5", "\033[3;5~", {0, 147}, key::of(kind::otherspec)},
      {"kLFT6", "\033[1;6D", {0, 115}, key::of(kind::ctrlleft)},
      {"kLFT3", "\033[1;3D", {0, 155}, key::of(kind::otherspec)},
      {"kHOM7", "\033[1;7H", {0, unnamed_scan}, key::of(kind::otherspec)},
      {"kLFT", "\033[1;2D", {0, 75}, key::of(kind::left)},
      {"kf1", "\033OP", {0, 59}, key::fkey(1)},
      {"kf5", "\033[15~", {0, 63}, key::fkey(5)},
      {"kf10", "\033[21~", {0, 68}, key::fkey(10)},
      {"kf13", "\033[1;2P", {0, 84}, key::fkey(11)},
      {"kf22", "\033[21;2~", {0, 93}, key::fkey(20)},
      {"kf25", "\033[1;5P", {0, 94}, key::fkey(21)},
      {"kf34", "\033[21;5~", {0, 103}, key::fkey(30)},
      {"kf49", "\033[1;3P", {0, 104}, key::of(kind::otherspec)},
      {"kcbt", "\033[Z", {0, 15}, key::of(kind::btab)},
      {"khome", "\033[1~", {0, 71}, key::of(kind::home)},
      {"kend", "\033[4~", {0, 79}, key::of(kind::end)},
  };
  for (const auto& c : cases) {
    const key_binding* b = binding_for_capability(c.capability);
    ASSERT_NE(b, nullptr) << c.capability;
    // A binding may hold several sequences for one key, so this looks for membership and leaves
    // their order and number open.
    EXPECT_NE(std::find(b->sequences.begin(), b->sequences.end(), c.xterm_sequence),
              b->sequences.end())
        << c.capability;
    EXPECT_EQ(shown(b->key.codes()), shown(c.codes)) << c.capability;
    EXPECT_EQ(decoded(b->key), c.expected) << c.capability;
  }
}

TEST(TerminalKeys, NoSequenceOrNameIsBoundTwice) {
  // Maps each sequence to the capability that claimed it first, for the failure message.
  std::map<std::string, std::string> owner;
  std::map<std::string, int> names;
  for (const auto& b : key_bindings()) {
    // operator[] starts a new name at 0, so the first sight of it gives 1 and a repeat gives 2.
    EXPECT_EQ(++names[b.capability], 1) << b.capability;
    for (const auto& seq : b.sequences) {
      // On a duplicate, emplace leaves the map as it was and returns the existing entry, so
      // at->second names the earlier owner.
      const auto [at, fresh] = owner.emplace(seq, b.capability);
      EXPECT_TRUE(fresh) << "sequence of " << b.capability << " also bound to " << at->second;
    }
  }
}

struct character_case {
  char32_t typed;
  const char* what;
  std::optional<std::vector<uint8_t>> codes;  // nullopt: dropped
  // Set in exactly the rows that set codes, because the test dereferences both once a character is
  // known to give a key.
  std::optional<key> expected;
};

TEST(TerminalKeys, TypedCharactersGiveThePcCodes) {
  // Ctrl-@ gives 0 and 3 because a 0 on its own would announce a scan code. The typed values are
  // Unicode, not code page 437: U+0085 is a control character and is dropped, although byte 0x85
  // is the code for à. The pictures that code page 437 draws for control bytes are dropped too;
  // otherwise a typed ♪ would arrive as byte 13 and act as Enter.
  const character_case cases[] = {
      {0x7F, "Backspace as 0x7F", std::vector<uint8_t>{8}, key::of(kind::bdel)},
      {0x08, "Ctrl-H", std::vector<uint8_t>{8}, key::of(kind::bdel)},
      {0x0D, "Enter, Ctrl-M", std::vector<uint8_t>{13}, key::of(kind::cr)},
      {0x1B, "Esc, Ctrl-[", std::vector<uint8_t>{27}, key::of(kind::esc)},
      {0x09, "Tab, Ctrl-I", std::vector<uint8_t>{9}, key::of(kind::tab)},
      {0x03, "Ctrl-C", std::vector<uint8_t>{3}, key::of(kind::break_)},
      {0x1A, "Ctrl-Z", std::vector<uint8_t>{26}, key::character(26)},
      {0x13, "Ctrl-S", std::vector<uint8_t>{19}, key::character(19)},
      {0x11, "Ctrl-Q", std::vector<uint8_t>{17}, key::character(17)},
      {0x00, "Ctrl-@", std::vector<uint8_t>{0, 3}, key::of(kind::otherspec)},
      {U'a', "a", std::vector<uint8_t>{'a'}, key::character('a')},
      {U' ', "blank", std::vector<uint8_t>{' '}, key::character(' ')},
      {U'é', "é", std::vector<uint8_t>{0x82}, key::character(0x82)},
      {U'à', "à", std::vector<uint8_t>{0x85}, key::character(0x85)},
      {U'ç', "ç", std::vector<uint8_t>{0x87}, key::character(0x87)},
      {U'Ç', "Ç", std::vector<uint8_t>{0x80}, key::character(0x80)},
      {U'·', "middle dot", std::vector<uint8_t>{0xFA}, key::character(0xFA)},
      {U'ñ', "ñ", std::vector<uint8_t>{0xA4}, key::character(0xA4)},
      {U'ï', "ï", std::vector<uint8_t>{0x8B}, key::character(0x8B)},
      {U'ò', "ò", std::vector<uint8_t>{0x95}, key::character(0x95)},
      {U'É', "É", std::vector<uint8_t>{0x90}, key::character(0x90)},
      {U'È', "È, which code page 437 lacks", std::nullopt, std::nullopt},
      {U'€', "euro sign", std::nullopt, std::nullopt},
      {U'♪', "picture of Enter's byte", std::nullopt, std::nullopt},
      {U'←', "picture of Esc's byte", std::nullopt, std::nullopt},
      {U'⌂', "picture of 0x7F", std::nullopt, std::nullopt},
      {0x85, "C1 control", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto k = pc_key_for_character(c.typed);
    // Fatal on a mismatch, so a key that should have been dropped never reaches the dereference of
    // an empty codes below.
    ASSERT_EQ(k.has_value(), c.codes.has_value()) << c.what;
    if (!k) continue;
    EXPECT_EQ(shown(k->codes()), shown(*c.codes)) << c.what;
    EXPECT_EQ(decoded(*k), *c.expected) << c.what;
  }
}

TEST(TerminalKeys, AltCombinationsGiveThePcAltCodes) {
  // The digits follow the keyboard's order, from 120 for 1 to 129 for 0, which sits after 9. Keys
  // with no Alt code of their own, such as é or a key that already carries Shift or Ctrl, give
  // unnamed_scan, so the keystroke still arrives as some key and is not mistaken for the plain
  // one.
  const struct {
    pc_key plain;
    const char* what;
    uint8_t scan;
  } cases[] = {
      {pc_key::character('a'), "Alt-A", 30},
      {pc_key::character('P'), "Alt-P", 25},
      {pc_key::character('m'), "Alt-M", 50},
      {pc_key::character('1'), "Alt-1", 120},
      {pc_key::character('0'), "Alt-0", 129},
      {pc_key::character(13), "Alt-Enter", 28},
      {pc_key::character(8), "Alt-Backspace", 14},
      {pc_key::character(0x82), "Alt-é", unnamed_scan},
      {pc_key::extended(59), "Alt-F1", 104},
      {pc_key::extended(68), "Alt-F10", 113},
      {pc_key::extended(133), "Alt-F11", 139},
      {pc_key::extended(75), "Alt-Left", 155},
      {pc_key::extended(73), "Alt-PgUp", 153},
      {pc_key::extended(84), "Alt-Shift-F1", unnamed_scan},
      {pc_key::extended(115), "Alt-Ctrl-Left", unnamed_scan},
  };
  // Compares whole keys, so the result must be extended as well as have the right scan code.
  for (const auto& c : cases) EXPECT_EQ(alt_of(c.plain), pc_key::extended(c.scan)) << c.what;
}

TEST(TerminalKeys, EveryAltCombinationDecodesToAnotherKey) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int c = 0; c < 256; ++c) {
    const pc_key alt = alt_of(pc_key::character(static_cast<uint8_t>(c)));
    EXPECT_EQ(decoded(alt), key::of(kind::otherspec)) << "Alt with character " << c;
  }
  // The bound keys include some that already carry Alt, so Alt applied twice is covered too.
  for (const auto& b : key_bindings())
    EXPECT_EQ(decoded(alt_of(b.key)), key::of(kind::otherspec)) << "Alt with " << b.capability;
}

// The whole road, through ncurses itself: bytes as a terminal sends them
// go into a pipe, and the back end reads them as PC codes. Each terminal
// description binds the keys differently ("screen", which tmux sets by
// default, has no Shift or Ctrl function keys at all).
class through_ncurses : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The pipe's read end becomes the terminal's input stream, and whatever ncurses draws goes to
    // /dev/null.
    ASSERT_EQ(pipe(fds_), 0);
    in_ = fdopen(fds_[0], "r");
    out_ = std::fopen("/dev/null", "w");
    // Neither a pipe nor /dev/null has a window size to ask for, so ncurses takes it from these
    // variables. They must be set before the terminal is made.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    term_ = std::make_unique<ncurses_terminal>(ncurses_terminal::options{GetParam(), out_, in_});
  }
  void TearDown() override {
    // The terminal goes first, because it was given both streams and they have to outlive it.
    term_.reset();
    // Closes fds_[0] as well, since fdopen took it over; only the write end is left to close by
    // hand.
    std::fclose(in_);
    close(fds_[1]);
    std::fclose(out_);
  }
  // Takes exactly count codes and leaves any others pending in the terminal for the next call. A
  // count larger than the bytes can give would leave next_code() without input, as the write end
  // stays open.
  std::vector<uint8_t> codes_of(const std::string& bytes, std::size_t count) {
    EXPECT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::vector<uint8_t> codes;
    while (codes.size() < count) codes.push_back(term_->next_code());
    return codes;
  }

  int fds_[2] = {-1, -1};
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::unique_ptr<ncurses_terminal> term_;
};

TEST_P(through_ncurses, SequencesArriveAsPcCodes) {
  // The rows run one after another through the same terminal, so anything left over from one would
  // also disturb the next. The euro sign's literal is split because a hex escape takes in every
  // hex digit that follows, and the "a" would become part of it.
  const struct {
    const char* bytes;
    const char* what;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"\033OP", "F1", {0, 59}},
      {"\033[21~", "F10", {0, 68}},
      {"\033[1;2P", "Shift-F1", {0, 84}},
      {"\033[21;2~", "Shift-F10", {0, 93}},
      {"\033[1;5P", "Ctrl-F1", {0, 94}},
      {"\033[21;5~", "Ctrl-F10", {0, 103}},
      {"\033[1;5D", "Ctrl-Left", {0, 115}},
      {"\033[1;5C", "Ctrl-Right", {0, 116}},
      {"\033[1;5H", "Ctrl-Home", {0, 119}},
      {"\033[1;5F", "Ctrl-End", {0, 117}},
      {"\033[5;5~", "Ctrl-PgUp", {0, 132}},
      {"\033[6;5~", "Ctrl-PgDn", {0, 118}},
      {"\033[1;3D", "Alt-Left", {0, 155}},
      {"\033[1;3P", "Alt-F1", {0, 104}},
      {"\033[1~", "Home as tmux sends it", {0, 71}},
      {"\033[4~", "End as tmux sends it", {0, 79}},
      {"\033[5~", "PgUp", {0, 73}},
      {"\033[3~", "Del", {0, 83}},
      {"\033[2~", "Ins", {0, 82}},
      {"\033[Z", "Shift-Tab", {0, 15}},
      {"\x7f", "Backspace", {8}},
      {"\x08", "Ctrl-H", {8}},
      {"\r", "Enter", {13}},
      {"\t", "Tab", {9}},
      {"\x03\x13\x11\x1a", "Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z", {3, 19, 17, 26}},
      {"\xc3\xa9\xc3\xa0\xc2\xb7\xc3\xb1", "é à · ñ", {0x82, 0x85, 0xFA, 0xA4}},
      {"\xe2\x82\xac"
       "a",
       "euro sign dropped",
       {'a'}},
      {"\033a", "Alt-A", {0, 30}},
      {"\033\xc3\xa9", "Alt-é", {0, unnamed_scan}},
  };
  for (const auto& c : cases) {
    // A letter after each key shows that nothing of the key was left over.
    const auto got = codes_of(std::string(c.bytes) + "z", c.codes.size() + 1);
    // For F1 three codes are asked for and "0 59 122" is expected, 122 being the "z".
    auto expected = c.codes;
    expected.push_back('z');
    EXPECT_EQ(shown(got), shown(expected)) << c.what << " on " << GetParam();
  }
}

TEST_P(through_ncurses, EscAloneIsEscAndTwoEscsAreTwo) {
  // The Esc could begin a longer sequence, so it is given out as 27 only once nothing has followed
  // it in time.
  EXPECT_EQ(shown(codes_of("\033", 1)), "27");
  // An Esc before another key normally means Alt, but a second Esc with nothing behind it must not
  // be taken as Alt-Esc.
  EXPECT_EQ(shown(codes_of("\033\033", 2)), "27 27");
}

// "Esc O" and "Esc [" with nothing behind them are Alt-O and Alt-[. A key
// whose sequence reaches ncurses in pieces further apart than the escape
// delay (tmux now and then writes the Esc apart from the rest) comes to the
// key decoder a character at a time; KeyDecoder.ASequenceFedInPiecesGivesOneKey
// (key_decoder_test.cpp) holds the pieces apart deterministically.
TEST_P(through_ncurses, EscOAndEscBracketAloneAreAltKeys) {
  // These two bytes also begin F1's sequence "Esc O P", so the answer depends on no third byte
  // arriving.
  EXPECT_EQ(shown(codes_of("\033O", 2)), "0 24");
  EXPECT_EQ(shown(codes_of("\033[", 2)), "0 26");
}

TEST_P(through_ncurses, BeepDropsKeysTypedAhead) {
  // Ctrl-Left gives 0 and 115; asking for one code leaves the 115 waiting inside the terminal.
  EXPECT_EQ(codes_of("\033[1;5D", 1), std::vector<uint8_t>{0});
  term_->beep();  // the scan code still pending goes too
  // Had the pending scan code survived the bell, this would read 115 in place of the 113 of "q".
  EXPECT_EQ(shown(codes_of("q", 1)), "113");
}

// Runs every TEST_P above once for each of these terminal descriptions, which must be installed
// where the tests run.
INSTANTIATE_TEST_SUITE_P(Terminals, through_ncurses,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color"),
                         [](const auto& test_param) {
                           std::string name = test_param.param;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "tmux-256color" becomes "tmux_256color".
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace zv
