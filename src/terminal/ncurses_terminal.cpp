#include "terminal/ncurses_terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/cp437.h"
#include "terminal/pc_keys.h"
#include "terminal/terminal_description.h"
#include "terminal/terminal_restore.h"
#include "terminal/terminal_signals.h"

namespace zv {
namespace {

// Codes for the keys that this terminal's description lacks; far above
// the codes that ncurses gives terminfo's own extended key names.
constexpr int private_key_codes = 0x2000;

// ncurses numbers the extended key names of a description after KEY_MAX,
// one code per extended string it holds; no description holds this many.
constexpr int extended_key_codes = 1024;

// The most bytes one read takes from the terminal: a paste comes in at
// this much a read, not a byte a read.
constexpr std::size_t read_block = 64 * 1024;

// Wide characters go out only in a UTF-8 locale; when the user's locale
// is another one (or "C"), the glyphs are still sent as UTF-8, which
// every terminal of today reads. Numbers keep the C locale's full stop.
void use_utf8_locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 &&
      std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
    std::setlocale(LC_ALL, "en_US.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
}

// PC colour numbers (blue 1, red 4) to curses' (red 1, blue 4).
short curses_colour(int pc_colour) {
  constexpr short order[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(order[pc_colour & 7] + ((pc_colour & 8) != 0 ? 8 : 0));
}

// Colour pair bg * foregrounds + fg; black on black would be pair 0,
// which curses keeps for the terminal's default colours, so those cells
// (whose text cannot be seen anyway) are drawn as blanks in pair 7.
cchar_t glyph(cell c, int colours) {
  const int fg = c.attribute & 0x0F, bg = (c.attribute >> 4) & 0x07;
  char32_t shown = cp437_to_unicode(c.character);
  attr_t attributes = A_NORMAL;
  int pair = 0;
  if (colours == 16) {
    pair = bg * 16 + fg;
  } else {
    pair = bg * 8 + (fg & 7);
    if ((fg & 8) != 0) attributes |= A_BOLD;
  }
  if (fg == 0 && bg == 0) {
    shown = U' ';
    pair = 7;
  }
  if (colours == 0) {
    pair = 0;
    if (bg != 0) attributes |= A_REVERSE;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(shown), L'\0'};
  cchar_t out{};
  setcchar(&out, text, attributes, static_cast<short>(pair), nullptr);
  return out;
}

}  // namespace

ncurses_terminal::ncurses_terminal() : ncurses_terminal(options{}) {}

ncurses_terminal::ncurses_terminal(const options& o) {
  use_utf8_locale();
  out_fd_ = fileno(o.out);
  in_fd_ = fileno(o.in);
  if (!can_show_screen(o.term_type, out_fd_)) {
    const char* name = o.term_type != nullptr ? o.term_type : std::getenv("TERM");
    throw std::runtime_error(std::string("el terminal ") + (name != nullptr ? name : "") +
                             " no pot mostrar la pantalla: no sap moure el cursor");
  }
  install_resize_flag();
  // The modes to give back, as they are before ncurses changes them.
  termios modes{};
  const bool have_modes = tcgetattr(out_fd_, &modes) == 0;
  // A signal that comes while the terminal is being taken over waits until
  // the restore is ready.
  frame_signal_block block;
  // newterm prints its own complaint and returns null for an unknown TERM.
  SCREEN* s = newterm(o.term_type, o.out, o.in);
  if (s == nullptr) throw std::runtime_error("no s'ha pogut obrir el terminal");
  handle_ = s;
  set_term(s);
  raw();  // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are keys, not signals or flow control
  noecho();
  nonl();  // Enter arrives as 13
  // Keypad mode on, and ncurses' table of the description's key sequences
  // made; the keys are read here, not by ncurses (read_keystroke).
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_up_colours();
  bind_keys();
  const leaving_sequences leaving = leaving_sequences_of_open_terminal();
  clear_bytes_ = leaving.clear;
  if (have_modes) arm_terminal_restore(out_fd_, modes, leaving.restore);
}

ncurses_terminal::~ncurses_terminal() { close(); }

void ncurses_terminal::close() {
  if (handle_ == nullptr) return;
  auto* s = static_cast<SCREEN*>(handle_);
  {
    frame_signal_block block;
    disarm_terminal_restore();
    set_term(s);
    endwin();
    // endwin() has sent everything; the drawing on a terminal without an
    // alternate screen goes now.
    for (std::size_t done = 0; done < clear_bytes_.size();) {
      const ssize_t n = write(out_fd_, clear_bytes_.data() + done, clear_bytes_.size() - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  }
  delscreen(s);
  handle_ = nullptr;
}

void ncurses_terminal::restore_open_terminal() { restore_terminal_now(); }

void ncurses_terminal::set_up_colours() {
  colours_ = 0;
  if (!has_colors() || start_color() == ERR) return;
  colours_ = (COLORS >= 16 && COLOR_PAIRS >= 128) ? 16 : 8;
  if (COLOR_PAIRS < 64) {
    colours_ = 0;
    return;
  }
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < colours_; ++fg)
      if (bg != 0 || fg != 0)
        init_pair(static_cast<short>(bg * colours_ + fg), curses_colour(fg), curses_colour(bg));
}

void ncurses_terminal::bind_keys() {
  const auto& bindings = key_bindings();
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const key_binding& b = bindings[i];
    int code = b.code;
    if (code == 0) {
      // Extended names get their codes from ncurses, at run time.
      char* found = tigetstr(b.capability.c_str());
      if (found != nullptr && found != reinterpret_cast<char*>(-1)) {
        const int defined = key_defined(found);
        if (defined > 0) code = defined;
      }
      if (code == 0) code = private_key_codes + static_cast<int>(i);
    }
    for (const auto& sequence : b.sequences)
      if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), code);
    codes_.emplace(code, b.key);
  }
  // ncurses' table, as it stands now, is the one that the bytes are looked
  // up in: every code's sequences, the description's and the bound ones.
  std::vector<std::pair<std::string, int>> sequences;
  const auto collect = [&sequences](int code) {
    for (int n = 0;; ++n) {
      char* bytes = keybound(code, n);
      if (bytes == nullptr) break;
      sequences.emplace_back(bytes, code);
      std::free(bytes);
    }
  };
  for (int code = KEY_MIN; code <= KEY_MAX + extended_key_codes; ++code) collect(code);
  for (std::size_t i = 0; i < bindings.size(); ++i)
    collect(private_key_codes + static_cast<int>(i));
  input_ = std::make_unique<terminal_input>(
      key_sequence_table(sequences), key_decoder(bound_sequences([](const std::string& capability) {
        const char* own = tigetstr(capability.c_str());
        if (own == nullptr || own == reinterpret_cast<char*>(-1))
          return std::optional<std::string>();
        return std::optional<std::string>(own);
      })),
      [this](int code) { return key_for_code(code); });
}

std::optional<pc_key> ncurses_terminal::key_for_code(int code) const {
  const auto found = codes_.find(code);
  if (found == codes_.end()) return std::nullopt;
  return found->second;
}

void ncurses_terminal::present(const screen& s, int cursor_row, int cursor_column) {
  if (handle_ == nullptr) return;
  // Keys read already wait: the next one comes without a wait, and the
  // program presents its screen again before the key after it. Drawing
  // (even copying) the screen for each key of a paste would cost more than
  // the paste's keys themselves.
  if (!pending_.empty()) return;
  model_ = s;
  have_model_ = true;
  cursor_row_ = std::clamp(cursor_row, 0, screen_rows - 1);
  cursor_column_ = std::clamp(cursor_column, 0, screen_columns - 1);
  draw(false);
}

bool ncurses_terminal::too_small() const { return LINES < screen_rows || COLS < screen_columns; }

void ncurses_terminal::draw(bool whole) {
  frame_signal_block block;
  if (too_small()) {
    draw_notice();
  } else if (have_model_) {
    draw_model(whole || notice_shown_);
  }
  wrefresh(stdscr);
}

void ncurses_terminal::draw_model(bool whole) {
  if (whole || !shown_valid_) {
    werase(stdscr);
    // The terminal itself may hold anything after a resize.
    clearok(curscr, TRUE);
    shown_valid_ = false;
  }
  if (notice_shown_) curs_set(1);
  notice_shown_ = false;
  std::vector<cchar_t> run;
  for (int row = 0; row < screen_rows; ++row) {
    int first = 0, last = screen_columns - 1;
    if (shown_valid_) {
      while (first < screen_columns && model_.at(row, first) == shown_.at(row, first)) ++first;
      if (first == screen_columns) continue;
      while (model_.at(row, last) == shown_.at(row, last)) --last;
    }
    run.clear();
    for (int column = first; column <= last; ++column)
      run.push_back(glyph(model_.at(row, column), colours_));
    // Unlike add_wch, this never moves the cursor, so the bottom right
    // cell can be written without scrolling.
    mvwadd_wchnstr(stdscr, row, first, run.data(), static_cast<int>(run.size()));
  }
  shown_ = model_;
  shown_valid_ = true;
  wmove(stdscr, cursor_row_, cursor_column_);
}

void ncurses_terminal::draw_notice() {
  const std::string text = "La finestra és massa petita: calen 80 x 25, n'hi ha "_cp +
                           std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
  // Word-wrapped to the width there is.
  std::vector<std::string> lines(1);
  const std::size_t width = static_cast<std::size_t>(std::max(COLS, 1));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    std::string& line = lines.back();
    if (line.empty())
      line = word;
    else if (line.size() + 1 + word.size() <= width)
      line += " " + word;
    else
      lines.push_back(word);
  }
  werase(stdscr);
  const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    std::vector<cchar_t> run;
    for (const char c : lines[i]) run.push_back(glyph({static_cast<uint8_t>(c), 0x0E}, colours_));
    const int left = std::max(0, (COLS - static_cast<int>(run.size())) / 2);
    mvwadd_wchnstr(stdscr, top + static_cast<int>(i), left, run.data(),
                   static_cast<int>(run.size()));
  }
  if (!notice_shown_) curs_set(0);
  notice_shown_ = true;
  shown_valid_ = false;
}

void ncurses_terminal::check_size() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row == LINES && size.ws_col == COLS) return;
  resize_term(size.ws_row, size.ws_col);
  // What the terminal holds after a resize is unknown.
  clearok(curscr, TRUE);
  on_resize();
}

void ncurses_terminal::on_resize() {
  // ncurses has resized its windows already; everything is drawn anew.
  draw(true);
}

void ncurses_terminal::push(pc_key k) {
  for (const uint8_t c : k.codes()) pending_.push_back(c);
}

ncurses_terminal::arrival ncurses_terminal::read_input(int timeout_ms) {
  pollfd p{in_fd_, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready < 0 && errno == EINTR) return arrival::interrupted;
  if (ready == 0) return arrival::nothing;
  if (ready > 0 && (p.revents & POLLIN) != 0) {
    // Raw mode returns what has come, up to the block, without waiting
    // for more.
    read_buffer_.resize(read_block);
    const ssize_t n = read(in_fd_, read_buffer_.data(), read_buffer_.size());
    if (n > 0) {
      failed_reads_ = 0;
      input_->add(std::string_view(read_buffer_.data(), static_cast<std::size_t>(n)));
      return arrival::bytes;
    }
    if (n < 0 && errno == EINTR) return arrival::interrupted;
    if (n < 0 && errno == EAGAIN) return arrival::nothing;
  }
  // The terminal is gone (closed window, end of input): it hangs up, or
  // keeps failing, and waiting on would spin for ever.
  const bool hung_up = ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (hung_up || ++failed_reads_ >= 16) throw std::runtime_error("s'ha perdut el terminal");
  return arrival::nothing;
}

void ncurses_terminal::read_keystroke() {
  if (resize_signalled()) check_size();
  std::vector<pc_key> keys;
  bool interrupted = false;
  for (;;) {
    input_->decode(keys);
    const std::optional<int> patience = input_->patience_ms();
    // Whole keys go to the program before any wait for what is held back
    // (the start of a sequence or of a character stays for the next call),
    // unless the key decoder holds an Esc or a sequence still coming.
    if ((!keys.empty() || interrupted) && (!patience || input_->decoder_idle())) break;
    const arrival got = read_input(patience.value_or(-1));
    if (got == arrival::bytes) continue;
    // A signal (a resize) ends a wait as if nothing had come.
    if (got == arrival::interrupted) interrupted = true;
    if (patience) input_->time_out(keys);
  }
  const bool resized = resize_signalled();
  // A key read at the notice may have come with a resize that no signal
  // reported in time: the size is asked for again.
  const bool at_notice = notice_shown_;
  if (resized || at_notice) check_size();
  // Keys typed while the notice is shown are dropped: the user cannot see
  // what they would do.
  if (at_notice || too_small()) return;
  for (const pc_key k : keys) push(k);
}

uint8_t ncurses_terminal::next_code() {
  if (handle_ == nullptr) throw std::runtime_error("el terminal ja s'ha tancat");
  while (pending_.empty()) read_keystroke();
  const uint8_t code = pending_.front();
  pending_.pop_front();
  return code;
}

void ncurses_terminal::beep() {
  if (handle_ == nullptr) return;
  ::beep();
  flushinp();
  input_->clear();
  pending_.clear();
}

}  // namespace zv
