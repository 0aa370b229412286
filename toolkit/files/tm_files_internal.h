// What the sources of the files layer share among themselves.
#pragma once

#include <string>
#include <sys/types.h>

#include "tm_platform.h"

namespace toolkit::files {

// The path as the file opener sees it: a leading "$VELUMORA" is the install
// root.
std::string disk_path(const tm_string_record_t& r);

}  // namespace toolkit::files
