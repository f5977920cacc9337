#pragma once
// Numbered run-time errors. An error that no command catches ends the
// program with a report that shows its number.
#include <stdexcept>
#include <string>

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
      : std::runtime_error(detail), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

[[noreturn]] inline void raise_error(int number, const std::string& detail = {}) {
  throw runtime_error(number, detail.empty() ? "error " + std::to_string(number) : detail);
}

// A short Catalan description of an error number, for the error report.
std::string error_text(int number);

// Error 1004, for a std::bad_alloc caught where it is reported, with what
// is known of its cause: the limit on the process's memory that it
// reached, when one is set.
runtime_error out_of_memory_error();

}  // namespace zv
