/*
 * Reads grammars on first request and keeps them for the rest of the run, so callers can hold
 * plain pointers and references to them. A name is looked up among those already read, then among
 * the built-in sources; choose_grammar goes on to a file when neither has it. One mutex guards
 * both containers, while the program's chosen grammar is a separate pointer that falls back to the
 * default.
 */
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
  // Held through the reading too, so two threads asking for one name cannot both read it. The
  // mutex is not recursive: no caller may already hold it.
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
    // Map nodes do not move on later insertions, so this pointer outlives the lock.
    return &s.builtin.emplace(std::string(name), std::move(*g)).first->second;
  }
  return nullptr;
}

const grammar& default_grammar() {
  static const grammar& g = *builtin_grammar(default_grammar_name);
  return g;
}

// Compares addresses, not contents: a file with the same text as the default grammar is still
// another grammar.
bool is_default_grammar(const grammar& g) { return &g == &default_grammar(); }

namespace {
const grammar* chosen_for_program = nullptr;
}  // namespace

const grammar& program_grammar() {
  return chosen_for_program != nullptr ? *chosen_for_program : default_grammar();
}
// Keeps only the address, so g must outlive every use; no lock guards it, so set it before other
// threads read it.
void set_program_grammar(const grammar& g) { chosen_for_program = &g; }

std::string builtin_grammar_names() {
  std::string out;
  for (const builtin_grammar_source& source : builtin_grammar_sources()) {
    if (!out.empty()) out += ", ";
    out += source.name;
  }
  return out;
}

const grammar& choose_grammar(std::string_view name_or_file) {
  if (const grammar* g = builtin_grammar(name_or_file)) return *g;
  const std::string file(name_or_file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw grammar_choice_error{"no built-in grammar is called '" + file +
                               "' (built in: " + builtin_grammar_names() +
                               ") and there is no grammar file of that name"};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) throw grammar_choice_error{file + ": cannot be read"};
  std::vector<grammar_error> errors;
  // The grammar is named after the file without folder or extension: "x/foo.gram" gives "foo".
  std::optional<grammar> g =
      read_grammar(bytes.str(), std::filesystem::path(file).stem().string(), errors);
  if (!g) {
    std::string text;
    for (const grammar_error& e : errors) {
      if (!text.empty()) text += "\n";
      text += error_text(file, e);
    }
    throw grammar_choice_error{text, true};
  }
  // The lock is taken only now, after builtin_grammar has released it. Each successful call adds
  // an entry, even for a file read before.
  grammar_store& s = store();
  const std::lock_guard hold(s.lock);
  return s.from_files.emplace_back(std::move(*g));
}

}  // namespace zv
