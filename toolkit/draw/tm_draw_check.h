// The checks of a design read to be shown (the check hooks of
// tm_file_open_on_demand and tm_file_reopen_on_demand, and of
// tm_file_check_at_start for the design a program opens at start-up to work
// on): what the pages of both user-interface flavours, their drawers and
// the walks that lead to them need of its objects, whatever the view, so
// that a design that could not be drawn is refused where it is read instead
// of ending the program at a later drawing.
#pragma once

#include "tm_objects.h"

// A sheet read to be shown: its header names a grid (tm_file_check_sheet_grid)
// and a primary object ("its header names no primary object"); every
// object's box at its origin holds in 32 bits, and the grid,
// every frame, every instance seen through its symbol and every net can be
// drawn ("its objects do not have the shape the program needs"). A failure
// is said as "cannot use the design file" with the reason and takes the
// fatal status path (under the reading's trap: the reading is refused).
void tm_check_sheet_drawable(tm_file_index_t file_index);

// A sheet read to be shown and edited (the sheet editor's edit page): as
// tm_check_sheet_drawable, and its structure whole as the sheet editor's
// saves and checks ask it (kv_check_all_object, "its objects do not have
// the shape the program needs").
void tm_check_sheet_editable(tm_file_index_t file_index);

// A symbol read to be shown: its header names a primary object; every
// object's box at its origin holds in 32 bits, every object under the
// primary object can be drawn, and the components can be walked as the
// commands walk them (a file without a component family has none), each
// with its body, pins, symbols and frame ("its objects do not have the
// shape the program needs").
void tm_check_symbol_drawable(tm_file_index_t file_index);
