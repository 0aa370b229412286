// The area walk shared by the sheet editor, the expand editor and the logic
// simulator: the objects of one kind that a rectangle meets are marked (or
// cleared) through their selected bits, which the undo log records, and the
// base point follows what was selected. Each program passes a record with
// its kind, its SMAsh state and the few ways its walk differs.
#pragma once

#include "tm_objects.h"

struct tm_area_walk_t {
  // "1" ALl, "2" INstance, "3" NEt, "4" VErtex, "5" FRame, "6" PRoperty,
  // "7" FIrst (the first object met ends the walk).
  char kind = '1';
  bool select = true;  // false clears the selected bits
  bool smash = false;  // SMAsh ON: parts are taken one by one
  // The debug line (with the symbol id) before the fatal status when an
  // instance names no valid symbol.
  const char* bad_symbol_line = " TM_SELECT_AREA  : symbol_id : %d\n";
  // Every kind walks the instances to check their symbol ids (NEt and FRame
  // then look at nothing else of them).
  bool symbols_checked_for_every_kind = false;
  // Selecting, the pick rectangle grows by twice the pin size on each side.
  bool widen_by_pin = false;
  // A smashed body marks the instance's property family before its children.
  bool smashed_body_family_first = false;
  // With FIrst, a smashed body ends the walk.
  bool smashed_body_first_stops = false;
  // The instance's and its pins' own properties are met and placed through
  // the instance's transform.
  bool own_props_through_instance = false;
  // Selecting through the instance's own properties marks the instance too.
  bool own_props_select_instance = false;
  // The symbol pin's properties are looked at only by the kinds that look at
  // drawings (not under PRoperty).
  bool pin_props_need_drawing = false;
  // Whole pins selected through properties give the base point from the pin
  // property family, not from the property met.
  bool pin_base_from_family = false;
  // A segment's second end is looked at only after a valid first end; an
  // invalid second end is logged.
  bool segment_ends_in_pairs = true;
  // Unselecting a vertex clears its net's own selected bit.
  bool vertex_unselect_clears_net = false;
  // With FIrst, unselecting a net's property ends the walk.
  bool net_props_unselect_first_stops = false;
  // Selecting a frame whole also marks its own children (drawing and
  // property family).
  bool frame_select_own_children = true;
  // Unselecting a frame through its properties leaves those properties
  // selected.
  bool frame_props_unselect_keeps_props = false;
};

// Walks the sheet in `file_index` over the rectangle between two corners
// given in any order. Answers whether anything was marked (or cleared).
bool tm_area_walk(const tm_area_walk_t* walk, tm_file_index_t file_index, tm_pointreal_t corner1,
                  tm_pointreal_t corner2);

// The running rule of the base point, for this walk and the selection
// commands by name: the first candidate of a command, rounded to the grid,
// becomes the base point; a later one replaces it when its x + y is smaller.
struct tm_base_candidates_t {
  bool any = false;
  void add(tm_pointreal_t p);
};
