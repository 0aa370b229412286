// Sheet hierarchies: whether a sheet about to be walked is already on the
// path of the walk, the sheets of a hierarchy that contains itself.
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tm_files.h"
#include "tm_files_internal.h"

namespace {

// A design directory as the walk compares it: the directory on disk when it
// can be looked at, else its text.
struct DirectoryId {
  std::string text;
  bool on_disk = false;
  dev_t device = 0;
  ino_t inode = 0;
};

DirectoryId directory_id(const tm_string_record_t& dir) {
  DirectoryId d;
  d.text = toolkit::files::disk_path(dir);
  while (d.text.size() > 1 && d.text.back() == '/') d.text.pop_back();
  struct stat sb;
  if (!d.text.empty() && stat(d.text.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    d.on_disk = true;
    d.device = sb.st_dev;
    d.inode = sb.st_ino;
  }
  return d;
}

bool same_directory(const DirectoryId& a, const DirectoryId& b) {
  if (a.on_disk && b.on_disk) return a.device == b.device && a.inode == b.inode;
  return a.text == b.text;
}

// The last name of the directory's path; of its absolute path when the text
// ends in none ("." or "..").
std::string shown_name(const DirectoryId& d) {
  std::string last = d.text.substr(d.text.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") {
    char abs[PATH_MAX];
    if (realpath(d.text.c_str(), abs) != nullptr) {
      const std::string a = abs;
      last = a.substr(a.rfind('/') + 1);
    }
  }
  return last.empty() ? d.text : last;
}

}  // namespace

bool tm_sheet_on_walk_path(const std::vector<tm_string_record_t>& path,
                           const tm_string_record_t& dir, std::string* chain) {
  chain->clear();
  const DirectoryId below = directory_id(dir);
  std::vector<DirectoryId> ids;
  bool found = false;
  for (const tm_string_record_t& p : path) {
    ids.push_back(directory_id(p));
    if (same_directory(ids.back(), below)) found = true;
  }
  if (!found) return false;
  for (const DirectoryId& d : ids) *chain += shown_name(d) + " -> ";
  *chain += shown_name(below);
  return true;
}
