#pragma once
// The number of the run-time error that a call raises, or 0 when it raises
// none.
#include "base/errors.h"

namespace zv::testing {

template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const runtime_error& e) {
    return e.number();
  }
  return 0;
}

}  // namespace zv::testing
