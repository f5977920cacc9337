/*
 * Turns the failures of reading a lexicon file into error values and writes them as text for the
 * command line. Loading catches what the reader throws and returns it as an attempt; the CLI
 * wrapper passes a failed one to write_file_error, the same formatter that both report functions
 * end in. Nothing is kept between calls, so the lexicon and the stream passed in hold all the
 * results.
 */
#include "service/cli_lexicon.h"

#include <new>
#include <string_view>

#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"

namespace zv {

namespace {

error file_error(const std::string& path, const runtime_error& e) {
  error out = error_of(error_kind::file, e);
  out.file = path;
  return out;
}

}  // namespace

// A load_error has a handler of its own because it carries where reading stopped. The other two
// handlers know only the path and the cause. Exceptions of further types pass through to the
// caller.
attempt load_lexicon_file(lexicon& lex, const std::string& path) {
  try {
    load_facts(lex, path);
    return success{};
  } catch (const load_error& e) {
    const load_error_position& where = e.where();
    error bad_line{error_kind::lexicon_line};
    bad_line.number = e.number();
    bad_line.file = path;
    bad_line.line = start_of_line(where.line);
    bad_line.count = static_cast<std::uint64_t>(where.consumed);
    bad_line.position = where.file_position;
    return bad_line;
  } catch (const runtime_error& e) {
    return file_error(path, e);
  } catch (const std::bad_alloc&) {
    return file_error(path, out_of_memory_error());
  }
}

void write_file_error(std::ostream& err, const error& e) {
  if (e.kind == error_kind::lexicon_line) {
    // The position is a whole number of characters; printed in full, since
    // a lexicon of a word list runs to millions of them.
    err << "zorvalen: " << e.file.value_or("") << ": lexicon not loaded: error " << e.number
        << " in a line of the file\n"
        << "  line: " << cp437_to_utf8(e.line, true) << '\n'
        << "  characters read: " << e.count << '\n'
        << "  position in the file: " << e.position << '\n';
    return;
  }
  err << "zorvalen: ";
  if (e.file) err << *e.file << ": ";
  // What the error says beyond the file already named.
  const std::string cause = e.file && e.subject == *e.file ? e.cause : subject_and_cause(e);
  err << "error " << e.number << ": " << cp437_to_utf8(error_text(e.number));
  // A cause that merely repeats the number adds nothing: with number 2, "error 2" is dropped and
  // no brackets are written.
  if (!cause.empty() && cause != "error " + std::to_string(e.number)) err << " (" << cause << ')';
  err << '\n';
}

bool load_lexicon_for_cli(lexicon& lex, const std::string& path, std::ostream& err) {
  const attempt loaded = load_lexicon_file(lex, path);
  if (!loaded) write_file_error(err, loaded.error());
  return loaded.ok();
}

void report_file_error(std::ostream& err, const std::string& path, const runtime_error& e) {
  write_file_error(err, file_error(path, e));
}

void report_error(std::ostream& err, const runtime_error& e) {
  write_file_error(err, error_of(error_kind::file, e));
}

}  // namespace zv
