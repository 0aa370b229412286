// Small helpers of the toolkit tests: the records and the clean state of the
// design builder (tests/support), and the fatal path's status lines.
#pragma once

#include <string>

#include "tm_design_builder.h"
#include "tm_mod0.h"

namespace tmtest {

using tmdesign::name_rec;
using tmdesign::rec;
using tmdesign::reset_vext;
using tmdesign::text;
using tmdesign::value_rec;

// The two status lines that the fatal path prints for a code.
inline std::string fatal_lines(int code, const std::string& name) {
  return " ?? error in tm_package  code : " + std::to_string(code) +
         "\n ?? error  : " + std::string(30 - name.size(), ' ') + name + "\n";
}

}  // namespace tmtest
