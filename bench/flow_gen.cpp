// The designer's flow design at a scale: what the bundled example flow
// (examples/flow, examples/netlist, examples/hilo) gives each program, made
// SCALE times larger.
//
//   DIR/lib/...        the library symbols (resistor, source, ground, ports);
//   DIR/amp            the block sheet: a divider of two resistors between an
//                      input and an output port (the example's `amp`);
//   DIR/top            the top sheet: a source driving a chain of 2 x SCALE
//                      blocks (the example has 2), every net named;
//   DIR/gates          a flat gate-level design of SCALE half adders (the
//                      example's adder is one: four NANDs and an inverter,
//                      here a NAND with one input held high), with the HILO
//                      control file and a lusp command file;
//   DIR/kolv.cmd, DIR/plot.cmd, DIR/fuln.cmd   the command files of the steps.
//
// Usage: flow_gen DIR SCALE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dk_driver.h"
#include "fuln9a.h"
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

void write_gates(const std::string& dir, int scale) {
  std::filesystem::create_directories(dir);
  dkt::flat_builder b(1.0f);
  const INTEGER32 one = b.net("/one", 19);
  auto pin = [](const char* name, INTEGER16 io, INTEGER32 net) {
    dkt::pin_spec p;
    p.pin = name;
    p.io = io;
    p.net = net;
    p.rise = p.fall = dkt::T(1);
    return p;
  };
  // The HILO translator names an instance's type after the directory of
  // the symbol file it was placed from.
  tm_string_record_t file = {};
  const char* symbol_file = "/lib/NAND/symbol.tm_1";
  file.len = static_cast<INTEGER32>(std::strlen(symbol_file));
  std::memcpy(file.char_, symbol_file, static_cast<size_t>(file.len));
  auto nand = [&](const std::string& path, INTEGER32 a, INTEGER32 bn, INTEGER32 y) {
    const INTEGER32 i = b.inst("NAND", path, {pin("A", 1, a), pin("B", 1, bn), pin("Y", 2, y)});
    INTEGER32 idx = 0;
    fu_string_record_t* rec = nullptr;
    fu_save_string(file, &idx, &rec);
    fu_ptrto_inst_rec(i)->file_path = idx;
  };
  std::string lst = "LISt Bin";
  std::string force;
  for (int k = 0; k < scale; ++k) {
    const std::string h = "/ha" + std::to_string(k);
    const INTEGER32 a = b.net(h + "/a"), bb = b.net(h + "/b");
    const INTEGER32 n4 = b.net(h + "/n4"), n5 = b.net(h + "/n5"), n6 = b.net(h + "/n6");
    const INTEGER32 sum = b.net(h + "/sum"), carry = b.net(h + "/carry");
    nand(h + "/u1", a, bb, n4);
    nand(h + "/u2", a, n4, n5);
    nand(h + "/u3", n4, bb, n6);
    nand(h + "/u4", n5, n6, sum);
    nand(h + "/u5", n4, one, carry);
    if (k < 4) lst += " " + h + "/sum " + h + "/carry";
    force += "FORCe Abs " + h + "/a 1 0\nFORCe Abs " + h + "/b 1 0 Repeat\nFORCe Abs " + h +
             "/b 0 50 Repeat\nFORCe Abs " + h + "/a 0 220\n";
  }
  b.write(dir + "/design_fu");
  write_text(dir + "/types.ctl",
             "-- HILO primitive types of the flow benchmark\n"
             "UNIT NAND O(Y) I(A, B)\n");
  write_text(dir + "/lusp.cmd",
             lst + "\n" + force + "CLOck PERiod 100\nRUN 400 Abs\nWRIte LISt flow.lst\nBYE\n");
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
  write_gates(root + "/gates", scale);
  write_text(root + "/kolv.cmd", "CHEck SHEet\nSAVe\nQUIT\n");
  write_text(root + "/plot.cmd", "PLOt Norotate top.plt\nQUIT\n");
  write_text(root + "/fuln.cmd",
             "PRIMitive SPICEMODEL\nPROPerty INStance S SPICEMODEL INST VALUE\n"
             "PROPerty PIN S PIN\nPROPerty NET S NET\nGENerate DATa ON\nRUN\nQUIT\n");
  return 0;
}
