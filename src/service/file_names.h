#pragma once
// The fixed names of the program's files in the current directory: the
// lexicon (its backup is the same name with ".bak"), the help and the
// tutorial.
namespace zv {

inline constexpr const char* lexicon_file_name = "analisis.len";
inline constexpr const char* help_file_name = "analisis.hlp";
inline constexpr const char* tutorial_file_name = "analisis.tut";

}  // namespace zv
