#pragma once
// A fresh empty folder that becomes the current directory for the life of
// the object, for tests of commands that read and write their fixed files.
#include <filesystem>
#include <set>
#include <string>

namespace zv::testing {

class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file of the folder with exactly these bytes.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The names of the entries of `dir`, in order.
std::set<std::string> names_in(const std::filesystem::path& dir);

}  // namespace zv::testing
