// The back end reads the terminal in blocks and decodes the bytes itself;
// every key sequence must give the keys that ncurses' own reading gave
// (wget_wch, a byte per read, with the key decoder after it, as the back end
// read before). Both read the same bytes from a pipe, for every sequence in
// ncurses' table of each terminal description, alone, cut short, twice, and
// after an Esc.
#define NCURSES_NOMACROS
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/terminal_keys.h"

namespace zv {
namespace {

// Ends every case's bytes: Enter, so that a last Esc or sequence the key
// decoder holds ends there, then Ctrl-A, which stops the reading. No key's
// sequence holds either.
constexpr char terminator = '\x01';
const std::string case_end = std::string("\r") + terminator;

std::string shown(const std::vector<uint8_t>& codes) {
  std::string out;
  for (const uint8_t c : codes) out += (out.empty() ? "" : " ") + std::to_string(c);
  return out;
}

struct input_pipe {
  int fds[2] = {-1, -1};
  FILE* in = nullptr;
  FILE* out = nullptr;
  input_pipe() {
    if (pipe(fds) != 0) return;
    in = fdopen(fds[0], "r");
    out = std::fopen("/dev/null", "w");
  }
  ~input_pipe() {
    if (in != nullptr) std::fclose(in);
    if (fds[1] >= 0) close(fds[1]);
    if (out != nullptr) std::fclose(out);
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// ncurses reading the keys itself, with the keys bound as the back end binds
// them (ncurses_terminal::bind_keys) and the key decoder after it.
class ncurses_own_reading {
 public:
  explicit ncurses_own_reading(const char* term) {
    // The back end reads UTF-8 in a UTF-8 locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    screen_ = newterm(term, pipe_.out, pipe_.in);
    if (screen_ == nullptr) return;
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    const auto& bindings = key_bindings();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      const key_binding& b = bindings[i];
      int code = b.code;
      if (code == 0) {
        char* found = tigetstr(b.capability.c_str());
        if (found != nullptr && found != reinterpret_cast<char*>(-1) && key_defined(found) > 0)
          code = key_defined(found);
        if (code == 0) code = 0x2000 + static_cast<int>(i);
      }
      for (const auto& sequence : b.sequences)
        if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), code);
      codes_.emplace(code, b.key);
    }
    decoder_ = std::make_unique<key_decoder>(bound_sequences([](const std::string& capability) {
      const char* own = tigetstr(capability.c_str());
      if (own == nullptr || own == reinterpret_cast<char*>(-1)) return std::optional<std::string>();
      return std::optional<std::string>(own);
    }));
  }
  ~ncurses_own_reading() {
    if (screen_ == nullptr) return;
    endwin();
    delscreen(screen_);
  }
  bool ok() const { return screen_ != nullptr; }

  // Every sequence in ncurses' table, with its code.
  std::vector<std::pair<std::string, int>> sequences() const {
    std::vector<std::pair<std::string, int>> out;
    for (int code = KEY_MIN; code < 0x2000 + 512; ++code)
      for (int n = 0;; ++n) {
        char* bytes = keybound(code, n);
        if (bytes == nullptr) break;
        out.emplace_back(bytes, code);
        std::free(bytes);
      }
    return out;
  }

  // The PC codes of the keys in `bytes`.
  std::string codes_of(const std::string& bytes) {
    pipe_.send(bytes + case_end);
    std::vector<pc_key> keys;
    for (;;) {
      wint_t ch = 0;
      const int kind = wget_wch(stdscr, &ch);
      if (kind == ERR) return "ERR";
      take(kind, ch, keys);
      while (decoder_->waiting() != key_decoder::wait::none) {
        wtimeout(stdscr, decoder_->waiting() == key_decoder::wait::after_escape ? 0 : 100);
        wint_t next = 0;
        const int next_kind = wget_wch(stdscr, &next);
        wtimeout(stdscr, -1);
        if (next_kind == ERR)
          decoder_->flush(keys);
        else
          take(next_kind, next, keys);
      }
      if (!keys.empty() && keys.back() == pc_key::character(terminator)) break;
    }
    keys.pop_back();
    std::vector<uint8_t> codes;
    for (const pc_key k : keys)
      for (const uint8_t c : k.codes()) codes.push_back(c);
    return shown(codes);
  }

 private:
  void take(int kind, wint_t ch, std::vector<pc_key>& keys) {
    if (kind == KEY_CODE_YES) {
      const auto found = codes_.find(static_cast<int>(ch));
      decoder_->feed_key(found != codes_.end() ? found->second : pc_key::extended(unnamed_scan),
                         keys);
    } else {
      decoder_->feed(static_cast<char32_t>(ch), keys);
    }
  }

  input_pipe pipe_;
  SCREEN* screen_ = nullptr;
  std::unordered_map<int, pc_key> codes_;
  std::unique_ptr<key_decoder> decoder_;
};

// The back end's reading of the same bytes.
std::string back_end_codes(ncurses_terminal& term, const input_pipe& pipe,
                           const std::string& bytes) {
  pipe.send(bytes + case_end);
  std::vector<uint8_t> codes;
  for (;;) {
    const uint8_t code = term.next_code();
    if (code == 0) {
      codes.push_back(0);
      codes.push_back(term.next_code());
    } else if (code == terminator) {
      return shown(codes);
    } else {
      codes.push_back(code);
    }
  }
}

class read_as_ncurses_did : public ::testing::TestWithParam<const char*> {};

TEST_P(read_as_ncurses_did, EveryKeySequenceGivesTheSameKeys) {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::vector<std::string> cases = {
      "a",
      "el meu avi",
      "\xc3\xa9\xc2\xb7\xc3\xb1",
      "\x7f",
      "\x08",
      "\r",
      "\t",
      "\x1b"
      "x",
      "\x1b\x1b",
      "\x1b[",
      "\x1bO",
      "\x1b[M",
      "\x1b[1;9Z",
      "\x1b\xc3\xa9",
      "\x1b[\x1b[B",
      "\x1bO\x7f",
      "\x1b[1\x03",
  };
  std::vector<std::string> expected;
  {
    ncurses_own_reading reference(GetParam());
    if (!reference.ok()) GTEST_SKIP() << "no terminal description " << GetParam();
    for (const auto& [s, code] : reference.sequences()) {
      ASSERT_EQ(s.find_first_of(case_end), std::string::npos) << s.substr(1);
      cases.push_back(s);
      cases.push_back("\x1b" + s);
      // ncurses takes mouse reports that follow each other within its click
      // interval for one; the program never asks the terminal for them.
      if (code != KEY_MOUSE) cases.push_back(s + s);
      if (s.size() > 1) cases.push_back(s.substr(0, s.size() - 1));
    }
    for (const std::string& c : cases) expected.push_back(reference.codes_of(c));
  }
  // Every description binds the cursor and function keys at least.
  EXPECT_GT(cases.size(), 100u);
  const input_pipe pipe;
  ncurses_terminal term(ncurses_terminal::options{GetParam(), pipe.out, pipe.in});
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(back_end_codes(term, pipe, cases[i]), expected[i])
        << "bytes " << cases[i].substr(cases[i][0] == '\x1b' ? 1 : 0) << " on " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Terminals, read_as_ncurses_did,
                         ::testing::Values("xterm", "xterm-256color", "screen", "screen-256color",
                                           "tmux-256color", "linux", "rxvt", "rxvt-unicode",
                                           "vt220", "vt100"),
                         [](const auto& test_param) {
                           std::string name = test_param.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace zv
