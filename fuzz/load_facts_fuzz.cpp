// Feeds arbitrary bytes to the lexicon file reader. For any input it must
// either load every line or stop at the first bad one, and what it records
// about that line must agree with a count made here independently of the
// reader. A good load must also survive a save and a second load unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/utf8_check.h"
#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The lines as the file format defines them: carriage returns dropped,
// split at line feeds, nothing after the last line feed is a line.
std::vector<std::string> lines_of(std::string_view bytes) {
  std::string text;
  for (const char c : bytes)
    if (c != '\r') text += c;
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
    lines.push_back(text.substr(from, lf - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

std::vector<std::string> contents(const zv::lexicon& lex) {
  std::vector<std::string> all;
  for (const zv::word_class c : zv::all_word_classes)
    lex.each_word(c, [&](std::string_view w) {
      all.push_back(std::string(zv::class_name(c)) + ":" + std::string(w));
    });
  return all;
}

// The class a line names, when its text up to "(" is a class name and "("
// follows it.
bool starts_with_class(const std::string& line, zv::word_class& c) {
  const std::size_t open = line.find('(');
  if (open == std::string::npos) return false;
  const auto found = zv::class_from_name(std::string_view(line).substr(0, open));
  if (found) c = *found;
  return found.has_value();
}

void check_utf8_pieces(std::string_view bytes) {
  if (bytes.empty()) return;
  zv::utf8_check pieces;
  const std::size_t cut = static_cast<unsigned char>(bytes[0]) % (bytes.size() + 1);
  pieces.feed(bytes.substr(0, cut));
  pieces.feed(bytes.substr(cut));
  check(pieces.looks_like_utf8() == zv::looks_like_utf8(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_utf8_pieces(bytes);

  const std::vector<std::string> lines = lines_of(bytes);
  zv::lexicon lex;
  int error = 0;
  zv::load_error_position at;
  try {
    zv::load_facts_from_text(lex, bytes);
  } catch (const zv::load_error& e) {
    error = e.number();
    at = e.where();
  }
  const std::size_t loaded = lex.total_size();

  // One word per good line, in the class its line names.
  check(loaded <= lines.size());
  std::size_t per_class[zv::word_class_count] = {};
  for (std::size_t i = 0; i < loaded; ++i) {
    zv::word_class c;
    check(starts_with_class(lines[i], c));
    check(lines[i].size() > zv::class_name(c).size() + 1 &&
          lines[i][zv::class_name(c).size() + 1] == '"');
    ++per_class[static_cast<int>(c)];
  }
  for (const zv::word_class c : zv::all_word_classes)
    check(lex.size(c) == per_class[static_cast<int>(c)]);

  if (error == 0) {
    check(loaded == lines.size());
    // What was loaded is saved and loaded back unchanged: no word the reader
    // produces is one the writer cannot write.
    zv::lexicon again;
    zv::load_facts_from_text(again, zv::facts_text(lex));
    check(contents(again) == contents(lex));
    return 0;
  }

  check(error == 1103 || error == 1107 || error == 1108 || error == 1109);
  check(loaded < lines.size());
  const std::string& bad = lines[loaded];
  check(at.line == bad);
  uint64_t position = 0;
  for (std::size_t i = 0; i < loaded; ++i) position += lines[i].size() + 1;
  check(at.file_position == position);
  check(at.consumed >= 0 && static_cast<std::size_t>(at.consumed) <= bad.size() + 1);

  zv::word_class c;
  const bool named = starts_with_class(bad, c);
  // The name the reader sees runs to the first delimiter or the line end.
  const std::size_t end = bad.find_first_of("(),]");
  const std::size_t name_length = end == std::string::npos ? bad.size() : end;
  const bool name_valid =
      zv::class_from_name(std::string_view(bad).substr(0, name_length)).has_value();
  if (error == 1107) {
    check(!name_valid);
    check(static_cast<std::size_t>(at.consumed) == name_length);
  } else if (error == 1108) {
    check(name_valid && !named);
    check(static_cast<std::size_t>(at.consumed) == name_length + 1);
  } else {
    check(named);
    const std::size_t after_paren = zv::class_name(c).size() + 1;
    if (error == 1103) {
      check(static_cast<std::size_t>(at.consumed) == after_paren);
      check(bad.size() == after_paren || bad[after_paren] != '"');
    } else {
      check(bad.size() > after_paren && bad[after_paren] == '"');
      check(static_cast<std::size_t>(at.consumed) > after_paren + 1);
    }
  }
  return 0;
}
