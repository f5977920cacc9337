#include "analysis/builtin_grammars.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace zv {
namespace {

struct grammar_store {
  std::mutex lock;
  std::map<std::string, grammar, std::less<>> builtin;
  std::deque<grammar> from_files;  // stable addresses
};

grammar_store& store() {
  static grammar_store s;
  return s;
}

}  // namespace

const grammar* builtin_grammar(std::string_view name) {
  grammar_store& s = store();
  const std::lock_guard hold(s.lock);
  if (const auto found = s.builtin.find(name); found != s.builtin.end()) return &found->second;
  for (const builtin_grammar_source& source : builtin_grammar_sources()) {
    if (source.name != name) continue;
    std::vector<grammar_error> errors;
    std::optional<grammar> g = read_grammar(source.text, std::string(name), errors);
    // A built-in grammar that does not read is a fault of the build (the
    // tests read every one).
    if (!g)
      throw std::logic_error(
          error_text("data/grammars/" + std::string(name) + ".gram", errors.front()));
    return &s.builtin.emplace(std::string(name), std::move(*g)).first->second;
  }
  return nullptr;
}

const grammar& default_grammar() {
  static const grammar& g = *builtin_grammar(default_grammar_name);
  return g;
}

bool is_default_grammar(const grammar& g) { return &g == &default_grammar(); }

namespace {
const grammar* chosen_for_program = nullptr;
}  // namespace

const grammar& program_grammar() {
  return chosen_for_program != nullptr ? *chosen_for_program : default_grammar();
}
void set_program_grammar(const grammar& g) { chosen_for_program = &g; }

std::string builtin_grammar_names() {
  std::string out;
  for (const builtin_grammar_source& source : builtin_grammar_sources()) {
    if (!out.empty()) out += ", ";
    out += source.name;
  }
  return out;
}

result<const grammar*> choose_grammar(std::string_view name_or_file) {
  if (const grammar* g = builtin_grammar(name_or_file)) return g;
  const std::string file(name_or_file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error e{error_kind::unknown_grammar};
    e.subject = file;
    return e;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) {
    error e{error_kind::grammar_unreadable};
    e.file = file;
    return e;
  }
  std::vector<grammar_error> errors;
  std::optional<grammar> g =
      read_grammar(bytes.str(), std::filesystem::path(file).stem().string(), errors);
  if (!g) {
    error e{error_kind::bad_grammar_file};
    e.file = file;
    for (const grammar_error& fault : errors)
      e.places.push_back({static_cast<std::uint64_t>(fault.at.line),
                          static_cast<std::uint64_t>(fault.at.column), fault.message});
    return e;
  }
  grammar_store& s = store();
  const std::lock_guard hold(s.lock);
  return &s.from_files.emplace_back(std::move(*g));
}

std::string grammar_error_text(const error& e) {
  switch (e.kind) {
    case error_kind::unknown_grammar:
      return "no built-in grammar is called '" + e.subject + "' (built in: " +
             builtin_grammar_names() + ") and there is no grammar file of that name";
    case error_kind::grammar_not_builtin:
      return "no built-in grammar is called '" + e.subject + "' (built in: " +
             builtin_grammar_names() + ")";
    case error_kind::grammar_unreadable:
      return e.file.value_or("") + ": cannot be read";
    case error_kind::bad_grammar_file: {
      std::string text;
      for (const error_place& p : e.places) {
        if (!text.empty()) text += "\n";
        text += error_text(e.file.value_or(""),
                           grammar_error{{static_cast<int>(p.line), static_cast<int>(p.column)},
                                         p.fault});
      }
      return text;
    }
    default:
      return "";
  }
}

}  // namespace zv
