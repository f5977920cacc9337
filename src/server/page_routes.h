#pragma once
// The answers of the page at "/" beyond its fixed text: the page with a
// result written in by the server (an address /?frase=...&lectura=N opened
// without scripts), the result alone as HTML and as JSON for the page's
// script (/api/pagina/html, /api/pagina), a reading's tree as an SVG file
// named after its sentence (/api/pagina/svg), and the icon.
#include <map>
#include <string>

#include "lexicon/lexicon.h"
#include "server/http_engine.h"

namespace zv {

using query_fields = std::multimap<std::string, std::string>;

// "/" : the page, with the result of `query`'s sentence when it has one.
http_response analysis_page_answer(const lexicon& lex, const query_fields& query);
// Whether "/" with this query has an analysis to make (work for a worker).
bool analysis_page_analyses(const query_fields& query);

http_response page_json_answer(const lexicon& lex, const query_fields& query);
http_response page_json_answer(const lexicon& lex, std::string_view body);
http_response page_html_answer(const lexicon& lex, const query_fields& query);
http_response page_svg_answer(const lexicon& lex, const query_fields& query);
// /api/pagina/tex?...&notacio=qtree|forest: the reading's tree for LaTeX.
http_response page_tex_answer(const lexicon& lex, const query_fields& query);
http_response favicon_answer();

}  // namespace zv
