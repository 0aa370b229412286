// The display-less start-up linked without any Motif, Xt or display code: the
// state reset, the bindings and the journal-only history.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport.h"
#include "tm_shell.h"

namespace {

// Plants stale values in the global tm_vext, runs the start-up and checks what it cleared, then
// drives key bindings and file listings whose text lands in a journal the test opened itself. The
// journal is closed before it is read back, and its prefix, two excerpts and its line count are
// compared.
tm_string_record_t rec(const char* s) {
  tm_string_record_t r;
  tm_copy_const(s, &r);
  return r;
}

TEST(NoGraph, ResetBindingsAndJournal) {
  testsupport::TempDir dir("tm-nograph");
  const std::string path = dir.file("current_session");
  tm_copy_const(path.c_str(), &tm_vext.cursessname);
  tm_vext.cursessfile = fopen(path.c_str(), "w");
  ASSERT_NE(tm_vext.cursessfile, nullptr);
  // Each field from here to the start-up call gets a non-default value, so one that the reset
  // skips shows in the checks below.
  tm_vext.action_f[0] = rec("stale");
  tm_vext.transcript_state = true;
  tm_vext.color_obj_selected = 5;
  tm_vext.open_obj_id = 7;
  tm_vext.cur_obj_level = 3;
  tm_vext.previous_obj_atlevel0[1] = 9;
  tm_vext.pick_ap_size = {500, 500};
  tm_vext.picked_obj_id = 12;
  tm_vext.pick_ap_bounds = {1, 2, 3, 4};
  tm_init_nograph(status);
  EXPECT_EQ(tm_vext.open_obj_id, 0);
  EXPECT_EQ(tm_vext.cur_obj_level, 0);
  EXPECT_EQ(tm_vext.previous_obj_atlevel0[1], 0);
  EXPECT_EQ(tm_vext.pick_ap_size.x, 0);
  EXPECT_EQ(tm_vext.picked_obj_id, 0);
  EXPECT_EQ(tm_vext.pick_ap_bounds.xmax, 0);
  EXPECT_TRUE(tm_vext.init_done);
  EXPECT_EQ(tm_vext.action_f[0].len, 0);
  EXPECT_FALSE(tm_vext.transcript_state);
  // The selected colour goes back to 2, not to zero.
  EXPECT_EQ(tm_vext.color_obj_selected, 2);
  EXPECT_EQ(tm_vext.bitmap_size.xmax, 0);

  tm_string_record_t name = rec("f2");
  tm_string_record_t action = rec("SAVe");
  bool ok = false;
  tm_set_key_action(&name, &action, &ok);
  ASSERT_TRUE(ok);
  tm_status_key_all();

  // A text file shown line by line; the journal itself and a directory are
  // refused.
  testsupport::write_file(dir.file("help"), "one\n\ntwo");
  tm_string_record_t help = rec(dir.file("help").c_str());
  tm_display_file_invplist(&help, &ok);
  EXPECT_TRUE(ok);
  testsupport::write_file(dir.file("empty"), "");
  tm_string_record_t empty = rec(dir.file("empty").c_str());
  tm_display_file_invplist(&empty, &ok);
  EXPECT_TRUE(ok);
  tm_string_record_t self = rec(path.c_str());
  tm_display_file_invplist(&self, &ok);
  EXPECT_FALSE(ok);
  tm_string_record_t folder = rec(dir.path().c_str());
  tm_display_file_invplist(&folder, &ok);
  EXPECT_FALSE(ok);
  // Closing flushes the buffered stream; reading the file earlier could miss its last lines.
  fclose(tm_vext.cursessfile);
  tm_vext.cursessfile = nullptr;

  const std::string j = testsupport::read_file(path);
  // With start position 0, rfind can match only at the beginning, so this is a prefix check.
  EXPECT_EQ(j.rfind("# \n# button 1 : \n#   \"b1\"  (down) : '' \n", 0), 0u) << j;
  EXPECT_NE(j.find("\n# key f2 : \n#  \"f2\"  : 'SAVe' \n#  \"f2u\"  : '' \n"), std::string::npos);
  EXPECT_NE(j.find("\n# \"cntl_z\" : '' \n# \"one\" \n# \"\" \n# \"two\" \n"), std::string::npos);
  // 1 + 3 * 4 button lines, 12 * 9 key lines, 1 + 13 control lines, 3 file lines.
  size_t lines = 0;
  for (char c : j) lines += c == '\n';
  // The sum is 138. The three file lines come from help, whose blank line counts too; the empty
  // file and the two refused paths add none.
  EXPECT_EQ(lines, 1u + 12u + 108u + 14u + 3u);
}

}  // namespace
