/*
 * Answers the analysis page's requests, either by filling marks in a fixed HTML template or by
 * returning a result as an HTML fragment, JSON, SVG or LaTeX. A query or body becomes a
 * page_request, analyse_for_page makes a page_analysis of it, and the answer formats that; a
 * failed analysis becomes a 400 with the error's text. The reading to show is picked afterwards by
 * reading_asked, which keeps the number within the readings found. Words and sentences are escaped
 * as they enter the HTML, and addresses are percent-encoded first and then escaped as attribute
 * values. The template and its policy are built once and shared, so a page is filled in on a copy.
 */
#include "server/page_routes.h"

#include <nlohmann/json.hpp>

#include "analysis/builtin_grammars.h"
#include "grid/svg_cells.h"
#include "server/analyse_api.h"
#include "server/page_analysis.h"
#include "server/web_headers.h"
#include "server/web_pages.h"

namespace zv {
namespace {

// These marks must match the template byte for byte: they are looked up with find, and on a mark
// that is absent replace throws std::out_of_range. This one is the sample sentence in the text
// field, which gives way to the visitor's own.
const char* const example_value = "value=\"el meu avi agafa el seu abric\"";
const char* const result_mark = "<!--RESULTAT-->";
const char* const grammars_mark = "<!--GRAMATIQUES-->";
// The empty, hidden paragraph of the template. On an error it is replaced whole by one with the
// same id, without hidden and with the text inside.
const char* const error_mark = "<p id=\"error\" class=\"avis\" role=\"alert\" hidden></p>";

// As the SVG's text is escaped, and quotes too, for attribute values.
std::string html_escaped(std::string_view text) {
  std::string out;
  // Cuts the text at its quotes, since they are handled here and the pieces between them by
  // append_xml_escaped. For a"b"c the loop writes a&quot; and then b&quot;, which leaves c for the
  // call after it.
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;
       text.remove_prefix(quote + 1)) {
    append_xml_escaped(out, text.substr(0, quote));
    out += "&quot;";
  }
  append_xml_escaped(out, text);
  return out;
}

// Percent-encodes byte by byte and leaves only letters, digits and - _ . ~ as they are. A space
// becomes %20, not +, and è, two bytes in UTF-8, becomes %C3%A8.
std::string url_encoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Plain char may be signed; without the cast the byte C3 could be negative and the shift below
    // would index outside hex.
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

// The page with its theme rules, made once; its policy lets the script
// make pictures of the tree (blob: images) for the PNG.
const std::string& page_template() {
  static const std::string page = [] {
    std::string html = analysis_page_html;
    const std::string mark = "/*TEMA-CLAR*/";
    // The light rules go in twice: under the class that the light theme uses, and for the whole
    // document when it is printed, so that paper gets the light palette whichever theme is on the
    // screen.
    const std::string rules =
        light_theme_rules(".tema-clar") + "\n@media print{" + light_theme_rules("html") + "}";
    html.replace(html.find(mark), mark.size(), rules);
    return html;
  }();
  return page;
}

const std::string& page_policy() {
  static const std::string policy = [] {
    // Made from the template with its theme rules already in, before any request's marks are
    // filled, so one policy serves all the pages.
    std::string p = page_security_policy(page_template());
    const std::string images = "img-src 'self'";
    p.replace(p.find(images), images.size(), "img-src 'self' blob:");
    return p;
  }();
  return policy;
}

std::string grammar_option(std::string_view value, std::string_view text, bool selected) {
  return "<option value=\"" + html_escaped(value) + "\"" + (selected ? " selected" : "") + ">" +
         html_escaped(text) + "</option>";
}

// The grammar menu's options: the built-in grammars, and first the server's
// when it is a file's (its value empty, as a request that names none).
// `named` is the query's gramatica; the server's is chosen without one.
std::string grammar_options(std::string_view named) {
  const grammar& served = served_grammar_or_default();
  // Compared by address, not by name: a grammar read from a file may bear a built-in one's name
  // and still be a different grammar.
  const bool served_builtin = builtin_grammar(served.name) == &served;
  std::string out;
  if (!served_builtin) out += grammar_option("", served.name + " (del servidor)", named.empty());
  for (const builtin_grammar_source& g : builtin_grammar_sources()) {
    // With no grammar named, a built-in one is selected only if the server uses it; if the
    // server's is a file's, the option added above is the selected one. A name that matches
    // nothing selects nothing.
    const bool selected = named.empty() ? served_builtin && g.name == served.name : g.name == named;
    const std::string text = g.name == default_grammar_name
                                 ? std::string(g.name) + ": la del programa"
                             : g.name == "catala" ? std::string(g.name) + ": la d'escola"
                                                  : std::string(g.name);
    out += grammar_option(g.name, text, selected);
  }
  return out;
}

// The value that menu takes for a request that names no grammar.
std::string served_grammar_value() {
  const grammar& served = served_grammar_or_default();
  // The same address test as in grammar_options, so that the value is always one that the menu
  // has: a built-in name, or empty for the file's option.
  return builtin_grammar(served.name) == &served ? served.name : std::string();
}

// The number of the reading to show, from 1. Whatever is not a plain number of one to four digits
// gives 1, and a number out of range goes to the nearest end: with 3 readings, "0" gives 1, "7"
// gives 3, and "-2" or "12345" gives 1. With no readings it also gives 1, so a caller must know
// that the sentence was recognised before it uses the result as an index.
std::size_t reading_asked(const query_fields& query, std::size_t count) {
  const auto found = query.find("lectura");
  if (count == 0 || found == query.end() || found->second.empty() || found->second.size() > 4 ||
      found->second.find_first_not_of("0123456789") != std::string::npos)
    return 1;
  // Cannot throw: the checks above leave one to four digits, which any unsigned long holds.
  const std::size_t n = std::stoul(found->second);
  return n < 1 ? 1 : n > count ? count : n;
}

// A missing field and an empty one both give an empty string; where the difference matters, the
// query itself is asked, as analysis_page_analyses does.
std::string field(const query_fields& query, const char* name) {
  const auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

// What the addresses of a result keep of its query besides the sentence:
// the grammar, when it names one.
std::string kept_fields(const query_fields& query) {
  const std::string g = field(query, "gramatica");
  // Starts with &, so it can only be appended after another field of the address.
  return g.empty() ? std::string() : "&gramatica=" + url_encoded(g);
}

// The address of a reading of the text's sentence `n`.
std::string address_of(const std::string& text, std::size_t n, std::size_t reading,
                       const std::string& kept) {
  // The number n is left out for the first sentence, which is the default, while lectura is always
  // written: text "a b", sentence 2, reading 1 give /?frase=a%20b&n=2&lectura=1. The result is not
  // yet escaped for HTML; the callers do that when they put it in an attribute.
  std::string a = "/?frase=" + url_encoded(text);
  if (n > 1) a += "&n=" + std::to_string(n);
  return a + "&lectura=" + std::to_string(reading) + kept;
}

std::string count_text(const page_analysis& a) {
  // When the search stopped at the page's count the total is unknown, so 12 readings are given as
  // "12 o més".
  return std::to_string(a.readings.size()) + (a.more_readings ? " o més" : "");
}

std::string quoted_list(const std::vector<std::string>& words) {
  std::string out;
  // The first word is tested before the last, so that a single word gets no " i " in front: one
  // word gives «a», two give «a» i «b», three give «a», «b» i «c».
  for (std::size_t i = 0; i < words.size(); ++i)
    out += (i == 0 ? "«" : i + 1 == words.size() ? " i «" : ", «") + html_escaped(words[i]) + "»";
  return out;
}

// A reading's tree in its box, with what its drawing does not show.
std::string tree_box(const page_analysis& a, std::size_t k) {
  // Readings are numbered from 1 here as in the addresses, so k must lie between 1 and the number
  // of readings.
  const page_reading& r = a.readings[k - 1];
  std::string out;
  if (!r.not_shown.empty()) {
    std::string words;
    for (const std::string& w : r.not_shown) words += (words.empty() ? "" : " ") + html_escaped(w);
    out += "<p class=\"no-mostra\">El dibuix no mostra: " + words + "</p>\n";
  }
  // The SVG goes in as it is, because it is markup already; page_svg escapes the texts inside it.
  out +=
      "<div class=\"caixa-arbre\" tabindex=\"0\" role=\"group\" aria-label=\"Arbre de la lectura " +
      std::to_string(k) + " de " + count_text(a) + "\">" + r.svg + "</div>\n";
  return out;
}

// A download of the reading's tree for a LaTeX package.
std::string tex_link(const std::string& text, const page_analysis& a, std::size_t shown,
                     const std::string& kept, const char* notation) {
  // Carries the text, sentence, reading and grammar again, because the download is a request of
  // its own and makes the analysis anew.
  const std::string address = "/api/pagina/tex?frase=" + url_encoded(text) +
                              (a.index > 1 ? "&n=" + std::to_string(a.index) : "") +
                              "&lectura=" + std::to_string(shown) + kept + "&notacio=" + notation;
  return "<a class=\"boto\" id=\"baixa-" + std::string(notation) + "\" href=\"" +
         html_escaped(address) + "\" download=\"" + html_escaped(page_file_name(a.sentence)) + "-" +
         notation + ".tex\">Baixa per a LaTeX (" + notation + ")</a>";
}

std::string summary_of(const page_analysis& a, std::size_t shown) {
  // Comes first because a sentence that is not recognised has no reading to number. The summary is
  // plain text, which result_html escapes for its attribute.
  if (!a.recognised) return "Frase no reconeguda: «" + a.sentence + "».";
  std::string s = "Frase reconeguda: «" + a.sentence + "». ";
  if (a.readings.size() == 1) return s + "Té una sola lectura.";
  return s + "Lectura " + std::to_string(shown) + " de " + count_text(a) + ".";
}

std::string result_html(const std::string& text, const page_analysis& a, std::size_t shown,
                        const std::string& kept) {
  // An element that shows nothing and keeps in its attributes the sentence, the reading, the file
  // name and the summary, for a script to read.
  std::string out = "<div id=\"resultat-dades\" data-frase=\"" + html_escaped(a.sentence) +
                    "\" data-lectura=\"" + std::to_string(shown) + "\" data-fitxer=\"" +
                    html_escaped(page_file_name(a.sentence)) + "\" data-resum=\"" +
                    html_escaped(summary_of(a, shown)) + "\" hidden></div>\n";
  // Gathered apart, so that the box around the notes is written only when there is at least one.
  std::string notes;
  if (a.sentences.size() > 1) {
    notes += "<p class=\"nota\">El text té " + std::to_string(a.sentences.size()) +
             " frases; aquí hi ha la " + std::to_string(a.index) + "a. Les altres:";
    // The index runs from 0 and sentences from 1. The links ask for reading 1, since the number of
    // the reading shown here means nothing in another sentence.
    for (std::size_t i = 0; i < a.sentences.size(); ++i)
      if (i + 1 != a.index)
        notes += " <a href=\"" + html_escaped(address_of(text, i + 1, 1, kept)) + "\">" +
                 std::to_string(i + 1) + ": " + html_escaped(a.sentences[i]) + "</a>";
    notes += "</p>\n";
  }
  if (a.original != a.sentence)
    notes += "<p class=\"nota\">S'analitza «" + html_escaped(a.sentence) + "», de «" +
             html_escaped(a.original) + "».</p>\n";
  for (const auto& f : a.folded)
    notes += "<p class=\"nota\">«" + html_escaped(f.written) + "» es pren com a «" +
             html_escaped(f.taken) + "» (en minúscula, com és al lèxic).</p>\n";
  if (!a.left_out.empty())
    notes += "<p class=\"nota\">Es deixen fora els signes que el lèxic no té: " +
             quoted_list(a.left_out) + ".</p>\n";
  if (!notes.empty()) out += "<div class=\"notes\">\n" + notes + "</div>\n";

  // Null when the sentence was not recognised, and the code below branches on that. Otherwise
  // shown must come from reading_asked with this analysis, so that the index is within range.
  const page_reading* reading = a.recognised ? &a.readings[shown - 1] : nullptr;
  out +=
      "<div class=\"resultat\">\n<section id=\"sec-paraules\" aria-labelledby=\"h-paraules\">"
      "<h2 id=\"h-paraules\">Paraules i classes</h2>\n<ul id=\"paraules\">\n";
  for (std::size_t i = 0; i < a.words.size(); ++i) {
    const page_word& w = a.words[i];
    // Judged by the lexicon's classes and not by a tree, so the known words still show their
    // classes when the sentence is not recognised.
    const bool unknown = w.classes.empty();
    // Labels run parallel to words, one entry for each, so one index serves both. The conditional
    // yields a temporary, which the const reference keeps alive to the end of the loop's body.
    const auto& label = reading != nullptr ? reading->labels[i] : std::optional<std::string>();
    out += std::string("<li class=\"paraula") + (unknown ? " desconeguda" : "") +
           "\"><span class=\"mot\">" + html_escaped(w.word) + "</span> ";
    if (unknown) {
      out +=
          "<span class=\"etiqueta\">paraula desconeguda</span> <span "
          "class=\"pista\">Classifiqueu-la "
          "a <a href=\"/pantalla\">el programa</a> (Actualitzar) o importeu un lèxic "
          "(zorvalen import-apertium).</span>";
    } else {
      // A word that the drawing leaves out has no label and shows its classes alone.
      if (label) out += "<span class=\"etiqueta\">" + html_escaped(*label) + "</span> ";
      std::string classes;
      for (const std::string& c : w.classes) classes += (classes.empty() ? "" : ", ") + c;
      out += "<span class=\"classes\">" + html_escaped(classes) + "</span>";
    }
    out += "</li>\n";
  }
  out += "</ul>\n";
  if (!a.recognised)
    out += "<p id=\"no-reconeguda\" class=\"avis\">&gt;&gt; FRASE NO RECONEGUDA &lt;&lt;</p>\n";
  out += "</section>\n";
  if (reading == nullptr) {
    if (!a.stopped.empty()) out += "<p class=\"avis\">" + html_escaped(a.stopped) + "</p>\n";
    // Without a reading there is no tree, brackets or list to write; this closes the div opened
    // before the words, as the last line does for a recognised sentence.
    return out + "</div>\n";
  }
  const std::string svg_address = "/api/pagina/svg?frase=" + url_encoded(text) +
                                  (a.index > 1 ? "&n=" + std::to_string(a.index) : "") +
                                  "&lectura=" + std::to_string(shown) + kept;
  // The zoom buttons and the PNG button start hidden because they do nothing without a script,
  // while the SVG link works by itself. The copy button further down is treated in the same way.
  out +=
      "<section id=\"sec-arbre\" aria-labelledby=\"h-arbre\"><h2 id=\"h-arbre\">Arbre"
      " <span class=\"lectura\">· Lectura " +
      std::to_string(shown) + " de " + count_text(a) +
      "</span></h2>\n<div class=\"eines\">"
      "<div class=\"zoom\" role=\"group\" aria-label=\"Mida de l'arbre\" hidden>"
      "<button type=\"button\" data-zoom=\"ajusta\" aria-pressed=\"true\">Ajusta</button>"
      "<button type=\"button\" data-zoom=\"menys\" aria-label=\"Més petit\">−</button>"
      "<button type=\"button\" data-zoom=\"mes\" aria-label=\"Més gran\">+</button>"
      "<button type=\"button\" data-zoom=\"cent\" aria-label=\"100%: lletra de la mida del "
      "text\">100%</button></div> "
      "<a class=\"boto\" id=\"baixa-svg\" href=\"" +
      html_escaped(svg_address) + "\" download=\"" + html_escaped(page_file_name(a.sentence)) +
      ".svg\">Baixa l'SVG</a> "
      "<button type=\"button\" id=\"baixa-png\" hidden>Baixa el PNG</button></div>\n" +
      tree_box(a, shown) + "</section>\n";
  out +=
      "<section id=\"sec-claudators\" aria-labelledby=\"h-claudators\"><h2 id=\"h-claudators\">"
      "Claudàtors etiquetats</h2><pre id=\"claudators\">" +
      html_escaped(reading->brackets) +
      "</pre>\n<button type=\"button\" id=\"copia\" hidden>Copia</button> <span id=\"copiat\" "
      "role=\"status\"></span>\n<p class=\"eines\">" +
      tex_link(text, a, shown, kept, "qtree") + " " + tex_link(text, a, shown, kept, "forest") +
      "</p></section>\n";
  out +=
      "<section id=\"sec-lectures\" aria-labelledby=\"h-lectures\"><h2 id=\"h-lectures\">Altres "
      "lectures</h2>\n";
  if (a.readings.size() == 1) {
    out += "<p id=\"una-lectura\">Aquesta frase té una sola lectura.</p>\n";
  } else {
    for (std::size_t k = 1; k <= a.readings.size(); ++k) {
      // The reading shown above is skipped, which also keeps its tree from appearing twice. The
      // others keep their own numbers: with 3 readings and the second shown, the list has 1 and 3.
      if (k == shown) continue;
      out += "<article class=\"lectura\" aria-labelledby=\"h-lectura-" + std::to_string(k) +
             "\"><h3 id=\"h-lectura-" + std::to_string(k) + "\">Lectura " + std::to_string(k) +
             " de " + count_text(a) + "</h3>\n" + tree_box(a, k) +
             "<p><a class=\"mostra\" href=\"" + html_escaped(address_of(text, a.index, k, kept)) +
             "\">Mostra la lectura " + std::to_string(k) + " a dalt</a></p></article>\n";
    }
    if (a.more_readings)
      out += "<p class=\"nota\">N'hi ha més; la pàgina en mostra " +
             std::to_string(page_max_readings) + ".</p>\n";
  }
  // The reason for an early stop comes after the readings, since those found are still good to
  // show; it appears for a single reading too.
  if (!a.stopped.empty()) out += "<p class=\"avis\">" + html_escaped(a.stopped) + "</p>\n";
  return out + "</section>\n</div>\n";
}

// The browser may keep the page but must ask again before it uses it. The policy goes with error
// pages as well, since they are the same template.
http_response html_page(std::string html, int status) {
  return {status,
          "text/html; charset=utf-8",
          std::move(html),
          {{"Cache-Control", "no-cache"}, {"Content-Security-Policy", page_policy()}}};
}

// An analysis with its outcome: when analysis is empty, error says why.
struct analysed {
  std::optional<page_analysis> analysis;
  std::string error;
  page_request request;
};

analysed analyse_query(const lexicon& lex, const query_fields& query) {
  analysed out;
  out.request = page_request_of_query(query);
  // The request's own error is not looked at here; the request goes on whole, and an empty
  // analysis is the one sign of failure that the callers test.
  out.analysis = analyse_for_page(lex, out.request, out.error);
  return out;
}

}  // namespace

// Asks whether the field is there, not whether it has text: an empty frase still goes to the
// analysis and gets its answer from there.
bool analysis_page_analyses(const query_fields& query) { return query.count("frase") > 0; }

http_response analysis_page_answer(const lexicon& lex, const query_fields& query) {
  // A copy, because the template is shared by all requests. The menu and its default are filled
  // first, as the page needs them with or without a sentence. Each find takes the first match, so
  // text put in earlier has to be escaped, or it could be taken for a later mark.
  std::string html = page_template();
  html.replace(html.find(grammars_mark), std::string(grammars_mark).size(),
               grammar_options(field(query, "gramatica")));
  const std::string served = "data-defecte=\"\"";
  html.replace(html.find(served), served.size(),
               "data-defecte=\"" + html_escaped(served_grammar_value()) + "\"");
  if (!analysis_page_analyses(query)) return html_page(std::move(html), 200);
  const analysed a = analyse_query(lex, query);
  const std::string text = field(query, "frase");
  // Done before the outcome is looked at, so that a visitor whose text gave an error finds it
  // still in the field.
  html.replace(html.find(example_value), std::string(example_value).size(),
               "value=\"" + html_escaped(text) + "\"");
  if (!a.analysis) {
    // An error gives the whole page with its message and status 400, not the JSON that the /api
    // answers give.
    html.replace(html.find(error_mark), std::string(error_mark).size(),
                 "<p id=\"error\" class=\"avis\" role=\"alert\">" + html_escaped(a.error) + "</p>");
    return html_page(std::move(html), 400);
  }
  const std::size_t shown = reading_asked(query, a.analysis->readings.size());
  html.replace(html.find(result_mark), std::string(result_mark).size(),
               result_html(text, *a.analysis, shown, kept_fields(query)));
  return html_page(std::move(html), 200);
}

// Only the fragment that analysis_page_answer would write into its page, made by the same
// result_html. A failure comes as JSON, so the caller must look at the status before it uses the
// body as HTML.
http_response page_html_answer(const lexicon& lex, const query_fields& query) {
  const analysed a = analyse_query(lex, query);
  if (!a.analysis) {
    const http_answer e = json_error(400, a.error);
    return {e.status, e.content_type, e.body, {}};
  }
  const std::size_t shown = reading_asked(query, a.analysis->readings.size());
  return {200,
          "text/html; charset=utf-8",
          result_html(field(query, "frase"), *a.analysis, shown, kept_fields(query)),
          {{"Cache-Control", "no-store"}}};
}

http_response page_json_answer(const lexicon& lex, const query_fields& query) {
  const analysed a = analyse_query(lex, query);
  if (!a.analysis) {
    const http_answer e = json_error(400, a.error);
    return {e.status, e.content_type, e.body, {}};
  }
  // Holds all the readings found, so lectura has no effect here.
  return {200, "application/json", page_analysis_json(*a.analysis), {}};
}

http_response page_json_answer(const lexicon& lex, std::string_view body) {
  const page_request request = page_request_of_json(body);
  std::string error;
  const auto a = analyse_for_page(lex, request, error);
  if (!a) {
    const http_answer e = json_error(400, error);
    return {e.status, e.content_type, e.body, {}};
  }
  return {200, "application/json", page_analysis_json(*a), {}};
}

http_response page_svg_answer(const lexicon& lex, const query_fields& query) {
  // The steps of analyse_query are written out because the size must be set between them: the SVG
  // is drawn during the analysis, and a file needs pixels where the page needs em.
  analysed a;
  a.request = page_request_of_query(query);
  a.request.sized_in_em = false;
  a.analysis = analyse_for_page(lex, a.request, a.error);
  // Two different failures: a request that could not be analysed gives 400 with its reason, and
  // one analysed but not recognised gives 422, as it has no tree to send. After this there is a
  // reading to index.
  if (!a.analysis || !a.analysis->recognised) {
    const http_answer e =
        json_error(a.analysis ? 422 : 400, a.analysis ? "la frase no és reconeguda" : a.error);
    return {e.status, e.content_type, e.body, {}};
  }
  const std::size_t shown = reading_asked(query, a.analysis->readings.size());
  const std::string name = page_file_name(a.analysis->sentence) + ".svg";
  // The header gives two names: a fixed ASCII one for clients that know no other, and the
  // sentence's own in filename*, whose percent-encoded UTF-8 can carry accents.
  return {200,
          "image/svg+xml",
          a.analysis->readings[shown - 1].svg,
          {{"Content-Disposition",
            "attachment; filename=\"arbre.svg\"; filename*=UTF-8''" + url_encoded(name)}}};
}

http_response page_tex_answer(const lexicon& lex, const query_fields& query) {
  // A copy to take notacio out of, because page_request_of_query is meant for the page's own
  // fields and this one belongs to this answer alone.
  query_fields rest = query;
  const auto notation = rest.find("notacio");
  // Copied out of the entry, since the erase below destroys it and the name is still needed
  // afterwards.
  const std::string name = notation == rest.end() ? std::string() : notation->second;
  // Checked before the analysis, so a wrong notation costs no work. Exactly one is required, which
  // also means that erasing one entry removes them all.
  if (query.count("notacio") != 1 || (name != "qtree" && name != "forest")) {
    const http_answer e = json_error(400, "notacio ha de ser qtree o forest");
    return {e.status, e.content_type, e.body, {}};
  }
  rest.erase(notation);
  const analysed a = analyse_query(lex, rest);
  if (!a.analysis || !a.analysis->recognised) {
    const http_answer e =
        json_error(a.analysis ? 422 : 400, a.analysis ? "la frase no és reconeguda" : a.error);
    return {e.status, e.content_type, e.body, {}};
  }
  // A reference into a, which must live until the body has been built from it.
  const page_reading& r =
      a.analysis->readings[reading_asked(rest, a.analysis->readings.size()) - 1];
  const std::string file = page_file_name(a.analysis->sentence) + "-" + name + ".tex";
  return {200,
          "text/x-tex; charset=utf-8",
          (name == "qtree" ? r.qtree : r.forest) + "\n",
          {{"Content-Disposition", "attachment; filename=\"arbre-" + name +
                                       ".tex\"; filename*=UTF-8''" + url_encoded(file)}}};
}

http_response favicon_answer() {
  // The icon is the same for everyone and may be kept for a day: 24 × 60 × 60 = 86400 seconds.
  return {200,
          "image/svg+xml",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
          "<rect width=\"16\" height=\"16\" fill=\"#0000aa\"/>"
          "<path d=\"M4 4h8L4 12h8\" stroke=\"#ffff55\" stroke-width=\"2\" fill=\"none\"/></svg>\n",
          {{"Cache-Control", "max-age=86400"}}};
}

}  // namespace zv
