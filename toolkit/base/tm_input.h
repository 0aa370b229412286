// Files read by the programs: design, link and data files, command files,
// key-binding and menu files, help texts, control files, flat design files,
// saved states, Verilog-A sources and derivative files. An input is opened
// without ever waiting: a named pipe, a socket, a device or a directory at
// an input's name is refused, not read (a pipe would block the open itself,
// a device such as /dev/zero would never end), save a character device the
// user named where a program takes one. A failed open keeps the system's
// reason, so that the line that tells it can say why ("Too many open
// files", "Permission denied").
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace toolkit::input {

// Whether what `sb` describes may be read as an input: 0 when it may (a
// regular file, or a character device when `device_named`), else the error
// number whose why() text says what is there: EISDIR ("is a directory"),
// ESPIPE ("is a named pipe"), ENODEV ("is not a regular file": a socket, a
// block device, a device not named by the user).
int input_refusal(const struct stat& sb, bool device_named = false);

// Opens `path` for reading (symbolic links followed), never blocking: what
// input_refusal refuses is not read, neither at the name before the open
// nor in what the open reached. A descriptor in blocking mode, closed on
// exec; or -1 with errno set: the open's own error (ENOENT, EACCES, EMFILE,
// ENFILE, ...) or the refusal's.
int open_input(const std::string& path, bool device_named = false);

// The same as a stream for reading ("r"); nullptr with errno set.
FILE* open_input_stream(const std::string& path, bool device_named = false);

// Whether `path` could be opened as an input now: 0, or the error number
// open_input would set. The file is opened and closed again, nothing read.
int probe_input(const std::string& path, bool device_named = false);

// Whether a failure `err` of the routines above (or of the file opener,
// tm_popen_error) means that nothing stands at the name: it is missing, a
// directory on its path is missing or no directory, or the path names no
// file at all (too long to be taken). A file of the install root that is
// looked for only when it exists (a key-binding or menu file) is then
// passed over; any other failure is told.
bool names_nothing(int err);

// The text of a failure of the routines above: "is a directory", "is a
// named pipe", "is not a regular file" for the refusals, the system's text
// otherwise ("No such file or directory", "Too many open files").
std::string why(int err);

}  // namespace toolkit::input
