// Test and benchmark designs built through the toolkit's object API: sheets
// of symbols, instances and nets with their properties, saved into design
// directories as a designer's sheet editor would leave them, or built in
// memory in the current file slot.
#pragma once

#include <string>
#include <vector>

#include "tm_mod0.h"

namespace nltest {

struct Prop {
  std::string name;
  std::string value;
};
using Props = std::vector<Prop>;

// A symbol of the sheet's symbol family: the stored path of the symbol data
// file it was placed from, its body properties and its pins (each pin the
// list of its own properties, PIN among them).
struct SymbolSpec {
  std::string path;
  Props body;
  std::vector<Props> pins;
};

// An instance of symbol `symbol` (index into the sheet's symbols), its body
// properties, and per pin the net it is wired to (index into the sheet's
// nets, -1 for none) and the properties of its pin property family.
struct InstSpec {
  int symbol = 0;
  Props props;
  std::vector<int> nets;
  std::vector<Props> pin_props;
};

struct NetSpec {
  Props props;
  bool bus = false;
};

struct FrameSpec {
  Props props;
};

struct SheetSpec {
  std::vector<SymbolSpec> symbols;
  std::vector<InstSpec> insts;
  std::vector<NetSpec> nets;
  std::vector<FrameSpec> frames;
};

// Object ids of a built sheet in memory, by the index of the spec's elements
// (the save may number the objects of the file otherwise).
struct SheetIds {
  INTEGER16 main = 0;
  std::vector<INTEGER16> symbols, bodies;
  std::vector<std::vector<INTEGER16>> sym_pins;
  std::vector<INTEGER16> insts, inst_bpfs;
  std::vector<std::vector<INTEGER16>> inst_ppfs;
  std::vector<INTEGER16> nets, frames;
};

// A fresh toolkit state: no slot taken, initialised without a display.
void fresh_toolkit();

// Builds the sheet under a new main object of the current slot.
SheetIds build_sheet(const SheetSpec& spec);

// Writes the sheet as the next version of `dir`'s sheet file (the directory
// is created when missing); the header records the sheet check as done with
// `check_errors` errors, or as never done when `checked` is false. The
// toolkit state is fresh before and after.
SheetIds write_sheet(const std::string& dir, const SheetSpec& spec, bool checked = true,
                     int check_errors = 0);

// Writes a symbol file into `dir` and gives the path a sheet stores for it
// (`dir`/symbol.tm_<version>).
std::string write_symbol(const std::string& dir);

// Shorthands: a symbol of pins named by their PIN values (with PINTYPE when
// given), and an instance wired pin by pin.
SymbolSpec symbol(const std::string& path, const std::vector<std::string>& pin_names,
                  Props body = {});
InstSpec inst(int symbol, Props props, std::vector<int> nets);

}  // namespace nltest
