// Many copies of one name in a module, as both first passes of the compiler
// see them: the declarations, and the count of the clashes they report.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace zelttest {

// `n` copies of a model parameter, a real variable and a signal of one
// name, one after another.
inline std::string name_copies(int n) {
  std::string items;
  for (int k = 0; k < n; ++k) items += "model parameter real p = 1;\nreal p;\nelectrical p;\n";
  return items;
}

// Checks that `err`, the report on name_copies(n), gives each clash once, at
// the declaration that brings it: every copy but the first, the parameter
// against the earlier parameters, real variables and signals, and the real
// variable against the earlier signals; every copy, the real variable
// against the parameters and the signal against the parameters and the real
// variables. Returns the number of lines of each kind (the text before the
// first colon from the eleventh character on) and sets `*total` to the
// number of lines.
inline std::map<std::string, int> expect_one_line_per_clash(const std::string& err, int n,
                                                            int* total) {
  std::istringstream lines(err);
  std::map<std::string, int> kinds;
  *total = 0;
  for (std::string l; std::getline(lines, l); ++*total) ++kinds[l.substr(0, l.find(':', 10))];
  EXPECT_EQ(kinds["!! Error: Same Name already existing"], n - 1);
  EXPECT_EQ(kinds["!! Error: Same Name for Module Real var"], n - 1);
  EXPECT_EQ(kinds["!! Error: Same Name for electrical var"], (n - 1) + (n - 1) + n + n);
  EXPECT_EQ(kinds["!! Error: Same Name for parameter"], n);
  return kinds;
}

}  // namespace zelttest
