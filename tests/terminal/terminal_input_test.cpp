// Terminal bytes read in blocks into PC keys: the table of key sequences as
// ncurses looks it up, characters in UTF-8, and what is held back (and for
// how long) when a block ends in the middle of a key or a character.
#include "terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "terminal/pc_keys.h"

namespace zv {
namespace {

using kind = key_sequence_table::match::kind;

std::string shown(const std::vector<pc_key>& keys) {
  std::string out;
  for (const pc_key k : keys)
    for (const uint8_t c : k.codes()) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}

TEST(KeySequenceTable, FindsTheFirstWholeSequenceOnTheWay) {
  const key_sequence_table table({{"\x1b[A", 1}, {"\x1b[1", 2}, {"\x1b[1;5D", 3}, {"\x7f", 4}});
  const struct {
    std::string bytes;
    kind what;
    int code;
    std::size_t length;
  } cases[] = {
      {"a", kind::byte, 0, 1},         // begins no sequence
      {"\x1b[Ax", kind::key, 1, 3},    // a sequence, and the next key
      {"\x7f\x7f", kind::key, 4, 1},   // one byte long
      {"\x1b[1;5D", kind::key, 2, 3},  // a sequence that begins a longer one wins
      {"\x1b[", kind::partial, 0, 2},  // may become a key
      {"\x1b", kind::partial, 0, 1},   //
      {"\x1b[B", kind::byte, 0, 1},    // leads nowhere: the Esc is a byte of its own
      {"\x1bx", kind::byte, 0, 1},     //
      {"\xc3\xa9", kind::byte, 0, 1},  // UTF-8 is bytes here
      {std::string(1, '\0'), kind::byte, 0, 1},
  };
  for (const auto& c : cases) {
    const auto m = table.find(c.bytes);
    EXPECT_EQ(m.what, c.what) << c.bytes.substr(1);
    if (m.what == kind::key) {
      EXPECT_EQ(m.code, c.code) << c.bytes.substr(1);
    }
    EXPECT_EQ(m.length, c.length) << c.bytes.substr(1);
  }
}

// The keys' sequences as ncurses would hold them: each bound key's under a
// code of its own.
struct bound_table {
  std::vector<std::pair<std::string, int>> sequences;
  std::map<int, pc_key> keys;
  bound_table() {
    int code = 1000;
    for (const key_binding& b : key_bindings()) {
      for (const std::string& s : b.sequences) sequences.emplace_back(s, code);
      keys.emplace(code++, b.key);
    }
  }
  terminal_input input() const {
    return terminal_input(key_sequence_table(sequences), key_decoder(bound_sequences()),
                          [this](int code) -> std::optional<pc_key> {
                            const auto found = keys.find(code);
                            if (found == keys.end()) return std::nullopt;
                            return found->second;
                          });
  }
};

// Takes `pieces` one after another, as reads that come in time, then lets
// whatever is still held back time out.
std::string decoded(const bound_table& table, const std::vector<std::string>& pieces) {
  terminal_input in = table.input();
  std::vector<pc_key> out;
  for (const std::string& piece : pieces) {
    in.add(piece);
    in.decode(out);
  }
  for (int steps = 0; in.patience_ms() && steps < 64; ++steps) {
    in.time_out(out);
    in.decode(out);
  }
  EXPECT_FALSE(in.patience_ms());
  return shown(out);
}

const struct {
  std::string bytes;
  std::string codes;
} typed_cases[] = {
    {"el meu avi", "101 108 32 109 101 117 32 97 118 105"},
    {"\xc3\xa9s \xc3\xa0 \xc2\xb7", "130 115 32 133 32 250"},  // é à ·
    {"\x1b[A\x1b[1;5D\x1bOP", "0 72 0 115 0 59"},              // Up, Ctrl-Left, F1
    {"\x1b[21~\r", "0 68 13"},                                 // F10, Enter
    {"\x1b\x1b[A", "0 152"},                                   // Esc before a key is Alt with it
    {"\x1bx\x1b\xc3\xa9", "0 45 0 255"},                       // Alt-X, Alt-é
    {"\x1b[1;9Zq", "0 255 113"},                               // no key has it
    {"\x7f\x08\x03\x1a", "8 8 3 26"},                          // Backspace, Ctrl-H, Ctrl-C, Ctrl-Z
    {"a\xff\xc3z\xe2\x82\xac!", "97 122 33"},                  // not UTF-8, or no cell: dropped
    {"\x1b", "27"},                                            // a lone Esc
    {"\x1b\x1b", "27 27"},
    {"\x1b[", "0 26"},     // Alt-[
    {"\x1b[1;", "0 255"},  // a sequence cut short
};

TEST(TerminalInput, BytesGiveTheirKeys) {
  const bound_table table;
  for (const auto& c : typed_cases) EXPECT_EQ(decoded(table, {c.bytes}), c.codes) << c.bytes;
}

// A paste or a key's sequence may be cut anywhere between two reads: the
// keys are the same as when it comes in one.
TEST(TerminalInput, KeysDoNotDependOnWhereTheReadsCutTheBytes) {
  const bound_table table;
  for (const auto& c : typed_cases)
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(decoded(table, {c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.codes)
          << c.bytes << " cut after " << cut;
}

TEST(TerminalInput, WhatIsHeldBackWaitsAsLongAsItMayTake) {
  const bound_table table;
  const struct {
    std::string bytes;
    std::optional<int> patience;
    const char* what;
  } cases[] = {
      {"abc", std::nullopt, "nothing held"},
      {"a\x1b", escape_delay_ms, "an Esc, which may begin a key's sequence"},
      {"\x1b[1;", escape_delay_ms, "a sequence's start"},
      {"\xc3", -1, "the first byte of a character"},
      {"\xe2\x82", -1, "two bytes of three"},
  };
  for (const auto& c : cases) {
    terminal_input in = table.input();
    std::vector<pc_key> out;
    in.add(c.bytes);
    in.decode(out);
    EXPECT_EQ(in.patience_ms(), c.patience) << c.what;
  }

  // After the escape delay an Esc is held by the key decoder, which joins
  // only what has already come; then "Esc [" waits longer for its rest.
  terminal_input in = table.input();
  std::vector<pc_key> out;
  in.add("\x1b");
  in.decode(out);
  in.time_out(out);
  in.decode(out);
  EXPECT_FALSE(in.decoder_idle());
  EXPECT_EQ(in.patience_ms(), 0);
  in.add("[");
  in.decode(out);
  EXPECT_EQ(in.patience_ms(), split_sequence_wait_ms);
  in.add("1;2P");
  in.decode(out);
  EXPECT_EQ(shown(out), "0 84");  // Shift-F1
  EXPECT_FALSE(in.patience_ms());
}

TEST(TerminalInput, AKeyAmidACharactersBytesLosesTheCharacter) {
  const bound_table table;
  EXPECT_EQ(decoded(table, {"\xc3\x1b[Az"}), "0 72 122");
}

TEST(TerminalInput, ClearDropsWhatIsHeldBack) {
  const bound_table table;
  terminal_input in = table.input();
  std::vector<pc_key> out;
  in.add("\x1b[1;\xc3");
  in.decode(out);
  in.clear();
  EXPECT_FALSE(in.patience_ms());
  in.add("q");
  in.decode(out);
  EXPECT_EQ(shown(out), "113");
}

}  // namespace
}  // namespace zv
