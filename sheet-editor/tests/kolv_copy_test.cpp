// COPy and the outside edit dialogs under a real kolv: command files drive
// the editor on the sheet of the selection tests; the journal (reviewed
// goldens), the wiring checks and the object dump are the oracles. The edit
// dialog kolvEDitDB is a stand-in of the fixture bin/ that records its
// arguments and answers with commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kolv_select_sheet.h"
#include "testsupport.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

const std::string checks = "DODIRectbin kv_check_net_invariants\nDODIRectbin kv_check_pin_wiring\n";
const std::string base = "DODIRectbin kv_show_base_point\n";

// Values a dialog must receive unchanged: shell characters, blanks, both
// quotes, a value that begins with a quote.
const std::string nasty = "a; $HOME `touch pwned` \"dq\" 'sq' $(touch pwned)";
const std::string quoted = "'two words'";

class KolvCopy : public ::testing::Test {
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
    o.env["PATH"] = testsupport::path_with({std::string(KV_FIXTURES) + "/bin"});
    o.env["KOLV_EDITDB_RECORD"] = dir_.file("editdb.args");
    o.env["KOLV_EDITDB_REPLY"] = dir_.file("editdb.reply");
    o.cwd = dir_.path();
    return testsupport::run(
        {testsupport::built_program("sheet-editor/kolv"), sheet, sheet + ".cmd"}, o);
  }

  std::string journal(const std::string& sheet) {
    return read_file(dir_.file(sheet + "/current_session"));
  }

  std::string dump(const std::string& sheet) {
    return read_file(dir_.file(sheet + "/list_obj_file"));
  }

  static std::string id(INTEGER16 v) { return std::to_string(v); }

  // Every wiring check in the journal passed, and there was one.
  static void expect_checks_ok(const std::string& j) {
    EXPECT_EQ(j.find("net invariant :"), std::string::npos) << j;
    EXPECT_EQ(j.find("pin off its wiring"), std::string::npos) << j;
    EXPECT_NE(j.find("# pin wiring : ok"), std::string::npos) << j;
  }

  // Rewrites the values of U2's properties in the saved sheet (a new
  // version): INST gets the shell characters, HIDDEN the quoted words.
  void give_u2_nasty_values() {
    tmdesign::reset_vext();
    for (auto& e : tm_curfamily) e = 0;
    tm_vext.init_done = true;
    tm_vext.dim_pin = 1000;
    tm_string_record_t d = tmdesign::rec(dir_.file("sel")), type = tmdesign::rec("sheet");
    tm_file_index_t fi = 0;
    STATUS_T st{};
    tm_file_open(&d, &type, &fi, &st);
    tmdesign::rec_of<tm_object_property_rec_t>(ids_.u2_inst, fi)->nvalue =
        tmdesign::value_rec(nasty);
    tmdesign::rec_of<tm_object_property_rec_t>(ids_.u2_hidden, fi)->nvalue =
        tmdesign::value_rec(quoted);
    tm_file_close(fi, true, &st);
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-copy"};
  kvsel::Ids ids_{};
};

// The records of the dialog's runs: per run its arguments.
std::vector<std::vector<std::string>> dialog_runs(const std::string& record) {
  std::vector<std::vector<std::string>> runs;
  std::istringstream in(record);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("argc:", 0) == 0) {
      runs.emplace_back();
      continue;
    }
    const size_t colon = line.find(':');
    if (runs.empty() || colon == std::string::npos) continue;
    const std::string arg = line.substr(colon + 1);
    EXPECT_EQ(std::to_string(arg.size()), line.substr(0, colon)) << line;
    runs.back().push_back(arg);
  }
  return runs;
}

// The records of an object dump, in id order, the trailer left out.
std::vector<std::string> records(const std::string& dump) {
  std::vector<std::string> out;
  const std::string sep = "\n*********************\n";
  size_t p = dump.find(sep);
  while (p != std::string::npos) {
    const size_t q = dump.find(sep, p + sep.size());
    std::string r = dump.substr(p + sep.size(),
                                q == std::string::npos ? std::string::npos : q - p - sep.size());
    const size_t trailer = r.find(" !!!!!!!!");
    if (trailer != std::string::npos) r.erase(trailer);
    out.push_back(r);
    p = q;
  }
  return out;
}

// A record without what a deleted newcomer leaves in the objects before it:
// the link to the next sibling (deleted objects stay linked) and the links
// of the instance chain.
std::string without_forward_links(const std::string& record) {
  std::istringstream in(record);
  std::string line, out;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      std::istringstream nums(line);
      std::string file, id, father, previous, following, child1;
      nums >> file >> id >> father >> previous >> following >> child1;
      out += file + " " + id + " " + father + " " + previous + " " + child1 + "\n";
      first = false;
      continue;
    }
    if (line.rfind(" previous_inst", 0) == 0 || line.rfind(" following_inst", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

// The refusals of COPy, each leaving the sheet as it was, then a copy of
// U1 with its wire pieces; the refused copies keep the pieces they selected.
TEST_F(KolvCopy, RefusalsAndAnInstanceCopy) {
  const std::string u1 = "SELect OBJect Edit I_" + id(ids_.u1) + "\n";
  kolv("sel",
       "COPy E 1\nCOPy 1 2 3\nCOPy Xyz 1 1\nCOPy Context 1 1\nCOPy Cxyz\nCOPy Edit 9 1\n"
       "COPy Edit x 1\nCOPy Edit 2 2\n" +
           u1 +
           "BASEpoint Edit 1 1\nCOPy Edit 1.1 1\nCOPy Edit 1 5.95\nSTAtus OBJect\nSTAtus NET\n" +
           checks + "COPy Edit 1 3\n" + checks + base +
           "UNSelect ALl\nSELect AREa ALL Edit 0.4 2.9 2.1 3.1\nSTAtus NET\n"
           "STAtus OBJect\nQUIT\n");
  const std::string j = journal("sel");
  testsupport::expect_golden(j, std::string(KV_GOLDEN) + "/copy_answers.journal");
  expect_checks_ok(j);
}

// A pin outside the body refuses a copy that would put it off the page,
// though the body and every wire end stay on it: the wire of U1's pin A is
// first bent inwards, so that only the pin would leave the page.
TEST_F(KolvCopy, PinOffThePageRefusesTheCopy) {
  kolv("sel",
       "SELect AREa VErtex Edit 0.45 0.95 0.55 1.05\nMOVe 0.95 1.5\nUNSelect ALl\n"
       "SELect OBJect Edit I_" +
           id(ids_.u1) + "\nBASEpoint Edit 1 1\nCOPy Edit 0.1 3\n" + checks +
           "LIST OBJ\nCOPy Edit 0.2 3\n" + checks + "QUIT\n");
  const std::string j = journal("sel");
  EXPECT_NE(j.find("# COPy  Edit 0.10 3.00 \n# !! Error : Object(s) would be outside of Page ? "),
            std::string::npos)
      << j;
  // The dump taken after the refusal holds no copy: the initial instance,
  // U1 and U2 only.
  const std::string d = dump("sel");
  size_t insts = 0;
  for (size_t p = d.find(": object_type :        instance\n"); p != std::string::npos;
       p = d.find(": object_type :        instance\n", p + 1))
    ++insts;
  EXPECT_EQ(insts, 3u) << d;
  EXPECT_NE(j.find(" COPy  Edit 0.20 3.00 \n"), std::string::npos) << j;
  expect_checks_ok(j);
}

// A wire copied onto its own end: one net from 5 to 7 with a vertex at 6.
// A wire copied onto the middle of another splits it and the nets join.
TEST_F(KolvCopy, WireOntoItsOwnEndAndOntoAnotherWire) {
  const std::string bus = "SELect AREa ALL Edit 4.9 2.95 6.1 3.05\n";
  kolv("sel", bus + base + "COPy Edit 6 3\n" + checks +
                  "UNSelect ALl\nSELect AREa NEt Edit 4.9 2.95 7.1 3.05\nSTAtus NET\n"
                  "UNSelect ALl\n" +
                  bus + "BASEpoint Edit 5 3\nCOPy Edit 0.5 1.5\n" + checks +
                  "UNSelect ALl\nSELect AREa NEt Edit 0.45 1.45 1.55 1.55\nSTAtus NET\nQUIT\n");
  const std::string j = journal("sel");
  testsupport::expect_golden(j, std::string(KV_GOLDEN) + "/copy_wires.journal");
  expect_checks_ok(j);
  // Each STAtus NET after a copy lists one net.
  size_t nets = 0;
  for (size_t p = j.find("type = NET"); p != std::string::npos; p = j.find("type = NET", p + 1))
    ++nets;
  EXPECT_EQ(nets, 2u) << j;
}

// COPy Context from a viewed sheet: the first copy creates the symbol in
// the edited sheet, the second reuses it; every pin of the copies is wired.
TEST_F(KolvCopy, FromAViewedSheetCreatesTheSymbolOnce) {
  std::filesystem::create_directories(dir_.file("other"));
  kvsel::build_and_save(dir_.file("other"));
  kolv("new", "VIEw SHEet Context other\nSELect OBJect Context I_" + id(ids_.u2) +
                  "\nBASEpoint Edit 3 1\nCOPy Context 2 2\n" + checks + "COPy Context 3.5 2\n" +
                  checks + "LIST OBJ\nQUIT\n");
  const std::string j = journal("new");
  EXPECT_NE(j.find(" COPy  Context 2.00 2.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" COPy  Context 3.50 2.00 \n"), std::string::npos) << j;
  expect_checks_ok(j);
  const std::string d = dump("new");
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t p = d.find(what); p != std::string::npos; p = d.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(": object_type :          symbol\n"), 1u) << d;
  EXPECT_EQ(count("path  = \"/lib/and2\""), 1u) << d;
  // The initial instance and the two copies, which carry U2's own
  // properties (the invisible one stays invisible).
  EXPECT_EQ(count(": object_type :        instance\n"), 3u) << d;
  EXPECT_EQ(count("value : \"U2\""), 2u) << d;
  EXPECT_EQ(count("name  : \"HIDDEN\"\n value : \"x\"\n fixed          = F\n visible        = F"),
            2u)
      << d;
}

// UNDO takes the copy back with the base point, REDO gives it again: the
// object dumps before, after, undone and redone.
TEST_F(KolvCopy, UndoAndRedo) {
  const std::string list = "LIST OBJ\nSYSTem 'cp sel/list_obj_file ";
  kolv("sel", "SELect OBJect Edit I_" + id(ids_.u1) + "\nBASEpoint Edit 1 1\n" + list +
                  "before.lst'\nCOPy Edit 1 3\n" + list + "after.lst'\nBASEpoint Edit 4 4\nUNDO\n" +
                  base + list + "undone.lst'\nREDO\n" + base + list + "redone.lst'\n" + checks +
                  "QUIT\n");
  const std::string j = journal("sel");
  expect_checks_ok(j);
  const std::string before = read_file(dir_.file("before.lst"));
  const std::string after = read_file(dir_.file("after.lst"));
  const std::string undone = read_file(dir_.file("undone.lst"));
  const std::string redone = read_file(dir_.file("redone.lst"));
  ASSERT_FALSE(before.empty());
  EXPECT_NE(before, after);
  EXPECT_EQ(after, redone);
  EXPECT_NE(j.find("# base point : 1.00 1.00 \n# End of DODIRectbin \n# \"LIST OBJ\" \n# "
                   "\"SYSTem 'cp sel/list_obj_file undone.lst'\""),
            std::string::npos)
      << j;
  // Undone: the objects that were there are as they were, but for their
  // links to the deleted newcomers; every object the copy made is deleted.
  const auto was = records(before), now = records(undone);
  ASSERT_GT(now.size(), was.size());
  for (size_t k = 0; k < now.size(); ++k) {
    if (k < was.size())
      EXPECT_EQ(without_forward_links(now[k]), without_forward_links(was[k]));
    else
      EXPECT_NE(now[k].find("!!! deleted"), std::string::npos) << now[k];
  }
}

// The instance chains of an object dump: for every live symbol, its
// placed instances from the symbol's `instance` through `following_inst`,
// each naming the one before it in `previous_inst`, the initial instance
// naming the last; every instance of the symbol (deleted ones too) on it
// once. Answers what is wrong, empty when nothing is; `live` counts the
// live placed instances.
std::string chain_faults(const std::string& dump, int* live) {
  struct Obj {
    std::string type;
    bool deleted = false;
    int father = 0, symbol = 0, previous = 0, following = 0, first = 0;
  };
  std::map<int, Obj> objs;
  for (const std::string& r : records(dump)) {
    std::istringstream in(r);
    int file = 0, id = 0;
    in >> file >> id >> objs[id].father;
    Obj& o = objs[id];
    std::string line;
    while (std::getline(in, line)) {
      auto value = [&](const char* key, int* v) {
        if (line.rfind(key, 0) == 0) *v = std::stoi(line.substr(line.find('=') + 1));
      };
      if (line.find(": object_type :") != std::string::npos) {
        std::istringstream t(line.substr(line.find(": object_type :") + 15));
        t >> o.type;
        o.deleted = line.find("!!! deleted") != std::string::npos;
      }
      value(" component ", &o.symbol);
      value(" previous_inst ", &o.previous);
      value(" following_inst ", &o.following);
      value(" instance ", &o.first);
    }
  }
  std::ostringstream out;
  *live = 0;
  for (const auto& [sid, s] : objs) {
    if (s.type != "symbol" || s.deleted) continue;
    std::set<int> on_chain;
    int prev = 0;
    for (int k = s.first; k != 0; k = objs[k].following) {
      const Obj& i = objs[k];
      if (i.type != "instance" || i.symbol != sid || i.father == sid || on_chain.count(k)) {
        out << "symbol " << sid << ": " << k << " does not belong on its chain\n";
        break;
      }
      if (i.previous != prev)
        out << "instance " << k << ": previous_inst " << i.previous << ", the chain comes from "
            << prev << "\n";
      on_chain.insert(k);
      if (!i.deleted) ++*live;
      prev = k;
    }
    for (const auto& [iid, i] : objs) {
      if (i.type != "instance" || i.symbol != sid) continue;
      if (i.father == sid) {
        if (i.previous != prev || i.following != 0)
          out << "initial instance " << iid << ": previous_inst " << i.previous
              << " following_inst " << i.following << ", the last placed is " << prev << "\n";
      } else if (!on_chain.count(iid)) {
        out << "instance " << iid << " of symbol " << sid << " is not on its chain\n";
      }
    }
  }
  return out.str();
}

// UNDO and REDO of INStantiate SYMbol and COPy, new placements after an
// undone one, and copies of copies: after each command the instance chains
// hold, SAVe and a fresh kolv give the same live instances with their
// chains closed over the deleted ones.
TEST_F(KolvCopy, InstanceChainsHoldThroughUndoAndSave) {
  std::filesystem::create_directories(dir_.file("lib/and2"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(dir_.file(std::string("lib/and2/") + f),
               read_file(std::string(KV_FIXTURES) + "/and2/" + f));
  const std::vector<std::string> steps = {
      "ACTivate SYMbol lib/and2",
      "INStantiate SYMbol 2 4",
      "INStantiate SYMbol 3 4",
      "UNDO",
      "INStantiate SYMbol 4 4",
      "UNDO",
      "UNDO",
      "INStantiate SYMbol 5 4",
      "REDO",
      "INStantiate SYMbol 6 4",
      "UNSelect ALl\nSELect OBJect Edit I_" + id(ids_.u2) + "\nBASEpoint Edit 3 1\nCOPy Edit 3 2",
      "UNDO",
      "REDO",
      "UNSelect ALl\nSELect AREa INst Edit 0.5 0.5 3.5 2.5\nBASEpoint Edit 1 1\nCOPy Edit 1 3",
      "UNDO",
      "UNSelect ALl\nSELect AREa INst Edit 0.5 0.5 3.5 2.5\nBASEpoint Edit 1 1\nCOPy Edit 1 3.5",
      "UNSelect ALl\nSELect AREa INst Edit 4.5 3.5 6.5 4.5\nDELete",
      "UNDO",
  };
  std::string commands;
  for (size_t k = 0; k < steps.size(); ++k)
    commands += steps[k] + "\n" + checks + "LIST OBJ\nSYSTem 'cp sel/list_obj_file step" +
                std::to_string(k) + ".lst'\n";
  kolv("sel", commands + "BYE\n");
  const std::string j = journal("sel");
  expect_checks_ok(j);
  ASSERT_NE(j.find(" BYE "), std::string::npos) << j;
  int live = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const std::string d = read_file(dir_.file("step" + std::to_string(k) + ".lst"));
    ASSERT_FALSE(d.empty()) << steps[k];
    EXPECT_EQ(chain_faults(d, &live), "") << "after " << steps[k];
  }
  // U1, U2, the placements at 2 4, 5 4 and 6 4, the copy of U2 and the two
  // copied at 1 3.5.
  EXPECT_EQ(live, 8) << j;
  kolv("sel", "LIST OBJ\nQUIT\n");
  int reloaded = 0;
  EXPECT_EQ(chain_faults(dump("sel"), &reloaded), "");
  EXPECT_EQ(reloaded, live);
}

// A copy from a viewed sheet makes the sheet's symbol; undone, the symbol
// goes with it, and the next copy and placement make or find it again.
TEST_F(KolvCopy, InstanceChainsHoldWhenACopiedSymbolIsUndone) {
  std::filesystem::create_directories(dir_.file("other"));
  kvsel::build_and_save(dir_.file("other"));
  const std::string sel =
      "VIEw SHEet Context other\nSELect OBJect Context I_" + id(ids_.u2) + "\nBASEpoint Edit 3 1\n";
  const std::vector<std::string> steps = {
      sel + "COPy Context 2 2",
      "UNDO",
      sel + "COPy Context 2 2",
      "UNDO",
      "REDO",
      sel + "COPy Context 4 2",
      "UNDO",
      "UNDO",
      sel + "COPy Context 3 3",
  };
  std::string commands;
  for (size_t k = 0; k < steps.size(); ++k)
    commands += steps[k] + "\n" + checks + "LIST OBJ\nSYSTem 'cp new/list_obj_file step" +
                std::to_string(k) + ".lst'\n";
  kolv("new", commands + "BYE\n");
  const std::string j = journal("new");
  ASSERT_NE(j.find(" BYE "), std::string::npos) << j;
  int live = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const std::string d = read_file(dir_.file("step" + std::to_string(k) + ".lst"));
    ASSERT_FALSE(d.empty()) << steps[k];
    EXPECT_EQ(chain_faults(d, &live), "") << "after " << steps[k];
  }
  EXPECT_GE(live, 1) << j;
  kolv("new", "LIST OBJ\nQUIT\n");
  int reloaded = 0;
  EXPECT_EQ(chain_faults(dump("new"), &reloaded), "");
  EXPECT_EQ(reloaded, live);
}

// EDIt INStance, PIN and NET hand the dialog the handle and every live
// property of the object, each as one argument whatever it holds; refusals
// for none and several selected objects.
TEST_F(KolvCopy, EditDialogArguments) {
  give_u2_nasty_values();
  write_file(dir_.file("editdb.reply"), "HARDcopy\n");
  kolv("sel",
       "EDIt INStance\nEDIt INStance x\nSELect OBJect Edit I_" + id(ids_.u2) +
           "\nEDIt INStance\nEDIt PIN\nEDIt NET\nSELect OBJect Edit I_" + id(ids_.u1) +
           "\nEDIt INStance\nUNSelect ALl\nSELect PIN Edit U* A\nEDIt PIN\n"
           "UNSelect ALl\nSMAsh ON\nSELect PIN Edit U1 A\nEDIt PIN\nSMAsh OFF\nUNSelect ALl\n"
           "SELect OBJect Edit N_" +
           id(ids_.n1) + "\nSELect OBJect Edit I_" + id(ids_.u1) + "\nEDIt NET\n" +
           "SELect OBJect Edit N_" + id(ids_.n2) + "\nEDIt NET\nQUIT\n");
  const std::string j = journal("sel");
  testsupport::expect_golden(j, std::string(KV_GOLDEN) + "/edit_dialog.journal");
  const auto runs = dialog_runs(read_file(dir_.file("editdb.args")));
  ASSERT_EQ(runs.size(), 3u) << read_file(dir_.file("editdb.args"));
  EXPECT_EQ(runs[0],
            (std::vector<std::string>{"I_" + id(ids_.u2), "INST", nasty, "HIDDEN", quoted}));
  // A pin without properties of its own: the handle alone.
  EXPECT_EQ(runs[1], (std::vector<std::string>{"P_" + id(ids_.u1_ppf_a)}));
  EXPECT_EQ(runs[2], (std::vector<std::string>{"N_" + id(ids_.n1), "NET", "DATA"}));
  // The shell never saw the values: nothing ran the command substitution.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
}

// The dialog's answer runs as commands, at the base point, inside the
// EDIt command: it changes U1's INST value, which lands in the sheet.
TEST_F(KolvCopy, EditDialogAnswerLandsInTheSheet) {
  write_file(dir_.file("editdb.reply"),
             "UNSelect ALl\nSELect PROperty Edit INST U1\nCHAnge PROperty VALue INST R7\n");
  kolv("sel",
       "SELect OBJect Edit I_" + id(ids_.u1) + "\nEDIt INStance\nLIST OBJ\n" + checks + "QUIT\n");
  const std::string j = journal("sel");
  const auto runs = dialog_runs(read_file(dir_.file("editdb.args")));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"I_" + id(ids_.u1), "INST", "U1"}));
  EXPECT_NE(j.find("# \"SELect PROperty Edit INST U1\" \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# End of Exec \n# EDIt INStance \n"), std::string::npos) << j;
  expect_checks_ok(j);
  EXPECT_NE(dump("sel").find(" name  : \"INST\"\n value : \"R7\""), std::string::npos);
}

}  // namespace
