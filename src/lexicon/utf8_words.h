#pragma once
// The words of a UTF-8 lexicon file in code page 437, as the loader
// converts them: each a word of a file that is valid UTF-8 throughout.
// Every way gives what utf8_to_cp437 gives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zv {

// `word` into `out`, which has room for its bytes: gives the length.
std::size_t utf8_word_to_cp437(std::string_view word, char* out);

// The same sixteen bytes at a time, for a word with `readable` bytes from
// its start that may be read and `out` with room for its bytes and 32 more;
// `letters` is two_byte_table().
std::size_t utf8_word_to_cp437_in_blocks(std::string_view word, std::size_t readable, char* out,
                                         const std::array<uint8_t, 0x800>& letters);

}  // namespace zv
