#pragma once
// Where `zorvalen analyse` writes a sentence as it is made: standard output
// (or the server's answer), or a file of --output.
#include <ostream>
#include <string_view>

namespace zv {

class output_sink {
 public:
  virtual ~output_sink() = default;
  virtual void write(std::string_view bytes) = 0;
};

class stream_sink final : public output_sink {
 public:
  explicit stream_sink(std::ostream& out) : out_(out) {}
  void write(std::string_view bytes) override { out_ << bytes; }

 private:
  std::ostream& out_;
};

}  // namespace zv
