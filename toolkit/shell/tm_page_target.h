// The page target: what the object drawers need of the page they draw on (the
// display, the drawable and graphics context of the current page, colour
// indexes as pixels, design units as pixels, the page's pixel box) and
// nothing more. Each user-interface flavour implements it once for its pages
// (the Motif flavour for its EDIT and CONTEXT pages, the Xlib flavour for its
// viewports) by defining tm_page_target; the drawers reach the page only
// through it.
#pragma once

#include <X11/Xlib.h>

#include "tm_records.h"

struct tm_page_target_t {
  Display* (*display)();                    // none while the program has no display
  Drawable (*drawable)();                   // the current page's backing store, None when none
  GC (*gc)();                               // the graphics context the drawers set and use
  unsigned long (*pixel)(INTEGER32 color);  // colour index 0 black ... 7 white
  // Design point and design length to pixels on the current page.
  void (*to_pixel)(const tm_pointreal_t* point, tm_point16_t* pixel, STATUS_T* status);
  void (*length_to_pixel)(INTEGER32 length, INTEGER16* pixels, STATUS_T* status);
  // The current page's box in pixels: what lies outside it is not drawn.
  const tm_boundsreal_t& (*pixel_bounds)();
  // Width 0, solid, butt caps, mitre joins on the context.
  void (*thin_solid_line)();
};

// The flavour's page target (defined by the flavour a program links).
extern const tm_page_target_t tm_page_target;
