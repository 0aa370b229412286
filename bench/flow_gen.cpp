// The designer's flow design at a scale: what the bundled example flow
// (examples/flow, examples/netlist) gives each program, made SCALE times
// larger.
//
//   DIR/lib/...        the library symbols (resistor, source, ground, ports,
//                      NAND gate, inverter);
//   DIR/amp            the block sheet: a divider of two resistors between an
//                      input and an output port (the example's `amp`);
//   DIR/top            the top sheet: a source driving a chain of 2 x SCALE
//                      blocks (the example has 2), every net named;
//   DIR/gates          the gate-level block of the example flow: a NAND gate
//                      and two inverters between ports, with lusp's models
//                      and delays;
//   DIR/logic          the gate-level sheet: SCALE `gates` blocks sharing
//                      their inputs A and B, each driving an output of its own;
//   DIR/kolv.cmd, plot.cmd, deck.cir, fuln.cmd, logic/lusp.cmd, types.ctl
//                      the command, deck and control files of the steps.
//
// Usage: flow_gen DIR SCALE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "nl_testdesign.h"

namespace {

using namespace nltest;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) {
    std::fprintf(stderr, "flow_gen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void write_analog(const std::string& root, int scale) {
  const std::string res = write_symbol(root + "/lib/res");
  const std::string src = write_symbol(root + "/lib/vsrc");
  const std::string gnd = write_symbol(root + "/lib/gnd");
  const std::string pin = write_symbol(root + "/lib/PORTIN");
  const std::string pout = write_symbol(root + "/lib/PORTOUT");
  const Props ground = {{"CLASS", "G"}, {"GLOBAL", "GROUND"}};

  // The block: IN -R1- OUT -R2- ground.
  SheetSpec amp;
  amp.symbols = {symbol(res, {"A", "B"}, {{"SPICEMODEL", "R"}}),
                 symbol(pin, {"P"}, {{"CLASS", "PORTIN"}}),
                 symbol(pout, {"P"}, {{"CLASS", "PORTOUT"}}), symbol(gnd, {"G"}, ground)};
  amp.nets = {{{{"NET", "in"}}}, {{{"NET", "out"}}}, {{{"NET", "0"}}}};
  amp.insts.push_back(inst(0, {{"INST", "R1"}, {"VALUE", "1k"}}, {0, 1}));
  amp.insts.push_back(inst(0, {{"INST", "R2"}, {"VALUE", "2k"}}, {1, 2}));
  InstSpec in = inst(1, {}, {0}), out = inst(2, {}, {1});
  in.pin_props = {{{"NET", "IN"}}};
  out.pin_props = {{{"NET", "OUT"}}};
  amp.insts.push_back(in);
  amp.insts.push_back(out);
  amp.insts.push_back(inst(3, {}, {2}));
  write_sheet(root + "/amp", amp);
  const std::string amp_sym = write_symbol(root + "/amp");

  // The top: V1 drives s0; block k takes s<k> to s<k+1>.
  const int blocks = 2 * scale;
  SheetSpec top;
  top.symbols = {symbol(amp_sym, {"IN", "OUT"}), symbol(src, {"P", "N"}, {{"SPICEMODEL", "V"}}),
                 symbol(gnd, {"G"}, ground)};
  for (int k = 0; k <= blocks; ++k) top.nets.push_back({{{"NET", "s" + std::to_string(k)}}});
  top.nets.push_back({{{"NET", "0"}}});
  const int zero = blocks + 1;
  top.insts.push_back(inst(1, {{"INST", "V1"}, {"VALUE", "DC 1"}}, {0, zero}));
  for (int k = 0; k < blocks; ++k)
    top.insts.push_back(inst(0, {{"INST", "X" + std::to_string(k)}, {"VALUE", "AMP"}}, {k, k + 1}));
  top.insts.push_back(inst(2, {}, {zero}));
  write_sheet(root + "/top", top);
}

// The gate-level part: the block `gates` of the example (Y = NOT (NOT (A
// NAND B)) between ports, gate delays (TPLH) and (TPHL)) and the sheet
// `logic` of SCALE such blocks sharing the inputs A and B, block k driving
// the output Y<k>, with the expand editor's, the simulator's and the HILO
// translator's command and control files.
void write_logic(const std::string& root, int scale) {
  const std::string nand = write_symbol(root + "/lib/nand2");
  const std::string inv = write_symbol(root + "/lib/inv");
  const std::string pin = write_symbol(root + "/lib/PORTIN");
  const std::string pout = write_symbol(root + "/lib/PORTOUT");
  const Props in = {{"PINTYPE", "IN"}, {"RISE", "0"}, {"FALL", "0"}};
  auto input = [&](const char* name) {
    Props p = {{"PIN", name}};
    p.insert(p.end(), in.begin(), in.end());
    return p;
  };
  const Props out = {{"PIN", "Y"}, {"PINTYPE", "OUT"}, {"RISE", "(TPLH)"}, {"FALL", "(TPHL)"}};

  SheetSpec gates;
  gates.symbols = {{nand, {{"MODEL", "NAND"}, {"VALUE", "NAND2"}}, {input("A"), input("B"), out}},
                   {inv, {{"MODEL", "NAND"}, {"VALUE", "INV"}}, {input("A"), out}},
                   symbol(pin, {"P"}, {{"CLASS", "PORTIN"}}),
                   symbol(pout, {"P"}, {{"CLASS", "PORTOUT"}})};
  gates.nets = {{{{"NET", "A"}}}, {{{"NET", "B"}}}, {{}}, {{}}, {{{"NET", "Y"}}}};
  gates.insts.push_back(inst(0, {{"INST", "XU1"}}, {0, 1, 2}));
  gates.insts.push_back(inst(1, {{"INST", "XU2"}}, {2, 3}));
  gates.insts.push_back(inst(1, {{"INST", "XU3"}}, {3, 4}));
  const char* ports[] = {"A", "B", "Y"};
  for (int k = 0; k < 3; ++k) {
    InstSpec p =
        inst(k < 2 ? 2 : 3, {{"INST", std::string(k < 2 ? "PI" : "PO") + std::to_string(k + 1)}},
             {k < 2 ? k : 4});
    p.pin_props = {{{"NET", ports[k]}}};
    gates.insts.push_back(p);
  }
  write_sheet(root + "/gates", gates);
  const std::string gates_sym = write_symbol(root + "/gates");

  SheetSpec logic;
  logic.symbols = {symbol(gates_sym, {"A", "B", "Y"}, {{"VALUE", "GATES"}})};
  logic.nets = {{{{"NET", "A"}}}, {{{"NET", "B"}}}};
  std::string lst = "LISt Bin /A /B";
  for (int k = 0; k < scale; ++k) {
    const std::string y = "Y" + std::to_string(k);
    logic.nets.push_back({{{"NET", y}}});
    logic.insts.push_back(inst(0, {{"INST", "X" + std::to_string(k)}},
                               {0, 1, static_cast<int>(logic.nets.size()) - 1}));
    if (k < 4) lst += " /" + y;
  }
  write_sheet(root + "/logic", logic);
  write_text(root + "/fuln.cmd",
             "PRIMitive MODEL\nPROPerty INStance S MODEL INST VALUE\nPROPerty PIN S PIN PINTYPE\n"
             "PROPerty PIN T RISE FALL\nPROPerty NET S NET\nPARAMeter TPLH 2\nPARAMeter TPHL 3\n"
             "GENerate DATa ON\nRUN\nQUIT\n");
  write_text(root + "/logic/lusp.cmd",
             lst +
                 "\nFORCe Abs /A 0 0\nFORCe Abs /B 0 0\nFORCe Abs /A 1 20\n"
                 "FORCe Abs /B 1 40\nFORCe Abs /A 0 60\nFORCe Abs /A 1 80\n"
                 "FORCe Abs /B 0 100\nRUN 120 Abs\nWRIte LISt flow.lst\nBYE\n");
  write_text(root + "/types.ctl",
             "-- HILO primitive types of the flow benchmark\n"
             "UNIT NAND2 O(Y) I(A, B)\nUNIT INV O(Y) I(A)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: flow_gen DIR SCALE\n");
    return 2;
  }
  const std::string root = argv[1];
  const int scale = std::atoi(argv[2]);
  std::filesystem::create_directories(root);
  write_analog(root, scale);
  write_logic(root, scale);
  write_text(root + "/kolv.cmd", "CHEck SHEet\nSAVe\nQUIT\n");
  write_text(root + "/plot.cmd", "PLOt Norotate top.plt\nQUIT\n");
  write_text(root + "/deck.cir",
             "flow benchmark: the top sheet as pevrank wrote it\n.include top/spice3file\n"
             ".control\nop\nprint v(s" +
                 std::to_string(2 * scale) + ")\ntran 0.5m 5m\n.endc\n.end\n");
  return 0;
}
