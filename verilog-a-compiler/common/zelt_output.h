// Files the compiler writes. A file written whole (the intermediate file,
// the function file, the derivative and parameter files, the equation text
// and source, the device sources) is written under a temporary name beside
// its final one and renamed into place only once every write, the flush and
// the close have succeeded: a kill, a full disk or a failed write leaves the
// earlier file as it was. The debug log, a fixed name written as the run
// goes, is opened without following a symbolic link. Neither is ever written
// through a symbolic link planted at its name.
//
// Every temporary name is the final name, the marker ".vlmtmp-" and six
// letters or digits. A run removes its own temporary files when it ends,
// whether by exit, by an error or by a signal that ends it.
#pragma once

#include <cstdio>
#include <string>

namespace zelt::output {

// Opens a fixed-name output for writing from its start, never through a
// symbolic link: nullptr with errno set when it cannot be opened (ELOOP
// when `path` is a symbolic link).
FILE* open_fixed(const std::string& path);

// The text of a failure of these routines: "is a symbolic link" for ELOOP,
// "is a directory" for EISDIR, the system's text otherwise.
std::string why(int err);

// Writes to the standard error stream that the output `path` cannot be
// opened ("!! Error : Can not open the Output File:'<path>' ??") and why.
void report_not_opened(const std::string& path, const std::string& reason);

// A file that takes the place of `path` once complete. The constructor
// creates the temporary file; `file()` is null when that failed or when
// `path` is a symbolic link or a directory, and `error()` says why. An
// existing device or pipe at `path` (a terminal, /dev/null) is written in
// place instead. `commit()` flushes, checks every write, closes and renames
// into place (the file keeps the permissions of the file it replaces, else
// those a new file gets); `commit_as()` does the same under another final
// name. A symbolic link or a directory at the final name is left as it is
// and fails the commit. A failed commit, `discard()` and destruction remove the temporary
// file and leave the final file as it was.
class ReplacedFile {
 public:
  explicit ReplacedFile(std::string path);
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  bool commit() { return commit_as(path_); }
  bool commit_as(const std::string& final_path);
  void discard();

 private:
  std::string path_;
  std::string error_;
  int slot_ = -1;  // the temporary name's entry among the live ones; -1: written in place
  FILE* file_ = nullptr;
};

}  // namespace zelt::output
