// Terminal input into PC keys. Three readings of every input:
// - as raw bytes from the terminal: the decoder must take any of them,
//   give at most one key per character, and give only keys that the key
//   reader can read (an ordinary character is never 0);
// - as raw bytes read in blocks (terminal_input.h), with the bound keys'
//   sequences in the table that ncurses would hold: the keys must not
//   depend on where the reads cut the bytes, one block or a byte a block;
// - as a script of keystrokes (bound keys' sequences, characters, Alt with
//   a character, lone Esc), whose bytes, sent in one go, must decode to
//   exactly those keys.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "grid/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/key_reader.h"
#include "terminal/pc_keys.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_keys.h"

namespace {

using zv::fuzzing::check;
using zv::fuzzing::fuzz_input;

zv::key_decoder& shared_decoder() {
  static zv::key_decoder decoder(zv::bound_sequences());
  return decoder;
}

std::size_t characters_in(std::string_view bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++n) {
    char32_t cp = 0;
    const std::size_t length = zv::decode_utf8(bytes, i, cp);
    i += length == 0 ? 1 : length;
  }
  return n;
}

void decode_raw(std::string_view bytes) {
  zv::key_decoder& decoder = shared_decoder();
  const std::vector<zv::pc_key> keys = zv::decode_terminal_bytes(decoder, bytes);
  check(decoder.waiting() == zv::key_decoder::wait::none);
  check(keys.size() <= characters_in(bytes));
  for (const zv::pc_key k : keys) {
    const std::vector<uint8_t> codes = k.codes();
    check(codes.size() == (k.is_extended() ? 2u : 1u));
    if (k.is_extended())
      check(k.scan != 0);
    else
      check(zv::decode_character(k.code).k != zv::key::kind::fkey);
  }
}

zv::terminal_input blocks_input() {
  std::vector<std::pair<std::string, int>> sequences;
  const auto& bindings = zv::key_bindings();
  for (std::size_t i = 0; i < bindings.size(); ++i)
    for (const std::string& s : bindings[i].sequences)
      sequences.emplace_back(s, static_cast<int>(i));
  return zv::terminal_input(zv::key_sequence_table(sequences),
                            zv::key_decoder(zv::bound_sequences()),
                            [&bindings](int code) -> std::optional<zv::pc_key> {
                              return bindings[static_cast<std::size_t>(code)].key;
                            });
}

// The keys of `bytes` read in blocks of `block` bytes, each coming in time;
// what is held back at the end times out.
std::vector<zv::pc_key> read_in_blocks(std::string_view bytes, std::size_t block) {
  static zv::terminal_input input = blocks_input();
  input.clear();
  std::vector<zv::pc_key> keys;
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    input.add(bytes.substr(at, block));
    input.decode(keys);
  }
  while (input.patience_ms()) {
    input.time_out(keys);
    input.decode(keys);
  }
  return keys;
}

void decode_in_blocks(std::string_view bytes) {
  const std::vector<zv::pc_key> whole = read_in_blocks(bytes, bytes.size() + 1);
  check(whole.size() <= bytes.size());
  for (const zv::pc_key k : whole)
    check(k.is_extended() ? k.scan != 0 : zv::decode_character(k.code).k != zv::key::kind::fkey);
  check(read_in_blocks(bytes, 1) == whole);
  check(read_in_blocks(bytes, bytes.size() / 2 + 1) == whole);
}

// Characters that a keystroke may send on its own: control characters,
// ASCII, and code points with and without a code page 437 cell.
char32_t some_character(fuzz_input& in) {
  switch (in.below(4)) {
    case 0:
      return static_cast<char32_t>(in.below(0x20));
    case 1:
      return static_cast<char32_t>(0x20 + in.below(0x60));  // up to 0x7F
    case 2:
      return zv::cp437_to_unicode(static_cast<uint8_t>(0x80 + in.below(0x80)));
    default:
      return static_cast<char32_t>(0x100 + in.byte() * 97 + in.byte());
  }
}

void decode_script(fuzz_input& in) {
  const auto& bindings = zv::key_bindings();
  std::string bytes;
  std::vector<zv::pc_key> expected;
  // After a lone Esc, only what begins with Esc keeps the keys apart.
  bool after_lone_escape = false;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    const int what = in.below(4);
    if (what == 0) {
      const auto& b =
          bindings[static_cast<std::size_t>(in.byte() * 256 + in.byte()) % bindings.size()];
      if (b.sequences.empty()) continue;
      bytes +=
          b.sequences[static_cast<std::size_t>(in.below(static_cast<int>(b.sequences.size())))];
      expected.push_back(b.key);
      after_lone_escape = false;
    } else if (what == 1 && !after_lone_escape) {
      const char32_t c = some_character(in);
      if (c == zv::pc::escape) continue;
      zv::append_utf8(bytes, c);
      if (const auto k = zv::pc_key_for_character(c)) expected.push_back(*k);
    } else if (what == 2 && !after_lone_escape) {
      const char32_t c = some_character(in);
      // "Esc [" and "Esc O" begin sequences; Esc Esc is two keys.
      if (c == '[' || c == 'O' || c == zv::pc::escape) continue;
      bytes += '\033';
      zv::append_utf8(bytes, c);
      const auto k = zv::pc_key_for_character(c);
      expected.push_back(k ? zv::alt_of(*k) : zv::pc_key::extended(zv::unnamed_scan));
    } else if (what == 3) {
      bytes += '\033';
      expected.push_back(zv::pc_key::character(zv::pc::escape));
      after_lone_escape = true;
    }
  }
  check(zv::decode_terminal_bytes(shared_decoder(), bytes) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  decode_raw(std::string_view(reinterpret_cast<const char*>(data), size));
  decode_in_blocks(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_input in(data, size);
  decode_script(in);
  return 0;
}
