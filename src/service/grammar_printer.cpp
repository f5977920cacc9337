/*
 * Analyses one sentence with a grammar given at run time and writes the result in the chosen
 * output format. The search fills a list of trees, the drawing step turns each into a grid and a
 * drawn tree, and the format branches then read these three lists by the same index. The work
 * watch bounds both search and drawing, and the bound that was met first is reported through a
 * note after the output is written.
 */
#include "service/grammar_printer.h"

#include <cstdio>
#include <vector>

#include "analysis/drawing.h"
#include "analysis/general_adapter.h"
#include "analysis/general_layout.h"
#include "analysis/grammar_search.h"
#include "analysis/sentence_search.h"
#include "grid/cp437.h"
#include "lexicon/tokenizer.h"
#include "lexicon/word_classes.h"
#include "service/bounded_canvas.h"
#include "service/json_stream.h"
#include "service/latex_trees.h"
#include "service/svg_picture.h"
#include "service/tree_output.h"

namespace zv {
namespace {

// Strips blanks only, not tabs or line feeds; a string of nothing but blanks becomes empty.
std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Recurses from the root down. A word ends the recursion and has no children key, so a reader
// tells the two shapes apart by "word" or "node". The colour is written as a hexadecimal string: 7
// gives "0x07".
void write_tree(json_stream& j, const grammar_node& n) {
  j.begin_object();
  if (n.is_word) {
    j.key("word").string(json_text(n.text));
    j.key("index").number(static_cast<std::int64_t>(n.word));
    j.key("column").number(n.column);
    j.key("took").string(json_text(n.took));
    if (!n.leaf_label.empty()) j.key("label").string(json_text(n.leaf_label));
    j.end_object();
    return;
  }
  char attribute[8];
  std::snprintf(attribute, sizeof attribute, "0x%02X", n.colour);
  j.key("node").string(json_text(n.name));
  j.key("label").string(json_text(n.label));
  j.key("attribute").string(attribute);
  j.key("children").begin_array();
  for (const grammar_node& c : n.children) write_tree(j, c);
  j.end_array();
  j.end_object();
}

// A drawing's rows as strings, without their line ends.
void write_rows(json_stream& j, const grid_canvas& grid) {
  j.begin_array();
  const std::string text = canvas_text(grid, false);
  std::size_t from = 0;
  // Each line feed closes a row, so "ab\ncd\n" gives "ab" and "cd". Anything after the last line
  // feed would not be written.
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    j.string(std::string_view(text).substr(from, end - from));
  j.end_array();
}

}  // namespace

std::string grammar_brackets(const grammar_tree& t) { return general_brackets(general_tree_of(t)); }

bool grammar_printer::print(const sentence_job& job, long number, output_sink& out,
                            work_watch& watch, const note_sink& notes) const {
  const word_split split = split_words(job.line);
  // A sentence that was cut or has too many words is not searched at all, so the lists below stay
  // empty and it counts as not recognised.
  const bool too_long = job.cut || split.words.size() > max_sentence_words;
  const std::string root_label = " " + job.line + " ";
  std::vector<grammar_tree> trees;
  std::optional<bound_reached> stopped;
  if (!too_long) {
    watch.start_sentence();
    each_distinct_grammar_parse(
        grammar_, lex_, split.words, split.columns,
        [&](grammar_tree&& t) {
          trees.push_back(std::move(t));
          // True once the wanted number of readings is held. Reaching that number does not set
          // `stopped`, so it causes no note.
          return trees.size() >= options_.readings;
        },
        [&] {
          // Keeps which bound ended the search, for the note at the end.
          stopped = watch.time_up();
          return stopped.has_value();
        });
  }
  // Each tree drawn whole by the general layout, as far as the bounds let.
  std::vector<grid_canvas> grids;
  std::vector<drawn_node> drawn;
  for (const grammar_tree& t : trees) {
    // The budget is asked for again for each tree, since the drawings before it were added to the
    // watch.
    bounded_canvas whole(watch.drawing_budget());
    drawn_node d = draw_general_tree(whole, general_tree_of(t), root_label);
    if (whole.overflowed()) {
      // A bound already met in the search stays the one reported. Drawing ends at the first tree
      // that does not fit, so the ones kept are the first in search order.
      if (!stopped) stopped = watch.why_not_drawn();
      break;
    }
    int left = 0;
    grid_canvas grid = whole.grid(left);
    // Charges the cells of the grid: 10 rows of 80 columns add 800. Both factors are widened
    // first, so the product is formed in 64 bits.
    watch.add_drawing(static_cast<std::uint64_t>(grid.rows()) *
                      static_cast<std::uint64_t>(grid.columns()));
    grids.push_back(std::move(grid));
    drawn.push_back(std::move(d));
  }
  // Drops the trees left without a drawing, so that index k means the same reading in all three
  // lists.
  if (grids.size() < trees.size()) trees.resize(grids.size());
  const bool recognised = !trees.empty();
  // A blank line between sentences, needed only from the second one on and when they share an
  // output; just the text-like formats use it.
  const std::string separator = number > 1 && !options_.own_files ? "\n" : "";
  if (options_.format == output_format::json_lines) {
    std::string line;
    json_stream j(line);
    j.begin_object();
    j.key("sentence").string(json_text(job.line));
    if (job.from_text) write_running_text_json(j, *job.from_text);
    j.key("grammar").string(grammar_.name);
    j.key("words").begin_array();
    // For a sentence too long the array is still written, but empty, so the key is present in
    // either case.
    for (std::size_t i = 0; i < split.words.size() && !too_long; ++i) {
      const std::string& word = split.words[i];
      j.begin_object();
      j.key("word").string(json_text(word));
      j.key("column").number(split.columns[i]);
      j.key("class").string(json_text(trimmed(word_class_label(lex_, word))));
      j.key("classes").begin_array();
      for (const word_class c : all_word_classes)
        if (lex_.has_word(c, word)) j.string(class_name(c));
      j.end_array();
      j.end_object();
    }
    j.end_array();
    j.key("recognised").boolean(recognised);
    j.key("outcome").string(too_long ? "too long" : recognised ? "recognised" : "not recognised");
    if (recognised) {
      j.key("parse").string(json_text(to_quoted_brackets(trees[0])));
      j.key("tree");
      write_tree(j, trees[0].root);
      j.key("rows");
      write_rows(j, grids[0]);
    } else {
      // The same keys as for a recognised sentence, with null values, keep the shape of the record
      // constant.
      j.key("parse").null();
      j.key("tree").null();
      j.key("rows").null();
    }
    // Repeats the first reading too, so "readings" is complete by itself; its numbers count from
    // 1.
    if (options_.all) {
      j.key("readings").begin_array();
      for (std::size_t k = 0; k < trees.size(); ++k) {
        j.begin_object();
        j.key("reading").number(static_cast<std::int64_t>(k + 1));
        j.key("parse").string(json_text(to_quoted_brackets(trees[k])));
        j.key("tree");
        write_tree(j, trees[k].root);
        j.key("rows");
        write_rows(j, grids[k]);
        j.end_object();
      }
      j.end_array();
    }
    j.end_object();
    line += '\n';
    out.write(line);
  } else if (options_.format == output_format::svg) {
    // The first reading's drawing; a sentence not recognised, its message.
    svg_picture picture(palette_of(options_.theme));
    const std::string_view said = too_long ? "sentence too long" : not_recognised_message;
    // The part only points at the grid or the message, so `grids` must stay unchanged until the
    // characters are written.
    const picture_part part =
        recognised ? picture_part{{}, &grids[0]} : picture_part{said, nullptr};
    // Measuring comes before the header, and the backgrounds before the characters, since SVG
    // paints later elements over earlier ones.
    picture.measure(part);
    out.write(picture.header({}));
    picture.backgrounds(part, out);
    picture.characters(part, out);
    out.write(svg_picture::footer());
  } else {
    std::string text = separator;
    if (too_long) {
      text = commented_for(options_.format, text + "sentence too long\n");
    } else {
      for (const std::string& word : split.words)
        text += cp437_to_utf8(word, true) + " : " +
                trimmed(cp437_to_utf8(word_class_label(lex_, word))) + "\n";
      if (!recognised) text += std::string(not_recognised_message) + "\n";
      // Done before the readings are added, so that in the LaTeX formats the word list becomes
      // comments while the trees stay live code.
      text = commented_for(options_.format, std::move(text));
      for (std::size_t k = 0; k < trees.size(); ++k) {
        // As the default grammar's readings: a heading on the brackets' line,
        // or a blank line and a heading over a drawing.
        const std::string heading = "reading " + std::to_string(k + 1) + ":";
        if (is_latex_tree_format(options_.format))
          text += reading_notation(options_.format, drawn[k], trimmed(trees[k].root.label),
                                   options_.all ? heading : "");
        else if (options_.format == output_format::brackets)
          text += (options_.all ? heading + " " : "") + grammar_brackets(trees[k]) + "\n";
        else
          text +=
              (options_.all ? "\n" + heading + "\n" : "") + canvas_text(grids[k], options_.colour);
      }
      // As the default grammar's: a search that ran to its end and found
      // one reading says so, in text and LaTeX (brackets give the count).
      if (options_.all && options_.readings > 1 && !stopped && trees.size() == 1)
        text += no_other_reading_text(options_.format);
    }
    out.write(text);
  }
  if (stopped) notes(bound_note{number, !trees.empty(), trees.size(), *stopped});
  return recognised;
}

}  // namespace zv
