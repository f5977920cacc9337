#pragma once
// The program's version, "1.0.0". Only version.cpp includes the header that
// the build generates from the project's version, so a new version rebuilds
// that one file.
namespace zv {

const char* program_version();

}  // namespace zv
