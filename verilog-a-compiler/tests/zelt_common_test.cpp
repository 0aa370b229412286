/*
 * Table-driven checks of number recognition, scale-factor conversion, named branch access, syntax
 * error reports and the exit status. The conversion and report tests work through globals: they
 * set the error count, and where a message is compared also the line number, then capture stderr
 * around the call and compare text and count. Nothing restores those globals afterwards, so a new
 * test must set the ones it depends on.
 */
#include <gtest/gtest.h>

#include <string>

#include "zelt_common.h"

namespace {

struct IntCase {
  const char* text;
  int expected;
};

// The length limit lies between 11 digits (accepted) and 12 (refused). A sign needs a digit after
// it, and null gives 0 just as empty text does.
TEST(ZeltNumbers, IsInteg) {
  const IntCase cases[] = {
      {"12345678901", 1}, {"123456789012", 0}, {"-7", 1}, {"+", 0}, {"1.0", 0}, {"", 0}, {"+42", 1},
      {"4a", 0}};
  for (const auto& c : cases) EXPECT_EQ(zeltIsInteg(c.text), c.expected) << c.text;
  EXPECT_EQ(zeltIsInteg(nullptr), 0);
}

// Acceptance is looser than a C literal: "1e" and "." pass although an exponent or digits are
// absent, while a lone "-" fails.
TEST(ZeltNumbers, IsFloat) {
  const IntCase cases[] = {{"1.5e-3", 1}, {"1e", 1},    {"1.5e123456", 0}, {".", 1},
                           {"-.5", 1},    {"1.2.3", 0}, {"1x", 0},         {"12", 1},
                           {"5.", 1},     {"-", 0},     {"1e+05", 1},      {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(zeltIsFloat(c.text), c.expected) << c.text;
  // 23 digits are a real literal, 24 are not.
  EXPECT_EQ(zeltIsFloat(std::string(23, '9').c_str()), 1);
  EXPECT_EQ(zeltIsFloat(std::string(24, '9').c_str()), 0);
}

struct FloatCase {
  const char* text;
  double value;
  int errors;
};

TEST(ZeltNumbers, Str2Float) {
  // Suffix case matters: "2M" is 2e6 but "2m" is 0.002. An unknown suffix costs one error and
  // leaves the number unscaled, so "1.5x" gives 1.5; "" and "-" give 0 without an error.
  const FloatCase cases[] = {{"1.5k", 1500, 0}, {"2M", 2e6, 0},    {"2m", 0.002, 0},
                             {"-3u", -3e-6, 0}, {".5p", 5e-13, 0}, {"1.5x", 1.5, 1},
                             {"7", 7, 0},       {"", 0, 0},        {"-", 0, 0},
                             {"3T", 3e12, 0},   {"1a", 1e-18, 0},  {"4f", 4e-15, 0}};
  for (const auto& c : cases) {
    // Reset for each row, since the expected count is per conversion and not a running total.
    ZeltCurErrNumber = 0;
    testing::internal::CaptureStderr();
    double v = zeltStr2Float(c.text);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(ZeltCurErrNumber, c.errors) << c.text;
    if (c.errors == 0) {
      EXPECT_EQ(err, "") << c.text;
    }
  }
}

TEST(ZeltNumbers, Str2FloatDigitLimit) {
  ZeltCurErrNumber = 0;
  ZeltCurLineNumber = 9;
  std::string d63(63, '1'), d64(64, '1');
  EXPECT_DOUBLE_EQ(zeltStr2Float((d63 + "k").c_str()), std::stod(d63) * 1e3);
  EXPECT_EQ(ZeltCurErrNumber, 0);
  testing::internal::CaptureStderr();
  // One digit past the limit, the value is still converted but the "k" is not applied, so the
  // result is 1000 times smaller than the scaled number.
  EXPECT_DOUBLE_EQ(zeltStr2Float((d64 + "k").c_str()), std::stod(d64));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ZeltCurErrNumber, 1);
  EXPECT_EQ(err, "!! Error: Too many digits(>63) in number:'" + d64 + "k' in line number:9 .\n");
}

TEST(ZeltNumbers, InvalidScaleMessage) {
  ZeltCurErrNumber = 0;
  ZeltCurLineNumber = 4;
  testing::internal::CaptureStderr();
  zeltStr2Float("1.5x");
  // The 78 after "x:" is the character code in hexadecimal.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "!! Error: Invalid scale factor 'x'(x:78) for :'1.5x' in line number:4 .\n");
}

// A named branch read through its name: a pair of nodes is their
// difference, one node (alone or with the ground) its own voltage; a node
// whose name only ends in "gnd" is no ground.
TEST(ZeltBranches, NamedBranchAccess) {
  struct Case {
    const char* declared;
    bool isVoltage;
    const char* access;
  };
  const Case cases[] = {
      {"a,b", true, "V2(a,b)"},       {"a,b", false, "I2(a,b)"},    {"a,gnd", true, "V(a)"},
      {"a,gnd", false, "I(a)"},       {"a", true, "V(a)"},          {"a", false, "I(a)"},
      {"a,xgnd", true, "V2(a,xgnd)"}, {"gnd,b", true, "V2(gnd,b)"}, {"node,gnd", true, "V(node)"}};
  for (const auto& c : cases)
    EXPECT_EQ(zeltNamedBranchAccess(c.declared, c.isVoltage), c.access) << c.declared;
}

TEST(ZeltDiagnostics, SyntaxErrorBeforeFirstSymbol) {
  ZeltCurErrNumber = 0;
  ZeltCurLineNumber = 1;
  // An empty symbol name must still print, as near:''.
  zeltSetCurSymName("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(zeltReportSyntaxError("syntax error", ";"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "!! Error: syntax error ??: Unexpected ';' in line number:1 near:''.\n");
  EXPECT_EQ(ZeltCurErrNumber, 1);
}

// The near text is the whole name of the last symbol token, however long.
TEST(ZeltDiagnostics, NearTextIsTheWholeName) {
  ZeltCurErrNumber = 0;
  ZeltCurLineNumber = 4;
  const std::string name(1500, 'z');
  zeltSetCurSymName(name.c_str());
  testing::internal::CaptureStderr();
  zeltReportSyntaxError("syntax error", "=");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "!! Error: syntax error ??: Unexpected '=' in line number:4 near:'" + name + "'.\n");
  // Clears the shared name so that the long one does not carry over into later tests.
  zeltSetCurSymName("");
}

TEST(ZeltDiagnostics, ExitStatusIsCappedErrorCount) {
  // POSIX keeps only the low 8 bits of an exit status, so an uncapped 256 would read as 0, meaning
  // success.
  const int counts[][2] = {{0, 0}, {3, 3}, {255, 255}, {256, 255}, {1000, 255}};
  for (const auto& c : counts) {
    ZeltCurErrNumber = c[0];
    EXPECT_EQ(zeltExitStatus(), c[1]);
  }
}

}  // namespace
