// Selection: SELect OBJect (a handle I_, F_ or N_ and an object id), SELect
// PIN (instance and pin names, "*" ending a prefix), SELect PROperty (a name
// and a value), UNSelect ALL, and the area engines with SELect AREa and
// UNSelect AREa.
#include <cstdlib>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_area_walk.h"
#include "tm_geometry.h"

namespace {

const char* const no_sheet = "# !! Error :  No sheet available in window ? ";
const char* const act_symbol = "# !! You Cannot SELECT the activate symbol ?  ";

// Prints two lines: the command echoed with a leading "#", then the reason. It returns nothing, so
// a void command can end with "return refuse(...)" in one statement.
void refuse(const std::string& head, const char* msg) {
  fu_show(head);
  fu_show(msg);
}

// The first letter alone decides, in any case: "Edit", "e" and "Extra" give 0, "Context" and "c"
// give 1. The result is also the value stored in tm_vext.numpage, so 0 and 1 can't be renumbered
// here alone. An empty word gives -1 before char_[0] is read.
int window_word(const tm_string_record_t& w) {
  if (w.len < 1) return -1;
  const char c = tm_upper_case(w.char_[0]);
  return c == 'E' ? 0 : c == 'C' ? 1 : -1;
}

// Any page other than 0 answers the context slot, so a caller must rule out -1 from window_word
// first.
INTEGER32 page_slot(int page) {
  return page == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
}

// The typed word is the pattern and the stored value is the plain text. The order of the two
// arguments matters, because a final "*" has its meaning only in the word.
bool matches(const tm_string_record_t& word, const std::string& value) {
  return fu_name_matches(fu_text(word), value);
}

// The value of the property `name` in a property family, when there is one.
std::optional<std::string> family_value(tm_file_index_t f, INTEGER16 fam, const char* name) {
  // Ids below 1 mean that the object has no property family. The answer is then nullopt, which the
  // pin search treats as "skip this instance" and which differs from a property that is present
  // with an empty value.
  if (fam < 1) return std::nullopt;
  tm_string_record_t n = fu_rec(name);
  INTEGER16 id = 0;
  bool found = false;
  tm_find_property_name(f, fam, &n, &id, &found);
  if (!found || id < 1) return std::nullopt;
  auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, id, status));
  // A negative length is taken as 0. Without this, a length of -1 cast to size_t would ask for a
  // string of enormous size.
  return std::string(p->nvalue.char_, static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
}

// The page named by word 3 becomes current; answers its slot, or 0 after a
// refusal.
INTEGER32 named_page(const std::string& head, const tm_string_record_t& word,
                     const char* bad_word) {
  // The checks run in the order word, slot, activated symbol, and the first that fails prints its
  // reason. A caller only has to test for 0 and return, since the message has already been shown.
  const int p = window_word(word);
  if (p < 0) {
    refuse(head, bad_word);
    return 0;
  }
  // The page becomes current before its slot is tested, so it stays current even when the command
  // is then refused for want of a sheet.
  tm_vext.numpage = p;
  const INTEGER32 slot = page_slot(p);
  if (!fu_slot_ok(slot)) {
    refuse(head, no_sheet);
    return 0;
  }
  if (slot == tm_vext.file_id_act) {
    refuse(head, act_symbol);
    return 0;
  }
  return slot;
}

}  // namespace

// Takes four words, for example SELECT OBJECT EDIT I_12, with the window in kw[2] and the handle
// in kw[3]. The handle passes through form, digits, range and type in that order, and nothing is
// selected until the last of these tests has passed.
void fu_select_object_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# SELect OBJect ", n, kw, 2);
  if (n != 4) return refuse(head, fu_nb_par_invalid);
  // Tested here ahead of the handle so that a wrong window is the first thing told. It also means
  // that named_page can't meet a bad window word further down, which is why it is given an empty
  // message there.
  if (window_word(kw[2]) < 0)
    return refuse(head, "# !! Error : 3rd parameter incorrect (should be Edit/Context) ? ");
  const std::string h = fu_text(kw[3]);
  const char letter = h.empty() ? ' ' : tm_upper_case(h[0]);
  // The size test comes first in the condition and keeps h[1] from being read on a handle of one
  // letter. An empty handle has already been given a blank as its letter.
  if (h.size() < 2 || (letter != 'I' && letter != 'F' && letter != 'N') || h[1] != '_')
    return refuse(head, "# !! Error : 4th parameter incorrect (I_ , F_ or N_) ? ");
  // Only digits may follow the underscore. This keeps signs, blanks and letters away from
  // std::stol, which would throw on text it can't convert.
  for (size_t k = 2; k < h.size(); ++k) {
    if (h[k] < '0' || h[k] > '9')
      return refuse(head, "# !! Error : 4th parameter incorrect ? (invalid number)");
  }
  const INTEGER32 slot = named_page(head, kw[2], "");
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // Sizes 3 to 8 leave one to six digits, so the largest number is 999999 and std::stol can't
  // overflow. "I_" alone, or a handle with seven digits or more, becomes 0 and is refused by the
  // range test that follows.
  const long id = h.size() > 2 && h.size() < 9 ? std::stol(h.substr(2)) : 0;
  if (id < 1 || id > id_max)
    return refuse(head, "# !! Error : 4th parameter incorrect ( handle Invalid) ? ");
  // Narrowing to INTEGER16 keeps the value because the number has just been held to 1..id_max, and
  // id_max is itself an INTEGER16.
  const INTEGER16 obj = static_cast<INTEGER16>(id);
  const int type = tm_object_at(f, obj, status)->object_type;
  const int want = letter == 'I' ? tm_type_instance : letter == 'F' ? tm_type_frame : tm_type_net;
  // The letter must agree with the stored type: if object 12 is a net, I_12 is refused and N_12 is
  // accepted. Without this test the id would go to a selection routine meant for another kind of
  // object.
  if (type != want)
    return refuse(head, "# !! Error : 4th parameter incorrect (type/handle Invalid) ? ");
  // The undo step opens after the last refusal, so a mistyped command leaves no step of its own.
  tm_undo_define_new_step();
  if (letter == 'I')
    kv_select_inst_prim(f, obj);
  else if (letter == 'F')
    kv_select_frame_prim(f, obj);
  else
    kv_select_net(f, obj);
  // The origin of the selected object, rounded to the snap grid, becomes the base point. Selecting
  // one object by its handle therefore moves the base point as well.
  tm_pointreal_t o{};
  tm_object_abs_origin(f, obj, 0, &o, status);
  tm_round_snap(o, &tm_vext.base_point);
  fu_show(std::string(" SELect OBJect ") + (tm_vext.numpage == 1 ? " Context " : " Edit ") + h +
          " ");
  fu_update_current_page();
}

// Walks the instances of the sheet, keeps those whose INST value matches kw[3], then walks their
// pins and compares the PIN value with kw[4]. The name is looked up under `pin`, while the
// selection is put on the matching `ppf`, so the two ids must stay paired as the iterator delivers
// them.
void fu_select_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# SELect PIN ", n, kw, 2);
  if (n != 5) return refuse(head, fu_nb_par_invalid);
  const INTEGER32 slot = named_page(
      head, kw[2], "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // Opened before the walk because objects are selected as soon as they match, not gathered first.
  // All the matches of one command thus fall after the same undo step call.
  tm_undo_define_new_step();
  tm_base_candidates_t bp;
  bool any = false;
  INTEGER16 fam = 0, inst = 0;
  // An id of 0 or one beyond id_max ends the walk, so an id outside the sheet's range is never
  // passed to the object queries in the body.
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst > 0 && inst <= id_max;
       kv_inq_next_inst_id(f, &inst, status)) {
    bool deleted = false;
    tm_inq_object_deleted(f, inst, &deleted, status);
    if (deleted) continue;
    INTEGER16 bodpropfam = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bodpropfam, &pinfam, status);
    const std::optional<std::string> iname = family_value(f, bodpropfam, "INST");
    if (!iname || !matches(kw[3], *iname)) continue;
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
         pin > 0 && ppf > 0 && pin <= id_max && ppf <= id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      tm_inq_object_deleted(f, pin, &deleted, status);
      if (deleted) continue;
      tm_string_record_t pname = fu_rec("PIN");
      INTEGER16 pid = 0;
      bool found = false;
      tm_find_property_name(f, pin, &pname, &pid, &found);
      if (!found || pid < 1) continue;
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, pid, status));
      const std::string value(p->nvalue.char_,
                              static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
      if (!matches(kw[4], value)) continue;
      tm_set_child_selected(f, ppf, status);
      tm_set_object_selected(f, ppf, true, status);
      tm_pointreal_t o{};
      tm_object_abs_origin(f, ppf, inst, &o, status);
      bp.add(o);
      any = true;
      // With smash off, the first matching pin brings in its whole instance and ends the pin loop.
      // For the word D* on an instance with pins D0 and D1, D0 is selected and then the instance;
      // with smash on, both pins are selected and the instance isn't.
      if (!fu_pext.smash_done) {
        kv_select_inst_prim(f, inst);
        break;
      }
    }
  }
  if (!any) return refuse(head, "# !! Nothing Selected  ? ");
  fu_show(fu_words(" SELect PIN ", n, kw, 2));
  fu_update_current_page();
}

// Two words clear both pages, and a third names the one page to clear, which then becomes current.
// With two words the current page isn't changed.
void fu_unselect_all_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# UNSelect ALL ", n, kw, 2);
  if (n != 2 && n != 3) return refuse(head, fu_nb_par_invalid);
  if (n == 3 && window_word(kw[2]) < 0)
    return refuse(head, "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
  tm_undo_define_new_step();
  // Slots outside 1..32 are passed over without a message, so the two-word form works when a page
  // holds no sheet.
  auto clear = [](INTEGER32 slot) {
    if (slot <= 0 || slot > 32) return;
    const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
    const INTEGER16 id_max = tm_header_id_max(f, status);
    for (INTEGER16 id = 1; id >= 1 && id <= id_max; ++id) {
      bool selected = false;
      tm_inq_object_selected(f, id, &selected, status);
      if (selected) tm_set_object_selected(f, id, false, status);
      // Needed when id_max is 32767: the increment would wrap to a negative id and "id <= id_max"
      // could never end the loop. The "id >= 1" test in the loop head guards against the same
      // wrap.
      if (id == INT16_MAX) break;
    }
  };
  if (n == 2) {
    clear(tm_vext.file_id_edit);
    // Both pages may show the same slot, as they do when the session opens. The comparison avoids
    // going through that sheet twice.
    if (tm_vext.file_id_context != tm_vext.file_id_edit) clear(tm_vext.file_id_context);
  } else {
    tm_vext.numpage = window_word(kw[2]);
    clear(page_slot(tm_vext.numpage));
  }
  fu_show(fu_words(" UNSelect ALL ", n, kw, 2));
  fu_update_current_page();
}

// ---- Area selection ----

namespace {

// Selecting and unselecting share this set-up, so they differ in `select` and in the diagnostic
// line. The smash flag is read on each call, so a SMAsh command takes effect at the next area
// command.
bool area(char ftype, char file_index, tm_pointreal_t p1, tm_pointreal_t p2, bool sel) {
  tm_area_walk_t w;
  w.kind = ftype;
  w.select = sel;
  w.smash = fu_pext.smash_done;
  w.bad_symbol_line =
      sel ? " FU_SELECT_AREA  : symbol_id : %d\n" : " FU_UNSELECT_AREA  : symbol_id : %d\n";
  w.own_props_through_instance = true;
  w.segment_ends_in_pairs = false;
  return tm_area_walk(&w, static_cast<tm_file_index_t>(file_index), p1, p2);
}

// The kind code of an area command's word: its first two letters.
char area_kind(const tm_string_record_t& w) {
  // Two letters are required, since one could not tell, for example, FRAME from FILL-like words
  // beginning with FI. Letters are compared in upper case and the rest of the word is ignored:
  // "inst" and "INSTANCE" both give '2'. The answer 0 is no code in the table and means an unknown
  // word.
  if (w.len < 2) return 0;
  const char a = tm_upper_case(w.char_[0]), b = tm_upper_case(w.char_[1]);
  static const struct {
    char a, b, code;
  } kinds[] = {{'A', 'L', '1'}, {'I', 'N', '2'}, {'N', 'E', '3'}, {'V', 'E', '4'},
               {'F', 'R', '5'}, {'P', 'R', '6'}, {'F', 'I', '7'}};
  for (const auto& k : kinds)
    if (k.a == a && k.b == b) return k.code;
  return 0;
}

// Reads a corner from two words; false when a number does not parse or
// the point is not well inside the page.
bool corner(tm_file_index_t f, const tm_string_record_t& wx, const tm_string_record_t& wy,
            tm_pointreal_t* p) {
  tm_string_record_t x = wx, y = wy;
  bool ex = false, ey = false;
  tm_string_to_real(&x, &p->x, &ex);
  tm_string_to_real(&y, &p->y, &ey);
  bool inside = false;
  // `inside` starts false and the page test runs only when both numbers were read, so one result
  // covers both kinds of failure. Unlike read_point in session.cpp, the point is not rounded to
  // the snap grid.
  if (!ex && !ey) tm_check_point_inpage(f, *p, &inside);
  return inside;
}

// The corners come from the shared state, not from the words typed. The echo therefore gives
// coordinates even for the three-word form, where the user typed none.
std::string area_echo(const char* head, const tm_string_record_t& kind) {
  const tm_pointreal_t a = fu_pext.obj_ptr1, b = tm_vext.obj_pos;
  return std::string(head) + fu_text(kind) + (tm_vext.numpage == 1 ? " Context " : " Edit ") +
         fu_real(a.x) + " " + fu_real(a.y) + " " + fu_real(b.x) + " " + fu_real(b.y) + " ";
}

const char* const bad_point = "# !! Error : Invalid point (outside of page ...)  ? ";

}  // namespace

void fu_select_area(char ftype, char file_index, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                    bool* select_ok) {
  *select_ok = area(ftype, file_index, ptaux1, ptaux2, true);
}

void fu_unselect_area(char ftype, char file_index, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                      bool* unselect_ok) {
  *unselect_ok = area(ftype, file_index, ptaux1, ptaux2, false);
}

// With three words the area runs from the corner stored by MARK RECTangle in obj_ptr1 to the
// present obj_pos. With eight, as in SELECT AREA INST EDIT 1 1 5 5, kw[3] is the window and kw[4]
// to kw[7] are the two corners, which are stored in the same two variables. Both forms then follow
// one path.
void fu_select_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // Cleared ahead of the checks, so a refused command ends the pending rectangle too.
  fu_pext.mark_rect_done = false;
  const std::string head = fu_words("# SELect AREa ", n, kw, 2);
  if (n != 3 && n != 8) {
    refuse(head, fu_nb_par_invalid);
    return fu_update_current_page();
  }
  const char kind = area_kind(kw[2]);
  if (kind == 0) {
    refuse(head, "# !! Error :  3 rd parameter incorrect ? ");
    return fu_update_current_page();
  }
  INTEGER32 slot = 0;
  if (n == 8) {
    const int p = window_word(kw[3]);
    if (p < 0)
      return refuse(head, "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
    tm_vext.numpage = p;
    slot = page_slot(p);
    fu_front_pointer_to_cursor(p);
    if (!fu_slot_ok(slot)) return refuse(head, no_sheet);
    const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
    tm_pointreal_t c1{}, c2{};
    // Both corners are tested before either is stored. A bad second corner leaves the earlier mark
    // and cursor point as they were.
    if (!corner(f, kw[4], kw[5], &c1) || !corner(f, kw[6], kw[7], &c2))
      return refuse(head, bad_point);
    fu_pext.obj_ptr1 = c1;
    tm_vext.obj_pos = c2;
    if (slot == tm_vext.file_id_act) return refuse(head, act_symbol);
  } else {
    // The three-word form relies on the page left current by earlier commands or the pointer, so
    // it must be checked here. page_slot alone would take an unknown page for the context.
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      refuse(head, "# !! Error : Viewport Invalid ? ");
      return fu_update_darea_context();
    }
    slot = page_slot(tm_vext.numpage);
    if (!fu_slot_ok(slot)) return refuse(head, no_sheet);
    if (slot == tm_vext.file_id_act) {
      refuse(head, act_symbol);
      return fu_update_darea_context();
    }
  }
  tm_undo_define_new_step();
  bool ok = false;
  fu_select_area(kind, static_cast<char>(slot), fu_pext.obj_ptr1, tm_vext.obj_pos, &ok);
  if (!ok) {
    refuse(head, "# !! Warning : Nothing Selected  ? ");
    return fu_update_current_page();
  }
  fu_show(area_echo(" SELect AREa ", kw[2]));
  fu_update_current_page();
}

// Follows the steps of fu_select_area_cmd with the same two forms and the same shared corners. The
// test for the activated symbol stands once, after the two branches, and must stay ahead of the
// undo step.
void fu_unselect_area_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  fu_pext.mark_rect_done = false;
  if (n != 3 && n != 8) {
    refuse(fu_words("# UNSelect ARea ", n, kw, 2), fu_nb_par_invalid);
    return fu_update_current_page();
  }
  const char kind = area_kind(kw[2]);
  if (kind == 0)
    return refuse(fu_words("# UNSelect ARea ", n, kw, 2),
                  "# !! Error :  3 rd parameter incorrect ? ");
  const std::string head = fu_words("# UNSELect AREa ", n, kw, 2);
  INTEGER32 slot = 0;
  if (n == 8) {
    const int p = window_word(kw[3]);
    if (p < 0)
      return refuse(head, "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
    tm_vext.numpage = p;
    slot = page_slot(p);
    if (!fu_slot_ok(slot)) return refuse(head, no_sheet);
    const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
    tm_pointreal_t c1{}, c2{};
    if (!corner(f, kw[4], kw[5], &c1) || !corner(f, kw[6], kw[7], &c2))
      return refuse(head, bad_point);
    fu_pext.obj_ptr1 = c1;
    tm_vext.obj_pos = c2;
  } else {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      refuse(head, "# !! Error : Viewport Invalid ? ");
      fu_update_darea_edit();
      return fu_update_darea_context();
    }
    slot = page_slot(tm_vext.numpage);
    if (!fu_slot_ok(slot)) return refuse(head, no_sheet);
  }
  if (slot == tm_vext.file_id_act)
    return refuse(head, "# !! You Cannot UNSELECT the activate symbol ?  ");
  tm_undo_define_new_step();
  bool ok = false;
  fu_unselect_area(kind, static_cast<char>(slot), fu_pext.obj_ptr1, tm_vext.obj_pos, &ok);
  if (!ok) {
    refuse(fu_words("# UNSelect AREa ", n, kw, 2), "# !! Warning : Nothing UNSELected  ? ");
    return fu_update_current_page();
  }
  fu_show(area_echo(" UNSelect AREa ", kw[2]));
  fu_update_current_page();
}

// ---- Selection of properties by name and value ----

void fu_select_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# SELect PROperty ", n, kw, 2);
  if (n != 4 && n != 5) return refuse(head, fu_nb_par_invalid);
  const INTEGER32 slot = named_page(
      head, kw[2], "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  auto valid = [&](INTEGER16 id) { return id >= 1 && id <= id_max; };
  auto deleted = [&](INTEGER16 id) { return tm_object_deleted(f, id, status); };
  const bool smash = fu_pext.smash_done;
  tm_base_candidates_t bp;
  bool any = false;
  // Selects the matching live properties among the children of `fam`;
  // answers whether one matched.
  auto select_in = [&](INTEGER16 fam) {
    bool matched = false;
    if (!valid(fam)) return false;
    for (INTEGER16 c = tm_object_at(f, fam, status)->child1; valid(c);
         c = tm_object_at(f, c, status)->following) {
      tm_object_gene_rec_t* g = tm_object_at(f, c, status);
      if (g->object_type != tm_type_property_2d || deleted(c)) continue;
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
      const std::string name(p->name.char_, static_cast<size_t>(p->name.len < 0 ? 0 : p->name.len));
      if (!matches(kw[3], name)) continue;
      if (n == 5) {
        tm_string_record_t v{};
        kv_value_text(&p->nvalue, &v);
        if (!matches(kw[4], fu_text(v))) continue;
      }
      tm_set_object_selected(f, c, true, status);
      tm_pointreal_t o{};
      tm_object_abs_origin(f, c, 0, &o, status);
      bp.add(o);
      // `matched` answers for this one family and lets the caller select the owner, while `any`
      // lasts for the whole command and decides the final message.
      matched = any = true;
    }
    return matched;
  };
  auto select_family = [&](INTEGER16 fam) {
    tm_set_child_selected(f, fam, status);
    tm_set_object_selected(f, fam, true, status);
  };
  tm_undo_define_new_step();
  INTEGER16 fam = 0, inst = 0;
  for (kv_inq_first_inst_id(f, &fam, &inst, status); valid(inst);
       kv_inq_next_inst_id(f, &inst, status)) {
    if (deleted(inst)) continue;
    const INTEGER16 symb =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    if (!valid(symb) || deleted(symb)) continue;
    INTEGER16 body = 0, spinfam = 0, init = 0, graphics = 0, propfam = 0;
    kv_inq_symbol_child_id(f, symb, &body, &spinfam, &init, status);
    if (valid(body)) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
    INTEGER16 bpf = 0, ipinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &ipinfam, status);
    // Properties of the symbol's body are tried first. With smash off a match selects the instance
    // and goes on to the next one, so its pins and its own properties aren't examined.
    if (select_in(propfam) && !smash) {
      kv_select_inst_prim(f, inst);
      continue;
    }
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status); valid(ppf);
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!valid(pin) || deleted(pin)) continue;
      if (select_in(pin) && !smash) select_family(ppf);
    }
    if (select_in(bpf) && !smash) {
      kv_select_inst_prim(f, inst);
      continue;
    }
    bool pin_matched = false;
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status); valid(ppf);
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (deleted(ppf)) continue;
      if (select_in(ppf) && !smash) {
        select_family(ppf);
        pin_matched = true;
      }
    }
    // Left until the pin loop has ended, so that all the matching pin families are selected and
    // the instance is added once, however many pins matched.
    if (pin_matched) kv_select_inst_prim(f, inst);
  }
  INTEGER16 net = 0;
  for (kv_inq_first_net_id(f, &fam, &net, status); valid(net);
       kv_inq_next_net_id(f, &net, status)) {
    if (deleted(net)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, net, &graphics, &propfam, status);
    if (select_in(propfam) && !smash) kv_select_net(f, net);
  }
  INTEGER16 frame = 0;
  for (kv_inq_first_frame_id(f, &fam, &frame, status); valid(frame);
       kv_inq_next_frame_id(f, &frame, status)) {
    if (deleted(frame)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, frame, &graphics, &propfam, status);
    if (select_in(propfam) && !smash) kv_select_frame_prim(f, frame);
  }
  if (!any) return refuse(head, "# !! Nothing Selected  ? ");
  fu_show(fu_words(" SELect PROperty ", n, kw, 2));
  fu_update_current_page();
}
