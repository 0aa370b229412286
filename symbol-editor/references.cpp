// Symbols inside symbols: ACTivate SYMbol, VIEw SYMbol, INStantiate SYMbol;
// the maintenance of their references (REPLace, UPDate, SEArch, CHAnge
// SYMbol SEArch_path, SHOw LINk) and the references' undo beside the
// toolkit's log.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brim6.h"
#include "tm_draw_check.h"
#include "tm_geometry.h"

// Splits a stored reference into path, property name and property value at blanks or commas.
// "/lib/and2/symbol.tm_3 MODEL fast" gives that path, "MODEL" and "fast"; a path alone leaves the
// name empty, and has_property is then false.
bm_reference bm_split_reference(const tm_string_record_t& stored) {
  bm_reference r;
  tm_string_record_t text = stored;
  if (text.len > 200) text.len = 200;
  const tm_char_set_t sep = tm_char_set_of(" ,");
  // The position counts from 1 and is carried from one read to the next, so the order of the three
  // reads is what defines the format of a reference.
  INTEGER16 pos = 1;
  tm_rd_string_t(&text, &sep, &r.path, &pos);
  tm_rd_string_t(&text, &sep, &r.name, &pos);
  tm_rd_string_t(&text, &sep, &r.value, &pos);
  r.has_property = r.name.len > 0;
  return r;
}

// Answers 0 for a link that is found and in order, 1 for one that is found but out of date, and 2
// for one that is not found. UPDate skips 0, reloads on 1 and refuses 2.
int bm_link_state(const tm_string_record_t& path) {
  tm_string_record_t dir;
  bool found = false, ok = false;
  tm_check_tm_link(&path, &dir, &found, &ok);
  if (!found) return 2;
  return ok ? 0 : 1;
}

// Slots count from 1 while the table starts at 0, so `slot` must be at least 1. The path returned
// is that of the file held in the slot, which is what gets stored in references, not the word the
// user typed.
std::string bm_slot_data_path(INTEGER32 slot) {
  return bm_text(tm_vext.filear[slot - 1].file_pathname);
}

namespace {

// Loads a symbol directory into a slot taken on first use (ACTivate SYMbol,
// VIEw SYMbol, UPDate). False when a later load finds no version, and when
// the symbol cannot be read, lies beyond the coordinate range or cannot be
// drawn (the file and why have been named, and counted): the slot then
// keeps what it held, and the session goes on.
bool load_into(INTEGER32* slot, const tm_string_record_t& path) {
  tm_string_record_t type;
  tm_copy_const("symbol", &type);
  // The check is passed to the loader rather than run afterwards, so that an unusable symbol is
  // turned down before it takes the place of what the slot holds.
  const tm_file_check_t usable = [](tm_file_index_t s) {
    STATUS_T st{};
    bm_check_loaded_geometry(s, &st);
    tm_check_symbol_drawable(s);
  };
  // A slot number below 1 means that no slot has been taken yet and is passed as 0. The loader
  // works on the copy `s`, and the caller's number changes only after success.
  tm_file_index_t s = *slot < 1 ? 0 : static_cast<tm_file_index_t>(*slot);
  if (!tm_file_load_on_demand(&path, &type, &s, usable)) return false;
  *slot = s;
  return true;
}

// The id starts at 0, so a slot for which no primary object is delivered answers 0. Callers treat
// anything below 1 as a file without a symbol.
INTEGER16 primary_of(INTEGER32 slot) {
  INTEGER16 p = 0;
  tm_file_inq_primary_object(static_cast<tm_file_index_t>(slot), &p, &bm_status);
  return p;
}

// Puts the activation back to "none". The file path may stay, because INStantiate and REPLace look
// at act_symb_done before anything else; the type returns to 7, the value both of them demand.
void reset_activation() {
  bm_pext.act_symb_done = false;
  bm_pext.act_prop_name.len = 0;
  bm_pext.act_prop_value.len = 0;
  bm_pext.act_prop_exist = false;
  bm_pext.act_prop_type = 7;
  bm_pext.act_symb_id = 0;
}

// Draws a file whole (or a rectangle of it) on the CONTEXT page.
void show_on_context(INTEGER32 slot, const tm_boundsreal_t* area) {
  const INTEGER32 page = tm_vext.numpage;
  tm_vext.numpage = 1;
  bm_set_page(1);
  tm_vext.file_id_context = slot;
  bm_set_page(1);
  bm_draw_picture(static_cast<tm_file_index_t>(slot), area);
  tm_vext.file_id_context = slot;
  // bm_set_page is given 0 or 1 here, so any other previous page is sent as 0. The assignment that
  // follows puts numpage back to its exact former value.
  bm_set_page(page == 1 ? 1 : 0);
  tm_vext.numpage = page;
}

// The component of a slot chosen by a property (frame properties, then the
// body properties of its instantiated symbols, then its own body
// properties); the rectangle to show. 0 when none matches.
INTEGER16 component_by_property(tm_file_index_t f, const tm_string_record_t& name,
                                const tm_string_record_t& value, tm_boundsreal_t* area) {
  INTEGER16 found = 0;
  auto matches = [&](INTEGER16 holder) {
    bool m = false;
    bm_for_children(f, holder, [&](INTEGER16 pr) {
      if (m || !bm_live(f, pr) || !bm_is_property(f, pr)) return;
      const tm_object_property_rec_t* p = bm_prop(f, pr);
      // Name and value must match on the same property. A holder with the name on one property and
      // the value on another does not qualify.
      if (tm_name_iden_string(&p->name, &name) && tm_value_iden_string(&p->nvalue, &value))
        m = true;
    });
    return m;
  };
  auto box_at = [&](INTEGER16 id, INTEGER32 widen) {
    const tm_pointreal_t o = bm_abs_origin(f, id);
    // Bounds are relative to the object's origin, so the absolute origin is added and the margin
    // applied outwards. With origin x 5000, bounds -200 to 300 and a margin of 10000, the
    // rectangle runs from -5200 to 15300.
    const tm_boundsreal_t b = bm_obj(f, id)->bounds;
    *area = {b.xmin + o.x - widen, b.ymin + o.y - widen, b.xmax + o.x + widen,
             b.ymax + o.y + widen};
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // The walk cannot be broken off, so once a component is found the later ones are skipped. When
    // several qualify, the first in walk order wins.
    if (found != 0) return;
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    if (bm_live(f, c.frame) && matches(c.frame_propfam)) {
      found = comp;
      // A match on the frame shows exactly the frame's rectangle. A match on a body shows the live
      // frame, or the component if there is none, with a margin of 10000 on each side.
      box_at(c.frame, 0);
      return;
    }
    bool m = false;
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      if (!m && matches(bm_parts_of_symbol(f, s).body_propfam)) m = true;
    });
    if (m || matches(c.body_propfam)) {
      found = comp;
      box_at(bm_live(f, c.frame) ? c.frame : comp, 10000);
    }
  });
  return found;
}

INTEGER16 first_component(tm_file_index_t f) {
  // Both ids start at 0, which stands for a file without a component. Callers have to test the
  // answer before using it as an object id.
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(f, &fam, &comp, &bm_status);
  return comp;
}

// A property's fixed state lives in two places, the record's field and the object's status bit. A
// copy gets the bit set from the field here, because CHAnge PROperty VALue and EDIt PROperty test
// the bit on symbols.
void set_fixed_bit_if_fixed(tm_file_index_t f, INTEGER16 id) {
  if (bm_is_property(f, id) && bm_prop(f, id)->fixed) tm_set_object_fixed(f, id, true, &bm_status);
}

// Copies one object of the source slot under `dest` of the edit file at its
// own origin; answers the copy's id.
INTEGER16 copy_one(tm_file_index_t sf, INTEGER16 src, tm_file_index_t ef, INTEGER16 dest) {
  INTEGER16 type = 0, id = 0;
  // The destination must be open while the copy is made, so that the copy becomes its child.
  // Passing the source's own origin keeps the position relative to the parent. Children are not
  // brought along, which is why copy_pins copies a pin's properties separately.
  tm_object_open(ef, dest, &type, &bm_status);
  tm_object_copy(sf, src, bm_obj(sf, src)->origin, ef, &id, &bm_status);
  tm_object_close(ef, dest, &bm_status);
  set_fixed_bit_if_fixed(ef, id);
  return id;
}

// Copies the live children of `src_parent` under `dest`; answers how many.
int copy_children(tm_file_index_t sf, INTEGER16 src_parent, tm_file_index_t ef, INTEGER16 dest) {
  // A source parent that is not live, or a destination id out of range, copies nothing and answers
  // 0. Callers use the count to tell whether there was anything to copy.
  if (!bm_live(sf, src_parent) || !bm_in_range(ef, dest)) return 0;
  // The ids are gathered first and copied afterwards, so no object is created while the children
  // are being walked.
  std::vector<INTEGER16> ids;
  bm_for_children(sf, src_parent, [&](INTEGER16 c) {
    if (bm_live(sf, c)) ids.push_back(c);
  });
  for (INTEGER16 c : ids) copy_one(sf, c, ef, dest);
  return static_cast<int>(ids.size());
}

// Copies the live pins of a component or symbol with their properties.
int copy_pins(tm_file_index_t sf, INTEGER16 owner, bool of_symbol, tm_file_index_t ef,
              INTEGER16 dest_pinfam) {
  std::vector<INTEGER16> pins;
  bm_for_live_pins(sf, owner, of_symbol, [&](INTEGER16 p) { pins.push_back(p); });
  for (INTEGER16 p : pins) {
    // A pin holds its properties directly, so the new pin's id is the destination for them. The
    // count returned is of pins, not of pins and properties together.
    const INTEGER16 np = copy_one(sf, p, ef, dest_pinfam);
    copy_children(sf, p, ef, np);
  }
  return static_cast<int>(pins.size());
}

// The directory word of ACTivate SYMbol and VIEw SYMbol behind the search
// directory. False when the joined path would not fit a text record: it is
// refused whole, never cut into another name.
bool search_joined(const tm_string_record_t& word, tm_string_record_t* path) {
  if (!bm_pext.search_done) {
    *path = word;
    return true;
  }
  // With the search directory "/lib" the word "and2" becomes "/lib/and2". While a search directory
  // is set it is put in front of every word, including one that begins with a slash.
  const std::string joined = bm_text(bm_pext.search_path) + "/" + bm_text(word);
  if (joined.size() > static_cast<size_t>(tm_string_max_len)) return false;
  *path = bm_record(joined);
  return true;
}

const char* const path_too_long = "# !! Error : symbol path too long ( 199 characters at most ) ? ";

}  // namespace

// ---------------------------------------------------------------------------
// ACTivate SYMbol, VIEw SYMbol, INStantiate SYMbol.

void bm_activate_symbol_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  // Loads the symbol into the activation slot and records which component INStantiate and REPLace
  // will use. Three words take the file's first component; five add a property name and value that
  // choose the component. UPDate loads into the same slot and rewrites the same record.
  const INTEGER16 n = *nkeyword;
  const char* head = "# ACTivate SYMbol ";
  if (n != 3 && n != 5) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  tm_string_record_t path;
  if (!search_joined(kw[2], &path)) return bm_refuse(head, n, kw, 3, path_too_long);
  if (!load_into(&tm_vext.file_id_act, path)) {
    bm_refuse(head, n, kw, 3, "");
    bm_line("# !! Error : Component not found ? : \"").add(path).add("\" ").show();
    // Switching off the flag is enough to make INStantiate and REPLace refuse, even though the
    // slot may still hold the symbol activated earlier.
    bm_pext.act_symb_done = false;
    return;
  }
  const INTEGER32 slot = tm_vext.file_id_act;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  if (primary_of(slot) < 1) {
    bm_refuse(head, n, kw, 3, "");
    bm_line("# !! Error : No Symbol Available ? : \"").add(path).add("\" ").show();
    bm_pext.act_symb_done = false;
    return;
  }
  bm_new_undo_step();
  if (n == 3) {
    show_on_context(slot, nullptr);
    bm_pext.disp_pic_area = false;
    bm_pext.pt_pic_area1 = {0, 0};
    bm_pext.pt_pic_area2 = {0, 0};
    bm_line(" ACTivate SYMbol ").word(kw[2]).show();
    bm_pext.act_symb_done = true;
    bm_pext.act_file_path = bm_record(bm_slot_data_path(slot));
    bm_pext.act_prop_name.len = 0;
    bm_pext.act_prop_value.len = 0;
    bm_pext.act_prop_exist = false;
    bm_pext.act_prop_type = 7;
    // The id may be 0 when the file has no component. The activation is still marked done, and
    // INStantiate and REPLace turn down an id below 1 themselves.
    bm_pext.act_symb_id = first_component(f);
    return;
  }
  bm_pext.act_file_path = bm_record(bm_slot_data_path(slot));
  const INTEGER16 first = first_component(f);
  if (first < 1 || first > bm_id_max(f)) {
    bm_refuse(head, n, kw, 3, "# !! Error : No Symbol Available ? ");
    reset_activation();
    return;
  }
  tm_boundsreal_t area{};
  // A name or value longer than a property can take matches nothing.
  const bool fits = kw[3].len <= tm_name_max_len && kw[4].len <= tm_value_max_len;
  const INTEGER16 comp = fits ? component_by_property(f, kw[3], kw[4], &area) : 0;
  if (comp == 0) {
    bm_refuse(head, n, kw, 3, "# !! Error : property with value is not Available ? ");
    reset_activation();
    return;
  }
  // The record is filled in only after a component has matched; each failure above leaves through
  // reset_activation, so no half-filled activation remains behind.
  bm_pext.act_symb_done = true;
  tm_copy_name(&kw[3], &bm_pext.act_prop_name);
  tm_copy_value(&kw[4], &bm_pext.act_prop_value);
  bm_pext.act_prop_exist = true;
  bm_pext.act_prop_type = 7;
  bm_pext.act_symb_id = comp;
  bm_line(" ACTivate SYMbol ").words_from(n, kw, 3).show();
  show_on_context(slot, &area);
  // The shown rectangle is kept along with the flag. The three-word form clears the flag and both
  // corners, because there the whole file is drawn.
  bm_pext.disp_pic_area = true;
  bm_pext.pt_pic_area1 = {area.xmin, area.ymin};
  bm_pext.pt_pic_area2 = {area.xmax, area.ymax};
}

namespace {

// Whether a symbol directory holds a version to load.
bool has_version(const tm_string_record_t& dir) {
  tm_string_record_t type, path, link_path, link_value;
  tm_copy_const("symbol", &type);
  INTEGER16 version = 0;
  bool found = false;
  // The lookup delivers version and paths as well, but only whether something was found is used.
  // Nothing is loaded, so the question can be asked without disturbing a slot.
  tm_file_get_file_version(&dir, &type, &version, &path, &link_path, &link_value, &found);
  return found;
}

// The edit file has changes that a save would keep: something was done
// since it was loaded.
bool edit_has_changes() {
  // The log's current entry is compared with its start: standing at the start, or having no log at
  // all, counts as unchanged. A session whose steps have all been undone back to the start
  // therefore counts as unchanged too.
  return tm_vext.ptrto_undo_cur != nullptr && tm_vext.ptrto_undo_cur != tm_vext.ptrto_undo_start;
}

void view_refuse(INTEGER16 n, bm_array_keyword_t kw, const char* blanks) {
  bm_line l("# VIEw SYMbol ");
  for (int i = 3; i <= n; ++i) l.add("\"").add(kw[i - 1]).add("\"").add(blanks);
  l.show();
}

}  // namespace

void bm_view_symbol_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 3 && n != 4) return bm_refuse("# VIEw SYMbol ", n, kw, 3, bm_nb_par_invalid);
  // Without a page word the symbol goes to the views slot and not to the edit slot. The directory
  // is the last word in both forms, hence kw[n - 1] below.
  bool edit = false;
  if (n == 4) {
    const int page = bm_page_of_word(kw[2]);
    if (page < 0) {
      view_refuse(n, kw, "   ");
      bm_show("# !! 3rd parameter should be 'Edit' OR 'Context ?  ");
      return;
    }
    edit = page == 0;
  }
  if (edit && edit_has_changes()) {
    // Replacing the edited symbol would drop its unsaved changes.
    view_refuse(n, kw, "  ");
    bm_show("# !! error : the edited symbol has unsaved changes : save it with BYE first ? ");
    return;
  }
  tm_string_record_t path;
  if (!search_joined(kw[n - 1], &path)) {
    view_refuse(n, kw, "  ");
    bm_show(path_too_long);
    return;
  }
  // A copy of the slot number is passed to the loader, and the shared number is updated only after
  // a successful load.
  INTEGER32 slot = edit ? tm_vext.file_id_edit : tm_vext.file_id_views;
  // The edited symbol leaves its slot only for a symbol that is there to
  // read: reloading the slot from a directory without a version would close
  // the edited file under every later command.
  const bool found = (!edit || has_version(path)) && load_into(&slot, path);
  if (!found) {
    view_refuse(n, kw, "  ");
    bm_line("# !! error : component not found ? : \"").add(path).add("\" ").show();
    bm_pext.view_symb_done = false;
    return;
  }
  if (edit) {
    tm_vext.file_id_edit = slot;
    tm_iext.file_id_cur = slot;
  } else {
    tm_vext.file_id_views = slot;
  }
  if (primary_of(slot) < 1) {
    view_refuse(n, kw, "  ");
    bm_line("# !! error : no symbol available ? : \"").add(path).add("\" ").show();
    bm_pext.view_symb_done = false;
    return;
  }
  if (edit) {
    // The log and the edit component belong to the symbol now shown.
    tm_undo_init(static_cast<tm_file_index_t>(slot));
    // The kept references point at entries of the log just started anew, so they have to be
    // dropped together with it. Otherwise a later undo could match an old marker.
    bm_references_forget();
    const INTEGER16 comp = first_component(static_cast<tm_file_index_t>(slot));
    // An id out of range becomes 0, meaning no edit component. Handlers such as ADD PROperty and
    // INStantiate ask bm_edit_comp_valid before they use it.
    tm_vext.edit_comp_id = bm_in_range(static_cast<tm_file_index_t>(slot), comp) ? comp : 0;
  }
  const INTEGER32 page = tm_vext.numpage;
  // The page follows the slot and not the word typed: if the loaded slot is the edit slot the
  // picture goes to the edit page, otherwise the context page is pointed at it.
  const int draw_page = slot == tm_vext.file_id_edit ? 0 : 1;
  bm_set_page(draw_page);
  if (draw_page == 1) tm_vext.file_id_context = slot;
  bm_set_page(draw_page);
  bm_draw_picture(static_cast<tm_file_index_t>(slot), nullptr);
  bm_pext.view_symb_done = true;
  bm_line(" VIEw SYMbol ").words_from(n, kw, 3).show();
  bm_set_page(page == 1 ? 1 : 0);
  tm_vext.numpage = page;
}

// Places the activated component in the edit component as a new symbol. The checks come first,
// then the empty symbol with its families is built, then the contents are copied in. The stored
// reference is complete from the start, so UPDate can find the source again.
void bm_instantiate_symbol_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# INStantiate SYMbol ";
  if (n != 2 && n != 4) return bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
  if (!bm_pext.act_symb_done)
    return bm_refuse(head, n, kw, 3, "# !! error : no symbol available for instantiate ? ");
  if (tm_vext.file_id_act < 1 || bm_pext.act_symb_id < 1 || bm_pext.act_prop_type != 7)
    return bm_refuse(head, n, kw, 3, "# !! error : previous activated symbol invalid  ? ");
  const tm_file_index_t ef = bm_edit_file();
  const tm_file_index_t sf = static_cast<tm_file_index_t>(tm_vext.file_id_act);
  tm_pointreal_t p = tm_vext.obj_pos;
  bool readable = true;
  if (n == 4) readable = bm_read_point(kw[2], kw[3], &p);
  // The point is snapped before the page checks, so it is the final position that is judged and
  // not the one typed.
  p = bm_snap(p);
  if (!readable || !bm_point_inpage(ef, p)) {
    bm_line(head).point(p).show();
    bm_show("# !! error : invalid point (outside of page ...)  ? ");
    return;
  }
  const INTEGER16 src = bm_pext.act_symb_id;
  // The id was valid at activation, but UPDate may have loaded another file into the same slot
  // since then, so its range and status are tested again.
  if (src > bm_id_max(sf) || !bm_live(sf, src))
    return bm_refuse(head, n, kw, 3, "# !! error : previous activated symbol invalid  ? ");
  if (tm_object_out_page(sf, src, p, bm_page_dim(ef))) {
    bm_line(head).point(p).show();
    bm_show("# !! error : part of symbol would be outside of page ? ");
    return;
  }
  if (!bm_edit_comp_valid(true)) {
    bm_line(head).point(p).show();
    bm_show("# !! Error : No Edit Component Available ? ");
    return;
  }
  std::string ref = bm_text(bm_pext.act_file_path);
  // Path, name and value are joined by blanks, the form that bm_split_reference takes apart.
  // "/lib/and2/symbol.tm_3" with MODEL and fast is stored as "/lib/and2/symbol.tm_3 MODEL fast"
  // and one trailing blank.
  if (bm_pext.act_prop_exist)
    ref +=
        " " +
        std::string(bm_pext.act_prop_name.char_, static_cast<size_t>(bm_pext.act_prop_name.len)) +
        " " +
        std::string(bm_pext.act_prop_value.char_, static_cast<size_t>(bm_pext.act_prop_value.len)) +
        " ";
  if (ref.size() > static_cast<size_t>(tm_string_max_len)) {
    // The reference is stored whole or the symbol is not placed.
    bm_line(head).point(p).show();
    bm_show("# !! error : symbol reference too long ( 199 characters at most ) ? ");
    return;
  }
  bm_new_undo_step();
  tm_vext.base_point = p;
  const INTEGER16 comp = tm_vext.edit_comp_id;
  const bm_comp_parts c = bm_parts_of_comp(ef, comp);
  const tm_pointreal_t co = bm_abs_origin(ef, comp);
  const tm_string_record_t path = bm_record(ref);
  INTEGER16 type = 0, cid = 0;
  // Each object is created inside the one still open: the symbol in the symbol family, the pin
  // family and body in the symbol, the property family and graphics in the body. The closes run
  // from the inside out, and a missing or misplaced one would put later objects under the wrong
  // parent.
  tm_object_open(ef, c.symfam, &type, &bm_status);
  // The symbol's origin is relative to the component, so the component's absolute origin is
  // subtracted. With the point at (5000, 3000) and the component at (1000, 1000) it is stored as
  // (4000, 2000); the inner parts sit at (0, 0).
  const INTEGER16 sym = bm_make_object(ef, tm_type_symbol, {p.x - co.x, p.y - co.y});
  tm_symbol(&path, &cid, &bm_status);
  const INTEGER16 pinfam = bm_make_object(ef, tm_type_pin_family, {0, 0});
  tm_pin_family(&cid, &bm_status);
  tm_object_close(ef, pinfam, &bm_status);
  const INTEGER16 body = bm_make_object(ef, tm_type_body, {0, 0});
  tm_body(&cid, &bm_status);
  const INTEGER16 propfam = bm_make_object(ef, tm_type_property_family, {0, 0});
  tm_property_family(&cid, &bm_status);
  tm_object_close(ef, propfam, &bm_status);
  const INTEGER16 graphics = bm_make_object(ef, tm_type_graphics, {0, 0});
  tm_graphics(&cid, &bm_status);
  tm_object_close(ef, graphics, &bm_status);
  tm_object_close(ef, body, &bm_status);
  tm_object_close(ef, sym, &bm_status);
  tm_object_close(ef, c.symfam, &bm_status);

  const bm_comp_parts s = bm_parts_of_comp(sf, src);
  int copied = copy_children(sf, s.body_graphics, ef, graphics);
  copied += copy_children(sf, s.body_propfam, ef, propfam);
  copied += copy_pins(sf, src, false, ef, pinfam);
  // Symbols within the source are flattened: their graphics, properties and pins go into the one
  // new symbol instead of becoming symbols of their own. Their ids are gathered first, so nothing
  // is created during the walk.
  std::vector<INTEGER16> nested;
  bm_for_live_symbols(sf, src, [&](INTEGER16 ns) { nested.push_back(ns); });
  for (INTEGER16 ns : nested) {
    const bm_symbol_parts sp = bm_parts_of_symbol(sf, ns);
    copied += copy_children(sf, sp.body_graphics, ef, graphics);
    copied += copy_children(sf, sp.body_propfam, ef, propfam);
    copied += copy_pins(sf, ns, true, ef, pinfam);
  }
  if (copied == 0)
    return bm_refuse(head, n, kw, 3, "# !! nothing selected for  INStantiate SYMbol  ? ");
  bm_compute_set_new_comp_bounds(ef, comp, &bm_status);
  bm_line(" INStantiate SYMbol ").point(p).show();
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// The references beside the undo log.

namespace {

struct reference_change {
  // Identifies the undo step by the address of the entry that opened it. It is compared and not
  // read through here, and it holds only as long as the log keeps that entry for the same step.
  tm_undo_objet_rec_t* marker;
  tm_file_index_t f;
  INTEGER16 symbol;
  // Both texts are kept in full, so undo and redo can set the path without looking anything up.
  tm_string_record_t old_path, new_path;
};
// Changes are appended as they happen. bm_references_apply depends on that order when one symbol
// was changed more than once within a step.
std::vector<reference_change> reference_log;

}  // namespace

tm_undo_objet_rec_t* bm_current_step_marker() {
  // Goes back from the current entry to the nearest one that opens a step. The start entry ends
  // the search and counts only if it opens a step itself; an empty log gives null.
  tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
  while (e != nullptr && e != tm_vext.ptrto_undo_start && !e->new_step) e = e->previous;
  return (e != nullptr && e->new_step) ? e : nullptr;
}

void bm_new_undo_step() {
  // The toolkit's step has to be opened before the current entry is read, because that entry is
  // then the marker of the new step.
  tm_undo_define_new_step();
  // The marker may be an element of an undone step, reused: what was kept for
  // that step is gone with it.
  tm_undo_objet_rec_t* m = tm_vext.ptrto_undo_cur;
  std::erase_if(reference_log, [&](const reference_change& c) { return c.marker == m; });
}

void bm_reference_changed(tm_file_index_t f, INTEGER16 symbol, const tm_string_record_t& old_path,
                          const tm_string_record_t& new_path) {
  tm_undo_objet_rec_t* m = bm_current_step_marker();
  // Without an open step there is nothing to attach the change to, so it is not recorded and
  // cannot be undone. Callers must therefore open a step before they change a reference.
  if (m == nullptr) return;
  reference_log.push_back({m, f, symbol, old_path, new_path});
}

void bm_references_apply(tm_undo_objet_rec_t* marker, bool undo) {
  if (marker == nullptr) return;
  auto set = [](const reference_change& c, const tm_string_record_t& path) {
    // The id may no longer denote a symbol by the time a step is undone, so range and type are
    // tested again and a mismatch is passed over.
    if (!bm_in_range(c.f, c.symbol) || bm_obj(c.f, c.symbol)->object_type != tm_type_symbol) return;
    tm_object_symbol_rec_t* sym;
    tm_symbol_info_ptr(c.f, c.symbol, &sym, &bm_status);
    sym->path = path;
  };
  if (undo) {
    // Undo runs backwards through the changes. If a step took a reference from A to B and then to
    // C, the last path set is A; the forward run for redo ends at C. The records are kept, so the
    // step can be undone and redone repeatedly.
    for (auto it = reference_log.rbegin(); it != reference_log.rend(); ++it)
      if (it->marker == marker) set(*it, it->old_path);
  } else {
    for (const reference_change& c : reference_log)
      if (c.marker == marker) set(c, c.new_path);
  }
}

void bm_references_forget() {
  reference_log.clear();
}

// ---------------------------------------------------------------------------
// Reference maintenance.

void bm_replace_symbol_from_extcomp(tm_file_index_t sf, INTEGER16 src, tm_string_record_t path,
                                    tm_file_index_t tf, INTEGER16 target, bool replace_clear,
                                    bool* replace_ok) {
  *replace_ok = false;
  // Replacement works only on the edit file. For any other target it returns with replace_ok
  // false, and the caller reports the failure.
  if (static_cast<INTEGER32>(tf) != tm_vext.file_id_edit) return;
  if (!bm_live(sf, src) || bm_obj(sf, src)->object_type != tm_type_component ||
      !bm_live(tf, target) || bm_obj(tf, target)->object_type != tm_type_symbol)
    tm_set_status(tm_code_object_type_invalid, &bm_status);
  tm_object_symbol_rec_t* sym;
  tm_symbol_info_ptr(tf, target, &sym, &bm_status);
  // A full copy of the old path is needed, since the next line overwrites the record that `sym`
  // points to and the undo record wants both.
  const tm_string_record_t old_path = sym->path;
  tm_copy_line(&path, &sym->path);
  bm_reference_changed(tf, target, old_path, sym->path);
  const bm_symbol_parts t = bm_parts_of_symbol(tf, target);
  const bm_comp_parts s = bm_parts_of_comp(sf, src);
  // Looks for a live body property of that name in the source. With need_unfixed, a property the
  // source marks as fixed does not count, so the target's own version is not kept in its favour.
  auto source_has = [&](const tm_name_record_t& name, bool need_unfixed) {
    bool has = false;
    bm_for_children(sf, s.body_propfam, [&](INTEGER16 pr) {
      if (has || !bm_live(sf, pr) || !bm_is_property(sf, pr)) return;
      const tm_object_property_rec_t* p = bm_prop(sf, pr);
      if (tm_name_iden_name(&p->name, &name) && (!need_unfixed || !p->fixed)) has = true;
    });
    return has;
  };
  // Pruning.
  std::vector<INTEGER16> kept;
  bm_for_children(tf, t.body_propfam, [&](INTEGER16 pr) {
    if (!bm_live(tf, pr) || !bm_is_property(tf, pr)) return;
    // Without `replace_clear` a target property survives if the source has it unfixed. Say the
    // target has A and B and the source has A unfixed, B fixed and C: A keeps the target's value,
    // the target's B is deleted, and B and C come from the source. With `replace_clear` all three
    // come from the source.
    if (!replace_clear && source_has(bm_prop(tf, pr)->name, true)) {
      kept.push_back(pr);
      return;
    }
    tm_set_object_deleted(tf, pr, true, &bm_status);
  });
  // The source's body properties.
  std::vector<INTEGER16> props;
  bm_for_children(sf, s.body_propfam, [&](INTEGER16 pr) {
    if (!bm_live(sf, pr) || !bm_is_property(sf, pr)) return;
    if (!replace_clear) {
      // A source property is left out when a kept target property already bears its name, as the
      // symbol would otherwise carry that name twice.
      bool target_has = false;
      for (INTEGER16 k : kept)
        if (tm_name_iden_name(&bm_prop(tf, k)->name, &bm_prop(sf, pr)->name)) target_has = true;
      if (target_has) return;
    }
    props.push_back(pr);
  });
  for (INTEGER16 pr : props) copy_one(sf, pr, tf, t.body_propfam);
  // Graphics.
  bm_for_children(tf, t.body_graphics, [&](INTEGER16 g) {
    if (bm_live(tf, g)) tm_set_object_deleted(tf, g, true, &bm_status);
  });
  // Success is judged by graphics alone: at least one graphic object must come from the source's
  // body or from one of its symbols. Properties and pins by themselves do not set replace_ok.
  if (copy_children(sf, s.body_graphics, tf, t.body_graphics) > 0) *replace_ok = true;
  // Pins.
  std::vector<INTEGER16> old_pins;
  bm_for_live_pins(tf, target, true, [&](INTEGER16 p) { old_pins.push_back(p); });
  for (INTEGER16 p : old_pins) {
    // The pin's children are flagged first and the pin after them. All old pins are gone before
    // the new ones are copied, so the deletion cannot catch a pin that has just arrived.
    tm_set_child_deleted(tf, p, &bm_status);
    tm_set_object_deleted(tf, p, true, &bm_status);
  }
  copy_pins(sf, src, false, tf, t.pinfam);
  // The source's own instantiated symbols.
  std::vector<INTEGER16> nested;
  bm_for_live_symbols(sf, src, [&](INTEGER16 ns) { nested.push_back(ns); });
  for (INTEGER16 ns : nested) {
    const bm_symbol_parts sp = bm_parts_of_symbol(sf, ns);
    if (copy_children(sf, sp.body_graphics, tf, t.body_graphics) > 0) *replace_ok = true;
    copy_pins(sf, ns, true, tf, t.pinfam);
  }
}

namespace {

// A symbol counts as selected when one live object of its body graphics is, the same rule that ADD
// PROperty uses for bodies. The status of the symbol object itself is not read.
bool symbol_selected(tm_file_index_t f, INTEGER16 s) {
  bool any = false;
  bm_for_children(f, bm_parts_of_symbol(f, s).body_graphics, [&](INTEGER16 g) {
    if (!any && bm_live(f, g) && bm_selected(f, g)) any = true;
  });
  return any;
}

// Only the first letter counts, in either case: C gives 1 (clear), S gives 0 (symbol), and
// anything else, an empty word included, gives -1. The callers pass `mode == 1` on as
// replace_clear.
int mode_of(const tm_string_record_t& w) {
  const char c = w.len > 0 ? tm_upper_case(w.char_[0]) : ' ';
  return c == 'C' ? 1 : c == 'S' ? 0 : -1;
}

}  // namespace

void bm_replace_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return bm_refuse("# REPLace ", n, kw, 2, bm_nb_par_invalid);
  const int mode = mode_of(kw[1]);
  if (mode < 0)
    return bm_refuse("# REPLace ", n, kw, 2, "# !! error :  2nd parameter incorrect ? ");
  if (!bm_pext.act_symb_done)
    return bm_refuse("# REPLace ", n, kw, 2,
                     "# !! error : no activated symbol available for REPLace ? ");
  const tm_file_index_t sf = static_cast<tm_file_index_t>(tm_vext.file_id_act);
  // The activation is tested once more against the file now in the slot, so that an outdated id
  // does not reach the source lookups.
  if (tm_vext.file_id_act < 1 || bm_pext.act_symb_id < 1 || bm_pext.act_prop_type != 7 ||
      bm_pext.act_symb_id > bm_id_max(sf) || !bm_live(sf, bm_pext.act_symb_id))
    return bm_refuse("# REPLace ", n, kw, 2, "# !! error : previous activated symbol invalid  ? ");
  bm_new_undo_step();
  const tm_file_index_t ef = bm_edit_file();
  bool stopped = false;
  bm_for_live_comps(ef, [&](INTEGER16 comp) {
    if (stopped) return;
    bool rebuilt = false;
    // The selected symbols are listed before any is replaced, because the selection is read from
    // the very graphics that a replacement deletes.
    std::vector<INTEGER16> syms;
    bm_for_live_symbols(ef, comp, [&](INTEGER16 s) {
      if (symbol_selected(ef, s)) syms.push_back(s);
    });
    for (INTEGER16 s : syms) {
      bool ok = false;
      bm_replace_symbol_from_extcomp(sf, bm_pext.act_symb_id, bm_pext.act_file_path, ef, s,
                                     mode == 1, &ok);
      if (!ok) {
        bm_line("# REPLace ").add(mode == 1 ? " Clear " : " Symbol ").show();
        bm_show("# !! error :  REPLace symbol not ok ? ");
        // The first failure ends the whole command, and the flag keeps the walk from starting on
        // further components. UPDate, in contrast, goes on with the next symbol.
        stopped = true;
        return;
      }
      rebuilt = true;
    }
    if (rebuilt) bm_compute_set_new_comp_bounds(ef, comp, &bm_status);
  });
  if (stopped) return;
  bm_line(" REPLace ").add(mode == 1 ? " Clear " : " Symbol ").show();
  bm_repaint_current();
}

void bm_update_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return bm_refuse("# UPDate ", n, kw, 2, bm_nb_par_invalid);
  const int mode = mode_of(kw[1]);
  if (mode < 0) return bm_refuse("# UPDate ", n, kw, 2, "# !! error :  2nd parameter incorrect ? ");
  bm_new_undo_step();
  const tm_file_index_t ef = bm_edit_file();
  bm_for_live_comps(ef, [&](INTEGER16 comp) {
    bool rebuilt = false;
    std::vector<INTEGER16> syms;
    bm_for_live_symbols(ef, comp, [&](INTEGER16 s) {
      if (symbol_selected(ef, s)) syms.push_back(s);
    });
    for (INTEGER16 s : syms) {
      tm_object_symbol_rec_t* sym;
      tm_symbol_info_ptr(ef, s, &sym, &bm_status);
      // The reference is copied because the replacement overwrites it, while later messages still
      // have to show the old text.
      const tm_string_record_t stored = sym->path;
      auto refuse = [&](const char* reason) {
        bm_line("# UPDate ").add(kw[1]).add("  \"").add(stored).add("\"  ").show();
        bm_show(reason);
      };
      const bm_reference r = bm_split_reference(stored);
      const int state = bm_link_state(r.path);
      if (state == 2) {
        refuse("# !! error : symbol link not found ? ");
        bm_pext.act_symb_done = false;
        continue;
      }
      // A link that is in order needs no work, so the symbol is left alone and nothing is reported
      // for it.
      if (state == 0) continue;
      tm_string_record_t dir, type;
      INTEGER16 version = 0;
      bool err = false;
      // The stored path is split so that loading can go by the directory alone. The version named
      // in the reference is not passed on; the loader picks the one to use.
      tm_get_path_n0version(&r.path, &dir, &type, &version, &err);
      // The reload uses the activation slot, so UPDate replaces whatever ACTivate had loaded. The
      // activation record is rewritten to match and afterwards describes the last symbol handled.
      if (!load_into(&tm_vext.file_id_act, dir)) {
        refuse("# !! error : symbol not found ? ");
        bm_pext.act_symb_done = false;
        continue;
      }
      const INTEGER32 slot = tm_vext.file_id_act;
      const tm_file_index_t sf = static_cast<tm_file_index_t>(slot);
      if (primary_of(slot) < 1) {
        refuse("# !! error : object not found in loaded symbol ? ");
        bm_pext.act_symb_done = false;
        continue;
      }
      bm_pext.act_file_path = bm_record(bm_slot_data_path(slot));
      if (!r.has_property) {
        show_on_context(slot, nullptr);
        bm_pext.disp_pic_area = false;
        bm_pext.act_symb_done = true;
        bm_pext.act_prop_name.len = 0;
        bm_pext.act_prop_value.len = 0;
        bm_pext.act_prop_exist = false;
        bm_pext.act_prop_type = 7;
        bm_pext.act_symb_id = first_component(sf);
      } else {
        const INTEGER16 first = first_component(sf);
        if (first < 1 || first > bm_id_max(sf)) {
          refuse("# !! error : component not found in symbol ? ");
          reset_activation();
          continue;
        }
        tm_boundsreal_t area{};
        // The name and value come from a stored reference and may be longer than a property record
        // allows. Too long a text is treated as not found, and the copies below are reached only
        // by texts that fit.
        const bool fits = r.name.len <= tm_name_max_len && r.value.len <= tm_value_max_len;
        const INTEGER16 found = fits ? component_by_property(sf, r.name, r.value, &area) : 0;
        if (found == 0) {
          refuse("# !! error : symbol with such property (name-value) is not available ? ");
          reset_activation();
          continue;
        }
        bm_pext.act_symb_done = true;
        tm_copy_name(&r.name, &bm_pext.act_prop_name);
        tm_copy_value(&r.value, &bm_pext.act_prop_value);
        bm_pext.act_prop_exist = true;
        bm_pext.act_prop_type = 7;
        bm_pext.act_symb_id = found;
        bm_line("# UPDate ").add(kw[1]).add("  loading : \"").add(stored).add("\"  ").show();
        show_on_context(slot, &area);
        bm_pext.disp_pic_area = true;
        bm_pext.pt_pic_area1 = {area.xmin, area.ymin};
        bm_pext.pt_pic_area2 = {area.xmax, area.ymax};
      }
      bool ok = false;
      bm_replace_symbol_from_extcomp(sf, bm_pext.act_symb_id, bm_pext.act_file_path, ef, s,
                                     mode == 1, &ok);
      // A failed replacement is reported and the loop moves on to the next symbol. The component's
      // bounds are computed again if at least one of its symbols was replaced.
      if (!ok) {
        refuse("# !! error : UPDate invalid ? ");
        continue;
      }
      rebuilt = true;
    }
    if (rebuilt) bm_compute_set_new_comp_bounds(ef, comp, &bm_status);
  });
  bm_line(" UPDate ").add(mode == 1 ? " Clear " : " Symbol ").show();
  bm_repaint_current();
}

void bm_search_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) return bm_refuse("# SEArch ", n, kw, 2, bm_nb_par_invalid);
  // A lone "/" switches the search directory off. Any other word is stored as it stands, without a
  // check that the directory exists; a wrong one shows up when a symbol is next loaded through it.
  if (bm_text(kw[1]) == "/") {
    bm_pext.search_done = false;
    bm_pext.search_path.len = 0;
    bm_pext.search_path.char_[0] = '\0';
  } else {
    bm_pext.search_path = kw[1];
    bm_pext.search_done = true;
  }
  bm_line(" SEArch ").word(kw[1]).show();
}

void bm_change_symb_search_path_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge SYMbol SEArch_path ";
  if (n != 4) return bm_refuse(head, n, kw, 4, bm_nb_par_invalid);
  if (!bm_pext.search_done)
    return bm_refuse(head, n, kw, 4, "# you should define a search_path before !! ");
  bm_new_undo_step();
  const tm_file_index_t f = bm_edit_file();
  // The directory set by SEArch is the one to be replaced and kw[3] is the new one. The search
  // setting itself is not altered by this command.
  const std::string old_dir = bm_text(bm_pext.search_path);
  const std::string new_dir = bm_text(kw[3]);
  bool changed = false;
  auto iequal = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (tm_upper_case(a[i]) != tm_upper_case(b[i])) return false;
    return true;
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // One selected symbol makes the whole component qualify, and then each of its live symbols is
    // considered, selected or not. Here the symbol object's own selection counts, not that of its
    // graphics.
    bool qualifies = false;
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      if (bm_selected(f, s)) qualifies = true;
    });
    if (!qualifies) return;
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      tm_object_symbol_rec_t* sym;
      tm_symbol_info_ptr(f, s, &sym, &bm_status);
      const bm_reference r = bm_split_reference(sym->path);
      tm_string_record_t dir, type;
      INTEGER16 version = 0;
      bool err = false;
      tm_get_path_n0version(&r.path, &dir, &type, &version, &err);
      if (err) {
        tm_debug(" change_sea_path   : symbol_id : %d\n", s);
        tm_debug(" change_sea_path :invalid : file path  : \"%.*s\"\n", r.path.len, r.path.char_);
        tm_set_status(tm_code_file_data_invalid, &bm_status);
      }
      const std::string d = bm_text(dir);
      // The last slash separates the library from the symbol's own directory: "/old/and2" gives
      // "/old" and "and2". Without a slash the library is empty and the whole text is the symbol's
      // name.
      const size_t slash = d.rfind('/');
      const std::string lib = slash == std::string::npos ? std::string() : d.substr(0, slash);
      const std::string own = slash == std::string::npos ? d : d.substr(slash + 1);
      // Only references whose library equals the search directory, case ignored, are changed. The
      // comparison covers the whole text, so a symbol in a deeper directory is passed over.
      if (!iequal(lib, old_dir)) return;
      // Only the library part changes; symbol, type and version are put back as they were. From
      // "/old/and2", type "symbol", version 3 and the new directory "/new" comes
      // "/new/and2/symbol.tm_3", followed by the property name and value if the reference had
      // them.
      std::string nref =
          new_dir + "/" + own + "/" + bm_text(type) + ".tm_" + std::to_string(version);
      if (r.has_property) nref += " " + bm_text(r.name) + " " + bm_text(r.value);
      char id[32];
      snprintf(id, sizeof id, "s_%d ", s);
      if (nref.size() > static_cast<size_t>(tm_string_max_len)) {
        // A reference is kept whole or not changed, never cut.
        bm_line("# !! error : new symbol path too long for : ").add(id).show();
        return;
      }
      const tm_string_record_t nrec = bm_record(nref);
      const bm_reference nr = bm_split_reference(nrec);
      // The new link is checked before it is stored. One that cannot be found leaves the old
      // reference in place, while an out-of-date one draws a warning and is stored all the same.
      const int state = bm_link_state(nr.path);
      if (state == 2) {
        bm_line("# !! error : invalid symbol reference for : ").add(id).show();
        bm_show("# !! error :  new symbol path  : ");
        bm_line("# !! \"").add(nrec).add("\" ").show();
        return;
      }
      if (state == 1) {
        bm_line("# !! warning : out of date  reference for : ").add(id).show();
        bm_show("#  new symbol path  : ");
        bm_line("#  \"").add(nrec).add("\" ").show();
      }
      // The step opened above records nothing: the new reference stays
      // through UNDO.
      tm_copy_line(&nrec, &sym->path);
      changed = true;
    });
  });
  if (!changed) {
    bm_line(head).word(kw[3]).show();
    bm_show("# !! nothing valid selected for CHAnge SYMbol SEArch_path ? ");
    return;
  }
  bm_line(" CHAnge SYMbol SEArch_path ").word(kw[3]).show();
  bm_repaint_current();
}

void bm_show_link_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2 && n != 3) return bm_refuse("# SHOw LINk ", n, kw, 3, bm_nb_par_invalid);
  if (n == 2 && tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    bm_show("# SHOw LINk  ");
    bm_show("# !! error : viewport invalid ? ");
    return;
  }
  if (n == 3) {
    const int page = bm_page_of_word(kw[2]);
    if (page < 0)
      return bm_refuse("# SHOw LINk ", n, kw, 3,
                       "# !! error :  3 rd parameter incorrect (should be edit/context)  ? ");
    tm_vext.numpage = page;
  }
  const tm_file_index_t f = bm_page_file(tm_vext.numpage);
  bool drawn = false;
  // The owner is the object the link is drawn from and the holder is where its properties are
  // found. For bodies and frames these are two objects; a pin is both, hence the doubled argument
  // below.
  auto link_props = [&](INTEGER16 owner, INTEGER16 holder) {
    if (!bm_live(f, holder)) return;
    bm_for_children(f, holder, [&](INTEGER16 pr) {
      if (!bm_live(f, pr) || !bm_is_property(f, pr) || !bm_selected(f, pr)) return;
      // A selected property with the unvisible status bit gets no link and does not count as
      // drawn, so a selection made up of such properties ends in the refusal.
      if ((bm_obj(f, pr)->status & tm_status_unvisible) != 0) return;
      bm_draw_link(f, owner, pr);
      drawn = true;
    });
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    link_props(c.body, c.body_propfam);
    bm_for_live_pins(f, comp, false, [&](INTEGER16 p) { link_props(p, p); });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      link_props(sp.body, sp.body_propfam);
      bm_for_live_pins(f, s, true, [&](INTEGER16 p) { link_props(p, p); });
    });
    if (bm_live(f, c.frame)) link_props(c.frame, c.frame_propfam);
  });
  if (!drawn) {
    bm_line l("# SHOw LINk  ");
    if (n == 3) l.add(kw[2]);
    l.add(" ").show();
    bm_show("# !! nothing valid selected for SHOw LINk ? ");
  }
  bm_show(tm_vext.numpage == 0 ? " SHOw LINk  edit " : " SHOw LINk  context ");
}
