// What the sources of the files layer share among themselves.
#pragma once

#include <string>
#include <sys/types.h>

#include "tm_platform.h"

namespace toolkit::files {

// The text of a string record, its length held within 0 and the record's
// capacity.
std::string text_of(const tm_string_record_t& r);

// The path as the file opener sees it: a leading "$VELUMORA" (any case) is
// the install root.
std::string disk_path(const tm_string_record_t& r);
std::string disk_path(const std::string& path);

// Why a design file at `path` (a path as the records hold it, uncut) could
// not be opened: "its path has N characters, more than the 192 a design file
// can be opened with" when the file opener would refuse its length, "the
// install root has N characters, more than the 99 a path is taken with" when
// it begins with "$VELUMORA" and the root is too long to be taken; nothing
// otherwise.
std::string why_too_long(const std::string& path);

// Why `path` cannot be read as a design file, found without opening it:
// `missing` when it is not on disk, the system's reason when it cannot be
// looked at, "it is a directory", or "it is not a regular file" (the opening
// of a named pipe would wait for a writer); nothing for a regular file.
std::string why_not_regular(const std::string& path, const char* missing);

// Rewrites the link file `link_pathname` to hold `link_value` (then eight
// blanks and a newline), replacing it whole through a temporary name. False
// with `*why` when it could not be written (a symbolic link or a directory
// at its name included): the link file is then as it was.
bool replace_link(const tm_string_record_t& link_pathname, const tm_string_record_t& link_value,
                  std::string* why);

// What stands at a link file's name before a save rewrites it: nothing, a
// regular file read whole (its bytes), or something it could not read
// whole. put_back_link restores it when the save that rewrote the link with
// `link_value` fails afterwards, only while the name still holds what that
// save wrote (another session's link is never replaced or removed), and
// never what it could not read.
struct LinkBefore {
  enum { absent, read, unknown } state = unknown;
  std::string bytes;
};
LinkBefore link_before(const tm_string_record_t& link_pathname);
void put_back_link(const tm_string_record_t& link_pathname, const tm_string_record_t& link_value,
                   const LinkBefore& before);

// While one of these lives, the reader is reading the data file `path` (named
// by the link file `link`, empty when none): a refusal of the reader names
// them. `object` is the object being read (0 for the header).
class ReadingScope {
 public:
  ReadingScope(const tm_string_record_t& path, const tm_string_record_t& link);
  ~ReadingScope();
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;
  static void at_object(int object, int count);
};

// Says on the standard output, and in the debug log, which design file could
// not be read and why: one line "!! Error : cannot read the design file
// "<path>" : <why>", where the path is that of the file being read (or
// `path` when given) and, for a data file named by a link file, is followed
// by the link file's name. Programs end on the fatal path after it.
void say_unreadable(const std::string& why, const std::string& path = {},
                    const std::string& link = {});
// Whether a line of say_unreadable or tm_say_design_unusable has named a
// design since the last forget_said, and forgetting it (so that the fatal
// path names the design of a later failure).
bool said_unreadable();
void forget_said();
// The same line, then the fatal status path with `code`.
[[noreturn]] void refuse_reading(INTEGER16 code, const std::string& why);
// From a design file's reading on: a fatal status of a walk that finds the
// objects of a design read from disk not linked as it needs names the file
// first ("!! Error : cannot use the design file ...").
void watch_designs_in_use();
// The reason a stream gave none: where the file ends, or its read error.
std::string where_it_ends(FILE* f);

}  // namespace toolkit::files
