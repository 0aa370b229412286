// Files written for the user. A file that replaces another (a data file, a
// report, a netlist, a list or state file) is written under a temporary name
// beside its final one and renamed into place only once every write, the
// flush and the close have succeeded: a kill, a full disk or a failed write
// leaves the previous file whole. A fixed-name output that is written as it
// goes (a debug log, a journal) is opened without following a symbolic link.
//
// Every temporary name is the final name, the marker ".vlmtmp-" and six
// letters or digits; the cleanup of leftovers removes only such names. Every
// temporary file a process makes here is removed however the process ends:
// by exit, through the fatal path (discard_all), or by a hang-up, interrupt,
// quit, termination, broken-pipe, abort or resource-limit signal that it does
// not ignore.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace toolkit::output {

struct EndEntry;

// The marker every temporary name of ours carries after the final name.
inline constexpr std::string_view kTempMarker = ".vlmtmp-";

// The permission bits a file written in place of `replaced` gets: those of
// `replaced` when it is a file on disk, else those of `previous` (the file
// the new one follows, none when empty), else `fresh` less the umask, as
// creating the file in place would give.
mode_t mode_to_keep(const std::string& replaced, const std::string& previous = {},
                    mode_t fresh = 0666);

// Removes what an interrupted write of `path` left behind: the regular files
// of its directory named `path`'s name, the marker and six letters or
// digits, that no process is writing (a ReplacedFile locks its temporary
// file until it is renamed or removed). Nothing else is touched.
void remove_leftovers(const std::string& path);

// True when `path` itself is a symbolic link.
bool is_symlink(const std::string& path);

// Whether an output may be written at `path`: 0 when it may (nothing there,
// or a regular file that could be written in place), else the error number
// whose `why` text says what is there. An output is never blocked on nor
// written over a protection: a symbolic link (ELOOP), a directory (EISDIR),
// a named pipe (ESPIPE), a device or socket (ENODEV: "is not a regular
// file") and a regular file that the process could not write in place
// (EPERM: "is write-protected"; one with no write bit for anyone is
// protected, root's writes included) are refused. A character device is
// accepted only when the user named it (`device_named`: a terminal, /dev/null
// given whole as the output's name).
int output_refusal(const std::string& path, bool device_named = false);

// The same for an open file's status (a descriptor opened on the name).
int output_refusal(const struct stat& sb, bool device_named = false);

// Opens `path` for writing as an output (`flags` of open(2) with O_WRONLY or
// O_RDWR), never blocking and never through a symbolic link: the name is
// checked by output_refusal before the open, the open itself does not wait
// for a reader, and what was opened is checked again before it is used.
// O_TRUNC empties the file only once it passed. A descriptor with its
// blocking mode as `flags` asked, or -1 with errno set.
int open_output(const std::string& path, int flags, mode_t create_mode = 0666,
                bool device_named = false);

// Opens a fixed-name output for writing from its start (mode "w" or "a"),
// never through a symbolic link: nullptr with errno set when it cannot be
// opened (ELOOP when `path` is a symbolic link). `reuse`, when given, is a
// stream that is closed first and whose FILE record takes the new file, as
// freopen does. A file created gets `create_mode` less the umask. What
// output_refusal refuses is not opened (errno as it says).
FILE* open_fixed(const std::string& path, const char* mode = "w", FILE* reuse = nullptr,
                 mode_t create_mode = 0666, bool device_named = false);

// The text of a failure of the routines above and below: "is a symbolic
// link" for ELOOP, "is a directory", "is a named pipe", "is not a regular
// file", "is write-protected" for the refusals of output_refusal, the
// system's text otherwise.
std::string why(int err);

// What ReplacedFile::place_new did: kPlaced, the final name holds
// everything written; kTaken, a file of that name exists (left as it is) and
// the new file is kept under its temporary name, so that another name may be
// tried; kFailed, a write, the close or the placing failed (error() says why)
// and the temporary file is removed.
enum class Placed { kPlaced, kTaken, kFailed };

// How a ReplacedFile is written. The defaults are those of the toolkit's
// files; a program that may be ended by a signal in the middle of a write,
// or that needs no sync, chooses otherwise.
struct ReplaceOptions {
  // Remove the leftovers of earlier interrupted writes of the same name
  // before the temporary file is created (see remove_leftovers).
  bool remove_leftovers = true;
  // Sync the temporary file to the disk before it is renamed into place.
  bool sync = true;
  // Remove the temporary file when the process ends, by exit, through the
  // fatal path or by a signal that ends it (see watch_ending_signals; the
  // signal then ends the process as before), even where the object is never
  // destroyed. A forked child that ends leaves its parent's files alone.
  bool removed_at_end = true;
  // The user named this output whole (an argument, a command word): a
  // character device found there (a terminal, /dev/null) is written in
  // place. Otherwise every file that is not a regular one is refused.
  bool device_named = false;
  // The permission bits of a file that did not exist, less the umask.
  mode_t create_mode = 0666;
};

// A file that takes the place of `path` once complete. The constructor
// creates the temporary file; `file()` is null when that failed or when
// `path` is a symbolic link or not a regular file, and `error()` says why.
// An existing device or pipe at `path` (a terminal, /dev/null) is written
// in place instead. The temporary file gets the permissions of `path` when
// it is a file on disk, else those of `previous` (see mode_to_keep).
// `commit()` flushes, checks every write, syncs, closes and renames into
// place; `commit_as()` does the same under another final name, whose
// permissions the file then takes (else those a new file gets). Whatever
// output_refusal refuses at the final name (put there meanwhile, or under
// commit_as's other name) is left as it is and fails the commit. Anything else (a failed commit,
// `discard()`, destruction) removes the temporary file and leaves the final file as it was.
class ReplacedFile {
 public:
  explicit ReplacedFile(std::string path, const std::string& previous = {},
                        const ReplaceOptions& options = {});
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // True when `path` (or `final_path`) now holds everything written.
  bool commit() { return commit_as(path_); }
  bool commit_as(const std::string& final_path);
  void discard();

  // Puts the complete file in place under `final_path` only where no file
  // of that name exists: a file there is never replaced, whoever made it
  // and whenever (see Placed). The first call flushes, checks every write,
  // syncs and closes as commit does; a call after kTaken tries the new name
  // with the file kept under its temporary name.
  Placed place_new(const std::string& final_path);

 private:
  std::string path_;
  std::string temp_;
  std::string error_;
  FILE* file_ = nullptr;
  bool sync_ = true;
  mode_t create_mode_ = 0666;
  EndEntry* end_ = nullptr;  // the temporary name among those removed at the end; null: none
  int lock_ = -1;  // holds the temporary file's lock until the rename or the removal; -1: none
  bool closed_ = false;  // place_new has closed the stream: the file waits for a free name
};

// The same for code that keeps its output stream in a record between
// commands: `begin` returns the stream of a new ReplacedFile (nullptr with
// `*error` set when it failed); `commit` or `discard` ends it. A stream that
// `begin` did not return is only closed (commit answers false).
FILE* begin(const std::string& path, std::string* error, const std::string& previous = {},
            const ReplaceOptions& options = {});
bool commit(FILE* f, std::string* error);
void discard(FILE* f);

// ReplacedFile::place_new on a stream that `begin` returned. After kTaken
// the stream is closed but its file stays pending under the same value of
// `f`, so that a further call may try another name; any other answer ends
// it.
Placed place_new(FILE* f, const std::string& final_path, std::string* error);

// Whether `f` is a stream that `begin` returned and that is not ended yet.
bool is_pending(FILE* f);

// Ends every write of this process that is not ended yet and removes every
// temporary file it registered: the streams that `begin` returned, every
// ReplacedFile wherever it lives, every TempFile. The fatal path calls it
// before the process ends, and so does a program that ends itself where no
// destructor will run (a catch at its top, a kill of its process group), so
// that a stop in the middle of a write leaves the previous files and no
// temporary file. A ReplacedFile that was alive stays usable only to be
// destroyed (its commit fails); its final file is left as it was.
void discard_all();

// The directory of temporary files handed to other programs: $TMPDIR, or
// /tmp where it is not set or empty.
std::string temp_dir();

// A file of our own under temp_dir(), named `prefix` followed by
// six letters or digits (mkstemp), made empty with mode 0600, for a program
// to write and hand to another one (the print command). It is removed when
// the object goes (or by remove()), by discard_all, and however the process
// ends, like the temporary files of ReplacedFile. `path()` is empty when no
// such file could be made; `error()` then says why.
class TempFile {
 public:
  explicit TempFile(const std::string& prefix);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  void remove();

 private:
  std::string path_;
  std::string error_;
  EndEntry* end_ = nullptr;
};

// Installs, once, the process's handlers of the signals that end it and
// after which the registered temporary files are removed: SIGHUP, SIGINT,
// SIGQUIT, SIGTERM, SIGPIPE, SIGABRT, SIGXCPU and SIGXFSZ, each only where
// its action is still the default one (a signal the process ignores stays
// ignored). The first registered file installs them; a program may call it
// earlier. The handler removes the files, runs the actions added below, and
// ends the process by the same signal with its default action.
void watch_ending_signals();

// Adds an action that a signal ending the process runs after the temporary
// files are removed (the signal's number as its argument), and installs the
// handlers (watch_ending_signals). It runs inside the signal handler, so it
// may only call what a signal handler may; it runs in the process that added
// it, never in a forked child. At most 4 actions; false when there is no
// room.
using EndingSignalAction = void (*)(int sig);
bool add_ending_signal_action(EndingSignalAction action);

}  // namespace toolkit::output
