// The hierarchies the expand editor's program tests (both flavours) run
// on, built with the fixture writers, and the independent reading of the
// flat design file they write.
#pragma once

#include <filesystem>
#include <string>

#include "fu_fixture.h"
#include "fuln9a.h"

namespace fufix {

// Writes small design hierarchies to disk and reads back the flat design made from them. Each
// builder starts a fresh toolkit, writes the symbol files, then the block sheets and the top
// sheet, and returns the top sheet's folder. The settings are the commands a session needs before
// RUN can expand that folder. Afterwards the reader lists the primitive instances found in
// design_fu; while it works it changes the process's working directory, and at its end it resets
// the toolkit's design file descriptor.
inline std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, so the loop below would not end.
  if (from.empty()) return s;
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again: "a" to "aa" turns "aba" into "aabaa".
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

inline Props pin(const std::string& name, const std::string& type) {
  return {{"PIN", name}, {"PINTYPE", type}};
}

// lib/nand2 and lib/inv primitives, lib/blk a block whose sheet inverts A
// into Y; top: Y = ~nand(A, B) through the block.
inline std::string build(const std::string& base) {
  fresh_toolkit();
  const std::string lib = base + "/lib";
  std::filesystem::create_directories(lib);
  // A port's pin is typed as the inside of the sheet sees it: an input port drives its net, so its
  // pin is OUT, and an output port's pin is IN.
  Symbol portin{lib + "/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
  Symbol portout{lib + "/portout", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}};
  Symbol nand2{lib + "/nand2",
               {{"MODEL", "nand2"}, {"DELAY", "(TPD+1)"}},
               {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")}};
  Symbol inv{lib + "/inv", {{"MODEL", "inv"}, {"DELAY", "1"}}, {pin("A", "IN"), pin("Y", "OUT")}};
  // The block has no MODEL, the property the settings name for primitives, so RUN goes down into
  // its sheet.
  Symbol blk{lib + "/blk", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  // Only the folder is passed here. Body properties and pins reach the sheets through their
  // symbols lists.
  for (const Symbol* s : {&portin, &portout, &nand2, &inv, &blk}) write_symbol_file(s->dir);
  // Both numbers are positions in the sheet's own symbols and nets lists, so portin must stay
  // first and portout second.
  auto port = [](int sym, int net, const std::string& name) {
    return Instance{sym, {}, {on(net, {{"NET", name}})}};
  };
  Sheet b;
  b.symbols = {portin, portout, inv};
  b.nets = {named("A"), named("Y")};
  b.instances = {port(0, 0, "A"), port(1, 1, "Y"), Instance{2, {{"INST", "I1"}}, {on(0), on(1)}}};
  write_sheet(blk.dir, b);
  const std::string top = base + "/top";
  Sheet t;
  t.symbols = {portin, portout, nand2, blk};
  t.nets = {named("A"), named("B"), named("N1"), named("Y")};
  // The pins are connected in the order the symbol lists them. With A and B at 1, U1 puts N1 at 0
  // and U2 inverts it, so Y is 1.
  t.instances = {port(0, 0, "A"), port(0, 1, "B"), port(1, 3, "Y"),
                 Instance{2, {{"INST", "U1"}}, {on(0), on(1), on(2)}},
                 Instance{3, {{"INST", "U2"}}, {on(2), on(3)}}};
  write_sheet(top, t);
  return top;
}

// A RUN given before these is refused, as no property defines the primitives yet.
inline const char* const settings[] = {
    "PARAMeter TPD 1 2 3",       "PRIMitive MODEL",    "PROPerty INStance S MODEL INST",
    "PROPerty INStance T DELAY", "PROPerty PIN S PIN", "PROPerty NET S NET",
};

// lib/blka holds an instance X3 of lib/blkc, which inverts; lib/blkb
// inverts. top: Y = blkb(blka(A)), three levels deep through U1.
inline std::string build_three_levels(const std::string& base) {
  fresh_toolkit();
  const std::string lib = base + "/lib";
  std::filesystem::create_directories(lib);
  Symbol portin{lib + "/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
  Symbol portout{lib + "/portout", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}};
  Symbol inv{lib + "/inv", {{"MODEL", "inv"}, {"DELAY", "1"}}, {pin("A", "IN"), pin("Y", "OUT")}};
  Symbol blka{lib + "/blka", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  Symbol blkb{lib + "/blkb", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  Symbol blkc{lib + "/blkc", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  for (const Symbol* s : {&portin, &portout, &inv, &blka, &blkb, &blkc}) write_symbol_file(s->dir);
  auto port = [](int sym, int net, const std::string& name) {
    return Instance{sym, {}, {on(net, {{"NET", name}})}};
  };
  // The sub-symbol takes position 2 behind the two ports, and inst becomes its step in the
  // simulation path.
  auto block = [&](const Symbol& sub, const std::string& inst) {
    Sheet b;
    b.symbols = {portin, portout, sub};
    b.nets = {named("A"), named("Y")};
    b.instances = {port(0, 0, "A"), port(1, 1, "Y"), Instance{2, {{"INST", inst}}, {on(0), on(1)}}};
    return b;
  };
  // The names chosen here give the paths /U1/X3/I1 and /U2/I2. A passes two inverters, so Y
  // follows A.
  write_sheet(blkc.dir, block(inv, "I1"));
  write_sheet(blka.dir, block(blkc, "X3"));
  write_sheet(blkb.dir, block(inv, "I2"));
  const std::string top = base + "/top";
  Sheet t;
  t.symbols = {portin, portout, blka, blkb};
  t.nets = {named("A"), named("N1"), named("Y")};
  t.instances = {port(0, 0, "A"), port(1, 2, "Y"), Instance{2, {{"INST", "U1"}}, {on(0), on(1)}},
                 Instance{3, {{"INST", "U2"}}, {on(1), on(2)}}};
  write_sheet(top, t);
  return top;
}

// The primitive instances of a flat design file as the flat design reader
// gives them: simulation path and INST value.
inline std::string read_instances(const std::string& dir) {
  // Kept so that the caller's working directory can be restored at the end.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::string d = dir, n = "design_fu", out;
  STATUS_T st{};
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{static_cast<int32_t>(n.size()), n.data()}, &st);
  int32_t i = 0;
  fui_instance_record_t* inst = nullptr;
  // An index of 0 ends the list. st is set by the opening alone, so a failed opening gives an
  // empty result.
  for (fui_get_first_instance(&i); st.all == 0 && i != 0; fui_get_next_instance(&i)) {
    fui_get_instance_record(i, &inst);
    std::string name = "INST";
    fui_prop_record_t* prop = nullptr;
    // Stands in the output for an instance without an INST property.
    std::string value = "-";
    // The 4 is the length of "INST" and must change with the name.
    if (fui_find_instance_property(inst, fui_string_record_t{4, name.data()}, &prop))
      value = std::string(prop->svalue.charp, static_cast<size_t>(prop->svalue.len));
    out += std::string(inst->sim_path.charp, static_cast<size_t>(inst->sim_path.len)) + " " +
           value + "\n";
  }
  fui_free_instance_record(&inst);
  int32_t e = 0, w = 0;
  fui_close_dfi(&e, &w);
  // The descriptor is closed if still open, then set to -1 so that the same number is not closed a
  // second time.
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  fu_sext.designfile = -1;
  std::filesystem::current_path(here);
  return out;
}

}  // namespace fufix
