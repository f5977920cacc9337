/*
 * Passes on the generated version constant, keeping its header out of callers.
 */
#include "service/version.h"

#include "zv_version.h"

namespace zv {

const char* program_version() { return zv_version; }

}  // namespace zv
