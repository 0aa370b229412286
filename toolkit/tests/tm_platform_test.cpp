// The argument store, the install root, the file openers, delays, named
// procedures and the key lookup.
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <X11/keysym.h>

#include "testsupport.h"
#include "tm_input.h"
#include "tm_mod0.h"
#include "tm_test_util.h"

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
using tmtest::rec;
using tmtest::text;

namespace {

// Stores the arguments in a child process, which must end on the usage path
// with status 1 and print `message`; or stores them here.
class ArgStore : public ::testing::Test {
 protected:
  void SetUp() override { tmtest::reset_vext(); }
  void expect_usage_exit(const std::vector<std::string>& args, const std::string& message) {
    std::string out = dir.file("out");
    EXPECT_EXIT(
        {
          if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
          std::vector<const char*> argv;
          for (const std::string& a : args) argv.push_back(a.c_str());
          tm_store_arg(static_cast<int>(argv.size()), argv.data());
          _exit(7);  // stored: not the usage path
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(out), message);
  }
  void store(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    tm_store_arg(static_cast<int>(argv.size()), argv.data());
  }
  TempDir dir{"tm-args"};
};

TEST_F(ArgStore, CountOutsideOneToThirtyNineIsTheUsagePath) {
  expect_usage_exit({"kolv"}, " !!! invalid usage  : arg number :  1\n");
  expect_usage_exit(std::vector<std::string>(40 + 1, "a"),
                    " !!! invalid usage  : arg number : 41\n");
  std::vector<std::string> forty(40, "a");
  store(forty);  // the program name and 39 arguments
  EXPECT_EQ(tm_vext.nb_arg_comline, 40);
}

// An argument is stored whole or refused, never cut: one over 198
// characters or holding a control character is refused; UTF-8 bytes stay.
TEST_F(ArgStore, ArgumentsAreStoredWholeOrRefused) {
  expect_usage_exit({"kolv", std::string(199, 'd')},
                    " !!! invalid usage  : arg 2 longer than 198 characters\n");
  expect_usage_exit({"kolv", "sheet", std::string(300, 'c')},
                    " !!! invalid usage  : arg 3 longer than 198 characters\n");
  expect_usage_exit({"kolv", "cut\there"},
                    " !!! invalid usage  : arg 2 holds a control character\n");
  expect_usage_exit({"kolv", "s", "x", "del\x7f"},
                    " !!! invalid usage  : arg 4 holds a control character\n");
  store({"kolv", std::string(198, 'd'), "caf\xc3\xa9", ""});
  EXPECT_EQ(text(tm_vext.argcomline[1]), std::string(198, 'd'));
  EXPECT_EQ(text(tm_vext.argcomline[2]), "caf\xc3\xa9");
  EXPECT_EQ(tm_vext.argcomline[3].len, 0);
}

TEST_F(ArgStore, GetArgByNumber) {
  store({"kolv", "/d/sheet1", "cmds"});
  tm_string_record_t r;
  STATUS_T st;
  tm_get_arg(2, &r, &st);
  EXPECT_EQ(st.all, 0);
  EXPECT_EQ(text(r), "/d/sheet1");
  EXPECT_EQ(r.char_[r.len], '\0');
  tm_get_arg(1, &r, &st);
  EXPECT_EQ(text(r), "kolv");
  for (INTEGER16 n : {0, 4, -1}) {
    r = rec("stale");
    tm_get_arg(n, &r, &st);
    EXPECT_EQ(st.all, -1) << n;
    EXPECT_EQ(r.len, 0) << n;
  }
}

class Opener : public ::testing::Test {
 protected:
  void SetUp() override {
    tmtest::reset_vext();
    unsetenv("VELUMORA");
  }
  void TearDown() override { unsetenv("VELUMORA"); }
  TempDir dir{"tm-open"};
};

TEST_F(Opener, InstallRoot) {
  tm_string_record_t r;
  tm_get_velumora(&r);
  EXPECT_EQ(text(r), "/users/velumora");
  setenv("VELUMORA", "", 1);
  tm_get_velumora(&r);
  EXPECT_EQ(text(r), "/users/velumora");
  setenv("VELUMORA", "/opt/x", 1);
  tm_get_velumora(&r);
  EXPECT_EQ(text(r), "/opt/x");
}

// An install root holding a control character (a tab, a newline, DEL) is
// no string record: the fatal path ends the process, after a line naming
// VELUMORA and where the character lies.
TEST_F(Opener, InstallRootWithAControlCharacterIsNamedBeforeTheFatalEnd) {
  struct Case {
    const char* value;
    const char* line;
  };
  const Case cases[] = {
      {"/opt/x\ty",
       " !!! install root VELUMORA holds a control character (code 9 at character 7) \n"},
      {"\n/opt",
       " !!! install root VELUMORA holds a control character (code 10 at character 1) \n"},
      {"/opt/\x7f",
       " !!! install root VELUMORA holds a control character (code 127 at character 6) \n"},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file("out");
    setenv("VELUMORA", c.value, 1);
    EXPECT_EXIT(
        {
          if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
          tm_string_record_t path = rec("$VELUMORA/kolv/init_menu");
          FILE* f;
          bool ok;
          tm_popen_file(&path, 'r', true, &f, &ok);
          _exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(read_file(out), c.line + tmtest::fatal_lines(69, "invalid_string")) << c.line;
  }
}

TEST_F(Opener, ExpandsTheInstallRootInAnyCase) {
  mkdir(dir.file("mkolv").c_str(), 0755);
  write_file(dir.file("mkolv/init_menu"), "menu text\n");
  setenv("VELUMORA", dir.path().c_str(), 1);
  for (const char* p : {"$velumora/mkolv/init_menu", "$VELUMORA/mkolv/init_menu"}) {
    tm_string_record_t path = rec(p);
    FILE* f = nullptr;
    bool ok = false;
    tm_popen_file(&path, 'r', true, &f, &ok);
    ASSERT_TRUE(ok) << p;
    char buf[64] = {};
    ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "menu text\n");
    fclose(f);
  }
}

TEST_F(Opener, MissingFiles) {
  tm_string_record_t path = rec(dir.file("missing"));
  FILE* f = nullptr;
  bool ok = true;
  tm_popen_file(&path, 'r', true, &f, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(file_exists(dir.file("missing")));

  tm_popen_file(&path, 'R', false, &f, &ok);  // created empty
  ASSERT_TRUE(ok);
  EXPECT_EQ(fgetc(f), EOF);
  fclose(f);
  EXPECT_TRUE(file_exists(dir.file("missing")));

  tm_popen_file(&path, 'W', false, &f, &ok);
  ASSERT_TRUE(ok);
  fputs("written", f);
  EXPECT_TRUE(tm_pclose_file(f));
  EXPECT_EQ(read_file(dir.file("missing")), "written");
}

TEST_F(Opener, PathsLongerThan192AreRefusedNotCut) {
  // A path of exactly 192 characters opens; one more character is refused and
  // the file named by its first 192 characters stays untouched.
  std::string base = dir.path() + "/";
  std::string p192 = base + std::string(192 - base.size(), 'p');
  std::string p193 = p192 + "q";
  FILE* f = nullptr;
  bool ok = false;
  tm_string_record_t r192 = rec(p192), r193 = rec(p193);
  // Names longer than 255 bytes in one component fail at the system; keep
  // the long part split over directories when needed.
  ASSERT_LE(192 - base.size(), 255u);
  tm_popen_file(&r192, 'w', false, &f, &ok);
  ASSERT_TRUE(ok);
  fputs("short", f);
  EXPECT_TRUE(tm_pclose_file(f));
  tm_popen_file(&r193, 'w', false, &f, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(read_file(p192), "short");
  EXPECT_FALSE(file_exists(p193));

  int fd = -5;
  tm_popen_filei(&r193, 'w', false, &fd, &ok);
  EXPECT_FALSE(ok);
  EXPECT_LT(fd, 0);

  // The expansion counts: a path that the install root makes longer than 192
  // characters is refused, one that stays within opens.
  std::string root = base + std::string(95 - base.size(), 'v');
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  setenv("VELUMORA", root.c_str(), 1);
  tm_string_record_t fits = rec("$VELUMORA/" + std::string(96, 'f'));
  tm_popen_file(&fits, 'w', false, &f, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(tm_pclose_file(f));
  EXPECT_TRUE(file_exists(root + "/" + std::string(96, 'f')));
  tm_string_record_t too_long = rec("$VELUMORA/" + std::string(97, 'f'));
  tm_popen_file(&too_long, 'w', false, &f, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(file_exists(root + "/" + std::string(97, 'f')));

  // An install root longer than a record takes is refused, never cut.
  std::string deep = root + "/" + std::string(10, 'w');
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  std::string cut = deep.substr(0, 99);  // what a cut root would name
  ASSERT_EQ(mkdir(cut.c_str(), 0755), 0);
  setenv("VELUMORA", deep.c_str(), 1);
  tm_string_record_t under_deep = rec("$VELUMORA/x");
  testing::internal::CaptureStdout();
  tm_popen_file(&under_deep, 'w', false, &f, &ok);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(file_exists(deep + "/x"));
  EXPECT_FALSE(file_exists(cut + "/x"));
}

TEST_F(Opener, StreamThatCannotOpenAfterTheProbeExitsNonZero) {
  // A directory passes the read-only probe and cannot be opened for writing.
  std::string out = dir.file("out");
  tm_string_record_t path = rec(dir.path());
  EXPECT_EXIT(
      {
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
        FILE* f;
        bool ok;
        tm_popen_file(&path, 'w', true, &f, &ok);
        _exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file(out), "?? tm_popen_file : impossible to open file_name :'" + dir.path() +
                                "' (for W) \n" + "?? tm_popen_file : not written : '" + dir.path() +
                                "' is a directory \n");
}

TEST_F(Opener, InvalidDirectionIsFatal) {
  std::string out = dir.file("out"), log = dir.file("debug");
  tm_string_record_t path = rec(dir.file("f"));
  EXPECT_EXIT(
      {
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
        tm_vext.debugfile = fopen(log.c_str(), "w");
        FILE* f;
        bool ok;
        tm_popen_file(&path, 'x', false, &f, &ok);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(read_file(log),
            "!!! ( tm_popen_file ) rorw invalid  : \"" + dir.file("f") + "\"  \"x\"\n");
  EXPECT_EQ(read_file(out), tmtest::fatal_lines(19, "file_data_invalid"));
}

TEST_F(Opener, RawDescriptors) {
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  tm_string_record_t path = rec(dir.file("raw"));
  int fd = -1;
  bool ok = false;
  tm_popen_filei(&path, 'w', false, &fd, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(xfwrite(fd, "abc", 3), 3);
  EXPECT_EQ(xfclose(fd), 0);
  tm_popen_filei(&path, 'r', true, &fd, &ok);
  ASSERT_TRUE(ok);
  char buf[4] = {};
  EXPECT_EQ(xfread(fd, buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  xfclose(fd);
  tm_string_record_t none = rec(dir.file("none"));
  tm_popen_filei(&none, 'r', true, &fd, &ok);
  EXPECT_FALSE(ok);
  // A symbolic link is not written through: its target stays.
  write_file(dir.file("target"), "kept");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  tm_string_record_t link = rec(dir.file("link"));
  tm_popen_filei(&link, 'w', false, &fd, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(read_file(dir.file("target")), "kept");
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  std::string log = read_file(dir.file("debug"));
  EXPECT_NE(log.find(" tm_popen_file(i)  : start : path : \"" + dir.file("raw") +
                     "\"   \"w\"  rdonly :  FALSE\n"),
            std::string::npos);
  EXPECT_NE(
      log.find("!!! ( tm_popen_filei ) impossible to open file  : \"" + dir.file("none") + "\" \n"),
      std::string::npos);
}

// What stands at an input's name: a regular file is read; a missing file, a
// directory, a named pipe (without a writer: its opening would wait for one),
// a device (/dev/zero never ends) and a socket are refused, each with its
// reason, by the opening of files read and by the file opener for reading
// and for a raw descriptor. Nothing waits: the test's time limit would
// catch a wait. A character device the user named is read.
TEST_F(Opener, InputsThatAreNoRegularFileAreRefusedWithTheirReason) {
  write_file(dir.file("plain"), "text\n");
  mkdir(dir.file("folder").c_str(), 0755);
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = dir.file("sock");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Case {
    std::string path;
    int err;  // 0: read
    const char* why;
  };
  const Case cases[] = {
      {dir.file("plain"), 0, ""},
      {dir.file("missing"), ENOENT, "No such file or directory"},
      {dir.file("folder"), EISDIR, "is a directory"},
      {dir.file("pipe"), ESPIPE, "is a named pipe"},
      {"/dev/zero", ENODEV, "is not a regular file"},
      {sock_path, ENODEV, "is not a regular file"},
  };
  for (const Case& c : cases) {
    errno = 0;
    const int fd = toolkit::input::open_input(c.path);
    EXPECT_EQ(fd < 0 ? errno : 0, c.err) << c.path;
    if (fd >= 0) {
      char buf[8] = {};
      EXPECT_EQ(read(fd, buf, 5), 5) << c.path;  // in blocking mode, whole
      close(fd);
    }
    EXPECT_EQ(toolkit::input::probe_input(c.path), c.err) << c.path;
    if (c.err != 0) {
      EXPECT_EQ(toolkit::input::why(c.err), c.why) << c.path;
    }
    FILE* f = toolkit::input::open_input_stream(c.path);
    EXPECT_EQ(f != nullptr, c.err == 0) << c.path;
    if (f != nullptr) fclose(f);

    tm_string_record_t path = rec(c.path);
    bool ok = false;
    f = nullptr;
    tm_popen_file(&path, 'r', true, &f, &ok);
    EXPECT_EQ(ok, c.err == 0) << c.path;
    EXPECT_EQ(tm_popen_error(), c.err) << c.path;
    if (f != nullptr) fclose(f);
    int raw = -1;
    tm_popen_filei(&path, 'r', true, &raw, &ok);
    EXPECT_EQ(ok, c.err == 0) << c.path;
    EXPECT_EQ(tm_popen_error(), c.err) << c.path;
    if (raw >= 0) close(raw);
  }
  close(sock);
  // A device the user named, where a program takes one, is read.
  const int fd = toolkit::input::open_input("/dev/zero", true);
  ASSERT_GE(fd, 0);
  char z = 1;
  EXPECT_EQ(read(fd, &z, 1), 1);
  EXPECT_EQ(z, 0);
  close(fd);
}

// With no descriptor left, the reason is the system's: "Too many open
// files", told as such, never as a missing file.
TEST_F(Opener, NoDescriptorLeftIsToldAsSuch) {
  write_file(dir.file("plain"), "text\n");
  EXPECT_EXIT(
      {
        std::vector<int> held;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
        tm_string_record_t path = rec(dir.file("plain"));
        FILE* f = nullptr;
        bool ok = true;
        tm_popen_file(&path, 'r', true, &f, &ok);
        const int err = tm_popen_error();
        for (int fd : held) close(fd);
        _exit(!ok && err == EMFILE && toolkit::input::why(err) == "Too many open files" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Delays, TooLongEndsTheProcess) {
  EXPECT_EXIT(xdelayms(30001), ::testing::ExitedWithCode(1),
              "");  // the message goes to the standard output
  EXPECT_EXIT(xdelayms2(30001), ::testing::ExitedWithCode(1), "");
  struct timeval t0;
  xtimems(&t0);
  xdelayms(20);
  xdelayms2(5);
  EXPECT_GE(xdiftimems(&t0), 20);
}

INTEGER16 seen_count = 0;
std::string seen_first;
void test_procedure(INTEGER16* nbarg, tm_string_record_t* proarg) {
  seen_count = *nbarg;
  seen_first = text(proarg[0]);
}

TEST(Procedures, RegisteredByName) {
  tm_register_procedure("dobin_test_proc", test_procedure);
  uintptr_t entry = xm_get_extid_offset("/path/of/kolv", "dobin_test_proc");
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(xm_get_extid_offset("/path/of/kolv", "dobin_unknown"), 0u);
  INTEGER16 n = 2;
  tm_string_record_t args[2] = {rec("first"), rec("second")};
  EXPECT_EQ(xprocargexe(entry, &n, args), 0);
  EXPECT_EQ(seen_count, 2);
  EXPECT_EQ(seen_first, "first");
}

TEST(Glue, BitsMinMaxAndCodes) {
  EXPECT_EQ(xpand(0x0f0f, 0x00ff), 0x000f);
  EXPECT_EQ(xpandinv(0x0f0f, 0x00ff), 0x0f00);
  EXPECT_EQ(xpor(0x0f00, 0x00f0), 0x0ff0);
  EXPECT_EQ(tm_minr(-3, 2), -3);
  EXPECT_EQ(tm_maxr(-3, 2), 2);
  EXPECT_EQ(tm_mini32(5, 4), 4);
  EXPECT_EQ(tm_maxi32(5, 4), 5);
  EXPECT_EQ(tm_mini16(-1, 1), -1);
  EXPECT_EQ(tm_maxi16(-1, 1), 1);
  char code[20];
  EXPECT_EQ(xgetspucode(0xDEADBEEFu, code), 0);
  EXPECT_STREQ(code, "deadbeef");
  setenv("TM_GLUE_TEST", "value", 1);
  char name[] = "TM_GLUE_TEST";
  EXPECT_STREQ(xgetenv(name), "value");
  unsetenv("TM_GLUE_TEST");
}

TEST(Keys, LookupReducesTheModifierState) {
  testsupport::Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  Display* dpy = XOpenDisplay(x.display().c_str());
  ASSERT_NE(dpy, nullptr);
  struct Case {
    KeySym key;
    unsigned int state;
    unsigned int reduced;
    uint32_t sym;
    std::string text;
  } cases[] = {
      {XK_F1, ShiftMask, ShiftMask, XK_F1, ""},
      {XK_F12, 0, 0, XK_F12, ""},
      {XK_a, ControlMask | ShiftMask, ControlMask, XK_A, "\x01"},
      {XK_a, 0, 0, XK_a, "a"},
      {XK_a, Mod1Mask, Mod1Mask, XK_a, "a"},
      {XK_Return, Mod2Mask, 0, XK_Return, "\r"},
  };
  for (const Case& c : cases) {
    XKeyEvent ev{};
    ev.type = KeyPress;
    ev.display = dpy;
    ev.keycode = XKeysymToKeycode(dpy, c.key);
    ev.state = c.state;
    char buf[16] = {};
    uint32_t sym = 0;
    int n = xlookupstring(&ev, buf, sizeof buf, &sym, nullptr);
    EXPECT_EQ(ev.state, c.reduced) << c.key;
    EXPECT_EQ(sym, c.sym) << c.key;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text) << c.key;
  }
  XCloseDisplay(dpy);
}

}  // namespace
