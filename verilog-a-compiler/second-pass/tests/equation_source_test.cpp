// The equation source: its head and the frame of the evaluate function, on
// the example module lanvo and on small modules for the edge cases.
#include <gtest/gtest.h>

#include <sstream>

#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::read_file;
using testsupport::TempDir;

namespace {

// Splits the text at newlines. trimRight takes off trailing blanks only, so a tab at the end of a
// line stays and still counts in a comparison. With both flags "a  \n  \nb\n" gives {"a", "b"};
// with both off it gives {"a  ", "  ", "b"}.
std::vector<std::string> lines(const std::string& text, bool skipEmpty, bool trimRight) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // Trimming comes before the test for emptiness, so that a line of nothing but blanks is
    // skipped too when both flags are set.
    if (trimRight)
      while (!l.empty() && l.back() == ' ') l.pop_back();
    if (skipEmpty && l.empty()) continue;
    out.push_back(l);
  }
  return out;
}

// True when `want` appears as consecutive lines of `have`.
bool containsRun(const std::vector<std::string>& have, const std::vector<std::string>& want) {
  // The bound is written as a sum because the sizes are unsigned: have.size() - want.size() would
  // wrap round when `want` is the longer one, and have[i + k] would run past the end. An empty
  // `want` matches at once.
  for (size_t i = 0; i + want.size() <= have.size(); ++i) {
    size_t k = 0;
    while (k < want.size() && have[i + k] == want[k]) ++k;
    if (k == want.size()) return true;
  }
  return false;
}

// Translates the example module inside the caller's directory and returns the C source. The checks
// are EXPECTs, so a failed run is reported here and the caller still goes on with whatever source
// there is.
std::string lanvo(TempDir& dir) {
  auto r = translate(dir, "lanvo", read_file(fixture("lanvo/lanvoeq.cpp")),
                     read_file(fixture("lanvo/lanvo.deriv")));
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  // A message on the standard error fails the test even when the status is 0.
  EXPECT_EQ(r.result.err, "");
  return r.source;
}

TEST(Zelt4thEquationSource, LanvoMatchesTheGoldenSource) {
  TempDir dir;
  // The source is handed over as generated, without the trimming that lines() does for the tests
  // below.
  testsupport::expect_golden(lanvo(dir), fixture("lanvo/lanvoeq.c.golden"));
}

TEST(Zelt4thEquationSource, LanvoHeadBlock) {
  TempDir dir;
  // Empty lines and trailing blanks are dropped, but blanks inside a line still count, so the
  // column alignment of the defines is checked. The run must be unbroken: a define added between
  // two of these fails the test.
  auto have = lines(lanvo(dir), true, true);
  EXPECT_TRUE(containsRun(have, {
                                    "/* Num Nodes  Nb=3 */",
                                    "# define  NUM_Na              here->LANVOINaNode",
                                    "# define  NUM_Nb              here->LANVOINbNode",
                                    "# define  NUM_Nnc             here->LANVOINncNode",
                                    "# define  NUM_Ngnd            0",
                                    "/* Analysis Parameters */",
                                    "# define   _time          (ckt->CKTtime)",
                                    "/* Device Parameters */",
                                    "# define   _temperature   (here->LANVOINtemp+CONSTCtoK)",
                                    "# define r               here->LANVOINr",
                                    "# define c               here->LANVOINc",
                                    "/* Model Parameters : Nb=2 */",
                                    "# define vc1             mod->LANVOvc1",
                                    "# define vc2             mod->LANVOvc2",
                                }));
  EXPECT_TRUE(containsRun(have, {"static CKTcircuit     *ckt;", "static LANVOinstance  *here;",
                                 "static LANVOmodel     *mod;"}));
  EXPECT_TRUE(containsRun(have, {"static DoubleRec  I_a_nc ;", "static DoubleRec  I_nc_b ;"}));
}

TEST(Zelt4thEquationSource, LanvoEvaluateFrame) {
  TempDir dir;
  std::string src = lanvo(dir);
  auto have = lines(src, true, true);
  EXPECT_TRUE(
      containsRun(have, {"int", "LANVOevaluate ( FirstModOfDev, a, b, nc, cktin, herein, hboff)",
                         "double     a, b, nc ;", "CKTcircuit     *cktin;",
                         "LANVOinstance  *herein;", "int   hboff, FirstModOfDev;", "{"}));
  // These searches use the raw text, since lines() would strip the indentation's counterpart at
  // the end, the trailing blank they include.
  EXPECT_NE(src.find("    here->LANVOINq_nc_b = I_nc_b.Qval ; \n"), std::string::npos);
  // A branch counts plus at its first node and minus at its second: i_a_nc is added to the current
  // of a, while q_nc_b and i_nc_b are taken from the charge and current of b.
  EXPECT_NE(src.find("    here->LANVOINqb -= here->LANVOINq_nc_b ; "), std::string::npos);
  EXPECT_NE(src.find("    here->LANVOINia += here->LANVOINi_a_nc ; "), std::string::npos);
  EXPECT_NE(src.find("    here->LANVOINib -= here->LANVOINi_nc_b ; "), std::string::npos);
  // Inside "if ( hboff )" the charge is integrated before the branches are stamped.
  size_t hb = src.find("    if ( hboff )\n");
  size_t integ = src.find("NIintegrate(ckt, &_geq, &_ieq, _cin, here->LANVOINSq_nc_b ) ;");
  size_t cur = src.find("*(ckt->CKTstate0 + here->LANVOINScq_nc_b)");
  size_t stampA = src.find("*(here->LANVOINaAptr)  += I_a_nc.D_a ;");
  size_t stampNc = src.find("*(here->LANVOINncNCptr)  -= I_a_nc.D_nc ;");
  size_t stampB = src.find("*(here->LANVOINbNCptr)  -= I_nc_b.D_nc ;");
  ASSERT_NE(hb, std::string::npos);
  EXPECT_LT(hb, integ);
  EXPECT_LT(integ, cur);
  EXPECT_LT(cur, stampA);
  EXPECT_LT(stampA, stampNc);
  EXPECT_LT(stampNc, stampB);
  // npos is the largest size_t, so a missing last stamp would pass the comparison above. A stamp
  // missing earlier in the chain already fails against its successor.
  EXPECT_NE(stampB, std::string::npos);
}

// A voltage contribution brings an unknown of its own, br_a_b, which gets a node define, an
// argument of the evaluate function and a matrix row.
TEST(Zelt4thEquationSource, VoltageBranchFrame) {
  TempDir dir;
  auto r =
      translate(dir, "vb", "int\nVBevaluate ( a, b) \n double    a, b;\n{ \n_V(a,b) <== 1.5 ;\n}\n",
                derivText({"a", "b"}, {}, {}, {"a_b"}));
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  const std::string& s = r.source;
  EXPECT_NE(s.find("# define  NUM_Nbr_a_b\t\there->VBINbr_a_bNode\n"), std::string::npos);
  EXPECT_NE(s.find("\nVBevaluate ( FirstModOfDev, a, b, br_a_b, cktin, herein, hboff)"),
            std::string::npos);
  EXPECT_NE(s.find("\ndouble     a, b ;\ndouble     br_a_b ;"), std::string::npos);
  EXPECT_NE(s.find("    int     _Doing_V_a_b  = 0;\n"), std::string::npos);
  EXPECT_NE(s.find("static DoubleRec  V_a_b ;\n"), std::string::npos);
  // The flag starts at 0 and is set where the contribution is made, so the loading guarded by it
  // happens only if that statement was reached. The value is stored negated: 1.5 becomes -(1.5).
  EXPECT_NE(s.find("\n    _Doing_V_a_b  = 1;\n    V_a_b.val = -(1.5) ; \n"), std::string::npos);
  EXPECT_NE(
      s.find("\n       if (_Doing_V_a_b)\n          {\n          /*  Matrix loading   V_a_b */ \n"),
      std::string::npos);
  EXPECT_NE(s.find("          *(here->VBINbrabBRABptr)  += _KGMIN;\n"), std::string::npos);
  EXPECT_NE(
      s.find("          (ckt->CKTrhs[NUM_Nbr_a_b]) -=_ieq ;  \n\n          NbVoltSrc++ ;\n\n"),
      std::string::npos);
  // The branch current added at node a is read from the solution entry of br_a_b.
  EXPECT_NE(s.find("    here->VBINia +=  (ckt->CKTrhsOld[NUM_Nbr_a_b]); "), std::string::npos);
  // Module names of one or two characters keep a blank before *ckt.
  EXPECT_NE(s.find("static CKTcircuit   *ckt;\n"), std::string::npos);
}

// A contribution naming one node, _I(a), belongs to the branch a_gnd. Each parameter takes four
// strings: name, default value, kind and type; both here have kind 0, hence the two model
// parameters expected below.
TEST(Zelt4thEquationSource, GroundBranchAndParameters) {
  TempDir dir;
  auto r = translate(
      dir, "g", "int\nGevaluate ( a) \n double    a;\n{ \n_I(a) <== a/rlongparametername ;\n}\n",
      derivText({"a"}, {}, {"a_gnd"}, {},
                {"rlongparametername", "1", "0", "0", "k", "2", "0", "1"}));
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  const std::string& s = r.source;
  // The name has 18 characters, more than the 16 columns that shorter names such as vc1 are padded
  // to, so a single blank must still part it from its value.
  EXPECT_NE(
      s.find(
          "/* Model Parameters : Nb=2 */\n# define rlongparametername mod->Grlongparametername \n"),
      std::string::npos);
  EXPECT_NE(s.find("static CKTcircuit   *ckt;\n"), std::string::npos);
  EXPECT_NE(s.find("*(here->GINgndAptr)  -= I_a_gnd.D_a ;"), std::string::npos);
  EXPECT_NE(s.find("(ckt->CKTrhs[NUM_Na]) -= _ieq ;  "), std::string::npos);
  // Ground has a matrix entry in the row above but must get no right-hand side entry.
  EXPECT_EQ(s.find("CKTrhs[NUM_Ngnd]"), std::string::npos);
  // Without charges only the banner of the port charges is written.
  EXPECT_NE(s.find("/* EXTERNAL NODE CHARGE */  \n    /************************/  \n\n    /****"),
            std::string::npos);
  EXPECT_EQ(s.find("Qelem"), std::string::npos);
}

}  // namespace
