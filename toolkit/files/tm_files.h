// Design database files: the record codec of the data file, versions and
// link files, the file slots (open, reopen, close with save) and the object
// list dump. The copies of objects (database layer) come with it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tm_copy.h"
#include "tm_objects.h"

// The revision every data file carries.
constexpr float tm_software_revision = 2.0f;

// Record kinds of the codec besides the object types 1 to 32.
enum : int {
  tm_rec_header = 50,
  tm_rec_gene = 51,
  tm_rec_point = 52,
  tm_rec_bounds = 53,
  tm_rec_path = 54,
  tm_rec_name = 55,
  tm_rec_value = 56,
  tm_rec_points5 = 57,
  tm_rec_points16 = 58,
};

// Field kinds: 1 integer (most significant byte first), 2 raw (least
// significant byte first, as the files have always held them).
enum : int { tm_field_int = 1, tm_field_raw = 2 };

// Status codes of the file slots besides those of the database.
enum : INTEGER16 {
  tm_code_init_not_done = 1,
  tm_code_file_open_invalid = 11,
  tm_code_file_close_invalid = 12,
};

// ---- The record codec ----
// Writers report a failed write through ferror on the stream; readers take
// the fatal path (status 11) at the end of the file and for any length, count
// or id outside its range.
void printvar(FILE* stream, const void* field, int kind, int width);
void writerectype(FILE* stream, const void* record, int kind);
void readvar(FILE* stream, void* field, int kind, int width);
void readrectype(FILE* stream, void** record, int kind);
void readOneObject(FILE* stream, tm_object_gene_rec_t** record);

// Says on the standard output (and in the debug log) that the design read
// from disk into slot `fi` cannot be used, and why: "!! Error : cannot use
// the design file "<path>" : <why>"; nothing for a slot whose design was not
// read from disk. A program's own check of a design that ends on the fatal
// path says it first. (Once a design file has been read, the fatal path of
// a walk that finds a design's objects not linked as it needs says it by
// itself, for the slot of the last object lookup.)
void tm_say_design_unusable(tm_file_index_t fi, const char* why);

// ---- Versions and link files ----
void tm_file_get_file_version(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                              INTEGER16* fileversion, tm_string_record_t* file_pathname,
                              tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                              bool* version_found);
void tm_file_new_file_version(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                              INTEGER16 fileversion, INTEGER16* fileversion_new,
                              tm_string_record_t* link_value_new, tm_string_record_t* pathname_new);
void tm_read_tm_link(const tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                     bool* link_found);
void tm_add_tm_link(const tm_string_record_t* link_pathname, const tm_string_record_t* link_value,
                    bool* link_ok);
void tm_get_path_n0version(const tm_string_record_t* path, tm_string_record_t* dirname,
                           tm_string_record_t* filetype, INTEGER16* n0version, bool* error_found);
void tm_check_tm_link(const tm_string_record_t* path, tm_string_record_t* dirname, bool* link_found,
                      bool* link_ok);

// ---- Sheet hierarchies ----
// A hierarchy walk goes down from the top sheet through the sheets behind
// its instances; `path` holds the directories of the sheets it is in, the
// top first. True when the sheet of directory `dir` is one of them (the same
// directory on disk; the same text where one cannot be looked at), so that
// walking it would make the hierarchy contain itself; `chain` then names the
// sheets from the top down to `dir` again by the last names of their
// directories, as "top -> gates -> gates".
bool tm_sheet_on_walk_path(const std::vector<tm_string_record_t>& path,
                           const tm_string_record_t& dir, std::string* chain);

namespace toolkit::files {

// While one of these lives (the interpreters hold one for each command), a
// link file is read once: tm_read_tm_link, tm_check_tm_link and the version
// lookups of the open and the reopen answer a later question about the same
// path from the first reading, without opening the file again (so without
// the file opener's pause). Everything else stays as a reading gives it: an
// empty link file raises the error count at every tm_read_tm_link. A scope
// starts and ends with nothing known, and tm_add_tm_link forgets every
// reading, so a link rewritten by the program itself, or on disk between two
// commands, is read anew.
class LinkReadingScope {
 public:
  LinkReadingScope();
  ~LinkReadingScope();
  LinkReadingScope(const LinkReadingScope&) = delete;
  LinkReadingScope& operator=(const LinkReadingScope&) = delete;
};

}  // namespace toolkit::files

// ---- File slots ----
void tm_file_open(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                  tm_file_index_t* file_index, STATUS_T* status);
void tm_file_reopen(tm_file_index_t file_index, const tm_string_record_t* dirname,
                    const tm_string_record_t* filetype, bool* version_found, STATUS_T* status);
// The open and the reopen of a design read on demand, beside the one a
// program edits (a symbol to activate or to view, a sheet to view, the
// symbol or sheet behind an instance). They read as tm_file_open and
// tm_file_reopen do (`*version_found` as the reopen gives it), then run
// `check` on the slot of a design they read (a program's own check of it, or
// none), but a design that cannot be read does not end the program: when
// the link names a data file that is not on disk or not a regular file, the
// reader or `check` refuses the data file, or no slot is left, the line that
// names the file and why goes to the standard output and the debug log, the
// failure is counted in tm_vext.num_errors and false is returned. A slot the
// open took is then given back (`*file_index` 0), the slot the reopen was to
// load keeps the design it held, as it held it, and the current file is the
// one before.
typedef void (*tm_file_check_t)(tm_file_index_t file_index);
// The check of a sheet read to be shown: a sheet whose header names no grid
// cannot be drawn; it is said unusable ("its header names no grid") and
// refused (status 19).
void tm_file_check_sheet_grid(tm_file_index_t file_index);
bool tm_file_open_on_demand(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                            tm_file_index_t* file_index, tm_file_check_t check = nullptr);
bool tm_file_reopen_on_demand(tm_file_index_t file_index, const tm_string_record_t* dirname,
                              const tm_string_record_t* filetype, bool* version_found,
                              tm_file_check_t check = nullptr);
// The two together, for a page or a level that keeps its slot: `*slot` not
// one of the 32 (0 for none) takes a new slot by tm_file_open_on_demand
// (`*slot` is then the slot taken, or 0); any other is read again by
// tm_file_reopen_on_demand. True when the design was read (for the reopen:
// and a version of it found).
bool tm_file_load_on_demand(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                            tm_file_index_t* slot, tm_file_check_t check = nullptr);
// The check of the design a program opens at start-up to work on: `check`
// (the program's own, as its reads on demand run it) on the slot, when a
// version of the design was read (a directory without one gives a new
// design, which is not checked). A design it refuses ends the program there,
// before any command runs: the line that names the file and why goes to the
// standard output and the debug log (the check's own line, or "the toolkit
// refused it (status N : name)"), the failure is counted in
// tm_vext.num_errors and the fatal status path is taken with the check's
// status.
void tm_file_check_at_start(tm_file_index_t file_index, tm_file_check_t check);
void tm_file_close(tm_file_index_t sfile_index, bool save, STATUS_T* status);
// The save of tm_file_close with save, for a program whose session goes on
// after a save that failed: when the data file or the link file cannot be
// written (a full disk, a refused file, a symbolic link at the link's name)
// or no version number is left, it does not end the program. The previous
// version and the link stay as they were, the slot keeps its design, the
// save's target slot is given back; a line " !! saving file failed :"<file>"
// : <why> -- the previous version is kept" goes to the standard output and
// the debug log, the failure is counted (tm_file_failed_saves), and false is
// returned with the file and the reason in `*file` and `*why`. So do every
// slot taken (the target would be a 33rd) and memory that runs out on the
// way ("out of memory"). A design in memory that cannot be copied stays
// fatal, as in the close.
bool tm_file_save(tm_file_index_t sfile_index, std::string* file, std::string* why,
                  STATUS_T* status);
// The saves of this process that tm_file_save answered false; the closing
// summaries count them as errors.
int tm_file_failed_saves();
// The reader of the open and the reopen: loads the data file open on the
// slot's stream into slot file_index (header, objects, their checks); `path`
// names it in the messages.
void tm_file_load_stream(tm_file_index_t file_index, const tm_string_record_t& path, bool reopen);
// Takes a new slot whose data file `pathname` is written under a temporary
// name in the same directory; tm_file_commit_bye puts it in place.
void tm_file_create_bye(const tm_string_record_t* pathname, tm_file_index_t* file_index,
                        STATUS_T* status);
// Flushes and closes the stream of a save's target slot and renames its
// temporary file to the data path. False (and the temporary file removed)
// when a write, the close or the rename failed.
bool tm_file_commit_bye(tm_file_index_t file_index);
void tm_file_inq_bounds(tm_file_index_t file_index, tm_boundsreal_t* bounds, STATUS_T* status);
void tm_terminate(STATUS_T* status);
// Set by a user-interface flavour that closes its display at tm_terminate
// (the Xlib flavour); without it tm_terminate only synchronises with the
// server.
typedef void (*tm_terminate_display_hook_t)();
extern tm_terminate_display_hook_t tm_terminate_display_hook;

// The directory of a slot's design (for window titles), or none. A program
// that names its designs otherwise sets tm_slot_dirname_hook, which then
// answers instead.
const char* tm_slot_dirname(INTEGER32 file_id);
typedef const char* (*tm_slot_dirname_hook_t)(INTEGER32 file_id);
extern tm_slot_dirname_hook_t tm_slot_dirname_hook;

// ---- The object list dump ----
extern FILE* tm_lsto;
void tm_object_list(tm_file_index_t file_index, STATUS_T* status);
