#include "server/lexicon_upload.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "base/errors.h"
#include "grid/cp437.h"
#include "lexicon/fact_line.h"
#include "lexicon/lexicon_file.h"

namespace zv {
namespace {

// What the reader's error says of the line, in Catalan.
std::string what_is_wrong(int number, const std::string& line) {
  switch (number) {
    case error_code::bad_class_name:
      if (line.empty()) return "és buida";
      return "no comença amb el nom d'una classe (sust, propio, pronom, rel, art, adj, adv, "
             "conjunc, prepos o verb) tot seguit d'un parèntesi";
    case error_code::no_opening_paren:
      return "no té «(» després del nom de la classe";
    case error_code::no_opening_quote:
      return "no té «\"» després de «(»";
    case error_code::no_closing_paren:
      return "no té «)» després de les cometes que tanquen el mot";
    default:
      return "no es pot llegir";
  }
}

// The bytes as a file of memory only, for the reader, which reads files:
// nothing is written to a disk.
class memory_file {
 public:
  explicit memory_file(std::string_view bytes) : fd_(memfd_create("lexic", MFD_CLOEXEC)) {
    for (std::size_t done = 0; fd_ >= 0 && done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        ::close(fd_);
        fd_ = -1;
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
  }
  ~memory_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace

lexicon_check check_uploaded_lexicon(std::string_view bytes) {
  lexicon_check out;
  if (bytes.size() > max_uploaded_lexicon) {
    out.error = "El fitxer passa de " + std::to_string(max_uploaded_lexicon >> 10) + " KB.";
    return out;
  }
  const memory_file file(bytes);
  if (!file.ok()) {
    out.error = "El servidor no ha pogut llegir el fitxer.";
    return out;
  }
  lexicon lex;
  try {
    // One thread, line by line, as the program reads a file of this size.
    load_options one_by_one;
    one_by_one.threads = 1;
    load_facts(lex, file.path(), one_by_one);
    out.words = lex.total_size();
  } catch (const load_error& e) {
    // Every line before the bad one held one word.
    const std::string& line = e.where().line;
    out.error =
        "Aquest fitxer no és un lèxic que el programa pugui llegir: la línia " +
        std::to_string(lex.total_size() + 1) +
        (line.empty() ? std::string() : ", «" + cp437_to_utf8(start_of_line(line, 60)) + "»,") +
        " " + what_is_wrong(e.number(), line) + " (error " + std::to_string(e.number()) +
        "). Cada línia ha de ser classe(\"mot\"), com les que escriu Gravar.";
  } catch (const runtime_error&) {
    out.error = "El servidor no ha pogut llegir el fitxer.";
  } catch (const std::bad_alloc&) {
    out.error = "El servidor no té memòria per llegir el fitxer.";
  }
  return out;
}

}  // namespace zv
