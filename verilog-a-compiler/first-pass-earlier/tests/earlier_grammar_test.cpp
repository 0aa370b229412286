// The grammar admits two parses in three places only, and the parser
// generator's default settles each as the language wants: a comment after a
// statement extends its trailing comments, an else belongs to the innermost
// if, and after a case label's colon a token that can begin a statement
// begins the labelled statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "testsupport.h"

namespace {

TEST(EarlierGrammar, ConflictsAreTheThreeKnownOnes) {
  testsupport::TempDir dir("zeltold-grammar");
  auto r =
      testsupport::run({BISON_PROGRAM, "--report=state", "--report-file=" + dir.file("g.output"),
                        "-o", dir.file("g.cpp"), EARLIER_GRAMMAR});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("5 shift/reduce conflicts"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("6 reduce/reduce conflicts"), std::string::npos) << r.err;
  // Each action the default discarded, by token, with the rule it names.
  const std::regex discarded(R"(^\s+(\S+)\s+\[reduce using rule \d+ \((\S+)\)\]$)");
  std::multimap<std::string, std::string> dropped;
  std::istringstream lines(testsupport::read_file(dir.file("g.output")));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, discarded)) dropped.emplace(m[2], m[1]);
    EXPECT_EQ(line.find("[shift"), std::string::npos) << "a shift was discarded: " << line;
  }
  EXPECT_EQ(dropped.size(), 11u);
  // Trailing comments: shifting the comment wins over ending the statement.
  EXPECT_EQ(dropped.count("nlinexp"), 4u);
  for (auto [it, end] = dropped.equal_range("nlinexp"); it != end; ++it)
    EXPECT_EQ(it->second, "TK_COMMENT");
  // The else: shifting wins over ending the inner if.
  ASSERT_EQ(dropped.count("if_rest"), 1u);
  EXPECT_EQ(dropped.find("if_rest")->second, "TK_ELSE");
  // The case label: the label without statement loses on the six tokens
  // that can begin a statement and a label alike.
  std::vector<std::string> tokens;
  for (auto [it, end] = dropped.equal_range("case_line"); it != end; ++it)
    tokens.push_back(it->second);
  std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(tokens,
            (std::vector<std::string>{"'`'", "TK_ANALFUNC", "TK_FNCT", "TK_I", "TK_V", "TK_VAR"}));
}

}  // namespace
