// Platform glue: delays, raw descriptors, bit operations, procedures by name,
// key lookup, environment, the file opener, the argument store and the
// install root.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <X11/keysym.h>

#include "tm_vext.h"
#include "tm_status.h"
#include "tm_strings.h"
#include "tm_platform.h"
#include "tm_output.h"
#include "tm_input.h"

namespace {

constexpr int max_delay_ms = 30000;

void check_delay(int delayms) {
  if (delayms > max_delay_ms) {
    printf(" !! Error in xdelayms : TOO long : delayms = %d    \n", delayms);
    exit(1);
  }
}

}  // namespace

void xdelayms(int delayms) {
  check_delay(delayms);
  if (delayms <= 0) return;
  struct timespec req;
  req.tv_sec = delayms / 1000;
  req.tv_nsec = static_cast<long>(delayms % 1000) * 1000000L;
  struct timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

void xdelayms2(int delayms) {
  check_delay(delayms);
  if (delayms <= 0) return;
  usleep(static_cast<useconds_t>(delayms) * 1000u);
}

void xtimems(struct timeval* first) {
  gettimeofday(first, nullptr);
}

INTEGER32 xdiftimems(const struct timeval* first) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<INTEGER32>((now.tv_sec - first->tv_sec) * 1000 +
                                (now.tv_usec - first->tv_usec) / 1000);
}

int xfopen(const char* fpath, int oflag, int omode) {
  // A descriptor opened for writing is an output: never blocked on, never
  // written through a link or over a protection.
  if ((oflag & O_ACCMODE) != O_RDONLY)
    return toolkit::output::open_output(fpath, oflag, static_cast<mode_t>(omode));
  return open(fpath, oflag, static_cast<mode_t>(omode));
}
int xfclose(int fildes) {
  return close(fildes);
}
ssize_t xfread(int filedes, void* buf, size_t nbytes) {
  return read(filedes, buf, nbytes);
}
ssize_t xfwrite(int filedes, const void* buf, size_t nbytes) {
  return write(filedes, buf, nbytes);
}

INTEGER32 xpand(INTEGER32 a, INTEGER32 b) {
  return a & b;
}
INTEGER32 xpandinv(INTEGER32 a, INTEGER32 b) {
  return a & ~b;
}
INTEGER32 xpor(INTEGER32 a, INTEGER32 b) {
  return a | b;
}

void* xintadd(int* address) {
  return address;
}
void* xprocaddr(tm_proc_t proc) {
  return reinterpret_cast<void*>(proc);
}
void* xanyint(void* address) {
  return address;
}

int xprocexe(tm_proc_t proadd) {
  proadd();
  return 0;
}

int xprocargexe(uintptr_t entry, INTEGER16* nbarg, tm_string_record_t* proarg) {
  reinterpret_cast<tm_procarg_t>(entry)(nbarg, proarg);
  return 0;
}

namespace {

std::map<std::string, tm_procarg_t>& procedures() {
  static std::map<std::string, tm_procarg_t> table;
  return table;
}

// Measures a name as xstrlen does, with the caller's message for long names.
void measure_name(const char* name, const char* message) {
  int n = 0;
  while (n < 99 && name[n] != '\0') ++n;
  if (n == 99 && name[99] != '\0') printf(message, 99, name);
}

}  // namespace

void tm_register_procedure(const char* name, tm_procarg_t proc) {
  procedures()[name] = proc;
}

uintptr_t xm_get_extid_offset(const char* filename, const char* symbname) {
  if (filename != nullptr)
    measure_name(filename, " !!! Error in tm_getextid_offset(c) : len= %d  '%s'  \n");
  if (symbname == nullptr) return 0;
  measure_name(symbname, " !!! Error in xstrlen(c) : len= %d  '%s'  \n");
  auto it = procedures().find(symbname);
  return it == procedures().end() ? 0 : reinterpret_cast<uintptr_t>(it->second);
}

int xlookupstring(XKeyEvent* event, char* buffer, int nbytes, uint32_t* keysymb,
                  XComposeStatus* compose) {
  (void)compose;
  unsigned int state;
  if (event->state & ControlMask)
    state = ControlMask;
  else if (event->state & (ShiftMask | LockMask))
    state = ShiftMask;
  else if (event->state & (Mod1Mask | Mod3Mask))
    state = Mod1Mask;
  else
    state = 0;

  KeySym sym = XLookupKeysym(event, 0) & 0xFFFF;
  if (sym == 0) sym = XLookupKeysym(event, 1) & 0xFFFF;
  if (sym == 0) sym = XLookupKeysym(event, 2) & 0xFFFF;

  int count = 0;
  if (sym == 0 || sym < XK_F1 || sym > XK_F12) {
    KeySym found = 0;
    count = XLookupString(event, buffer, nbytes, &found, nullptr);
    sym = found;
  }
  event->state = state;
  *keysymb = static_cast<uint32_t>(sym & 0xFFFF);
  return count;
}

char* xgetenv(char* str) {
  int n = 0;
  while (n < 99 && str[n] != '\0') ++n;
  if (n == 99 && str[99] != '\0') {
    printf(" !!! Error in xgetenv (c) : len+max = %d  %d  '%s' \n", 99, 99, str);
    str[98] = '\0';
  }
  return getenv(str);
}

int xgetspucode(uint32_t code, char* str) {
  memset(str, 0, 20);
  snprintf(str, 20, "%x", code);
  return 0;
}

void tm_get_velumora(tm_string_record_t* path) {
  const char* v = getenv("VELUMORA");
  if (v == nullptr || *v == '\0') {
    tm_copy_const(tm_velumora_default, path);
    return;
  }
  // A control character makes the root no string record; the copy below
  // takes the fatal path on it. The line before names the variable, which
  // the fatal path's own lines do not.
  if (const int at = tm_first_control_char(v, xstrlen(v)); at > 0) {
    const unsigned char u = static_cast<unsigned char>(v[at - 1]);
    printf(" !!! install root VELUMORA holds a control character (code %d at character %d) \n", u,
           at);
    tm_debug(" !!! install root VELUMORA holds a control character (code %d at character %d) \n", u,
             at);
  }
  tm_copy_const(v, path);
}

bool toolkit::platform::install_root_whole() {
  const char* env = getenv("VELUMORA");
  return env == nullptr || strlen(env) <= 99;
}

bool toolkit::platform::expand_install_root(std::string* path) {
  static const char prefix[] = "$VELUMORA";
  if (path->size() < 9) return true;
  for (size_t i = 0; i < 9; ++i)
    if (tm_upper_case((*path)[i]) != prefix[i]) return true;
  if (!install_root_whole()) return false;
  tm_string_record_t root;
  tm_get_velumora(&root);
  *path = std::string(root.char_, static_cast<size_t>(root.len)) + path->substr(9);
  return true;
}

namespace {

// Why the last open of tm_popen_file or tm_popen_filei failed (an error
// number), 0 after one that succeeded.
int last_open_error = 0;

// The path of both openers: the record's length is checked (a negative or
// too long length is fatal), its text copied, and a leading "$VELUMORA" (any
// case) replaced by the install root. A path that would exceed the opener's
// limit, or an install root the record would cut, is refused (false), never
// cut.
bool expand_path(const tm_string_record_t* pathin, std::string* path) {
  tm_check_string(pathin);
  path->assign(pathin->char_, static_cast<size_t>(pathin->len));
  if (!toolkit::platform::expand_install_root(path)) {
    tm_debug("!!! ( tm_popen_file ) install root too long : %d characters\n",
             static_cast<int>(strlen(getenv("VELUMORA"))));
    return false;
  }
  if (path->size() > static_cast<size_t>(tm_max_path_len)) {
    tm_debug("!!! ( tm_popen_file ) path too long (%d > %d) : \"%.*s\" \n",
             static_cast<int>(path->size()), tm_max_path_len, tm_max_path_len, path->c_str());
    return false;
  }
  return true;
}

}  // namespace

void tm_popen_file(const tm_string_record_t* pathin, char rorw, bool rdoly, FILE** fid,
                   bool* open_ok, bool device_named) {
  *open_ok = false;
  last_open_error = ENAMETOOLONG;
  std::string path;
  if (!expand_path(pathin, &path)) return;
  last_open_error = 0;

  if (rorw == 'w' || rorw == 'W') {
    // A file written for the user takes the place of the one it replaces
    // only once complete (tm_pclose_file); a symbolic link is never written
    // through. With rdoly the file must exist already.
    if (rdoly) {
      // Only looked at: a pipe there is never waited on.
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        last_open_error = errno;
        return;
      }
      close(fd);
    }
    std::string why;
    toolkit::output::ReplaceOptions how;
    how.device_named = device_named;
    // A file the opener creates gets read and write for its owner and group.
    how.create_mode = 0660;
    const int refused = toolkit::output::output_refusal(path, device_named);
    *fid = toolkit::output::begin(path, &why, {}, how);
    if (*fid == nullptr) {
      last_open_error = refused != 0 ? refused : errno;
      tm_debug("!!! ( tm_popen_file ) impossible to write : \"%s\" : %s \n", path.c_str(),
               why.c_str());
      if (toolkit::output::is_symlink(path)) {
        printf("?? tm_popen_file : not written through a symbolic link :'%s' \n", path.c_str());
      } else if (refused != 0) {
        // A pipe, a device, a directory or a protected file: never waited
        // on nor replaced.
        if (rdoly)
          printf("?? tm_popen_file : impossible to open file_name :'%s' (for W) \n", path.c_str());
        printf("?? tm_popen_file : not written : '%s' %s \n", path.c_str(), why.c_str());
        if (rdoly) exit(1);
      } else if (rdoly) {
        // It could be read but not written in its place.
        printf("?? tm_popen_file : impossible to open file_name :'%s' (for W) \n", path.c_str());
        exit(1);
      }
      return;
    }
    tm_debug(" tm_popen_file  : end : for writing \n");
  } else if (rorw == 'r' || rorw == 'R') {
    // Without rdoly a missing file is created empty first. The file is
    // opened without waiting: a pipe, a device or a directory at the path is
    // refused (open_ok false), as is a file that cannot be opened; the
    // reason stays for tm_popen_error.
    if (!rdoly) {
      const int fd = open(path.c_str(), O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0660);
      if (fd >= 0) close(fd);
    }
    *fid = toolkit::input::open_input_stream(path);
    if (*fid == nullptr) {
      last_open_error = errno;
      return;
    }
    xdelayms(10);
    tm_debug(" tm_popen_file  : end : for reading \n");
  } else {
    tm_debug("!!! ( tm_popen_file ) rorw invalid  : \"%.*s\"  \"%c\"\n",
             static_cast<int>(path.size()), path.c_str(), rorw);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  *open_ok = true;
}

int tm_popen_error() {
  return last_open_error;
}

bool tm_pclose_file(FILE* fid) {
  if (fid == nullptr) return false;
  if (!toolkit::output::is_pending(fid)) return fclose(fid) == 0;
  std::string why;
  if (toolkit::output::commit(fid, &why)) return true;
  tm_debug("!!! ( tm_pclose_file ) file not written : %s \n", why.c_str());
  return false;
}

void tm_popen_filei(const tm_string_record_t* pathin, char rorw, bool rdoly, int* fid,
                    bool* open_ok) {
  tm_debug(
      " tm_popen_file(i)  : start : path : \"%.*s\"   \"%c\"  rdonly : %6s\n",
      pathin->len < 0 ? 0 : (pathin->len > tm_string_max_len ? tm_string_max_len : pathin->len),
      pathin->char_, rorw, rdoly ? "TRUE" : "FALSE");
  tm_check_string(pathin);
  *open_ok = false;
  *fid = -1;
  last_open_error = ENAMETOOLONG;
  std::string path;
  if (!expand_path(pathin, &path)) return;
  // A file written is never written through a symbolic link, on a pipe, a
  // device or over a protection; a file read is never waited on, and is a
  // regular file.
  *fid = rdoly ? toolkit::input::open_input(path)
               : toolkit::output::open_output(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  last_open_error = *fid < 0 ? errno : 0;
  if (*fid < 0) {
    tm_debug("!!! ( tm_popen_filei ) impossible to open file  : \"%.*s\" \n",
             static_cast<int>(path.size()), path.c_str());
    return;
  }
  *open_ok = true;
}

std::string tm_arg_refusal(int argc, const char* const argv[]) {
  char line[96];
  if (argc < 2 || argc > tm_max_args) {
    snprintf(line, sizeof line, " !!! invalid usage  : arg number : %2d\n", argc);
    return line;
  }
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    const size_t n = strnlen(a, tm_string_max_len);
    // Longer than 198 characters: refused, never stored empty nor cut.
    if (n == static_cast<size_t>(tm_string_max_len)) {
      snprintf(line, sizeof line, " !!! invalid usage  : arg %d longer than %d characters\n", i + 1,
               198);
      return line;
    }
  }
  // A control character would cut the argument into another name.
  if (const int bad = tm_arg_with_control(argc, argv); bad != 0) {
    snprintf(line, sizeof line, " !!! invalid usage  : arg %d holds a control character\n", bad);
    return line;
  }
  return {};
}

int tm_arg_non_ascii(int argc, const char* const argv[], int from) {
  for (int i = from - 1; i < argc; ++i)
    for (const char* p = argv[i]; *p != '\0'; ++p)
      if (static_cast<unsigned char>(*p) > 126) return i + 1;
  return 0;
}

int tm_arg_with_control(int argc, const char* const argv[]) {
  for (int i = 0; i < argc; ++i)
    if (tm_first_control_char(argv[i], static_cast<int>(strlen(argv[i]))) > 0) return i + 1;
  return 0;
}

void tm_store_arg(int argc, const char* const argv[]) {
  const std::string refusal = tm_arg_refusal(argc, argv);
  if (!refusal.empty()) {
    fputs(refusal.c_str(), stdout);
    fflush(stdout);
    exit(1);
  }
  tm_vext.nb_arg_comline = argc;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    const int n = static_cast<int>(strlen(a));
    tm_string_record_t& rec = tm_vext.argcomline[i];
    memcpy(rec.char_, a, static_cast<size_t>(n));
    rec.char_[n] = '\0';
    rec.len = n;
  }
}

void tm_get_arg(INTEGER16 arg_n0, tm_string_record_t* arg_str, STATUS_T* st) {
  if (arg_n0 < 1 || arg_n0 > tm_vext.nb_arg_comline) {
    arg_str->len = 0;
    arg_str->char_[0] = '\0';
    st->all = -1;
    return;
  }
  const tm_string_record_t& rec = tm_vext.argcomline[arg_n0 - 1];
  memcpy(arg_str->char_, rec.char_, static_cast<size_t>(rec.len));
  arg_str->char_[rec.len] = '\0';
  arg_str->len = rec.len;
  st->all = 0;
}

INTEGER32 tm_minr(INTEGER32 a, INTEGER32 b) {
  return a < b ? a : b;
}
INTEGER32 tm_maxr(INTEGER32 a, INTEGER32 b) {
  return a > b ? a : b;
}
INTEGER32 tm_mini32(INTEGER32 a, INTEGER32 b) {
  return a < b ? a : b;
}
INTEGER32 tm_maxi32(INTEGER32 a, INTEGER32 b) {
  return a > b ? a : b;
}
INTEGER16 tm_mini16(INTEGER16 a, INTEGER16 b) {
  return a < b ? a : b;
}
INTEGER16 tm_maxi16(INTEGER16 a, INTEGER16 b) {
  return a > b ? a : b;
}
