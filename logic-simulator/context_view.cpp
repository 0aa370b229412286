// The CONTEXT page of the logic simulator, both flavours: the sheets shown
// there, the commands that choose and frame them (VIEw SHEet, DOWn, UP,
// INStance, NET, PIN) and CHEck SHEet. The drawing itself and VIEw AREa and
// ALL are each flavour's own (motif/context_page.cpp, xlib/pages.cpp and
// xlib/marks.cpp).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "fu_expand_util.h"
#include "fu_sheetprops.h"
#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_draw_check.h"
#include "tm_geometry.h"
#include "tm_interp.h"

using namespace dkc;

namespace {

// Slots are numbered from 1, so 0 and negative numbers mean that no sheet is held. Callers make
// this test before they narrow a slot to the smaller index type or use slot - 1 as an array index.
bool slot_ok(INTEGER32 s) {
  return s >= 1 && s <= 32;
}

tm_string_record_t rec(const std::string& s) {
  return fu_rec(s);
}

void show(const std::string& line) {
  tm_interp_show(line.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// The sheets of the CONTEXT page.

namespace {

const char* const no_context = "# !! Error :  No sheet available in context window ? ";

// Each word from the third on between double quotes, followed by three blanks.
std::string quoted(const char* head, INTEGER16 n, const tm_string_record_t* kw) {
  // The head already spells the command's own two words, so the loop starts at kw[2]. With n of 2
  // or less the head comes back alone; with kw[2] = top it gains "top" in quotes and three blanks.
  std::string s = head;
  for (int i = 2; i < n; ++i) s += "\"" + word(kw[i]) + "\"   ";
  return s;
}

// Each word from the third on followed by one blank.
std::string words(const char* head, INTEGER16 n, const tm_string_record_t* kw) {
  std::string s = head;
  for (int i = 2; i < n; ++i) s += word(kw[i]) + " ";
  return s;
}

// Returns void so that a command can write return refuse2(...) and leave in one statement. The
// echo goes out first, then the reason.
void refuse2(const std::string& echo, const std::string& line) {
  show(echo);
  show(line);
}

// A failed inquiry and a sheet without a primary object both come out as 0, which callers catch
// with a <= 0 test. The status is local, so a failure here is not left in the shared one.
INTEGER16 primary_of(tm_file_index_t f) {
  INTEGER16 primary = 0;
  STATUS_T st{};
  tm_file_inq_primary_object(f, &primary, &st);
  return st.all == 0 ? primary : 0;
}

// Loads the sheet of a directory into a slot (a slot outside 1..32 takes a
// new one): false when a reload finds no sheet version, and when the sheet
// cannot be read or not drawn (the toolkit names it and counts it; a new
// slot is not taken, a slot keeps the sheet it held).
bool load_sheet(const tm_string_record_t& dir, tm_file_index_t* slot) {
  // The slot is both input and output. Callers pass a local copy and store it back themselves,
  // because each command has its own rule about what to keep after a failure.
  tm_string_record_t type = rec("sheet");
  return tm_file_load_on_demand(&dir, &type, slot, tm_check_sheet_drawable);
}

// The shared refusals of VIEw DOWn, UP, INStance, NET and PIN; the slot of
// the current level, or 0 after a refusal.
tm_file_index_t level_slot(const std::string& echo, const char* not_context) {
  // The level is checked before it is used to look up a slot, and the slot before it is compared
  // and narrowed. Callers can therefore index with a nonzero result without testing it again.
  const INTEGER16 level = dk_ext.file_level_cur;
  if (level < 1 || level > dk_max_file_level) {
    refuse2(echo, "# !! Error : No design Sheet available ");
    return 0;
  }
  const INTEGER32 slot = dk_level_file(level);
  if (!slot_ok(slot)) {
    refuse2(echo, "# !! Error : No valid design Sheet available ");
    return 0;
  }
  // The level commands act only on the sheet being shown. After a three-word VIEw SHEet the
  // context holds the auxiliary slot; while that differs from the current level's slot, the
  // command is refused here.
  if (slot != tm_vext.file_id_context) {
    refuse2(echo, not_context);
    return 0;
  }
  return static_cast<tm_file_index_t>(slot);
}

// The text is counted by its len field, so it is copied by length and not up to a terminator. A
// negative length gives an empty string instead of a huge size_t.
std::string value_text(const tm_object_property_rec_t* p) {
  return std::string(p->nvalue.char_, static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
}
std::string name_text(const tm_object_property_rec_t* p) {
  return std::string(p->name.char_, static_cast<size_t>(p->name.len < 0 ? 0 : p->name.len));
}

// The properties named `name` (case ignored) of a family, live ones only.
template <typename F>
void each_named(tm_file_index_t f, INTEGER16 fam, const char* name, F fn) {
  // Every index followed below must lie in 1..id_max, so a family of 0 or out of range simply
  // yields no calls. The callback returns true to go on and false to stop the walk.
  const INTEGER16 id_max = tm_header_id_max(f, status);
  if (fam < 1 || fam > id_max) return;
  // The children form a chain through their following field. Any index outside 1..id_max ends it.
  for (INTEGER16 c = tm_object_at(f, fam, status)->child1; c >= 1 && c <= id_max;
       c = tm_object_at(f, c, status)->following) {
    tm_object_gene_rec_t* g = tm_object_at(f, c, status);
    // The type must be tested before the cast below, since the chain may hold objects other than
    // properties.
    if (tm_gene_deleted(g) || g->object_type != tm_type_property_2d) continue;
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
    if (fu_same_blind(name_text(p), name)) {
      if (!fn(p)) return;
    }
  }
}

// The INST value of an instance's body property family: the last of several
// wins, empty when there is none.
std::string inst_name(tm_file_index_t f, INTEGER16 inst) {
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
  std::string v;
  // Returning true keeps the walk going, so each later INST overwrites the one before. With INST
  // values A then B the result is B.
  each_named(f, bpf, "INST", [&](tm_object_property_rec_t* p) {
    v = value_text(p);
    return true;
  });
  return v;
}

// The symbol of a live instance when it is valid and not deleted, else 0.
INTEGER16 live_symbol(tm_file_index_t f, INTEGER16 inst) {
  const INTEGER16 id_max = tm_header_id_max(f, status);
  const INTEGER16 s =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
  // The range test comes first because the deleted test needs a valid object index.
  if (s < 1 || s > id_max || tm_object_deleted(f, s, status)) return 0;
  return s;
}

// A count of 2 stands for "more than one", as the search goes no further. The instance and name
// are those of the first match, whatever the count.
struct Found {
  int count = 0;
  INTEGER16 inst = 0;
  std::string name;
};

// Two words: the selected live instances with a live symbol (the walk stops
// at the second). Three words: those whose INST value is the word.
Found find_instance(tm_file_index_t f, INTEGER16 n, const tm_string_record_t* kw) {
  Found r;
  const INTEGER16 id_max = tm_header_id_max(f, status);
  INTEGER16 fam = 0, inst = 0;
  // The count is part of the loop condition, so a second match ends the search for both forms of
  // the command.
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst >= 1 && inst <= id_max && r.count < 2;
       kv_inq_next_inst_id(f, &inst, status)) {
    if (tm_object_deleted(f, inst, status) || live_symbol(f, inst) == 0) continue;
    if (n == 2) {
      bool selected = false;
      tm_inq_object_selected(f, inst, &selected, status);
      if (!selected) continue;
      if (++r.count == 1) {
        r.inst = inst;
        r.name = inst_name(f, inst);
      }
    } else {
      INTEGER16 bpf = 0, pinfam = 0;
      kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
      std::optional<std::string> match;
      each_named(f, bpf, "INST", [&](tm_object_property_rec_t* p) {
        // Any of the instance's INST values may match, and the walk stops at the first that does.
        // The name kept is the sheet's own spelling, not the typed one, since the comparison
        // ignores case.
        if (fu_same_blind(value_text(p), word(kw[2]))) match = value_text(p);
        return !match;
      });
      if (!match) continue;
      if (++r.count == 1) {
        r.inst = inst;
        r.name = *match;
      }
    }
  }
  return r;
}

// An instance whose symbol cannot be used: the debug-log lines, then the
// program ends with fatal status 19.
[[noreturn]] void inconsistent(tm_file_index_t f, INTEGER16 inst, const char* who) {
  const INTEGER16 s =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
  const auto* sr = reinterpret_cast<const tm_object_symbol_rec_t*>(tm_object_at(f, s, status));
  tm_debug(" %s    : symbol_id : %d\n", who, s);
  tm_debug(" %s  :invalid : file path  : \"%.*s\"\n", who, sr->path.len, sr->path.char_);
  // This call must not return, because the function is declared noreturn and its callers carry on
  // as if the path were good.
  tm_set_status(tm_code_file_data_invalid, status);
}

// The directory of an instance's symbol (first word of its path); a path
// that does not split is an inconsistent sheet.
tm_string_record_t symbol_dir(tm_file_index_t f, INTEGER16 inst, const char* who) {
  // The symbol index is used without a check, so the caller must already have established that it
  // is in range and not deleted. The instance searches in this file do so before they report a
  // match.
  const INTEGER16 s =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
  const auto* sr = reinterpret_cast<const tm_object_symbol_rec_t*>(tm_object_at(f, s, status));
  std::string p = word(sr->path);
  // Whatever follows the first blank or comma is dropped before the split: "lib/gate a,b" becomes
  // "lib/gate". The type and version that the split also yields are not used.
  const size_t cut = p.find_first_of(" ,");
  if (cut != std::string::npos) p.resize(cut);
  tm_string_record_t path = rec(p), dir{}, ftype{};
  INTEGER16 version = 0;
  bool bad = false;
  tm_get_path_n0version(&path, &dir, &ftype, &version, &bad);
  if (bad) inconsistent(f, inst, who);
  return dir;
}

// The instance's box widened on every side.
void instance_box(tm_file_index_t f, INTEGER16 inst, INTEGER32 margin, tm_pointreal_t* a,
                  tm_pointreal_t* b) {
  // Bounds are relative to the origin. With origin.x 50000, xmin -2000, xmax 3000 and margin
  // 10000, the box runs in x from 38000 to 63000.
  tm_object_gene_rec_t* g = tm_object_at(f, inst, status);
  *a = {g->origin.x + g->bounds.xmin - margin, g->origin.y + g->bounds.ymin - margin};
  *b = {g->origin.x + g->bounds.xmax + margin, g->origin.y + g->bounds.ymax + margin};
}

// Draws the area, then records its two corners and raises the flag in dk_ext, so the chosen frame
// outlives the command.
void zoom_to(tm_file_index_t f, tm_pointreal_t a, tm_pointreal_t b) {
  dk_display_picture_area(f, a.x, a.y, b.x, b.y);
  dk_ext.disp_pic_area = true;
  dk_ext.pt_pic_area1 = a;
  dk_ext.pt_pic_area2 = b;
}

}  // namespace

// Two words open the design sheet of dk_ext.dir_path as level 1 and restart the simulation path.
// Three words show the named sheet in the auxiliary slot and leave the levels and the path as they
// were.
void dk_view_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3) return refuse2(quoted("# VIEw SHEet ", n, kw), nb_par_invalid);
  tm_string_record_t dir = dk_ext.dir_path;
  // The search path is put in front only once it has been set and the name does not start with a
  // slash. With search path /lib, "gate" becomes "/lib/gate" while "/x/gate" is used as typed.
  if (n == 3)
    dir = dk_ext.search_done && kw[2].char_[0] != '/'
              ? rec(word(dk_ext.search_path) + "/" + word(kw[2]))
              : kw[2];
  const std::string not_found = "# !! Error : Sheet not found ? : \"" + word(dir) + "\" ";
  tm_file_index_t slot = 0;
  if (n == 2) {
    // Level 1's present slot is offered for reuse, so repeating the command reloads into it
    // instead of taking another.
    slot = dk_level_file(1);
    if (!load_sheet(dir, &slot)) {
      dk_ext.view_sheet_done = false;
      // With both levels at 0, level_slot refuses DOWn, UP, INStance, NET and PIN until a design
      // sheet has been opened again.
      dk_ext.file_level_cur = dk_ext.file_level_max = 0;
      return refuse2(quoted("# VIEw SHEet ", n, kw), not_found);
    }
    dk_ext.arrayof_file[0].file_index = slot;
    dk_ext.file_level_cur = dk_ext.file_level_max = 1;
    // The simulation path starts and ends with a slash. VIEw DOWn relies on this when it appends a
    // name and a slash.
    dk_ext.cur_sim_path = rec("/");
  } else {
    slot = static_cast<tm_file_index_t>(tm_vext.file_id_views);
    if (!load_sheet(dir, &slot)) {
      // Only the auxiliary flag is cleared. The slot in file_id_views and the design levels stay
      // as they were.
      dk_ext.view_sheetaux_done = false;
      return refuse2(quoted("# VIEw SHEet ", n, kw), not_found);
    }
    tm_vext.file_id_views = slot;
  }
  // The sheet was read but has no primary object to show. Its slot is already recorded, so the
  // next attempt reuses it, and file_id_context is left unchanged.
  if (primary_of(slot) <= 0) {
    (n == 2 ? dk_ext.view_sheet_done : dk_ext.view_sheetaux_done) = false;
    return refuse2(quoted("# VIEw SHEet  ", n, kw),
                   "# !! Error : No Sheet Available ? : \"" + word(dir) + "\" ");
  }
  // The page number is forced to 1, the context page, while the sheet is initialised and drawn,
  // then put back. A return added between here and the restore would leave the wrong page set.
  const INTEGER32 page = tm_vext.numpage;
  tm_vext.numpage = 1;
  fu_post_init_file_Index_cmd(slot);
  (n == 2 ? dk_ext.view_sheet_done : dk_ext.view_sheetaux_done) = true;
  tm_vext.file_id_context = slot;
  dk_display_picture_all(slot);
  show(words(" VIEw SHEet ", n, kw));
  tm_vext.numpage = page;
}

// Descends into the sheet behind one instance's symbol. The current level, the context and the
// simulation path change only after the new sheet has loaded and shown a primary object, so a
// refusal leaves the user where they were.
void dk_view_down_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = quoted("# VIEw DOWn ", n, kw);
  if (n != 2 && n != 3) return refuse2(echo, nb_par_invalid);
  const tm_file_index_t f =
      level_slot(echo, "# !! Error : No valid design Sheet to view down in Context ");
  if (f == 0) return;
  const Found found = find_instance(f, n, kw);
  // Several matches are refused even when they come from the selection, since a descent needs one
  // definite instance. VIEw INStance is more lenient and takes the first.
  if (found.count != 1)
    return refuse2(echo, n == 2 ? "# !! Error : No Instance (OR More Than 1) Found selected "
                                : "# !! Error : No Instance(or more than 1) with \"INST\" ");
  const tm_string_record_t dir = symbol_dir(f, found.inst, "VIEW_DOWN_CMD");
  const INTEGER16 level = static_cast<INTEGER16>(dk_ext.file_level_cur + 1);
  // Must come before arrayof_file is indexed with level - 1 below.
  if (level > dk_max_file_level) {
    tm_debug("!! ERROR : VIEW_DOWN_CMD : level too big : %d\n", level);
    return refuse2(echo, "# !! Error : Too many sheet levels ? : ");
  }
  // From "/" an instance U1 gives "/U1/", and U7 below it gives "/U1/U7/".
  const std::string path = word(dk_ext.cur_sim_path) + found.name + "/";
  // The length is tested before anything is loaded, so a path that would not fit in a string
  // record stops the descent without touching a slot.
  if (path.size() >= static_cast<size_t>(tm_string_max_len)) {
    tm_debug("!! ERROR : VIEW_DOWN_CMD : simulation path too long : %d\n",
             static_cast<int>(path.size()));
    return refuse2(echo, "# !! Error : Too many sheet levels ? : ");
  }
  dk_file_record_t& lv = dk_ext.arrayof_file[level - 1];
  // A level visited before still has its slot, which is reloaded with the new sheet. A slot
  // outside 1..32 makes the load take a new one.
  tm_file_index_t slot = lv.file_index;
  const bool had_slot = slot_ok(slot);
  const bool loaded = load_sheet(dir, &slot);
  // The level keeps a slot it has just taken whatever follows, so that a
  // refused descent does not take a new slot each time.
  lv.file_index = slot;
  if (!loaded) {
    show(echo);
    show("# !! Error : Sheet not found ? : ");
    return show("# !! \"" + word(dir) + "\" ");
  }
  (void)had_slot;
  if (primary_of(slot) <= 0) {
    show(quoted("# VIEw DOWn  ", n, kw));
    show("# !! Error : No Sheet Available ? : ");
    return show("# !! : \"" + word(dir) + "\" ");
  }
  dk_ext.file_level_cur = level;
  // The maximum only grows here. Going up leaves it alone, so it can exceed the current level;
  // VIEw SHEet sets it back to 1.
  if (dk_ext.file_level_max < level) dk_ext.file_level_max = level;
  tm_vext.file_id_context = slot;
  fu_post_init_file_Index_cmd(slot);
  dk_display_picture_all(slot);
  dk_ext.cur_sim_path = rec(path);
  show(" VIEw DOWn  " + found.name + " ");
}

// Shows the sheet one level higher from the slot it still holds, without reloading it, and
// shortens the simulation path by one name.
void dk_view_up_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = quoted("# VIEw UP ", n, kw);
  if (n != 2) return refuse2(echo, nb_par_invalid);
  if (level_slot(echo, "# !! Error : No valid design Sheet to view up in Context ") == 0) return;
  const INTEGER16 level = dk_ext.file_level_cur;
  if (level == 1) return refuse2(echo, "# !! Error : impossible to VIEw UP ( already at TOP ) ");
  // The current level can never exceed the maximum if the levels are consistent, so this ends the
  // program as an internal error instead of refusing the command.
  if (dk_ext.file_level_max < level) {
    tm_debug(" VIEW_UP_CMD  : level max INVALID : %d  %d\n", dk_ext.file_level_max, level);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  const INTEGER32 parent = dk_level_file(static_cast<INTEGER16>(level - 1));
  if (!slot_ok(parent))
    return refuse2(echo, "# !! Error : No VIEw UP valid design Sheet available ");
  // The level left behind keeps its entry in arrayof_file, so a later VIEw DOWn can reuse that
  // slot.
  dk_ext.file_level_cur = static_cast<INTEGER16>(level - 1);
  tm_vext.file_id_context = parent;
  fu_post_init_file_Index_cmd(parent);
  dk_display_picture_all(static_cast<uint8_t>(parent));
  std::string path = word(dk_ext.cur_sim_path);
  // The search starts before the closing slash to find the one in front of the last name:
  // "/U1/U7/" has 7 characters, the slash at index 3 is found and "/U1/" remains. The size test
  // keeps size() - 2 from wrapping round on a shorter path.
  const size_t cut = path.size() >= 2 ? path.rfind('/', path.size() - 2) : std::string::npos;
  path = cut == std::string::npos ? "/" : path.substr(0, cut + 1);
  dk_ext.cur_sim_path = rec(path);
  show(" VIEw UP  " + std::string(" "));
}

// Frames one instance of the current sheet and selects it. The level and the simulation path do
// not change.
void dk_view_instance_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = quoted("# VIEw INStance ", n, kw);
  const char* remark = "# !! remark : property \"INST\" should be NOFIXED ";
  if (n != 2 && n != 3) return refuse2(echo, nb_par_invalid);
  const tm_file_index_t f =
      level_slot(echo, "# !! Error : No valid design Sheet to view down in Context ");
  if (f == 0) return;
  const Found found = find_instance(f, n, kw);
  if (n == 2 && found.count == 0) {
    refuse2(echo, "# !! Error : No Instance Found selected ");
    return show(remark);
  }
  if (n == 3 && found.count != 1) {
    refuse2(echo, "# !! Error : No Instance(or more than 1) with \"INST\" ");
    return show(remark);
  }
  // Only the two-word form gets here with more than one match. It warns and goes on with the first
  // instance found.
  if (found.count > 1) {
    refuse2(echo, "# !! Warning : more than 1 Instance Found selected ");
    show(remark);
  }
  // The directory is not needed. The call is kept for its check, which ends the program on a path
  // that does not split, before anything is selected or framed.
  symbol_dir(f, found.inst, "VIEW_INSTANCE_CMD");
  tm_pointreal_t a{}, b{};
  instance_box(f, found.inst, 10000, &a, &b);
  tm_set_object_selected(f, found.inst, true, status);
  zoom_to(f, a, b);
  show(" VIEw INStance  " + found.name + " ");
}

namespace {

// The usable end of a net: the first live segment's vertex1 when it is a
// live object, else its vertex2; 0 when no segment has one.
INTEGER16 usable_end(tm_file_index_t f, INTEGER16 net) {
  const INTEGER16 id_max = tm_header_id_max(f, status);
  auto live = [&](INTEGER16 id) {
    return id >= 1 && id <= id_max && !tm_object_deleted(f, id, status);
  };
  INTEGER16 seg = 0;
  for (tm_inq_first_net_segment_id(f, net, &seg, status); seg >= 1 && seg <= id_max;
       tm_inq_next_net_segment_id(f, &seg, status)) {
    // Deleted segments are passed over, and a segment with neither end live lets the search move
    // on to the next one.
    if (tm_object_deleted(f, seg, status)) continue;
    const auto* s = reinterpret_cast<const tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
    if (live(s->vertex1)) return s->vertex1;
    if (live(s->vertex2)) return s->vertex2;
  }
  return 0;
}

// The first live NET property names the net. Without one the name is made from the index, so net
// 57 is "N_57", and VIEw NET can find it under that name.
std::string net_name(tm_file_index_t f, INTEGER16 net) {
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(f, net, &graphics, &propfam, status);
  std::optional<std::string> v;
  each_named(f, propfam, "NET", [&](tm_object_property_rec_t* p) {
    v = value_text(p);
    return false;
  });
  return v ? *v : "N_" + std::to_string(net);
}

// The net of an instance's first pin when it has a usable end.
INTEGER16 first_pin_net(tm_file_index_t f, INTEGER16 inst, INTEGER16* ppf_out) {
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
  *ppf_out = ppf;
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // The pin property family must be in range before its net field is read. A missing first pin, a
  // net out of range and a net without a usable end all give 0.
  if (ppf < 1 || ppf > id_max) return 0;
  const INTEGER16 net =
      reinterpret_cast<const tm_object_pinpropfam_rec_t*>(tm_object_at(f, ppf, status))->net;
  if (net < 1 || net > id_max || usable_end(f, net) == 0) return 0;
  return net;
}

}  // namespace

// Frames one end of a net. A typed name is looked for among the nets first, then among the global
// symbols, then among the ports; the first hit with a usable end wins.
void dk_view_net_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = quoted("# VIEw NET ", n, kw);
  if (n != 2 && n != 3) return refuse2(echo, nb_par_invalid);
  const tm_file_index_t f =
      level_slot(echo, "# !! Error : No valid design Sheet to view down in Context ");
  if (f == 0) return;
  const INTEGER16 id_max = tm_header_id_max(f, status);
  INTEGER16 net = 0, end = 0;
  std::string name;
  INTEGER16 fam = 0, id = 0;
  if (n == 2) {
    for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= id_max;
         kv_inq_next_net_id(f, &id, status)) {
      bool selected = false;
      tm_inq_object_selected(f, id, &selected, status);
      // A selected net that is deleted or has no usable end does not count, so it neither wins nor
      // causes the warning below.
      if (!selected || tm_object_deleted(f, id, status) || usable_end(f, id) == 0) continue;
      // A second valid net only causes the warning; the first one found is kept and framed.
      if (net != 0) {
        refuse2(echo, "# !! Warning : more than 1 NET Found selected ");
        break;
      }
      net = id;
    }
    if (net == 0) return refuse2(echo, "# !! Error : No valid NET Found selected ");
    name = net_name(f, net);
  } else {
    const std::string want = word(kw[2]);
    // The test on net ends the loop at the first match, so later nets with the same name are not
    // looked at.
    for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= id_max && net == 0;
         kv_inq_next_net_id(f, &id, status)) {
      if (!tm_object_deleted(f, id, status) && fu_same_blind(net_name(f, id), want) &&
          usable_end(f, id) != 0)
        net = id;
    }
    if (net != 0) name = net_name(f, net);
    // All instances are tried as globals before any is tried as a port, so a global wins over a
    // port of the same name wherever the two stand in the sheet. Neither pass runs when a net's
    // own name matched.
    for (int pass = 0; pass < 2 && net == 0; ++pass) {
      for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= id_max && net == 0;
           kv_inq_next_inst_id(f, &id, status)) {
        if (tm_object_deleted(f, id, status)) continue;
        const std::string cls = fu_prop_inst(f, id, "CLASS").value_or("");
        INTEGER16 ppf = 0;
        if (pass == 0) {
          if (!fu_same_blind(cls, "G")) continue;
          const std::optional<std::string> g = fu_prop_inst(f, id, "GLOBAL");
          if (!g || !fu_same_blind(*g, want)) continue;
          // When the first pin leads to no usable net, net stays 0 and the search continues with
          // the next instance.
          net = first_pin_net(f, id, &ppf);
          if (net != 0) name = *g;
        } else {
          // A port's CLASS is PORT followed by two or three more characters, in either case. CLASS
          // "PORT" alone is passed over.
          if ((cls.size() != 6 && cls.size() != 7) || !fu_same_blind(cls.substr(0, 4), "PORT"))
            continue;
          INTEGER16 pin = 0;
          kv_inq_inst_first_pin_id(f, id, &pin, &ppf, status);
          if (ppf < 1 || ppf > id_max) continue;
          // A NET value on the pin property family takes precedence. The pin's own NET is
          // consulted only when the family has none.
          std::optional<std::string> v = fu_prop_pinpropfam(f, ppf, "NET");
          if (!v && pin >= 1 && pin <= id_max) v = fu_prop_pin(f, pin, "NET");
          if (!v || !fu_same_blind(*v, want)) continue;
          net = first_pin_net(f, id, &ppf);
          if (net != 0) name = *v;
        }
      }
    }
    if (net == 0) return refuse2(echo, "# !! Error : No NET (or more than 1) found ");
  }
  // This cannot be 0, because each search above accepted a net only after finding a usable end.
  end = usable_end(f, net);
  // The end object is what gets selected, not the net itself.
  tm_set_object_selected(f, end, true, status);
  tm_object_gene_rec_t* g = tm_object_at(f, end, status);
  tm_pointreal_t pos = g->origin;
  // For a pin property family the position comes from the toolkit's absolute pin origin and
  // replaces the object's own origin, to which the bounds are then added.
  if (g->object_type == tm_type_pinpropfam) tm_pin_abs_origin(f, end, &pos, status);
  // The margin is twice that of an instance frame. With pos.x 100000 and bounds -500 to 500, the
  // area runs in x from 79500 to 120500.
  const tm_pointreal_t a{pos.x + g->bounds.xmin - 20000, pos.y + g->bounds.ymin - 20000};
  const tm_pointreal_t b{pos.x + g->bounds.xmax + 20000, pos.y + g->bounds.ymax + 20000};
  zoom_to(f, a, b);
  show(" VIEw NET  " + name + " ");
}

// Finds one pin and frames the whole instance that carries it. Two words use the selection; four
// give the instance and the pin. Three are refused, as a name alone would not say which instance
// is meant.
void dk_view_pin_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = quoted("# VIEw PIN ", n, kw);
  auto remarks = []() {
    show("# !! remark : property \"INST\" should be NOFIXED ");
    show("# !! remark : property \"PIN\" should be FIXED ");
  };
  // Prints the refusal and both remarks but does not leave the command. Callers that want to stop
  // must return.
  auto fail = [&](const char* line) {
    refuse2(echo, line);
    remarks();
  };
  if (n != 2 && n != 4) return fail(nb_par_invalid);
  const tm_file_index_t f =
      level_slot(echo, "# !! Error : No valid design Sheet to view down in Context ");
  if (f == 0) return remarks();
  const INTEGER16 id_max = tm_header_id_max(f, status);
  INTEGER16 inst_found = 0, ppf_found = 0;
  int count = 0;
  std::string name;
  INTEGER16 fam = 0, inst = 0;
  // The limit of 2 is in both loop conditions, so a second matching pin ends the inner and the
  // outer walk, whether it is on the same instance or another.
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst >= 1 && inst <= id_max && count < 2;
       kv_inq_next_inst_id(f, &inst, status)) {
    if (tm_object_deleted(f, inst, status)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    const INTEGER16 s =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    std::string iname;
    if (n == 4) {
      std::optional<std::string> v;
      each_named(f, bpf, "INST", [&](tm_object_property_rec_t* p) {
        v = value_text(p);
        return false;
      });
      // Only the first live INST value is compared here, whereas VIEw DOWn and VIEw INStance try
      // each of them. An instance whose symbol index is out of range is skipped.
      if (!v || !fu_same_blind(*v, word(kw[2])) || s < 1 || s > id_max) continue;
      // For an instance asked for by name a deleted symbol ends the program. The two-word form
      // merely skips such an instance.
      if (tm_object_deleted(f, s, status)) inconsistent(f, inst, "VIEW_PIN_CMD");
      iname = *v;
    } else if (live_symbol(f, inst) == 0) {
      continue;
    }
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
         pin >= 1 && ppf >= 1 && pin <= id_max && ppf <= id_max && count < 2;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (tm_object_deleted(f, ppf, status)) continue;
      if (n == 2) {
        bool selected = false;
        // Selection is read from the pin property family, while the PIN name in the other branch
        // is read from the pin's own properties. The walk therefore carries both indexes together.
        tm_inq_object_selected(f, ppf, &selected, status);
        if (!selected) continue;
      } else {
        std::optional<std::string> v;
        each_named(f, pin, "PIN", [&](tm_object_property_rec_t* p) {
          v = value_text(p);
          return false;
        });
        if (!v || !fu_same_blind(*v, word(kw[3]))) continue;
      }
      if (++count == 1) {
        inst_found = inst;
        ppf_found = ppf;
        name = iname;
      }
    }
  }
  // Several pins are refused when they were asked for by name, but accepted with a warning when
  // they come from the selection.
  if (count == 0 || (n == 4 && count > 1))
    return fail(n == 2 ? "# !! Error : No valid Pin Instance Found selected "
                       : "# !! Error : No Pin of Instance(or more than 1) found ");
  // No return here: after the warning the command continues with the first pin found.
  if (count > 1) fail("# !! Warning : more than 1 Pin of Instance Found selected ");
  // Called for its check on the symbol's path; the directory it returns is not used.
  symbol_dir(f, inst_found, "VIEW_PIN_CMD");
  tm_pointreal_t a{}, b{};
  instance_box(f, inst_found, 10000, &a, &b);
  // Selects the same kind of object that the two-word form tests, so this pin can be found again
  // through the selection.
  tm_set_object_selected(f, ppf_found, true, status);
  zoom_to(f, a, b);
  show(" VIEw PIN  " + name + " ");
}

// When true, CHEck SHEet skips its page test and runs whatever page is showing.
bool dk_check_sheet_any_page = false;

// Checks the sheet in the context slot, which may be a design level or the auxiliary sheet, since
// the current level is not consulted.
void dk_check_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# CHEck  SHEet  ", n, kw);
  if (n != 2 && n != 3) return refuse2(echo, "# !! Error : parameter number invalid ? ");
  // The slot must be known to lie in 1..32 before it is narrowed to uint8_t and used as slot - 1
  // in filear.
  if (!slot_ok(tm_vext.file_id_context))
    return refuse2(echo, "# !! Error :  No sheet available in context window ? ");
  if (!dk_check_sheet_any_page && tm_vext.numpage != 1)
    return refuse2(echo, "# !! Warning : Results Page ...  Please Switch to context window ? ");
  const uint8_t slot = static_cast<uint8_t>(tm_vext.file_id_context);
  fu_check_counts_t counts;
  // On false the sheet's path name with .ref added goes to the debug log, and the command ends
  // without updating the context drawing.
  if (!fu_check_sheet_file(n, kw, slot, &counts)) {
    const std::string last =
        " !! \"" + word(tm_vext.filear[slot - 1].file_pathname) + ".ref" + "\" ";
    tm_debug(" CHECK_SHEET : loc_str_list  : \"%.*s\" \n", static_cast<int>(last.size()),
             last.c_str());
    return;
  }
  dk_update_darea_context();
}
