#pragma once
// The fixed name of the lexicon file in the current directory, shared by
// the file commands. Its backup is the same name with ".bak".
namespace zv {

inline constexpr const char* lexicon_file_name = "analisis.len";

}  // namespace zv
