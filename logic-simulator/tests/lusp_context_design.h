// The two-level gate design of the context-sheet tests of lusp (both
// front-ends): sheets written through the toolkit, flattened by the expand
// editor's RUN into design_fu.
#pragma once

#include <filesystem>
#include <string>

#include "fu_fixture.h"

namespace fufix {

inline Props pin(const std::string& name, const std::string& type) {
  return {{"PIN", name}, {"PINTYPE", type}, {"RISE", "1"}, {"FALL", "1"}};
}

inline tm_pointreal_t at(double x, double y) {
  return {static_cast<INTEGER32>(x * 100000), static_cast<INTEGER32>(y * 100000)};
}

// lib/nand (NAND), lib/and (AND), ports, lib/blk whose sheet makes Y = A
// through two NAND gates over the inner net M, lib/nosheet an AND symbol
// whose directory holds no sheet. Top: N1 = nand(A, B), Y = blk(N1), W =
// and(A, B) through the sheetless symbol.
inline std::string build(const std::string& base) {
  fresh_toolkit();
  const std::string lib = base + "/lib";
  std::filesystem::create_directories(lib);
  Symbol portin{lib + "/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}, at(0.1, 0.1), {}};
  Symbol portout{lib + "/portout", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}, at(0.1, 0.1), {}};
  Symbol nand{lib + "/nand",
              {{"MODEL", "NAND"}},
              {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")},
              at(0.4, 0.4),
              {at(0, 0.1), at(0, 0.3), at(0.4, 0.2)}};
  Symbol nosheet{lib + "/nosheet",
                 {{"MODEL", "AND"}},
                 {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")},
                 at(0.4, 0.4),
                 {at(0, 0.1), at(0, 0.3), at(0.4, 0.2)}};
  Symbol blk{lib + "/blk",
             {},
             {pin("A", "IN"), pin("Y", "OUT")},
             at(0.4, 0.4),
             {at(0, 0.2), at(0.4, 0.2)}};
  for (const Symbol* s : {&portin, &portout, &nand, &nosheet, &blk}) write_symbol_file(s->dir);
  auto port = [](int sym, int net, const std::string& name, tm_pointreal_t where) {
    Instance i{sym, {}, {on(net, {{"NET", name}})}};
    i.at = where;
    return i;
  };
  auto gate = [](int sym, const std::string& name, std::vector<PinUse> pins, tm_pointreal_t where) {
    Instance i{sym, {{"INST", name}}, std::move(pins)};
    i.at = where;
    return i;
  };
  Sheet b;
  b.symbols = {portin, portout, nand};
  b.nets = {named("A"), named("M"), named("Y")};
  b.instances = {port(0, 0, "A", at(0.2, 1.0)), port(1, 2, "Y", at(3.6, 1.0)),
                 gate(2, "I1", {on(0), on(0), on(1)}, at(1.0, 0.8)),
                 gate(2, "I2", {on(1), on(1), on(2)}, at(2.2, 0.8))};
  write_sheet(blk.dir, b);
  const std::string top = base + "/top";
  Sheet t;
  t.symbols = {portin, portout, nand, blk, nosheet};
  t.nets = {named("A"), named("B"), named("N1"), named("Y"), named("W")};
  t.instances = {port(0, 0, "A", at(0.2, 0.5)),
                 port(0, 1, "B", at(0.2, 1.5)),
                 port(1, 3, "Y", at(3.6, 1.0)),
                 gate(2, "U1", {on(0), on(1), on(2)}, at(1.0, 0.8)),
                 gate(3, "U2", {on(2), on(3)}, at(2.2, 0.8)),
                 gate(4, "U3", {on(0), on(1), on(4)}, at(2.2, 2.0))};
  write_sheet(top, t);
  // The flat design, as the expand editor's RUN writes it.
  Session s(top);
  for (const char* line :
       {"PRIMitive MODEL", "PROPerty INStance S MODEL INST", "PROPerty PIN S PIN",
        "PROPerty PIN T RISE FALL", "PROPerty NET S NET", "RUN"})
    s.run(line);
  return top;
}

}  // namespace fufix
