// What the sources of the files layer share among themselves.
#pragma once

#include <string>
#include <sys/types.h>

#include "tm_platform.h"

namespace toolkit::files {

// The path as the file opener sees it: a leading "$VELUMORA" is the install
// root.
std::string disk_path(const tm_string_record_t& r);

// The permission bits a file written in place of `replaced` gets: those of
// `replaced` when it is a file on disk, else those of `previous` (the file
// the new one follows, none when empty), else 0666 less the umask, as
// creating the file in place would give.
mode_t mode_to_keep(const std::string& replaced, const std::string& previous = {});

// Removes what an interrupted save of `path` left behind: regular files of
// the same directory named as the save names its temporary file (the name
// of `path`, a dot and mkstemp's six letters or digits). Nothing else is
// touched. Called before a save writes `path` anew.
void remove_save_leftovers(const std::string& path);

}  // namespace toolkit::files
