#pragma once
// The program's errors. Two forms of one style:
// - `error`, a value with its kind and its facts (never a ready text), in a
//   `result<T>`: what the analysis service, the lexicon loading for the
//   faces, the command line and the server's API give back. Each face turns
//   it into its own form (the screen's numbered report, a line on standard
//   error with an exit status, a JSON error with an HTTP status).
// - `runtime_error`, numbered, thrown by the file services and the console
//   deep inside a command; it carries the same facts (its number, what it
//   concerns, the cause) and becomes an `error` where a face's service
//   catches it. One that no command catches ends the interactive program
//   with a report that shows its number.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zv {

namespace error_code {
inline constexpr int window_too_large = 1000;    // a window that does not fit the screen
inline constexpr int outside_window = 1001;      // a cell position outside the window
inline constexpr int no_such_window = 1005;      // shift_window to a window that is not open
inline constexpr int cannot_open_file = 1002;    // a file that cannot be opened for reading
inline constexpr int cannot_create_file = 1003;  // a file that cannot be created
inline constexpr int out_of_memory = 1004;       // memory that cannot be had (std::bad_alloc)
inline constexpr int file_too_long = 1026;       // read_file_text above its limit
inline constexpr int cannot_write_file = 1028;   // a write, flush or close that failed
inline constexpr int cannot_delete_file = 1072;
inline constexpr int cannot_rename_file = 1073;
// A line of the lexicon file that is not a fact; the numbers between say
// where the line went wrong.
inline constexpr int first_syntax_error = 1101;
inline constexpr int last_syntax_error = 1109;
}  // namespace error_code

constexpr bool is_syntax_error(int number) {
  return number >= error_code::first_syntax_error && number <= error_code::last_syntax_error;
}

class runtime_error : public std::runtime_error {
 public:
  runtime_error(int number, const std::string& detail)
      : std::runtime_error(detail), number_(number), cause_(detail) {}
  // An error about `subject` (a path, or "OLD -> NEW"): what() is
  // "SUBJECT: CAUSE".
  runtime_error(int number, const std::string& subject, const std::string& cause)
      : std::runtime_error(subject + ": " + cause),
        number_(number),
        subject_(subject),
        cause_(cause) {}
  int number() const { return number_; }
  // "" when the error names nothing; then cause() is the whole of what().
  const std::string& subject() const { return subject_; }
  const std::string& cause() const { return cause_; }

 private:
  int number_;
  std::string subject_, cause_;
};

[[noreturn]] inline void raise_error(int number, const std::string& detail = {}) {
  throw runtime_error(number, detail.empty() ? "error " + std::to_string(number) : detail);
}

[[noreturn]] inline void raise_error(int number, const std::string& subject,
                                     const std::string& cause) {
  throw runtime_error(number, subject, cause);
}

// What went wrong, by kind; the fields of `error` that each kind fills are
// named beside it.
enum class error_kind {
  // A numbered run-time error of a file service (number, subject, cause),
  // met while at `file`.
  file,
  // A line of the lexicon file `file` that is not a fact (number, line,
  // count: the characters of it read, position: where the line starts).
  lexicon_line,
  // The analysis.
  bad_format,              // subject: the format asked for
  svg_takes_one_sentence,  // a picture on the output holds one sentence
  folder_not_made,         // subject: the folder; cause
  input_unreadable,        // cause
  output_not_written,      // number, subject, cause: a file of the output folder
  // The command line given a lexicon of the caller's.
  lexicon_and_output_fixed,
  // The fields of an HTTP request for an analysis.
  no_sentence,
  sentence_not_utf8,
  blank_sentence,
  too_many_words,      // limit
  repeated_parameter,  // subject: its name
  unknown_parameter,   // subject: its name
  unknown_field,       // subject: its name
  bad_reading_count,   // count: the least, limit: the most
  bad_text_flag,
  format_not_utf8,
  body_not_utf8,
  body_not_json,
  body_not_object,
  field_not_text,       // subject: the field
  field_not_text_list,  // subject: the field
  both_sentence_fields,
  // The choice of a grammar.
  unknown_grammar,      // subject: the name, neither built in nor a file
  grammar_not_builtin,  // subject: the name, where only built-in ones may be named
  grammar_unreadable,   // file
  bad_grammar_file,     // file; places: each fault of the file
};

// A place in a text file and what is wrong there.
struct error_place {
  std::uint64_t line = 0, column = 0;  // from 1
  std::string fault;
};

struct error {
  explicit error(error_kind k) : kind(k) {}

  error_kind kind;
  int number = 0;                   // the numbered error, when there is one
  std::string subject;              // what the error is about, as the kinds above say
  std::string cause;                // the system's words for the cause
  std::optional<std::string> file;  // the file the work was at
  std::string line;                 // a line of that file, in code page 437
  std::uint64_t count = 0;
  std::uint64_t limit = 0;
  std::uint64_t position = 0;
  std::vector<error_place> places;  // bad_grammar_file
};

// A file error's facts, from the exception that carried them.
inline error error_of(error_kind kind, const runtime_error& e) {
  error out{kind};
  out.number = e.number();
  out.subject = e.subject();
  out.cause = e.cause();
  return out;
}

// What a runtime_error's what() said: "SUBJECT: CAUSE", or the cause alone.
inline std::string subject_and_cause(const error& e) {
  return e.subject.empty() ? e.cause : e.subject + ": " + e.cause;
}

// A value or the error that stood in its way.
template <typename T>
class [[nodiscard]] result {
 public:
  result(T value) : held_(std::move(value)) {}
  result(zv::error e) : held_(std::move(e)) {}
  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(held_); }
  const T& value() const { return std::get<0>(held_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const zv::error& error() const { return std::get<1>(held_); }

 private:
  std::variant<T, zv::error> held_;
};

// Nothing to give but whether it went well.
struct success {};
using attempt = result<success>;

// A short Catalan description of an error number, for the error report.
std::string error_text(int number);

// Error 1004, for a std::bad_alloc caught where it is reported, with what
// is known of its cause: the limit on the process's memory that it
// reached, when one is set.
runtime_error out_of_memory_error();

}  // namespace zv
