// Frames on the sheet: ADD FRAme builds a frame (its FREXP property and its
// inner and outer rectangles) over two corners; CHAnge FRAme DIMension gives
// every selected frame a new size, keeping its lower-left corner, frame by
// frame until one would leave the page.
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "objects.h"
#include "handlers.h"
#include "symbols.h"
#include "properties.h"

namespace {

using kv_objects::in_range;

tm_file_index_t edit_file() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_edit);
}

bool live(tm_file_index_t f, INTEGER16 id) {
  return in_range(f, id) && !tm_object_deleted(f, id, status);
}

// The smallest frame and its margins to the page edges.
constexpr INTEGER32 min_width = 20000;
constexpr INTEGER32 min_height = 15000;
constexpr INTEGER32 low_margin = 5000;
constexpr INTEGER32 high_margin = 10000;

tm_pointreal_t snapped(tm_pointreal_t p) {
  tm_pointreal_t s{0, 0};
  tm_round_snap(p, &s);
  return s;
}

bool in_page(tm_pointreal_t p) {
  bool ok = false;
  tm_check_point_inpage(edit_file(), p, &ok);
  return ok;
}

tm_pointreal_t page_size() {
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(edit_file(), &page, status);
  return page;
}

// Whether a frame from `lower` to `upper` keeps its margins to the page.
bool within_margins(tm_pointreal_t lower, tm_pointreal_t upper) {
  const tm_pointreal_t page = page_size();
  return lower.x >= low_margin && lower.y >= low_margin && upper.x <= page.x - high_margin &&
         upper.y <= page.y - high_margin;
}

// A history line: `head`, then each number written as a real with a blank.
void show_reals(const char* head, std::initializer_list<INTEGER32> values) {
  tm_string_record_t line = {};
  kv_append(&line, head);
  for (INTEGER32 v : values) kv_append_real(&line, v);
  tm_display_list(&line);
}

// A word read as a real, snapped to the grid; false when it does not read.
bool read_snapped(const tm_string_record_t& wx, const tm_string_record_t& wy, tm_pointreal_t* p) {
  tm_pointreal_t raw{0, 0};
  bool bx = false, by = false;
  tm_string_to_real(&wx, &raw.x, &bx);
  tm_string_to_real(&wy, &raw.y, &by);
  if (bx) raw.x = 0;
  if (by) raw.y = 0;
  *p = snapped(raw);
  return !bx && !by;
}

// Creates an object under what is open or being created and completes it.
template <typename Make>
INTEGER16 create(tm_file_index_t f, INTEGER16 type, tm_pointreal_t origin, Make make) {
  INTEGER16 id = 0, done = 0;
  tm_object_create(f, type, origin, &id, status);
  make(&done);
  return id;
}

// Builds the frame from p1 (lower left) to p2 (upper right) under the
// sheet's frame family; its FREXP property ends selected.
void build_frame(tm_file_index_t f, tm_pointreal_t p1, tm_pointreal_t p2) {
  const INTEGER32 w = p2.x - p1.x, h = p2.y - p1.y;
  const int8_t colour = 6;
  const int8_t fill = static_cast<int8_t>(tm_iext.viewport_back_color);
  tm_boundsreal_t box;
  INTEGER16 fam = 0, first = 0, type = 0;
  kv_inq_first_frame_id(f, &fam, &first, status);
  const KvBoxesBefore boxes(f, fam);
  tm_object_open(f, fam, &type, status);
  const INTEGER16 frame = create(f, tm_type_frame, p1, [](INTEGER16* d) { tm_frame(d, status); });
  const INTEGER16 propfam = create(f, tm_type_property_family, {0, 0},
                                   [](INTEGER16* d) { tm_property_family(d, status); });
  tm_string_record_t name, value;
  tm_copy_const("FREXP", &name);
  tm_copy_const("frexp", &value);
  const INTEGER16 prop = create(f, tm_type_property_2d, {0, 0}, [&](INTEGER16* d) {
    tm_property_2dreal(&name, &value, false, true, 0, kv_pext.cur_prop_height, colour,
                       {w / 2 - 12500, h + 7500}, d, &box, status);
  });
  tm_object_close(f, prop, status);
  tm_object_close(f, propfam, status);
  tm_set_object_selected(f, prop, true, status);
  const INTEGER16 graphics =
      create(f, tm_type_graphics, {0, 0}, [](INTEGER16* d) { tm_graphics(d, status); });
  const tm_pointreal_t in1{0, 0}, in2{w, h}, out1{-5000, -5000}, out2{w + 5000, h + 10000};
  const INTEGER16 inner = create(f, tm_type_rectangle_2d, in1, [&](INTEGER16* d) {
    tm_rectangle_2dreal(0, colour, &in1, &in2, false, fill, d, &box, status);
  });
  tm_object_close(f, inner, status);
  const INTEGER16 outer = create(f, tm_type_rectangle_2d, out1, [&](INTEGER16* d) {
    tm_rectangle_2dreal(0, colour, &out1, &out2, false, fill, d, &box, status);
  });
  tm_object_close(f, outer, status);
  tm_object_close(f, graphics, status);
  tm_object_close(f, frame, status);
  tm_object_close(f, fam, status);
  boxes.record();
}

// Every live frame of the edited sheet, in family order.
std::vector<INTEGER16> frames(tm_file_index_t f) {
  std::vector<INTEGER16> out;
  INTEGER16 fam = 0, frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(f, frame); kv_inq_next_frame_id(f, &frame, status))
    if (live(f, frame)) out.push_back(frame);
  return out;
}

}  // namespace

void kv_add_frame_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# ADD FRAme ";
  kv_pext.mark_rect_done = false;
  if (n != 2 && n != 6) {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show(nb_par_invalid);
    kv_update_current_page();
    return;
  }
  auto refuse = [](const char* message) {
    tm_interp_show(message);
    kv_update_darea_edit();
  };
  tm_pointreal_t p1{0, 0}, p2{0, 0};
  if (n == 2) {
    if (tm_vext.numpage != 0) {
      tm_interp_echo(head, n, kw, 2);
      return refuse("# !! Error : Cursor Should be in EDIT viewport ? ");
    }
    p1 = snapped(kv_pext.obj_ptr1);
    p2 = snapped(tm_vext.obj_pos);
    if (!in_page(p1)) {
      show_reals(head, {p1.x, p1.y});
      return refuse("# !! Error :  point (1) outside of page ? ");
    }
    if (!in_page(p2)) {
      show_reals(head, {p2.x, p2.y});
      return refuse("# !! Error :  point (2) outside of page ? ");
    }
  } else {
    if (!read_snapped(kw[2], kw[3], &p1) || !in_page(p1)) {
      show_reals(head, {p1.x, p1.y});
      return refuse("# !! Error :  point (1) invalid or outside of page ? ");
    }
    if (!read_snapped(kw[4], kw[5], &p2) || !in_page(p2)) {
      show_reals("# ADD FRAme  ", {p1.x, p1.y, p2.x, p2.y});
      return refuse("# !! Error :  point (2) invalid or outside of page ? ");
    }
  }
  // The step is opened before the margins are tested: a frame refused
  // there leaves it empty.
  tm_undo_define_new_step();
  if (p2.x < p1.x) std::swap(p1.x, p2.x);
  if (p2.y < p1.y) std::swap(p1.y, p2.y);
  if (p2.x - p1.x < min_width) p2.x = p1.x + min_width;
  if (p2.y - p1.y < min_height) p2.y = p1.y + min_height;
  if (!within_margins(p1, p2)) {
    show_reals(head, {p1.x, p1.y, p2.x, p2.y});
    return refuse("# !! Error : Frame part outside of Page");
  }
  show_reals(" ADD FRAme ", {p1.x, p1.y, p2.x, p2.y});
  build_frame(edit_file(), p1, p2);
  kv_update_current_page();
}

void kv_change_frame_dimension_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge FRAme DIMension ";
  kv_pext.mark_rect_done = false;
  if (n != 3 && n != 5) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const tm_file_index_t f = edit_file();
  const std::vector<INTEGER16> all = frames(f);
  if (all.empty()) {
    tm_interp_echo(head, n, kw, 3);
    tm_interp_show("# !! Error : No Frame Available ? ");
    return;
  }
  tm_pointreal_t d{0, 0};
  if (n == 3) {
    const tm_pointreal_t p1 = snapped(kv_pext.obj_ptr1), p2 = snapped(tm_vext.obj_pos);
    if (!in_page(p1)) {
      show_reals("# CHANGE FRAme DIMension : pt1 : ", {p1.x, p1.y});
      tm_interp_show("# !! Error :  point (1) outside of page ? ");
      kv_update_darea_edit();
      return;
    }
    if (!in_page(p2)) {
      show_reals("# CHANGE FRAme DIMension : pt2 :", {p2.x, p2.y});
      tm_interp_show("# !! Error :  point (2) outside of page ? ");
      kv_update_darea_edit();
      return;
    }
    d = {std::abs(p2.x - p1.x), std::abs(p2.y - p1.y)};
  } else {
    // A word that does not read counts as 0.
    read_snapped(kw[3], kw[4], &d);
    d = {std::abs(d.x), std::abs(d.y)};
  }
  if (d.x < min_width) d.x = min_width;
  if (d.y < min_height) d.y = min_height;

  // Frame by frame: a frame that would leave the page ends the command, the
  // frames changed before it staying changed (in the one undo step).
  tm_undo_define_new_step();
  bool changed = false;
  for (INTEGER16 frame : all) {
    bool selected = false;
    tm_inq_object_selected(f, frame, &selected, status);
    if (!selected) continue;
    const tm_pointreal_t o = tm_object_at(f, frame, status)->origin;
    const tm_pointreal_t c{o.x + d.x, o.y + d.y};
    const char* why = nullptr;
    if (!in_page(c))
      why = "# !! Error : point (2) outside of page ? ";
    else if (!within_margins(o, c))
      why = "# !! Error : Frame part outside of Page ";
    if (why != nullptr) {
      show_reals(head, {d.x, d.y});
      tm_interp_show(why);
      kv_update_darea_edit();
      return;
    }
    changed = true;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, frame, &graphics, &propfam, status);
    const INTEGER16 inner = in_range(f, graphics) ? tm_object_at(f, graphics, status)->child1 : 0;
    auto log_size = [&]() -> tm_undo_objet_rec_t* {
      tm_undo_put_object(f, frame, tm_undo_frame_size);
      return tm_vext.ptrto_undo_start != nullptr ? tm_vext.ptrto_undo_cur : nullptr;
    };
    if (in_range(f, inner) && tm_object_at(f, inner, status)->object_type == tm_type_rectangle_2d) {
      tm_object_rectangle_rec_t* r = nullptr;
      tm_rectangle_info_ptr(f, inner, &r, status);
      if (tm_undo_objet_rec_t* e = log_size()) {
        e->UU.U1.child1 = inner;
        e->UU.U1.old_point = r->pt2;
        e->UU.U1.new_point = d;
      }
      r->pt2 = d;
      r->gene.bounds.xmax = d.x;
      r->gene.bounds.ymax = d.y;
      const INTEGER16 outer = r->gene.following;
      if (in_range(f, outer) &&
          tm_object_at(f, outer, status)->object_type == tm_type_rectangle_2d) {
        tm_object_rectangle_rec_t* o = nullptr;
        tm_rectangle_info_ptr(f, outer, &o, status);
        // The outer rectangle has an element of its own, whose old corner
        // gives back its own margin on UNDO (ADD FRAme leaves 10000 above
        // the inner rectangle, the new size 5000).
        if (tm_undo_objet_rec_t* e = log_size()) {
          e->UU.U1.child2 = outer;
          e->UU.U1.old_point = {o->pt2.x - 10000, o->pt2.y - 10000};
          e->UU.U1.new_point = d;
        }
        o->pt2 = {d.x + 10000, d.y + 10000};
        o->gene.bounds.xmax = o->pt2.x;
        o->gene.bounds.ymax = o->pt2.y;
      }
    }
    // The boxes above the rectangles follow, for drawing, picking and the
    // page tests.
    kv_compute_set_new_frame_bounds(f, frame, status);
  }
  if (!changed) {
    show_reals(head, {d.x, d.y});
    tm_interp_show("# !! Warning : Nothing Valid Selected  ");
    kv_update_darea_edit();
    return;
  }
  show_reals(" CHAnge FRAme DIMension ", {d.x, d.y});
  kv_update_current_page();
}
