// Files the compiler writes, through the toolkit's routines for files
// written for the user (tm_output.h). A file written whole (the intermediate
// file, the function file, the derivative and parameter files, the equation
// text and source, the device sources) is written under a temporary name
// beside its final one and renamed into place only once every write, the
// flush and the close have succeeded: a kill, a full disk or a failed write
// leaves the earlier file as it was. The debug log, a fixed name written as
// the run goes, is opened without following a symbolic link. Neither is ever
// written through a symbolic link planted at its name.
//
// Every temporary name is the final name, the marker ".vlmtmp-" and six
// letters or digits. A run removes its own temporary files when it ends,
// whether by exit, by an error or by a signal that ends it; it leaves the
// temporary names of other runs alone, so that runs writing the same names
// in one directory do not remove each other's files.
#pragma once

#include <string>
#include <utility>

#include "tm_input.h"
#include "tm_output.h"

namespace zelt::output {

// Opens a fixed-name output for writing from its start, never through a
// symbolic link: nullptr with errno set when it cannot be opened (ELOOP
// when `path` is a symbolic link).
using toolkit::output::open_fixed;

// The text of a failure of these routines: "is a symbolic link", "is a
// directory", "is a named pipe", "is not a regular file", "is
// write-protected" for the refusals, the system's text otherwise.
using toolkit::output::why;

// Writes to the standard error stream that the output `path` cannot be
// opened ("!! Error : Can not open the Output File:'<path>' ??") and why.
void report_not_opened(const std::string& path, const std::string& reason);

// The toolkit's ReplacedFile as the compiler writes its files: its
// temporary file is removed however the run ends, and the file is not
// synced before the rename. Leftovers of a run
// that was killed are removed by the next write of the same name; a
// temporary file another run is still writing is left alone. A pipe, a
// device, a directory or a write-protected file at the name is refused
// (error() says which), save a character device the user named as the
// output on the command line (`deviceNamed`), which is written in place.
class ReplacedFile : public toolkit::output::ReplacedFile {
 public:
  explicit ReplacedFile(std::string path, bool deviceNamed = false)
      : toolkit::output::ReplacedFile(
            std::move(path), {},
            {.remove_leftovers = true, .sync = false, .device_named = deviceNamed}) {}
};

}  // namespace zelt::output

// Files the compiler reads (the Verilog-A source, the preprocessed module,
// the derivative file), through the toolkit's opening of files read
// (tm_input.h): never waited on, a pipe, a device or a directory at the name
// refused.
namespace zelt::input {

// Opens `path` for reading: nullptr with errno set when it cannot be opened
// or is no regular file.
inline FILE* open(const std::string& path) {
  return toolkit::input::open_input_stream(path);
}

// Writes to the standard error stream that the input `path` cannot be
// opened ("!! Error : Can not open the Input File:'<path>' ??") and, unless
// it is missing, why on a second line (`err`, the error number open set:
// "is a named pipe", "Too many open files").
void report_not_opened(const std::string& path, int err);

}  // namespace zelt::input
