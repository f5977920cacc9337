#pragma once
// The starter files that a new working folder needs: the lexicon, the help
// and the tutorial, as shipped with the program.
#include <array>
#include <filesystem>
#include <optional>

#include "service/file_names.h"

namespace zv {

inline constexpr std::array<const char*, 3> starter_file_names = {lexicon_file_name, help_file_name,
                                                                  tutorial_file_name};

// Where the shipped copies are: share/zorvalen beside the bin/ folder of the
// running program (an installed program), or the source tree's data/ for the
// program of a build folder. Nothing when neither holds them.
std::optional<std::filesystem::path> starter_folder();

// The same for a program at `program` (the path of its executable).
std::optional<std::filesystem::path> starter_folder_of(const std::filesystem::path& program);

}  // namespace zv
