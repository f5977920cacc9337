// What the back end makes of the characters that ncurses leaves to it: a
// lone Esc, Alt as Esc before a key, and a key's sequence that arrived in
// pieces, looked up in the table of bound keys.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "terminal/pc_keys.h"

namespace zv {
namespace {

std::string shown(const std::vector<pc_key>& keys) {
  std::string out;
  for (const pc_key k : keys)
    for (const uint8_t c : k.codes()) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}

struct bytes_case {
  std::string bytes;
  std::string codes;  // the PC codes of the keys, in order
};

TEST(KeyDecoder, BytesGiveThePcCodes) {
  const bytes_case cases[] = {
      {"a", "97"},
      {"\x7f", "8"},                  // Backspace as terminals send it
      {"\x08", "8"},                  // Ctrl-H
      {std::string(1, '\0'), "0 3"},  // Ctrl-@
      {"\xc3\xa9", "130"},            // é in UTF-8, code page 437's 0x82
      {"\xff", ""},                   // not UTF-8: dropped
      {"\xe2\x99\xaa", ""},           // the picture of a control byte is not that byte
      {"\x1b", "27"},
      {"\x1b\x1b", "27 27"},
      {"\x1bx", "0 45"},          // Alt-X
      {"\x1b\r", "0 28"},         // Alt-Enter
      {"\x1b\xc3\xa9", "0 255"},  // Alt with a letter the PC has no code for
      {"\x1b[A", "0 72"},
      {"\x1bOA", "0 72"},
      {"\x1bOP", "0 59"},         // F1
      {"\x1b[24~", "0 134"},      // F12
      {"\x1b[1;2P", "0 84"},      // Shift-F1
      {"\x1b[1;5D", "0 115"},     // Ctrl-Left
      {"\x1b[5;5~", "0 132"},     // Ctrl-PgUp
      {"\x1b[1;3A", "0 152"},     // Alt-Up
      {"\x1b[Z", "0 15"},         // Shift-Tab
      {"\x1b\x1b[A", "27 0 72"},  // the second Esc begins a sequence of its own
      {"\x1b[", "0 26"},          // Alt-[
      {"\x1bO", "0 24"},          // Alt-O
      {"\x1b[9;9X", "0 255"},     // a sequence that no key is bound to
      {"\x1b[1", "0 255"},        // cut short
      {"\x1b[1\x01", "0 255 1"},  // ... by the next keystroke
      {"\x1b[\x1b[B", "0 26 0 80"},
      {"\x1bO\x7f", "0 24 8"},
      {"\x1b[" + std::string(16, '1') + "~", "0 255 126"},  // too long for a sequence
  };
  for (const auto& c : cases) {
    key_decoder decoder(bound_sequences());
    EXPECT_EQ(shown(decode_terminal_bytes(decoder, c.bytes)), c.codes) << c.bytes.substr(1);
  }
}

TEST(KeyDecoder, EscBeforeAKeyThatNcursesDecodedIsAltWithIt) {
  key_decoder decoder(bound_sequences());
  std::vector<pc_key> out;
  decoder.feed(pc::escape, out);
  EXPECT_EQ(decoder.waiting(), key_decoder::wait::after_escape);
  decoder.feed_key(pc_key::extended(pc::scan::f(1)), out);
  EXPECT_EQ(shown(out), "0 104");  // Alt-F1
  EXPECT_EQ(decoder.waiting(), key_decoder::wait::none);

  // A decoded key cuts short a sequence that was still coming in.
  out.clear();
  for (const char c : std::string("\x1b[1;")) decoder.feed(static_cast<uint8_t>(c), out);
  EXPECT_EQ(decoder.waiting(), key_decoder::wait::in_sequence);
  decoder.feed_key(pc_key::extended(pc::scan::up), out);
  EXPECT_EQ(shown(out), "0 255 0 72");
}

// The terminal back end feeds what ncurses could not join a character at a
// time, however far apart the pieces came: between them the decoder holds
// the start back as a sequence still coming, and the last piece gives the
// one key.
TEST(KeyDecoder, ASequenceFedInPiecesGivesOneKey) {
  const struct {
    std::string head, tail;
    const char* what;
    std::string codes;
  } cases[] = {
      {"\x1b[", "1;2P", "Shift-F1", "0 84"},
      {"\x1b[1;", "5D", "Ctrl-Left", "0 115"},
      {"\x1bO", "P", "F1", "0 59"},
      {"\x1b[2", "4~", "F12", "0 134"},
  };
  for (const auto& c : cases) {
    key_decoder decoder(bound_sequences());
    std::vector<pc_key> out;
    for (const char b : c.head) decoder.feed(static_cast<uint8_t>(b), out);
    EXPECT_EQ(decoder.waiting(), key_decoder::wait::in_sequence) << c.what;
    EXPECT_EQ(shown(out), "") << c.what;
    for (const char b : c.tail) decoder.feed(static_cast<uint8_t>(b), out);
    decoder.feed('z', out);  // the next keystroke is a key of its own
    EXPECT_EQ(shown(out), c.codes + " 122") << c.what;
    EXPECT_EQ(decoder.waiting(), key_decoder::wait::none) << c.what;
  }
}

TEST(KeyDecoder, TheTerminalsOwnSequencesJoinTheTable) {
  const auto own = [](const std::string& capability) -> std::optional<std::string> {
    if (capability == "kf1") return "\x1bOq";
    if (capability == "kcud1") return "\x1b[A";  // Up's already: the first key keeps it
    return std::nullopt;
  };
  key_decoder decoder(bound_sequences(own));
  EXPECT_EQ(shown(decode_terminal_bytes(decoder, "\x1bOq")), "0 59");
  EXPECT_EQ(shown(decode_terminal_bytes(decoder, "\x1b[A")), "0 72");
}

// Every sequence of the table gives its own key, so no two keys claim one.
TEST(KeyDecoder, EveryBoundSequenceGivesItsKey) {
  std::map<std::string, std::string> owner;
  for (const key_binding& b : key_bindings())
    for (const std::string& s : b.sequences) {
      key_decoder decoder(bound_sequences());
      EXPECT_EQ(shown(decode_terminal_bytes(decoder, s)), shown({b.key}))
          << b.capability << " " << s.substr(1);
      const auto [at, fresh] = owner.emplace(s, shown({b.key}));
      EXPECT_TRUE(fresh || at->second == shown({b.key})) << b.capability << " " << s.substr(1);
    }
}

}  // namespace
}  // namespace zv
