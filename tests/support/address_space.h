#pragma once
// A limit on the address space of this process (RLIMIT_AS, as `ulimit -v`
// sets it) a given amount above what it uses now, for a test run in a
// forked child (forked_child.h): the code under test then runs out of
// memory where the test wants it to.
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

// The sanitizers reserve far more address space than any such limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_SKIP_UNDER_SANITIZERS() \
  GTEST_SKIP() << "address space limits do not work under the address or thread sanitizer"
#else
#define ZV_SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif

namespace zv::testing {

// The bytes of address space the process has mapped.
inline std::size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

inline bool limit_address_space_to_more_than_in_use(std::size_t more) {
  const rlim_t limit = address_space_in_use() + more;
  const rlimit both{limit, limit};
  return ::setrlimit(RLIMIT_AS, &both) == 0;
}

}  // namespace zv::testing
