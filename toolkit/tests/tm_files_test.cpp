// Design database files: the data file's bytes, versions and link files, the
// file slots with their saves, the copies, the object list dump, and the
// reader's error path on truncated and corrupted files.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "design_mutations.h"
#include "tm_files_test_util.h"
#include "tm_output.h"

using namespace tmfiles;
using testsupport::read_file;
using testsupport::write_file;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override { empty_toolkit(); }

  // A new design in dir(): built in slot 1 and saved as version 1 (slot 2).
  Small saved_small() {
    open_dir(dir.path());
    Small s = build_small();
    save(1);
    return s;
  }

  std::string data(int version) const { return dir.file("sheet.tm_" + std::to_string(version)); }

  testsupport::TempDir dir{"tm-files"};
  STATUS_T st{};
};

std::string masked_date(std::string bytes) {
  for (size_t i = 4; i < 14 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

uint16_t be16(const std::string& b, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) |
                               static_cast<uint8_t>(b[at + 1]));
}

// ---- Versions and link files ----

TEST_F(Files, PathSplittingFindsDirectoryTypeAndVersion) {
  struct Case {
    const char* path;
    const char* dir;
    const char* type;
    INTEGER16 version;
  } cases[] = {
      {"/home/u/sheets/adder/sheet.tm_7", "/home/u/sheets/adder", "sheet", 7},
      {"/x/Symbols/symbol.TM_3", "/x/Symbols", "symbol", 3},
      {"/lib/and2/symbol.tm_12", "/lib/and2", "symbol", 12},
      {"/a/sheet.tm_", "/a", "sheet", 0},
  };
  for (const Case& c : cases) {
    tm_string_record_t p = tmtest::rec(c.path), d, t;
    INTEGER16 v = -1;
    bool err = true;
    tm_get_path_n0version(&p, &d, &t, &v, &err);
    EXPECT_EQ(tmtest::text(d), c.dir) << c.path;
    EXPECT_EQ(tmtest::text(t), c.type) << c.path;
    EXPECT_EQ(v, c.version) << c.path;
    EXPECT_FALSE(err);
  }
}

// ---- Sheet hierarchies ----

// A sheet is on the walk's path when its directory is one of the path's on
// disk, however the texts name it; directories that cannot be looked at are
// compared by their text. The chain names the sheets by their last names.
TEST_F(Files, SheetsOnTheWalkPathAreFoundByTheirDirectory) {
  ASSERT_EQ(mkdir(dir.file("top").c_str(), 0775), 0);
  ASSERT_EQ(mkdir(dir.file("gates").c_str(), 0775), 0);
  ASSERT_EQ(symlink(dir.file("gates").c_str(), dir.file("alias").c_str()), 0);
  const std::string top = dir.file("top"), gates = dir.file("gates");
  struct Case {
    std::vector<std::string> path;
    std::string dir;
    const char* chain;  // nullptr: not on the path
  } cases[] = {
      {{top}, gates, nullptr},
      {{top}, top + "/", "top -> top"},
      {{top, gates}, top + "/../gates", "top -> gates -> gates"},
      {{top, gates}, dir.file("alias"), "top -> gates -> alias"},
      {{top + "/.", gates}, top, "top -> gates -> top"},
      {{"no/such", "gone"}, "no/such/", "such -> gone -> such"},
      {{"no/such"}, "no/Such", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<tm_string_record_t> path;
    for (const std::string& p : c.path) path.push_back(tmtest::rec(p));
    std::string chain = "left over";
    const bool on = tm_sheet_on_walk_path(path, tmtest::rec(c.dir), &chain);
    EXPECT_EQ(on, c.chain != nullptr) << c.dir;
    EXPECT_EQ(chain, c.chain != nullptr ? c.chain : "") << c.dir;
  }
}

TEST_F(Files, CurrentVersionFromTheLinkFile) {
  struct Case {
    const char* link;  // nullptr: no link file
    bool found;
    INTEGER16 version;
    const char* suffix;
    INTEGER16 errors;  // added to the error count
  } cases[] = {
      {nullptr, false, 1, "sheet.tm_1", 0},
      {"_12        \n", true, 12, "sheet.tm_12", 0},
      {"\nfoo", false, 1, "sheet.tm_1", 0},
      {"", false, 1, "sheet.tm_1", 1},
      {"_        \n", true, 0, "sheet.tm_", 0},
      {"  _4,junk\n", true, 4, "sheet.tm_4", 0},
      // A number part that is not decimal: the data path stays the link's own
      // path and the version is left as it was.
      {"_1x        \n", true, -1, "sheet.tm", 0},
  };
  auto version_of = [&](const Case& c, const std::string& what) {
    tm_vext.num_errors = 0;
    tm_string_record_t d = tmtest::rec(dir.path()), t = tmtest::rec("sheet"), path, link, value;
    INTEGER16 v = -1;
    bool found = !c.found;
    testing::internal::CaptureStdout();
    tm_file_get_file_version(&d, &t, &v, &path, &link, &value, &found);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, c.found) << what;
    EXPECT_EQ(v, c.version) << what;
    EXPECT_EQ(tmtest::text(path), dir.file(c.suffix)) << what;
    EXPECT_EQ(tmtest::text(link), dir.file("sheet.tm")) << what;
    EXPECT_EQ(tm_vext.num_errors, c.errors) << what;
    return out;
  };
  for (const Case& c : cases) {
    unlink(dir.file("sheet.tm").c_str());
    if (c.link != nullptr) write_file(dir.file("sheet.tm"), c.link);
    const std::string out = version_of(c, c.link ? c.link : "none");
    // An error counted is said, with the link file's name.
    EXPECT_EQ(out, c.errors == 0
                       ? ""
                       : "!! Error : cannot read the design file \"" + dir.file("sheet.tm") +
                             "\" : the link file is empty, so it names no version\n");
  }
  // A link file that is there but cannot be read counts as an empty one.
  unlink(dir.file("sheet.tm").c_str());
  mkdir(dir.file("sheet.tm").c_str(), 0755);
  EXPECT_EQ(version_of(cases[3], "a directory"),
            "!! Error : cannot read the design file \"" + dir.file("sheet.tm") +
                "\" : the link file cannot be read (it is a directory), so it names no version\n");
  rmdir(dir.file("sheet.tm").c_str());
  // The next version of 12.
  tm_string_record_t d = tmtest::rec(dir.path()), t = tmtest::rec("sheet"), value, path;
  INTEGER16 next = 0;
  tm_file_new_file_version(&d, &t, 12, &next, &value, &path);
  EXPECT_EQ(next, 13);
  EXPECT_EQ(tmtest::text(value), "_13");
  EXPECT_EQ(tmtest::text(path), dir.file("sheet.tm_13"));
}

TEST_F(Files, LinkCheckComparesTheLinkedVersion) {
  tm_string_record_t p = tmtest::rec(dir.file("symbol.tm_4")), d;
  bool found = true, ok = true;
  tm_check_tm_link(&p, &d, &found, &ok);
  EXPECT_FALSE(found);
  EXPECT_FALSE(ok);
  EXPECT_EQ(tmtest::text(d), dir.path());
  write_file(dir.file("symbol.tm"), "_5        \n");
  tm_check_tm_link(&p, &d, &found, &ok);
  EXPECT_TRUE(found);
  EXPECT_FALSE(ok);
  write_file(dir.file("symbol.tm"), "_4        \n");
  tm_check_tm_link(&p, &d, &found, &ok);
  EXPECT_TRUE(found);
  EXPECT_TRUE(ok);
}

// Counts the files the file opener opens for reading, by the debug line it
// writes for each.
class OpenedForReading {
 public:
  OpenedForReading() : saved_(tm_vext.debugfile) {
    tm_vext.debugfile = open_memstream(&buf_, &len_);
  }
  ~OpenedForReading() {
    fclose(tm_vext.debugfile);
    free(buf_);
    tm_vext.debugfile = saved_;
  }
  OpenedForReading(const OpenedForReading&) = delete;
  OpenedForReading& operator=(const OpenedForReading&) = delete;
  int count() {
    fflush(tm_vext.debugfile);
    const std::string log(buf_, len_), line = " tm_popen_file  : end : for reading \n";
    int n = 0;
    for (size_t p = log.find(line); p != std::string::npos; p = log.find(line, p + 1)) ++n;
    return n;
  }

 private:
  FILE* saved_;
  char* buf_ = nullptr;
  size_t len_ = 0;
};

// Inside a reading scope every question about a link file gets the answer a
// reading of its own would give (the error count of an empty file included),
// from one opening of the file.
TEST_F(Files, AReadingScopeAnswersEveryQuestionFromOneOpening) {
  const std::string link = dir.file("symbol.tm");
  // The answers to: check of version 4 twice, the link's value twice, the
  // current version; with the error count after each.
  auto ask = [&] {
    std::string a;
    tm_string_record_t data = tmtest::rec(dir.file("symbol.tm_4")), lp = tmtest::rec(link), d,
                       value;
    for (int k = 0; k < 2; ++k) {
      bool found = false, ok = false;
      tm_check_tm_link(&data, &d, &found, &ok);
      a += "check " + std::to_string(found) + std::to_string(ok) + " e" +
           std::to_string(tm_vext.num_errors) + "; ";
    }
    for (int k = 0; k < 2; ++k) {
      bool found = false;
      tm_read_tm_link(&lp, &value, &found);
      a += "read " + std::to_string(found) + " '" + tmtest::text(value) + "' e" +
           std::to_string(tm_vext.num_errors) + "; ";
    }
    tm_string_record_t dr = tmtest::rec(dir.path()), t = tmtest::rec("symbol"), path, lpath;
    INTEGER16 v = -1;
    bool found = false;
    tm_file_get_file_version(&dr, &t, &v, &path, &lpath, &value, &found);
    return a + "version " + std::to_string(found) + " " + std::to_string(v) + " e" +
           std::to_string(tm_vext.num_errors);
  };
  const char* const contents[] = {nullptr, "", "\nfoo", "_4        \n", "_5,x\n", " _4\n"};
  for (const char* c : contents) {
    unlink(link.c_str());
    if (c != nullptr) write_file(link, c);
    const int files = c == nullptr ? 0 : 1;
    tm_vext.num_errors = 0;
    OpenedForReading each;
    const std::string alone = ask();
    EXPECT_EQ(each.count(), 5 * files) << (c ? c : "none");
    tm_vext.num_errors = 0;
    OpenedForReading once;
    {
      toolkit::files::LinkReadingScope scope;
      EXPECT_EQ(ask(), alone) << (c ? c : "none");
    }
    EXPECT_EQ(once.count(), files) << (c ? c : "none");
  }
}

// A scope starts and ends knowing nothing, and a link written by the program
// is read anew; a change made on disk by someone else inside the scope is
// seen by the next scope.
TEST_F(Files, AReadingScopeForgetsAtItsEdgesAndWhenALinkIsWritten) {
  const std::string link = dir.file("symbol.tm");
  tm_string_record_t data = tmtest::rec(dir.file("symbol.tm_4")), lp = tmtest::rec(link), d;
  auto current = [&] {
    bool found = false, ok = false;
    tm_check_tm_link(&data, &d, &found, &ok);
    return found && ok;
  };
  write_file(link, "_4        \n");
  OpenedForReading opened;
  {
    toolkit::files::LinkReadingScope command;
    EXPECT_TRUE(current());
    write_file(link, "_5        \n");
    EXPECT_TRUE(current());  // read once, at the first question
    EXPECT_EQ(opened.count(), 1);
    {
      toolkit::files::LinkReadingScope inner;
      EXPECT_FALSE(current());
    }
    EXPECT_FALSE(current());
    EXPECT_EQ(opened.count(), 3);
    tm_string_record_t v4 = tmtest::rec("_4");
    bool written = false;
    tm_add_tm_link(&lp, &v4, &written);
    ASSERT_TRUE(written);
    EXPECT_TRUE(current());
    EXPECT_EQ(opened.count(), 4);
    write_file(link, "_5        \n");
  }
  EXPECT_FALSE(current());
  EXPECT_FALSE(current());
  EXPECT_EQ(opened.count(), 6);
}

// ---- Saving and re-opening ----

TEST_F(Files, OpeningAnEmptyDirectoryWritesNothing) {
  tm_file_index_t fi = open_dir(dir.path());
  EXPECT_EQ(fi, 1);
  const tm_file_io_rec_t& slot = tm_vext.filear[0];
  EXPECT_FALSE(slot.version_found);
  EXPECT_EQ(slot.version, 1);
  EXPECT_EQ(tmtest::text(slot.file_pathname), data(1));
  EXPECT_EQ(header(1).object_id_max, 0);
  EXPECT_EQ(header(1).primary_object, 0);
  EXPECT_FALSE(testsupport::file_exists(dir.file("sheet.tm")));
  EXPECT_FALSE(testsupport::file_exists(data(1)));
  EXPECT_STREQ(tm_slot_dirname(1), dir.path().c_str());
}

TEST_F(Files, SavedDesignReopensAsTheSameTree) {
  testing::internal::CaptureStdout();
  Small s = saved_small();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " -- saving file :\"" + data(1) + "\" --\n");
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_1        \n");
  EXPECT_EQ(tm_vext.num_file_open, 2);

  tm_file_index_t back = open_dir(dir.path());
  ASSERT_EQ(back, 3);
  const tm_file_gene_recf_t& h = header(3);
  EXPECT_EQ(h.object_id_max, s.poly16);
  EXPECT_EQ(h.primary_object, s.main);
  EXPECT_EQ(h.page_obj_id, s.page);
  EXPECT_EQ(h.grid_obj_id, s.grid);
  EXPECT_EQ(h.dot_width, 1200);
  EXPECT_EQ(h.displayed, 0);
  EXPECT_TRUE(tm_vext.filear[2].version_found);
  for (INTEGER16 id = 1; id <= s.poly16; ++id) {
    EXPECT_EQ(object_bytes(1, id), object_bytes(3, id)) << "object " << id;
    EXPECT_EQ(obj(id, 3)->status, 0);
  }
  // Nothing in the saved file is an address: the net's probe stays memory only.
  EXPECT_EQ(reinterpret_cast<tm_object_net_rec_t*>(obj(s.net, 3))->ptrto_probe, nullptr);
  EXPECT_EQ(reinterpret_cast<tm_object_net_rec_t*>(obj(s.net, 3))->fin, tm_object_fin);
}

// A design named through the install root is read from it whatever the case
// of "$VELUMORA" (the link file and the data file alike); with an install
// root longer than the 99 characters taken, the design of the directory the
// cut root would name is never read.
TEST_F(Files, ADesignUnderTheInstallRootOpensInAnyCase) {
  Small s = saved_small();
  setenv("VELUMORA", dir.path().c_str(), 1);
  for (const char* name : {"$VELUMORA", "$velumora", "$VeLuMoRa"}) {
    const tm_file_index_t fi = open_dir(name);
    EXPECT_TRUE(tm_vext.filear[fi - 1].version_found) << name;
    EXPECT_EQ(header(fi).object_id_max, s.poly16) << name;
  }

  testsupport::TempDir deep("tm-files-root");
  const std::string root = deep.path() + "/" + std::string(120 - deep.path().size() - 1, 'r');
  const std::string cut = root.substr(0, 99);
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(cut);
  std::filesystem::copy(dir.file("sheet.tm"), cut + "/sheet.tm");
  std::filesystem::copy(data(1), cut + "/sheet.tm_1");
  setenv("VELUMORA", root.c_str(), 1);
  // Nor the one of a directory named "$velumora" under the working
  // directory: the link is refused with the root's length.
  std::filesystem::create_directories(deep.file("$velumora"));
  std::filesystem::copy(dir.file("sheet.tm"), deep.file("$velumora/sheet.tm"));
  std::filesystem::copy(data(1), deep.file("$velumora/sheet.tm_1"));
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(deep.path().c_str()), 0);
  testing::internal::CaptureStdout();
  const tm_file_index_t fi = open_dir("$velumora");
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_FALSE(tm_vext.filear[fi - 1].version_found);
  EXPECT_NE(out.find("the install root has 120 characters, more than the 99"), std::string::npos)
      << out;
  unsetenv("VELUMORA");
}

// A path keeps the bytes of a UTF-8 name whole: a design whose symbol lies
// in a directory named so is saved and read back with the same bytes.
TEST_F(Files, PathsWithUtf8BytesAreReadBackAsSaved) {
  open_dir(dir.path());
  Small s = build_small();
  tm_copy_const("/lib/\xc3\xafnv/symbol.tm_12",
                &reinterpret_cast<tm_object_symbol_rec_t*>(obj(s.symbol))->path);
  save(1);
  const tm_file_index_t back = open_dir(dir.path());
  for (INTEGER16 id = 1; id <= s.poly16; ++id)
    EXPECT_EQ(object_bytes(1, id), object_bytes(back, id)) << "object " << id;
  EXPECT_EQ(tmtest::text(reinterpret_cast<tm_object_symbol_rec_t*>(obj(s.symbol, back))->path),
            "/lib/\xc3\xafnv/symbol.tm_12");
}

TEST_F(Files, SavedBytesMatchTheGoldenFile) {
  saved_small();
  const std::string bytes = read_file(data(1));
  testsupport::expect_golden(masked_date(bytes), std::string(TM_GOLDEN_DIR) + "/small_sheet.tm_1");
  // Spot checks from the byte table.
  ASSERT_GT(bytes.size(), 40u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x40\x00\x00\x00", 4));
  EXPECT_EQ(be16(bytes, 36), 0xffec);
  EXPECT_EQ(bytes.substr(31, 4), std::string(4, '\0'));  // no index address
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
}

TEST_F(Files, AnEmptyDesignIsFortyBytes) {
  open_dir(dir.path());
  save(1);
  const std::string bytes = read_file(data(1));
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_EQ(be16(bytes, 14), 0);
  EXPECT_EQ(be16(bytes, 36), 0xffec);
}

TEST_F(Files, SaveLeavesDeletedObjectsOutAndRenumbers) {
  open_dir(dir.path());
  Small s = build_small();
  // A deleted first child, a deleted middle sibling, a deleted segment end.
  tm_set_object_deleted(1, s.page, true, &st);
  tm_set_child_deleted(1, s.page, &st);
  tm_set_object_deleted(1, s.inst_fam, true, &st);
  tm_set_object_deleted(1, s.v2, true, &st);
  tm_set_object_deleted(1, s.circle, true, &st);
  save(1);

  const INTEGER16 removed = 5;  // page, grid, instance family, v2, circle (not the subtree
                                // of the instance family: only deleted objects go)
  EXPECT_EQ(tm_vext.source_to_target[s.main], 1);
  EXPECT_EQ(tm_vext.source_to_target[s.page], 0);
  EXPECT_EQ(tm_vext.source_to_target[s.grid], 0);
  EXPECT_EQ(tm_vext.source_to_target[s.symfam], 2);
  EXPECT_EQ(tm_vext.source_to_target[s.symbol], 3);
  const INTEGER16 n = static_cast<INTEGER16>(s.poly16 - removed);
  EXPECT_EQ(header(2).object_id_max, n);
  EXPECT_EQ(header(2).page_obj_id, 0);
  EXPECT_EQ(header(2).grid_obj_id, 0);
  EXPECT_EQ(header(2).primary_object, 1);

  tm_file_index_t back = open_dir(dir.path());
  auto map = [](INTEGER16 v) { return tm_vext.source_to_target[v]; };
  // Main's first child was the deleted page: now the symbol family.
  EXPECT_EQ(obj(1, back)->child1, map(s.symfam));
  EXPECT_EQ(obj(map(s.symfam), back)->previous, 0);
  // The symbol family is followed by the vertex family, over the deleted
  // instance family.
  EXPECT_EQ(obj(map(s.symfam), back)->following, map(s.vert_fam));
  EXPECT_EQ(obj(map(s.vert_fam), back)->previous, map(s.symfam));
  // The segment's second end was deleted.
  auto* seg = reinterpret_cast<tm_object_segment_rec_t*>(obj(map(s.seg), back));
  EXPECT_EQ(seg->vertex1, map(s.v1));
  EXPECT_EQ(seg->vertex2, 0);
  // The last live sibling of the frame ends its chain; the rectangle's
  // predecessor is the polyline over the deleted circle.
  EXPECT_EQ(obj(map(s.poly16), back)->following, 0);
  EXPECT_EQ(obj(map(s.rect), back)->previous, map(s.poly5));
  // Children of a deleted father keep a father link of 0.
  EXPECT_EQ(obj(map(s.inst), back)->father, 0);
  for (INTEGER16 k = 1; k <= n; ++k) EXPECT_EQ(obj(k, back)->object_id, k);
}

TEST_F(Files, SavingTwiceInOneProcessRewritesTheSameVersion) {
  open_dir(dir.path());
  build_small();
  save(1);
  const std::string first = read_file(data(1));
  testing::internal::CaptureStdout();
  save(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " -- saving file :\"" + data(1) + "\" --\n");
  EXPECT_EQ(tm_vext.num_file_open, 3);
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_1        \n");
  EXPECT_EQ(masked_date(read_file(data(1))), masked_date(first));
  EXPECT_FALSE(testsupport::file_exists(data(2)));
}

// A save opens its data file and its link file for writing as the file
// opener does, and its debug log says so for each: the data file when the
// save begins, the link file once the data file is in place; the first save
// and a second one in the same process alike, and a link written alone.
TEST_F(Files, ASaveLogsTheOpeningOfItsDataFileAndItsLinkFile) {
  open_dir(dir.path());
  build_small();
  const INTEGER16 n = header(1).object_id_max;
  auto logged = [](const std::function<void()>& body) {
    char* text = nullptr;
    size_t len = 0;
    FILE* const log = tm_vext.debugfile;
    tm_vext.debugfile = open_memstream(&text, &len);
    body();
    fclose(tm_vext.debugfile);
    tm_vext.debugfile = log;
    std::string s(text, len);
    free(text);
    return s;
  };
  const std::string opened = " tm_popen_file  : end : for writing \n";
  const std::string count = "object_id_max : " + std::to_string(n) + "  \n";
  const std::string save_log = " tm_file_close : start: sfile_index :1\n" + opened +
                               " tm_file_close :1:  " + count + " tm_file_close :2:  " + count +
                               opened;
  testing::internal::CaptureStdout();
  EXPECT_EQ(logged([] { save(1); }), save_log);
  EXPECT_EQ(logged([] { save(1); }), save_log);
  testing::internal::GetCapturedStdout();
  tm_string_record_t link = tmtest::rec(dir.file("sheet.tm")), value = tmtest::rec("_1");
  bool ok = false;
  EXPECT_EQ(logged([&] { tm_add_tm_link(&link, &value, &ok); }), opened);
  EXPECT_TRUE(ok);
}

TEST_F(Files, AVersionOpenedAtTwelveSavesThirteenTwiceAndKeepsTwelve) {
  saved_small();
  const std::string twelve = read_file(data(1));
  write_file(data(12), twelve);
  write_file(dir.file("sheet.tm"), "_12        \n");
  empty_toolkit();
  tm_file_index_t fi = open_dir(dir.path());
  EXPECT_EQ(tm_vext.filear[fi - 1].version, 12);
  save(fi);
  save(fi);
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_13        \n");
  EXPECT_EQ(read_file(data(12)), twelve);
  EXPECT_TRUE(testsupport::file_exists(data(13)));
  EXPECT_FALSE(testsupport::file_exists(data(14)));
  // No temporary file is left beside them.
  std::string listing;
  for (const char* name : {"sheet.tm", "sheet.tm_1", "sheet.tm_12", "sheet.tm_13"})
    listing += testsupport::file_exists(dir.file(name)) ? "y" : "n";
  EXPECT_EQ(listing, "yyyy");
}

// A save keeps who may read the design: the new data file takes the mode of
// the version it follows and the link file keeps its own; a first save gives
// both 0660 less the umask, read and write for the owner and the group.
TEST_F(Files, ASaveKeepsTheModeOfTheFilesItReplaces) {
  auto mode_of = [](const std::string& path) {
    struct stat sb {};
    EXPECT_EQ(stat(path.c_str(), &sb), 0) << path;
    return sb.st_mode & 07777;
  };
  const mode_t mask = umask(022);
  saved_small();
  EXPECT_EQ(mode_of(data(1)), 0640u);
  EXPECT_EQ(mode_of(dir.file("sheet.tm")), 0640u);

  umask(027);  // the owner's umask need not be the one the files were made with
  chmod(data(1).c_str(), 0644);
  chmod(dir.file("sheet.tm").c_str(), 0664);
  empty_toolkit();
  tm_file_index_t fi = open_dir(dir.path());
  save(fi);
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_2        \n");
  EXPECT_EQ(mode_of(data(2)), 0644u);
  EXPECT_EQ(mode_of(dir.file("sheet.tm")), 0664u);
  // Saved again in the same process, version 2 is replaced and keeps its mode.
  chmod(data(2).c_str(), 0604);
  save(fi);
  EXPECT_EQ(mode_of(data(2)), 0604u);
  umask(mask);
}

// A save killed before its renames left its temporary files: the next save
// of the same files removes them, and only them.
TEST_F(Files, ASaveRemovesTheTemporaryFilesAnInterruptedSaveLeft) {
  saved_small();
  struct Planted {
    const char* name;
    bool survives;
  };
  const Planted planted[] = {
      {"sheet.tm_2.vlmtmp-a1B2c3", false},  // the data file's temporary name
      {"sheet.tm.vlmtmp-Zz9Yy8", false},    // the link file's
      {"sheet.tm_2.vlmtmp-a1B2c", true},    // five characters
      {"sheet.tm_2.vlmtmp-a1B2c34", true},  // seven
      {"sheet.tm_2.vlmtmp-a1-2c3", true},   // not mkstemp's letters
      {"sheet.tm_3.vlmtmp-a1B2c3", true},   // another version's
      {"other.tm.vlmtmp-a1B2c3", true},     // another file's
      {"sheet.tm_1", true},                 // a version
      // The user's own files, named like the link or the new version, a dot
      // and six letters or digits, but without our marker.
      {"sheet.tm_2.a1B2c3", true},
      {"sheet.tm.backup", true},
      {"sheet.tm.notes1", true},
      {"sheet.tm_2.before", true},
  };
  for (const Planted& p : planted)
    if (!testsupport::file_exists(dir.file(p.name))) write_file(dir.file(p.name), "planted");
  // A directory with a temporary name is no leftover file.
  ASSERT_EQ(mkdir(dir.file("sheet.tm_2.vlmtmp-dDdDdD").c_str(), 0700), 0);
  empty_toolkit();
  tm_file_index_t fi = open_dir(dir.path());
  save(fi);
  ASSERT_EQ(read_file(dir.file("sheet.tm")), "_2        \n");
  for (const Planted& p : planted)
    EXPECT_EQ(testsupport::file_exists(dir.file(p.name)), p.survives) << p.name;
  struct stat sb {};
  EXPECT_EQ(stat(dir.file("sheet.tm_2.vlmtmp-dDdDdD").c_str(), &sb), 0);
}

TEST_F(Files, ADataFileOfAnEarlierSessionIsNeverOverwritten) {
  // An empty link beside a version 1 that this process did not write: the
  // save takes version 2.
  saved_small();
  testsupport::TempDir earlier_dir("tm-files-earlier");
  const std::string earlier = read_file(data(1));
  write_file(earlier_dir.file("sheet.tm_1"), earlier);
  write_file(earlier_dir.file("sheet.tm"), "");
  empty_toolkit();
  open_dir(earlier_dir.path());
  EXPECT_FALSE(tm_vext.filear[0].version_found);
  build_small();
  tm_set_object_deleted(1, 3, true, &st);
  testing::internal::CaptureStdout();
  save(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " -- saving file :\"" + earlier_dir.file("sheet.tm_2") + "\" --\n");
  EXPECT_EQ(read_file(earlier_dir.file("sheet.tm_1")), earlier);
  EXPECT_EQ(read_file(earlier_dir.file("sheet.tm")), "_2        \n");
}

TEST_F(Files, AFailedSaveSaysSoAndKeepsTheLink) {
  open_dir(dir.path());
  build_small();
  save(1);
  const std::string gone = dir.file("sub");
  // A design whose directory disappears before its save.
  Death d = die([&] {
    empty_toolkit();
    mkdir(gone.c_str(), 0700);
    open_dir(gone);
    build_small();
    rmdir(gone.c_str());
    save(1);
  });
  EXPECT_EQ(d.out.find("-- saving file"), std::string::npos);
  EXPECT_NE(d.out.find(fatal(11)), std::string::npos) << d.out;
  EXPECT_NE(
      d.log.find("!!! file_create_bye  file impossible to open : \"" + gone + "/sheet.tm_1\""),
      std::string::npos)
      << d.out << d.log;
}

// A save that fails for want of space (a file-size limit, SIGXFSZ ignored
// so that the write fails) is told and counted and ends nothing: the link
// and the previous version stay, the slot keeps its design, no slot is used
// up and no temporary file is left; with room again the same slot saves.
TEST_F(Files, AFullDiskSaveIsToldAndTheSessionSavesAgain) {
  saved_small();
  const std::string first = read_file(data(1));
  // The same design again passes the limit; the lines on the standard
  // output stay within it.
  const rlim_t limit = first.size() - 1;
  ASSERT_GT(limit, 300u);
  const std::string report = dir.file("report"), out = dir.file("stdout");
  const pid_t pid = fork();
  if (pid == 0) {
    if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
    signal(SIGXFSZ, SIG_IGN);
    empty_toolkit();
    const tm_file_index_t fi = open_dir(dir.path());
    struct rlimit lim {};
    getrlimit(RLIMIT_FSIZE, &lim);
    const rlim_t room = lim.rlim_cur;
    lim.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lim);
    STATUS_T st{};
    std::string file, why, r;
    const int slots = tm_vext.num_file_open;
    bool ok = tm_file_save(fi, &file, &why, &st);
    r += std::string(ok ? "saved" : "failed") + "|" + file + "|" + why + "|" +
         std::to_string(tm_vext.num_file_open - slots) + "|" +
         std::to_string(tm_file_failed_saves()) + "|" + std::to_string(st.all) + "\n";
    lim.rlim_cur = room;
    setrlimit(RLIMIT_FSIZE, &lim);
    ok = tm_file_save(fi, &file, &why, &st);
    r += std::string(ok ? "saved" : "failed") + "\n";
    fflush(stdout);
    FILE* f = fopen(report.c_str(), "w");
    if (f == nullptr) _exit(4);
    fputs(r.c_str(), f);
    fclose(f);
    _exit(0);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
  EXPECT_EQ(read_file(report), "failed|" + data(2) + "|File too large|0|1|0\nsaved\n");
  EXPECT_EQ(read_file(out), " !! saving file failed :\"" + data(2) +
                                "\" : File too large -- the previous version is kept\n"
                                " -- saving file :\"" +
                                data(2) + "\" --\n");
  EXPECT_EQ(read_file(data(1)), first);
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_2        \n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("sheet.", 0) == 0)
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"sheet.tm", "sheet.tm_1", "sheet.tm_2"}));
}

// Versions on disk without a link file naming one (none there, or one whose
// first line is empty): the open says so, naming the link file and the
// highest version, counts an error, and the empty design stands past that
// version, so that its report and its first save replace no file of the
// versions on disk.
TEST_F(Files, VersionsWithoutTheirLinkAreToldAndNeverWrittenOver) {
  struct Case {
    const char* link;  // the link file's content; nullptr: no link file
    const char* said;
  } cases[] = {{nullptr, "the link file is missing"},
               {"\n_7        \n", "the link file names no version"},
               {"        \n", "the link file names no version"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    empty_toolkit();
    saved_small();
    const std::string v1 = read_file(data(1));
    write_file(data(7), v1);
    write_file(data(7) + ".ref", "the report of version 7\n");
    if (c.link == nullptr)
      std::filesystem::remove(dir.file("sheet.tm"));
    else
      write_file(dir.file("sheet.tm"), c.link);
    empty_toolkit();
    testing::internal::CaptureStdout();
    const tm_file_index_t fi = open_dir(dir.path());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!! Error : cannot read the design file \"" + dir.file("sheet.tm") +
                  "\" : " + c.said + ", but versions up to \"" + data(7) + "\" are on disk\n");
    EXPECT_EQ(tm_vext.num_errors, 1);
    const tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
    EXPECT_FALSE(slot.version_found);
    EXPECT_EQ(std::string(slot.file_pathname.char_, slot.file_pathname.len), data(8));
    build_small();
    save(fi);
    EXPECT_EQ(read_file(dir.file("sheet.tm")), "_8        \n");
    EXPECT_EQ(read_file(data(1)), v1);
    EXPECT_EQ(read_file(data(7)), v1);
    EXPECT_EQ(read_file(data(7) + ".ref"), "the report of version 7\n");
  }
}

// A link file that is a symbolic link to nothing: the open names it and
// why, and a save is refused with the same name, ending nothing and leaving
// no new version behind.
TEST_F(Files, ADanglingSymlinkAtTheLinkFileIsNamed) {
  ASSERT_EQ(symlink("gone", dir.file("sheet.tm").c_str()), 0);
  testing::internal::CaptureStdout();
  const tm_file_index_t fi = open_dir(dir.path());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "!! Error : cannot read the design file \"" + dir.file("sheet.tm") +
                "\" : the link file cannot be read (it is a symbolic link to a file that is not "
                "there), so it names no version\n");
  EXPECT_EQ(tm_vext.num_errors, 1);
  build_small();
  std::string file, why;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tm_file_save(fi, &file, &why, &st));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(file, dir.file("sheet.tm"));
  EXPECT_EQ(why,
            "the link file cannot be written (is a symbolic link), the new version is removed");
  EXPECT_NE(said.find(" !! saving file failed :\"" + dir.file("sheet.tm") + "\" : "),
            std::string::npos)
      << said;
  EXPECT_TRUE(toolkit::output::is_symlink(dir.file("sheet.tm")));
  EXPECT_FALSE(testsupport::file_exists(data(1)));
  EXPECT_EQ(tm_vext.num_file_open, 1);
  // The close with save stops on the fatal path, after the same line.
  Death d = die([&] { save(fi); });
  EXPECT_NE(d.out.find(" !! saving file failed :\"" + dir.file("sheet.tm") + "\" : "),
            std::string::npos)
      << d.out;
}

// A save that writes the version this process saved before again, and then
// finds its link file unwritable (whatever stands at its name now), keeps
// that version as the first save wrote it: the version the link names is
// never removed nor changed by a save that fails.
TEST_F(Files, ASecondSaveWhoseLinkCannotBeWrittenKeepsTheFirst) {
  for (const testsupport::Obstacle& k : testsupport::obstacles(true)) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    empty_toolkit();
    const tm_file_index_t fi = open_dir(dir.path());
    Small s = build_small();
    save(fi);
    const std::string first = read_file(data(1));
    tm_set_object_deleted(fi, s.line, true, &st);
    std::filesystem::rename(dir.file("sheet.tm"), dir.file("link.copy"));
    if (!testsupport::plant_obstacle(dir.file("sheet.tm"), k.what, "link.copy", "_1        \n"))
      continue;
    const int slots = tm_vext.num_file_open;
    std::string file, why;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tm_file_save(fi, &file, &why, &st));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(file, dir.file("sheet.tm"));
    EXPECT_EQ(why, std::string("the link file cannot be written (") + k.why + ")");
    EXPECT_EQ(said, " !! saving file failed :\"" + file + "\" : " + why +
                        " -- the previous version is kept\n");
    EXPECT_TRUE(read_file(data(1)) == first)
        << "the version of the first save is not as it wrote it";
    EXPECT_EQ(tm_vext.num_file_open, slots);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.copy", "sheet.tm", "sheet.tm_1"}));
    chmod(dir.file("sheet.tm").c_str(), 0644);
  }
}

// The same second save when its version cannot be written (no room for it):
// the link, rewritten first, is put back as it was, here naming a version
// another session saved meanwhile, and the first save's version is kept.
TEST_F(Files, ASecondSaveThatCannotWriteItsVersionPutsTheLinkBack) {
  saved_small();
  const std::string first = read_file(data(1));
  write_file(dir.file("sheet.tm"), "_7        \n");
  const std::string report = dir.file("report"), out = dir.file("stdout");
  const pid_t pid = fork();
  if (pid == 0) {
    if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = first.size() - 1;
    setrlimit(RLIMIT_FSIZE, &lim);
    STATUS_T st{};
    std::string file, why;
    const bool ok = tm_file_save(1, &file, &why, &st);
    fflush(stdout);
    FILE* f = fopen(report.c_str(), "w");
    if (f == nullptr) _exit(4);
    fprintf(f, "%s|%s|%s\n", ok ? "saved" : "failed", file.c_str(), why.c_str());
    fclose(f);
    _exit(0);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
  EXPECT_EQ(read_file(report), "failed|" + data(1) + "|File too large\n");
  EXPECT_EQ(read_file(out), " !! saving file failed :\"" + data(1) +
                                "\" : File too large -- the previous version is kept\n");
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_7        \n");
  EXPECT_TRUE(read_file(data(1)) == first) << "the version of the first save is not as it wrote it";
}

// A design is saved only where it can be opened again: a data path longer
// than the file opener takes (and one that the path records would cut,
// down to the link file's own name) is refused before anything is written,
// naming the whole path, while a path at the limit is saved and read back.
TEST_F(Files, NoVersionIsSavedWhereItCouldNotBeOpenedAgain) {
  struct Case {
    int data_len;  // the length of the path of the data file the save would write
    int on_disk;   // a version already there, named by the link (0: none)
    bool saved;
  } cases[] = {{tm_max_path_len, 0, true},
               {tm_max_path_len + 1, 0, false},
               {tm_string_max_len + 2, 0, false},  // cut to the link file's own name
               {tm_max_path_len + 1, 9, false}};   // version 9 at the limit, 10 past it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_len);
    empty_toolkit();
    testsupport::TempDir base("tm-files-long");
    const std::string tail = "/sheet.tm_" + std::to_string(c.on_disk + 1);
    const int pad = c.data_len - static_cast<int>(base.path().size() + 1 + tail.size());
    ASSERT_GT(pad, 0);
    const std::string d = base.path() + "/" + std::string(static_cast<size_t>(pad), 'd');
    std::filesystem::create_directories(d);
    const std::string link = d + "/sheet.tm";
    if (c.on_disk > 0) {
      saved_small();
      write_file(link + "_" + std::to_string(c.on_disk), read_file(data(1)));
      write_file(link, "_" + std::to_string(c.on_disk) + "        \n");
      empty_toolkit();
    }
    const tm_file_index_t fi = open_dir(d);
    EXPECT_EQ(tm_vext.filear[fi - 1].version_found, c.on_disk > 0);
    if (c.on_disk == 0) build_small();
    const int slots = tm_vext.num_file_open;
    std::string file, why;
    testing::internal::CaptureStdout();
    const bool ok = tm_file_save(fi, &file, &why, &st);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.saved) << said;
    const std::string next = d + tail;
    if (c.saved) {
      EXPECT_EQ(read_file(link), "_1        \n");
      const tm_file_index_t back = open_dir(d);
      EXPECT_TRUE(tm_vext.filear[back - 1].version_found);
      EXPECT_EQ(header(back).object_id_max, header(fi).object_id_max);
      continue;
    }
    EXPECT_EQ(file, next);
    EXPECT_EQ(why, "its path has " + std::to_string(next.size()) + " characters, more than the " +
                       std::to_string(tm_max_path_len) + " a design file can be opened with");
    EXPECT_EQ(said, " !! saving file failed :\"" + next + "\" : " + why +
                        " -- the previous version is kept\n");
    EXPECT_EQ(tm_vext.num_file_open, slots);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, c.on_disk > 0 ? 2u : 0u);
    if (c.on_disk > 0) {
      EXPECT_EQ(read_file(link), "_9        \n");
    }
  }
}

// A save stopped on the fatal path while its data file is being written
// leaves the files on disk as they were and no temporary file beside them.
TEST_F(Files, AStopInTheMiddleOfASaveLeavesNoTemporaryFile) {
  saved_small();
  const std::string before = read_file(data(1));
  Death d = die([&] {
    empty_toolkit();
    tm_string_record_t next = tmtest::rec(data(2));
    tm_file_index_t fi = 0;
    tm_file_create_bye(&next, &fi, &st);
    fputs("part of a design", tm_vext.filear[fi - 1].file_io_id);
    tm_set_status(tm_code_file_close_invalid, &st);
  });
  EXPECT_NE(d.out.find(fatal(tm_code_file_close_invalid)), std::string::npos) << d.out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"sheet.tm", "sheet.tm_1"}));
  EXPECT_EQ(read_file(data(1)), before);
}

// Version numbers end at 32767: a design read from that version, or whose
// next free number would pass it, is not saved, and the link and every
// version on disk are kept.
TEST_F(Files, NoSaveGoesPastTheLastVersionNumber) {
  saved_small();
  const std::string small = read_file(data(1));
  struct Case {
    const char* link;
    std::vector<int> on_disk;
  } cases[] = {
      {"_32767        \n", {32767}},
      {"_32765        \n", {32765, 32766, 32767}},
  };
  for (const Case& c : cases) {
    testsupport::TempDir d("tm-files-last");
    for (int v : c.on_disk) write_file(d.file("sheet.tm_" + std::to_string(v)), small);
    write_file(d.file("sheet.tm"), c.link);
    Death death = die([&] {
      empty_toolkit();
      save(open_dir(d.path()));
    });
    EXPECT_NE(death.out.find(" !! saving file failed :\"" + d.file("sheet.tm") +
                             "\" -- no version number after 32767, the previous version is kept\n"),
              std::string::npos)
        << death.out;
    EXPECT_NE(death.out.find(fatal(19)), std::string::npos) << death.out;
    EXPECT_EQ(read_file(d.file("sheet.tm")), c.link);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, c.on_disk.size() + 1) << c.link;
  }
}

TEST_F(Files, ReopenKeepsTheSlotWhenNothingNewIsFound) {
  saved_small();
  tm_file_index_t fi = open_dir(dir.path());
  const INTEGER16 before = header(fi).object_id_max;
  tm_string_record_t d = tmtest::rec(dir.path()), t = tmtest::rec("sheet");
  bool found = false;
  tm_file_reopen(fi, &d, &t, &found, &st);  // the same data path
  EXPECT_TRUE(found);
  EXPECT_EQ(header(fi).object_id_max, before);
  testsupport::TempDir other("tm-files-other");
  tm_string_record_t od = tmtest::rec(other.path());
  // Nothing found: the slot is closed without save, which only flushes (no
  // close of its own, so no start line of one in the debug log).
  char* log_text = nullptr;
  size_t log_len = 0;
  FILE* const log = tm_vext.debugfile;
  tm_vext.debugfile = open_memstream(&log_text, &log_len);
  tm_file_reopen(fi, &od, &t, &found, &st);
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = log;
  EXPECT_EQ(std::string(log_text, log_len),
            " tm_file_close : version_found : FALSE\n"
            " tm_file_close : after close : save = false :\n");
  free(log_text);
  EXPECT_FALSE(found);
  EXPECT_EQ(header(fi).object_id_max, before);
  EXPECT_EQ(tmtest::text(tm_vext.filear[fi - 1].dirname), other.path());
  // A new version in the first directory is loaded into the slot.
  empty_toolkit();
  open_dir(dir.path());
  tm_set_object_deleted(1, 2, true, &st);
  tm_set_child_deleted(1, 2, &st);
  save(1);  // version 2, without the page and grid
  empty_toolkit();
  open_dir(other.path());
  tm_file_reopen(1, &d, &t, &found, &st);
  EXPECT_TRUE(found);
  EXPECT_EQ(tm_vext.filear[0].version, 2);
  EXPECT_EQ(header(1).object_id_max, before - 2);
}

// A reopen that reads another design into a slot frees the object index of
// the design it replaces (the former header and records stay, unused); a
// reopen of the very same data file keeps it.
TEST_F(Files, ReopenFreesTheIndexOfTheDesignItReplaces) {
  saved_small();
  testsupport::TempDir other("tm-files-other");
  empty_toolkit();
  open_dir(other.path());
  build_small();
  save(1);
  empty_toolkit();
  const tm_file_index_t fi = open_dir(other.path());
  tm_file_gene_rec_t* former = tm_vext.filear[fi - 1].start_buf_ptr;
  ASSERT_NE(former->U1.ptr_to_ar_objindex, nullptr);
  tm_string_record_t od = tmtest::rec(other.path()), d = tmtest::rec(dir.path()),
                     t = tmtest::rec("sheet");
  bool found = false;
  tm_file_reopen(fi, &od, &t, &found, &st);
  EXPECT_EQ(tm_vext.filear[fi - 1].start_buf_ptr, former);
  EXPECT_NE(former->U1.ptr_to_ar_objindex, nullptr);
  tm_file_reopen(fi, &d, &t, &found, &st);
  ASSERT_TRUE(found);
  EXPECT_NE(tm_vext.filear[fi - 1].start_buf_ptr, former);
  EXPECT_EQ(former->U1.ptr_to_ar_objindex, nullptr);
  EXPECT_EQ(obj(1, fi)->object_type, tm_type_main);
  EXPECT_EQ(header(fi).object_id_max, former->U1.object_id_max);
}

// A slot that an open gave an empty design (its directory named no version
// yet) bears the name of version 1 without holding it: once version 1 is
// there, a reopen of that directory reads it; a reopen of a slot that holds
// it as read is not read again.
TEST_F(Files, AReopenReadsTheVersionASlotOnlyBoreTheNameOf) {
  const std::string good = [&] {
    saved_small();
    return read_file(data(1));
  }();
  testsupport::TempDir later("tm-files-later");
  empty_toolkit();
  write_file(later.file("sheet.tm"), "");
  const tm_file_index_t fi = open_dir(later.path());
  ASSERT_EQ(header(fi).object_id_max, 0);
  EXPECT_EQ(tmtest::text(tm_vext.filear[fi - 1].file_pathname), later.file("sheet.tm_1"));
  write_file(later.file("sheet.tm"), "_1        \n");
  write_file(later.file("sheet.tm_1"), good);
  tm_string_record_t d = tmtest::rec(later.path()), t = tmtest::rec("sheet");
  bool found = false;
  tm_file_reopen(fi, &d, &t, &found, &st);
  EXPECT_TRUE(found);
  EXPECT_EQ(header(fi).object_id_max, be16(good, 14));
  tm_file_gene_rec_t* const read = tm_vext.filear[fi - 1].start_buf_ptr;
  tm_file_reopen(fi, &d, &t, &found, &st);
  EXPECT_EQ(tm_vext.filear[fi - 1].start_buf_ptr, read);
}

TEST_F(Files, ThirtyTwoSlotsAreAllThereIs) {
  for (int k = 0; k < 32; ++k) open_dir(dir.path());
  EXPECT_EQ(tm_vext.num_file_open, 32);
  Death d = die([&] { save(1); });
  EXPECT_NE(d.out.find(fatal(14)), std::string::npos);
  EXPECT_NE(d.out.find(" !! error in create file (too_many_files)= '" + data(1) + "'\n"),
            std::string::npos)
      << d.out;
  EXPECT_FALSE(testsupport::file_exists(dir.file("sheet.tm")));
  d = die([&] { open_dir(dir.path()); });
  EXPECT_NE(d.out.find(" !! error in open file (too_many_files) = '" + dir.path() + "'\n"),
            std::string::npos);

  // A session that goes on after a failed save is told that every slot is
  // taken, and keeps its 32 slots and its design; no file is written.
  std::string file, why;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tm_file_save(1, &file, &why, &st));
  const std::string told = testing::internal::GetCapturedStdout();
  EXPECT_EQ(why, "the session has taken all its 32 file slots");
  EXPECT_EQ(file, data(1));
  EXPECT_NE(told.find(" !! saving file failed :\"" + data(1) +
                      "\" : the session has taken all its 32 file slots -- the previous version "
                      "is kept\n"),
            std::string::npos)
      << told;
  EXPECT_EQ(tm_vext.num_file_open, 32);
  EXPECT_FALSE(testsupport::file_exists(dir.file("sheet.tm")));
  // An open on demand is refused with the capacity named, and counted.
  const tm_string_record_t d_rec = tmtest::rec(dir.path()), t_rec = tmtest::rec("sheet");
  tm_file_index_t fi = 7;
  const INTEGER16 errors = tm_vext.num_errors;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tm_file_open_on_demand(&d_rec, &t_rec, &fi));
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "!! Error : cannot read the design file \"" + dir.file("sheet.tm") +
                "\" : the session has taken all its 32 file slots : save what was changed and "
                "start again to read more\n"),
            std::string::npos);
  EXPECT_EQ(fi, 0);
  EXPECT_EQ(tm_vext.num_errors, errors + 1);
  // A command that may be refused is: the open throws the capacity reached.
  testing::internal::CaptureStdout();
  try {
    const toolkit::fatal::Refusable refusable;
    tm_file_open(&d_rec, &t_rec, &fi, &st);
    ADD_FAILURE() << "a 33rd slot was taken";
  } catch (const toolkit::fatal::LimitReached& limit) {
    EXPECT_EQ(limit.code, 14);
    EXPECT_STREQ(limit.what, "the session has taken all its 32 file slots");
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(tm_vext.num_file_open, 32);
}

TEST_F(Files, CloseWithoutSaveOnlyFlushes) {
  saved_small();
  tm_file_index_t fi = open_dir(dir.path());
  tm_file_close(fi, false, &st);
  tm_file_close(fi, false, &st);
  EXPECT_EQ(st.all, 0);
  EXPECT_EQ(tm_vext.num_file_open, fi);
  EXPECT_EQ(read_file(dir.file("sheet.tm")), "_1        \n");
}

TEST_F(Files, BoundsOfThePrimaryObject) {
  Small s = saved_small();
  tm_boundsreal_t b;
  tm_file_inq_bounds(1, &b, &st);
  EXPECT_EQ(b.xmin, obj(s.main)->bounds.xmin);
  EXPECT_EQ(b.ymax, obj(s.main)->bounds.ymax);
  tm_terminate(&st);
  EXPECT_EQ(st.all, 0);
}

// ---- The reader's error path ----

class BadFiles : public Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    saved_small();
    good = read_file(data(1));
  }
  // Writes bytes as version 1 and opens the directory in a fresh toolkit.
  void open_bytes(const std::string& bytes) {
    write_file(data(1), bytes);
    empty_toolkit();
    open_dir(dir.path());
  }
  // The head of the line that names the data file `path` of this design.
  std::string named(const std::string& path) const {
    return "!! Error : cannot read the design file \"" + path + "\" (named by \"" +
           dir.file("sheet.tm") + "\") : ";
  }
  std::string good;
};

TEST_F(BadFiles, ARevisionOtherThanTwoIsRefused) {
  std::string bytes = good;
  bytes.replace(0, 4, std::string("\x40\x20\x00\x00", 4));  // 2.5
  Death d = die([&] { open_bytes(bytes); });
  EXPECT_NE(d.out.find("!! Software Revision Error:2.500000(instead of:2.000000) in open file = '" +
                       data(1) + "'\n"),
            std::string::npos)
      << d.out;
  EXPECT_NE(d.out.find(fatal(11)), std::string::npos);
  EXPECT_NE(d.log.find(" !! soft_rev error in open file in = '" + data(1) + "'\n"),
            std::string::npos);
}

TEST_F(BadFiles, EveryTruncationTakesTheErrorPath) {
  for (size_t cut = 0; cut + 2 < good.size(); cut += 61) {
    Death d = die([&] { open_bytes(good.substr(0, cut)); });
    EXPECT_NE(d.out.find(fatal(11)), std::string::npos) << "cut at " << cut << "\n" << d.out;
    EXPECT_NE(d.out.find(named(data(1))), std::string::npos) << "cut at " << cut << "\n" << d.out;
  }
  // The two closing zero bytes are not read.
  open_bytes(good.substr(0, good.size() - 2));
  EXPECT_EQ(header(1).object_id_max, be16(good, 14));
}

TEST_F(BadFiles, CorruptedFieldsTakeTheirStatus) {
  const size_t first = 38;  // the first object's common header
  auto with16 = [&](size_t at, uint16_t v) {
    std::string b = good;
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xff);
    return b;
  };
  // The symbol's path length is the first text of the file.
  const size_t sym = good.find("/lib/and2/symbol.tm_12") - 4;
  std::string long_path = good;
  long_path[sym] = 0;
  long_path[sym + 1] = 0;
  long_path[sym + 2] = 0;
  long_path[sym + 3] = static_cast<char>(200);
  const std::string n = std::to_string(be16(good, 14));
  // A property name with a control character: its object's id.
  const size_t ref = good.find("REF");
  std::string control_name = good;
  control_name[ref] = '\x01';
  int ref_id = 0;
  // A pin property family's net made the main object.
  std::string ppf_on_main = good;
  int ppf_id = 0, k = 0;
  // An instance that follows, or precedes, itself in its symbol's chain.
  std::string inst_after_itself = good, inst_before_itself = good;
  int inst_id = 0;
  for (const designmut::Object& o : designmut::objects_of(good)) {
    ++k;
    if (o.at < ref) ++ref_id;
    if (o.type == tm_type_pinpropfam && ppf_id == 0) {
      ppf_id = k;
      designmut::put_be(ppf_on_main, o.at + 42, 2, 1);
    }
    if (o.type == tm_type_instance && inst_id == 0) {
      inst_id = k;
      designmut::put_be(inst_after_itself, o.at + 48, 2, static_cast<uint32_t>(k));
      designmut::put_be(inst_before_itself, o.at + 46, 2, static_cast<uint32_t>(k));
    }
  }
  const std::string inst = std::to_string(inst_id);
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    std::string line;  // in the standard output or the debug log
    std::string said;  // why, in the line that names the file
  } cases[] = {
      {"a name with a control character", control_name, 11, " : name : invalid char 1 at 1",
       "object " + std::to_string(ref_id) +
           " : its name holds byte 1 at 1, outside printable ASCII"},
      {"type 33", with16(first + 12, 33), 48,
       " ==> ReadOneObject :  ptrto_gene_obj_buf:0   object_type:33 \n",
       "in object 1 of " + n + " : object_type 33 outside 1..32"},
      {"type 0", with16(first + 12, 0), 48,
       " ==> ReadOneObject :  ptrto_gene_obj_buf:0   object_type:0 \n",
       "in object 1 of " + n + " : object_type 0 outside 1..32"},
      {"deleted bit", with16(first + 14, 32), 12,
       " tm_file_open : object invalid: O_11:  obj_id:1\tstatus:0  deleted:1 \n",
       "object 1 is marked deleted"},
      {"header end mark", with16(36, 0xffed), 11, " ## error in open file in = '",
       "in the header : end mark 0xffed, not 0xffec"},
      {"too many objects", with16(14, 30001), 43, " ## open : object_id_max out of range : 30001",
       "in the header : object_id_max 30001 outside 0..30000"},
      {"negative count", with16(14, 0xffff), 43, " ## open : object_id_max out of range : -1",
       "in the header : object_id_max -1 outside 0..30000"},
      {"father out of range", with16(first + 2, 999), 11,
       " ## open : object 1 : father out of range : 999", "object 1 : father 999 outside 0.." + n},
      {"sibling loop", with16(first + 6, 1), 11,
       " ## open : object 1 : following order out of range : 1",
       "object 1 : following 1 is not a later object"},
      // The page's next sibling made its own child, the grid: a walk would
      // come back to the grid for ever.
      {"a sibling that is a child", with16(first + 42 + 6, 3), 11,
       " ## open : object 2 : following inconsistent : 3",
       "object 2 : following 3 is not its next sibling"},
      {"a first child of another father", with16(first + 8, 3), 11,
       " ## open : object 1 : child1 inconsistent : 3",
       "object 1 : child1 3 is not its first child"},
      {"a child out of its father's chain", with16(first + 8, 0), 11,
       " ## open : object 2 : father inconsistent : 1",
       "object 2 : father 1 does not have it as its first child"},
      {"a net that is no net", ppf_on_main, 11, " : net type : 1",
       "object " + std::to_string(ppf_id) + " : net 1 is a main, not a net"},
      {"an instance chain that comes back", inst_after_itself, 11,
       " ## open : object " + inst + " : following_inst chain does not end\n",
       "object " + inst + " : its following_inst chain comes back to it"},
      {"an instance chain that comes back, backwards", inst_before_itself, 11,
       " ## open : object " + inst + " : previous_inst chain does not end\n",
       "object " + inst + " : its previous_inst chain comes back to it"},
      {"a grid that is a page", with16(20, 2), 11, " ## open : object 0 : grid_obj_id type : 2",
       "in the header : grid_obj_id 2 is a page, not a grid_2d"},
      {"a grid that is an instance", with16(20, inst_id), 11,
       " ## open : object 0 : grid_obj_id type : " + std::to_string(tm_type_instance),
       "in the header : grid_obj_id " + inst + " is an instance, not a grid_2d"},
      {"primary out of range", with16(16, 400), 11,
       " ## open : object 0 : primary_object out of range : 400",
       "in the header : primary_object 400 outside 0.." + n},
      {"path too long", long_path, 11, " ## error in open file : text length 200 outside 0..199",
       "in object 5 of " + n + " : a text length of 200 outside 0..199"},
  };
  for (const Case& c : cases) {
    Death d = die([&] { open_bytes(c.bytes); });
    EXPECT_NE(d.out.find(fatal(c.code)), std::string::npos) << c.what << "\n" << d.out;
    EXPECT_NE((d.out + d.log).find(c.line), std::string::npos) << c.what << "\n" << d.log;
    // First, one line on the standard output names the file and says why.
    const size_t said = d.out.find(named(data(1)) + c.said);
    EXPECT_LT(said, d.out.find(fatal(c.code))) << c.what << "\n" << d.out;
  }
}

// A data file that cannot be read at all, or a link that names none: the
// line names the file, the link file that named it, and why.
TEST_F(BadFiles, AFileThatCannotBeReadIsNamedWithTheReason) {
  const std::string n = std::to_string(be16(good, 14));
  struct Case {
    const char* what;
    const char* link;
    std::function<void()> make;
    std::string line;
  } cases[] = {
      {"a version not on disk", "_7        \n", [] {}, named(data(7)) + "it is not on disk\n"},
      {"a directory", nullptr, [&] { mkdir(data(1).c_str(), 0755); },
       named(data(1)) + "it is a directory\n"},
      {"a named pipe", nullptr, [&] { mkfifo(data(1).c_str(), 0644); },
       named(data(1)) + "it is not a regular file\n"},
      {"an empty file", nullptr, [&] { write_file(data(1), ""); },
       named(data(1)) + "the file is empty\n"},
      {"a file cut short", nullptr, [&] { write_file(data(1), good.substr(0, 100)); },
       named(data(1)) + "the file ends at byte 100, in object 2 of " + n + "\n"},
      {"a link without a version", "_1x        \n", [] {},
       "!! Error : cannot read the design file \"" + dir.file("sheet.tm") +
           "\" : the link file holds \"_1x\", which names no version\n"},
  };
  for (const Case& c : cases) {
    unlink(data(1).c_str());
    rmdir(data(1).c_str());
    write_file(dir.file("sheet.tm"), c.link != nullptr ? c.link : "_1        \n");
    c.make();
    Death d = die([&] {
      empty_toolkit();
      open_dir(dir.path());
    });
    EXPECT_NE(d.out.find(c.line), std::string::npos) << c.what << "\n" << d.out;
    EXPECT_NE(d.out.find(fatal(11)), std::string::npos) << c.what << "\n" << d.out;
  }
}

// A design read on demand that cannot be read is named first (one line,
// before any the reader adds) and counted once, and the program goes on: the open gives its slot
// back, the reopen leaves the slot with the design it held, whole, and a later reading of a good
// design into that slot works.
TEST_F(BadFiles, ADesignReadOnDemandThatCannotBeReadLeavesTheSlotsAsTheyWere) {
  testsupport::TempDir bad("tm-files-bad");
  const std::string bad_data = bad.file("sheet.tm_1");
  const std::string head = "!! Error : cannot read the design file \"";
  const std::string by = "\" (named by \"" + bad.file("sheet.tm") + "\") : ";
  std::string type33 = good;
  designmut::put_be(type33, 38 + 12, 2, 33);
  std::string deleted_bit = good;
  designmut::put_be(deleted_bit, 38 + 14, 2, 32);
  struct Case {
    const char* what;
    const char* link;
    std::function<void()> make;
    std::string line;
    tm_file_check_t check = nullptr;
  } cases[] = {
      {"a version not on disk", "_7        \n", [] {},
       head + bad.file("sheet.tm_7") + by + "it is not on disk\n"},
      {"a directory", nullptr, [&] { mkdir(bad_data.c_str(), 0755); },
       head + bad_data + by + "it is a directory\n"},
      {"a named pipe", nullptr, [&] { mkfifo(bad_data.c_str(), 0644); },
       head + bad_data + by + "it is not a regular file\n"},
      {"a file cut short", nullptr, [&] { write_file(bad_data, good.substr(0, 100)); },
       head + bad_data + by + "the file ends at byte 100, in object 2 of " +
           std::to_string(be16(good, 14)) + "\n"},
      {"an unknown object type", nullptr, [&] { write_file(bad_data, type33); },
       head + bad_data + by + "in object 1 of " + std::to_string(be16(good, 14)) +
           " : object_type 33 outside 1..32\n"},
      {"an object marked deleted", nullptr, [&] { write_file(bad_data, deleted_bit); },
       head + bad_data + by + "object 1 is marked deleted\n"},
      {"the program's own check", nullptr, [&] { write_file(bad_data, good); },
       "!! Error : cannot read the design file \"" + bad.file("sheet.tm") +
           "\" : the toolkit refused it (status 19 : file_data_invalid)\n",
       [](tm_file_index_t) { tm_set_status(tm_code_file_data_invalid, status); }},
  };
  const tm_string_record_t good_dir = tmtest::rec(dir.path()), bad_dir = tmtest::rec(bad.path()),
                           type = tmtest::rec("sheet");
  for (const Case& c : cases) {
    std::filesystem::remove_all(bad_data);
    write_file(bad.file("sheet.tm"), c.link != nullptr ? c.link : "_1        \n");
    c.make();
    empty_toolkit();
    const tm_file_index_t held = open_dir(dir.path());
    const INTEGER16 objects = header(held).object_id_max;
    // The open: the slot it took goes back.
    testing::internal::CaptureStdout();
    tm_file_index_t fi = 7;
    EXPECT_FALSE(tm_file_open_on_demand(&bad_dir, &type, &fi, c.check)) << c.what;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.line) << c.what;
    EXPECT_EQ(fi, 0) << c.what;
    EXPECT_EQ(tm_vext.num_file_open, 1) << c.what;
    EXPECT_EQ(tm_vext.filear[1].start_buf_ptr, nullptr) << c.what;
    EXPECT_EQ(tm_vext.cur_file, held) << c.what;
    EXPECT_EQ(tm_vext.num_errors, 1) << c.what;
    // The reopen: the slot keeps the design it held.
    const tm_file_io_rec_t before = tm_vext.filear[held - 1];
    testing::internal::CaptureStdout();
    bool found = true;
    EXPECT_FALSE(tm_file_reopen_on_demand(held, &bad_dir, &type, &found, c.check)) << c.what;
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.line) << c.what;
    EXPECT_FALSE(found) << c.what;
    EXPECT_EQ(tm_vext.num_errors, 2) << c.what;
    const tm_file_io_rec_t& after = tm_vext.filear[held - 1];
    EXPECT_EQ(after.start_buf_ptr, before.start_buf_ptr) << c.what;
    EXPECT_EQ(after.file_io_id, before.file_io_id) << c.what;
    EXPECT_EQ(tmtest::text(after.file_pathname), data(1)) << c.what;
    EXPECT_EQ(tmtest::text(after.dirname), dir.path()) << c.what;
    ASSERT_EQ(header(held).object_id_max, objects) << c.what;
    for (INTEGER16 k = 1; k <= objects; ++k) EXPECT_EQ(obj(k, held)->object_id, k) << c.what;
    // The same design again is not read again; another one is read.
    EXPECT_TRUE(tm_file_reopen_on_demand(held, &good_dir, &type, &found)) << c.what;
    EXPECT_TRUE(found);
    EXPECT_EQ(tm_vext.filear[held - 1].start_buf_ptr, before.start_buf_ptr) << c.what;
    write_file(bad.file("sheet.tm"), "_1        \n");
    std::filesystem::remove_all(bad_data);
    write_file(bad_data, good);
    EXPECT_TRUE(tm_file_reopen_on_demand(held, &bad_dir, &type, &found)) << c.what;
    EXPECT_TRUE(found);
    EXPECT_EQ(tmtest::text(tm_vext.filear[held - 1].file_pathname), bad_data) << c.what;
    EXPECT_EQ(header(held).object_id_max, objects) << c.what;
    EXPECT_EQ(obj(1, held)->object_type, tm_type_main) << c.what;
    EXPECT_EQ(tm_vext.num_errors, 2) << c.what;
  }
}

TEST_F(BadFiles, RandomlyCorruptedFilesOpenOrDieCleanly) {
  // Whatever the bytes, the open either succeeds or takes the fatal path:
  // never a sanitizer report or another signal.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 24; ++round) {
    std::string b = good;
    for (int k = 0; k < 4; ++k) b[next() % b.size()] = static_cast<char>(next());
    EXPECT_EXIT(
        {
          if (freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
          open_bytes(b);
          STATUS_T s{};
          tm_object_list(1, &s);
          _exit(0);
        },
        [](int w) {
          return (WIFEXITED(w) && WEXITSTATUS(w) == 0) ||
                 (WIFSIGNALED(w) && WTERMSIG(w) == SIGABRT);
        },
        "")
        << "round " << round;
  }
}

// Once a design file has been read, a walk that finds its objects not linked
// as it needs them keeps its fatal path, after a line that names the file.
// A fatal status of another kind, or in a design not read from disk, names
// none.
TEST_F(BadFiles, AWalkThatFindsADesignNotAsItNeedsNamesTheFile) {
  // The net family made a vertex family (both have the plain record): the
  // file reads, the net walk finds no net family.
  std::string bytes = good;
  const std::vector<designmut::Object> objects = designmut::objects_of(good);
  for (const designmut::Object& o : objects)
    if (o.type == tm_type_net_family) designmut::put_be(bytes, o.at + 12, 2, tm_type_vertex_family);
  const std::string line = "!! Error : cannot use the design file \"" + data(1) +
                           "\" : its objects do not have the shape the program needs\n";
  struct Case {
    const char* what;
    bool from_disk;
    std::function<void()> walk;
    bool named;
  } cases[] = {
      {"the net walk", true,
       [] {
         INTEGER16 fam = 0, net = 0;
         STATUS_T s{};
         kv_inq_first_net_id(1, &fam, &net, &s);
       },
       true},
      {"another status", true,
       [] {
         STATUS_T s{};
         s.all = 1;
         tm_check(&s);
       },
       false},
      {"a design made here", false,
       [] {
         INTEGER16 fam = 0, net = 0;
         STATUS_T s{};
         kv_inq_first_net_id(1, &fam, &net, &s);
       },
       false},
  };
  for (const Case& c : cases) {
    Death d = die([&] {
      if (c.from_disk) {
        open_bytes(bytes);
      } else {
        empty_toolkit();
        open_dir(dir.file("new"));
        build_small();
        tm_vext.filear[0].start_buf_ptr->U1.primary_object = 0;
      }
      c.walk();
    });
    const size_t fatal_at = d.out.find(" ?? error in tm_package");
    ASSERT_NE(fatal_at, std::string::npos) << c.what << "\n" << d.out;
    const size_t said = d.out.find(line);
    EXPECT_EQ(said != std::string::npos, c.named) << c.what << "\n" << d.out;
    if (c.named) {
      EXPECT_LT(said, fatal_at) << c.what;
    }
  }
}

// ---- Copies ----

TEST_F(Files, OrdinaryCopyDropsNetsFillAndArcStyle) {
  open_dir(dir.path());
  Small s = build_small();
  tm_file_index_t two = open_dir(dir.file(""));  // a second, empty design
  tm_file_select(two, &st);
  INTEGER16 main2 = make_open(tm_type_main, {0, 0}, tm_main);
  INTEGER16 c = 0;
  tm_object_copy(1, s.circle, {100, 200}, two, &c, &st);
  INTEGER16 a = 0;
  tm_object_copy(1, s.arc, {0, 0}, two, &a, &st);
  INTEGER16 v = 0;
  tm_object_copy(1, s.v2, {0, 0}, two, &v, &st);
  INTEGER16 p = 0;
  tm_object_copy(1, s.ppf, {0, 0}, two, &p, &st);
  close_obj(main2);
  auto* circle = reinterpret_cast<tm_object_circle_rec_t*>(obj(c, two));
  EXPECT_FALSE(circle->filled);
  EXPECT_EQ(circle->rad, 1500);
  EXPECT_EQ(circle->gene.origin.x, 100);
  EXPECT_EQ(circle->gene.father, main2);
  EXPECT_EQ(reinterpret_cast<tm_object_arc_rec_t*>(obj(a, two))->border_style, 0);
  EXPECT_EQ(reinterpret_cast<tm_object_arc_rec_t*>(obj(a, two))->border_color, 3);
  EXPECT_EQ(reinterpret_cast<tm_object_vertex_rec_t*>(obj(v, two))->net, 0);
  EXPECT_TRUE(reinterpret_cast<tm_object_vertex_rec_t*>(obj(v, two))->dotted);
  EXPECT_EQ(reinterpret_cast<tm_object_pinpropfam_rec_t*>(obj(p, two))->net, 0);
  EXPECT_EQ(reinterpret_cast<tm_object_pinpropfam_rec_t*>(obj(p, two))->pin_start, 5);
  for (INTEGER16 id : {c, a, v, p}) EXPECT_EQ(obj(id, two)->status, 0);

  Death d = die([&] {
    INTEGER16 x;
    STATUS_T s2{};
    tm_object_copy(1, s.circle, {0, 0}, 1, &x, &s2);  // slot 1 is not current
  });
  EXPECT_NE(d.out.find(fatal(16)), std::string::npos);
}

TEST_F(Files, TheSaveCopyStopsAtThirtyThousandObjects) {
  open_dir(dir.path());
  Small s = build_small();
  tm_file_index_t target = open_dir(dir.file(""));
  // A target holding 29999 objects takes one more, and no further.
  tm_object_index_reserve(target, tm_max_object_id + tm_objindex_first);
  header(target).object_id_max = tm_max_object_id - 1;
  INTEGER16 t = 0;
  tm_object_copy_bye(1, s.rect, target, &t, &st);
  EXPECT_EQ(t, tm_max_object_id);
  EXPECT_EQ(obj(t, target)->object_type, tm_type_rectangle_2d);
  EXPECT_EQ(reinterpret_cast<tm_object_rectangle_rec_t*>(obj(t, target))->fin, tm_object_fin);
  Death d = die([&] {
    INTEGER16 u = 0;
    STATUS_T x{};
    tm_object_copy_bye(1, s.rect, target, &u, &x);
  });
  EXPECT_NE(d.out.find(fatal(41)), std::string::npos);
}

TEST_F(Files, CodecRefusesUnknownKinds) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  INTEGER16 v = 0x0105;
  printvar(f, &v, tm_field_int, 2);
  printvar(f, &v, tm_field_raw, 2);
  fclose(f);
  EXPECT_EQ(std::string(buf, len), std::string("\x01\x05\x05\x01", 4));
  free(buf);
  EXPECT_EXIT(
      {
        FILE* g = fopen("/dev/null", "w");
        printvar(g, &v, 3, 2);
      },
      ::testing::ExitedWithCode(1), "!! Error: printvar: got unexpected  type='.' 3 ");
  Death d = die([&] {
    FILE* g = fopen("/dev/null", "w");
    writerectype(g, &v, 59);
  });
  EXPECT_NE(d.out.find(fatal(46)), std::string::npos);
}

TEST_F(Files, MovingAnOrigin) {
  open_dir(dir.path());
  Small s = build_small();
  tm_set_object_origin(1, s.rect, {7, 8}, &st);
  EXPECT_EQ(obj(s.rect)->origin.x, 7);
  Death d = die([&] {
    STATUS_T s2{};
    tm_set_object_origin(1, s.main, {1, 1}, &s2);
  });
  EXPECT_NE(d.out.find(fatal(57)), std::string::npos);
}

// ---- The object list dump ----

TEST_F(Files, ObjectListShowsEveryObjectInItsFormat) {
  open_dir(dir.path());
  Small s = build_small();
  tm_set_object_deleted(1, s.tag, true, &st);
  tm_object_list(1, &st);
  const std::string list = read_file(dir.file("list_obj_file"));
  const std::string head =
      "!!!! @@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
      "     ###########  list obj    #### \n"
      " list the structure of file and objects \n"
      "        file     obj_id     father   previous  following     child1\n";
  EXPECT_EQ(list.substr(0, head.size()), head);
  const std::string tail =
      " !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n !!!!   tm_object_list  : ok \n";
  EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
  char line[128];
  snprintf(line, sizeof line, "%11d%11d%11d%11d%11d%11d\n", 1, s.tag, s.propfam, 0, 0, 0);
  const std::string tag_block = std::string("\n*********************\n") + line +
                                "   : object_type :             tag   : !!! deleted  \n"
                                "    bounds    = 0  0  0  0  \n"
                                " origin.x : 0\n origin.y : 0\n"
                                " name  : \"\"\n value : \"clk\"\n";
  EXPECT_NE(list.find(tag_block), std::string::npos) << list;
  EXPECT_NE(list.find(" net_index   = 7\n ptrto_probe = 0\n is_bus      =   TRUE\n"
                      " bus_start   = 0\n bus_end     = 3\n"),
            std::string::npos);
  EXPECT_NE(list.find(" n_points       = 3\n"
                      " pt1 (x,y )     =          0         0\n"
                      " points[2](x,y )  =       5000     -5000\n"
                      " points[3](x,y )  =      -3000       500\n"),
            std::string::npos);
  EXPECT_NE(list.find(" pin_start     = 5\n pin_end       = 5\n pin_net_start = 1\n"
                      " dotted        = FALSE\n"),
            std::string::npos);
  // A second listing rewrites the file from the start.
  tm_object_list(1, &st);
  EXPECT_EQ(read_file(dir.file("list_obj_file")), list);
}

TEST_F(Files, ObjectListWrapsExtremeCoordinates) {
  // Points of a corrupt file may sum past 32 bits: the listing wraps them.
  open_dir(dir.path());
  Small s = build_small();
  obj(s.line)->origin = {INT32_MIN, INT32_MAX};
  reinterpret_cast<tm_object_line_rec_t*>(obj(s.line))->pt2 = {-5000, 1};
  tm_object_list(1, &st);
  EXPECT_NE(read_file(dir.file("list_obj_file")).find(" pt2 (x,y )     = 2147478648-2147483648\n"),
            std::string::npos);
}

TEST_F(Files, ObjectListOfAnEmptySlot) {
  open_dir(dir.path());
  tm_object_list(1, &st);
  EXPECT_EQ(read_file(dir.file("list_obj_file")),
            "!!!! @@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
            "     ###########  list obj    #### \n"
            " list the structure of file and objects \n"
            "        file     obj_id     father   previous  following     child1\n"
            " !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n !!!!   tm_object_list  : ok \n");
}

TEST_F(Files, ObjectListOfSlotZeroIsRefusedBeforeAnyFile) {
  open_dir(dir.path());
  Death d = die([&] {
    STATUS_T x{};
    tm_object_list(0, &x);
  });
  EXPECT_NE(d.out.find(fatal(8)), std::string::npos) << d.out;
  EXPECT_EQ(d.out.find("impossible to open"), std::string::npos) << d.out;
  struct stat sb;
  EXPECT_NE(stat("/list_obj_file", &sb), 0);
  EXPECT_NE(stat(dir.file("list_obj_file").c_str(), &sb), 0);
}

}  // namespace
