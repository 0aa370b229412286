// Whole models through the earlier chain end in device sources that build
// against the host header; loaded in spicehost they give the same operating
// point as the same models through the current chain.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "testsupport.h"

namespace {

std::string plugin(const std::string& model, const std::string& chain) {
  const std::string target = "zeltold_" + model + "_" + chain;
  return std::string(PLUGIN_DIR) + "/lib" + target + ".so";
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Runs the netlist (its .load line added) and returns the printed value.
double operatingPoint(const std::string& model, const std::string& chain,
                      const std::string& netlist, const std::string& printed) {
  testsupport::TempDir dir("zeltold-op");
  testsupport::write_file(dir.file("c.cir"), "op\n.load " + plugin(model, chain) + " " +
                                                 upper(model) + "\n" + netlist + ".op\n");
  auto r = testsupport::run({SPICEHOST_PROGRAM, dir.file("c.cir")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string key = printed + " ";
  const auto at = r.out.find(key);
  EXPECT_NE(at, std::string::npos) << r.out;
  if (at == std::string::npos) return NAN;
  const auto eq = r.out.find("= ", at);
  return std::stod(r.out.substr(eq + 2));
}

struct OpCase {
  const char* model;
  const char* netlist;
  const char* printed;
  double expected;   // the value the circuit must settle at
  double tolerance;  // of that value (both chains must agree far closer)
};

class SameOperatingPoint : public ::testing::TestWithParam<OpCase> {};

TEST_P(SameOperatingPoint, InBothChains) {
  const OpCase& c = GetParam();
  const double earlier = operatingPoint(c.model, "earlier", c.netlist, c.printed);
  const double current = operatingPoint(c.model, "current", c.netlist, c.printed);
  EXPECT_NEAR(earlier, c.expected, c.tolerance);
  EXPECT_NEAR(earlier, current, 1e-9 * std::fabs(current) + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Models, SameOperatingPoint,
    ::testing::Values(
        // 5 V through 1 kohm into the diode: about 0.735 V across it.
        OpCase{"diode", ".model m diode\nV1 in 0 DC 5\nR1 in a 1k\nN1 a 0 m\n.print V(a)\n", "V(a)",
               0.735, 0.01},
        // A larger saturation current and emission coefficient, by model
        // parameters, at 350 K: n*vt = 45.2 mV, about 4 mA through it.
        OpCase{"diode",
               ".model m diode is=1e-12 n=1.5\n.options temp=76.85\nV1 in 0 DC 5\nR1 in a 1k\n"
               "N1 a 0 m\n.print V(a)\n",
               "V(a)", 1.04, 0.02},
        // 1 V into 1 kohm and the model's resistance to the ground.
        OpCase{"rc", ".model m rc\nV1 in 0 DC 1\nR1 in p 1k\nN1 p 0 m\n.print V(p)\n", "V(p)", 0.5,
               1e-6},
        // The bipolar example biased through its base: 430 kohm from 5 V into
        // the base, 1 kohm from 5 V to the collector.
        OpCase{"bjt",
               ".model m bjt\nVCC vcc 0 DC 5\nVB in 0 DC 5\nRB in b 430k\nRC vcc c 1k\n"
               "N1 c b 0 m\n.print V(c)\n",
               "V(c)", 3.9, 0.3},
        OpCase{"rc", ".model m rc r=3k\nV1 in 0 DC 1\nR1 in p 1k\nN1 p 0 m\n.print V(p)\n", "V(p)",
               0.75, 1e-6}),
    [](const auto& info) { return std::string(info.param.model) + std::to_string(info.index); });

}  // namespace
