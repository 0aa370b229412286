// Commands that end a run (BYE, QUIT), the simulator request link (SENd and
// its writer), and the object list dump (LIST OBJ).
#include <cstring>

#include "kolv5.h"

// Kept between requests: kv_send_request hands its address to the sender, which can store the
// link's descriptor here. A negative start cannot be mistaken for an open descriptor.
INTEGER32 KolvSpice_fifo_fd = -10;

// Deletes every live sheet symbol that no live instance uses.
void kv_sweep_unused_symbols(const char* trace) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  INTEGER16 fam = 0;
  INTEGER16 symb = 0;
  kv_inq_first_symbol_id(f, &fam, &symb, status);
  while (symb > 0 && symb <= id_max) {
    bool deleted = false;
    tm_inq_object_deleted(f, symb, &deleted, status);
    if (!deleted) {
      bool used = false;
      INTEGER16 inst = 0;
      kv_inq_first_inst_ofsymb_id(f, symb, &inst, status);
      while (inst > 0 && inst <= id_max) {
        tm_object_instance_rec_t* ir = nullptr;
        tm_instance_info_ptr(f, inst, &ir, status);
        // Deleted instances do not keep a symbol alive. The first live one settles the question
        // and ends the inner walk.
        if (!tm_gene_deleted(&ir->gene)) {
          // An instance reached through this symbol's list must name the same symbol. If not, the
          // list and the record disagree, and both ids are logged with the symbol's path before
          // the error is raised.
          if (ir->symbol != symb) {
            tm_object_symbol_rec_t* sr = nullptr;
            tm_symbol_info_ptr(f, symb, &sr, status);
            tm_debug(" %s : symbol_id : %d  %d\n", trace, symb, ir->symbol);
            tm_debug("   \"%.*s\" \n", sr->path.len, sr->path.char_);
            tm_set_status(tm_code_object_id_invalid, status);
          }
          used = true;
          break;
        }
        kv_inq_next_inst_ofsymb_id(f, symb, &inst, status);
      }
      // Delete only after the instance list has been walked to its end without a live user. The
      // outer walk then steps on from this same id, so it relies on the deleted symbol still
      // leading to its successor.
      if (!used) kv_delete_symbol_prim(f, symb);
    }
    kv_inq_next_symbol_id(f, &symb, status);
  }
}

namespace {

// Word count and Force word of BYE and QUIT; false when refused.
bool end_words_ok(const char* head, INTEGER16 n, const tm_string_record_t* kw, bool* force) {
  // The count includes the command word: 1 is the bare command and 2 adds the Force word.
  if (n != 1 && n != 2) {
    tm_interp_echo(head, n, kw, 1);
    tm_interp_show(nb_par_invalid);
    return false;
  }
  *force = n == 2;
  // Only the first letter is compared, so "F", "force" and "fast" are all taken as Force.
  if (n == 2 && kw[1].char_[0] != 'f' && kw[1].char_[0] != 'F') {
    tm_interp_echo(head, n, kw, 1);
    tm_interp_show("# 2nd parameter should be \"F\" or\"f\" if exists !! ");
    return false;
  }
  return true;
}

}  // namespace

void kv_bye_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  bool force = false;
  if (!end_words_ok("# BYE ", *nkeyword, keyword, &force)) return;
  // The sweep comes before the check and the write, so unused symbols are neither checked nor
  // stored in the new version. Force skips the check but not the sweep.
  kv_sweep_unused_symbols("KV_BYE_CMD");
  if (!force) kv_check_all_object(static_cast<tm_file_index_t>(tm_vext.file_id_edit), status);
  // The version is written before the session ends: a save that fails ends
  // nothing, so that no edit is lost and the user can save again.
  if (!kv_write_version(force ? "# BYE Force " : "# BYE ")) return;
  // Reached only after a successful write. Clearing save_to_do keeps the closing step from writing
  // a second version.
  tm_iext.end_flag = true;
  kv_pext.save_to_do = false;
  tm_interp_show(force ? " BYE Force " : " BYE ");
  kv_end_session();
}

// Ends without writing a version. Clearing save_to_do is what drops the edits, because
// kv_close_sheets would otherwise still save them.
void kv_quit_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  bool force = false;
  if (!end_words_ok("# QUIT ", *nkeyword, keyword, &force)) return;
  if (!force) kv_check_all_object(static_cast<tm_file_index_t>(tm_vext.file_id_edit), status);
  tm_iext.end_flag = true;
  kv_pext.save_to_do = false;
  tm_debug(" KV_QUIT_CMD  : QUIT OK \n");
  tm_interp_show(force ? " QUIT  Force " : " QUIT  ");
  kv_end_session();
}

// An overlong request is cut in place, so data must be writable. Looking one character past the
// limit is enough to notice the excess without reading the whole text.
void kv_send_request(char* data) {
  size_t len = strnlen(data, tm_interp_request_max + 1);
  if (len > static_cast<size_t>(tm_interp_request_max)) {
    len = tm_interp_request_max;
    data[len] = '\0';
  }
  // With no sheet open for editing there is no directory to give, and the sender receives a null
  // pointer.
  const char* dir = tm_vext.file_id_edit >= 1 ? tm_slot_dirname(tm_vext.file_id_edit) : nullptr;
  tm_request_send(dir, data, &KolvSpice_fifo_fd, "kv_send_request");
}

void kv_send_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword < 2) {
    tm_interp_echo("# SEND ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    tm_interp_show("# SEND : at least 1 Keyword per Request ...");
    return;
  }
  // The count includes SENd itself, so 17 words make the permitted 16 keywords.
  if (*nkeyword > 17) {
    tm_interp_echo("# SEND ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    tm_interp_show("# SEND : limited to 16 Keywords per Request ...");
    return;
  }
  char text[tm_interp_request_max + 2] = {};
  size_t n = 0;
  // Starts at 1 to leave out the command word. Each keyword is followed by a blank, so "SEND a b"
  // sends "a b " with the last blank kept.
  for (int i = 1; i < *nkeyword && n < static_cast<size_t>(tm_interp_request_max); ++i) {
    char word[tm_string_capacity + 2];
    const int wl = snprintf(word, sizeof word, "%.*s ", keyword[i].len, keyword[i].char_);
    // The limit is tested for each character, so a long request is cut at tm_interp_request_max
    // and the terminator still fits.
    for (int k = 0; k < wl && n < static_cast<size_t>(tm_interp_request_max); ++k)
      text[n++] = word[k];
  }
  text[n] = '\0';
  kv_send_request(text);
  tm_wait_sync();
  tm_interp_echo(" SENd ", *nkeyword, keyword, 1);
  tm_wait_sync();
}

void kv_list_obj_cmd(INTEGER16*, tm_string_record_t*) {
  tm_object_list(static_cast<tm_file_index_t>(tm_vext.file_id_edit), status);
}
