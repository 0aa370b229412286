// Files written for the user: replaced whole or not at all, never through a
// symbolic link, and only our own leftovers cleaned.
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport.h"
#include "tm_output.h"

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
namespace out = toolkit::output;

namespace {

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  for (const dirent* e = readdir(d); e != nullptr; e = readdir(d))
    if (e->d_name[0] != '.') names.insert(e->d_name);
  closedir(d);
  return names;
}

TEST(ReplacedFile, CommitReplacesWholeAndKeepsTheMode) {
  TempDir dir("output");
  const std::string path = dir.file("report.ref");
  write_file(path, "old\n");
  chmod(path.c_str(), 0640);
  {
    out::ReplacedFile f(path);
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("new\n", f.file());
    // Until the commit, the old file is whole.
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_TRUE(f.commit()) << f.error();
  }
  EXPECT_EQ(read_file(path), "new\n");
  struct stat sb;
  ASSERT_EQ(stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.ref"});
}

TEST(ReplacedFile, DiscardOrDestructionLeavesThePreviousFile) {
  TempDir dir("output");
  const std::string path = dir.file("state");
  write_file(path, "previous");
  {
    out::ReplacedFile f(path);
    fputs("half", f.file());
  }
  FILE* s = out::begin(path, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(out::is_pending(s));
  fputs("other half", s);
  out::discard(s);
  EXPECT_EQ(read_file(path), "previous");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"state"});
}

TEST(ReplacedFile, RefusesASymbolicLinkAndADirectory) {
  TempDir dir("output");
  const std::string target = dir.file("target");
  write_file(target, "keep");
  const std::string link = dir.file("spice3file");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  out::ReplacedFile f(link);
  EXPECT_EQ(f.file(), nullptr);
  EXPECT_EQ(f.error(), "is a symbolic link");
  EXPECT_FALSE(f.commit());
  std::string why;
  EXPECT_EQ(out::begin(link, &why), nullptr);
  EXPECT_EQ(why, "is a symbolic link");
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_TRUE(out::is_symlink(link));

  out::ReplacedFile d(dir.path());
  EXPECT_EQ(d.file(), nullptr);
  EXPECT_EQ(d.error(), "is a directory");
}

TEST(ReplacedFile, AFullDiskFailsTheCommitAndKeepsThePreviousFile) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir("output");
  // A device is written in place: /dev/full takes the place of a disk that
  // fills up, and the failure reaches the commit.
  out::ReplacedFile f("/dev/full");
  ASSERT_NE(f.file(), nullptr) << f.error();
  for (int i = 0; i < 20000; ++i) fputs("line of a list file\n", f.file());
  EXPECT_FALSE(f.commit());
  EXPECT_FALSE(f.error().empty());
}

TEST(ReplacedFile, AReadOnlyDirectoryIsRefusedWithItsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir("output");
  const std::string path = dir.file("list");
  write_file(path, "old");
  chmod(dir.path().c_str(), 0555);
  out::ReplacedFile f(path);
  EXPECT_EQ(f.file(), nullptr);
  EXPECT_EQ(f.error(), "Permission denied");
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(read_file(path), "old");
}

TEST(Leftovers, OnlyOurMarkedNamesAreRemoved) {
  TempDir dir("output");
  const std::string path = dir.file("sheet.tm");
  // Ours: the name, the marker and six letters or digits.
  write_file(path + ".vlmtmp-Ab12Cd", "");
  // The user's, however alike.
  for (const char* name : {"sheet.tm.backup", "sheet.tm.notes1", "sheet.tm_2.before",
                           "sheet.tm.vlmtmp-short", "sheet.tm.vlmtmp-Ab12Cd7", "sheet.tm.Ab12Cd"})
    write_file(dir.file(name), "user");
  mkdir(dir.file("sheet.tm.vlmtmp-dir123").c_str(), 0755);
  out::remove_leftovers(path);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"sheet.tm.backup", "sheet.tm.notes1", "sheet.tm_2.before",
                                   "sheet.tm.vlmtmp-short", "sheet.tm.vlmtmp-Ab12Cd7",
                                   "sheet.tm.Ab12Cd", "sheet.tm.vlmtmp-dir123"}));
}

TEST(FixedOutput, NeverFollowsASymbolicLink) {
  TempDir dir("output");
  const std::string target = dir.file("precious");
  write_file(target, "keep");
  const std::string log = dir.file("debug_gish");
  ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
  errno = 0;
  EXPECT_EQ(out::open_fixed(log), nullptr);
  EXPECT_EQ(out::why(errno), "is a symbolic link");
  EXPECT_EQ(read_file(target), "keep");

  const std::string plain = dir.file("debug_zelt");
  write_file(plain, "old contents");
  FILE* f = out::open_fixed(plain);
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fclose(f);
  EXPECT_EQ(read_file(plain), "new");
}

}  // namespace
