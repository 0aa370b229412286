// The fatal status path, the status check, tm_system and the calendar.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_test_util.h"

using testsupport::read_file;
using testsupport::TempDir;
using tmtest::fatal_lines;

namespace {

// Each body runs in a child process, so what it changes in tm_vext is lost to the test; results
// come back only through the two files, which die() reads into stdout_text and log_text.
class FatalPath : public ::testing::Test {
 protected:
  void SetUp() override { tmtest::reset_vext(); }

  // Runs `body` in a death test with standard output and the debug log sent
  // to files of the scratch directory; the process must end by SIGABRT.
  template <typename F>
  void die(F body) {
    // The paths are the same on every call and opened with "w", so after several calls in one test
    // the two texts describe the last one only.
    std::string out = dir.file("stdout");
    std::string log = dir.file("debug");
    // The exit codes 3 and 4 used in bodies are ordinary exits, so a failed setup fails the signal
    // check instead of passing for the expected abort. A body that returns fails it too. The empty
    // pattern accepts any standard error text.
    EXPECT_EXIT(
        {
          if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
          tm_vext.debugfile = fopen(log.c_str(), "w");
          body();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // abort() need not flush stdio, so the text is here only if the fatal path got it out of the
    // buffers first.
    stdout_text = read_file(out);
    log_text = read_file(log);
  }

  TempDir dir{"tm-fatal"};
  std::string stdout_text, log_text;
};

TEST_F(FatalPath, PrintsCodeAndRightAlignedName) {
  // Code 0 belongs in the table: a call of tm_set_status ends the process even for all_is_ok.
  struct Case {
    INTEGER16 code;
    const char* name;
  } cases[] = {{0, "all_is_ok"},
               {13, "current_file_invalid"},
               {43, "object_id_invalid"},
               {69, "invalid_string"},
               {84, "name_length_invalid"}};
  for (const Case& c : cases) {
    die([&] {
      STATUS_T st{};
      tm_set_status(c.code, &st);
    });
    EXPECT_EQ(stdout_text, fatal_lines(c.code, c.name)) << c.code;
  }
  // Pins the helper's own layout to a literal, since the loop above compares only against what
  // fatal_lines builds.
  EXPECT_EQ(fatal_lines(69, "invalid_string"),
            " ?? error in tm_package  code : 69\n ?? error  :                 invalid_string\n");
}

TEST(StatusTable, HasEightyFiveNamesOfAtMostForty) {
  // Names are found by index, so samples at both ends and in between show an inserted or dropped
  // entry, which would shift the codes after it.
  EXPECT_STREQ(error_array[0], "all_is_ok");
  EXPECT_STREQ(error_array[19], "file_data_invalid");
  EXPECT_STREQ(error_array[37], "coordonate_conversion_overflow");
  EXPECT_STREQ(error_array[84], "name_length_invalid");
  for (int i = 0; i < tm_error_count; ++i) {
    EXPECT_GT(strlen(error_array[i]), 0u) << i;
    EXPECT_LE(strlen(error_array[i]), 40u) << i;
  }
}

// An error or warning count stops at the largest value it holds: a count of
// 32767 raised by one, or by many, stays 32767, never negative or zero.
TEST(Counts, StopAtTheLargestValueInsteadOfWrapping) {
  struct Case {
    INTEGER16 from;
    INTEGER32 by;
    INTEGER16 to;
  };
  // 32000 + 800 would be 32800 and stops at 32767; a negative amount leaves the count alone, so 5
  // with -3 stays 5. The INT32_MAX row would overflow a plain 32-bit sum.
  const Case cases[] = {
      {0, 1, 1}, {41, 1, 42}, {32766, 1, 32767},     {32767, 1, 32767},     {32000, 800, 32767},
      {5, 0, 5}, {5, -3, 5},  {1, INT32_MAX, 32767}, {32767, 32767, 32767},
  };
  for (const Case& c : cases) {
    INTEGER16 count = c.from;
    tm_count_add(&count, c.by);
    EXPECT_EQ(count, c.to) << c.from << " + " << c.by;
  }
  INTEGER16 count = 0;
  for (int k = 0; k < 40000; ++k) tm_count_add(&count);
  EXPECT_EQ(count, 32767);
}

TEST(StatusCheck, ZeroReturnsSilently) {
  tmtest::reset_vext();
  TempDir dir("tm-check");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  STATUS_T st{};
  tm_check(&st);
  // Closing flushes the stream, so an empty file means nothing was written, not that text is still
  // buffered.
  fclose(tm_vext.debugfile);
  // tm_vext is global and outlives this test; a later write must not find the closed stream.
  tm_vext.debugfile = nullptr;
  EXPECT_EQ(read_file(dir.file("debug")), "");
}

TEST_F(FatalPath, CheckOfAFailureLogsTheValueAndRaisesThirteen) {
  // Any nonzero value fails, negative ones included, and is logged in signed decimal: 0x06050045
  // appears as 100991045. The code raised is 13 whatever the value.
  for (INTEGER32 value : {-5, 1, 0x06050045}) {
    die([&] {
      STATUS_T st{};
      st.all = value;
      tm_check(&st);
    });
    EXPECT_EQ(stdout_text, fatal_lines(13, "current_file_invalid"));
    EXPECT_EQ(log_text,
              " tm_check :  status.all <> tm_operation_ok : " + std::to_string(value) + "\n");
  }
}

TEST_F(FatalPath, CheckPtrOutsideItsRange) {
  die([] {
    tm_vext.admin = 100;
    tm_vext.admax = 200;
    // Both bounds are inclusive: 100 and 200 return, and only 201 is fatal. Had either bound been
    // refused, the log would name it instead of 201.
    tm_check_ptr(100);
    tm_check_ptr(200);
    tm_check_ptr(201);
  });
  EXPECT_EQ(stdout_text, fatal_lines(19, "file_data_invalid"));
  EXPECT_EQ(log_text,
            " !! error in tm_check_ptr : ptr : 201\n !! admin , admax  :        100       200\n");
}

TEST_F(FatalPath, ClosesTheStreamsOfSlotsWithAVersion) {
  std::string kept = dir.file("kept"), lost = dir.file("lost");
  die([&] {
    FILE* a = fopen(kept.c_str(), "w");
    FILE* b = fopen(lost.c_str(), "w");
    // With a full 4096-byte buffer the eight characters stay in memory until the stream is flushed
    // or closed, so the file contents show which stream was closed.
    setvbuf(a, nullptr, _IOFBF, 4096);
    setvbuf(b, nullptr, _IOFBF, 4096);
    fputs("slot one", a);
    fputs("slot two", b);
    tm_vext.num_file_open = 2;
    tm_vext.filear[0].version_found = true;
    tm_vext.filear[0].file_io_id = a;
    tm_vext.filear[1].version_found = false;
    tm_vext.filear[1].file_io_id = b;
    tm_set_status(16, status);
  });
  EXPECT_EQ(read_file(kept), "slot one");  // closed, hence flushed
  EXPECT_EQ(read_file(lost), "");          // left alone
}

TEST_F(FatalPath, ClosesTheDisplay) {
  testsupport::Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  die([&] {
    tm_vext.dpy = XOpenDisplay(x.display().c_str());
    if (tm_vext.dpy == nullptr) _exit(4);
    tm_vext.init_done = true;
    tm_set_status(21, status);
  });
  EXPECT_EQ(stdout_text, fatal_lines(21, "error_in_event_wait"));
}

// The save-context command, through a stand-in that records its arguments.
class SaveContext : public FatalPath {
 protected:
  void SetUp() override {
    FatalPath::SetUp();
    // The environment is set in the parent and inherited by the child that die() starts. standin
    // is already filled, as member initializers run before SetUp.
    setenv("VELUMORA_SAVE_CONTEXT", standin.c_str(), 1);
    setenv("SAVE_CONTEXT_LOG", dir.file("args").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so it is cleared for the tests that follow.
    unsetenv("VELUMORA_SAVE_CONTEXT");
    unsetenv("SAVE_CONTEXT_LOG");
  }
  void fatal_with(const std::string& design_dir, bool after_start_up) {
    die([&] {
      // The design directory is the first argument after the program name; the fatal path takes it
      // from the stored arguments.
      const char* argv[] = {"kolv", design_dir.c_str(), "cmdfile"};
      tm_store_arg(3, argv);
      tm_vext.all_init_done = after_start_up;
      tm_set_status(43, status);
    });
  }
  std::string standin = testsupport::fixture_bin_dir() + "/save_context_standin";
};

TEST_F(SaveContext, RunsOnceWithTheDirectoryUnchanged) {
  // Blanks, quotes, $, backquotes and wildcards would be split or expanded by a shell; the record
  // must show them byte for byte as one argument.
  const std::string design = "my sheet 'q' \"dq\" $HOME;ls|cat&`id`*?";
  fatal_with(design, true);
  EXPECT_EQ(read_file(dir.file("args")), "1\n[" + design + "]\n");
  EXPECT_EQ(log_text, " !! cmd_system : \"" + standin + " " + design + "\"\n");
  EXPECT_EQ(stdout_text, fatal_lines(43, "object_id_invalid"));
}

TEST_F(SaveContext, NotBeforeStartUpEndsNorForALongDirectory) {
  fatal_with("sheet_a", false);
  EXPECT_FALSE(testsupport::file_exists(dir.file("args")));
  EXPECT_EQ(log_text, "");

  // The limit lies between 163 characters, which still runs the command, and 164, which does not.
  fatal_with(std::string(163, 'd'), true);
  EXPECT_EQ(read_file(dir.file("args")), "1\n[" + std::string(163, 'd') + "]\n");

  // Removes the record of the previous call, which would otherwise make the last check fail.
  unlink(dir.file("args").c_str());
  fatal_with(std::string(164, 'd'), true);
  EXPECT_FALSE(testsupport::file_exists(dir.file("args")));
}

TEST_F(SaveContext, DefaultPathWhenTheSettingIsUnset) {
  unsetenv("VELUMORA_SAVE_CONTEXT");
  EXPECT_STREQ(tm_save_context_command(), "/users/velumora/bin/save_context");
  fatal_with("sheet_b", true);  // a missing command is ignored
  EXPECT_EQ(log_text, " !! cmd_system : \"/users/velumora/bin/save_context sheet_b\"\n");
}

TEST(TmSystem, StripsQuotesAndRefusesLongLines) {
  TempDir dir("tm-system");
  std::string out = dir.file("out");
  struct Case {
    std::string cmd;       // the record's text; OUT is replaced by the output path
    std::string expected;  // what the output file holds afterwards
  } cases[] = {
      {"echo plain > OUT", "plain\n"},
      {"'echo single > OUT'", "single\n"},
      {"\"echo double > OUT\"", "double\n"},
      {"'echo cut > OUT;", "cut\n"},  // the last character goes, whatever it is
      {"\"x", ""},                    // an empty command line
  };
  for (const Case& c : cases) {
    // Without this a command that does nothing would be judged by the previous case's output.
    unlink(out.c_str());
    std::string cmd = c.cmd;
    size_t at = cmd.find("OUT");
    if (at != std::string::npos) cmd.replace(at, 3, out);
    tm_string_record_t r = tmtest::rec(cmd);
    tm_system(&r);
    EXPECT_EQ(read_file(out), c.expected) << c.cmd;
  }
  // 199 characters: nothing runs.
  unlink(out.c_str());
  // The # starts a shell comment, so the padding would be harmless if the line ran; a missing file
  // therefore shows that the length alone stopped it. The text must be shorter than 199 before
  // padding, as the subtraction is unsigned.
  std::string cmd = "echo x > " + out + " #";
  cmd.append(199 - cmd.size(), 'z');
  tm_string_record_t r = tmtest::rec(cmd);
  tm_system(&r);
  EXPECT_FALSE(testsupport::file_exists(out));
}

TEST_F(FatalPath, TmSystemRefusesAControlCharacter) {
  die([] {
    tm_string_record_t r = tmtest::rec("echo a\tb");
    tm_system(&r);
  });
  EXPECT_EQ(stdout_text, fatal_lines(69, "invalid_string"));
}

TEST(Calendar, ListedInstants) {
  // Seconds count from the start of 1970: 63072000 is 730 days of 86400, hence 1 January 1972.
  // 94694399 is one second before 1973 and gives 23:59, the odd seconds being dropped.
  struct Case {
    int64_t seconds;
    int day, month, year, hour, minute;
  } cases[] = {
      {63072000, 1, 1, 1972, 0, 0},     {194445000, 29, 2, 1976, 12, 30},
      {94694400, 1, 1, 1973, 0, 0},     {189302340, 31, 12, 1975, 23, 59},
      {951782400, 29, 2, 2000, 0, 0},   {4102444740, 31, 12, 2099, 23, 59},
      {94694399, 31, 12, 1972, 23, 59},
  };
  for (const Case& c : cases) {
    INTEGER16 d, m, y, h, mi;
    tm_date_of_seconds(c.seconds, &d, &m, &y, &h, &mi);
    EXPECT_EQ(d, c.day) << c.seconds;
    EXPECT_EQ(m, c.month) << c.seconds;
    EXPECT_EQ(y, c.year) << c.seconds;
    EXPECT_EQ(h, c.hour) << c.seconds;
    EXPECT_EQ(mi, c.minute) << c.seconds;
  }
}

TEST(Calendar, AgreesWithTheSystemFrom1972To2099) {
  // The step of three days, one hour and seven seconds moves the hour and minute along with the
  // date. The end, the first instant of 2100, is excluded. ASSERT stops at the first mismatch
  // among some 15000 instants.
  for (int64_t s = 63072000; s < 4102444800; s += 86400 * 3 + 3607) {
    time_t t = static_cast<time_t>(s);
    struct tm g;
    gmtime_r(&t, &g);
    INTEGER16 d, m, y, h, mi;
    tm_date_of_seconds(s, &d, &m, &y, &h, &mi);
    ASSERT_EQ(d, g.tm_mday) << s;
    ASSERT_EQ(m, g.tm_mon + 1) << s;
    ASSERT_EQ(y, g.tm_year + 1900) << s;
    ASSERT_EQ(h, g.tm_hour) << s;
    ASSERT_EQ(mi, g.tm_min) << s;
  }
  INTEGER16 d, m, y, h, mi;
  tm_get_date(&d, &m, &y, &h, &mi);
  EXPECT_GE(y, 2024);
}

TEST(DebugTest, LinesAreLaidOutInTheirColumns) {
  tmtest::reset_vext();
  TempDir dir("tm-sizes");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  tm_debug_size_record("tm_object_gene_rec_t", 24);
  tm_debug_test();
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  std::string log = read_file(dir.file("debug"));
  // Without a newline, find gives npos, npos + 1 wraps to 0 and the empty prefix fails the
  // comparison.
  EXPECT_EQ(log.substr(0, log.find('\n') + 1), " tm_object_gene_rec_t            : 24    0   \n");
  // The three literals join into one string, so these lines must follow each other directly and in
  // this order.
  EXPECT_NE(log.find("INTEGER16                        : 2 \n"
                     "char                             : 1 \n"
                     "float                            : 4 \n"),
            std::string::npos);
  EXPECT_NE(log.find("tm_boundsreal_t                  : 16 \n"), std::string::npos);
}

}  // namespace
