#include "service/sentence_printer.h"

#include <functional>
#include <utility>
#include <vector>

#include "analysis/parse_tree.h"
#include "analysis/readings.h"
#include "analysis/sentence_search.h"
#include "analysis/tree_display.h"
#include "grid/cp437.h"
#include "lexicon/tokenizer.h"
#include "lexicon/word_classes.h"
#include "service/bounded_canvas.h"
#include "service/drawn_words.h"
#include "service/json_stream.h"
#include "service/latex_trees.h"
#include "service/svg_picture.h"
#include "service/tree_output.h"

namespace zv {
namespace {

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct reading {
  sentence tree;
  drawn_node drawn;
  grid_canvas grid{0, 0};
};

enum class first_state { not_recognised, drawn, not_drawn };

// With --all: under a reading whose drawing leaves words out, and after the
// readings of a sentence whose search found no other.
constexpr std::string_view not_shown_lead = "the drawing does not show: ";
constexpr std::string_view no_other_reading = "no other reading";

// The drawings of one sentence's readings, within the bounds. Drawn again
// (replay) they are the same, and count against no bound a second time.
class sentence_work {
 public:
  sentence_work(const lexicon& lex, const print_options& o, const word_split& split,
                const std::string& root_label, work_watch& watch)
      : lex_(lex), options_(o), split_(split), root_label_(root_label), watch_(watch) {}

  // The screen's reading: the search's tree and what it leaves on the canvas.
  first_state first(reading& r, bool replay) {
    analysis_outcome outcome;
    std::optional<grid_canvas> grid = grid_of(replay, [&](canvas& c) {
      outcome = analyse_words(c, lex_, split_.words, split_.columns, root_label_);
    });
    if (!outcome.recognised) return first_state::not_recognised;
    r.tree = *outcome.tree;
    r.drawn = *outcome.drawn;
    if (!grid) return first_state::not_drawn;
    r.grid = std::move(*grid);
    return first_state::drawn;
  }

  // The readings after the first, each drawn and given to `each`, until
  // `most` readings in all; why a bound stopped them, if one did. A replay
  // draws `most` readings whatever the bounds.
  std::optional<bound_reached> others(
      const sentence& first_tree, std::size_t most, bool replay,
      const std::function<void(std::size_t, const reading&)>& each) {
    std::optional<bound_reached> stopped;
    if (most <= 1) return stopped;
    const std::string first_parse = to_quoted_brackets(first_tree);
    std::size_t count = 1;
    for_each_drawable_reading(
        lex_, split_.words, split_.columns,
        [&](sentence&& s) {
          if (to_quoted_brackets(s) == first_parse) return false;
          reading r;
          r.tree = std::move(s);
          std::optional<grid_canvas> grid = grid_of(
              replay, [&](canvas& c) { draw_tree(c, lex_, 4, 0, r.tree, root_label_, &r.drawn); });
          if (!grid) {
            stopped = watch_.why_not_drawn();
            return true;
          }
          r.grid = std::move(*grid);
          each(++count, r);
          return count >= most;
        },
        [&] {
          if (!replay) stopped = watch_.time_up();
          return stopped.has_value();
        });
    return stopped;
  }

 private:
  // What `draw` draws: on the screen's window with --screen, and for
  // brackets, which need the labelled tree alone (the same on any canvas,
  // and the window's is the cheapest); on a canvas as large as the tree
  // otherwise, from row 0 and column 0 (or further left, when the root
  // label starts left of the window) to the last cell drawn. Nothing when
  // the drawing would pass the cells that the bounds leave.
  template <typename Draw>
  std::optional<grid_canvas> grid_of(bool replay, Draw draw) {
    const std::uint64_t budget = replay ? UINT64_MAX : watch_.drawing_budget();
    std::optional<grid_canvas> grid;
    if (options_.screen || options_.format == output_format::brackets ||
        is_latex_tree_format(options_.format)) {
      grid.emplace(screen_window_rows, screen_window_columns);
      draw(*grid);
    } else {
      bounded_canvas whole(budget);
      draw(whole);
      if (whole.overflowed()) return std::nullopt;
      int left = 0;
      grid.emplace(whole.grid(left));
    }
    const auto cells =
        static_cast<std::uint64_t>(grid->rows()) * static_cast<std::uint64_t>(grid->columns());
    if (cells > budget) return std::nullopt;
    if (!replay) watch_.add_drawing(cells);
    return grid;
  }

  const lexicon& lex_;
  const print_options& options_;
  const word_split& split_;
  const std::string& root_label_;
  work_watch& watch_;
};

// The printing of one sentence in one format.
class sentence_output {
 public:
  sentence_output(const lexicon& lex, const print_options& o, const sentence_job& job, long number,
                  output_sink& out, work_watch& watch)
      : lex_(lex), options_(o), job_(job), number_(number), out_(out), watch_(watch) {}

  // Gives whether the sentence was recognised, and to `notes` why it
  // stopped before all its readings, when it did.
  bool print(const note_sink& notes) {
    too_long_ = job_.cut;
    if (!too_long_) {
      split_ = split_words(job_.line);
      too_long_ = split_.words.size() > max_sentence_words;
    }
    if (too_long_) {
      write_without_tree();
      return false;
    }
    const std::string root_label = " " + job_.line + " ";
    sentence_work work(lex_, options_, split_, root_label, watch_);
    if (options_.format == output_format::svg) return print_picture(work, notes);

    reading first;
    state_ = work.first(first, false);
    if (state_ == first_state::not_recognised) {
      write_without_tree();
      return false;
    }
    write_head(first);
    if (state_ == first_state::not_drawn) {
      write_tail();
      notes({number_, false, 0, watch_.why_not_drawn()});
      return true;
    }
    write_reading(1, first);
    const std::optional<bound_reached> stopped =
        work.others(first.tree, options_.readings, false,
                    [this](std::size_t k, const reading& r) { write_reading(k, r); });
    if (only_reading(stopped)) write_no_other_reading();
    write_tail();
    if (stopped) notes({number_, true, readings_, *stopped});
    return true;
  }

 private:
  bool text_like() const {
    return options_.format == output_format::text || options_.format == output_format::brackets ||
           is_latex_tree_format(options_.format);
  }

  // An empty line before every sentence but the first, on one output.
  std::string separator() const { return number_ > 1 && !options_.own_files ? "\n" : ""; }

  std::string listing() const {
    std::string out;
    for (const std::string& word : split_.words)
      out += cp437_to_utf8(word, true) + " : " +
             trimmed_right(cp437_to_utf8(word_class_label(lex_, word))) + "\n";
    return out;
  }

  // A sentence too long, or not recognised.
  void write_without_tree() {
    if (text_like()) {
      std::string out = separator();
      if (too_long_ && job_.cut) {
        out += "sentence too long: more than " + std::to_string(max_sentence_bytes) +
               " bytes (at most " + std::to_string(max_sentence_words) + " words)\n";
      } else if (too_long_) {
        out += "sentence too long: " + std::to_string(split_.words.size()) + " words (at most " +
               std::to_string(max_sentence_words) + ")\n";
      } else {
        out += listing() + std::string(not_recognised_message) + "\n";
      }
      out_.write(commented_for(options_.format, std::move(out)));
      return;
    }
    if (options_.format == output_format::json_lines) {
      std::string line;
      json_stream j(line);
      j.begin_object();
      write_json_head(j);
      j.key("parse").null();
      j.key("tree").null();
      j.key("rows").null();
      if (options_.all) j.key("readings").begin_array().end_array();
      j.end_object();
      line += '\n';
      out_.write(line);
      return;
    }
    write_one_part(too_long_ ? "sentence too long" : std::string(not_recognised_message));
  }

  // What comes before the readings: the words, and in json the first
  // reading's fields.
  void write_head(const reading& first) {
    if (text_like()) {
      out_.write(commented_for(options_.format, separator() + listing()));
      return;
    }
    std::string head;
    json_stream j(head);
    j.begin_object();
    write_json_head(j);
    j.key("parse").string(json_text(to_quoted_brackets(first.tree)));
    j.key("tree");
    write_json_tree(j, first.drawn);
    j.key("rows");
    if (state_ == first_state::drawn) {
      write_rows(j, first.grid);
    } else {
      j.null();
    }
    if (options_.all) {
      head += ",\"readings\":[";  // the readings come inside, and write_tail closes
    } else {
      j.end_object();
    }
    out_.write(head);
  }

  void write_reading(std::size_t k, const reading& r) {
    readings_ = k;
    if (options_.format == output_format::json_lines) {
      if (!options_.all) return;
      std::string one = k > 1 ? "," : "";
      json_stream j(one);
      j.begin_object();
      j.key("reading").number(static_cast<std::int64_t>(k));
      j.key("parse").string(json_text(to_quoted_brackets(r.tree)));
      j.key("tree");
      write_json_tree(j, r.drawn);
      j.key("rows");
      write_rows(j, r.grid);
      const std::vector<std::string> missing = words_not_drawn(r.drawn, split_);
      if (!missing.empty()) {
        j.key("not_shown").begin_array();
        for (const std::string& word : missing) j.string(json_text(word));
        j.end_array();
      }
      j.end_object();
      out_.write(one);
      return;
    }
    const std::string heading = options_.all ? "reading " + std::to_string(k) + ":" : "";
    const std::string note = cp437_to_utf8(not_shown_note(r), true);
    if (options_.format == output_format::text) {
      out_.write("\n" + (options_.all ? heading + "\n" : "") + (note.empty() ? "" : note + "\n") +
                 canvas_text(r.grid, options_.colour));
    } else {
      out_.write(reading_notation(options_.format, r.drawn, "S", heading) +
                 (note.empty() ? "" : commented_for(options_.format, note + "\n")));
    }
  }

  // With --all, what a reading's drawing leaves out (code page 437); empty
  // when it shows every word.
  std::string not_shown_note(const reading& r) const {
    if (!options_.all) return {};
    std::string note;
    for (const std::string& word : words_not_drawn(r.drawn, split_))
      note += (note.empty() ? std::string(not_shown_lead) : " ") + word;
    return note;
  }

  // With --all, whether the search for readings ran to its end and found
  // only the first: not when --all 1 asked for no search, nor when a bound
  // stopped it.
  bool only_reading(const std::optional<bound_reached>& stopped) const {
    return options_.all && options_.readings > 1 && !stopped && readings_ == 1;
  }

  // After the sentence's only reading, in text and as a LaTeX comment. The
  // formats that programs read, brackets (a line per reading) and json (an
  // array of readings), already say it by their count, and get no line of
  // a new kind.
  void write_no_other_reading() {
    const std::string line = no_other_reading_text(options_.format);
    if (!line.empty()) out_.write(line);
  }

  void write_tail() {
    if (options_.format != output_format::json_lines) return;
    out_.write(options_.all ? "]}\n" : "\n");
  }

  // The sentence's fields before its first reading's, in an open object.
  void write_json_head(json_stream& j) const {
    j.key("sentence").string(json_text(job_.line));
    if (job_.from_text) write_running_text_json(j, *job_.from_text);
    j.key("words").begin_array();
    if (!too_long_) {
      for (std::size_t i = 0; i < split_.words.size(); ++i) {
        const std::string& word = split_.words[i];
        j.begin_object();
        j.key("word").string(json_text(word));
        j.key("column").number(static_cast<std::int64_t>(split_.columns[i]));
        j.key("class").string(json_text(trimmed_right(word_class_label(lex_, word))));
        j.key("classes").begin_array();
        for (const word_class c : all_word_classes)
          if (lex_.has_word(c, word)) j.string(class_name(c));
        j.end_array();
        j.end_object();
      }
    }
    j.end_array();
    const bool recognised = state_ != first_state::not_recognised && !too_long_;
    j.key("recognised").boolean(recognised);
    j.key("outcome").string(too_long_ ? "too long" : recognised ? "recognised" : "not recognised");
  }

  static void write_rows(json_stream& j, const grid_canvas& grid) {
    const std::string text = canvas_text(grid, false);
    j.begin_array();
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
      j.string(std::string_view(text).substr(from, end - from));
    j.end_array();
  }

  // A picture of a message alone.
  void write_one_part(const std::string& message) {
    svg_picture picture(palette_of(options_.theme));
    const picture_part part{message, nullptr};
    picture.measure(part);
    out_.write(picture.header(cp437_to_utf8(job_.line)));
    picture.backgrounds(part, out_);
    picture.characters(part, out_);
    out_.write(svg_picture::footer());
  }

  // The drawings one under the other, each under its heading with --all.
  // They are measured first; while they are small they are kept for the
  // two passes of the writing, otherwise drawn again for each.
  bool print_picture(sentence_work& work, const note_sink& notes) {
    reading first;
    state_ = work.first(first, false);
    if (state_ == first_state::not_recognised) {
      write_one_part(std::string(not_recognised_message));
      return false;
    }
    if (state_ == first_state::not_drawn) {
      write_one_part("drawing too large");
      notes({number_, false, 0, watch_.why_not_drawn()});
      return true;
    }
    const auto heading = [this](std::size_t k) {
      return options_.all ? "reading " + std::to_string(k) + ":" : std::string();
    };
    svg_picture picture(palette_of(options_.theme));
    struct kept_part {
      std::string heading, note;
      grid_canvas grid;
    };
    std::vector<kept_part> kept;
    std::uint64_t kept_cells = 0;
    bool keep = true;
    const auto measured = [&](std::size_t k, const reading& r) {
      readings_ = k;
      const std::string h = heading(k), note = not_shown_note(r);
      picture.measure({h, &r.grid, note});
      kept_cells +=
          static_cast<std::uint64_t>(r.grid.rows()) * static_cast<std::uint64_t>(r.grid.columns());
      keep = keep && kept_cells <= watch_.bounds().picture_kept_cells;
      if (keep) {
        kept.push_back({h, note, r.grid});
      } else {
        kept.clear();
      }
    };
    measured(1, first);
    const std::optional<bound_reached> stopped =
        work.others(first.tree, options_.readings, false, measured);
    const std::size_t count = readings_;
    // The last part: the line that says that the search found no other.
    const picture_part last{only_reading(stopped) ? no_other_reading : "", nullptr};
    if (!last.heading.empty()) picture.measure(last);

    out_.write(picture.header(cp437_to_utf8(job_.line)));
    if (keep) {
      for (const kept_part& k : kept) picture.backgrounds({k.heading, &k.grid, k.note}, out_);
      if (!last.heading.empty()) picture.backgrounds(last, out_);
      for (const kept_part& k : kept) picture.characters({k.heading, &k.grid, k.note}, out_);
      if (!last.heading.empty()) picture.characters(last, out_);
    } else {
      for (const bool backgrounds : {true, false}) {
        const auto written = [&](std::size_t k, const reading& r) {
          const std::string h = heading(k), note = not_shown_note(r);
          if (backgrounds) {
            picture.backgrounds({h, &r.grid, note}, out_);
          } else {
            picture.characters({h, &r.grid, note}, out_);
          }
        };
        reading again;
        work.first(again, true);
        written(1, again);
        work.others(again.tree, count, true, written);
        if (last.heading.empty()) continue;
        if (backgrounds) {
          picture.backgrounds(last, out_);
        } else {
          picture.characters(last, out_);
        }
      }
    }
    out_.write(svg_picture::footer());
    readings_ = count;
    if (stopped) notes({number_, true, readings_, *stopped});
    return true;
  }

  const lexicon& lex_;
  const print_options& options_;
  const sentence_job& job_;
  long number_;
  output_sink& out_;
  work_watch& watch_;
  word_split split_;
  bool too_long_ = false;
  first_state state_ = first_state::not_recognised;
  std::size_t readings_ = 0;  // written so far
};

}  // namespace

void write_running_text_json(json_stream& j, const text_sentence& t) {
  j.key("text").string(json_text(t.original));
  j.key("folded").begin_array();
  for (const text_sentence::fold& f : t.folded) {
    j.begin_object();
    j.key("word").string(json_text(f.written));
    j.key("as").string(json_text(f.taken));
    j.end_object();
  }
  j.end_array();
  j.key("left_out").begin_array();
  for (const text_sentence::mark& m : t.left_out) {
    j.begin_object();
    j.key("mark").string(json_text(m.text));
    j.key("at").number(static_cast<std::int64_t>(m.at));
    j.end_object();
  }
  j.end_array();
}

std::string no_other_reading_text(output_format f) {
  if (f == output_format::text) return "\n" + std::string(no_other_reading) + "\n";
  if (is_latex_tree_format(f)) return commented_for(f, std::string(no_other_reading) + "\n");
  return {};
}

std::string note_text(const bound_note& note) {
  const std::string head = "sentence " + std::to_string(note.sentence) + ": ";
  if (!note.drawn) return head + "not drawn: " + bound_text(note.why);
  return head + "stopped after " + std::to_string(note.readings) +
         (note.readings == 1 ? " reading: " : " readings: ") + bound_text(note.why);
}

bool sentence_printer::print(const sentence_job& job, long number, output_sink& out,
                             work_watch& watch, const note_sink& notes) const {
  watch.start_sentence();
  return sentence_output(lex_, options_, job, number, out, watch).print(notes);
}

std::string sentence_printer::file_name(long number) const {
  const char* extension = options_.format == output_format::svg          ? ".svg"
                          : is_latex_tree_format(options_.format)        ? ".tex"
                          : options_.format == output_format::json_lines ? ".json"
                                                                         : ".txt";
  return std::to_string(number) + extension;
}

}  // namespace zv
