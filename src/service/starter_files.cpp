#include "service/starter_files.h"

namespace zv {
namespace {

bool holds_starter_files(const std::filesystem::path& folder) {
  std::error_code error;
  for (const char* name : starter_file_names)
    if (!std::filesystem::is_regular_file(folder / name, error)) return false;
  return true;
}

}  // namespace

std::optional<std::filesystem::path> starter_folder_of(const std::filesystem::path& program) {
  std::error_code error;
  const std::filesystem::path bin = std::filesystem::weakly_canonical(program, error).parent_path();
  const std::filesystem::path installed = bin.parent_path() / "share" / "zorvalen";
  if (holds_starter_files(installed)) return installed;
#if defined(ZV_BUILD_DIR) && defined(ZV_SOURCE_DATA_DIR)
  // A program of a build folder (the build folder itself or one below it,
  // such as tools/) takes the files of its source tree.
  const std::filesystem::path build = std::filesystem::weakly_canonical(ZV_BUILD_DIR, error);
  for (std::filesystem::path p = bin; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (p == build) {
      if (holds_starter_files(ZV_SOURCE_DATA_DIR)) return std::filesystem::path(ZV_SOURCE_DATA_DIR);
      break;
    }
  }
#endif
  return std::nullopt;
}

std::optional<std::filesystem::path> starter_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return starter_folder_of(self);
}

}  // namespace zv
