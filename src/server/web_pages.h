#pragma once
// The two web pages, whole: their styles and scripts are in them, so the
// server needs no other file and the browser fetches nothing from outside.
namespace zv {

// "/": a sentence, its words with their classes, its tree.
extern const char* const analysis_page_html;
// "/pantalla": the interactive program's 80 x 25 screen as text cells.
extern const char* const screen_page_html;

}  // namespace zv
