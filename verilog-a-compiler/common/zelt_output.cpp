// The compiler's message for an output it cannot open.
#include "zelt_output.h"

#include <cstdio>

namespace zelt::output {

void report_not_opened(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "!! Error : Can not open the Output File:'%s' ??\n", path.c_str());
  std::fprintf(stderr, "!! Error : '%s' : %s ??\n", path.c_str(), reason.c_str());
  std::fflush(stderr);
}

}  // namespace zelt::output
