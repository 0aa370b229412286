// The reference the plug-in tests compare with: ngspice running an R-C circuit
// of native elements (1 kohm from "in" to "nc", 1 nF with a 1e12 ohm leak
// from "nc" to ground, a 1 V step at 1 us), transient to 6 us in 10 ns steps
// and AC from 1 kHz to 10 MHz at 5 points a decade.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace ngspice_reference {

using Rows = std::vector<std::vector<double>>;

// The numbers of each non-empty line of a file written by wrdata.
inline Rows read_rows(const std::string& path) {
  Rows rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::vector<double> r;
    double d;
    while (ss >> d) r.push_back(d);
    if (!r.empty()) rows.push_back(r);
  }
  return rows;
}

struct RcReference {
  testsupport::RunResult run;
  Rows tran;  // time, v(nc)
  Rows ac;    // frequency, v(nc) real and imaginary, i(v1) real and imaginary
};

inline RcReference rc_circuit(const testsupport::TempDir& tmp) {
  testsupport::write_file(tmp.file("rc.cir"),
                          "rc of native elements\n"
                          "V1 in 0 DC 0 AC 1 PULSE(0 1 1u 1n 1n 1 2)\n"
                          "R1 in nc 1k\n"
                          "C1 nc 0 1n\n"
                          "R2 nc 0 1e12\n"
                          ".control\n"
                          "tran 10n 6u\n"
                          "wrdata " +
                              tmp.file("tran.txt") +
                              " v(nc)\n"
                              "ac dec 5 1k 10meg\n"
                              "wrdata " +
                              tmp.file("ac.txt") +
                              " v(nc) i(v1)\n"
                              ".endc\n"
                              ".end\n");
  RcReference ref;
  ref.run = testsupport::run({"ngspice", "-b", tmp.file("rc.cir")});
  ref.tran = read_rows(tmp.file("tran.txt"));
  ref.ac = read_rows(tmp.file("ac.txt"));
  return ref;
}

}  // namespace ngspice_reference
