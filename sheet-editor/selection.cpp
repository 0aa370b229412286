// Area selection, mark and owner commands, and selection by handle and name.
#include "handlers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "selection_engine.h"

// ---- Shared helpers ----

int kv_page_of_word(const tm_string_record_t& w) {
  // The length test guards char_[0]. Only the first letter counts, in either case, so "E", "edit"
  // and "Edit" all give 0 and "Context" gives 1; an empty word or another letter gives -1.
  if (w.len < 1) return -1;
  const char c = w.char_[0];
  if (c == 'e' || c == 'E') return 0;
  if (c == 'c' || c == 'C') return 1;
  return -1;
}

// A page other than 1, even an invalid one, falls to the edit file, so callers reject a negative
// or unknown page before they ask.
INTEGER32 kv_page_file(int page) {
  return page == 1 ? tm_vext.file_id_context : tm_vext.file_id_edit;
}

void kv_show(const std::string& text) {
  // The journal keeps the line whole, however long.
  tm_display_text(text.data(), static_cast<INTEGER32>(text.size()));
}

// The length comes from strlen, so `text` must be a null-terminated string; the record's own text
// is carried by its len instead.
void kv_append(tm_string_record_t* line, const char* text) {
  tm_concat_astr(text, static_cast<INTEGER32>(strlen(text)), line);
}

// The trailing space keeps two coordinates apart when this is called twice in a row on the same
// line.
void kv_append_real(tm_string_record_t* line, INTEGER32 v) {
  tm_string_record_t num;
  tm_real_to_string(v, &num);
  tm_concat_line(&num, line);
  tm_concat_sp(line);
}

// `from` is a 0-based index, so passing 2 leaves out the two verb words; with from >= n the line
// stays as it was.
void kv_append_words(tm_string_record_t* line, INTEGER16 n, const tm_string_record_t* kw,
                     int from) {
  for (int i = from; i < n; ++i) {
    tm_concat_line(&kw[i], line);
    tm_concat_sp(line);
  }
}

// Compares without regard to case. A '*' is a wildcard only as the last character: "AB*" drops to
// two compared characters and accepts "abc", while "A*B" wants a literal star. A lone "*" accepts
// any text, and an empty pattern accepts only an empty text.
bool kv_pattern_match(const tm_string_record_t& pattern, const char* text, INTEGER32 len) {
  INTEGER32 plen = pattern.len;
  const bool prefix = plen > 0 && pattern.char_[plen - 1] == '*';
  if (prefix) --plen;
  // This length test must come before the loop: it guarantees that text[i] exists for each i below
  // plen.
  if (prefix ? len < plen : len != plen) return false;
  // The casts to unsigned char are needed because toupper is undefined for negative values, which
  // a plain char can hold.
  for (INTEGER32 i = 0; i < plen; ++i)
    if (std::toupper(static_cast<unsigned char>(pattern.char_[i])) !=
        std::toupper(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

namespace {

void show(const tm_string_record_t& line) {
  // The display call takes a non-const pointer, so it is handed a local copy and the caller's line
  // stays const.
  tm_string_record_t l = line;
  tm_display_list(&l);
}

// "head" and the words from `from` (0-based) on.
void echo(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from) {
  tm_interp_echo(head, n, kw, from);
}

void redraw_current() {
  kv_update_current_page();
}

// Reads a design point from two words; false on a number error or when the
// point is not inside the page of the file.
bool read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, INTEGER32 file,
                tm_pointreal_t* p) {
  bool ex = false, ey = false;
  tm_string_to_real(&wx, &p->x, &ex);
  tm_string_to_real(&wy, &p->y, &ey);
  // A file id of zero or less is refused here, before it is cast to a file index. By then *p may
  // already have been written, so callers use the point only when the answer is true.
  if (ex || ey || file <= 0) return false;
  bool inside = false;
  tm_check_point_inpage(static_cast<tm_file_index_t>(file), *p, &inside);
  return inside;
}

tm_point16_t pixel_of(tm_pointreal_t p) {
  return kv_page_pixel_of(p);
}

void move_pointer(tm_point16_t p) {
  // Without an open display there is no pointer to move; the rest of the command still works on
  // the stored coordinates.
  if (tm_vext.dpy != nullptr) tm_cursor_set_position(p, status);
}

// The blanks on both sides let the word be joined straight between two other words of an echo
// line.
const char* page_word(int page) {
  return page == 1 ? " Context " : " Edit ";
}

// The kind of an AREa command from the first two letters of its word.
char area_kind(const tm_string_record_t& w) {
  // Two letters are needed to tell the kinds apart, so a shorter word is refused with 0. Case and
  // the letters after the second are ignored: "Ve", "VE" and "vertical" all give '4'.
  if (w.len < 2) return 0;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(w.char_[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(w.char_[1])));
  static constexpr struct {
    char a, b, kind;
  } kinds[] = {{'A', 'L', '1'}, {'I', 'N', '2'}, {'N', 'E', '3'}, {'V', 'E', '4'},
               {'F', 'R', '5'}, {'P', 'R', '6'}, {'F', 'I', '7'}};
  for (const auto& k : kinds)
    if (k.a == a && k.b == b) return k.kind;
  return 0;
}

// The mark point and its echo, shared by MARK and MARK RECTangle. `head` is
// the verb part of the echo; `page_at` is the index of the page word in the
// long form. Answers false when refused.
bool mark_point(INTEGER16 n, const tm_string_record_t* kw, bool long_form, int page_at,
                const char* ok_head, const char* page_err_head, int page_err_from,
                const char* point_err_head, int point_err_from) {
  tm_pointreal_t p = tm_vext.obj_pos;
  if (!long_form) {
    // The short form takes the position already held in obj_pos and pixel_pos, so it needs a
    // current page that is edit or context. On another page it ends without an echo.
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      tm_pixel_pos_action();
      return false;
    }
  } else {
    // The long form reads three words from page_at on: the page word, then x and y. The caller's
    // word count must cover page_at + 2.
    const int page = kv_page_of_word(kw[page_at]);
    if (page < 0) {
      echo(page_err_head, n, kw, page_err_from);
      tm_interp_show("# !! Error : Invalid Viewport name (should be Edit/Context) ? ");
      return false;
    }
    if (!read_point(kw[page_at + 1], kw[page_at + 2], tm_vext.file_id_edit, &p)) {
      echo(point_err_head, n, kw, point_err_from);
      tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
      return false;
    }
    // Stored state changes only from here on, after both the page word and the point have passed,
    // so a refused long form keeps the old position and page.
    tm_vext.obj_pos = p;
    kv_set_page(page);
    tm_vext.pixel_pos = pixel_of(p);
    move_pointer(tm_vext.pixel_pos);
  }
  // The line is built from the stored page and position, not from the typed words, so the short
  // and the long form print the same complete command.
  tm_string_record_t line = {};
  kv_append(&line, ok_head);
  kv_append(&line, tm_vext.numpage == 1 ? "Context " : "Edit ");
  kv_append_real(&line, tm_vext.obj_pos.x);
  kv_append_real(&line, tm_vext.obj_pos.y);
  show(line);
  return true;
}

// Refuses the activated symbol's file.
bool is_act_file(INTEGER32 file) {
  // The first test matters when no symbol is activated: with file_id_act at zero, a file id of
  // zero would otherwise compare equal and be refused.
  return tm_vext.file_id_act > 0 && file == tm_vext.file_id_act;
}

}  // namespace

// ---- MARK, MARK RECTangle ----

void kv_mark_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // One word is MARK at the current position; four are MARK, page, x and y.
  if (n != 1 && n != 4) {
    echo("# MARK ", n, kw, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  if (!mark_point(n, kw, n == 4, 1, " MARK ", "# MARK ", 1, "# MARK ", 1)) return;
  // The mark is kept both in pixels and in design units. obj_ptr1 is the first corner that the
  // short forms of the area commands use later, with obj_pos as the second.
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  kv_pext.obj_ptr1 = tm_vext.obj_pos;
  redraw_current();
}

void kv_mark_rectangle_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The extra RECTangle word shifts everything by one against MARK: two or five words, with the
  // page word at index 2.
  if (n != 2 && n != 5) {
    echo("# MARK RECTangle ", n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  if (!mark_point(n, kw, n == 5, 2, " MARK RECtangle ", "# MARK RECtangle ", 1, "# MARK RECtangle ",
                  2))
    return;
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  kv_pext.obj_ptr1 = tm_vext.obj_pos;
  // This flag stays set until an area command or UNSelect ALL clears it.
  kv_pext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
}

// ---- SELect AREa, UNSelect ARea ----

void kv_select_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // Cleared before any check, so even a refused command ends the marked-rectangle state.
  kv_pext.mark_rect_done = false;
  auto refuse = [&](const char* why) {
    echo("# SELect AREa ", n, kw, 2);
    tm_interp_show(why);
  };
  // Three words are the verb pair and the kind; eight add the page word and two points as x1 y1 x2
  // y2. The count is settled first because the code below indexes kw up to 7.
  if (n != 3 && n != 8) {
    refuse(nb_par_invalid);
    redraw_current();
    return;
  }
  const char kind = area_kind(kw[2]);
  if (kind == 0) {
    refuse("# !! Error :  3 rd parameter incorrect ? ");
    redraw_current();
    return;
  }
  // The short form uses the corners already stored: obj_ptr1 from the last mark and obj_pos as the
  // current position.
  if (n == 3) {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      refuse("# !! Error : Viewport Invalid ? ");
      redraw_current();
      return;
    }
    tm_iext.file_id_cur = kv_page_file(tm_vext.numpage);
    if (is_act_file(tm_iext.file_id_cur)) {
      refuse("# !! You Cannot SELECT the activate symbol ?  ");
      kv_update_darea_context();
      return;
    }
  } else {
    const int page = kv_page_of_word(kw[3]);
    if (page < 0) {
      refuse("# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    kv_set_page(page);
    tm_iext.file_id_cur = kv_page_file(page);
    tm_vext.pixel_pos = pixel_of(tm_vext.obj_pos);
    move_pointer(tm_vext.pixel_pos);
    // Both points go into locals first, so a bad second point cannot leave one new corner paired
    // with an old one.
    tm_pointreal_t p1, p2;
    if (!read_point(kw[4], kw[5], tm_iext.file_id_cur, &p1) ||
        !read_point(kw[6], kw[7], tm_iext.file_id_cur, &p2)) {
      refuse("# !! Error : Invalid point (outside of page ...)  ? ");
      kv_update_darea_edit();
      return;
    }
    // The typed corners replace the stored ones, so that the selection call and the echo below
    // read the same two variables in both forms.
    kv_pext.obj_ptr1 = p1;
    tm_vext.obj_pos = p2;
    if (is_act_file(tm_iext.file_id_cur)) {
      refuse("# !! You Cannot SELECT the activate symbol ?  ");
      return;
    }
  }
  // The undo step is opened after the words, points and file have been accepted, so those refusals
  // leave no empty step behind. It must come before the selection for the change to belong to it.
  tm_undo_define_new_step();
  bool ok = false;
  kv_select_area(kind, static_cast<tm_file_index_t>(tm_iext.file_id_cur), kv_pext.obj_ptr1,
                 tm_vext.obj_pos, &ok);
  if (!ok) {
    refuse("# !! Warning : Nothing Selected  ? ");
    redraw_current();
    return;
  }
  // The echo spells out the kind, the page and both corners, so a three-word command is shown as
  // its full eight-word equivalent, for instance " SELect AREa AL Edit " and four numbers.
  tm_string_record_t line = {};
  kv_append(&line, " SELect AREa ");
  tm_concat_line(&kw[2], &line);
  kv_append(&line, page_word(tm_vext.numpage));
  kv_append_real(&line, kv_pext.obj_ptr1.x);
  kv_append_real(&line, kv_pext.obj_ptr1.y);
  kv_append_real(&line, tm_vext.obj_pos.x);
  kv_append_real(&line, tm_vext.obj_pos.y);
  show(line);
  redraw_current();
}

void kv_unselect_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  kv_pext.mark_rect_done = false;
  // The heading is an argument here because the refusals of this command do not all echo the same
  // text.
  auto refuse = [&](const char* head, const char* why) {
    echo(head, n, kw, 2);
    tm_interp_show(why);
  };
  if (n != 3 && n != 8) {
    refuse("# UNSelect ARea ", nb_par_invalid);
    redraw_current();
    return;
  }
  const char kind = area_kind(kw[2]);
  if (kind == 0) {
    refuse("# UNSelect ARea ", "# !! Error :  3 rd parameter incorrect ? ");
    redraw_current();
    return;
  }
  // The file is held in a local, so unselecting leaves tm_iext.file_id_cur as the last selection
  // command set it.
  INTEGER32 file = 0;
  if (n == 3) {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      refuse("# UNSELect AREa ", "# !! Error : Viewport Invalid ? ");
      redraw_current();
      return;
    }
    file = kv_page_file(tm_vext.numpage);
  } else {
    const int page = kv_page_of_word(kw[3]);
    if (page < 0) {
      refuse("# UNSELect AREa ", "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
      return;
    }
    file = kv_page_file(page);
    tm_pointreal_t p1, p2;
    if (!read_point(kw[4], kw[5], file, &p1) || !read_point(kw[6], kw[7], file, &p2)) {
      refuse("# UNSELect AREa ", "# !! Error : Invalid point (outside of page ...)  ? ");
      return;
    }
    // Corners and page are stored only after both points have been found inside the page; a
    // refusal above leaves them untouched.
    kv_pext.obj_ptr1 = p1;
    tm_vext.obj_pos = p2;
    kv_set_page(page);
  }
  // One test serves both forms, and it stands before the undo step so that a refusal opens none.
  if (is_act_file(file)) {
    refuse("# UNSELect AREa ", "# !! You Cannot UNSELECT the activate symbol ?  ");
    return;
  }
  tm_undo_define_new_step();
  bool ok = false;
  kv_unselect_area(kind, static_cast<tm_file_index_t>(file), kv_pext.obj_ptr1, tm_vext.obj_pos,
                   &ok);
  if (!ok) {
    refuse("# UNSelect AREa ", "# !! Warning : Nothing UNSELected  ? ");
    redraw_current();
    return;
  }
  tm_string_record_t line = {};
  kv_append(&line, " UNSelect AREa ");
  tm_concat_line(&kw[2], &line);
  kv_append(&line, page_word(tm_vext.numpage));
  kv_append_real(&line, kv_pext.obj_ptr1.x);
  kv_append_real(&line, kv_pext.obj_ptr1.y);
  kv_append_real(&line, tm_vext.obj_pos.x);
  kv_append_real(&line, tm_vext.obj_pos.y);
  show(line);
  redraw_current();
}

// ---- UNSelect ALl ----

namespace {

void clear_selection(INTEGER32 file) {
  // A file id of zero or less means there is nothing to clear, so callers may pass a page that has
  // no file.
  if (file <= 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(file);
  const INTEGER16 n = tm_header_id_max(f, status);
  // The counter is 16 bits wide, so the highest id can equal its largest value. With n at 32767,
  // id <= n would hold for every value and the increment would run past the range; the break
  // leaves the loop before that happens.
  for (INTEGER16 id = 1; id >= 1 && id <= n; ++id) {
    tm_set_object_selected(f, id, false, status);
    if (id == INT16_MAX) break;
  }
}

}  // namespace

void kv_unselect_all_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  kv_pext.mark_rect_done = false;
  if (n != 2 && n != 3) {
    echo("# UNSelect ALL ", n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // The optional page word is checked before the undo step is opened, so a bad word changes
  // neither the selection nor the undo history.
  int page = -1;
  if (n == 3) {
    page = kv_page_of_word(kw[2]);
    if (page < 0) {
      echo("# UNSelect ALL ", n, kw, 2);
      tm_interp_show("# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
      return;
    }
  }
  tm_undo_define_new_step();
  // Without a page word both files are cleared and the current page is kept; with one, that page
  // becomes current and only its file is cleared.
  if (n == 2) {
    clear_selection(tm_vext.file_id_edit);
    if (tm_vext.file_id_context > 0) clear_selection(tm_vext.file_id_context);
  } else {
    kv_set_page(page);
    clear_selection(kv_page_file(page));
  }
  echo(" UNSelect ALL ", n, kw, 2);
  redraw_current();
}

// ---- OWNer ----

void kv_owner_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) {
    echo("# OWNer ", n, kw, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // Only the first letter of the word decides, in either case: "pin" and "P" both store 2. The
  // table carries its own echo text, so the reply shows the full owner name whatever was typed.
  static constexpr struct {
    char letter;
    INTEGER16 owner;
    const char* line;
  } owners[] = {{'B', 1, " OWNER  Body "},
                {'P', 2, " OWNER  Pin "},
                {'F', 3, " OWNER  Frame "},
                {'N', 4, " OWNER  Net "}};
  // An empty word gives 0, which matches no letter in the table and so ends in the refusal below
  // the loop.
  const char c = kw[1].len > 0
                     ? static_cast<char>(std::toupper(static_cast<unsigned char>(kw[1].char_[0])))
                     : 0;
  for (const auto& o : owners) {
    if (o.letter != c) continue;
    // The choice is just remembered in owner_prop; no object changes, hence no undo step and no
    // redraw.
    kv_pext.owner_prop = o.owner;
    tm_interp_show(o.line);
    return;
  }
  echo("# OWNer ", n, kw, 1);
  tm_interp_show("# !! Error :  2nd parameter incorrect ? ");
}

// ---- Selection by handle and name ----

namespace {

tm_pointreal_t abs_origin(tm_file_index_t f, INTEGER16 id, INTEGER16 inst) {
  // Starts at (0, 0) so that the result is defined even if the call does not fill it.
  tm_pointreal_t o{0, 0};
  tm_object_abs_origin(f, id, inst, &o, status);
  return o;
}

// The value of the first live property `name` among the children of
// `holder`; false when there is none.
bool property_value(tm_file_index_t f, INTEGER16 holder, const char* name, tm_string_record_t* v) {
  tm_string_record_t n = {};
  tm_copy_const(name, &n);
  INTEGER16 prop = 0;
  bool found = false;
  tm_find_property_name(f, holder, &n, &prop, &found);
  // On false *v has not been touched, so callers pass an already emptied record.
  if (!found) return false;
  auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, prop, status));
  kv_value_text(&p->nvalue, v);
  return true;
}

// Sets the page of a selection command from its third word; false (after
// the refusal lines) when the word is not a page word or names the
// activated symbol's file.
bool selection_page(INTEGER16 n, const tm_string_record_t* kw, const char* head,
                    const char* page_error) {
  const int page = kv_page_of_word(kw[2]);
  if (page < 0) {
    echo(head, n, kw, 2);
    tm_interp_show(page_error);
    return false;
  }
  kv_set_page(page);
  // This is how the file reaches the callers: after a true answer they read it back from
  // tm_iext.file_id_cur.
  tm_iext.file_id_cur = kv_page_file(page);
  if (is_act_file(tm_iext.file_id_cur)) {
    echo(head, n, kw, 2);
    tm_interp_show("# !! You Cannot SELECT the activate symbol ?  ");
    return false;
  }
  return true;
}

// The opening of SELect PIN, NET and PROperty: the word count (one of
// `counts`) and the page word; false after the refusal lines.
bool named_selection_opens(INTEGER16 n, const tm_string_record_t* kw, const char* head,
                           std::initializer_list<INTEGER16> counts) {
  // The count must be tested before selection_page, which reads kw[2] without checking that it
  // exists.
  if (std::find(counts.begin(), counts.end(), n) == counts.end()) {
    echo(head, n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return false;
  }
  return selection_page(n, kw, head,
                        "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
}

// The end of SELect PIN, NET and PROperty: the echo and the redraw, or the
// refusal when nothing was selected.
void named_selection_closes(bool any, INTEGER16 n, const tm_string_record_t* kw,
                            const char* refused_head, const char* done_head) {
  if (!any) {
    // A refusal ends without a redraw, since no object was marked.
    echo(refused_head, n, kw, 2);
    tm_interp_show("# !! Nothing Selected  ? ");
    return;
  }
  echo(done_head, n, kw, 2);
  redraw_current();
}

void select_pin(tm_file_index_t f, INTEGER16 ppf) {
  tm_set_child_selected(f, ppf, status);
  tm_set_object_selected(f, ppf, true, status);
}

// The pins of the instances an instance pattern and a pin pattern name:
// `each` gets the instance, the symbol pin and the pin-property family and
// answers whether the walk leaves that instance.
template <typename EACH>
void walk_named_pins(tm_file_index_t f, const tm_string_record_t& inst_pat,
                     const tm_string_record_t& pin_pat, EACH each) {
  // The highest id bounds the walks: an instance or pin id outside 1..n ends its loop, so no such
  // id is used to look up an object.
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; inst >= 1 && inst <= n; kv_inq_next_inst_id(f, &inst, status)) {
    if (tm_object_deleted(f, inst, status)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    tm_string_record_t name = {};
    // The instance's name is the value of its "INST" property, held under bpf. An instance without
    // a valid bpf or without that property has no name to match and is skipped, even for the
    // pattern "*".
    if (bpf < 1 || bpf > n || !property_value(f, bpf, "INST", &name)) continue;
    if (!kv_pattern_match(inst_pat, name.char_, name.len)) continue;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    // pin and ppf advance together: pin is the symbol's pin, which carries the name, and ppf is
    // the matching object for this instance. Both must be in range for the walk to go on.
    for (; pin >= 1 && pin <= n && ppf >= 1 && ppf <= n;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (tm_object_deleted(f, pin, status)) continue;
      tm_string_record_t pname = {};
      if (!property_value(f, pin, "PIN", &pname)) continue;
      if (!kv_pattern_match(pin_pat, pname.char_, pname.len)) continue;
      // The break leaves only the pin loop; the outer loop goes on with the next instance, so a
      // pattern such as "U*" can still reach several.
      if (each(inst, pin, ppf)) break;
    }
  }
}

}  // namespace

void kv_select_object_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  auto refuse = [&](const char* why) {
    echo("# SELect OBJect ", n, kw, 2);
    tm_interp_show(why);
  };
  if (n != 4) return refuse(nb_par_invalid);
  if (kv_page_of_word(kw[2]) < 0)
    return refuse("# !! Error : 3rd parameter incorrect (should be Edit/Context) ? ");
  const tm_string_record_t& h = kw[3];
  const char letter =
      h.len > 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(h.char_[0]))) : 0;
  // The length test comes first because char_[1] is read here. A handle looks like "I_12": a type
  // letter in either case, an underscore, then the number.
  if (h.len < 2 || (letter != 'I' && letter != 'F' && letter != 'N') || h.char_[1] != '_')
    return refuse("# !! Error : 4th parameter incorrect (I_ , F_ or N_) ? ");
  // Digits alone are allowed, so a sign or a blank is refused. A bare "I_" passes this loop and is
  // caught later by the test for empty digits.
  for (INTEGER32 i = 2; i < h.len; ++i)
    if (h.char_[i] < '0' || h.char_[i] > '9')
      return refuse("# !! Error : 4th parameter incorrect ? (invalid number)");
  const int page = kv_page_of_word(kw[2]);
  // The page changes only now that the form of the handle has been accepted; a malformed one
  // leaves the current page alone.
  kv_set_page(page);
  tm_iext.file_id_cur = kv_page_file(page);
  if (is_act_file(tm_iext.file_id_cur) || tm_iext.file_id_cur <= 0)
    return refuse("# !! You Cannot SELECT the activate symbol ?  ");
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_iext.file_id_cur);
  tm_string_record_t digits = {};
  // Skips the letter and the underscore: "N_27" leaves "27", which becomes id 27.
  tm_concat_astr(h.char_ + 2, h.len - 2, &digits);
  INTEGER32 id = 0;
  bool err = digits.len == 0;
  if (!err) tm_string_to_int32(&digits, &id, &err);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // A deleted object (taken back by UNDO, or deleted) is no longer on the
  // sheet: its handle is refused as one that names nothing.
  if (err || id < 1 || id > nmax || tm_object_deleted(f, static_cast<INTEGER16>(id), status))
    return refuse("# !! Error : 4th parameter incorrect ( handle Invalid) ? ");
  // The cast loses nothing because id was compared with nmax while still 32 bits wide. Cast first,
  // 65537 would have wrapped to 1 and named another object.
  const INTEGER16 obj = static_cast<INTEGER16>(id);
  const INTEGER16 type = tm_object_at(f, obj, status)->object_type;
  const INTEGER16 wanted = letter == 'I'   ? tm_type_instance
                           : letter == 'F' ? tm_type_frame
                                           : tm_type_net;
  // The letter must agree with the stored type, so "I_12" is refused when object 12 is a net.
  if (type != wanted)
    return refuse("# !! Error : 4th parameter incorrect (type/handle Invalid) ? ");
  tm_undo_define_new_step();
  if (wanted == tm_type_instance)
    kv_select_inst_prim(f, obj);
  else if (wanted == tm_type_frame)
    kv_select_frame_prim(f, obj);
  else
    kv_select_net(f, obj);
  // The base point is taken from the origin of the object just selected, rounded to the snap.
  tm_round_snap(abs_origin(f, obj, 0), &tm_vext.base_point);
  tm_string_record_t line = {};
  kv_append(&line, " SELect OBJect ");
  kv_append(&line, page_word(page));
  tm_concat_line(&h, &line);
  tm_concat_sp(&line);
  show(line);
  redraw_current();
}

void kv_select_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (!named_selection_opens(n, kw, "# SELect PIN ", {5})) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_iext.file_id_cur);
  tm_undo_define_new_step();
  bool any = false;
  tm_base_candidates_t base;
  // With smash_done off, the first matching pin also selects its whole instance, and returning
  // true skips that instance's other pins. With it on, the instance stays unselected and the walk
  // goes on, so all its matching pins are marked.
  walk_named_pins(f, kw[3], kw[4], [&](INTEGER16 inst, INTEGER16, INTEGER16 ppf) {
    select_pin(f, ppf);
    any = true;
    base.add(abs_origin(f, ppf, inst));
    if (kv_pext.smash_done) return false;
    kv_select_inst_prim(f, inst);
    return true;
  });
  named_selection_closes(any, n, kw, "# SELect PIN ", " SELect PIN ");
}

void kv_select_net_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (!named_selection_opens(n, kw, "# SELect NET ", {5})) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_iext.file_id_cur);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  tm_undo_define_new_step();
  bool any = false;
  tm_base_candidates_t base;
  walk_named_pins(f, kw[3], kw[4], [&](INTEGER16 inst, INTEGER16, INTEGER16 ppf) {
    // The net is read from ppf, the pin as it stands on this instance, because the symbol's pin is
    // not tied to one connection.
    const INTEGER16 net =
        reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(f, ppf, status))->net;
    tm_debug(" KV_SELECT_NET_CMD  : net_id : %d\n", net);
    if (net < 1 || net > nmax) {
      tm_debug("  KV_SELECT_NET_CMD  : net_id   : %d\n", net);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    tm_set_child_selected(f, net, status);
    tm_set_object_selected(f, net, true, status);
    INTEGER16 seg = 0;
    tm_inq_first_net_segment_id(f, net, &seg, status);
    for (; seg >= 1 && seg <= nmax; tm_inq_next_net_segment_id(f, &seg, status)) {
      tm_debug(" KV_SELECT_NET_CMD : segment_id  : %d\n", seg);
      if (tm_object_deleted(f, seg, status)) continue;
      auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
      // Segments that meet share a vertex, which is then marked once per segment with the same
      // value. An invalid or deleted end is skipped on its own, so the other end is still marked.
      const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
      for (int k = 0; k < 2; ++k) {
        if (ends[k] < 1 || ends[k] > nmax || tm_object_deleted(f, ends[k], status)) continue;
        tm_set_object_selected(f, ends[k], true, status);
        tm_debug(k == 0 ? " KV_SELECT_NET_CMD :  vertex_id1 SELECTED : %d\n"
                        : " KV_SELECT_NET_CMD :  vertex_id2 SELECTED : %d\n",
                 ends[k]);
      }
    }
    any = true;
    base.add(abs_origin(f, ppf, inst));
    // Returning false keeps the walk on the same instance, so "*" as the pin pattern can select
    // the nets of several of its pins.
    return false;
  });
  named_selection_closes(any, n, kw, "# SELect NET ", " SELect NET ");
}

void kv_select_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // Four words give a name pattern only; the fifth adds a pattern for the value, and then both
  // must match.
  if (!named_selection_opens(n, kw, "# SELect PROperty ", {4, 5})) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_iext.file_id_cur);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // With smash on, only the properties themselves are selected; with it off, the object that
  // carries a match is selected too.
  const bool smash = kv_pext.smash_done;
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= nmax; };
  tm_undo_define_new_step();
  bool any = false;
  tm_base_candidates_t base;
  // Accepts live 2D properties only. The type is tested before the name is read, because children
  // of other types do not have this record's layout.
  auto matches = [&](INTEGER16 prop) {
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, prop, status));
    if (tm_gene_deleted(&p->gene) || p->gene.object_type != tm_type_property_2d) return false;
    if (!kv_pattern_match(kw[3], p->name.char_, p->name.len)) return false;
    if (n == 5) {
      tm_string_record_t v = {};
      kv_value_text(&p->nvalue, &v);
      if (!kv_pattern_match(kw[4], v.char_, v.len)) return false;
    }
    return true;
  };
  // Selects the matching children of a holder; answers whether any matched.
  auto select_in = [&](INTEGER16 holder) {
    bool m = false;
    // A holder id of 0 is a normal argument here: it stands for a family that was not found, and
    // counts as no match.
    if (!in_range(holder)) return false;
    // Follows the child chain until a link leaves the valid range. A child that does not match,
    // deleted ones included, is passed over but its link is still followed, so later siblings are
    // reached.
    for (INTEGER16 c = tm_object_at(f, holder, status)->child1; in_range(c);
         c = tm_object_at(f, c, status)->following) {
      if (!matches(c)) continue;
      tm_set_object_selected(f, c, true, status);
      base.add(abs_origin(f, c, 0));
      m = true;
    }
    // `any` gathers the result of the whole command, while `m` answers for this holder alone.
    any = any || m;
    return m;
  };

  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) {
    if (tm_object_deleted(f, inst, status)) continue;
    const INTEGER16 symb =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    if (!in_range(symb) || tm_object_deleted(f, symb, status)) continue;
    // The ids start at 0 because the second lookup is skipped when there is no body; propfam then
    // stays 0 and select_in finds nothing.
    INTEGER16 body = 0, spinfam = 0, init = 0, graphics = 0, propfam = 0;
    kv_inq_symbol_child_id(f, symb, &body, &spinfam, &init, status);
    if (in_range(body)) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
    // a: the symbol body's properties.
    const bool a = select_in(propfam);
    // Once the instance is selected through its body, steps b to d are skipped for it. With smash
    // on there is no such shortcut, and all four places are searched.
    if (!smash && a) {
      kv_select_inst_prim(f, inst);
      continue;
    }
    // b: the symbol pins' properties.
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (tm_object_deleted(f, pin, status)) continue;
      // The property is found on the symbol's pin, but the selection goes to ppf, the pin of this
      // instance. select_in must stay on the left: the other way round, smash would stop the
      // properties from being marked at all.
      if (select_in(pin) && !smash) select_pin(f, ppf);
    }
    // c: the instance's own properties.
    INTEGER16 bpf = 0, ipinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &ipinfam, status);
    const bool c = select_in(bpf);
    if (!smash && c) {
      kv_select_inst_prim(f, inst);
      continue;
    }
    // d: the pins' properties on this instance.
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (tm_object_deleted(f, ppf, status)) continue;
      if (select_in(ppf) && !smash) select_pin(f, ppf);
    }
  }

  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status)) {
    if (tm_object_deleted(f, net, status)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, net, &graphics, &propfam, status);
    // A net without a property family, or with an empty one, has nothing to match.
    if (!in_range(propfam) || tm_object_at(f, propfam, status)->child1 < 1) continue;
    if (select_in(propfam) && !smash) kv_select_net(f, net);
  }

  INTEGER16 frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  // Frames are handled like nets: their properties hang from the family beside the graphics, and a
  // match also selects the frame unless smash is on.
  for (; in_range(frame); kv_inq_next_frame_id(f, &frame, status)) {
    if (tm_object_deleted(f, frame, status)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, frame, &graphics, &propfam, status);
    if (!in_range(propfam) || tm_object_at(f, propfam, status)->child1 < 1) continue;
    if (select_in(propfam) && !smash) kv_select_frame_prim(f, frame);
  }

  // `any` covers instances, nets and frames together, so the refusal appears only when none of the
  // three walks found a match.
  named_selection_closes(any, n, kw, "# SELect PROperty ", " SELect PROperty ");
}
