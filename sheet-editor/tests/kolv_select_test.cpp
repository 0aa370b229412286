// Selection, status listings, views and switches under a real kolv on a
// sheet with instances, nets and a frame: command files drive the editor,
// the journal (reviewed goldens) and the object dump are the oracles; the
// page as drawn is read back through the editor's own pixmap.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kolv_select_sheet.h"
#include "testsupport.h"
#include "tm_png_io.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

class KolvSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    std::filesystem::create_directories(dir_.file("sel"));
    ids_ = kvsel::build_and_save(dir_.file("sel"));
    std::filesystem::create_directories(dir_.file("root"));
  }

  testsupport::RunResult kolv(const std::string& sheet, const std::string& commands) {
    std::filesystem::create_directories(dir_.file(sheet));
    write_file(dir_.file(sheet + ".cmd"), commands);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.cwd = dir_.path();
    return testsupport::run(
        {testsupport::built_program("sheet-editor/kolv"), sheet, sheet + ".cmd"}, o);
  }

  std::string journal(const std::string& sheet) {
    return read_file(dir_.file(sheet + "/current_session"));
  }

  static std::string id(INTEGER16 v) { return std::to_string(v); }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-select"};
  kvsel::Ids ids_{};
};

// One selection case: the SMAsh switch and the selecting command.
struct Case {
  const char* smash;
  std::string command;
};

// The selection kinds over the sheet's objects, with SMAsh off and on; each
// case starts from an empty selection and ends with the three listings and
// the base point.
TEST_F(KolvSelect, SelectionTableThroughTheListings) {
  const std::vector<Case> cases = {
      // Area selection of every kind.
      {"OFF", "SELect AREa ALL Edit 0.95 0.95 1.05 1.05"},
      {"ON", "SELect AREa ALL Edit 0.95 0.95 1.05 1.05"},
      {"OFF", "SELect AREa INst Edit 0.45 0.95 0.55 1.05"},
      {"OFF", "SELect AREa NEt Edit 0.45 0.95 0.55 1.05"},
      {"OFF", "SELect AREa VErtex Edit 0.45 0.95 0.55 1.05"},
      {"OFF", "SELect AREa FIrst Edit 0.4 0.9 2.1 1.1"},
      {"OFF", "SELect AREa FIrst Edit 4.9 2.95 6.1 3.05"},
      {"ON", "SELect AREa FIrst Edit 0.95 0.95 1.05 1.05"},
      {"OFF", "SELect AREa PRop Edit 0.9 1.12 1.1 1.25"},
      {"ON", "SELect AREa PRop Edit 0.9 1.12 1.1 1.25"},
      {"ON", "SELect AREa PRop Edit 0.9 0.75 1.1 0.85"},
      {"OFF", "SELect AREa PRop Edit 0.9 0.75 1.1 0.85"},
      {"OFF", "SELect AREa PRop Edit 2.9 0.45 3.1 0.58"},
      {"OFF", "SELect AREa FRame Edit 6.4 4.4 7.6 5.6"},
      {"ON", "SELect AREa ALLES Edit 6.55 5.25 6.7 5.4"},
      {"OFF", "SELect AREa ALL Edit 1.5 0.9 1.6 1.1"},
      {"OFF", "SELect AREa VE Edit 0.8 0.95 0.9 1.05"},
      {"OFF", "SELect AREa ALL Edit 0.1 2.05 0.4 2.15"},
      {"ON", "SELect AREa ALL Edit 0.1 2.05 0.4 2.15"},
      {"OFF", "SELect AREa VErtex Edit 5 3 5 3"},
      // Unselect by area after a whole selection.
      {"OFF",
       "SELect AREa ALL Edit 0.01 0.01 7.9 5.9 ; UNSelect ARea VErtex Edit 0.45 0.95 0.55 1.05"},
      {"OFF", "SELect AREa ALL Edit 0.01 0.01 7.9 5.9 ; UNSelect ARea NEt Edit 0.5 1 0.5 1"},
      {"OFF", "SELect AREa ALL Edit 0.01 0.01 7.9 5.9 ; UNSelect ARea INst Edit 0.5 0.5 1.5 1.5"},
      {"OFF", "SELect PROperty Edit HIDDEN ; UNSelect ARea PRop Edit 2.9 0.45 3.1 0.58"},
      // Selection by handle and name.
      {"OFF", "SELect OBJect Edit I_" + id(ids_.u2)},
      {"OFF", "SELect OBJect Context N_" + id(ids_.n3)},
      {"OFF", "SELect OBJect Edit F_" + id(ids_.frame)},
      {"OFF", "SELect PIN Edit U* A"},
      {"ON", "SELect PIN Edit U* A"},
      {"OFF", "SELect NET Edit u1 *"},
      {"OFF", "SELect PROperty Edit inst u2"},
      {"ON", "SELect PROperty Edit *"},
      {"OFF", "SELect PROperty Edit *"},
      {"OFF", "SELect PROperty Edit NET B*"},
  };
  std::string cmds;
  for (const Case& c : cases) {
    cmds += std::string("UNSelect ALl\nSMAsh ") + c.smash + "\n" + c.command +
            "\nSTAtus OBJect Edit\nSTAtus NET Edit\nSTAtus PROperty Edit\n"
            "DODIRectbin kv_show_base_point\n";
  }
  cmds += "QUIT\n";
  kolv("sel", cmds);
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/select_table.journal");
}

// The refusals and answers of the selection, status, view and switch
// commands.
TEST_F(KolvSelect, CommandAnswers) {
  const std::string cmds =
      "MARK\nMARK Edit 1 1\nMARK Q 1 1\nMARK Edit 9 1\nMARK Context 2 2 2\n"
      "MARK RECTangle\nMARK RECTangle Edit 1 1\nMARK RECTangle X 1 1\nMARK RECTangle Edit 1 99\n"
      "SELect AREa ALL\nSELect AREa AX Edit 1 1 2 2\nSELect AREa ALL Q 1 1 2 2\n"
      "SELect AREa ALL Edit 1 1 9 2\nSELect AREa ALL Edit 1 1\n"
      "SELect AREa INST Edit 7 0.1 7.5 0.2\n"
      "UNSelect ARea\nUNSelect ARea AX\nUNSelect ARea ALL Q 1 1 2 2\n"
      "UNSelect ARea ALL Edit 1 1 9 9\nUNSelect ARea ALL Edit 7 0.1 7.5 0.2\n"
      "UNSelect ALl Edit Edit\nUNSelect ALl Q\nUNSelect ALl Context\nUNSelect ALl\n"
      "OWNer pin\nOWNer X\nOWNer\nOWNer Net\nOWNer Frame\nOWNer Body\n"
      "SELect OBJect Edit\nSELect OBJect Q I_1\nSELect OBJect Edit X_1\n"
      "SELect OBJect Edit I_1x\nSELect OBJect Edit I_\nSELect OBJect Edit I_0\n"
      "SELect OBJect Edit I_99999\nSELect OBJect Context N_" +
      id(ids_.u1) +
      "\nSELect PIN Edit U1\nSELect PIN Q U1 A\nSELect PIN Edit Z* A\n"
      "SELect NET Edit U1\nSELect NET Edit Z A\nSELect PROperty Edit\n"
      "SELect PROperty Q X\nSELect PROperty Edit NOPE\n"
      "STAtus NET Edit x\nSTAtus NET Q\nSTAtus NET\nSTAtus OBJect\nSTAtus OBJect Edit 1 2\n"
      "STAtus OBJect Q 1\nSTAtus OBJect Edit 1x2\nSTAtus OBJect Edit 0\n"
      "STAtus OBJect Edit " +
      id(ids_.pin_a_prop) + "\nSTAtus OBJect Edit I_" + id(ids_.u1) + "\nSTAtus OBJect Edit X_" +
      id(ids_.u1) +
      "\nSTAtus PROperty\nSTAtus PROperty Q\nSTAtus PROperty Edit x\n"
      "DISplay\nDISplay ONE\nDISplay X\nGHOst ONE\nGHOst OFF\nGHOst ON\nGRID OK\nGRID OFF\n"
      "GRID ON\nGRID STEp\nGRID STEp x\nGRID STEp 0.12\nGRID STEp 0.04\nGRID STEp -1\n"
      "SNAp OK\nSNAp ON\nSNAp OFF\nSMAsh OK\nSMAsh ON\nSMAsh OFF\nTRANScript OX\n"
      "TRANScript OFF\nTRANScript ON\nHARDcopy\nHARDcopy A4\nHARDcopy A B\n"
      "VIEw ALl\nVIEw ALl Q\nVIEw ALl Edit Edit\nVIEw ALl Context\nVIEw ALl Edit\n"
      "MARK RECTangle Edit 1 1\nVIEw AREa\nVIEw AREa Edit\nVIEw AREa Q\n"
      "VIEw AREa Edit 1 1 2\nVIEw AREa Q 1 1 2 2\nVIEw AREa Edit 1 1 9 2\n"
      "VIEw AREa Edit 0.5 0.5 2 2\nVIEw SHEet\nVIEw SHEet Q x\nVIEw SHEet Context nosheet\n"
      "POP 1\nPOP\nVIEw ALl Context\nPOP\n"
      "TEMPlate PAge 1\nTEMPlate PAge x 1\nTEMPlate PAge 2 2\nTEMPlate PAge 8.5 6.5\n"
      "QUIT\n";
  kolv("sel", cmds);
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/select_answers.journal");
}

// UNDO takes a selection back, REDO gives it again; a selection that
// selects nothing leaves an empty step that UNDO takes first.
TEST_F(KolvSelect, SelectionIsUndoneAndRedone) {
  kolv("sel",
       "SELect AREa NEt Edit 0.45 0.95 0.55 1.05\nSTAtus OBJect\nUNDO\nSTAtus OBJect\nREDO\n"
       "STAtus OBJect\nSELect AREa NEt Edit 7 0.1 7.5 0.2\nUNDO\nSTAtus OBJect\nUNDO\n"
       "STAtus OBJect\nQUIT\n");
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/select_undo.journal");
}

// The boxes of the selection under a move, a mirror and a turn about the
// base point: a selected instance takes the wires on its pins into the
// selection for the mirror and the turn; frames count for the move only.
TEST_F(KolvSelect, SelectionBounds) {
  const std::string q = "DODIRectbin kv_show_selection_bounds ";
  kolv("sel", "SELect OBJect Edit I_" + id(ids_.u1) + "\n" + q + "inst 1 0\n" + q +
                  "flip V\nSTAtus NET\n" + q + "rot 1\n" + q + "rot 2\n" + q + "rot 3\n" + q +
                  "flip H\nUNSelect ALl\n" + q + "flip V\n" + q + "trans 1 1\n" + q +
                  "picked\nSELect AREa ALL Edit 4.9 2.95 6.1 3.05\n" + q +
                  "trans 1 0\nUNSelect ALl\nSELect AREa VErtex Edit 4.9 2.95 5.1 3.05\n" + q +
                  "trans 1 0\nUNSelect ALl\nSMAsh ON\nSELect AREa PRop Edit 5.15 3 5.3 3.12\n" + q +
                  "flip V\n" + q + "rot 2\nUNSelect ALl\nSELect OBJect Edit F_" + id(ids_.frame) +
                  "\n" + q + "trans 0 0\n" + q + "flip V\nQUIT\n");
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/select_bounds.journal");
}

// ROTate and FLIp: refusals, a wire turned and mirrored about its lowest
// left vertex, two connected instances with their wires turned about a base
// point; UNDO takes a turn back.
TEST_F(KolvSelect, RotateAndFlip) {
  const std::string bus = "UNSelect ALl\nSELect AREa ALL Edit 4.9 2.95 6.1 3.05\n";
  const std::string all = "UNSelect ALl\nSELect AREa ALL Edit 0.05 0.05 3.5 2.5\n";
  kolv("sel", "ROTate\nROTate 0\nROTate 000\nROTate 45\nFLIp\nFLIp V X\nROTate 90\nFLIp V\n" + bus +
                  "ROTate 900\nSTAtus NET\nUNDO\nSTAtus NET\n" + bus +
                  "FLIp X\nSTAtus NET\nUNDO\n" + bus + "ROTate 180\n" + bus +
                  "SELect OBJect Edit F_" + id(ids_.frame) + "\nBASEpoint Edit 5 3\nROTate -90\n" +
                  "UNSelect ALl\nSELect OBJect Edit I_" + id(ids_.u1) +
                  "\nROTate 90\nBASEpoint Edit 3 3\nROTate 180\n" + all +
                  "BASEpoint Edit 2 2\nROTate 90\nLIST OBJ\nQUIT\n");
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/rotate_flip.journal");
  const std::string dump = read_file(dir_.file("sel/list_obj_file"));
  // U1 at (1, 3) and U2 at (1, 1), both turned a quarter; the vertices
  // followed.
  for (const char* want :
       {" origin.x : 100000\n origin.y : 300000\n component       = 5\n n0_version      = 0\n "
        "previous_inst   = 0\n following_inst  = 34\n rotate          = 1",
        " origin.x : 100000\n origin.y : 100000\n component       = 5\n n0_version      = 0\n "
        "previous_inst   = 28\n following_inst  = 0\n rotate          = 1",
        "pt1 (x,y )     =     100000    350000", "pt1 (x,y )     =     200000    350000",
        "pt1 (x,y )     =     100000    200000"})
    EXPECT_NE(dump.find(want), std::string::npos) << want;
}

// DELete: a deleted instance leaves its wires ending on a vertex at the
// pin and takes its stub nets along; with SMAsh ON a selected property goes
// alone; frames go with their outline, or lose only a selected property.
// The wiring keeps its invariants after each, and UNDO gives all back.
TEST_F(KolvSelect, Delete) {
  const std::string check = "DODIRectbin kv_check_net_invariants\n";
  const std::string list = "STAtus OBJect\nSTAtus PROperty\n";
  kolv("sel", check + "DELete\nDELete now\nSELect OBJect Edit I_" + id(ids_.u2) + "\nDELete\n" +
                  check + list + "LIST OBJ\nUNDO\n" + check + "SELect OBJect Edit I_" +
                  id(ids_.u2) + "\nSTAtus OBJect\nUNSelect ALl\n" +
                  "SMAsh ON\nSELect AREa PRop Edit 0.9 1.12 1.1 1.25\nDELete\n" + check + list +
                  "SELect PROperty Edit TITLE\nDELete\n" +
                  "SELect AREa PRop Edit 0.1 2.05 0.4 2.15\nDELete\n" + check + "SMAsh OFF\n" +
                  list + "SELect OBJect Edit F_" + id(ids_.frame) + "\nSTAtus PROperty\nDELete\n" +
                  "SELect AREa PRop Edit 2.9 1.12 3.1 1.25\nSTAtus OBJect\nDELete\n" + check +
                  list + "QUIT\n");
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/delete.journal");
  const std::string dump = read_file(dir_.file("sel/list_obj_file"));
  // After deleting U2, its wire ends on a new vertex at the former pin A.
  EXPECT_NE(dump.find("pt1 (x,y )     =     285000    100000"), std::string::npos);
}

// MOVe: refusals, a wire moved whole, a vertex moved alone (its segments
// stretch), a wire end dropped on another net's vertex (the nets become
// one), an instance moved twice (its pins end on vertices that move with
// it), UNDO with the base point. The wiring keeps its invariants throughout.
TEST_F(KolvSelect, Move) {
  const std::string check = "DODIRectbin kv_check_net_invariants\n";
  const std::string base = "DODIRectbin kv_show_base_point\n";
  const std::string u1 = "SELect OBJect Edit I_" + id(ids_.u1) + "\n";
  kolv("sel", "MOVe 1\nMOVe 0.004 1\nMOVe x 1\nMOVe 2 2\nSTAtus NET\nSTAtus OBJect\n" + check +
                  "STAtus NET\nSELect AREa ALL Edit 4.9 2.95 6.1 3.05\nSTAtus NET\nMOVe 5 4\n" +
                  check + base +
                  "STAtus NET\nUNSelect ALl\nSELect AREa VErtex Edit 0.45 1.9 0.55 2.0\n"
                  "MOVe 1 2\n" +
                  check + "STAtus NET\nUNSelect ALl\n" +
                  "SELect AREa VErtex Edit 5.95 3.95 6.05 4.05\nMOVe 2 1\n" + check +
                  "UNSelect ALl\nSELect AREa ALL Edit 1.9 0.95 2.1 1.05\nSTAtus NET\n" +
                  "UNSelect ALl\n" + u1 + "MOVe 3 1\nMOVe 7.95 1\n" + u1 + base + "MOVe 1 3\n" +
                  check + base + "MOVe 1.5 3\n" + check + base + "UNDO\n" + check + base +
                  "UNDO\n" + check + base + "LIST OBJ\nQUIT\n");
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/move.journal");
  const std::string j = journal("sel");
  EXPECT_EQ(j.find("invariant : net"), std::string::npos);
  EXPECT_EQ(j.find("invariant : segment"), std::string::npos);
  EXPECT_EQ(j.find("invariant : vertex"), std::string::npos);
}

// An instance whose pins are wired straight to segment ends, moved twice:
// the vertex each move makes at a pin moves with the instance, and the
// second move reuses it. The saved sheet, reopened, holds a vertex at each
// pin's last place and none at its earlier ones.
TEST_F(KolvSelect, MovedPinsTakeTheirNewVerticesAlong) {
  kolv("sel", "SELect OBJect Edit I_" + id(ids_.u1) +
                  "\nBASEpoint Edit 1 1\nMOVe 1 3\nMOVe 1.5 3\n"
                  "DODIRectbin kv_check_net_invariants\nDODIRectbin kv_check_pin_wiring\nBYE\n");
  const std::string j = journal("sel");
  EXPECT_NE(j.find(" MOVe 1.50 3.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# net invariants : ok"), std::string::npos) << j;
  EXPECT_NE(j.find("# pin wiring : ok"), std::string::npos) << j;
  kolv("sel", "LIST OBJ\nQUIT\n");
  const std::string dump = read_file(dir_.file("sel/list_obj_file"));
  auto vertices_at = [&](INTEGER32 x, INTEGER32 y) {
    int n = 0;
    for (size_t p = dump.find("vertex_2d\n"); p != std::string::npos;
         p = dump.find("vertex_2d\n", p + 1)) {
      const size_t e = dump.find("*****", p);
      const std::string rec = dump.substr(p, e == std::string::npos ? std::string::npos : e - p);
      if (rec.find("origin.x : " + std::to_string(x) + "\n origin.y : " + std::to_string(y) +
                   "\n") != std::string::npos)
        ++n;
    }
    return n;
  };
  const struct {
    INTEGER32 x, y;
    int count;
  } places[] = {{135000, 300000, 1}, {165000, 300000, 1}, {85000, 300000, 0},
                {115000, 300000, 0}, {85000, 100000, 0},  {115000, 100000, 0}};
  for (const auto& p : places) EXPECT_EQ(vertices_at(p.x, p.y), p.count) << p.x << " " << p.y;
}

// TEMPlate PAge changes the page and UNDO gives the old size back; the saved
// sheet keeps what UNDO left.
TEST_F(KolvSelect, TemplatePageAndUndo) {
  kolv("sel", "TEMPlate PAge 9 7\nBYE\n");
  kolv("sel", "LIST OBJ\nQUIT\n");
  const std::string bigger = read_file(dir_.file("sel/list_obj_file"));
  EXPECT_NE(bigger.find("900000"), std::string::npos) << bigger;
  kolv("sel", "TEMPlate PAge 8.5 6.5\nUNDO\nBYE\n");
  kolv("sel", "LIST OBJ\nQUIT\n");
  EXPECT_EQ(read_file(dir_.file("sel/list_obj_file")), bigger);
}

// VIEw SHEet Edit keeps the edited sheet when it holds unsaved changes or
// when the named sheet is missing: a later save still writes into the
// edited sheet's own directory.
TEST_F(KolvSelect, ViewSheetEditKeepsTheEditedSheet) {
  std::filesystem::create_directories(dir_.file("other"));
  kolv("other", "NET STArt 1 1\nNET CONtinue 2 1\nBYE\n");
  kolv("sel",
       "NET STArt 4 4\nNET CONtinue 5 4\nVIEw SHEet Edit missing\nVIEw SHEet Edit other\nBYE\n");
  const std::string j = journal("sel");
  EXPECT_NE(j.find("# VIEw SHEet \"Edit\"   \"missing\"   \n# !! Error : Sheet not found ? : "
                   "\"missing\" \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# VIEw SHEet \"Edit\"   \"other\"   \n# !! Error : the edited sheet holds "
                   "unsaved changes : SAVe or QUIT first ? \n"),
            std::string::npos)
      << j;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("missing")));
  // BYE saved the edit into the edited sheet's own directory.
  kolv("sel", "LIST OBJ\nQUIT\n");
  EXPECT_NE(read_file(dir_.file("sel/list_obj_file")).find("400000"), std::string::npos);
  // Without changes the edited sheet is read again from the named one.
  kolv("sel",
       "VIEw SHEet Edit other\nSTAtus NET\nSELect AREa ALL Edit 0.9 0.9 1.1 1.1\nSTAtus "
       "NET\nQUIT\n");
  const std::string j2 = journal("sel");
  EXPECT_NE(j2.find(" VIEw SHEet Edit other \n"), std::string::npos) << j2;
  EXPECT_NE(j2.find("# SEGMENT: "), std::string::npos) << j2;
}

// VIEw SHEet Context shows another sheet on CONTEXT; POP alternates
// between it and the edited sheet; VIEw ALl and VIEw AREa on each page.
TEST_F(KolvSelect, ViewSheetContextAndPop) {
  std::filesystem::create_directories(dir_.file("other"));
  kolv("other", "NET STArt 1 1\nNET CONtinue 2 1\nBYE\n");
  kolv("sel",
       "VIEw SHEet Context other\nVIEw ALl Context\nSTAtus NET Context\n"
       "SELect AREa ALL Context 0.9 0.9 1.1 1.1\nSTAtus NET Context\nPOP\nSTAtus NET\nPOP\n"
       "STAtus NET\nVIEw AREa Context 0.5 0.5 2.5 1.5\nVIEw ALl Edit\nPOP\nQUIT\n");
  testsupport::expect_golden(journal("sel"), std::string(KV_GOLDEN) + "/view_context.journal");
}

// DISplay OFF: an editing command draws nothing into the page; DISplay ON
// redraws it.
TEST_F(KolvSelect, DisplayOffLeavesThePageAlone) {
  kolv("sel",
       "DODIRectbin kv_page_checksum\nDISplay OFF\nNET STArt 4 4\nNET CONtinue 5 4\n"
       "SELect AREa ALL Edit 0.5 0.5 7 5\nDODIRectbin kv_page_checksum\nDISplay ON\n"
       "DODIRectbin kv_page_checksum\nQUIT\n");
  const std::string j = journal("sel");
  std::vector<std::string> sums;
  for (size_t p = j.find("checksum : "); p != std::string::npos; p = j.find("checksum : ", p + 1))
    sums.push_back(j.substr(p, 27));
  ASSERT_EQ(sums.size(), 3u) << j;
  EXPECT_EQ(sums[0], sums[1]);
  EXPECT_NE(sums[1], sums[2]);
}

// Reads a binary PPM of the editor's page.
bool read_ppm(const std::string& path, tmpng::Image* img) {
  const std::string data = read_file(path);
  int w = 0, h = 0, max = 0, n = 0;
  if (sscanf(data.c_str(), "P6\n%d %d\n%d\n%n", &w, &h, &max, &n) != 3 || w <= 0 || h <= 0)
    return false;
  if (data.size() < static_cast<size_t>(n) + static_cast<size_t>(w * h * 3)) return false;
  img->width = w;
  img->height = h;
  img->rgb.assign(data.begin() + n, data.begin() + n + w * h * 3);
  return true;
}

// After each command the window of the EDIT page shows the page as drawn,
// also after a command that draws nothing following commands that do: the
// page's window, captured from the screen by a co-process, against the page
// the editor writes, pixel for pixel.
TEST_F(KolvSelect, TheEditWindowShowsThePageAfterEachCommand) {
  // The tab stack keeps the page in view at a positive x, the others left
  // of it.
  write_file(dir_.file("capture.sh"),
             "w=$(xwininfo -root -tree | awk '/ 1177x819\\+[0-9]/ {print $1; exit}')\n"
             "import -window \"$w\" \"$1\"\n");
  kolv("sel",
       "VIEw ALl Edit\nDODIRectbin kv_page_image page1.ppm\n!sh capture.sh window1.png\n"
       "NET STArt 4 4\nNET CONtinue 5 4\nASSIgn $VAR1 x\nDODIRectbin kv_page_image page2.ppm\n"
       "!sh capture.sh window2.png\nQUIT\n");
  tmpng::Image page[2], window[2];
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(k + 1);
    ASSERT_TRUE(read_ppm(dir_.file("page" + n + ".ppm"), &page[k])) << journal("sel");
    ASSERT_TRUE(tmpng::read_png(dir_.file("window" + n + ".png"), &window[k])) << journal("sel");
    EXPECT_EQ(window[k].width, page[k].width);
    EXPECT_EQ(window[k].height, page[k].height);
    EXPECT_TRUE(window[k].rgb == page[k].rgb) << "window " << n << " differs from its page";
  }
  EXPECT_FALSE(page[0].rgb == page[1].rgb);
}

// The page image is written whole under its name or refused: never through
// a symbolic link (told, naming the file, and counted; the link's target
// kept).
TEST_F(KolvSelect, ThePageImageIsNeverWrittenThroughALink) {
  write_file(dir_.file("target"), "the user's file\n");
  ASSERT_EQ(symlink(dir_.file("target").c_str(), dir_.file("linked.ppm").c_str()), 0);
  const auto r = kolv("sel",
                      "DODIRectbin kv_page_image linked.ppm\nDODIRectbin kv_page_image page.ppm\n"
                      "QUIT\n");
  EXPECT_EQ(read_file(dir_.file("target")), "the user's file\n");
  EXPECT_NE(
      journal("sel").find("# !! impossible to write : \"linked.ppm\" : is a symbolic link \n"),
      std::string::npos)
      << journal("sel");
  EXPECT_NE(r.out.find("Execution complete...1 error, "), std::string::npos) << r.out;
  tmpng::Image page;
  EXPECT_TRUE(read_ppm(dir_.file("page.ppm"), &page));
  // A CHEck SHEet after the failure keeps it in the closing summary, beside
  // the check's own errors.
  const auto c = kolv("sel", "DODIRectbin kv_page_image linked.ppm\nCHEck SHEet\nQUIT\n");
  const std::string j = journal("sel");
  const size_t at = j.find("# CHEck  SHEet > nb_error");
  ASSERT_NE(at, std::string::npos) << j;
  const int found = atoi(j.c_str() + j.find('=', at) + 1);
  const int total = found + 1;
  EXPECT_NE(c.out.find("Execution complete..." + std::to_string(total) +
                       (total < 2 ? " error, " : " errors, ")),
            std::string::npos)
      << c.out << j;
  EXPECT_EQ(read_file(dir_.file("target")), "the user's file\n");
}

// The EDIT page with the ghost of a selection moved by the pointer: U1 with
// its wires selected, the pointer two units right of the base point. A
// second ghost step elsewhere leaves one ghost only.
TEST_F(KolvSelect, GhostOnTheEditPage) {
  kolv("sel",
       "VIEw ALl Edit\nSELect AREa ALL Edit 0.4 0.9 1.2 2.1\nGHOst ON\n"
       "DODIRectbin kv_ghost_step_at 3 3\nDODIRectbin kv_ghost_step_at 2.5 2\n"
       "DODIRectbin kv_page_image ghost.ppm\nQUIT\n");
  tmpng::Image got;
  ASSERT_TRUE(read_ppm(dir_.file("ghost.ppm"), &got)) << journal("sel");
  const std::string golden = std::string(KV_GOLDEN) + "/ghost_page.png";
  if (testsupport::update_goldens()) {
    ASSERT_TRUE(tmpng::write_png(golden, got));
    return;
  }
  tmpng::Image want;
  ASSERT_TRUE(tmpng::read_png(golden, &want));
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  const bool same = got.rgb == want.rgb;
  if (!same) tmpng::write_png(testsupport::golden_actual_path("ghost_page.png"), got);
  EXPECT_TRUE(same);
}

// The ghost of a long 45-degree wire seen close up, its far end tens of
// thousands of pixels beyond the page (beyond the pixels a design point may
// take), the pointer moved along the wire from the base point: the ghost lies
// on the wire's own line, where the page draws the wire.
TEST_F(KolvSelect, GhostOfALongSlantedWireKeepsToItsPath) {
  kolv("slant",
       "NET STArt 1 1\nNET CONtinue 3 3\nUNSelect ALl\nVIEw AREa Edit 1.40 1.42 1.46 1.48\n"
       "SELect AREa ALL Edit 0.9 0.9 3.1 3.1\nBASEpoint Edit 2 2\n"
       "DODIRectbin kv_page_image page.ppm\nGHOst ON\nDODIRectbin kv_ghost_step_at 2.01 2.01\n"
       "DODIRectbin kv_page_image ghost.ppm\nQUIT\n");
  tmpng::Image page, ghost;
  ASSERT_TRUE(read_ppm(dir_.file("page.ppm"), &page)) << journal("slant");
  ASSERT_TRUE(read_ppm(dir_.file("ghost.ppm"), &ghost)) << journal("slant");
  ASSERT_EQ(page.width, ghost.width);
  ASSERT_EQ(page.height, ghost.height);
  // y - x of the wire's pixels on the page and of the ghost's (the pixels it
  // changes).
  auto at = [](const tmpng::Image& img, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * img.width + x) * 3;
    return (img.rgb[i] << 16) | (img.rgb[i + 1] << 8) | img.rgb[i + 2];
  };
  std::set<int> wire, off;
  size_t ghosted = 0;
  const int bg = at(page, 0, 0);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      if (at(page, x, y) != bg) wire.insert(y - x);
      if (at(page, x, y) != at(ghost, x, y)) {
        ++ghosted;
        off.insert(y - x);
      }
    }
  ASSERT_EQ(wire.size(), 1u) << journal("slant");
  EXPECT_GE(ghosted, 400u);
  for (int c : wire) off.erase(c);
  EXPECT_TRUE(off.empty()) << off.size() << " lines of the ghost off the wire's, first y - x "
                           << (off.empty() ? 0 : *off.begin());
}

}  // namespace
