// Numbered versions of a design's data file and the link files that name
// them.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

#include "tm_files.h"
#include "tm_files_internal.h"
#include "tm_input.h"
#include "tm_output.h"
#include "tm_strings.h"
#include "tm_convert.h"

std::string toolkit::files::text_of(const tm_string_record_t& r) {
  int n = r.len;
  if (n < 0) n = 0;
  if (n > tm_string_max_len) n = tm_string_max_len;
  return std::string(r.char_, static_cast<size_t>(n));
}

using toolkit::files::text_of;

std::string toolkit::files::why_not_regular(const std::string& path, const char* missing) {
  struct stat sb;
  if (stat(path.c_str(), &sb) != 0) return errno == ENOENT ? missing : strerror(errno);
  if (S_ISDIR(sb.st_mode)) return "it is a directory";
  if (!S_ISREG(sb.st_mode)) return "it is not a regular file";
  return "";
}

// The path as the file opener sees it: a leading "$VELUMORA", in any case, is
// the install root. With an install root longer than the opener takes whole,
// such a path names nothing (it is empty): never another directory, nor one
// under the working directory.
std::string toolkit::files::disk_path(const tm_string_record_t& r) {
  return disk_path(text_of(r));
}

std::string toolkit::files::disk_path(const std::string& path) {
  std::string p = path;
  if (!toolkit::platform::expand_install_root(&p)) p.clear();
  return p;
}

std::string toolkit::files::why_too_long(const std::string& path) {
  const std::string disk = disk_path(path);
  if (disk.empty() && !path.empty()) {
    const char* root = getenv("VELUMORA");
    return "the install root has " + std::to_string(root != nullptr ? strlen(root) : 0) +
           " characters, more than the 99 a path is taken with";
  }
  const size_t n = disk.size();
  if (n <= static_cast<size_t>(tm_max_path_len)) return "";
  return "its path has " + std::to_string(n) + " characters, more than the " +
         std::to_string(tm_max_path_len) + " a design file can be opened with";
}

namespace {

using toolkit::files::disk_path;

// The run of decimal digits from position `from` (0-based) on, 0 for none.
INTEGER16 digits_at(const char* s, int len, int from) {
  INTEGER32 v = 0;
  for (int i = from; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > 32767) v = 32767;
  }
  return static_cast<INTEGER16>(v);
}

// The first token of the first line of an open link file, ending at a blank
// or a comma; closes the file.
void first_token(FILE* f, tm_string_record_t* token) {
  tm_string_record_t line;
  INTEGER16 ipos = 1;
  tm_read_one_line(f, &line, &ipos);
  const tm_char_set_t term = tm_char_set_of(" ,");
  tm_rd_string_t(&line, &term, token, &ipos);
  fclose(f);
}

// Writes `content` to `path` (keeping the mode of the file it replaces) under a
// temporary name in the same directory and renames it into place. False with
// `*why` when anything failed (nothing is left behind, `path` is as it was).
bool replace_file(const std::string& path, const std::string& content, std::string* why) {
  toolkit::output::ReplaceOptions how;
  how.create_mode = 0660;  // a new link file, as the toolkit's opener makes it
  toolkit::output::ReplacedFile out(path, {}, how);
  // Opened for writing as the file opener opens a file, and logged as it
  // logs one.
  if (out.file() != nullptr) tm_debug(" tm_popen_file  : end : for writing \n");
  if (out.file() != nullptr && !content.empty() &&
      fwrite(content.data(), 1, content.size(), out.file()) != content.size()) {
    *why = toolkit::output::why(errno);
    return false;
  }
  const bool ok = out.commit();
  if (!ok) *why = out.error().empty() ? "a write failed" : out.error();
  return ok;
}

// What one reading of a link file found: whether the file opener opened it,
// whether it held no byte at all, and the first token of its first line; or,
// for a link file that is there but cannot be read as one (a directory, a
// named pipe, a read that failed), why not.
struct LinkReading {
  bool opened = false;
  bool empty = false;
  tm_string_record_t token{};
  std::string unreadable;
};

// The link files read while a scope is open, by the path as given to the
// opener. `depth` counts the scopes open; with none, nothing is kept.
struct LinkReadings {
  int depth = 0;
  std::unordered_map<std::string, LinkReading> by_path;
};

LinkReadings& link_readings() {
  static LinkReadings readings;
  return readings;
}

// Reads the link file at `path` through the file opener (probe, pause and
// stream), or, inside a scope, gives what the scope's first reading of that
// path found.
LinkReading read_link(const tm_string_record_t& path) {
  tm_check_string(&path);
  LinkReadings& known = link_readings();
  std::string key;
  if (known.depth > 0) {
    key = text_of(path);
    auto it = known.by_path.find(key);
    if (it != known.by_path.end()) return it->second;
  }
  LinkReading r;
  FILE* f = nullptr;
  const std::string disk = disk_path(path);
  // A link named through an install root too long to be taken names no file
  // at all: it is refused, not taken for a missing one.
  if (disk.empty() && path.len > 0) r.unreadable = toolkit::files::why_too_long(text_of(path));
  if (r.unreadable.empty()) r.unreadable = toolkit::files::why_not_regular(disk, "");
  if (r.unreadable.empty()) {
    tm_popen_file(&path, 'r', true, &f, &r.opened);
    if (!r.opened && access(disk.c_str(), F_OK) == 0) {
      r.unreadable = toolkit::files::why_too_long(text_of(path));
      if (r.unreadable.empty()) r.unreadable = toolkit::input::why(tm_popen_error());
    }
    // A symbolic link whose target is not there is no missing link file:
    // whatever it was meant to name, it names nothing now.
    if (!r.opened && r.unreadable.empty() && toolkit::output::is_symlink(disk))
      r.unreadable = "it is a symbolic link to a file that is not there";
  }
  if (r.opened) {
    const int c = getc(f);
    if (c == EOF) {
      if (ferror(f)) r.unreadable = std::string("a read failed (") + strerror(errno) + ")";
      r.empty = r.unreadable.empty();
      r.opened = r.empty;
      fclose(f);
    } else {
      ungetc(c, f);
      first_token(f, &r.token);
    }
  }
  if (known.depth > 0) known.by_path.emplace(std::move(key), r);
  return r;
}

}  // namespace

toolkit::files::LinkReadingScope::LinkReadingScope() {
  ++link_readings().depth;
  link_readings().by_path.clear();
}

toolkit::files::LinkReadingScope::~LinkReadingScope() {
  --link_readings().depth;
  link_readings().by_path.clear();
}

namespace {

// The highest version N of a design whose data file `<type>.tm_<N>` is in
// directory `dir` (a name of exactly that form, N from 1 to 32767); 0 for
// none, or when the directory cannot be read.
INTEGER16 highest_version_on_disk(const std::string& dir, const std::string& type) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return 0;
  const std::string head = type + ".tm_";
  INTEGER32 highest = 0;
  for (const dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= head.size() || name.size() > head.size() + 5 ||
        name.compare(0, head.size(), head) != 0 || name[head.size()] == '0')
      continue;
    INTEGER32 v = 0;
    size_t k = head.size();
    while (k < name.size() && name[k] >= '0' && name[k] <= '9') v = v * 10 + (name[k++] - '0');
    if (k == name.size() && v <= 32767 && v > highest) highest = v;
  }
  closedir(d);
  return static_cast<INTEGER16>(highest);
}

}  // namespace

namespace {

// Reads a link file as tm_read_tm_link does, and gives what the reading
// found besides.
LinkReading read_tm_link(const tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                         bool* link_found) {
  status->all = tm_operation_ok;
  *link_found = false;
  link_value->len = 0;
  link_value->char_[0] = '\0';
  const LinkReading r = read_link(*link_pathname);
  // A link file that is empty, or there but unreadable, names no version:
  // the design reads as a new one, and the error counted says it is not.
  if (!r.unreadable.empty() || r.empty) {
    tm_count_add(&tm_vext.num_errors);
    toolkit::files::say_unreadable(
        r.empty ? "the link file is empty, so it names no version"
                : "the link file cannot be read (" + r.unreadable + "), so it names no version",
        text_of(*link_pathname));
    return r;
  }
  if (!r.opened) return r;
  *link_value = r.token;
  *link_found = link_value->len > 0;
  return r;
}

}  // namespace

void tm_file_get_file_version(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                              INTEGER16* fileversion, tm_string_record_t* file_pathname,
                              tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                              bool* version_found) {
  status->all = tm_operation_ok;
  tm_check_string(dirname);
  tm_check_string(filetype);
  *version_found = false;
  tm_copy_line(dirname, file_pathname);
  tm_concat_const("/", file_pathname);
  tm_concat_line(filetype, file_pathname);
  tm_concat_const(".tm", file_pathname);
  tm_copy_line(file_pathname, link_pathname);
  bool found = false;
  const LinkReading r = read_tm_link(link_pathname, link_value, &found);
  if (found) {
    *version_found = true;
    tm_string_record_t number;
    tm_copy_string(link_value->char_ + 1, link_value->len - 1, &number);
    bool error = false;
    INTEGER16 v = 0;
    tm_string_to_int16(&number, &v, &error);
    if (error) return;
    *fileversion = v;
  } else {
    *version_found = false;
    tm_copy_const("_1", link_value);
    *fileversion = 1;
    // Versions on disk without a link file naming one (none there, or one
    // whose first line holds no version): the design is not a new one, and
    // the user is told so (the error counted ends an editor right after its
    // start-up). Whoever goes on with the empty design stands past the
    // highest version, so that neither its first save nor the report beside
    // its data file replaces a file of the versions on disk.
    const std::string link = disk_path(*link_pathname);
    struct stat sb;
    const bool missing = lstat(link.c_str(), &sb) != 0 && errno == ENOENT;
    const bool names_none = r.opened && !r.empty && r.unreadable.empty() && r.token.len == 0;
    const INTEGER16 highest = missing || names_none
                                  ? highest_version_on_disk(disk_path(*dirname), text_of(*filetype))
                                  : INTEGER16{0};
    if (highest > 0) {
      tm_count_add(&tm_vext.num_errors);
      toolkit::files::say_unreadable(
          std::string(missing ? "the link file is missing" : "the link file names no version") +
              ", but versions up to \"" + text_of(*link_pathname) + "_" + std::to_string(highest) +
              "\" are on disk",
          text_of(*link_pathname));
      if (highest < 32767) {
        *fileversion = static_cast<INTEGER16>(highest + 1);
        tm_copy_const(("_" + std::to_string(highest + 1)).c_str(), link_value);
      }
    }
  }
  tm_concat_line(link_value, file_pathname);
}

void tm_file_new_file_version(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                              INTEGER16 fileversion, INTEGER16* fileversion_new,
                              tm_string_record_t* link_value_new,
                              tm_string_record_t* pathname_new) {
  *fileversion_new = static_cast<INTEGER16>(fileversion + 1);
  tm_string_record_t digits;
  tm_int16_to_string(*fileversion_new, &digits);
  tm_copy_const("_", link_value_new);
  tm_concat_line(&digits, link_value_new);
  tm_copy_line(dirname, pathname_new);
  tm_concat_const("/", pathname_new);
  tm_concat_line(filetype, pathname_new);
  tm_concat_const(".tm_", pathname_new);
  tm_concat_line(&digits, pathname_new);
}

void tm_read_tm_link(const tm_string_record_t* link_pathname, tm_string_record_t* link_value,
                     bool* link_found) {
  read_tm_link(link_pathname, link_value, link_found);
}

void tm_add_tm_link(const tm_string_record_t* link_pathname, const tm_string_record_t* link_value,
                    bool* link_ok) {
  tm_check_string(link_pathname);
  tm_check_string(link_value);
  *link_ok = false;
  std::string why;
  if (!toolkit::files::replace_link(*link_pathname, *link_value, &why)) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! ( add_tm_link ) impossible to open new link_file  : \"%.*s\" \n",
             link_pathname->len, link_pathname->char_);
    // The stop names the link file and why.
    printf(" !! the link file \"%.*s\" cannot be written : %s\n", link_pathname->len,
           link_pathname->char_, why.c_str());
    fflush(stdout);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  *link_ok = true;
}

bool toolkit::files::replace_link(const tm_string_record_t& link_pathname,
                                  const tm_string_record_t& link_value, std::string* why) {
  // A link file rewritten here is read anew by the next question about it.
  link_readings().by_path.clear();
  return replace_file(disk_path(link_pathname), text_of(link_value) + "        \n", why);
}

namespace {

// The whole content of the regular file at `path` (not followed through a
// symbolic link), or false when it cannot be read whole.
bool read_whole(const std::string& path, std::string* bytes) {
  FILE* f = toolkit::input::open_input_stream(path);
  if (f == nullptr) return false;
  bytes->clear();
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes->append(buf, n);
  const bool whole = ferror(f) == 0;
  fclose(f);
  return whole;
}

}  // namespace

toolkit::files::LinkBefore toolkit::files::link_before(const tm_string_record_t& link_pathname) {
  LinkBefore b;
  const std::string path = disk_path(link_pathname);
  struct stat sb;
  if (lstat(path.c_str(), &sb) != 0) {
    if (errno == ENOENT) b.state = LinkBefore::absent;
    return b;
  }
  if (!S_ISREG(sb.st_mode) || !read_whole(path, &b.bytes)) return b;
  b.state = LinkBefore::read;
  return b;
}

void toolkit::files::put_back_link(const tm_string_record_t& link_pathname,
                                   const tm_string_record_t& link_value, const LinkBefore& before) {
  link_readings().by_path.clear();
  const std::string path = disk_path(link_pathname);
  std::string now;
  struct stat sb;
  const bool ours = before.state != LinkBefore::unknown && lstat(path.c_str(), &sb) == 0 &&
                    S_ISREG(sb.st_mode) && read_whole(path, &now) &&
                    now == text_of(link_value) + "        \n";
  if (!ours) {
    tm_debug("!!! link file not put back : \"%s\" \n", path.c_str());
    return;
  }
  std::string why;
  if (before.state == LinkBefore::read ? !replace_file(path, before.bytes, &why)
                                       : unlink(path.c_str()) != 0) {
    if (why.empty()) why = strerror(errno);
    tm_debug("!!! link file not put back : \"%s\" : %s \n", path.c_str(), why.c_str());
  }
}

namespace {

// The 0-based index of the "/" that begins the file type (the last "/"
// followed by "s" or "S"), or 1 when there is none.
int type_slash(const char* s, int len) {
  for (int i = len - 2; i >= 1; --i)
    if (s[i] == '/' && (s[i + 1] == 's' || s[i + 1] == 'S')) return i;
  return 1;
}

}  // namespace

void tm_get_path_n0version(const tm_string_record_t* path, tm_string_record_t* dirname,
                           tm_string_record_t* filetype, INTEGER16* n0version, bool* error_found) {
  status->all = tm_operation_ok;
  tm_check_string(path);
  const char* s = path->char_;
  const int len = path->len;
  dirname->len = 0;
  dirname->char_[0] = '\0';
  filetype->len = 0;
  filetype->char_[0] = '\0';
  *n0version = 0;
  *error_found = false;
  if (len < 1) return;
  const int slash = type_slash(s, len);
  tm_copy_string(s, slash < len ? slash : len, dirname);
  int dot = -1;
  for (int j = len - 4; j > slash; --j) {
    if (s[j] == '.' && (s[j + 1] == 't' || s[j + 1] == 'T') &&
        (s[j + 2] == 'm' || s[j + 2] == 'M') && s[j + 3] == '_') {
      dot = j;
      break;
    }
  }
  if (dot < 0) return;
  tm_copy_string(s + slash + 1, dot - slash - 1, filetype);
  *n0version = digits_at(s, len, dot + 4);
}

void tm_check_tm_link(const tm_string_record_t* path, tm_string_record_t* dirname, bool* link_found,
                      bool* link_ok) {
  status->all = tm_operation_ok;
  tm_check_string(path);
  *link_found = false;
  *link_ok = false;
  const char* s = path->char_;
  const int len = path->len;
  dirname->len = 0;
  dirname->char_[0] = '\0';
  if (len < 1) return;
  const int slash = type_slash(s, len);
  tm_copy_string(s, slash < len ? slash : len, dirname);
  int under = -1;
  for (int i = len - 1; i >= 1; --i)
    if (s[i] == '_') {
      under = i;
      break;
    }
  const int cut = under >= 1 ? under : 1;
  tm_string_record_t link_path;
  tm_copy_string(s, cut, &link_path);
  const LinkReading r = read_link(link_path);
  if (!r.opened || r.empty) return;
  const tm_string_record_t& token = r.token;
  if (token.len == 0) return;
  *link_found = true;
  const INTEGER16 link_version = digits_at(token.char_, token.len, 1);
  const INTEGER16 path_version = under >= 1 ? digits_at(s, len, under + 1) : 0;
  *link_ok = link_version == path_version;
}
