// Wiring commands (NET STArt, NET CONtinue, CHAnge NET WIDth, TEMPlate NET,
// TEMPlate DOT) and BASEpoint, UNDO and REDO.
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

#include "kolv5.h"
#include "nets.h"

namespace {

tm_file_index_t edit_file() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_edit);
}

void append(tm_string_record_t* line, const char* text) {
  tm_concat_astr(text, static_cast<INTEGER32>(strlen(text)), line);
}

// Adds a coordinate and a blank, so two calls in a row give "x y ". Coordinates are whole numbers
// in sheet units; in kv_template_dot_cmd below, 25000 units is the limit shown to the user as
// 0.25.
void append_real(tm_string_record_t* line, INTEGER32 v) {
  tm_string_record_t num;
  tm_real_to_string(v, &num);
  tm_concat_line(&num, line);
  tm_concat_sp(line);
}

// A wire width as it was read, not as it was typed (03 shows as 3).
void show_width(const char* head, INTEGER16 width) {
  tm_string_record_t line = {};
  append(&line, head);
  tm_string_record_t num;
  tm_int16_to_string(width, &num);
  tm_concat_line(&num, &line);
  tm_concat_sp(&line);
  tm_display_list(&line);
}

void show_point(const char* head, tm_pointreal_t p) {
  tm_string_record_t line = {};
  append(&line, head);
  append_real(&line, p.x);
  append_real(&line, p.y);
  tm_display_list(&line);
}

// The point of NET STArt and NET CONtinue: the cursor (2 words) or words 3
// and 4, rounded to the 5000-unit grid; false when it is not a number or
// not at least 500 units inside the page.
bool command_point(INTEGER16 n, const tm_string_record_t* kw, tm_pointreal_t* p) {
  // The cursor position is the default for both coordinates; with four words the conversions below
  // replace it.
  tm_pointreal_t raw = tm_vext.obj_pos;
  bool bad = false;
  if (n == 4) {
    bool e1 = false, e2 = false;
    tm_string_to_real(&kw[2], &raw.x, &e1);
    tm_string_to_real(&kw[3], &raw.y, &e2);
    bad = e1 || e2;
  }
  // Runs even when a word did not convert, so p is filled in on failure too. Both NET commands
  // rely on this: they print the point in their refusal line.
  tm_round_snap(raw, p);
  bool inside = false;
  // The page check takes the rounded point, since that is the one the net will use.
  tm_check_point_inpage(edit_file(), *p, &inside);
  return !bad && inside;
}

void redraw_current_page() {
  kv_update_current_page();
}

// A width word: a whole number without sign, 1..64.
bool width_word(const tm_string_record_t* w, INTEGER16* width, bool* number) {
  *number = w->len > 0;
  // A sign, a decimal point or a blank makes the word no number: "+3" and "3.0" are refused here,
  // before the conversion sees them. An empty word was already ruled out by the line above.
  for (int i = 0; i < w->len; ++i)
    if (w->char_[i] < '0' || w->char_[i] > '9') *number = false;
  // width is not written on this path, so callers set it to 0 beforehand.
  if (!*number) return false;
  bool err = false;
  tm_string_to_int16(w, width, &err);
  // A word of digits that the conversion still rejects counts as no number, so the caller echoes
  // the word as typed and does not print a converted width.
  if (err) {
    *number = false;
    return false;
  }
  // number stays true for a value out of range such as 0 or 65. That is how callers tell "Max
  // allowed : 64" from "INVALID".
  return *width >= 1 && *width <= 64;
}

}  // namespace

// Begins a chain of segments without creating one: the point goes into ptar1, from which the next
// NET CONtinue draws. No undo step is opened here.
void kv_net_start_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2 && *nkeyword != 4) {
    tm_interp_refuse_count("NET STArt", 2, *nkeyword, keyword);
    return;
  }
  tm_pointreal_t p;
  if (!command_point(*nkeyword, keyword, &p)) {
    show_point("# NET STArt ", p);
    tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
    return;
  }
  // The two flags say where the chain stands: the first alone after NET STArt, the second alone
  // after a NET CONtinue, neither after UNDO or REDO.
  kv_pext.net_start_done = true;
  kv_pext.net_continue_done = false;
  tm_vext.base_point = p;
  kv_pext.ptar1 = p;
  kv_pext.ptar2 = {0, 0};
  // Zero stands for no net yet; NET CONtinue draws and checks the net when the id is above zero.
  kv_pext.cur_cont_net_id = 0;
  show_point(" NET STArt ", p);
  kv_update_basept_edit_cmd();
}

// Adds one segment from ptar1 to the new point, straightened to the horizontal or vertical, then
// moves ptar1 to its end so that the next call carries on from there. The refusals come first and
// leave the chain as it was.
void kv_net_continue_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2 && *nkeyword != 4) {
    tm_interp_refuse_count("NET CONtinue", 2, *nkeyword, keyword);
    return;
  }
  tm_pointreal_t p;
  if (!command_point(*nkeyword, keyword, &p)) {
    show_point("# NET CONtinue ", p);
    tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
    return;
  }
  // Either flag will do: the first segment follows NET STArt, later ones follow another NET
  // CONtinue.
  if (!kv_pext.net_start_done && !kv_pext.net_continue_done) {
    show_point("# NET CONtinue ", p);
    tm_interp_show("# Error : NET CONtinue before NET STArt ");
    return;
  }
  // Exact comparison works because both points are whole numbers already rounded to the grid.
  // Returning here avoids a segment without length and an undo step for it.
  if (p.x == kv_pext.ptar1.x && p.y == kv_pext.ptar1.y) {
    show_point("# NET CONtinue ", p);
    tm_interp_show("# Warning : new point identical to previous ");
    return;
  }
  // Opened before the net is touched, so that the changes of this segment fall into a step of
  // their own.
  tm_undo_define_new_step();
  // The base point takes the point as given, while the segment ends at ptar2, which may be
  // straightened below.
  tm_vext.base_point = p;
  kv_pext.net_start_done = false;
  kv_pext.net_continue_done = true;
  kv_pext.ptar2 = p;
  const INTEGER32 dx = std::abs(kv_pext.ptar1.x - kv_pext.ptar2.x);
  const INTEGER32 dy = std::abs(kv_pext.ptar1.y - kv_pext.ptar2.y);
  // The longer direction wins. From (10000, 10000) to (30000, 15000), dx is 20000 and dy 5000, so
  // ptar2 becomes (30000, 10000). With dx equal to dy neither branch applies and the segment stays
  // diagonal.
  if (dx > dy)
    kv_pext.ptar2.y = kv_pext.ptar1.y;
  else if (dx < dy)
    kv_pext.ptar2.x = kv_pext.ptar1.x;
  {
    tm_string_record_t line = {};
    append(&line, "# NET CONtinue ");
    append_real(&line, p.x);
    append_real(&line, p.y);
    tm_debug("%.*s\n", line.len, line.char_);
  }
  // Takes the straightened end, so ptar2 must be final by now. cur_cont_net_id is read again only
  // after this call.
  kv_process_net_connected_to_pt12(edit_file(), kv_pext.ptar1, kv_pext.ptar2, status);
  show_point(" NET CONtinue ", p);
  // The chain goes on from the real end of the segment, not from the point given. In the example
  // above the next one starts at (30000, 10000), which keeps the wire joined.
  kv_pext.ptar1 = kv_pext.ptar2;
  // Without a display or a current net there is nothing to draw. The drawing may run later, so the
  // lambda holds its own copies of the file, the net and the comparison of the two windows.
  if (tm_vext.dpy != nullptr && kv_pext.cur_cont_net_id > 0) {
    // The net on top of the pages: it waits for an owed redraw of a page.
    tm_interp_draw_on_top([f = edit_file(), net = kv_pext.cur_cont_net_id,
                           both = tm_vext.file_id_context == tm_vext.file_id_edit] {
      // Draws in the edit page (0) and then, when the context window shows the same file, in the
      // context page (1). The page number is switched for each drawing and must be put back
      // afterwards, as other commands go by it.
      if (kv_draw_policy.continued_net_on_edit_and_context) {
        const auto page = tm_vext.numpage;
        tm_vext.numpage = 0;
        tm_display_net(f, net, true, status);
        if (both) {
          tm_vext.numpage = 1;
          tm_display_net(f, net, true, status);
        }
        tm_vext.numpage = page;
      } else if (tm_vext.numpage == 0 || tm_vext.numpage == 1) {
        // The current page; the HISTORY tab shows none, and the net comes
        // with the page's redraw when a drawing page is shown again.
        tm_display_net(f, net, true, status);
      }
    });
  }
  INTEGER16 nb_error = 0;
  bool net_ok = true;
  if (kv_pext.cur_cont_net_id > 0)
    kv_check_bus_net(edit_file(), kv_pext.cur_cont_net_id, &nb_error, &net_ok);
}

// Walks the nets of the edit sheet and the segments under each, and sets the width of those whose
// two end vertices are both selected. Selecting a single end is not enough.
void kv_change_net_width_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 4) {
    tm_interp_refuse_count("CHAnge NET WIDth", 3, *nkeyword, keyword);
    return;
  }
  INTEGER16 width = 0;
  bool number = false;
  if (!width_word(&keyword[3], &width, &number)) {
    if (!number) {
      tm_interp_echo("# CHAnge NET WIDth ", *nkeyword, keyword, 3);
      tm_interp_show("# !! Error :  NET width INVALID ? ");
    } else {
      show_width("# CHAnge NET WIDth ", width);
      tm_interp_show("# !! NET width : Invalid  ? Max allowed : 64 ");
    }
    return;
  }
  const tm_file_index_t f = edit_file();
  // The step is opened whatever is selected: a command that changes
  // nothing leaves an empty step, which UNDO passes over.
  tm_undo_define_new_step();
  bool changed = false;
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  // The step sits in the loop header, so the continue for a deleted net still moves on to the next
  // one. An id of zero ends the walk.
  for (; net > 0; kv_inq_next_net_id(f, &net, status)) {
    if (tm_object_deleted(f, net, status)) continue;
    const INTEGER16 g = kv_net_graphics_id(f, net);
    // The segments hang in a chain: child1 of the net's graphics object is the first, following
    // leads to the next, and zero ends it.
    for (INTEGER16 c = tm_object_at(f, g, status)->child1; c > 0;
         c = tm_object_at(f, c, status)->following) {
      auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, c, status));
      // Deleted segments can still be in the chain, so they are passed over here and not taken as
      // its end.
      if (tm_gene_deleted(&s->gene)) continue;
      bool sel1 = false, sel2 = false;
      // A segment with a deleted end is left alone before the selection of its vertices is asked
      // for.
      if (tm_object_deleted(f, s->vertex1, status) || tm_object_deleted(f, s->vertex2, status))
        continue;
      tm_inq_object_selected(f, s->vertex1, &sel1, status);
      tm_inq_object_selected(f, s->vertex2, &sel2, status);
      if (!sel1 || !sel2) continue;
      changed = true;
      // The undo entry has to be made before the width is assigned; otherwise old_dim would record
      // the new width and UNDO would restore nothing.
      tm_undo_put_object(f, c, tm_undo_seg_width);
      // Without a started undo list there is no current entry to fill in, so the two widths are
      // not recorded.
      if (tm_vext.ptrto_undo_start != nullptr) {
        tm_vext.ptrto_undo_cur->UU.U3.old_dim = s->line_width;
        tm_vext.ptrto_undo_cur->UU.U3.new_dim = width;
      }
      // The narrowing loses nothing, because width_word let through 1 to 64 only.
      s->line_width = static_cast<int8_t>(width);
    }
  }
  if (changed) {
    tm_interp_echo(" CHAnge NET WIDth  ", *nkeyword, keyword, 3);
    redraw_current_page();
  } else {
    tm_interp_echo("# CHAnge NET WIDth  ", *nkeyword, keyword, 3);
    tm_interp_show("# !! Warning : Nothing Valid selected ? ");
  }
}

// Stores the width in cur_net_width and nothing more: existing nets keep theirs, no undo step is
// opened and no page is redrawn.
void kv_template_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 3) {
    tm_interp_refuse_count("TEMPlate NET", 2, *nkeyword, keyword);
    return;
  }
  INTEGER16 width = 0;
  bool number = false;
  if (!width_word(&keyword[2], &width, &number)) {
    if (number) {
      show_width("# TEMPlate NET ", width);
      tm_interp_show("# !! NET width : Invalid  ? Max allowed : 64 ");
    } else {
      tm_interp_echo("# TEMPlate NET ", *nkeyword, keyword, 2);
      tm_interp_show("# !! Error :  NET width INVALID ? ");
    }
    return;
  }
  kv_pext.cur_net_width = static_cast<char>(width);
  show_width(" TEMPlate NET  ", width);
}

void kv_template_dot_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 3) {
    tm_interp_refuse_count("TEMPlate DOT", 2, *nkeyword, keyword);
    return;
  }
  INTEGER32 size = 0;
  bool err = false;
  tm_string_to_real(&keyword[2], &size, &err);
  if (err) {
    tm_interp_echo("# TEMPlate DOT ", *nkeyword, keyword, 2);
    tm_interp_show("# !! Error :  DOT width INVALID ? ");
    return;
  }
  // One comparison covers both ends of the range: as an unsigned number a negative size becomes
  // huge, -1 turning into 4294967295. Zero and 25000 are both accepted.
  if (static_cast<uint32_t>(size) > 25000u) {
    tm_string_record_t line = {};
    append(&line, "# TEMPlate DOT ");
    append_real(&line, size);
    tm_display_list(&line);
    tm_interp_show("# !! DOT width : Invalid  ? Max allowed : 0.25 ");
    return;
  }
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(edit_file(), &h, status);
  // The file header holds a twentieth of the size, by whole-number division: 25000 is stored as
  // 1250, and 30 as 1. The setting belongs to the edit file, hence the redraw below.
  h->U1.dot_width = size / 20;
  tm_string_record_t line = {};
  append(&line, " TEMPlate DOT  ");
  append_real(&line, size);
  tm_display_list(&line);
  redraw_current_page();
}

// Sets the base point from the cursor (one word) or from a window name and two coordinates (four
// words). Both forms first settle which window's file the page check refers to, and base_point is
// written once all checks have passed.
void kv_base_point_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 4) {
    tm_interp_echo("# BASEpoint ", n, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  tm_pointreal_t p;
  if (n == 1) {
    // Pages 0 and 1 are the edit and context windows; on another page the cursor belongs to no
    // sheet.
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      tm_interp_show("# BASEpoint ");
      tm_interp_show("# !! Error :  Invalid window ? ");
      return;
    }
    tm_iext.file_id_cur = tm_vext.numpage == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
    tm_round_snap(tm_vext.obj_pos, &p);
    // The origin is accepted without asking the page check. The test is made on the rounded point,
    // so a cursor that snaps to (0, 0) counts as well.
    bool inside = p.x == 0 && p.y == 0;
    if (!inside)
      tm_check_point_inpage(static_cast<tm_file_index_t>(tm_iext.file_id_cur), p, &inside);
    if (!inside) {
      tm_interp_show("# BASEpoint ");
      tm_interp_show("# !! Error :  cursor  outside of page ? ");
      return;
    }
  } else {
    // The first letter decides, in either case, so "Edit", "e" and "EDIT" are the same window.
    const char c = keyword[1].char_[0];
    if (c == 'e' || c == 'E') {
      tm_vext.numpage = 0;
      tm_iext.file_id_cur = tm_vext.file_id_edit;
    } else if (c == 'c' || c == 'C') {
      tm_vext.numpage = 1;
      tm_iext.file_id_cur = tm_vext.file_id_context;
    } else {
      tm_interp_echo("# BASEpoint ", n, keyword, 1);
      tm_interp_show("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    // Starts from zero because the rounded point is computed, and printed in the refusal, even
    // when a conversion reports an error.
    tm_pointreal_t raw = {0, 0};
    bool e1 = false, e2 = false;
    tm_string_to_real(&keyword[2], &raw.x, &e1);
    tm_string_to_real(&keyword[3], &raw.y, &e2);
    tm_round_snap(raw, &p);
    bool ok = !e1 && !e2;
    // The page is asked about only when both numbers converted and the point is not the origin,
    // which is accepted here as in the cursor form.
    if (ok && !(p.x == 0 && p.y == 0)) {
      bool inside = false;
      tm_check_point_inpage(static_cast<tm_file_index_t>(tm_iext.file_id_cur), p, &inside);
      ok = inside;
    }
    if (!ok) {
      tm_string_record_t line = {};
      append(&line, "# BASEpoint ");
      tm_concat_line(&keyword[1], &line);
      tm_concat_sp(&line);
      append_real(&line, p.x);
      append_real(&line, p.y);
      tm_display_list(&line);
      tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
  }
  tm_vext.base_point = p;
  tm_string_record_t line = {};
  append(&line, " BASEpoint ");
  // Two names are enough: both forms have left numpage at 0 or 1 by this point.
  append(&line, tm_vext.numpage == 1 ? " Context " : " Edit ");
  append_real(&line, p.x);
  append_real(&line, p.y);
  tm_display_list(&line);
  redraw_current_page();
}

namespace {

// Common body of UNDO and REDO: ends the wire being drawn, restores one step, then rebuilds what
// depends on the objects and redraws.
void undo_redo(bool redo, INTEGER16 n, tm_string_record_t* keyword) {
  if (n > 1) {
    tm_interp_echo(redo ? "# REDO " : "# UNDO ", n, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // The net in progress may vanish or change with the step, so the chain is broken and NET
  // CONtinue asks for a new NET STArt. This comes before the restore and therefore holds when that
  // fails too.
  kv_pext.net_start_done = false;
  kv_pext.net_continue_done = false;
  bool ok = false;
  if (redo)
    tm_redo_restore_one_step(&ok);
  else
    tm_undo_restore_one_step(&ok);
  if (!ok) {
    tm_interp_show(redo ? "# REDO  ; Error ? : Impossible to REDO one step "
                        : "# UNDO  ; Error ? : Impossible to UNDO one step ");
    return;
  }
  // The restored objects no longer match the vertex and segment list, so it is emptied and then
  // filled anew from the edit file, in that order and before the redraw.
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(edit_file(), status);
  tm_interp_show(redo ? " REDO " : " UNDO");
  redraw_current_page();
}

}  // namespace

// The same aftercare as in undo_redo, without restoring a step or printing a message: for a caller
// that has already taken changes back itself.
void kv_after_take_back() {
  kv_pext.net_start_done = false;
  kv_pext.net_continue_done = false;
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(edit_file(), status);
  redraw_current_page();
}

void kv_undo_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  undo_redo(false, *nkeyword, keyword);
}

void kv_redo_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  undo_redo(true, *nkeyword, keyword);
}

namespace {

// Clears the picked mark (and, with `selected`, the selected mark) of every
// object of the EDIT sheet; answers whether any object was selected.
bool clear_marks(bool selected) {
  const tm_file_index_t f = edit_file();
  const INTEGER16 n_max = tm_header_id_max(f, status);
  bool any = false;
  // The test id >= 1 ends the loop if the sheet has 32767 objects: the 16-bit id then wraps to a
  // negative number, which would still be below n_max.
  for (INTEGER16 id = 1; id >= 1 && id <= n_max; ++id) {
    tm_set_object_picked(f, id, false, status);
    bool s = false;
    // Read before the mark is cleared, so the answer tells how things stood on entry.
    tm_inq_object_selected(f, id, &s, status);
    any = any || s;
    if (selected && s) tm_set_object_selected(f, id, false, status);
  }
  return any;
}

// A net counts as selected when it is marked itself or when one end vertex of one of its live
// segments is. CHAnge NET WIDth is stricter and wants both ends.
bool net_selected(tm_file_index_t f, INTEGER16 n) {
  bool s = false;
  tm_inq_object_selected(f, n, &s, status);
  if (s) return true;
  const INTEGER16 g = kv_net_graphics_id(f, n);
  const INTEGER16 n_max = tm_header_id_max(f, status);
  for (INTEGER16 c = tm_object_at(f, g, status)->child1; c > 0;
       c = tm_object_at(f, c, status)->following) {
    if (tm_gene_deleted(tm_object_at(f, c, status))) continue;
    auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, c, status));
    for (INTEGER16 e : {sg->vertex1, sg->vertex2}) {
      // The id range is tested first, so that the object table is not read with a vertex id
      // outside it.
      if (e < 1 || e > n_max || tm_gene_deleted(tm_object_at(f, e, status))) continue;
      tm_inq_object_selected(f, e, &s, status);
      if (s) return true;
    }
  }
  return false;
}

}  // namespace

// Takes "N" to delete the selected nets whole, or "S" to disconnect segments within nets. The nets
// are handled one by one while the selection still stands; the selection is cleared at the end.
void kv_disconnect_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 2) {
    tm_interp_refuse_count("DISConnect", 1, *nkeyword, keyword);
    return;
  }
  // toupper needs a value in the unsigned char range, hence the inner cast. An empty word becomes
  // a blank, which the next test refuses.
  const char mode = static_cast<char>(
      std::toupper(static_cast<unsigned char>(keyword[1].len > 0 ? keyword[1].char_[0] : ' ')));
  if (mode != 'N' && mode != 'S') {
    tm_interp_echo("# DISConnect ", *nkeyword, keyword, 1);
    tm_interp_show("# !! Error :  2 rd parameter Invalid (should be: Segment or Net) ? ");
    return;
  }
  const tm_file_index_t f = edit_file();
  // The step is opened whatever is selected: with nothing selected it stays
  // empty, and UNDO passes over it.
  tm_undo_define_new_step();
  // Clears the picked marks but keeps the selection, which net_selected still has to read.
  const bool any_selected = clear_marks(false);
  bool done = false;
  if (any_selected) {
    INTEGER16 fam = 0, n = 0;
    kv_inq_first_net_id(f, &fam, &n, status);
    std::vector<INTEGER16> nets;
    // The ids are gathered before anything is deleted; following the chain while nets are removed
    // would read links from objects just changed.
    for (; n > 0; n = tm_object_at(f, n, status)->following) nets.push_back(n);
    for (INTEGER16 net : nets) {
      // The list can name nets that were deleted before the command or while an earlier net was
      // handled.
      if (tm_gene_deleted(tm_object_at(f, net, status))) continue;
      if (mode == 'N') {
        if (!net_selected(f, net)) continue;
        kv_delete_net(f, net);
        done = true;
      } else if (kv_disconnect_segments_in_net(f, net)) {
        done = true;
      }
    }
    // Done after the loop, since clearing the selection earlier would hide it from the nets still
    // to come.
    clear_marks(true);
  }
  if (done) {
    tm_interp_echo(" DISConnect  ", *nkeyword, keyword, 1);
  } else {
    tm_interp_echo("# DISConnect  ", *nkeyword, keyword, 1);
    tm_interp_show("# !! Nothing Valid Selected ?  ");
  }
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(f, status);
  redraw_current_page();
}
