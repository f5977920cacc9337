#include "service/cli_lexicon.h"

#include <new>
#include <string_view>

#include "base/errors.h"
#include "grid/cp437.h"
#include "lexicon/lexicon_file.h"

namespace zv {

namespace {

void write_error(std::ostream& err, const runtime_error& e, std::string_view cause) {
  err << "error " << e.number() << ": " << cp437_to_utf8(error_text(e.number()));
  if (!cause.empty() && cause != "error " + std::to_string(e.number())) err << " (" << cause << ')';
  err << '\n';
}

}  // namespace

void report_file_error(std::ostream& err, const std::string& path, const runtime_error& e) {
  std::string_view cause = e.what();
  if (cause.starts_with(path + ": ")) cause.remove_prefix(path.size() + 2);
  err << "zorvalen: " << path << ": ";
  write_error(err, e, cause);
}

void report_error(std::ostream& err, const runtime_error& e) {
  err << "zorvalen: ";
  write_error(err, e, e.what());
}

bool load_lexicon_for_cli(lexicon& lex, const std::string& path, std::ostream& err) {
  try {
    load_facts(lex, path);
    return true;
  } catch (const load_error& e) {
    const load_error_position& where = e.where();
    // The position is a whole number of characters; printed in full, since
    // a lexicon of a word list runs to millions of them.
    err << "zorvalen: " << path << ": lexicon not loaded: error " << e.number()
        << " in a line of the file\n"
        << "  line: " << cp437_to_utf8(start_of_line(where.line), true) << '\n'
        << "  characters read: " << where.consumed << '\n'
        << "  position in the file: " << where.file_position << '\n';
    return false;
  } catch (const runtime_error& e) {
    report_file_error(err, path, e);
    return false;
  } catch (const std::bad_alloc&) {
    report_file_error(err, path, out_of_memory_error());
    return false;
  }
}

}  // namespace zv
