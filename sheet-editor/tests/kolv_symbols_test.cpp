// Symbols on a sheet under a real kolv: symbols drawn and saved by brim
// (fixtures made with brim, and brim run live), ACTivate SYMbol with its
// refusals and the search prefix, INStantiate SYMbol at every rotation and
// flip, pins joined to wires, REPlace and UPDate keeping the wiring. The
// engine's invariants are checked inside the editor after every command
// (DODIRectbin kv_check_net_invariants); the saved sheet is read back by the
// toolkit's reader and by a fresh kolv.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design_mutations.h"
#include "kolv_sheet_fixture.h"
#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_geometry.h"
#include "tm_shell.h"

namespace {

using testsupport::count;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::write_file;

// Every command line followed by the invariant check.
std::string checked(const std::string& commands) {
  std::string out;
  for (size_t p = 0; p < commands.size();) {
    size_t e = commands.find('\n', p);
    if (e == std::string::npos) e = commands.size();
    out += commands.substr(p, e - p) + "\nDODIRectbin kv_check_net_invariants\n";
    p = e + 1;
  }
  return out;
}

// The history lines of a journal (without the command lines it repeats).
std::string echoes(const std::string& journal) {
  std::string out;
  for (size_t p = 0; p < journal.size();) {
    size_t e = journal.find('\n', p);
    if (e == std::string::npos) e = journal.size();
    const std::string line = journal.substr(p, e - p);
    if (line.rfind("# \"", 0) != 0 && line.find("invariants : ok") == std::string::npos &&
        line.find("DODIRectbin") == std::string::npos)
      out += line + "\n";
    p = e + 1;
  }
  return out;
}

class KolvSymbols : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    for (const char* s : {"and2", "and3"}) {
      std::filesystem::create_directories(dir_.file(std::string("lib/") + s));
      for (const char* f : {"symbol.tm", "symbol.tm_1"})
        write_file(dir_.file(std::string("lib/") + s + "/" + f),
                   read_file(std::string(KV_FIXTURES) + "/" + s + "/" + f));
    }
  }

  testsupport::RunOptions options() {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.env["PATH"] = testsupport::path_with({std::filesystem::path(brim_).parent_path().string()});
    o.env["TMPDIR"] = dir_.path();
    o.cwd = dir_.path();
    o.timeout_seconds = 60;
    return o;
  }

  // Runs kolv on sheet directory `name` with the command file text; answers
  // the journal.
  std::string kolv(const std::string& name, const std::string& commands,
                   const std::string& flavour = "sheet-editor/kolv") {
    std::filesystem::create_directories(dir_.file(name));
    write_file(dir_.file(name + ".cmd"), commands);
    testsupport::run({testsupport::built_program(flavour), name, name + ".cmd"}, options());
    return read_file(dir_.file(name + "/current_session"));
  }

  void brim(const std::string& symbol, const std::string& commands) {
    std::filesystem::create_directories(dir_.file(symbol));
    write_file(dir_.file("brim.cmd"), commands);
    testsupport::run({brim_, symbol, "brim.cmd"}, options());
  }

  void expect_invariants(const std::string& journal, const std::string& commands) {
    EXPECT_EQ(count(journal, "# !! net invariant"), 0) << journal;
    EXPECT_EQ(count(journal, "# net invariants : ok"),
              count(commands, "DODIRectbin kv_check_net_invariants"))
        << journal;
  }

  std::string reopened_dump(const std::string& name) {
    kolv(name, "LIST OBJ\nQUIT\n");
    return read_file(dir_.file(name + "/list_obj_file"));
  }

  std::string brim_ = testsupport::built_program("symbol-editor/brim");
  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-symbols"};
};

// Reads a saved sheet with the toolkit and checks, independently of kolv,
// that every placed instance's pins lie on a live vertex of the net they
// name. Answers the instances as (rotate, fliph, symbol reference).
struct Placed {
  int rotate;
  bool fliph;
  std::string path;
  int pins;
  std::string model;  // the instance's own "model" value
  tm_pointreal_t origin;
};

// Opens the sheet saved in directory `sheet` in this process.
tm_file_index_t open_saved_sheet(const std::string& sheet) {
  tm_init_nograph(status);
  tm_string_record_t d, t;
  tm_copy_const(sheet.c_str(), &d);
  tm_copy_const("sheet", &t);
  tm_file_index_t f = 0;
  STATUS_T st = {};
  tm_file_open(&d, &t, &f, &st);
  EXPECT_EQ(st.all, 0);
  return f;
}

std::vector<Placed> read_back(const std::string& sheet) {
  const tm_file_index_t f = open_saved_sheet(sheet);
  STATUS_T st = {};
  std::vector<Placed> out;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, &st);
  for (; inst > 0; kv_inq_next_inst_id(f, &inst, &st)) {
    auto* in = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, &st));
    auto* sy = reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(f, in->symbol, &st));
    Placed p{in->rotate, in->fliph, std::string(sy->path.char_, sy->path.len),
             0,          "",        in->gene.origin};
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, &st);
    for (INTEGER16 c = tm_object_at(f, bpf, &st)->child1; c > 0;
         c = tm_object_at(f, c, &st)->following) {
      auto* pr = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, c, &st));
      if (!tm_gene_deleted(&pr->gene) && std::string(pr->name.char_, pr->name.len) == "model")
        p.model.assign(pr->nvalue.char_, pr->nvalue.len);
    }
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, &st);
    for (; pin > 0 && ppf > 0; kv_inq_inst_next_pin_id(f, &pin, &ppf, &st)) {
      ++p.pins;
      const INTEGER16 net =
          reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(f, ppf, &st))->net;
      EXPECT_GT(net, 0);
      EXPECT_EQ(tm_object_at(f, net, &st)->object_type, tm_type_net);
      // Some live segment of that net ends on the pin.
      bool wired = false;
      INTEGER16 graphics = 0, propfam = 0;
      kv_inq_graphics_property_id(f, net, &graphics, &propfam, &st);
      for (INTEGER16 c = tm_object_at(f, graphics, &st)->child1; c > 0;
           c = tm_object_at(f, c, &st)->following) {
        auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, c, &st));
        if (!tm_gene_deleted(&sg->gene) && (sg->vertex1 == ppf || sg->vertex2 == ppf)) wired = true;
      }
      EXPECT_TRUE(wired) << "pin " << ppf;
    }
    out.push_back(p);
  }
  return out;
}

TEST_F(KolvSymbols, PlacedAtEveryRotationAndFlipWithPinsOnTheirNets) {
  const std::string cmds = checked(
      "ACTivate SYMbol lib/and2\n"
      "INStantiate SYMbol 1 1\n"
      "INStantiate SYMbol 2 1 90\n"
      "INStantiate SYMbol 3 1 180\n"
      "INStantiate SYMbol 4 1 -90\n"
      "INStantiate SYMbol 1 2 0 FLIP\n"
      "INStantiate SYMbol 2 2 90 fl\n"
      "INStantiate SYMbol 3 2 270 FLip\n"
      "INStantiate SYMbol 4 2 -90 NOFLIP\n"
      "NET STArt 0.5 1.1\n"
      "NET CONtinue 0.9 1.1\n");
  const std::string j = kolv("sheet", cmds + "BYE\n");
  expect_invariants(j, cmds);
  for (const char* line :
       {" INStantiate SYMbol 1.00 1.00 \n", " INStantiate SYMbol 2.00 1.00 90 \n",
        " INStantiate SYMbol 3.00 2.00 270 FLip \n", " INStantiate SYMbol 4.00 2.00 -90 NOFLIP \n"})
    EXPECT_NE(j.find(line), std::string::npos) << line << j;
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 8u);
  const int rotations[8] = {0, 1, 2, 3, 0, 1, 2, 3};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(placed[i].rotate, rotations[i]) << i;
    EXPECT_EQ(placed[i].fliph, i >= 4 && i < 7) << i;
    EXPECT_EQ(placed[i].path, "lib/and2/symbol.tm_1") << i;
    EXPECT_EQ(placed[i].pins, 2) << i;
  }
  // One sheet symbol; the wire onto the first instance's pin B leaves 15
  // stub nets and one wired net.
  const std::string dump = reopened_dump("sheet");
  EXPECT_EQ(count(dump, "object_type :          symbol\n"), 1) << dump;
  EXPECT_EQ(count(dump, "object_type :             net\n"), 16) << dump;
}

// The boxes of a saved sheet, read back by the toolkit: every live object's
// box is the empty one (a holder with nothing live in it) or lies within
// the page. A holder whose only children have empty boxes must not make its
// fathers' boxes endless (the symbol, its instance, the main object).
std::vector<std::string> boxes_off_the_page(const std::string& sheet) {
  const tm_file_index_t f = open_saved_sheet(sheet);
  STATUS_T st = {};
  INTEGER16 hi = 0;
  tm_object_inq_object_id_max(f, &hi, &st);
  EXPECT_GT(hi, 20);
  std::vector<std::string> out;
  for (INTEGER16 id = 1; id <= hi; ++id) {
    const tm_object_gene_rec_t* g = tm_object_at(f, id, &st);
    if (tm_gene_deleted(g)) continue;
    const tm_boundsreal_t& b = g->bounds;
    if (b.xmin > b.xmax || b.ymin > b.ymax) {
      if (b.xmin != 1000000000 || b.ymin != 1000000000 || b.xmax != -1000000000 ||
          b.ymax != -1000000000)
        out.push_back(std::to_string(id) + " reversed");
      continue;
    }
    for (const INTEGER32 v : {b.xmin, b.ymin, b.xmax, b.ymax})
      if (v < -2000000 || v > 2000000) {
        out.push_back(std::to_string(id) + " " + tm_type_name(g->object_type) + " " +
                      std::to_string(b.xmin) + " " + std::to_string(b.ymin) + " " +
                      std::to_string(b.xmax) + " " + std::to_string(b.ymax));
        break;
      }
  }
  return out;
}

TEST_F(KolvSymbols, PlacingASymbolKeepsEveryBoxFinite) {
  const std::string j =
      kolv("sheet",
           "ACTivate SYMbol lib/and2\nINStantiate SYMbol 2 2\nINStantiate SYMbol 4 3 90\nBYE\n");
  EXPECT_NE(j.find(" INStantiate SYMbol 4.00 3.00 90 \n"), std::string::npos) << j;
  const std::vector<std::string> off = boxes_off_the_page(dir_.file("sheet"));
  EXPECT_TRUE(off.empty()) << testing::PrintToString(off);
}

TEST_F(KolvSymbols, ActivationRefusalsSearchPrefixAndOneSlotForAllActivations) {
  std::string many;
  for (int i = 0; i < 50; ++i) many += "ACTivate SYMbol and2\nACTivate SYMbol and3\n";
  const std::string j = kolv("sheet",
                             "INStantiate SYMbol 1 1\n"
                             "ACTivate SYMbol\n"
                             "ACTivate SYMbol lib/none\n"
                             "INStantiate SYMbol 1 1\n"
                             "ACTivate SYMbol lib/and2 model AND2\n"
                             "ACTivate SYMbol lib/and2 MODEL and\n"
                             "INStantiate SYMbol 1 1\n"
                             "ACTivate SYMbol lib/and2 model and2\n"
                             "INStantiate SYMbol 1 1 45\n"
                             "INStantiate SYMbol 1 1 090\n"
                             "INStantiate SYMbol 1 1 0 NO\n"
                             "INStantiate SYMbol 0.025 1\n"
                             "INStantiate SYMbol 0.02501 0.2\n"
                             "INStantiate SYMbol 0.15 3 180\n"
                             "INStantiate SYMbol 1 1\n"
                             "INStantiate SYMbol 1.05 1\n"
                             "INStantiate SYMbol 7.95 3\n"
                             "SEArch lib\n"
                             "ACTivate SYMbol nothere\n"
                             "SEArch /\n"
                             "SEArch lib\n" +
                                 many +
                                 "INStantiate SYMbol 5 5\n"
                                 "BYE\n");
  const std::string e = echoes(j);
  const char* expected[] = {
      "# INStantiate SYMbol 1 1 \n# !! Error : No symbol Available for Instantiate ? \n",
      "# ACTivate SYMbol \n# !! Error : parameter number invalid ? \n",
      "# ACTivate SYMbol lib/none \n# !! Error : No Symbol Available ? : \"lib/none\" \n",
      " ACTivate SYMbol lib/and2 model AND2 \n",
      "# ACTivate SYMbol lib/and2 MODEL and \n"
      "# !! Error : property with value is not Available ? \n"
      "# INStantiate SYMbol 1 1 \n# !! Error : No symbol Available for Instantiate ? \n",
      "# INStantiate SYMbol 1.00 1.00 45 \n"
      "# !! Error :  orientation invalid (rotate: 5th) : \"45\" \n",
      "# !! Error :  orientation invalid (rotate: 5th) : \"090\" \n",
      "# INStantiate SYMbol 1.00 1.00 0 NO \n"
      "# !! Error : orientation invalid (flip: should be : FL or NOF) : \"NO\" \n",
      "# INStantiate SYMbol 0.0 1.00 \n# !! Error : Invalid point (outside of page ...)  ? \n",
      // Rounded to 0.05, accepted by the point test, its pins would leave the page.
      "# INStantiate SYMbol 0.05 0.20 \n# !! Error : Part of Symbol would be outside of Page ? \n",
      // Inside the page unturned, the half turn puts the body left of it.
      "# INStantiate SYMbol 0.15 3.00 180 \n"
      "# !! Error : Part of Symbol would be outside of Page ? \n",
      " INStantiate SYMbol 1.00 1.00 \n"
      "# INStantiate SYMbol 1.05 1.00 \n# !! Error : Instance(s) would Overlap ? \n",
      "# INStantiate SYMbol 7.95 3.00 \n# !! Error : Part of Symbol would be outside of Page ? \n",
      " SEArch lib \n"
      "# ACTivate SYMbol nothere \n# !! Error : Component not found ? : \"lib/nothere\" \n"
      " SEArch / \n SEArch lib \n ACTivate SYMbol and2 \n",
      " INStantiate SYMbol 5.00 5.00 \n BYE \n",
  };
  for (const char* x : expected) EXPECT_NE(e.find(x), std::string::npos) << x << "\n---\n" << e;
  EXPECT_EQ(count(e, " ACTivate SYMbol and3 \n"), 50);
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 2u);
  // The property choice is part of the reference.
  EXPECT_EQ(placed[0].path, "lib/and2/symbol.tm_1 model and2 ");
  EXPECT_EQ(placed[1].path, "lib/and3/symbol.tm_1");
}

// A symbol directory whose file holds no component family (the resistor of
// the netlist example's library is one). Activated with three words it has
// no component, so INStantiate SYMbol refuses; with five words it is
// refused; shown on the CONTEXT page again after another symbol, it is
// redrawn. The editor goes on and places the other symbol.
// An activation while the EDIT page is current fits the CONTEXT page
// without drawing: the EDIT page, as the editor drew it, stays the same
// (the base point's mark at the CONTEXT page's size once landed on it),
// whether the whole symbol or a component chosen by a property is shown,
// and with drawing off.
TEST_F(KolvSymbols, ActivatingASymbolLeavesTheEditPageAsItStands) {
  const std::string j = kolv("sheet",
                             "VIEw ALl\nDODIRectbin kv_page_checksum\n"
                             "ACTivate SYMbol lib/and2\nDODIRectbin kv_page_checksum\n"
                             "ACTivate SYMbol lib/and2 model and2\nDODIRectbin kv_page_checksum\n"
                             "DISplay OFF\nACTivate SYMbol lib/and3\nDODIRectbin kv_page_checksum\n"
                             "QUIT\n");
  std::vector<std::string> sums;
  for (size_t p = j.find("checksum : "); p != std::string::npos; p = j.find("checksum : ", p + 1))
    sums.push_back(j.substr(p, 27));
  ASSERT_EQ(sums.size(), 4u) << j;
  for (size_t k = 1; k < sums.size(); ++k) EXPECT_EQ(sums[k], sums[0]) << k << "\n" << j;
}

TEST_F(KolvSymbols, SymbolFileWithoutComponentFamilyIsRefused) {
  std::filesystem::create_directories(dir_.file("lib/res"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(dir_.file(std::string("lib/res/") + f),
               read_file(std::string(KV_EXAMPLES) + "/netlist/lib/res/" + f));
  const std::string commands = checked(
      "ACTivate SYMbol lib/res\nINStantiate SYMbol 2 2\nACTivate SYMbol lib/res R x\n"
      "ACTivate SYMbol lib/and2\nINStantiate SYMbol 2 2\nACTivate SYMbol lib/res\n"
      "VIEw ALl Context\nINStantiate SYMbol 4 2\n");
  const std::string e = echoes(kolv("sheet", commands + "BYE\n"));
  const char* expected[] = {
      " ACTivate SYMbol lib/res \n# INStantiate SYMbol 2 2 \n"
      "# !! Error : Previous Activated symbol Invalid  ? \n",
      "# ACTivate SYMbol lib/res R x \n# !! Error : No Symbol Available ? \n",
      " ACTivate SYMbol lib/and2 \n INStantiate SYMbol 2.00 2.00 \n ACTivate SYMbol lib/res \n",
      " ACTivate SYMbol lib/res \n VIEw ALL Context \n# INStantiate SYMbol 4 2 \n"
      "# !! Error : Previous Activated symbol Invalid  ? \n",
      " BYE \n",
  };
  for (const char* x : expected) EXPECT_NE(e.find(x), std::string::npos) << x << "\n---\n" << e;
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].path, "lib/and2/symbol.tm_1");
}

TEST_F(KolvSymbols, ReplaceAndUpdateKeepTheWiring) {
  const std::string cmds = checked(
      "ACTivate SYMbol lib/and2\n"
      "INStantiate SYMbol 1 1\n"
      "NET STArt 0.5 1.1\n"
      "NET CONtinue 0.9 1.1\n"
      "NET STArt 1 1\n"
      "NET CONtinue 1 0.5\n"
      "REPlace x\n"
      "REPlace\n"
      "ACTivate SYMbol lib/and3\n"
      "REPlace Symbol\n"
      "REPlace Clear\n"
      // The symbol editor saves and2 again (version 2, with a third pin);
      // UPDate brings the instances of and2 up to it.
      "ACTivate SYMbol lib/and2\n"
      "REPlace s\n"
      "SYSTem 'brim lib/and2 grow.cmd'\n"
      // With the CONTEXT page current, where the symbol file is drawn.
      "VIEw ALl Context\n"
      "UPDate Symbol\n"
      "UNDO\n"
      "REDO\n"
      // A symbol directory that lost its link file is reported and skipped.
      "SYSTem 'rm lib/and2/symbol.tm'\n"
      "UPDate Clear\n");
  write_file(dir_.file("grow.cmd"),
             "add pin 3.3 3.1\nsmash on\nselect area pin e 3.25 3.05 3.35 3.15\nowner pin\n"
             "add property pin C 3.35 3.15\nbye\n");
  const std::string j = kolv("sheet", cmds + "BYE\n");
  expect_invariants(j, cmds);
  const std::string e = echoes(j);
  const char* expected[] = {
      "# REPlace x \n# !! Error :  2nd parameter incorrect ? \n",
      "# REPlace \n# !! Error : parameter number invalid ? \n",
      " ACTivate SYMbol lib/and3 \n REPlace  Symbol \n REPlace  Clear \n",
      " REPlace  Symbol \n",
      " SYSTem 'brim lib/and2 grow.cmd' \n VIEw ALL Context \n UPDate  Symbol \n UNDO\n REDO \n",
      "# UPDate Clear  \"lib/and2/symbol.tm_2\"  \n# !! Error : symbol link not found ? \n"
      " UPDate  Clear \n",
  };
  for (const char* x : expected) EXPECT_NE(e.find(x), std::string::npos) << x << "\n---\n" << e;
  ASSERT_TRUE(file_exists(dir_.file("lib/and2/symbol.tm_2")));
  EXPECT_FALSE(file_exists(dir_.file("lib/and2/symbol.tm")));
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].path, "lib/and2/symbol.tm_2");
  EXPECT_EQ(placed[0].pins, 3);
  // REPlace Symbol kept the value "and2" over and3's own, REPlace Clear gave
  // and3's "and3", which the later REPlace s and UPDate Symbol kept.
  EXPECT_EQ(placed[0].model, "and3");
  // Both wires still end on the instance's pins: two wired nets and the
  // stub net of the new pin.
  const std::string dump = reopened_dump("sheet");
  EXPECT_EQ(count(dump, "object_type :             net\n"), 3) << dump;
  EXPECT_EQ(count(dump, "object_type :          symbol\n"), 1) << dump;
}

TEST_F(KolvSymbols, RefusalsLeaveTheSheetUnchanged) {
  const std::string start =
      "ACTivate SYMbol lib/and2\nINStantiate SYMbol 2 2\nNET STArt 1 2\nNET CONtinue 2 2\n";
  kolv("before", start + "LIST OBJ\nQUIT\n");
  const std::string j = kolv("after", start +
                                          "INStantiate SYMbol 2.05 2\n"
                                          "INStantiate SYMbol 7.95 2\n"
                                          "INStantiate SYMbol 3 3 45\n"
                                          "INStantiate SYMbol 3 3 0 NO\n"
                                          "INStantiate SYMbol 3 3 0 FLIP x\n"
                                          "REPlace x\n"
                                          "UPDate x\n"
                                          "CHAnge SYMbol SEArch_path lib2\n"
                                          "ACTivate SYMbol lib/none\n"
                                          "INStantiate SYMbol 3 3\n"
                                          "REPlace Symbol\n"
                                          "ACTivate SYMbol lib/and2 model nand\n"
                                          "INStantiate SYMbol 3 3\n"
                                          "LIST OBJ\nQUIT\n");
  EXPECT_EQ(count(j, "# !! "), 12) << j;
  EXPECT_NE(j.find("# !! Error : No activated symbol Available for replace ? "), std::string::npos);
  EXPECT_NE(j.find("# You should define a SEArch_path BEFORE !! "), std::string::npos);
  EXPECT_EQ(read_file(dir_.file("after/list_obj_file")),
            read_file(dir_.file("before/list_obj_file")));
}

// A sheet symbol's reference (data path and selector) is used whole: at 199
// characters the instance is placed; one longer, which the reference could
// only hold cut into another name, refuses INStantiate SYMbol and REPlace
// and changes nothing.
TEST_F(KolvSymbols, SymbolReferenceLongerThanItsRecordIsRefused) {
  std::string cmds;
  // "<prefix>/and2/symbol.tm_1 model and2 ": 29 characters after the prefix.
  for (const size_t len : {170u, 171u}) {
    const std::string prefix = "L/" + std::string(len - 2, 'd');
    for (const char* f : {"symbol.tm", "symbol.tm_1"}) {
      std::filesystem::create_directories(dir_.file(prefix + "/and2"));
      write_file(dir_.file(prefix + "/and2/" + f),
                 read_file(dir_.file(std::string("lib/and2/") + f)));
    }
    cmds += "SEArch " + prefix + "\nACTivate SYMbol and2 model and2\nINStantiate SYMbol 2 " +
            (len == 170 ? "2" : "4") + "\n";
  }
  // REPlace with the too long activation is refused the same way.
  const std::string j = kolv(
      "sheet", cmds + "SELect AREa ALl Edit 0.1 0.1 7.9 5.9\nREPlace Symbol\nLIST OBJ\nQUIT\n");
  EXPECT_NE(
      j.find("# REPlace Symbol \n# !! Error : symbol reference longer than 199 characters ? \n"),
      std::string::npos)
      << j;
  EXPECT_NE(j.find("\n INStantiate SYMbol 2.00 2.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# INStantiate SYMbol 2.00 4.00 \n"
                   "# !! Error : symbol reference longer than 199 characters ? \n"),
            std::string::npos)
      << j;
  const std::string dump = read_file(dir_.file("sheet/list_obj_file"));
  EXPECT_EQ(count(dump, "object_type :        instance\n"), 2) << dump;  // initial + placed
  EXPECT_EQ(count(dump, "object_type :          symbol\n"), 1) << dump;
}

// A symbol file of two components (drawn live by brim): activated without a
// property it places both, each its own sheet symbol named by its COMP
// selector; activated with comp B (the CONTEXT page current, where the
// component is shown) it places that one, under the same symbol (references
// compare without regard to case).
TEST_F(KolvSymbols, TwoComponentsPlacedTogetherOrChosenByProperty) {
  brim("lib/dual",
       "smash on\nselect area all e 2.95 2.95 3.2 3.05\nowner body\nadd property COMP a 3.3 3.3\n"
       "unselect all\ncreate component 5 3\nline start 5 3\nline continue 5.2 3\n"
       "add pin 5.3 3\nselect area all e 4.95 2.95 5.25 3.05\nowner body\n"
       "add property COMP b 5.3 3.3\nunselect all\nbye\n");
  const std::string cmds = checked(
      "ACTivate SYMbol lib/dual\nINStantiate SYMbol 1 1\nVIEw ALl Context\n"
      "ACTivate SYMbol lib/dual comp B\n"
      "INStantiate SYMbol 1 4\nINStantiate SYMbol 4 4 90\n");
  const std::string j = kolv("sheet", cmds + "BYE\n");
  expect_invariants(j, cmds);
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 4u);
  const char* refs[4] = {"lib/dual/symbol.tm_1 COMP a ", "lib/dual/symbol.tm_1 COMP b ",
                         "lib/dual/symbol.tm_1 COMP b ", "lib/dual/symbol.tm_1 COMP b "};
  // The second component keeps its offset from the first (2.00 to the right).
  const INTEGER32 xs[4] = {100000, 300000, 100000, 400000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placed[i].path, refs[i]) << i;
    EXPECT_EQ(placed[i].origin.x, xs[i]) << i;
  }
  const std::string dump = reopened_dump("sheet");
  EXPECT_EQ(count(dump, "object_type :          symbol\n"), 2) << dump;

  // The symbol file saved again: UPDate brings every instance to the new
  // version, each keeping the component its selector chose.
  brim("lib/dual", "bye\n");
  ASSERT_TRUE(file_exists(dir_.file("lib/dual/symbol.tm_2")));
  const std::string u = kolv("sheet", "SELect AREa ALl Edit 0.1 0.1 7.9 5.9\nUPDate Symbol\nBYE\n");
  EXPECT_NE(u.find(" UPDate  Symbol \n"), std::string::npos) << u;
  // The unused symbols of version 1 dropped at BYE, one symbol of version 2
  // per component.
  const std::string after = reopened_dump("sheet");
  EXPECT_EQ(count(after, "object_type :          symbol\n"), 2) << after;
  EXPECT_EQ(count(after, "lib/dual/symbol.tm_2 COMP a \""), 1) << after;
  EXPECT_EQ(count(after, "lib/dual/symbol.tm_2 COMP b \""), 1) << after;
  EXPECT_EQ(count(after, "n0_version      = 2\n"), 6) << after;
}

// Of two components placed together, the second has no COMP selector: the
// first stays placed (selected, in the open undo step), the command answers
// with its echo and the selector line, and no success line follows.
TEST_F(KolvSymbols, ComponentWithoutSelectorStopsThePlacing) {
  brim("lib/half",
       "smash on\nselect area all e 2.95 2.95 3.2 3.05\nowner body\nadd property COMP a 3.3 3.3\n"
       "unselect all\ncreate component 5 3\nline start 5 3\nline continue 5.2 3\n"
       "add pin 5.3 3\nunselect all\nbye\n");
  const std::string j =
      kolv("sheet", "ACTivate SYMbol lib/half\nINStantiate SYMbol 2 3 0\nSTAtus OBJect\nQUIT\n");
  EXPECT_NE(j.find("# INStantiate SYMbol 2.00 3.00 0 \n"
                   "# !! Error : No property COMP found ( act comp) ? \n"),
            std::string::npos)
      << j;
  EXPECT_EQ(j.find("\n INStantiate SYMbol 2.00"), std::string::npos) << j;
  EXPECT_EQ(count(j, "type = INSTANCE"), 1) << j;
}

// CHAnge SYMbol SEArch_path moves the references of the selected instances'
// symbols to another directory holding the same symbols; SHOw LINk draws
// the links of the selected properties.
TEST_F(KolvSymbols, SearchPathMovesReferencesAndLinksAreShown) {
  const std::string cmds = checked(
      "SHOw LINk Edit\n"
      "CHAnge SYMbol SEArch_path lib2\n"
      "SYSTem 'mkdir lib2 && cp -r lib/and2 lib2/'\n"
      "SEArch lib\n"
      "ACTivate SYMbol and2\n"
      "INStantiate SYMbol 1 1\n"
      "SHOw LINk Xyz\n"
      "SHOw LINk Edit\n"
      "CHAnge SYMbol SEArch_path\n"
      "CHAnge SYMbol SEArch_path lib3\n"
      "CHAnge SYMbol SEArch_path lib2\n");
  const std::string j = kolv("sheet", cmds + "BYE\n");
  expect_invariants(j, cmds);
  const std::string e = echoes(j);
  const char* expected[] = {
      "# SHOw LINk   Edit \n# !! Nothing Valid Selected for SHOw LINk ? \n",
      "# CHAnge SYMbol SEArch_path lib2 \n# You should define a SEArch_path BEFORE !! \n",
      "# SHOw LINk Xyz \n# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? \n",
      " SHOw LINk  Edit \n",
      "# CHAnge SYMbol SEArch_path \n# !! Error : parameter number invalid ? \n",
      "# !! Error :  NEW Symbol path  : \n# !! \"lib3/and2/symbol.tm_1\" \n"
      "# CHAnge SYMbol SEArch_path lib3 \n# !! Warning : Nothing Valid Selected  ? \n",
      " CHAnge SYMbol SEArch_path lib2 \n"
      "#!! Warning the Symbol(s) of the new directory SHOULD BE \n"
      "#   ENTIRELY IDENTICAL at the previous ONE \n"
      "#!! IF NOT  you SHOULD use now the REPlace C/S command \n",
  };
  for (const char* x : expected) EXPECT_NE(e.find(x), std::string::npos) << x << "\n---\n" << e;
  EXPECT_NE(e.find("# !! Error : invalid Symbol reference for : S_"), std::string::npos) << e;
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].path, "lib2/and2/symbol.tm_1");
}
// A sheet saved by an earlier build holds version 0 in an instance whose
// component was chosen by a property. Its reference names the version, so
// UPDate and REPlace replace it like any other; the replacement stores the
// version of the file it came from. Both flavours.
TEST_F(KolvSymbols, InstanceStoredWithoutItsVersionIsReplaced) {
  using kvfix::Prop;
  kvfix::SheetDef d;
  d.symbols.push_back({"lib/and2/symbol.tm_1 model and2 ",
                       {Prop("model", "and2")},
                       {{0, 0}, {-10000, 10000}},
                       {{Prop("pin", "pin")}, {Prop("PIN", "B")}}});
  d.insts.emplace_back(0, tm_pointreal_t{200000, 200000}, 0, false,
                       std::vector<Prop>{Prop("model", "and2", false)});
  d.insts.back().version = 0;
  // and2 saved again as its version 2.
  write_file(dir_.file("lib/and2/symbol.tm_2"), read_file(dir_.file("lib/and2/symbol.tm_1")));
  write_file(dir_.file("lib/and2/symbol.tm"), "_2\n");
  struct Row {
    const char* name;
    const char* commands;
    const char* echo;
    const char* path;
  } rows[] = {
      {"update", "UPDate Symbol\n",
       "# UPDate Symbol  Loading : \"lib/and2/symbol.tm_1 model and2 \"  \n UPDate  Symbol \n",
       "lib/and2/symbol.tm_2 model and2 "},
      {"replace", "ACTivate SYMbol lib/and3\nREPlace Symbol\n", " REPlace  Symbol \n",
       "lib/and3/symbol.tm_1"},
  };
  for (const char* flavour : {"sheet-editor/kolv", "xlib/kolv"})
    for (const Row& r : rows) {
      const std::string name = std::string(r.name) + (flavour[0] == 'x' ? "_x" : "");
      kvfix::build(dir_.file(name), d);
      tmdesign::reset_vext();  // read_back starts the toolkit afresh
      const std::string j =
          kolv(name, std::string("SELect AREa ALl Edit 0.1 0.1 3.9 2.9\n") + r.commands + "BYE\n",
               flavour);
      EXPECT_NE(j.find(r.echo), std::string::npos) << name << "\n" << j;
      EXPECT_NE(j.find(" BYE \n"), std::string::npos) << name << "\n" << j;
      const std::vector<Placed> placed = read_back(dir_.file(name));
      ASSERT_EQ(placed.size(), 1u) << name;
      EXPECT_EQ(placed[0].path, r.path) << name;
      const std::string dump = reopened_dump(name);
      EXPECT_EQ(count(dump, "n0_version      = 0\n"), 0) << name << "\n" << dump;
    }
}

// Values of the longest length a property holds travel through REPlace;
// a longer one typed in ACTivate SYMbol is refused there.
TEST_F(KolvSymbols, LongestValuesTravelThroughReplace) {
  const std::string v95(95, 'v');
  brim("lib/big",
       "smash on\nselect area all e 2.95 2.95 3.2 3.05\nowner body\nadd property model " + v95 +
           " 3.3 3.3\nunselect all\nbye\n");
  const std::string cmds = checked(
      "ACTivate SYMbol lib/and2\nINStantiate SYMbol 1 1\n"
      "ACTivate SYMbol lib/big\nREPlace Clear\n"
      "ACTivate SYMbol lib/big model " +
      v95 + "v\nACTivate SYMbol lib/and2\nREPlace Symbol\n");
  const std::string j = kolv("sheet", cmds + "BYE\n");
  expect_invariants(j, cmds);
  EXPECT_NE(j.find("# !! Error : property with value is not Available ? "), std::string::npos);
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].path, "lib/and2/symbol.tm_1");
  EXPECT_EQ(placed[0].model, v95);
}

// A symbol or sheet that cannot be read is refused by every command that
// reads one (ACTivate SYMbol on its first use and later, UPDate, VIEw SHEet
// on its first use and later), each with its own line, in both flavours;
// the file and why are told once for each refusal and counted in the
// closing summary, and the session goes on with what the slots held, to
// its save.
TEST_F(KolvSymbols, ADesignThatCannotBeReadIsRefusedAndTheSessionGoesOn) {
  const std::string amp = read_file(std::string(KV_EXAMPLES) + "/netlist/amp/sheet.tm_1");
  const std::string and2 = read_file(dir_.file("lib/and2/symbol.tm_1"));
  ASSERT_FALSE(amp.empty());
  const std::vector<designmut::Unreadable> cases =
      designmut::unreadable_designs(designmut::NotAFile::named_pipe);
  for (const char* flavour : {"sheet-editor/kolv", "xlib/kolv"}) {
    for (const designmut::Unreadable& c : cases) {
      const std::string what = std::string(flavour) + ": " + c.what;
      for (const char* d : {"sheet", "lib/bad", "badsheet", "lib/upd", "lib/upd2"})
        std::filesystem::remove_all(dir_.file(d));
      for (const char* d : {"sheet", "lib/bad", "badsheet", "lib/upd", "lib/upd2"})
        std::filesystem::create_directories(dir_.file(d));
      c.damage(dir_.file("lib/bad"), "symbol", and2, "1");
      c.damage(dir_.file("badsheet"), "sheet", amp, "1");
      // lib/upd is placed, then replaced under the running session by a
      // second version (lib/upd2) that cannot be read.
      designmut::put_design(dir_.file("lib/upd"), "symbol", and2);
      write_file(dir_.file("lib/upd2/symbol.tm_1"), and2);
      c.damage(dir_.file("lib/upd2"), "symbol", and2, "2");
      write_file(dir_.file("damage.sh"), "rm -r lib/upd\nmv lib/upd2 lib/upd\n");
      write_file(dir_.file("sheet.cmd"),
                 "NET STArt 1 1\nNET CONtinue 2 1\nACTivate SYMbol lib/bad\n"
                 "ACTivate SYMbol lib/and3\nACTivate SYMbol lib/bad\nINStantiate SYMbol 3 3\n"
                 "ACTivate SYMbol lib/and3\nINStantiate SYMbol 3 3\nACTivate SYMbol lib/upd\n"
                 "INStantiate SYMbol 5 5\nSYSTem 'sh damage.sh'\nUPDate Symbol\n"
                 "VIEw SHEet badsheet\nVIEw SHEet " +
                     std::string(KV_EXAMPLES) + "/netlist/amp\nVIEw SHEet badsheet\nBYE\n");
      const testsupport::RunResult r =
          testsupport::run({testsupport::built_program(flavour), "sheet", "sheet.cmd"}, options());
      const std::string e = echoes(read_file(dir_.file("sheet/current_session")));
      const std::string expected =
          std::string(" NET CONtinue 2.00 1.00 \n# ACTivate SYMbol lib/bad \n") +
          (c.no_version ? "# !! Error : No Symbol Available ? : \"lib/bad\" \n"
                        : "# !! Error : Component not found ? : \"lib/bad\" \n") +
          " ACTivate SYMbol lib/and3 \n# ACTivate SYMbol lib/bad \n"
          "# !! Error : Component not found ? : \"lib/bad\" \n"
          "# INStantiate SYMbol 3 3 \n# !! Error : No symbol Available for Instantiate ? \n"
          " ACTivate SYMbol lib/and3 \n INStantiate SYMbol 3.00 3.00 \n"
          " ACTivate SYMbol lib/upd \n INStantiate SYMbol 5.00 5.00 \n"
          " SYSTem 'sh damage.sh' \n# UPDate Symbol  \"lib/upd/symbol.tm_1\"  \n" +
          (c.no_version ? "# !! Error : symbol link not found ? \n"
                        : "# !! Error : symbol not found ? \n") +
          " UPDate  Symbol \n" +
          (c.no_version ? "# VIEw SHEet  \"badsheet\"   \n"
                          "# !! Error : No Sheet Available ? : \"badsheet\" \n"
                        : "# VIEw SHEet \"badsheet\"   \n"
                          "# !! Error : Sheet not found or Invalid ? : \"badsheet\" \n") +
          " VIEw SHEet " + KV_EXAMPLES +
          "/netlist/amp \n# VIEw SHEet \"badsheet\"   \n"
          "# !! Error : Sheet not found ? : \"badsheet\" \n BYE \n";
      EXPECT_NE(e.find(expected), std::string::npos) << what << "\n" << e;
      // Told once for each refusal, and counted.
      const int refusals = c.no_version ? 4 : 5;
      EXPECT_EQ(count(r.out, std::string(" : ") + c.why), refusals) << what << "\n" << r.out;
      EXPECT_EQ(count(r.out, "!! Error : cannot read the design file \"lib/bad/symbol.tm"), 2)
          << what;
      EXPECT_EQ(count(r.out, "!! Error : cannot read the design file \"badsheet/sheet.tm"), 2)
          << what;
      EXPECT_NE(r.out.find("Execution complete..." + std::to_string(refusals) + " errors"),
                std::string::npos)
          << what << "\n"
          << r.out;
      // The sheet is saved with both instances.
      const std::string saved = read_file(dir_.file("sheet/sheet.tm_1"));
      EXPECT_NE(saved.find("lib/and3/symbol.tm_1"), std::string::npos) << what;
      EXPECT_NE(saved.find("lib/upd/symbol.tm_1"), std::string::npos) << what;
    }
  }
}

// A sheet or a symbol that the reader takes but that the pages cannot draw
// (designmut::undrawable_sheets and undrawable_symbols) is refused where it
// is read, by VIEw SHEet, ACTivate SYMbol and UPDate, with their not-found
// lines, in both flavours; bounds at the ends of the coordinate range are
// drawn by both, and a symbol file without primary object is
// ACTivate's own refusal; the edit page takes only a sheet its saves can
// check. The file and why are told once for each refusal and counted, the
// pages draw what the slots held, and the sheet is saved with its
// instance.
TEST_F(KolvSymbols, ADesignThatCannotBeDrawnIsRefusedAndTheSessionGoesOn) {
  const std::string amp = read_file(std::string(KV_EXAMPLES) + "/netlist/amp/sheet.tm_1");
  const std::string and2 = read_file(dir_.file("lib/and2/symbol.tm_1"));
  ASSERT_FALSE(amp.empty());
  const std::vector<designmut::Undrawable> sheets = designmut::undrawable_sheets();
  const std::vector<designmut::Undrawable> symbols = designmut::undrawable_symbols();
  auto design = [&](const std::string& d, const char* type, const std::string& v,
                    const std::string& data) {
    designmut::put_design(dir_.file(d), type, data, v);
  };
  for (const char* flavour : {"sheet-editor/kolv", "xlib/kolv"}) {
    const bool xlib = std::string(flavour) == "xlib/kolv";
    for (const char* d : {"sheet", "lib/upd", "lib/upd2"})
      std::filesystem::remove_all(dir_.file(d));
    std::filesystem::create_directories(dir_.file("sheet"));
    for (size_t k = 0; k < sheets.size(); ++k)
      design("s" + std::to_string(k), "sheet", "1", sheets[k].damage(amp));
    for (size_t k = 0; k < symbols.size(); ++k)
      design("y" + std::to_string(k), "symbol", "1", symbols[k].damage(and2));
    // lib/upd is placed, then given under the running session a second
    // version (lib/upd2) that cannot be drawn.
    design("lib/upd", "symbol", "1", and2);
    design("lib/upd2", "symbol", "2", symbols[1].damage(and2));
    write_file(dir_.file("damage.sh"), "cp lib/upd2/symbol.tm* lib/upd/\n");
    designmut::Refusals told;
    const std::string amp_dir = std::string(KV_EXAMPLES) + "/netlist/amp";
    std::string cmd, expected;
    if (!xlib) {
      // The edit page (the Motif flavour's VIEw SHEet Edit) takes only a
      // sheet that its saves can check: one whose placed pin names no net
      // is drawn but not saved.
      design("e0", "sheet", "1", designmut::with_field(amp, 11, 42, 2, 0));
      cmd += "VIEw SHEet Edit e0\n";
      expected += "# VIEw SHEet \"Edit\"   \"e0\"   \n# !! Error : Sheet not found ? : \"e0\" \n";
      told.add(designmut::shape_why);
    }
    cmd += "NET STArt 1 1\nNET CONtinue 2 1\nVIEw SHEet " + amp_dir + "\n";
    expected += " NET STArt 1.00 1.00 \n NET CONtinue 2.00 1.00 \n VIEw SHEet " + amp_dir + " \n";
    designmut::view_each_sheet(sheets, told, "VIEw ALl Context\n", cmd, expected);
    cmd += "ACTivate SYMbol lib/and3\n";
    expected += " ACTivate SYMbol lib/and3 \n";
    for (size_t k = 0; k < symbols.size(); ++k) {
      const std::string d = "y" + std::to_string(k);
      cmd += "ACTivate SYMbol " + d + "\nVIEw ALl Context\n";
      if (k == 0) {
        // A symbol file without primary object (the first row).
        expected +=
            "# ACTivate SYMbol " + d + " \n# !! Error : No Symbol Available ? : \"" + d + "\" \n";
      } else if (told.refused(symbols[k])) {
        expected +=
            "# ACTivate SYMbol " + d + " \n# !! Error : Component not found ? : \"" + d + "\" \n";
      } else {
        expected += " ACTivate SYMbol " + d + " \n";
      }
      expected += " VIEw ALL Context \n";
    }
    cmd +=
        "ACTivate SYMbol lib/upd\nINStantiate SYMbol 5 5\nSYSTem 'sh damage.sh'\n"
        "UPDate Symbol\nVIEw ALl Context\nBYE\n";
    told.refused(symbols[1]);
    expected +=
        " ACTivate SYMbol lib/upd \n INStantiate SYMbol 5.00 5.00 \n SYSTem 'sh damage.sh' \n"
        "# UPDate Symbol  \"lib/upd/symbol.tm_1\"  \n# !! Error : symbol not found ? \n"
        " UPDate  Symbol \n VIEw ALL Context \n BYE \n";
    write_file(dir_.file("sheet.cmd"), cmd);
    const testsupport::RunResult r =
        testsupport::run({testsupport::built_program(flavour), "sheet", "sheet.cmd"}, options());
    const std::string e = echoes(read_file(dir_.file("sheet/current_session")));
    EXPECT_NE(e.find(expected), std::string::npos) << flavour << "\n" << expected << "\n" << e;
    const int refusals = told.expect_told(r.out, flavour);
    EXPECT_NE(r.out.find("Execution complete..." + std::to_string(refusals) + " errors"),
              std::string::npos)
        << flavour << "\n"
        << r.out;
    EXPECT_NE(read_file(dir_.file("sheet/sheet.tm_1")).find("lib/upd/symbol.tm_1"),
              std::string::npos)
        << flavour;
  }
}

// A sheet the reader takes but whose header names no grid cannot be drawn:
// VIEw SHEet refuses it, on its first reading and on a later one, in both
// flavours, and the session goes on to its save.
TEST_F(KolvSymbols, ASheetWithoutAGridIsRefusedByViewSheet) {
  const std::string amp = read_file(std::string(KV_EXAMPLES) + "/netlist/amp/sheet.tm_1");
  ASSERT_GT(amp.size(), 22u);
  for (const char* flavour : {"sheet-editor/kolv", "xlib/kolv"}) {
    for (const char* d : {"sheet", "nogrid"}) {
      std::filesystem::remove_all(dir_.file(d));
      std::filesystem::create_directories(dir_.file(d));
    }
    designmut::put_design(dir_.file("nogrid"), "sheet", designmut::without_grid(amp));
    write_file(dir_.file("sheet.cmd"),
               "NET STArt 1 1\nNET CONtinue 2 1\nVIEw SHEet nogrid\n"
               "VIEw SHEet " +
                   std::string(KV_EXAMPLES) + "/netlist/amp\nVIEw SHEet nogrid\nBYE\n");
    const testsupport::RunResult r =
        testsupport::run({testsupport::built_program(flavour), "sheet", "sheet.cmd"}, options());
    const std::string e = echoes(read_file(dir_.file("sheet/current_session")));
    EXPECT_NE(e.find(std::string(" NET CONtinue 2.00 1.00 \n# VIEw SHEet \"nogrid\"   \n"
                                 "# !! Error : Sheet not found or Invalid ? : \"nogrid\" \n"
                                 " VIEw SHEet ") +
                     KV_EXAMPLES +
                     "/netlist/amp \n# VIEw SHEet \"nogrid\"   \n"
                     "# !! Error : Sheet not found ? : \"nogrid\" \n BYE \n"),
              std::string::npos)
        << flavour << "\n"
        << e;
    EXPECT_EQ(count(r.out,
                    "!! Error : cannot use the design file \"nogrid/sheet.tm_1\" : its "
                    "header names no grid\n"),
              2)
        << flavour << "\n"
        << r.out;
    EXPECT_NE(r.out.find("Execution complete...2 errors"), std::string::npos) << flavour << "\n"
                                                                              << r.out;
    EXPECT_TRUE(file_exists(dir_.file("sheet/sheet.tm_1"))) << flavour;
  }
}

// An edit file that holds objects but whose header names no primary object
// is a damaged design, not a directory without one: both flavours of the
// sheet editor and the symbol editor refuse it at start, with the file and
// why, instead of opening a new skeleton beside its objects and saving that
// over it as the next version.
TEST_F(KolvSymbols, AnEditFileNamingNoPrimaryObjectIsRefusedAtStart) {
  const std::string amp = read_file(std::string(KV_EXAMPLES) + "/netlist/amp/sheet.tm_1");
  brim("lib/inv", "bye\n");
  const std::string inv = read_file(dir_.file("lib/inv/symbol.tm_1"));
  ASSERT_FALSE(amp.empty());
  ASSERT_FALSE(inv.empty());
  struct Case {
    const char* program;
    const char* type;
    const std::string& data;
  } cases[] = {{"sheet-editor/kolv", "sheet", amp},
               {"xlib/kolv", "sheet", amp},
               {"symbol-editor/brim", "symbol", inv}};
  write_file(dir_.file("bye.cmd"), "BYE\n");
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_.file("bad"));
    std::filesystem::create_directories(dir_.file("bad"));
    designmut::put_design(dir_.file("bad"), c.type, designmut::with_field(c.data, 0, 16, 2, 0));
    const testsupport::RunResult r =
        testsupport::run({testsupport::built_program(c.program), "bad", "bye.cmd"}, options());
    EXPECT_NE(r.out.find("!! Error : cannot use the design file \"bad/" + std::string(c.type) +
                         ".tm_1\" : its header names no primary object\n"),
              std::string::npos)
        << c.program << "\n"
        << r.out;
    EXPECT_NE(r.out.find(" ?? error in tm_package  code : 69"), std::string::npos)
        << c.program << "\n"
        << r.out;
    EXPECT_FALSE(file_exists(dir_.file("bad/" + std::string(c.type) + ".tm_2"))) << c.program;
    EXPECT_NE(r.exit_code, 0) << c.program;
  }
}

// A design that the reader takes but that the program cannot use, opened at
// start as the design to work on, is refused there by every program and
// flavour that opens one (the sheet editors with the check of their edit
// page, the expand editors with that of their pages, the symbol editors
// with that of a symbol read to be shown): the file and why told once, the
// fatal status path before any command runs, a failing status, no new
// version and the files as they were. Bounds at the ends of the coordinate
// range are drawn by the pages: such a design opens and its session runs.
TEST_F(KolvSymbols, ADesignThatCannotBeUsedIsRefusedAtStart) {
  const std::string amp = read_file(std::string(KV_EXAMPLES) + "/netlist/amp/sheet.tm_1");
  const std::string and2 = read_file(dir_.file("lib/and2/symbol.tm_1"));
  ASSERT_FALSE(amp.empty());
  ASSERT_FALSE(and2.empty());
  struct Damage {
    const char* type;
    designmut::Undrawable u;
    bool edit_only;  // refused by the check of an edit page alone
  };
  std::vector<Damage> damages;
  // The header naming no primary object has a test of its own.
  for (const designmut::Undrawable& u : designmut::undrawable_sheets())
    if (std::string(u.why) == designmut::shape_why || u.drawn)
      damages.push_back({"sheet", u, false});
  for (const designmut::Undrawable& u : designmut::undrawable_symbols())
    if (std::string(u.why) == designmut::shape_why || u.drawn)
      damages.push_back({"symbol", u, false});
  damages.push_back(
      {"sheet",
       {"a header naming no grid", designmut::without_grid, "its header names no grid", false},
       false});
  damages.push_back({"sheet",
                     {"a net's segment turned into a circle",
                      [](std::string b) { return designmut::with_field(b, 14, 12, 2, 26); },
                      designmut::shape_why, false},
                     false});
  damages.push_back({"sheet",
                     {"a placed pin naming no net",
                      [](std::string b) { return designmut::with_field(b, 11, 42, 2, 0); },
                      designmut::shape_why, false},
                     true});
  struct Program {
    const char* binary;
    const char* type;
    bool edits;  // opens an edit page
  } const programs[] = {{"sheet-editor/kolv", "sheet", true},
                        {"xlib/kolv", "sheet", true},
                        {"expand-editor/fuln", "sheet", false},
                        {"xlib/fuln", "sheet", false},
                        {"symbol-editor/brim", "symbol", false},
                        {"symbol-editor/tests/xbrim_driver", "symbol", false}};
  write_file(dir_.file("bye.cmd"), "BYE\n");
  for (const Program& p : programs) {
    for (const Damage& d : damages) {
      if (std::string(d.type) != p.type) continue;
      const std::string what = std::string(p.binary) + ": " + d.u.what;
      const bool refused = !d.u.drawn && (p.edits || !d.edit_only);
      std::filesystem::remove_all(dir_.file("bad"));
      const std::string data = d.u.damage(std::string(p.type) == "sheet" ? amp : and2);
      designmut::put_design(dir_.file("bad"), p.type, data);
      const std::string link = dir_.file("bad/" + std::string(p.type) + ".tm");
      const std::string link_before = read_file(link);
      const testsupport::RunResult r =
          testsupport::run({testsupport::built_program(p.binary), "bad", "bye.cmd"}, options());
      const std::string journal = read_file(dir_.file("bad/current_session"));
      const std::string line = "!! Error : cannot use the design file \"bad/" +
                               std::string(p.type) + ".tm_1\" : " + d.u.why + "\n";
      if (!refused) {
        EXPECT_EQ(count(r.out, "!! Error : cannot use the design file"), 0) << what << "\n"
                                                                            << r.out;
        EXPECT_NE(journal.find("BYE"), std::string::npos) << what << "\n" << journal;
        continue;
      }
      EXPECT_EQ(count(r.out, "!! Error : cannot use the design file"), 1) << what << "\n" << r.out;
      EXPECT_NE(r.out.find(line), std::string::npos) << what << "\n" << r.out;
      EXPECT_NE(r.out.find(" ?? error in tm_package  code : "), std::string::npos) << what << "\n"
                                                                                   << r.out;
      EXPECT_NE(r.exit_code, 0) << what;
      EXPECT_EQ(journal.find("BYE"), std::string::npos) << what << "\n" << journal;
      EXPECT_FALSE(file_exists(dir_.file("bad/" + std::string(p.type) + ".tm_2"))) << what;
      EXPECT_EQ(read_file(link), link_before) << what;
      EXPECT_EQ(read_file(dir_.file("bad/" + std::string(p.type) + ".tm_1")), data) << what;
    }
  }
}

// The symbol editor draws and saves a symbol; the sheet editor activates it
// and places it.
TEST_F(KolvSymbols, PlacesASymbolThatBrimDrewAndSaved) {
  brim("lib/inv",
       "line start 3.0 2.9\nline continue 3.0 3.1\nline continue 3.2 3.0\nline continue 3.0 2.9\n"
       "add pin 3.3 3.0\nsmash on\nselect area pin e 3.25 2.95 3.35 3.05\nowner pin\n"
       "add property pin Y 3.35 3.05\nbye\n");
  ASSERT_TRUE(file_exists(dir_.file("lib/inv/symbol.tm_1")));
  const std::string cmds = checked(
      "SEArch lib\nACTivate SYMbol inv\nINStantiate SYMbol 2 2\nNET STArt 2.3 2\n"
      "NET CONtinue 3 2\nINStantiate SYMbol 3 2\n");
  const std::string j = kolv("sheet", cmds + "BYE\n");
  expect_invariants(j, cmds);
  EXPECT_NE(j.find(" INStantiate SYMbol 2.00 2.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" INStantiate SYMbol 3.00 2.00 \n"), std::string::npos) << j;
  const std::vector<Placed> placed = read_back(dir_.file("sheet"));
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].path, "lib/inv/symbol.tm_1");
  EXPECT_EQ(placed[0].pins, 2);
  // The wire joins pin Y of the first instance to the skeleton pin of the
  // second; each instance's other pin keeps its stub net.
  const std::string dump = reopened_dump("sheet");
  EXPECT_EQ(count(dump, "object_type :             net\n"), 3) << dump;
}

// A symbol of pins only (brim drew no line): its pin family keeps the box of
// a family without extent, which adds nothing to where the symbol lands, at
// every rotation and flip.
TEST_F(KolvSymbols, PlacesASymbolOfPinsOnly) {
  brim("lib/pins", "add pin 3.5 3.0\nbye\n");
  ASSERT_TRUE(file_exists(dir_.file("lib/pins/symbol.tm_1")));
  const std::string j = kolv("sheet",
                             "SEArch lib\nACTivate SYMbol pins\nINStantiate SYMbol 2 2\n"
                             "INStantiate SYMbol 4 3 90\nINStantiate SYMbol 6 4 0 Flip\nBYE\n");
  EXPECT_EQ(count(j, "outside of Page"), 0) << j;
  EXPECT_NE(j.find(" INStantiate SYMbol 2.00 2.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" INStantiate SYMbol 4.00 3.00 90 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" INStantiate SYMbol 6.00 4.00 0 Flip \n"), std::string::npos) << j;
  EXPECT_EQ(read_back(dir_.file("sheet")).size(), 3u);
}

}  // namespace
