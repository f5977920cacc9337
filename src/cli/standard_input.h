#pragma once
// Standard input for the command-line commands, as a stream whose failures
// are not taken for its end: a closed standard input, a folder given as
// standard input, or a read that fails raise input_error with the cause,
// where an ordinary stream would simply end and an import would go on
// with no words.
#include <istream>
#include <stdexcept>
#include <streambuf>

namespace zv {

class input_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class standard_input {
 public:
  // Looks at descriptor 0 at once, before any file the program opens could
  // be given its number.
  standard_input();
  std::istream& stream() { return stream_; }

 private:
  class buffer : public std::streambuf {
   public:
    explicit buffer(bool closed) : closed_(closed) {}

   protected:
    int_type underflow() override;

   private:
    bool closed_;
    char data_[1 << 16];
  };

  buffer buffer_;
  std::istream stream_;
};

}  // namespace zv
