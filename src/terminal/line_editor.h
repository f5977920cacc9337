#pragma once
// The one-line input of every prompt: edits at most 127 characters at the
// cursor, always inserting. The last accepted line is remembered for the
// whole run and shared by every prompt (F8 brings it back).
#include <optional>
#include <string>

#include "terminal/console.h"

namespace zv {

inline constexpr std::size_t line_limit = 127;

class line_editor {
 public:
  // The typed line; nullopt on Esc, or on Ctrl-Z with nothing typed.
  std::optional<std::string> read_line(console& con);

  const std::string& remembered() const { return remembered_; }

 private:
  std::string remembered_;
};

}  // namespace zv
