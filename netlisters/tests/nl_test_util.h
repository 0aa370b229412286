// Fixture designs of the netlister tests: a library of symbol directories
// (resistor, capacitor, voltage source, ground, ports) and sheets placed from
// them, written into a scratch directory; running a netlister there; and
// ngspice's operating point of a netlist.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "nl_testdesign.h"
#include "testsupport.h"

namespace nltest {

// Paths inside the scratch directory are given relative to it: the programs
// run there, so the netlists hold the same paths wherever the tests run.
class Workspace {
 public:
  explicit Workspace(const std::string& prefix = "netlister") : dir_(prefix) {}
  const std::string& root() const { return dir_.path(); }
  std::string abs(const std::string& rel) const { return dir_.file(rel); }

  // A symbol directory (written once) and the path a sheet stores for it.
  std::string symbol_dir(const std::string& rel) {
    auto it = symbols_.find(rel);
    if (it != symbols_.end()) return it->second;
    const std::string path = write_symbol(abs(rel));
    const std::string stored = rel + path.substr(abs(rel).size());
    symbols_[rel] = stored;
    return stored;
  }

  SheetIds sheet(const std::string& rel, const SheetSpec& spec, bool checked = true,
                 int errors = 0) {
    return write_sheet(abs(rel), spec, checked, errors);
  }

  // With `file_size_limit` (bytes), every write past it fails as on a
  // full disk; with `descriptor_limit`, every open past that many open
  // descriptors fails.
  testsupport::RunResult run(const std::string& program, std::vector<std::string> args,
                             long file_size_limit = 0, int descriptor_limit = 0) const {
    args.insert(args.begin(), testsupport::built_program("netlisters/" + program));
    if (file_size_limit > 0) args = testsupport::with_file_size_limit(file_size_limit, args);
    if (descriptor_limit > 0) args = testsupport::with_descriptor_limit(descriptor_limit, args);
    testsupport::RunOptions o;
    o.cwd = root();
    return testsupport::run(args, o);
  }

  std::string read(const std::string& rel) const { return testsupport::read_file(abs(rel)); }
  bool exists(const std::string& rel) const { return testsupport::file_exists(abs(rel)); }

 private:
  testsupport::TempDir dir_;
  std::map<std::string, std::string> symbols_;
};

// Symbols of the library; each a two-pin or one-pin symbol whose body marks
// what it is.
inline SymbolSpec res(Workspace& w) {
  return symbol(w.symbol_dir("lib/res"), {"A", "B"}, {{"SPICEMODEL", "R"}});
}
inline SymbolSpec cap(Workspace& w) {
  return symbol(w.symbol_dir("lib/cap"), {"A", "B"}, {{"SPICEMODEL", "C"}});
}
inline SymbolSpec vsrc(Workspace& w) {
  return symbol(w.symbol_dir("lib/vsrc"), {"1", "2"}, {{"SPICEMODEL", "V"}});
}
inline SymbolSpec gnd(Workspace& w) {
  return symbol(w.symbol_dir("lib/gnd"), {"G"}, {{"CLASS", "G"}, {"GLOBAL", "GROUND"}});
}
inline SymbolSpec port(Workspace& w, const std::string& cls) {
  return symbol(w.symbol_dir("lib/" + cls), {"P"}, {{"CLASS", cls}});
}
// A port instance on `net` named `name`.
inline InstSpec port_at(int symbol, int net, const std::string& name) {
  InstSpec i = inst(symbol, {}, {net});
  i.pin_props = {{{"NET", name}}};
  return i;
}

// ngspice's operating point of a netlist wrapped in a deck: the voltages of
// the nodes asked for, by node name in lower case.
inline std::map<std::string, double> ngspice_op(const Workspace& w, const std::string& netlist,
                                                const std::vector<std::string>& nodes) {
  std::string deck = "netlist test\n.include " + w.abs(netlist) + "\n.op\n.control\nrun\n";
  for (const std::string& n : nodes) deck += "print v(" + n + ")\n";
  deck += ".endc\n.end\n";
  testsupport::write_file(w.abs("deck.cir"), deck);
  testsupport::RunOptions o;
  o.cwd = w.root();
  testsupport::RunResult r = testsupport::run({"ngspice", "-b", w.abs("deck.cir")}, o);
  std::map<std::string, double> v;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  for (const std::string& n : nodes) {
    const std::string key = "v(" + n + ") = ";
    const size_t at = r.out.find(key);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no value of " << n << " in\n" << r.out << r.err;
      continue;
    }
    v[n] = std::strtod(r.out.c_str() + at + key.size(), nullptr);
  }
  return v;
}

// A golden file of tests/golden: compared byte for byte; rewritten instead
// when VELUMORA_UPDATE_GOLDENS=1 (then reviewed before it is committed).
inline void expect_golden(const std::string& name, const std::string& got) {
  testsupport::expect_golden(got, std::string(NL_GOLDEN_DIR) + "/" + name);
}

}  // namespace nltest
