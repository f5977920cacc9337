/*
 * Cuts text into lines, lines into tokens and tokens into sentences, then rebuilds each sentence
 * as a line of kept words while recording what was changed or dropped. Tokens stay views into
 * their line together with their offset, which later decides where blanks go and where a dropped
 * mark stood. Two helpers map characters: one replaces marks in UTF-8 text, the other lowers code
 * page 437 bytes, so they expect different encodings.
 */
#include "analysis/running_text.h"

#include <array>
#include <cstdint>

#include "lexicon/tokenizer.h"

namespace zv {
namespace {

bool in_lexicon(const lexicon& lex, std::string_view word) {
  for (const word_class c : all_word_classes)
    if (lex.has_word(c, word)) return true;
  return false;
}

// Compares the whole token, so a run such as ?! counts only as separate one-byte tokens.
bool ends_sentence(std::string_view token) { return token == "." || token == "!" || token == "?"; }

struct token_at {
  std::string_view text;
  // Byte offset in the line, not in the sentence; sentence_of subtracts the offset of its first
  // token.
  std::size_t at;
};

// One sentence from its tokens; nothing kept gives an empty line.
text_sentence sentence_of(std::string_view line, const std::vector<token_at>& tokens,
                          const lexicon& lex) {
  text_sentence s;
  if (tokens.empty()) return s;
  const std::size_t from = tokens.front().at;
  const std::size_t to = tokens.back().at + tokens.back().text.size();
  // Spans the first to the last token, including left-out marks and the blanks between: a first
  // token at 3 and a last one of 4 bytes at 10 give 11 bytes from offset 3.
  s.original = std::string(line.substr(from, to - from));
  std::size_t last_end = std::string_view::npos;  // end of the last kept token
  bool gap = false;
  for (const token_at& t : tokens) {
    // The lexicon is asked as well, so a mark that it lists is kept as a word.
    if (is_mark_token(t.text) && !in_lexicon(lex, t.text)) {
      s.left_out.push_back({std::string(t.text), t.at - from});
      gap = true;
      continue;
    }
    std::string word(t.text);
    // An empty line means that no word has been kept yet, so a word after a left-out opening quote
    // still counts as first. A form that the lexicon knows as written is not folded.
    if (s.line.empty() && !in_lexicon(lex, word)) {
      const std::string lower = lower_case(word);
      if (lower != word && in_lexicon(lex, lower)) {
        s.folded.push_back({word, lower});
        word = lower;
      }
    }
    // Tokens that touched stay joined: after one that ended at 2, a token at 2 gets no blank and a
    // token at 3 gets one. Several blanks shrink to one.
    if (!s.line.empty() && (gap || t.at != last_end)) s.line += ' ';
    s.line += word;
    last_end = t.at + t.text.size();
    gap = false;
  }
  return s;
}

}  // namespace

std::string plain_marks(std::string_view utf8) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 8> marks = {{
      {"\u2019", "'"},
      {"\u2018", "'"},
      {"\u201C", "\""},
      {"\u201D", "\""},
      {"\u201E", "\""},
      {"\u2026", "..."},
      {"\u2013", "-"},
      {"\u2014", "-"},
  }};
  std::string out;
  // Enough for any input, since each mark takes three bytes in UTF-8 and its replacement at most
  // three.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    bool replaced = false;
    // All eight marks begin with this byte in UTF-8, so other bytes skip the table. A sequence
    // that matches no mark is copied byte by byte, unchanged.
    if (static_cast<uint8_t>(utf8[i]) == 0xE2) {
      for (const auto& [from, to] : marks) {
        if (utf8.substr(i, from.size()) == from) {
          out += to;
          i += from.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += utf8[i++];
  }
  return out;
}

std::string lower_case(std::string_view cp437) {
  // Capitals of code page 437 and their small letters: Ç ü... É Æ Ö Ü Ñ Ä Å.
  constexpr std::array<std::pair<uint8_t, uint8_t>, 9> pairs = {{{0x80, 0x87},
                                                                 {0x8E, 0x84},
                                                                 {0x8F, 0x86},
                                                                 {0x90, 0x82},
                                                                 {0x92, 0x91},
                                                                 {0x99, 0x94},
                                                                 {0x9A, 0x81},
                                                                 {0xA5, 0xA4},
                                                                 {0x00, 0x00}}};
  std::string out(cp437);
  // One byte replaces one byte, so the length stays the same. b keeps the original value, so a
  // letter already lowered is not mapped again by a later pair: 0x90 becomes 0x82 and stays so.
  for (char& ch : out) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 'A' && b <= 'Z') {
      ch = static_cast<char>(b + ('a' - 'A'));
      continue;
    }
    for (const auto& [capital, small] : pairs)
      if (capital != 0 && b == capital) ch = static_cast<char>(small);
  }
  return out;
}

std::vector<text_sentence> split_running_text(std::string_view text, const lexicon& lex) {
  std::vector<text_sentence> sentences;
  const auto finish = [&](std::string_view line, std::vector<token_at>& tokens) {
    text_sentence s = sentence_of(line, tokens, lex);
    // A piece of nothing but left-out marks has an empty line and is dropped here, yet its tokens
    // are still cleared so that they cannot leak into the next sentence.
    if (!s.line.empty()) sentences.push_back(std::move(s));
    tokens.clear();
  };
  std::size_t start = 0;
  // The test includes the end position, where substr is still valid and gives an empty last line.
  // The step past the end then stops the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    std::vector<token_at> tokens;
    bool after_end = false;  // the last token ended a sentence
    for (auto t = front_token(line); t; t = front_token(t->rest)) {
      // The offset is a pointer difference, so it needs front_token to return views into the line
      // itself and not copies.
      const token_at here{t->token, static_cast<std::size_t>(t->token.data() - line.data())};
      // The cut waits for the first token that is not an end mark, which keeps "?!" with its
      // sentence. That token, even a closing quote, opens the next one.
      if (after_end && !ends_sentence(here.text)) finish(line, tokens);
      tokens.push_back(here);
      after_end = ends_sentence(here.text);
    }
    finish(line, tokens);
    start = end + 1;
  }
  return sentences;
}

}  // namespace zv
