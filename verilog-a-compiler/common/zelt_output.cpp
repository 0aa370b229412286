// The compiler's messages for an output or an input it cannot open.
#include "zelt_output.h"

#include <cerrno>
#include <cstdio>

namespace zelt::output {

void report_not_opened(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "!! Error : Can not open the Output File:'%s' ??\n", path.c_str());
  std::fprintf(stderr, "!! Error : '%s' : %s ??\n", path.c_str(), reason.c_str());
  std::fflush(stderr);
}

}  // namespace zelt::output

namespace zelt::input {

void report_not_opened(const std::string& path, int err) {
  std::fprintf(stderr, "!! Error : Can not open the Input File:'%s' ??\n", path.c_str());
  if (err != ENOENT)
    std::fprintf(stderr, "!! Error : '%s' : %s ??\n", path.c_str(),
                 toolkit::input::why(err).c_str());
  std::fflush(stderr);
}

}  // namespace zelt::input
