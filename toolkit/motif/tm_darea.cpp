// The page model of the drawing pages: conversions between design units and
// pixels of the current page, offsets turned by an instance, and the page
// pixmaps made again after a page changed size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <Xm/Xm.h>

#include "tm_motif_internal.h"
#include "tm_interp.h"
#include "tm_lookup.h"
#include "tm_picture.h"
#include "tm_status.h"

namespace {

void started(STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
}

INTEGER32 page_scale() {
  INTEGER32 s = tm_vext.curdarea_object_scale[tm_vext.numpage];
  return s >= 1 ? s : 1;
}

}  // namespace

// The guards shared by the conversions and the segment drawing. Each returns
// true when the operation may go on and prints its warning lines on standard
// output. A file must be open at all...
bool tm_darea_page_guard(const char* op) {
  if (tm_vext.num_file_open <= 0) {
    printf("Debug : WARNING : %s :  num_file_open=%d\n", op, tm_vext.num_file_open);
    return false;
  }
  return true;
}

// ...and the current page must show one (`silent_edit`: page 0 without a
// file returns without a line); `need_cur_file`: a file is being drawn.
bool tm_darea_page_shows_file(const char* op, bool silent_edit, bool need_cur_file, STATUS_T* st) {
  const INTEGER32 p = tm_vext.numpage;
  if (p == 0) {
    if (tm_vext.file_id_edit <= 0) {
      if (!silent_edit)
        printf("Debug : WARNING : %s :  file_id_edit =%d\n", op, tm_vext.file_id_edit);
      return false;
    }
  } else if (p == 1) {
    if (tm_vext.file_id_context <= 0) {
      printf("Debug : WARNING : %s :   file_id_context=%d\n", op, tm_vext.file_id_context);
      return false;
    }
  } else {
    printf("Debug : ERROR : %s :  INVALID numpage=%d\n", op, p);
    fflush(stdout);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  if (need_cur_file && tm_vext.cur_file <= 0) return false;
  return true;
}

void tm_darea_pt_real_to_pixel(const tm_pointreal_t* pobj_in, tm_point16_t* ppix, STATUS_T* st) {
  static constexpr const char* op = "tm_darea_pt_real_to_pixel";
  started(st);
  *ppix = {0, 0};
  if (!tm_darea_page_guard(op)) return;
  if (!tm_darea_page_shows_file(op, false, true, st)) return;
  const INTEGER32 p = tm_vext.numpage;
  const INTEGER32 s = page_scale();
  const tm_boundsreal_t& win = tm_vext.curdarea_bounds_part[p];
  ppix->x = static_cast<INTEGER16>(
      tm_design_to_pixel(pobj_in->x, win.xmin, s, tm_vext.curdarea_pixel_bounds.xmin));
  ppix->y = static_cast<INTEGER16>(
      tm_design_to_pixel(pobj_in->y, win.ymin, s, tm_vext.curdarea_pixel_bounds.ymin));
}

void tm_darea_obj2d_to_pixel(INTEGER32 dim_r, INTEGER16* dim_i, STATUS_T* st) {
  static constexpr const char* op = "tm_darea_obj2d_to_pixel";
  started(st);
  if (!tm_darea_page_guard(op)) return;
  if (!tm_darea_page_shows_file(op, false, true, st)) return;
  int64_t d = std::llabs(static_cast<int64_t>(dim_r / page_scale()));
  if (d > tm_pixel_limit) d = tm_pixel_limit;
  *dim_i = static_cast<INTEGER16>(d);
}

void tm_darea_dim_pixel_to_obj2d(INTEGER16 dim_i, INTEGER32* dim_r, STATUS_T* st) {
  static constexpr const char* op = "tm_darea_dim_pixel_to_obj2d";
  started(st);
  if (!tm_darea_page_guard(op)) return;
  if (!tm_darea_page_shows_file(op, true, false, st)) return;
  const int64_t d = std::llabs(static_cast<int64_t>(dim_i) * page_scale());
  *dim_r = d > 1000000000 ? 1000000000 : static_cast<INTEGER32>(d);
}

void tm_darea_pixel_to_obj2d(const tm_point16_t* pixel_pos, tm_pointreal_t* obj_pos, STATUS_T* st) {
  static constexpr const char* op = "tm_darea_pixel_to_obj2d";
  started(st);
  if (!tm_darea_page_guard(op)) return;
  *obj_pos = {0, 0};
  if (!tm_darea_page_shows_file(op, true, false, st)) return;
  const INTEGER32 p = tm_vext.numpage;
  const INTEGER32 s = page_scale();
  const tm_boundsreal_t& win = tm_vext.curdarea_bounds_part[p];
  obj_pos->x = tm_pixel_to_design(pixel_pos->x, tm_vext.curdarea_pixel_bounds.xmin, s, win.xmin);
  obj_pos->y = tm_pixel_to_design(pixel_pos->y, tm_vext.curdarea_pixel_bounds.ymin, s, win.ymin);
}

void tm_darea_inq_pixel_min(tm_point16_t* pix_bounds, STATUS_T* st) {
  if (!tm_vext.init_done) tm_set_status(tm_ui_code_init_not_done, st);
  pix_bounds->x = static_cast<INTEGER16>(tm_vext.bitmap_size.xmin);
  pix_bounds->y = static_cast<INTEGER16>(tm_vext.bitmap_size.ymin);
}

namespace {

// The instance record named by inst_id, or none.
const tm_object_instance_rec_t* instance_of(tm_file_index_t file_index, INTEGER16 inst_id,
                                            STATUS_T* st) {
  if (inst_id <= 0) return nullptr;
  tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
  if (g->object_type != tm_type_instance) return nullptr;
  return reinterpret_cast<const tm_object_instance_rec_t*>(g);
}

}  // namespace

void tm_darea_dpt_obj2d_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t pt1,
                             tm_pointreal_t dpobj_in, tm_pointreal_t* pt2, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  *pt2 = {0, 0};
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_darea_dpt_obj2d_inst : inst_id : %12d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const tm_object_instance_rec_t* inst = instance_of(file_index, inst_id, st);
  tm_pointreal_t d = dpobj_in;
  if (inst != nullptr) {
    if (inst->rotate < 0 || inst->rotate > 3) {
      tm_debug(" tm_darea_dpt_obj2d_inst  ( instanced ) : inst.rotate invalid ?\n");
      tm_set_status(tm_ui_code_coordonate_conversion_overflow, st);
    }
    d = tm_turn_symbol_to_sheet(inst->rotate, inst->fliph, dpobj_in);
  }
  *pt2 = {pt1.x + d.x, pt1.y + d.y};
  st->all = tm_operation_ok;
}

void tm_find_init_segm_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t segment_t,
                            tm_pointreal_t* segment_s, STATUS_T* st) {
  *segment_s = {0, 0};
  if (tm_vext.num_file_open == 0 && !tm_vext.init_done) {
    tm_debug(" tm_find_init_segm_inst : num_file_open  : %d\n", tm_vext.num_file_open);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  if (file_index <= 0 || file_index > tm_vext.num_file_open) {
    tm_debug(" tm_find_init_segm_inst : file_index : %d\n", file_index);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_find_init_segm_inst : inst_id : %12d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const tm_object_instance_rec_t* inst = instance_of(file_index, inst_id, st);
  if (inst == nullptr) {
    *segment_s = segment_t;
  } else {
    if (inst->rotate < 0 || inst->rotate > 3) {
      tm_debug(" tm_find_init_segm_inst  ( instanced ) : inst.rotate invalid ?\n");
      tm_set_status(tm_ui_code_coordonate_conversion_overflow, st);
    }
    *segment_s = tm_turn_sheet_to_symbol(inst->rotate, inst->fliph, segment_t);
  }
  st->all = tm_operation_ok;
}

// What each page window shows, as far as the copies onto it tell: the
// pixmap last copied onto it whole and that copy's size, forgotten once
// anything may have been drawn into that pixmap.
namespace {

struct shown_t {
  Window window = 0;
  Pixmap pixmap = 0;
};
shown_t shown[2];

shown_t* shown_on(Window w) {
  for (shown_t& s : shown)
    if (s.window == w) return &s;
  return nullptr;
}

}  // namespace

void tm_darea_note_drawn(Pixmap pixmap) {
  for (shown_t& s : shown)
    if (s.pixmap == pixmap) s = {};
}

Drawable tm_darea_drawing_target() {
  const Drawable d = tm_cur_pixmap();
  if (d == None || tm_interp_before_drawing(static_cast<long>(d))) return d;
  // Covered by the owed whole redraw of the page: drawn where nobody looks.
  static Pixmap nowhere = None;
  if (nowhere == None && tm_vext.dpy != nullptr)
    nowhere = XCreatePixmap(tm_vext.dpy, tm_vext.root, 1, 1,
                            static_cast<unsigned>(DefaultDepth(tm_vext.dpy, tm_vext.scrid)));
  return nowhere;
}

void tm_darea_copy_page_in_view() {
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  if (tm_vext.dpy == nullptr || tm_vext.curdrawarea == nullptr ||
      tm_vext.curdrareapixmap == nullptr)
    return;
  tm_darea_copy_page(tm_vext.curdrawarea, *tm_vext.curdrareapixmap, 0, 0, true);
}

void tm_darea_forget_shown() {
  for (shown_t& s : shown) s = {};
}

void tm_darea_copy_page(Widget area, Pixmap pixmap, unsigned width, unsigned height,
                        bool unless_shown) {
  if (tm_vext.dpy == nullptr || area == nullptr || pixmap == 0) return;
  const Window w = XtWindow(area);
  if (w == 0) return;
  // (New pixmaps, as after a change of size, forget what the windows show.)
  shown_t* s = shown_on(w);
  if (unless_shown && s != nullptr && s->pixmap == pixmap) return;
  // A page owed while lines run one after another reaches its window once
  // it is drawn (tm_interp_draw_owed ends with the program's copy).
  if (tm_interp_page_owed(static_cast<long>(pixmap))) return;
  if (width == 0 || height == 0) {
    Dimension aw = 0, ah = 0;
    XtVaGetValues(area, XmNwidth, &aw, XmNheight, &ah, nullptr);
    if (width == 0) width = aw;
    if (height == 0) height = ah;
  }
  XCopyArea(tm_vext.dpy, pixmap, w, tm_vext.our_gc, 0, 0, width, height, 0, 0);
  if (unless_shown) XFlush(tm_vext.dpy);
  // A copy that is not a plain one (another function or plane mask left on
  // the context) does not make the window show the pixmap.
  const unsigned depth = static_cast<unsigned>(DefaultDepth(tm_vext.dpy, tm_vext.scrid));
  const unsigned long planes = depth >= 32 ? ~0ul : (1ul << depth) - 1;
  XGCValues v;
  const bool plain = XGetGCValues(tm_vext.dpy, tm_vext.our_gc, GCFunction | GCPlaneMask, &v) != 0 &&
                     v.function == GXcopy && (v.plane_mask & planes) == planes;
  if (s == nullptr) {
    for (shown_t& e : shown)
      if (e.window == 0) {
        s = &e;
        break;
      }
    if (s == nullptr) s = &shown[0];
  }
  *s = shown_t{w, plain ? pixmap : 0};
}

void tm_darea_select_pixmap(int page) {
  tm_vext.curdrawarea = tm_vext.drawarea[page];
  if (page == 0) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  } else if (tm_vext.file_id_context == tm_vext.file_id_edit) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[1];
  } else if (tm_vext.file_id_context == tm_vext.file_id_act) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[2];
  } else if (tm_vext.file_id_context == tm_vext.file_id_views) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[3];
  }
}

bool tm_darea_resize_pixmaps(int page) {
  Widget w = tm_vext.drawarea[page];
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  if (width == 0 || height == 0) return false;
  if (width == tm_vext.bitmap_size.xmax && height == tm_vext.bitmap_size.ymax) return true;
  const int depth = DefaultDepth(tm_vext.dpy, tm_vext.scrid);
  XSetForeground(tm_vext.dpy, tm_vext.our_gc, BlackPixel(tm_vext.dpy, tm_vext.scrid));
  tm_darea_forget_shown();
  for (Pixmap& pm : tm_vext.drareapixmap) {
    if (pm != 0) XFreePixmap(tm_vext.dpy, pm);
    pm = XCreatePixmap(tm_vext.dpy, tm_vext.root, width, height, static_cast<unsigned>(depth));
    XFillRectangle(tm_vext.dpy, pm, tm_vext.our_gc, 0, 0, width, height);
  }
  tm_darea_select_pixmap(page);
  tm_vext.curdarea_pixel_bounds = {0, 0, width, height};
  tm_vext.bitmap_size = {0, 0, width, height};
  // The new pixmaps are drawn by the expose of the page. A page that only
  // shrinks gets none from the server (nothing of it was uncovered), and
  // would stay black until a command drew it: ask for one.
  if (XtIsRealized(w)) XClearArea(tm_vext.dpy, XtWindow(w), 0, 0, 0, 0, True);
  return true;
}
