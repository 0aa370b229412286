// The capacities of a session under a real kolv: a sheet whose object ids
// run out refuses the command that would pass its 30000 (one line naming
// the limit, one error counted) and the session goes on: what needs no new
// id still works, UNDO and REDO still work, and SAVe writes the live
// objects, renumbered, so that a new session on the saved sheet places
// again. A command that finds no memory is refused whole in the same way.
// The journal, the object dump and the closing summary are the oracles.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::count;
using testsupport::read_file;
using testsupport::write_file;

// The block of 8 by 4 gates the sheet is built from, and the area beside it
// where each cycle copies the block and deletes the copy again: each cycle
// takes 16 ids a gate and leaves the block alone, so that the sheet's ids
// run out while it holds 32 gates.
constexpr int kCols = 8;
constexpr int kRows = 4;
const std::string kBlock = "1 1 17 9";  // the area of the block, in grid units
const std::string kBeside = "1 10 17 19";

std::string copy_block(const std::string& area, const std::string& to) {
  return "UNSelect ALl\nSELect AREa INst Edit " + area + "\nBASEpoint Edit 1 1\nCOPy Edit " + to +
         "\n";
}

// One gate at (2, 2), doubled by copies into the block, then `cycles` copies
// of the block beside it, each deleted again.
std::string fill_commands(int cycles) {
  std::string c = "TEMPlate PAge 21 23\nACTivate SYMbol lib/and2\nINStantiate SYMbol 2 2\n";
  for (int w = 1; w < kCols; w *= 2)
    c += copy_block("1 1 " + std::to_string(1 + 2 * w) + " 3", std::to_string(1 + 2 * w) + " 1");
  for (int h = 1; h < kRows; h *= 2)
    c += copy_block("1 1 17 " + std::to_string(1 + 2 * h), "1 " + std::to_string(1 + 2 * h));
  for (int k = 0; k < cycles; ++k)
    c += copy_block(kBlock, "1 10") + "UNSelect ALl\nSELect AREa INst Edit " + kBeside +
         "\nDELete\n";
  return c;
}

// The objects of an object dump, and those of them not deleted.
int objects(const std::string& dump) {
  return count(dump, "\n*********************\n");
}
int live(const std::string& dump) {
  return objects(dump) - count(dump, "   : !!! deleted  \n");
}

class KolvLimits : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    std::filesystem::create_directories(dir_.file("lib/and2"));
    for (const char* f : {"symbol.tm", "symbol.tm_1"})
      write_file(dir_.file(std::string("lib/and2/") + f),
                 read_file(std::string(KV_FIXTURES) + "/and2/" + f));
    std::filesystem::create_directories(dir_.file("root/kolv"));
    std::filesystem::create_directories(dir_.file("sheet"));
    std::filesystem::create_directories(dir_.file("bin"));
    // SAVe runs the netlister: a stand-in that succeeds.
    write_file(dir_.file("bin/pevrank"), "#!/bin/sh\nexit 0\n", true);
  }

  testsupport::RunResult kolv(const std::string& commands,
                              const std::map<std::string, std::string>& env = {}) {
    write_file(dir_.file("cmds.cmd"), commands);
    testsupport::RunOptions o;
    o.env = env;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.env["PATH"] = testsupport::path_with({dir_.file("bin")});
    o.cwd = dir_.path();
    o.timeout_seconds = 600;
    return testsupport::run({testsupport::built_program(GetParam()), "sheet", "cmds.cmd"}, o);
  }

  std::string journal() const { return read_file(dir_.file("sheet/current_session")); }

  // LIST OBJ, its dump kept under `name`.
  static std::string list(const std::string& name) {
    return "LIST OBJ\nSYSTem 'cp sheet/list_obj_file " + name + "'\n";
  }
  std::string dump(const std::string& name) const { return read_file(dir_.file(name)); }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-limits"};
};

const std::string kIdsRefused =
    " refused : the design has reached its 30000 objects ? \n"
    "# !! nothing of the command is kept : save the design and open it again to go on \n";

TEST_P(KolvLimits, ObjectIdsRunOutTheCommandIsRefusedAndTheSheetSavedAndReopened) {
  // The whole block, and the block with all its gates but the one at
  // (2, 2) deleted.
  const std::string keep_one =
      "UNSelect ALl\nSELect AREa INst Edit 3 1 17 9\nSELect AREa INst Edit 1 3 3 9\nDELete\n";
  const testsupport::RunResult r =
      kolv(fill_commands(60) + list("full.lst") + "INStantiate SYMbol 19 20\nREDO\n" + keep_one +
           "UNDO\nREDO\n" + list("saved.lst") + "SAVe\nQUIT\n");
  const std::string j = journal();
  // The copies that would pass the capacity, and every one after them, are
  // refused; so is a placement.
  const size_t first = j.find("# !! Error : COPy" + kIdsRefused);
  ASSERT_NE(first, std::string::npos) << r.out;
  const int copies_refused = count(j, "# !! Error : COPy" + kIdsRefused);
  const size_t first_copy = j.rfind("# \"COPy Edit 1 10\" \n", first);
  EXPECT_EQ(count(j.substr(first_copy), "# \"COPy Edit 1 10\" \n"), copies_refused);
  EXPECT_NE(j.find("# \"INStantiate SYMbol 19 20\" \n# !! Error : INStantiate SYMbol" +
                   kIdsRefused + "# \"REDO\" \n# REDO  ; Error ? : Impossible to REDO one step \n"),
            std::string::npos)
      << j.substr(first);
  EXPECT_NE(j.find("# \"UNDO\" \n UNDO\n# \"REDO\" \n REDO \n"), std::string::npos);
  EXPECT_NE(j.find(" SAVE \n"), std::string::npos) << j.substr(first);
  // Each refusal is one error of the closing summary (the check found none).
  EXPECT_NE(r.out.find(" -- KOLV  Execution complete..." + std::to_string(copies_refused + 1) +
                       " errors, "),
            std::string::npos)
      << r.out;
  // Every id is taken, the refused commands' objects are deleted, and the
  // block is whole: 32 gates and their symbol.
  const std::string full = dump("full.lst");
  EXPECT_EQ(objects(full), 30000);
  const int block = live(full);
  EXPECT_EQ(count(full, "object_type :        instance\n"), kCols * kRows + 1);
  const int saved = live(dump("saved.lst"));
  EXPECT_LT(saved, block);

  // A new session on the saved sheet: the live objects renumbered from 1,
  // room for more.
  const testsupport::RunResult r2 =
      kolv(list("reopened.lst") + "ACTivate SYMbol lib/and2\nINStantiate SYMbol 19 20\n" +
           list("placed.lst") +
           "UNSelect ALl\nSELect AREa INst Edit 1 1 3 3\nDELete\n"
           "SAVe\nQUIT\n");
  const std::string reopened = dump("reopened.lst");
  EXPECT_EQ(objects(reopened), saved);
  EXPECT_EQ(live(reopened), saved);
  EXPECT_GT(live(dump("placed.lst")), saved);
  const std::string j2 = journal();
  EXPECT_NE(j2.find(" INStantiate SYMbol 19.00 20.00 \n"), std::string::npos) << j2;
  EXPECT_EQ(j2.find("refused"), std::string::npos) << j2;
  EXPECT_TRUE(testsupport::file_exists(dir_.file("sheet/sheet.tm_2"))) << r2.out;
  EXPECT_NE(r2.out.find(" -- KOLV  Execution complete...0 error, "), std::string::npos) << r2.out;
}

std::string flavour_name(const ::testing::TestParamInfo<std::string>& i) {
  return i.param == "sheet-editor/kolv" ? "Motif" : "Xlib";
}

INSTANTIATE_TEST_SUITE_P(Flavours, KolvLimits,
                         ::testing::ValuesIn(testsupport::flavours("sheet-editor/kolv",
                                                                   "xlib/kolv")),
                         flavour_name);

// Memory that runs out: the command that needed it is refused whole, told
// with what it was, counted, and the session goes on to save the sheet;
// nothing ends the program ("terminate called").
class KolvMemory : public KolvLimits {};

TEST_P(KolvMemory, ACommandWithoutMemoryIsRefusedAndTheSessionSaves) {
  const testsupport::RunResult r =
      kolv(fill_commands(20) + list("full.lst") +
               "UNSelect ALl\nSELect AREa INst Edit 3 1 17 9\nSELect AREa INst Edit 1 3 3 9\n"
               "DELete\n" +
               list("saved.lst") + "SAVe\nQUIT\n",
           testsupport::memory_limit_env(175000));
  const std::string j = journal();
  const int refused = count(j, " refused : out of memory ? \n");
  ASSERT_GE(refused, 1) << r.out << r.err;
  EXPECT_EQ(count(j, " refused : "), refused);
  EXPECT_EQ(count(j,
                  " refused : out of memory ? \n"
                  "# !! nothing of the command is kept : save the design and start again \n"),
            refused);
  EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
  EXPECT_NE(j.find(" SAVE \n"), std::string::npos) << j;
  EXPECT_NE(r.out.find(" -- KOLV  Execution complete..." + std::to_string(refused) +
                       (refused == 1 ? " error, " : " errors, ")),
            std::string::npos)
      << r.out;
  // The block is whole: a copy refused on the way left nothing behind.
  const std::string full = dump("full.lst");
  EXPECT_EQ(count(full, "object_type :        instance\n"), kCols * kRows + 1);
  const int saved = live(dump("saved.lst"));
  kolv(list("reopened.lst") + "QUIT\n");
  EXPECT_EQ(objects(dump("reopened.lst")), saved);
}

INSTANTIATE_TEST_SUITE_P(Flavours, KolvMemory, ::testing::Values("sheet-editor/kolv"),
                         flavour_name);

}  // namespace
