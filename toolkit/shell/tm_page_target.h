// The page target: what the object drawers (tm_draw_objects.h) need of the
// page they draw on, and nothing more. Each user-interface flavour implements
// it once by defining tm_page_target: the Motif flavour for its EDIT and
// CONTEXT pages (backing pixmaps, drawn whole), the Xlib flavour for the
// viewport being drawn (the window's pixels, each line cut to the viewport's
// clip window). Both flavours draw their objects through the one set of
// drawers, which reach the page only through this record: every way in which
// the two flavours draw an object differently is one member here.
#pragma once

#include <X11/Xlib.h>

#include "tm_records.h"

// The drawers, as the page's entry check tells them apart.
enum class tm_page_drawer_t { prim, pin, net, probe, selvertex, pin_nocon, link };

// The marks a page shows, each at a size of its own.
enum class tm_page_mark_t {
  selvertex,  // the selected segment end: half height of the bow tie
  pin_nocon,  // the unconnected pin: half diagonal of the inner diamond
  probe,      // the probe label: any size above 0 shows it
};

struct tm_page_target_t {
  // ---- The page ----
  Display* (*display)();                    // none while the program has no display
  Drawable (*drawable)();                   // the current page's drawable, None when none
  GC (*gc)();                               // the graphics context the drawers set and use
  unsigned long (*pixel)(INTEGER32 color);  // colour index 0 black ... 7 white
  INTEGER32 (*background)();                // the colour index that erases
  // Design point and design length to pixels on the current page.
  void (*to_pixel)(const tm_pointreal_t* point, tm_point16_t* pixel, STATUS_T* status);
  void (*length_to_pixel)(INTEGER32 length, INTEGER16* pixels, STATUS_T* status);
  // pt plus the offset d turned by instance inst_id's rotation and flip.
  void (*through_instance)(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t pt,
                           tm_pointreal_t d, tm_pointreal_t* out, STATUS_T* status);
  // The current page's box in pixels; its corner shows the view's corner.
  const tm_boundsreal_t& (*pixel_bounds)();
  // The box a mark, a label or a grid dot must lie strictly inside: the
  // page's box (Motif), the viewport's clip window (Xlib).
  const tm_boundsreal_t& (*clip_bounds)();
  // The design space the page shows and its design units per pixel.
  const tm_boundsreal_t& (*view)();
  INTEGER32 (*view_scale)();

  // ---- What the page shows ----
  // The checks of the page a drawer makes first; false: nothing is drawn.
  // A page that cannot be drawn on ends the program (the fatal status).
  bool (*enter)(tm_page_drawer_t drawer, tm_file_index_t file_index, INTEGER16 id,
                STATUS_T* status);
  // A blocked page shows nothing.
  bool (*blocked)();
  // Whether an object's bounds, seen through instance inst_id, overlap the
  // view (a page drawn whole: always).
  bool (*in_view)(tm_file_index_t file_index, INTEGER16 id, INTEGER16 inst_id, STATUS_T* status);
  // The size of a mark on this page, 0 when the page shows none.
  int (*mark_size)(tm_page_mark_t mark);

  // ---- Clipping: false leaves the shape out ----
  // A line between pixels, cut to what is drawn of it.
  bool (*clip_line)(INTEGER32* x1, INTEGER32* y1, INTEGER32* x2, INTEGER32* y2);
  // A filled box, drawn whole or not at all.
  bool (*shows_box)(INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2);
  // A circle of radius r around (x, y), drawn whole or not at all.
  bool (*shows_circle)(INTEGER32 x, INTEGER32 y, INTEGER32 r);
  // An arc through three pixels, drawn whole or not at all.
  bool (*shows_arc)(tm_point16_t p1, tm_point16_t p2, tm_point16_t p3);

  // ---- Drawing ----
  // Line style 0..4 and colour on the context.
  void (*set_line)(INTEGER16 style, INTEGER32 color, STATUS_T* status);
  // A thin line between two pixels (the Motif flavour draws a point when
  // they coincide).
  void (*line)(int x1, int y1, int x2, int y2);
  // The arc of a circle of radius r around c, from angle a1 over `extent`
  // (1/64 degree).
  void (*arc)(tm_point16_t c, int r, INTEGER32 a1, INTEGER32 extent);
  // One connected pixel polyline.
  void (*polyline)(INTEGER16 n, const tm_point16_t* points, STATUS_T* status);
  // Stroke text at (x, y), height h pixels, direction dir.
  void (*text)(const tm_string_record_t* text, INTEGER32 len, INTEGER16 x, INTEGER16 y, INTEGER16 h,
               INTEGER16 dir, INTEGER32 color, INTEGER32 background, STATUS_T* status);

  // ---- Rules of the flavour ----
  // A thick line of w > 1 parallels starts w / 2 + line_shift pixels before
  // the line (a net segment's always w / 2 + 1).
  INTEGER32 line_shift;
  // A circle drawn selected checks its border style too.
  bool circle_style_when_selected;
  // A polyline of fewer than two points is left before its style is set.
  bool skip_short_polylines;
  // The drawers end with status success once they have drawn.
  bool ends_with_success;
};

// The flavour's page target (defined by the flavour a program links).
extern const tm_page_target_t tm_page_target;
