// Independent check of the symbolic derivatives: the equation sources of a
// few test modules are compiled with the system C compiler, with their
// generated device header and the SPICE3 host header, into a harness that
// evaluates them at random bias points and compares every derivative with a
// central finite difference.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "zelt4th.h"
#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// The value is pasted into the harness as C text. The device flag picks the target: true sets a
// field of the instance, false a field of the model.
struct Param {
  std::string name;
  std::string value;
  bool device;
};

// The order of signals must be the parameter order of the fixture's evaluate function, because the
// harness passes the voltages by position and pairs each with the derivative field of the same
// name.
struct Module {
  std::string name;  // lower case
  std::vector<std::string> ports, signals, ibranches, vbranches;
  std::vector<Param> params;
  double lo, hi;  // range of the random node voltages
};

std::string upper(const std::string& s) {
  return zeltUpper(s);
}

// The charge elements the equation source saves, in order.
std::vector<std::string> chargeElements(const std::string& src) {
  std::vector<std::string> out;
  std::regex re("/\\* save Qelem:(\\w+) \\(");
  for (std::sregex_iterator it(src.begin(), src.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

// Outputs compared: every saved branch current, branch voltage and charge,
// each with its derivative per signal.
std::vector<std::string> outputs(const Module& m, const std::vector<std::string>& qelems) {
  // The position in this list is the output index used throughout the harness. Charge names
  // already start with q, so they follow the instance prefix directly: qv_a_n1 in module vsrc
  // becomes VSRCINqv_a_n1.
  std::vector<std::string> out;
  const std::string M = upper(m.name);
  for (const auto& br : m.ibranches) out.push_back(M + "INi_" + br);
  for (const auto& br : m.vbranches) out.push_back(M + "INv_" + br);
  for (const auto& q : qelems) out.push_back(M + "IN" + q);
  return out;
}

// Builds one C program that includes the equation source itself, so the evaluate function can be
// called directly. The globals that source refers to are defined before the include; the
// NIintegrate stub follows it because it needs the circuit type. The stub reports success and
// computes nothing, which suffices because charges are compared, not their integrated currents. An
// area of 1.0 leaves contributions unscaled. The state and right-hand-side arrays hold 64 entries,
// which bounds the indices a test module may use.
std::string harnessSource(const Module& m, const std::vector<std::string>& qelems) {
  const std::string M = upper(m.name);
  auto outs = outputs(m, qelems);
  const size_t ns = m.signals.size(), ng = outs.size();
  std::ostringstream c;
  c << "#include <stdio.h>\n#include <stdlib.h>\n#include <math.h>\n"
    << "FILE *fpDebug;\nint SpiceDebugMode;\nint NbVoltSrc;\n"
    << "#include \"" << m.name << "eq.c\"\n"
    << "int NIintegrate(CKTcircuit *ckt, double *geq, double *ceq, double cap, int qcap)\n"
    << "{ (void)ckt; (void)geq; (void)ceq; (void)cap; (void)qcap; return 0; }\n"
    << "#define NS " << ns << "\n#define NG " << ng << "\n"
    << "static CKTcircuit C;\nstatic " << M << "model MD;\nstatic " << M << "instance IN;\n"
    << "static double zh_rhs[64], zh_rhsOld[64], zh_s0[64], zh_s1[64], zh_s2[64];\n"
    << "static void eval(const double *v, double *val, double *der)\n{\n"
    << "  C.CKTrhs = zh_rhs; C.CKTrhsOld = zh_rhsOld;\n"
    << "  C.CKTstate0 = zh_s0; C.CKTstate1 = zh_s1; C.CKTstate2 = zh_s2;\n"
    << "  IN." << M << "modPtr = &MD;\n  IN." << M << "INarea = 1.0;\n  IN." << M
    << "INtemp = 27.0;\n";
  for (const auto& p : m.params)
    c << "  " << (p.device ? "IN." + M + "IN" : "MD." + M) << p.name << " = " << p.value << ";\n";
  // The voltages go in signal order, followed by a constant 0.0 for each voltage branch, so
  // derivatives are checked against the signals only. A nonzero return ends the harness with code
  // 3.
  c << "  if (" << M << "evaluate(1";
  for (size_t j = 0; j < ns; ++j) c << ", v[" << j << "]";
  for (size_t k = 0; k < m.vbranches.size(); ++k) c << ", 0.0";
  c << ", &C, &IN, 0) != 0) exit(3);\n";
  // Derivatives are stored row by row, one row per output: with three signals, output 2 and signal
  // 1 land in der[7]. The generated main reads them with the same formula.
  for (size_t g = 0; g < ng; ++g) {
    c << "  val[" << g << "] = IN." << outs[g] << ";\n";
    for (size_t j = 0; j < ns; ++j)
      c << "  der[" << g * ns + j << "] = IN." << outs[g] << "_D_" << m.signals[j] << ";\n";
  }
  c << "}\n";
  c << "static const char *zh_outName[NG] = {";
  for (size_t g = 0; g < ng; ++g) c << (g ? ", " : "") << "\"" << outs[g] << "\"";
  c << "};\n";
  // The fixed seed repeats the same points on a given C library. Each signal in turn is moved by a
  // step h of 1e-6 times (1 + |v|) both ways, and the difference of the outputs over 2h is
  // compared with the derivative from the unmoved point. The tolerance is relative, plus 1e-8 of
  // the output's value to absorb the rounding left when two nearly equal values are subtracted.
  // The negated comparison makes a NaN count as a mismatch. Only the first 20 mismatches are
  // printed, but all are counted.
  c << "int main(void)\n{\n"
       "  int zh_t, zh_j, zh_g, zh_bad = 0, zh_checks = 0;\n"
       "  srand(20261216);\n"
       "  for (zh_t = 0; zh_t < 300; ++zh_t) {\n"
       "    double zh_v[NS], zh_val[NG], zh_der[NG * NS];\n"
       "    for (zh_j = 0; zh_j < NS; ++zh_j) zh_v[zh_j] = "
    << m.lo << " + (" << m.hi << " - (" << m.lo
    << ")) * (rand() / (double)RAND_MAX);\n"
       "    eval(zh_v, zh_val, zh_der);\n"
       "    for (zh_j = 0; zh_j < NS; ++zh_j) {\n"
       "      double zh_vp[NS], zh_vm[NS], zh_fp[NG], zh_fm[NG], zh_d1[NG * NS], zh_d2[NG * NS], "
       "zh_h;\n"
       "      int zh_k;\n"
       "      for (zh_k = 0; zh_k < NS; ++zh_k) zh_vp[zh_k] = zh_vm[zh_k] = zh_v[zh_k];\n"
       "      zh_h = 1e-6 * (1.0 + fabs(zh_v[zh_j]));\n"
       "      zh_vp[zh_j] += zh_h; zh_vm[zh_j] -= zh_h;\n"
       "      eval(zh_vp, zh_fp, zh_d1); eval(zh_vm, zh_fm, zh_d2);\n"
       "      for (zh_g = 0; zh_g < NG; ++zh_g) {\n"
       "        double zh_fd = (zh_fp[zh_g] - zh_fm[zh_g]) / (2.0 * zh_h), zh_an = zh_der[zh_g * "
       "NS + zh_j];\n"
       "        double zh_tol = 1e-5 * (fabs(zh_an) + fabs(zh_fd)) + 1e-8 * fabs(zh_val[zh_g]) + "
       "1e-300;\n"
       "        ++zh_checks;\n"
       "        if (!(fabs(zh_fd - zh_an) <= zh_tol)) {\n"
       "          if (zh_bad < 20) printf(\"MISMATCH %s d/d%d at point %d: derivative %.10g, "
       "finite difference %.10g\\n\", zh_outName[zh_g], zh_j, zh_t, zh_an, zh_fd);\n"
       "          ++zh_bad;\n"
       "        }\n"
       "      }\n"
       "    }\n"
       "  }\n"
       "  printf(\"checks %d mismatches %d\\n\", zh_checks, zh_bad);\n"
       "  return zh_bad != 0;\n"
       "}\n";
  return c.str();
}

struct Checked {
  std::string source;
  std::string harnessOutput;
};

// Translation has to come first, since the charge elements to compare are known only from the
// generated source.
Checked check(const Module& m) {
  Checked out;
  TempDir dir;
  auto r = translate(dir, m.name, read_file(fixture("harness/" + m.name + "eq.cpp")),
                     read_file(fixture("harness/" + m.name + ".deriv")));
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  out.source = r.source;
  auto q = chargeElements(r.source);
  write_file(dir.file("harness.c"), harnessSource(m, q));
  testsupport::RunOptions opts;
  // The compiler runs inside the temporary directory, so harness.c, the equation source and the
  // include path "." all resolve there.
  opts.cwd = dir.path();
  // The device header zelt4th wrote beside the equation source, and the
  // SPICE3 host header the plug-ins compile against.
  const std::string host = SPICE3_HOST_INCLUDE;
  auto cc = testsupport::run({"cc", "-std=gnu17", "-w", "-I.", "-I" + host,
                              "-I" + host + "/spice3f5", "harness.c", "-lm", "-o", "harness"},
                             opts);
  EXPECT_EQ(cc.exit_code, 0) << cc.err.substr(0, 4000);
  // Leaves harnessOutput empty, so the caller's search for the summary line fails as well.
  if (cc.exit_code != 0) return out;
  auto h = testsupport::run({dir.file("harness")}, opts);
  // The harness exits with 1 on a mismatch and with 3 when evaluate reports an error.
  EXPECT_EQ(h.exit_code, 0) << h.out;
  out.harnessOutput = h.out;
  return out;
}

TEST(Zelt4thDerivatives, DiodeWithSeriesResistanceAndCharge) {
  Module m{"dio",
           {"a", "c"},
           {"a", "c", "ai"},
           {"a_ai", "ai_c"},
           {},
           {{"is", "1e-14", false},
            {"n", "1.5", false},
            {"rs", "10", true},
            {"cj", "1e-12", false},
            {"tt", "1e-09", false},
            {"vt", "0.02585", false}},
           -1.0,
           0.9};
  auto c = check(m);
  // 2700 is 300 points times 3 signals times 3 outputs: two branch currents and one charge. The
  // count also fails the test if an output goes missing.
  EXPECT_NE(c.harnessOutput.find("checks 2700 mismatches 0"), std::string::npos) << c.harnessOutput;
}

TEST(Zelt4thDerivatives, BuiltInFunctionsControlFlowAndModuleFunctions) {
  Module m{"mix",
           {"p", "q"},
           {"p", "q", "m"},
           {"p_m", "m_q", "p_q"},
           {},
           {{"k", "0.7", false}, {"g", "2.0", true}},
           -1.0,
           1.0};
  auto c = check(m);
  // Here the three outputs are all branch currents, so the same count implies that no charge
  // element was found.
  EXPECT_NE(c.harnessOutput.find("checks 2700 mismatches 0"), std::string::npos) << c.harnessOutput;
  // The argument temporaries stand in a block of their own.
  EXPECT_NE(c.source.find("    {\n    DoubleRec _zeltarg0;\n    _zeltarg0.val = u.val*2.0 ; "),
            std::string::npos)
      << body(c.source);
  // The block closes right after the call, which confines the temporary's name to that one
  // statement.
  EXPECT_NE(c.source.find("    t=fb( _zeltarg0, D2Rec(k)) ; \n    }"), std::string::npos);
}

TEST(Zelt4thDerivatives, TwoChargedVoltageContributionsOnOneBranch) {
  Module m{"vsrc",   {"a", "b"}, {"a", "b", "n1"},
           {"n1_b"}, {"a_n1"},   {{"r", "100", false}, {"c", "1e-09", false}},
           -1.0,     1.0};
  // The three outputs are the current of n1_b, the voltage of a_n1 and the single charge; a second
  // charge element would raise the count to 3600.
  auto c = check(m);
  // One charge element, saved and integrated once.
  EXPECT_EQ(chargeElements(c.source), std::vector<std::string>{"qv_a_n1"});
  // The stub lives in harness.c, not in the equation source, so the one match expected here is a
  // call.
  size_t first = c.source.find("NIintegrate(");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(c.source.find("NIintegrate(", first + 1), std::string::npos);
  EXPECT_NE(c.harnessOutput.find("checks 2700 mismatches 0"), std::string::npos) << c.harnessOutput;
}

}  // namespace
