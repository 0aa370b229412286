// The file slots: open, reopen, close with save, the save's target slot,
// bounds and the toolkit's last step.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tm_files.h"
#include "tm_files_internal.h"
#include "tm_input.h"
#include "tm_output.h"
#include "tm_strings.h"

namespace {

using toolkit::files::disk_path;
using toolkit::files::text_of;

// Raises a status after the open's error line naming the data path.
[[noreturn]] void open_error(const char* which, const tm_string_record_t& path, INTEGER16 code) {
  tm_debug(" ## error in %s file in = '%.*s'\n", which, path.len, path.char_);
  tm_set_status(code, status);
}

// Refuses the file being read: `why` on the standard output, the open's
// error line in the debug log, then status 11.
[[noreturn]] void refuse_loaded(const char* which, const tm_string_record_t& path,
                                const std::string& why) {
  toolkit::files::say_unreadable(why);
  open_error(which, path, tm_code_file_open_invalid);
}

// Ids that an object may carry: 0 (none) to the highest id.
void check_link(const char* which, const tm_string_record_t& path, INTEGER16 id, const char* field,
                INTEGER16 value, INTEGER16 highest) {
  if (value >= 0 && value <= highest) return;
  tm_debug(" ## %s : object %d : %s out of range : %d\n", which, id, field, value);
  const std::string in = id == 0 ? "in the header" : "object " + std::to_string(id);
  refuse_loaded(
      which, path,
      in + " : " + field + " " + std::to_string(value) + " outside 0.." + std::to_string(highest));
}

// A link of object `id` that must name an earlier object (`earlier`) or a
// later one.
void check_order(const char* which, const tm_string_record_t& path, INTEGER16 id, const char* field,
                 INTEGER16 value, bool earlier) {
  tm_debug(" ## %s : object %d : %s order out of range : %d\n", which, id, field, value);
  refuse_loaded(which, path,
                "object " + std::to_string(id) + " : " + field + " " + std::to_string(value) +
                    (earlier ? " is not an earlier object" : " is not a later object"));
}

// A tree link of object `id` that the object it names does not return.
[[noreturn]] void check_tree(const char* which, const tm_string_record_t& path, INTEGER16 id,
                             const char* field, INTEGER16 value, const char* why) {
  tm_debug(" ## %s : object %d : %s inconsistent : %d\n", which, id, field, value);
  refuse_loaded(
      which, path,
      "object " + std::to_string(id) + " : " + field + " " + std::to_string(value) + " " + why);
}

// A text of object `id` holds only what the text rules allow, as every save
// wrote it: a path keeps the bytes of a UTF-8 name whole and refuses only
// control characters, a name or value holds printable ASCII. A later check
// of it never fails.
void check_text(const char* which, const tm_string_record_t& path, INTEGER16 id, const char* field,
                const char* chars, INTEGER32 len, bool utf8 = false) {
  for (INTEGER32 i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(chars[i]);
    if (c >= 32 && (c <= 126 || (utf8 && c != 127))) continue;
    tm_debug(" ## %s : object %d : %s : invalid char %d at %d\n", which, id, field, c, i + 1);
    refuse_loaded(which, path,
                  "object " + std::to_string(id) + " : its " + field + " holds byte " +
                      std::to_string(c) + " at " + std::to_string(i + 1) +
                      (utf8 ? ", a control character" : ", outside printable ASCII"));
  }
}

// A link of object `id` (0: the header), already within the file's range,
// that names an object of another type than the field's (`type`, or
// `other`); 0 names none.
void check_type(const char* which, const tm_string_record_t& path, tm_file_index_t fi, INTEGER16 id,
                const char* field, INTEGER16 value, INTEGER16 type, INTEGER16 other = 0) {
  if (value == 0) return;
  tm_object_gene_rec_t* o;
  tm_object_id_ptr(fi, value, &o, status);
  if (o->object_type == type || (other != 0 && o->object_type == other)) return;
  tm_debug(" ## %s : object %d : %s type : %d\n", which, id, field, o->object_type);
  const std::string in = id == 0 ? "in the header" : "object " + std::to_string(id);
  // "a net", "an instance".
  auto a = [](const std::string& name) {
    return (!name.empty() && std::strchr("aeiou", name[0]) != nullptr ? "an " : "a ") + name;
  };
  refuse_loaded(which, path,
                in + " : " + field + " " + std::to_string(value) + " is " +
                    a(type_array[o->object_type]) + ", not " + a(type_array[type]));
}

// The instance chains of a loaded design end: following `following_inst`
// (or `previous_inst`) from any instance never comes back to an instance
// met on the way, so the walks along a symbol's instances never run for
// ever. Each instance is walked once: state 1 while its walk is under way,
// 2 once its chain is known to end.
void check_instance_chains(const char* which, const tm_string_record_t& path, tm_file_index_t fi,
                           INTEGER16 n, bool forward) {
  const char* field = forward ? "following_inst" : "previous_inst";
  std::vector<uint8_t> state(static_cast<size_t>(n) + 1, 0);
  auto next_of = [&](INTEGER16 id) -> INTEGER16 {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, id, &g, status);
    if (g->object_type != tm_type_instance) return 0;
    auto* r = reinterpret_cast<tm_object_instance_rec_t*>(g);
    return forward ? r->following_inst : r->previous_inst;
  };
  for (INTEGER16 k = 1; k <= n; ++k) {
    INTEGER16 at = k;
    while (at != 0 && state[at] == 0) {
      state[at] = 1;
      at = next_of(at);
    }
    if (at != 0 && state[at] == 1) {
      tm_debug(" ## %s : object %d : %s chain does not end\n", which, at, field);
      refuse_loaded(which, path,
                    "object " + std::to_string(at) + " : its " + field + " chain comes back to it");
    }
    for (at = k; at != 0 && state[at] == 1; at = next_of(at)) state[at] = 2;
  }
}

// Every id a loaded design holds lies within its range, every point count
// within its array: later walks can then trust them.
void check_loaded_ids(const char* which, const tm_string_record_t& path, tm_file_index_t fi) {
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(fi, &h, status);
  const INTEGER16 n = h->U1.object_id_max;
  check_link(which, path, 0, "primary_object", h->U1.primary_object, n);
  check_link(which, path, 0, "page_obj_id", h->U1.page_obj_id, n);
  check_link(which, path, 0, "grid_obj_id", h->U1.grid_obj_id, n);
  check_type(which, path, fi, 0, "primary_object", h->U1.primary_object, tm_type_main);
  check_type(which, path, fi, 0, "page_obj_id", h->U1.page_obj_id, tm_type_page);
  check_type(which, path, fi, 0, "grid_obj_id", h->U1.grid_obj_id, tm_type_grid_2d);
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, k, &g, status);
    if (g->object_id != k) {
      tm_debug(" ## %s : object %d : object_id out of range : %d\n", which, k, g->object_id);
      refuse_loaded(which, path,
                    "object " + std::to_string(k) + " : object_id " + std::to_string(g->object_id) +
                        " is not its place in the file");
    }
    check_link(which, path, k, "father", g->father, n);
    check_link(which, path, k, "previous", g->previous, n);
    check_link(which, path, k, "following", g->following, n);
    check_link(which, path, k, "child1", g->child1, n);
    // Objects are created after their father and their older siblings, and
    // files keep that order: every tree walk over a loaded file ends.
    if (g->father >= k) check_order(which, path, k, "father", g->father, true);
    if (g->previous >= k) check_order(which, path, k, "previous", g->previous, true);
    if (g->following != 0 && g->following <= k)
      check_order(which, path, k, "following", g->following, false);
    if (g->child1 != 0 && g->child1 <= k) check_order(which, path, k, "child1", g->child1, false);
  }
  // The links agree with each other: a sibling names the object back and
  // has its father, a first child has the object as its father and no older
  // sibling. Every walk over the tree then visits each object once.
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, k, &g, status);
    tm_object_gene_rec_t* o;
    if (g->following != 0) {
      tm_object_id_ptr(fi, g->following, &o, status);
      if (o->previous != k || o->father != g->father)
        check_tree(which, path, k, "following", g->following, "is not its next sibling");
    }
    if (g->previous != 0) {
      tm_object_id_ptr(fi, g->previous, &o, status);
      if (o->following != k)
        check_tree(which, path, k, "previous", g->previous, "is not its previous sibling");
    }
    if (g->child1 != 0) {
      tm_object_id_ptr(fi, g->child1, &o, status);
      if (o->father != k || o->previous != 0)
        check_tree(which, path, k, "child1", g->child1, "is not its first child");
    }
    // The oldest of a father's children is its first child: no child is out
    // of its father's chain.
    if (g->father != 0 && g->previous == 0) {
      tm_object_id_ptr(fi, g->father, &o, status);
      if (o->child1 != k)
        check_tree(which, path, k, "father", g->father, "does not have it as its first child");
    }
  }
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, k, &g, status);
    switch (g->object_type) {
      case tm_type_instance: {
        auto* r = reinterpret_cast<tm_object_instance_rec_t*>(g);
        check_link(which, path, k, "symbol", r->symbol, n);
        check_link(which, path, k, "previous_inst", r->previous_inst, n);
        check_link(which, path, k, "following_inst", r->following_inst, n);
        check_type(which, path, fi, k, "symbol", r->symbol, tm_type_symbol);
        check_type(which, path, fi, k, "previous_inst", r->previous_inst, tm_type_instance);
        check_type(which, path, fi, k, "following_inst", r->following_inst, tm_type_instance);
        break;
      }
      case tm_type_symbol: {
        auto* r = reinterpret_cast<tm_object_symbol_rec_t*>(g);
        check_link(which, path, k, "instance", r->instance, n);
        check_type(which, path, fi, k, "instance", r->instance, tm_type_instance);
        check_text(which, path, k, "path", r->path.char_, r->path.len, true);
        break;
      }
      case tm_type_tag: {
        auto* r = reinterpret_cast<tm_object_tag_rec_t*>(g);
        check_text(which, path, k, "name", r->name.char_, r->name.len);
        check_text(which, path, k, "value", r->nvalue.char_, r->nvalue.len);
        break;
      }
      case tm_type_property_2d: {
        auto* r = reinterpret_cast<tm_object_property_rec_t*>(g);
        check_text(which, path, k, "name", r->name.char_, r->name.len);
        check_text(which, path, k, "value", r->nvalue.char_, r->nvalue.len);
        break;
      }
      case tm_type_pinpropfam: {
        const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(g)->net;
        check_link(which, path, k, "net", net, n);
        check_type(which, path, fi, k, "net", net, tm_type_net);
        break;
      }
      case tm_type_segment: {
        auto* r = reinterpret_cast<tm_object_segment_rec_t*>(g);
        check_link(which, path, k, "vertex1", r->vertex1, n);
        check_link(which, path, k, "vertex2", r->vertex2, n);
        check_type(which, path, fi, k, "vertex1", r->vertex1, tm_type_vertex_2d,
                   tm_type_pinpropfam);
        check_type(which, path, fi, k, "vertex2", r->vertex2, tm_type_vertex_2d,
                   tm_type_pinpropfam);
        break;
      }
      case tm_type_vertex_2d: {
        const INTEGER16 net = reinterpret_cast<tm_object_vertex_rec_t*>(g)->net;
        check_link(which, path, k, "net", net, n);
        check_type(which, path, fi, k, "net", net, tm_type_net);
        break;
      }
      case tm_type_polyline5_2d:
        check_link(which, path, k, "n_points",
                   reinterpret_cast<tm_object_polyline5_rec_t*>(g)->n_points, 5);
        break;
      case tm_type_polyline_2d:
        check_link(which, path, k, "n_points",
                   reinterpret_cast<tm_object_polyline_rec_t*>(g)->n_points, 16);
        break;
      default:
        break;
    }
  }
  check_instance_chains(which, path, fi, n, true);
  check_instance_chains(which, path, fi, n, false);
}

}  // namespace

void tm_file_load_stream(tm_file_index_t fi, const tm_string_record_t& path, bool reopen) {
  tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  const char* which = reopen ? "reopen" : "open";
  FILE* f = slot.file_io_id;
  // A refusal from here on names the file and the link that named it, and
  // so does a walk that later finds its objects not as it needs them.
  toolkit::files::watch_designs_in_use();
  const toolkit::files::ReadingScope scope(path, slot.link_pathname);
  // A reopen replaces the design the slot held: its index goes.
  tm_object_index_release(fi);
  // The header.
  void* hp = nullptr;
  readrectype(f, &hp, tm_rec_header);
  auto* h = static_cast<tm_file_gene_rec_t*>(hp);
  slot.start_buf_ptr = h;
  tm_file_gene_recf_t& hd = h->U1;
  if (reopen) {
    tm_debug("  tm_file_reopen :1:  file_index:%d  object_id_max:%d  \n", fi, hd.object_id_max);
    tm_debug(
        " tm_file_reopen : file date :a: day:%d   month:%d  year:%d  hour:%d  minute:%d  "
        "software_revision:%g \n",
        hd.day, hd.month, hd.year, hd.hour, hd.minute, static_cast<double>(hd.software_revision));
  } else {
    tm_debug("  tm_file_open :1:  object_id_max:%d  file_index:%d \n", hd.object_id_max, fi);
    tm_debug(
        " file date :a: day:%d   month:%d  year:%d  hour:%d  minute:%d software_revision:%g \n",
        hd.day, hd.month, hd.year, hd.hour, hd.minute, static_cast<double>(hd.software_revision));
  }
  if (hd.software_revision != tm_software_revision) {
    if (reopen)
      tm_debug(" ## error in reopen file in = '%.*s'\n", path.len, path.char_);
    else
      tm_debug(" !! soft_rev error in open file in = '%.*s'\n", path.len, path.char_);
    printf("!! Software Revision Error:%f(instead of:%f) in %s file = '%.*s'\n",
           static_cast<double>(hd.software_revision), static_cast<double>(tm_software_revision),
           which, path.len, path.char_);
    tm_set_status(tm_code_file_open_invalid, status);
  }
  const INTEGER16 n = hd.object_id_max;
  if (n < 0 || n > tm_max_object_id) {
    tm_debug(" ## %s : object_id_max out of range : %d\n", which, n);
    toolkit::files::say_unreadable("in the header : object_id_max " + std::to_string(n) +
                                   " outside 0.." + std::to_string(tm_max_object_id));
    open_error(which, path, tm_code_object_id_invalid);
  }
  tm_object_index_reserve(fi, n + tm_objindex_first);
  for (INTEGER16 k = 1; k <= n; ++k) {
    toolkit::files::ReadingScope::at_object(k, n);
    tm_object_gene_rec_t* rec;
    readOneObject(f, &rec);
    tm_object_index_put(fi, k, rec);
    tm_object_gene_rec_t* check;
    tm_object_id_ptr(fi, k, &check, status);
  }
  if (hd.fin != tm_header_fin) {
    char mark[8];
    snprintf(mark, sizeof mark, "0x%04x", static_cast<unsigned>(static_cast<uint16_t>(hd.fin)));
    refuse_loaded(which, path, std::string("in the header : end mark ") + mark + ", not 0xffec");
  }
  for (INTEGER16 k = 1; k <= n; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(fi, k, &g, status);
    if (g->status & tm_status_deleted) {
      tm_debug(reopen
                   ? " tm_file_reopen : object invalid: R_11:  obj_id:%d\tstatus:%d  deleted:%d \n"
                   : " tm_file_open : object invalid: O_11:  obj_id:%d\tstatus:%d  deleted:%d \n",
               k, status->all, 1);
      toolkit::files::say_unreadable("object " + std::to_string(k) + " is marked deleted");
      tm_set_status(tm_code_file_close_invalid, status);
    }
    g->status = 0;
  }
  check_loaded_ids(which, path, fi);
}

namespace {

// The close without save: the slot's stream is flushed and everything stays.
void close_without_save(tm_file_io_rec_t& slot) {
  tm_debug(" tm_file_close : version_found : %5s\n", slot.version_found ? "TRUE" : "FALSE");
  if (slot.version_found && slot.file_io_id != nullptr) {
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    fflush(slot.file_io_id);
  }
  tm_debug(" tm_file_close : after close : save = false :\n");
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
}

// Why a data path cannot be read as a data file, or nothing when it can be
// opened. Only a regular file is opened: a directory is refused, and so is a
// named pipe, whose opening would wait for a writer.
std::string why_not_readable(const std::string& path) {
  const std::string why = toolkit::files::why_not_regular(path, "it is not on disk");
  if (!why.empty()) return why;
  // What stands there now is looked at again by the opening, which never
  // waits: a pipe put there meanwhile is refused too.
  if (const int err = toolkit::input::probe_input(path); err != 0)
    return err == ESPIPE || err == ENODEV ? "it is not a regular file"
           : err == EISDIR                ? "it is a directory"
                                          : toolkit::input::why(err);
  return "";
}

// Opens a slot's data path for reading; a failure says which file and why,
// then is fatal (status 11).
void open_for_reading(tm_file_io_rec_t& slot, const char* message) {
  FILE* f = nullptr;
  bool ok = false;
  std::string why = why_not_readable(disk_path(slot.file_pathname));
  if (why.empty()) {
    tm_popen_file(&slot.file_pathname, 'r', true, &f, &ok);
    if (!ok) why = toolkit::files::why_too_long(text_of(slot.file_pathname));
    if (!ok && why.empty()) why = toolkit::input::why(tm_popen_error());
  }
  if (!ok) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug(message, slot.file_pathname.len, slot.file_pathname.char_);
    toolkit::files::say_unreadable(why, text_of(slot.file_pathname),
                                   slot.version_found ? text_of(slot.link_pathname) : "");
    tm_set_status(tm_code_file_open_invalid, status);
  }
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  slot.file_io_id = f;
  slot.already_open_ok = true;
}

// A link file whose value names no version leaves the data path equal to
// the link path: says so before the open reads the link file itself.
void say_when_no_version(const tm_file_io_rec_t& slot) {
  if (!tm_string_iden_string(&slot.file_pathname, &slot.link_pathname)) return;
  toolkit::files::say_unreadable(
      "the link file holds \"" + text_of(slot.link_value) + "\", which names no version",
      text_of(slot.link_pathname));
}

}  // namespace

void tm_file_open(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                  tm_file_index_t* file_index, STATUS_T* st) {
  tm_check_string(dirname);
  tm_check_string(filetype);
  if (!tm_vext.init_done) tm_set_status(tm_code_init_not_done, st);
  if (tm_vext.num_file_open >= tm_max_file_slots) {
    tm_debug(" ## error in open file = '%.*s'\n", dirname->len, dirname->char_);
    printf(" !! error in open file (too_many_files) = '%.*s'\n", dirname->len, dirname->char_);
    tm_limit_reached(tm_code_too_many_files, tm_slots_limit_text, st);
  }
  const auto fi = static_cast<tm_file_index_t>(++tm_vext.num_file_open);
  tm_vext.cur_file = fi;
  tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  slot.file_updated = false;
  slot.already_open_ok = false;
  slot.start_buf_ptr = nullptr;
  slot.file_io_id = nullptr;
  tm_copy_line(dirname, &slot.dirname);
  tm_copy_line(filetype, &slot.filetype);
  tm_file_get_file_version(dirname, filetype, &slot.version, &slot.file_pathname,
                           &slot.link_pathname, &slot.link_value, &slot.version_found);
  if (!slot.version_found) {
    tm_file_create_new(&slot.file_pathname, fi, st);
    *file_index = fi;
    st->all = tm_operation_ok;
    return;
  }
  *file_index = fi;
  say_when_no_version(slot);
  open_for_reading(slot, "!!! file_open  file not opened : \"%.*s\" \n");
  tm_file_load_stream(fi, slot.file_pathname, false);
  st->all = tm_operation_ok;
}

void tm_file_reopen(tm_file_index_t file_index, const tm_string_record_t* dirname,
                    const tm_string_record_t* filetype, bool* version_found, STATUS_T* st) {
  tm_check_string(dirname);
  tm_check_string(filetype);
  if (!tm_vext.init_done) tm_set_status(tm_code_init_not_done, st);
  tm_vext.cur_file = file_index;
  if (file_index > tm_vext.num_file_open) {
    tm_debug(" ## error in open file = '%.*s'\n", dirname->len, dirname->char_);
    printf(" ## error in open file (too_many_files) = '%.*s'\n", dirname->len, dirname->char_);
    tm_set_status(tm_code_too_many_files, st);
  }
  if (file_index < 1) {
    tm_debug(" ## error in open file = '%.*s'\n", dirname->len, dirname->char_);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  INTEGER16 version = 0;
  tm_string_record_t path, link_path, link_value;
  bool found = false;
  tm_file_get_file_version(dirname, filetype, &version, &path, &link_path, &link_value, &found);
  slot.version_found = found;
  *version_found = found;
  if (!found) {
    close_without_save(slot);
    slot.file_updated = false;
    slot.already_open_ok = false;
    tm_copy_line(dirname, &slot.dirname);
    tm_copy_line(filetype, &slot.filetype);
    st->all = tm_operation_ok;
    return;
  }
  // Nothing is read again when the slot holds that very data file as read
  // from disk; a slot that only bears its name (the empty design an open
  // gave a directory without a version) reads it.
  if (slot.already_open_ok && tm_string_iden_string(&path, &slot.file_pathname)) {
    tm_debug("!!! file_reopen  file not reopen : identical \"\n");
    st->all = tm_operation_ok;
    return;
  }
  slot.file_updated = false;
  slot.already_open_ok = false;
  slot.version = version;
  tm_copy_line(dirname, &slot.dirname);
  tm_copy_line(filetype, &slot.filetype);
  tm_copy_line(&path, &slot.file_pathname);
  tm_copy_line(&link_path, &slot.link_pathname);
  tm_copy_line(&link_value, &slot.link_value);
  if (slot.file_io_id != nullptr) {
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    fclose(slot.file_io_id);
    slot.file_io_id = nullptr;
  }
  tm_debug(" tm_file_reopen : Reopen  file_pathname: \"%.*s\"\n", slot.file_pathname.len,
           slot.file_pathname.char_);
  say_when_no_version(slot);
  open_for_reading(slot, "!!! file_reopen  file not reopen : \"%.*s\" \n");
  tm_vext.cur_file = file_index;
  tm_file_load_stream(file_index, slot.file_pathname, true);
  st->all = tm_operation_ok;
}

namespace {

// The reason of a refusal with `code` that no line has named yet.
std::string refused_by_toolkit(INTEGER16 code) {
  const char* name = code >= 0 && code < tm_error_count ? error_array[code] : "";
  return "the toolkit refused it (status " + std::to_string(code) + " : " + name + ")";
}

// The end of an on-demand reading that was refused with `code`: the file is
// named (when the refusal did not name it already), the failure counted
// once.
void refused_on_demand(INTEGER16 code, const tm_string_record_t& dirname,
                       const tm_string_record_t& filetype, INTEGER16 errors_before) {
  if (!toolkit::files::said_unreadable()) {
    // Every slot taken is a capacity of the session, not a fault of the file.
    const std::string why = code == tm_code_too_many_files
                                ? std::string(tm_slots_limit_text) +
                                      " : save what was changed and start again to read more"
                                : refused_by_toolkit(code);
    toolkit::files::say_unreadable(why, text_of(dirname) + "/" + text_of(filetype) + ".tm");
  }
  toolkit::files::forget_said();
  if (tm_vext.num_errors == errors_before) tm_count_add(&tm_vext.num_errors);
}

}  // namespace

bool tm_file_open_on_demand(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                            tm_file_index_t* file_index, tm_file_check_t check) {
  const INTEGER16 errors_before = tm_vext.num_errors;
  const int open_before = tm_vext.num_file_open;
  const INTEGER32 current = tm_vext.cur_file;
  // The slot taken, if any, goes back as it was before the open.
  auto give_back = [&]() {
    if (tm_vext.num_file_open > open_before && open_before < tm_max_file_slots) {
      tm_file_io_rec_t& slot = tm_vext.filear[open_before];
      if (slot.file_io_id != nullptr) fclose(slot.file_io_id);
      tm_object_index_release(static_cast<tm_file_index_t>(open_before + 1));
      slot = tm_file_io_rec_t{};
    }
    tm_vext.num_file_open = open_before;
    tm_vext.cur_file = current;
    *file_index = 0;
  };
  toolkit::files::forget_said();
  try {
    const toolkit::fatal::Trap trap;
    STATUS_T st{};
    tm_file_index_t fi = 0;
    tm_file_open(dirname, filetype, &fi, &st);
    // An empty design (a directory without a version) was not read.
    if (check != nullptr && tm_vext.filear[fi - 1].already_open_ok) check(fi);
    *file_index = fi;
    return true;
  } catch (const toolkit::fatal::Trapped& refused) {
    give_back();
    refused_on_demand(refused.code, *dirname, *filetype, errors_before);
    return false;
  } catch (const std::bad_alloc&) {
    // Memory ran out on the way: the command that asked for the design is
    // refused, the slot given back.
    give_back();
    toolkit::files::forget_said();
    throw;
  }
}

void tm_file_check_at_start(tm_file_index_t file_index, tm_file_check_t check) {
  if (check == nullptr || file_index < 1 || file_index > tm_vext.num_file_open ||
      file_index > tm_max_file_slots)
    return;
  // An empty design (a directory without a version) was not read.
  if (!tm_vext.filear[file_index - 1].already_open_ok) return;
  const INTEGER16 errors_before = tm_vext.num_errors;
  toolkit::files::forget_said();
  INTEGER16 code = 0;
  try {
    const toolkit::fatal::Trap trap;
    check(file_index);
    return;
  } catch (const toolkit::fatal::Trapped& refused) {
    code = refused.code;
  }
  if (!toolkit::files::said_unreadable())
    tm_say_design_unusable(file_index, refused_by_toolkit(code).c_str());
  if (tm_vext.num_errors == errors_before) tm_count_add(&tm_vext.num_errors);
  // The line said stays said: the fatal path names the file no second time.
  tm_set_status(code, status);
}

bool tm_file_load_on_demand(const tm_string_record_t* dirname, const tm_string_record_t* filetype,
                            tm_file_index_t* slot, tm_file_check_t check) {
  if (*slot < 1 || *slot > tm_max_file_slots)
    return tm_file_open_on_demand(dirname, filetype, slot, check);
  bool found = false;
  return tm_file_reopen_on_demand(*slot, dirname, filetype, &found, check) && found;
}

void tm_file_check_sheet_grid(tm_file_index_t file_index) {
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, status);
  if (h->U1.grid_obj_id >= 1) return;
  tm_debug(" tm_file_check_sheet_grid : grid_id invalid : %d\n", h->U1.grid_obj_id);
  tm_say_design_unusable(file_index, "its header names no grid");
  tm_set_status(tm_code_file_data_invalid, status);
}

bool tm_file_reopen_on_demand(tm_file_index_t file_index, const tm_string_record_t* dirname,
                              const tm_string_record_t* filetype, bool* version_found,
                              tm_file_check_t check) {
  const INTEGER16 errors_before = tm_vext.num_errors;
  const INTEGER32 current = tm_vext.cur_file;
  *version_found = false;
  if (file_index < 1 || file_index > tm_vext.num_file_open) {
    // As the reopen refuses it, without ending the program.
    const INTEGER16 code =
        file_index < 1 ? INTEGER16{tm_code_file_id_invalid} : INTEGER16{tm_code_too_many_files};
    refused_on_demand(code, *dirname, *filetype, errors_before);
    return false;
  }
  // The design the slot holds stays whole until the new one is read: its
  // stream and its object index are kept aside, so that the reopen neither
  // closes nor releases them.
  tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  const tm_file_io_rec_t before = slot;
  tm_object_index_t* const index_before =
      before.start_buf_ptr != nullptr ? before.start_buf_ptr->U1.ptr_to_ar_objindex : nullptr;
  if (before.start_buf_ptr != nullptr) before.start_buf_ptr->U1.ptr_to_ar_objindex = nullptr;
  slot.file_io_id = nullptr;
  toolkit::files::forget_said();
  auto keep_before = [&]() {
    slot.file_io_id = before.file_io_id;
    if (before.start_buf_ptr != nullptr) before.start_buf_ptr->U1.ptr_to_ar_objindex = index_before;
  };
  // A reading given up: the slot holds what it held before.
  auto put_back = [&]() {
    if (slot.file_io_id != nullptr) fclose(slot.file_io_id);
    slot.file_io_id = nullptr;
    if (slot.start_buf_ptr != before.start_buf_ptr) tm_object_index_release(file_index);
    slot = before;
    keep_before();
    tm_vext.cur_file = current;
  };
  try {
    const toolkit::fatal::Trap trap;
    STATUS_T st{};
    bool found = false;
    tm_file_reopen(file_index, dirname, filetype, &found, &st);
    if (slot.start_buf_ptr == before.start_buf_ptr) {
      // Nothing was read (the slot holds that very data file, or the
      // directory holds no version): the design stays as it was.
      keep_before();
    } else {
      if (check != nullptr) check(file_index);
      // The design read replaces the one the slot held: that one's stream
      // is closed and its index released, as the reopen would have done.
      if (before.file_io_id != nullptr) {
        if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
        fclose(before.file_io_id);
      }
      if (before.start_buf_ptr != nullptr) {
        tm_file_gene_rec_t* const read = slot.start_buf_ptr;
        before.start_buf_ptr->U1.ptr_to_ar_objindex = index_before;
        slot.start_buf_ptr = before.start_buf_ptr;
        tm_object_index_release(file_index);
        slot.start_buf_ptr = read;
      }
    }
    *version_found = found;
    return true;
  } catch (const toolkit::fatal::Trapped& refused) {
    put_back();
    refused_on_demand(refused.code, *dirname, *filetype, errors_before);
    return false;
  } catch (const std::bad_alloc&) {
    // Memory ran out on the way: the command that asked for the design is
    // refused, the slot keeps the design it held.
    put_back();
    toolkit::files::forget_said();
    throw;
  }
}

namespace {

// The saves of this process that failed and were told (tm_file_failed_saves).
int failed_saves = 0;

// A save that is given up after this many numbers found taken at the moment
// of creation (by other sessions saving the same design).
constexpr int kPlacingTries = 64;

// Takes the next slot as the target of a save: its data file `pathname` is
// written under a unique temporary name beside its final one, locked until
// it is put in place once complete; the fatal path removes it. When the
// temporary file cannot be created, or every slot is taken (a 33rd would
// pass the capacity of the session), the slot is not taken: 0, with `*why`.
tm_file_index_t take_target_slot(const tm_string_record_t* pathname, std::string* why,
                                 STATUS_T* st) {
  tm_check_string(pathname);
  if (!tm_vext.init_done) tm_set_status(tm_code_init_not_done, st);
  if (tm_vext.num_file_open >= tm_max_file_slots) {
    tm_debug(" ## error in create file = '%.*s'\n", pathname->len, pathname->char_);
    printf(" !! error in create file (too_many_files)= '%.*s'\n", pathname->len, pathname->char_);
    *why = tm_slots_limit_text;
    return 0;
  }
  toolkit::output::ReplaceOptions how;
  how.create_mode = 0660;  // a new data file, as the toolkit's opener makes it
  FILE* f = toolkit::output::begin(disk_path(*pathname), why, {}, how);
  if (f == nullptr) return 0;
  // Opened for writing as the file opener opens a file, and logged as it
  // logs one.
  tm_debug(" tm_popen_file  : end : for writing \n");
  const auto fi = static_cast<tm_file_index_t>(++tm_vext.num_file_open);
  tm_vext.cur_file = fi;
  tm_file_io_rec_t& slot = tm_vext.filear[fi - 1];
  slot.file_updated = false;
  slot.already_open_ok = false;
  slot.dirname = {};
  slot.filetype = {};
  slot.link_value = {};
  slot.link_pathname = {};
  slot.version = 0;
  slot.start_buf_ptr = nullptr;
  slot.file_io_id = nullptr;
  slot.version_found = false;
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  slot.file_io_id = f;
  slot.already_open_ok = true;
  tm_copy_line(pathname, &slot.file_pathname);
  tm_string_record_t type;
  INTEGER16 version;
  bool error;
  tm_get_path_n0version(pathname, &slot.dirname, &type, &version, &error);
  auto* h = static_cast<tm_file_gene_rec_t*>(tm_alloc_forever(sizeof(tm_file_gene_rec_t)));
  h->U1.software_revision = tm_software_revision;
  tm_get_date(&h->U1.day, &h->U1.month, &h->U1.year, &h->U1.hour, &h->U1.minute);
  h->U1.fin = tm_header_fin;
  slot.start_buf_ptr = h;
  st->all = tm_operation_ok;
  return fi;
}

// Gives back the target slot of a save that failed (the last slot taken):
// its temporary file is removed, and the slot `source` is current again.
void give_back_target(tm_file_index_t target, tm_file_index_t source) {
  if (target < 1 || target != tm_vext.num_file_open) return;
  tm_file_io_rec_t& t = tm_vext.filear[target - 1];
  if (toolkit::output::is_pending(t.file_io_id))
    toolkit::output::discard(t.file_io_id);
  else if (t.file_io_id != nullptr)
    fclose(t.file_io_id);
  tm_object_index_release(target);
  t = tm_file_io_rec_t{};
  --tm_vext.num_file_open;
  tm_vext.cur_file = source;
}

// A data file this process wrote: its path, with the file's device and
// inode. A later save in the same process may replace it (the same version
// saved again); a data file found on disk otherwise is never overwritten,
// nor one that took its name since.
struct WrittenFile {
  dev_t dev;
  ino_t ino;
};

std::map<std::string, WrittenFile>& written_here() {
  static std::map<std::string, WrittenFile> files;
  return files;
}

bool exists_on_disk(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0;
}

// Whether the file at `path` is the very one this process wrote there.
bool ours_on_disk(const std::string& path) {
  auto it = written_here().find(path);
  struct stat sb;
  return it != written_here().end() && lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
         sb.st_dev == it->second.dev && sb.st_ino == it->second.ino;
}

void remember_written(const std::string& path) {
  struct stat sb;
  if (lstat(path.c_str(), &sb) == 0) written_here()[path] = {sb.st_dev, sb.st_ino};
}

// How a save ended when it failed: the status the close with save raises,
// and the line that tells it.
struct SaveFailure {
  INTEGER16 code = 0;
  std::string file;  // the file that could not be written
  std::string why;
};

// Says that the save of `path` failed and why, on the standard output and in
// the debug log: " !! saving file failed :"<path>" : <why> -- the previous
// version is kept".
SaveFailure save_failed(INTEGER16 code, const tm_string_record_t& source_path,
                        const std::string& path, const std::string& why) {
  SaveFailure f;
  f.code = code;
  f.file = path;
  f.why = why;
  const std::string line =
      "saving file failed :\"" + path + "\" : " + why + " -- the previous version is kept";
  tm_debug(" ## error in close file in = '%.*s'\n", source_path.len, source_path.char_);
  tm_debug(" !! %s\n", line.c_str());
  printf(" !! %s\n", line.c_str());
  fflush(stdout);
  return f;
}

// The save of slot `sfile_index`: the live objects, renumbered, written as
// the next version through a new target slot, put in place without
// replacing any file (the next free number is taken when another session
// took one meanwhile), then the link file rewritten to name it. Answers
// true, or false with `*failure` when the data file or the link file could
// not be written, or no version number was left: the previous version and
// the link are then as they were, the source slot unchanged and the target
// slot given back. Inconsistencies of the design in memory stay fatal.
bool save_version(tm_file_index_t sfile_index, SaveFailure* failure, STATUS_T* st) {
  tm_file_io_rec_t& src = tm_vext.filear[sfile_index - 1];

  // The new version: N + 1 for a design read from version N, the first
  // version for a design never saved. Version numbers are 16-bit: after
  // 32767 there is no next one, and the save is refused before anything is
  // written (a wrapped number would name a data file that no open can find
  // again).
  INTEGER16 version = src.version;
  auto past_last_version = [&]() {
    tm_debug(" ## error in close file in = '%.*s'\n", src.file_pathname.len,
             src.file_pathname.char_);
    failure->code = tm_code_file_data_invalid;
    failure->file = text_of(src.link_pathname);
    failure->why = "no version number after " + std::to_string(version);
    printf(" !! saving file failed :\"%s\" -- %s, the previous version is kept\n",
           failure->file.c_str(), failure->why.c_str());
    fflush(stdout);
    return false;
  };
  tm_string_record_t link_value, data_path;
  if (src.version_found) {
    if (src.version >= INT16_MAX) return past_last_version();
    tm_file_new_file_version(&src.dirname, &src.filetype, src.version, &version, &link_value,
                             &data_path);
  } else {
    tm_copy_line(&src.link_value, &link_value);
    tm_copy_line(&src.file_pathname, &data_path);
  }
  // A version is written only where it can be opened again: a data path
  // longer than the file opener takes (a path record that cut it included)
  // is refused before anything is written.
  auto whole_data_path = [&]() {
    const bool cut = src.link_pathname.len >= tm_string_max_len;
    const std::string link = src.version_found || cut
                                 ? text_of(src.dirname) + "/" + text_of(src.filetype) + ".tm"
                                 : text_of(src.link_pathname);
    return link + text_of(link_value);
  };
  auto too_long = [&]() {
    const std::string whole = whole_data_path();
    const std::string why_long = toolkit::files::why_too_long(whole);
    if (why_long.empty()) return false;
    *failure = save_failed(tm_code_file_open_invalid, src.file_pathname, whole, why_long);
    return true;
  };
  // Numbers taken on disk by others are passed over at once (up to the
  // first whose path is too long, which too_long then refuses).
  auto pass_taken = [&]() {
    while (toolkit::files::why_too_long(whole_data_path()).empty() &&
           exists_on_disk(disk_path(data_path)) && !ours_on_disk(disk_path(data_path))) {
      if (version >= INT16_MAX) return false;
      tm_file_new_file_version(&src.dirname, &src.filetype, version, &version, &link_value,
                               &data_path);
    }
    return true;
  };
  if (!pass_taken()) return past_last_version();
  if (too_long()) return false;
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  // The new data file keeps the mode of the one it replaces, or else of the
  // version the design was read from.
  const mode_t mode =
      toolkit::output::mode_to_keep(disk_path(data_path), disk_path(src.file_pathname), 0660);
  std::string why;
  const bool slot_left = tm_vext.num_file_open < tm_max_file_slots;
  const tm_file_index_t tfi = take_target_slot(&data_path, &why, st);
  if (tfi == 0) {
    tm_debug("!!! file_create_bye  file impossible to open : \"%.*s\" \n", data_path.len,
             data_path.char_);
    *failure = save_failed(
        slot_left ? INTEGER16{tm_code_file_open_invalid} : INTEGER16{tm_code_too_many_files},
        src.file_pathname, text_of(data_path), why);
    return false;
  }
  fchmod(fileno(tm_vext.filear[tfi - 1].file_io_id), mode);

  tm_file_gene_rec_t* sh = src.start_buf_ptr;
  tm_file_gene_rec_t* th = tm_vext.filear[tfi - 1].start_buf_ptr;
  if (sh == nullptr || th == nullptr) {
    tm_debug(" ## error in close file in = '%.*s'\n", src.file_pathname.len,
             src.file_pathname.char_);
    tm_set_status(tm_code_file_close_invalid, st);
  }
  tm_file_gene_recf_t& s = sh->U1;
  tm_file_gene_recf_t& t = th->U1;
  tm_get_date(&t.day, &t.month, &t.year, &t.hour, &t.minute);
  t.software_revision = tm_software_revision;
  t.dot_width = s.dot_width;
  t.primary_object = s.primary_object;
  t.page_obj_id = s.page_obj_id;
  t.grid_obj_id = s.grid_obj_id;
  t.check_data_done = tm_vext.check_data_done;
  t.num_errors = tm_vext.num_errors;
  t.displayed = 0;

  const INTEGER16 smax = s.object_id_max;
  for (INTEGER16 k = 1; k <= smax; ++k) {
    bool deleted = false;
    tm_inq_object_deleted(sfile_index, k, &deleted, st);
    INTEGER16 tid = 0;
    if (!deleted) tm_object_copy_bye(sfile_index, k, tfi, &tid, st);
    tm_vext.source_to_target[k] = deleted ? 0 : tid;
  }
  for (INTEGER16 k = 1; k <= smax; ++k) {
    bool deleted = false;
    tm_inq_object_deleted(sfile_index, k, &deleted, st);
    if (!deleted) tm_object_copy_bye_link(sfile_index, k, tfi, st);
  }
  auto map = [](INTEGER16 v) {
    return (v >= 1 && v <= tm_max_object_id) ? tm_vext.source_to_target[v] : INTEGER16{0};
  };
  t.primary_object = map(t.primary_object);
  t.page_obj_id = map(t.page_obj_id);
  t.grid_obj_id = map(t.grid_obj_id);
  tm_debug(" tm_file_close :1:  object_id_max : %d  \n", t.object_id_max);
  tm_debug(" tm_file_close :2:  object_id_max : %d  \n", t.object_id_max);

  FILE* f = tm_vext.filear[tfi - 1].file_io_id;
  writerectype(f, th, tm_rec_header);
  for (INTEGER16 k = 1; k <= t.object_id_max; ++k) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(tfi, k, &g, st);
    if (g->status & tm_status_deleted) {
      tm_debug(" tm_file_close : object invalid:w_11:  tobj_id:%d   status:%d  deleted:%d \n", k,
               st->all, 1);
      tm_set_status(tm_code_file_close_invalid, st);
    }
    writerectype(f, g, g->object_type);
  }
  putc_unlocked(0, f);
  putc_unlocked(0, f);

  // The data file first, complete and in place; only then the link names it
  // (a version saved earlier by this process, already complete, is replaced
  // once the link is written). Any other name is
  // taken only where no file has it, so that two sessions saving one design
  // never replace each other's version: the one that finds its number taken
  // moves on to the next.
  tm_vext.filear[tfi - 1].file_io_id = nullptr;
  std::string path = disk_path(data_path);
  bool placed = false;
  const bool again = ours_on_disk(path);
  if (again) {
    // The version an earlier save of this process wrote, which the link may
    // name: the link is rewritten first, so that a link that cannot be
    // written leaves that version as it was, and put back as it was when
    // the version then cannot be written.
    const toolkit::files::LinkBefore before = toolkit::files::link_before(src.link_pathname);
    if (!toolkit::files::replace_link(src.link_pathname, link_value, &why)) {
      toolkit::output::discard(f);
      give_back_target(tfi, sfile_index);
      *failure =
          save_failed(tm_code_file_data_invalid, src.file_pathname, text_of(src.link_pathname),
                      "the link file cannot be written (" + why + ")");
      return false;
    }
    placed = toolkit::output::commit(f, &why);
    if (!placed) toolkit::files::put_back_link(src.link_pathname, link_value, before);
  } else {
    for (int tries = 0;; ++tries) {
      const toolkit::output::Placed p = toolkit::output::place_new(f, path, &why);
      if (p == toolkit::output::Placed::kPlaced) placed = true;
      if (p != toolkit::output::Placed::kTaken) break;
      if (tries + 1 >= kPlacingTries || version >= INT16_MAX) {
        toolkit::output::discard(f);
        why =
            "every version number tried up to " + std::to_string(version) + " was taken meanwhile";
        break;
      }
      tm_debug(" tm_file_close : version %d taken meanwhile\n", version);
      tm_file_new_file_version(&src.dirname, &src.filetype, version, &version, &link_value,
                               &data_path);
      if (!pass_taken()) {
        toolkit::output::discard(f);
        give_back_target(tfi, sfile_index);
        return past_last_version();
      }
      if (too_long()) {
        toolkit::output::discard(f);
        give_back_target(tfi, sfile_index);
        return false;
      }
      path = disk_path(data_path);
      tm_copy_line(&data_path, &tm_vext.filear[tfi - 1].file_pathname);
    }
  }
  if (!placed) {
    give_back_target(tfi, sfile_index);
    *failure = save_failed(tm_code_file_close_invalid, src.file_pathname, text_of(data_path), why);
    return false;
  }
  remember_written(path);
  if (!again && !toolkit::files::replace_link(src.link_pathname, link_value, &why)) {
    // The new version is named by no link: it goes, and the link keeps
    // naming the previous one.
    unlink(path.c_str());
    written_here().erase(path);
    give_back_target(tfi, sfile_index);
    *failure =
        save_failed(tm_code_file_data_invalid, src.file_pathname, text_of(src.link_pathname),
                    "the link file cannot be written (" + why + "), the new version is removed");
    return false;
  }
  printf(" -- saving file :\"%.*s\" --\n", data_path.len, data_path.char_);
  fflush(stdout);
  st->all = tm_operation_ok;
  return true;
}

}  // namespace

void tm_file_create_bye(const tm_string_record_t* pathname, tm_file_index_t* file_index,
                        STATUS_T* st) {
  std::string why;  // the debug line names the file; the save's failure is told by the caller
  const bool slot_left = tm_vext.num_file_open < tm_max_file_slots;
  const tm_file_index_t fi = take_target_slot(pathname, &why, st);
  if (!slot_left) tm_limit_reached(tm_code_too_many_files, tm_slots_limit_text, st);
  if (fi == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! file_create_bye  file impossible to open : \"%.*s\" \n", pathname->len,
             pathname->char_);
    tm_set_status(tm_code_file_open_invalid, st);
  }
  *file_index = fi;
}

bool tm_file_commit_bye(tm_file_index_t file_index) {
  if (file_index < 1 || file_index > tm_vext.num_file_open) return false;
  tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  if (!toolkit::output::is_pending(slot.file_io_id)) return false;
  FILE* f = slot.file_io_id;
  slot.file_io_id = nullptr;
  std::string why;
  return toolkit::output::commit(f, &why);
}

namespace {

// The checks of the close's first steps: a slot number outside 1 to 32, or
// no toolkit and no slot, is fatal.
void check_close(tm_file_index_t sfile_index, STATUS_T* st) {
  tm_debug(" tm_file_close : start: sfile_index :%d\n", sfile_index);
  if (sfile_index < 1 || sfile_index > tm_max_file_slots) {
    tm_debug(" tm_file_close : sfile_index : %d\n", sfile_index);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  if (!tm_vext.init_done && tm_vext.num_file_open == 0) {
    tm_debug(" tm_file_close : sfile_index : %d", sfile_index);
    tm_debug("    : init_done  : %s", truefalse(tm_vext.init_done));
    tm_debug("    : tm_vext.num_file_open  : %d\n", tm_vext.num_file_open);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
}

}  // namespace

void tm_file_close(tm_file_index_t sfile_index, bool save, STATUS_T* st) {
  check_close(sfile_index, st);
  tm_file_io_rec_t& src = tm_vext.filear[sfile_index - 1];
  if (!save) {
    close_without_save(src);
    st->all = tm_operation_ok;
    return;
  }
  SaveFailure failure;
  if (!save_version(sfile_index, &failure, st)) {
    tm_count_add(&tm_vext.num_errors);
    tm_set_status(failure.code, st);
  }
  st->all = tm_operation_ok;
}

bool tm_file_save(tm_file_index_t sfile_index, std::string* file, std::string* why, STATUS_T* st) {
  check_close(sfile_index, st);
  SaveFailure f;
  const int slots_before = tm_vext.num_file_open;
  try {
    if (save_version(sfile_index, &f, st)) return true;
  } catch (const std::bad_alloc&) {
    // A save that runs out of memory is a save that failed: its target
    // slot and its temporary file go, the previous version stays.
    const tm_file_io_rec_t& src = tm_vext.filear[sfile_index - 1];
    tm_string_record_t data_path = src.file_pathname;
    if (tm_vext.num_file_open > slots_before) {
      const auto target = static_cast<tm_file_index_t>(tm_vext.num_file_open);
      data_path = tm_vext.filear[target - 1].file_pathname;
      give_back_target(target, sfile_index);
    }
    f = save_failed(tm_code_file_close_invalid, src.file_pathname, text_of(data_path),
                    "out of memory");
  }
  ++failed_saves;
  if (file != nullptr) *file = f.file;
  if (why != nullptr) *why = f.why;
  st->all = tm_operation_ok;
  return false;
}

int tm_file_failed_saves() {
  return failed_saves;
}

void tm_file_inq_bounds(tm_file_index_t file_index, tm_boundsreal_t* bounds, STATUS_T* st) {
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  if (h->U1.object_id_max > tm_max_object_id) tm_set_status(tm_code_too_many_objects, st);
  if (h->U1.primary_object < 1 || h->U1.primary_object > h->U1.object_id_max)
    tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, h->U1.primary_object, &g, st);
  *bounds = g->bounds;
  st->all = tm_operation_ok;
}

tm_terminate_display_hook_t tm_terminate_display_hook = nullptr;

void tm_terminate(STATUS_T* st) {
  tm_debug(" tm_terminate    : start \n");
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (tm_vext.init_done && tm_vext.dpy != nullptr) {
    if (tm_terminate_display_hook != nullptr) {
      tm_terminate_display_hook();
    } else {
      // The sync alone makes sure the server has handled every request; the
      // fixed pause that could follow it is left out, as at the other closes.
      XSync(tm_vext.dpy, False);
    }
  }
  tm_debug(" tm_terminate    : end \n");
  st->all = tm_operation_ok;
}

tm_slot_dirname_hook_t tm_slot_dirname_hook = nullptr;

const char* tm_slot_dirname(INTEGER32 file_id) {
  if (tm_slot_dirname_hook != nullptr) return tm_slot_dirname_hook(file_id);
  if (file_id < 1 || file_id > tm_vext.num_file_open || file_id > tm_max_file_slots) return nullptr;
  const tm_string_record_t& d = tm_vext.filear[file_id - 1].dirname;
  if (d.len <= 0 || d.len > tm_string_max_len) return nullptr;
  return d.char_;
}
