#include "service/analysis_service.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "analysis/builtin_grammars.h"
#include "analysis/running_text.h"
#include "base/new_file.h"
#include "base/parallel.h"
#include "grid/cp437.h"
#include "service/grammar_printer.h"
#include "service/ordered_batch.h"

namespace zv {
namespace {

// A sentence given as an argument, with its line ends as standard input has
// them: a carriage return before a line feed is dropped, and one alone is a
// line end as a line feed is (of running text, the end of a sentence; in a
// sentence, a blank between two words).
std::string with_line_feeds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      out += bytes[i];
    } else if (i + 1 == bytes.size() || bytes[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// The sentences of the request, one at a time.
class sentence_source {
 public:
  sentence_source(const analysis_request& r, const lexicon& lex) : request_(r), lex_(lex) {}

  // Code page 437, without the typographic marks of running text.
  std::string decoded(const std::string& bytes) const {
    return decode_text_file(request_.running_text ? plain_marks(bytes) : bytes);
  }

  result<std::optional<sentence_job>> next() {
    while (pending_.empty()) {
      std::string input;
      if (request_.input == nullptr || !request_.sentences.empty()) {
        if (given_ == request_.sentences.size()) return std::optional<sentence_job>();
        input = decoded(with_line_feeds(request_.sentences[given_++]));
      } else {
        std::string raw;
        bool cut = false;
        const result<bool> read = request_.input->next(raw, cut);
        if (!read) return read.error();
        if (!*read) return std::optional<sentence_job>();
        input = decoded(raw);
        if (cut) {
          pending_.push_back({std::move(input), std::nullopt, true});
          continue;
        }
        // An empty line is skipped, as it holds no sentence (on the screen it
        // leaves the analysis); a line of blanks is a sentence there, and here.
        if (input.empty()) continue;
      }
      if (!request_.running_text) {
        pending_.push_back({std::move(input), std::nullopt});
        continue;
      }
      for (text_sentence& s : split_running_text(input, lex_))
        pending_.push_back({s.line, std::move(s)});
    }
    sentence_job job = std::move(pending_.front());
    pending_.pop_front();
    return std::optional<sentence_job>(std::move(job));
  }

 private:
  const analysis_request& request_;
  const lexicon& lex_;
  std::size_t given_ = 0;
  std::deque<sentence_job> pending_;
};

// A file of the output folder, written as a new file and put in place when
// whole.
class file_sink final : public output_sink {
 public:
  file_sink(new_file_folder& folder, const std::string& name) : file_(folder, name) {}
  void write(std::string_view bytes) override { file_.write(bytes); }
  void commit() { file_.commit(); }

 private:
  new_file file_;
};

// A sentence analysed by one of several jobs: its output and its notes kept,
// each note with the count of bytes written before it, to be replayed in
// the sentences' order as one job would have written them.
struct kept_sentence {
  std::optional<sentence_job> job;
  long number = 0;
  std::string bytes;
  std::vector<std::pair<std::size_t, bound_note>> notes;
  bool recognised = false;
  std::exception_ptr failure;

  void replay(output_sink& out, const note_sink& tell) const {
    std::size_t written = 0;
    for (const auto& [at, note] : notes) {
      if (at > written) out.write(std::string_view(bytes).substr(written, at - written));
      written = at;
      tell(note);
    }
    if (written < bytes.size()) out.write(std::string_view(bytes).substr(written));
  }
};

class kept_bytes final : public output_sink {
 public:
  explicit kept_bytes(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) override { bytes_.append(bytes); }

 private:
  std::string& bytes_;
};

bool run_bounded(const analysis_bounds& b) {
  return b.run_cells != UINT64_MAX || b.run_time != std::chrono::milliseconds::max();
}

result<analysis_summary> analyse_all(const analysis_request& request, const lexicon& lex,
                                     const analysis_bounds& bounds, output_sink& out,
                                     const note_sink& notes) {
  const bool own_files = !request.output_folder.empty();
  if (own_files) {
    std::error_code failed;
    std::filesystem::create_directories(request.output_folder, failed);
    if (failed) {
      error e{error_kind::folder_not_made};
      e.subject = request.output_folder;
      e.cause = failed.message();
      return e;
    }
  }
  std::optional<new_file_folder> output_folder;
  sentence_source source(request, lex);
  print_options printing;
  printing.format = request.format;
  printing.screen = request.screen;
  printing.all = request.all.has_value();
  printing.readings = request.all.value_or(1);
  printing.colour = request.colour && !own_files;
  printing.own_files = own_files;
  printing.theme = request.theme;
  const sentence_printer printer(lex, printing);
  work_watch watch(bounds);
  const grammar* other =
      request.chosen_grammar != nullptr && !is_default_grammar(*request.chosen_grammar)
          ? request.chosen_grammar
          : nullptr;
  const std::optional<grammar_printer> other_printer =
      other != nullptr ? std::optional<grammar_printer>(std::in_place, lex, *other, printing)
                       : std::nullopt;
  const auto print_watched = [&](const sentence_job& j, long number, output_sink& to, work_watch& w,
                                 const note_sink& told) {
    return other_printer ? other_printer->print(j, number, to, w, told)
                         : printer.print(j, number, to, w, told);
  };
  const auto print = [&](const sentence_job& j, long number, output_sink& to) {
    return print_watched(j, number, to, watch, notes);
  };

  auto job = source.next();
  if (!job) return job.error();
  if (request.format == output_format::svg && !own_files && *job) {
    // A picture on the output holds one sentence.
    const auto second = source.next();
    if (!second) return second.error();
    if (*second) return error{error_kind::svg_takes_one_sentence};
  }
  analysis_summary summary;
  // The files of --output are written by this thread in any case; with one
  // job, the job analyses the sentences after them meanwhile on a thread of
  // its own (making and replacing a file costs the system more than
  // analysing and drawing its sentence), unless threads would take room of
  // a limited address space.
  const bool files_aside = own_files && jobs_within_limits(2) > 1;
  if ((request.jobs > 1 || files_aside) && !run_bounded(bounds) && *job) {
    // Each job draws within its own watch: with no bound on the run, what
    // a sentence may use does not depend on the others.
    lex.build_index();
    const unsigned jobs = request.jobs;
    std::vector<kept_sentence> slots(sentences_in_flight(jobs));
    std::vector<work_watch> watches(jobs, work_watch(bounds));
    std::optional<error> unreadable;
    long taken = 0;
    batch_steps steps;
    steps.take = [&](std::size_t slot) {
      kept_sentence& s = slots[slot];
      if (taken > 0) {
        job = source.next();
        if (!job) {
          unreadable = job.error();
          return false;
        }
      }
      if (!*job) return false;
      s.job = std::move(**job);
      s.number = ++taken;
      return true;
    };
    steps.work = [&](std::size_t worker, std::size_t slot) {
      kept_sentence& s = slots[slot];
      s.bytes.clear();
      s.notes.clear();
      s.failure = nullptr;
      kept_bytes to(s.bytes);
      const note_sink keep = [&s](const bound_note& note) {
        s.notes.emplace_back(s.bytes.size(), note);
      };
      try {
        s.recognised = print_watched(*s.job, s.number, to, watches[worker], keep);
      } catch (...) {
        s.failure = std::current_exception();
      }
      s.job.reset();
    };
    steps.hand_on = [&](std::size_t slot) {
      kept_sentence& s = slots[slot];
      if (!own_files) {
        s.replay(out, notes);
        if (s.failure) std::rethrow_exception(s.failure);
      } else {
        if (!output_folder) output_folder.emplace(request.output_folder);
        file_sink file(*output_folder, printer.file_name(s.number));
        s.replay(file, notes);
        if (s.failure) std::rethrow_exception(s.failure);
        file.commit();
      }
      summary.all_recognised = s.recognised && summary.all_recognised;
      // The room of an ordinary sentence is kept for the next one in this
      // slot; a huge one's is given back.
      if (s.bytes.capacity() > (std::size_t{1} << 20)) std::string().swap(s.bytes);
      return true;
    };
    run_ordered_batch(jobs, slots.size(), steps);
    if (unreadable) return *unreadable;
    return summary;
  }
  for (long number = 1; *job && !watch.run_spent(); ++number) {
    bool recognised = false;
    if (!own_files) {
      recognised = print(**job, number, out);
    } else {
      if (!output_folder) output_folder.emplace(request.output_folder);
      file_sink file(*output_folder, printer.file_name(number));
      recognised = print(**job, number, file);
      file.commit();
    }
    summary.all_recognised = recognised && summary.all_recognised;
    job = source.next();
    if (!job) return job.error();
  }
  return summary;
}

}  // namespace

unsigned default_jobs() { return core_count_within_limits(); }

unsigned jobs_within_limits(unsigned asked) {
  // Each thread's malloc arena takes its room of the address space at once,
  // as the loader's threads would (base/parallel.h).
  rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return 1;
  return std::max(asked, 1u);
}

std::size_t sentences_in_flight(unsigned jobs) { return std::size_t{16} * std::max(jobs, 1u); }

result<analysis_summary> analyse(const analysis_request& request, const lexicon& lex,
                                 const analysis_bounds& bounds, output_sink& out,
                                 const note_sink& notes) {
  try {
    return analyse_all(request, lex, bounds, out, notes);
  } catch (const runtime_error& e) {
    // A file of the output folder that cannot be made or written whole:
    // the file keeps what it had, and no part of the new one is left.
    return error_of(error_kind::output_not_written, e);
  }
}

result<output_format> format_named(std::string_view name) {
  if (name == "text") return output_format::text;
  if (name == "brackets") return output_format::brackets;
  if (name == "json") return output_format::json_lines;
  if (name == "svg") return output_format::svg;
  if (name == "qtree") return output_format::qtree;
  if (name == "forest") return output_format::forest;
  error e{error_kind::bad_format};
  e.subject = std::string(name);
  return e;
}

std::string analysis_error_text(const error& e) {
  switch (e.kind) {
    case error_kind::bad_format: {
      // As the option parser words a value that is not one of its choices.
      std::string names;
      for (const std::string_view name : format_names)
        names += (names.empty() ? "" : ",") + std::string(name);
      return "--format: " + e.subject + " not in {" + names + "} (see zorvalen analyse --help)";
    }
    case error_kind::svg_takes_one_sentence:
      return "svg on standard output takes one sentence; give --output DIR for one file per "
             "sentence";
    case error_kind::folder_not_made:
      return "cannot make the folder " + e.subject + ": " + e.cause;
    case error_kind::input_unreadable:
      return "standard input: " + e.cause;
    case error_kind::output_not_written:
      return "cannot write " + subject_and_cause(e);
    case error_kind::lexicon_and_output_fixed:
      return "the lexicon and the output are fixed here; --lexicon and --output are not allowed";
    default:
      return "error " + std::to_string(e.number);
  }
}

}  // namespace zv
