// Platform glue: delays, raw descriptors, bit operations, procedures by name,
// key lookup, environment, the file opener, the argument store and the
// install root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/time.h>
#include <sys/types.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tm_records.h"

// Delays (at most 30000 ms, otherwise the process ends with status 1).
void xdelayms(int delayms);
void xdelayms2(int delayms);
void xtimems(struct timeval* first);
INTEGER32 xdiftimems(const struct timeval* first);

// Raw descriptors.
int xfopen(const char* fpath, int oflag, int omode);
int xfclose(int fildes);
ssize_t xfread(int filedes, void* buf, size_t nbytes);
ssize_t xfwrite(int filedes, const void* buf, size_t nbytes);

// Bit operations.
INTEGER32 xpand(INTEGER32 a, INTEGER32 b);
INTEGER32 xpandinv(INTEGER32 a, INTEGER32 b);
INTEGER32 xpor(INTEGER32 a, INTEGER32 b);

// Procedures. A procedure that commands call by name takes the argument
// count and the argument records that follow one another.
typedef void (*tm_proc_t)();
typedef void (*tm_procarg_t)(INTEGER16* nbarg, tm_string_record_t* proarg);

void* xintadd(int* address);
void* xprocaddr(tm_proc_t proc);
void* xanyint(void* address);
int xprocexe(tm_proc_t proadd);
int xprocargexe(uintptr_t entry, INTEGER16* nbarg, tm_string_record_t* proarg);

// The table of named procedures: each program registers the procedures that
// its commands may call by name; xm_get_extid_offset answers from it (the
// filename is only measured), 0 when the name is not registered.
void tm_register_procedure(const char* name, tm_procarg_t proc);
uintptr_t xm_get_extid_offset(const char* filename, const char* symbname);

// Key lookup with the simplified modifier state (4 Control, 1 Shift, 8 Mod1).
int xlookupstring(XKeyEvent* event, char* buffer, int nbytes, uint32_t* keysymb,
                  XComposeStatus* status);

// Environment lookup (the name is cut in place to 98 characters when longer).
char* xgetenv(char* str);
int xgetspucode(uint32_t code, char* str);

// The file opener, with "$VELUMORA" expansion. rorw is 'r', 'R', 'w' or 'W'.
// A stream opened for writing writes a new file under a temporary name beside
// the path (never through a symbolic link, which is refused with a message);
// it must be ended by tm_pclose_file, which puts the new file in place. A
// pipe, a device, a directory or a write-protected file at the path is
// refused with a line naming it; a character device is written in place
// when the user named it (device_named: the path is the user's word whole).
// A stream opened for reading is never waited on: a pipe, a device or a
// directory at the path is refused (open_ok false, no line; the caller
// tells it), as toolkit::input::open_input refuses them.
void tm_popen_file(const tm_string_record_t* pathin, char rorw, bool rdoly, FILE** fid,
                   bool* open_ok, bool device_named = false);
// Why the last tm_popen_file or tm_popen_filei could not open its file: an
// error number (ENOENT for a missing file, EMFILE, EACCES, ENAMETOOLONG for a
// path the opener does not take, and the refusals of toolkit::input: EISDIR,
// ESPIPE, ENODEV), told by toolkit::input::why; 0 after an open that
// succeeded.
int tm_popen_error();
// Ends a stream of tm_popen_file. For one opened for writing: true when every
// write, the flush and the close succeeded and the file is now in place;
// false otherwise, the file it would have replaced being left as it was.
bool tm_pclose_file(FILE* fid);
void tm_popen_filei(const tm_string_record_t* pathin, char rorw, bool rdoly, int* fid,
                    bool* open_ok);
constexpr int tm_max_path_len = 192;  // longest path the file opener accepts

// The argument store. Every argument is stored whole: a count outside 2 to
// 40, an argument over 198 characters or one holding a control character
// (a byte below 32, or 127) ends the process with status 1 and a line
// naming it (tm_arg_refusal). Bytes of 128 and more (a UTF-8 name) are kept.
void tm_store_arg(int argc, const char* const argv[]);
// Whether the arguments can be stored whole: empty when they can, else the
// line that refuses them (" !!! invalid usage  : ...").
std::string tm_arg_refusal(int argc, const char* const argv[]);
// The number (the program name being 1) of the first argument that holds a
// control character (a byte below 32, or 127); 0 when none does.
int tm_arg_with_control(int argc, const char* const argv[]);
// The number of the first argument from number `from` on that holds a byte
// past 126 (not ASCII); 0 when none does. The arguments that enter the
// command language (a command file and its $ARG values) must be ASCII: its
// cleaning would turn such a byte into a blank, another name.
int tm_arg_non_ascii(int argc, const char* const argv[], int from);
void tm_get_arg(INTEGER16 arg_n0, tm_string_record_t* arg_str, STATUS_T* status);

// The install root: $VELUMORA when set and not empty, else the default.
void tm_get_velumora(tm_string_record_t* path);
constexpr const char* tm_velumora_default = "/users/velumora";

namespace toolkit::platform {

// Whether tm_get_velumora gives the install root whole: false when
// $VELUMORA is longer than the 99 characters it takes. A root cut there
// names another directory, so a path built on it is refused, never used.
bool install_root_whole();

// Replaces a leading "$VELUMORA" of `path`, in any case, by the install root,
// as the file opener does. False, `path` left as it is, when the path begins
// so and the install root is not whole.
bool expand_install_root(std::string* path);

}  // namespace toolkit::platform

INTEGER32 tm_minr(INTEGER32 a, INTEGER32 b);
INTEGER32 tm_maxr(INTEGER32 a, INTEGER32 b);
INTEGER32 tm_mini32(INTEGER32 a, INTEGER32 b);
INTEGER32 tm_maxi32(INTEGER32 a, INTEGER32 b);
INTEGER16 tm_mini16(INTEGER16 a, INTEGER16 b);
INTEGER16 tm_maxi16(INTEGER16 a, INTEGER16 b);
