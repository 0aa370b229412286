// The sheet editor's state record `kv_pext`, shared by its engine, its
// command handlers and the view module of each user-interface flavour.
#pragma once

#include "tm_interp.h"

typedef tm_array_param_t kv_array_param_t;
typedef tm_array_keyword_t kv_array_keyword_t;

// The sheet editor's state, beside the toolkit's tm_vext and the shared
// interpreter state tm_iext.
struct kv_defref_var_rec_t {
  char prev_darea_id;
  char prev_viewport_id;  // Xlib flavour: the viewport whose border is highlighted
  tm_pointreal_t pick_aperture;
  bool save_to_do;     // the sheet is written as a new version at the end
  bool ghost_to_do;    // GHOst ON
  bool disp_pic_area;  // a picture area of the activated symbol is set
  tm_pointreal_t pt_pic_area1;
  tm_pointreal_t pt_pic_area2;
  tm_point16_t last_pixel_pos;
  tm_pointreal_t obj_ptr1;  // first marked corner
  tm_pointreal_t obj_ptr2;
  INTEGER16 nb_of_ext_arg;  // arguments after the start-up command file
  kv_array_param_t ext_arg;
  bool mark_rect_done;
  INTEGER16 owner_prop;  // 1 Body, 2 Pin, 3 Frame, 4 Net
  tm_pointreal_t object_cur_origin;
  bool smash_done;
  char cur_net_width;
  INTEGER32 cur_prop_height;
  bool view_sheet_done;
  bool search_done;
  tm_string_record_t search_path;
  tm_string_record_t act_file_path;
  tm_name_record_t act_prop_name;
  tm_value_record_t act_prop_value;
  bool act_prop_exist;
  INTEGER16 act_prop_type;
  INTEGER16 act_symb_id;
  bool act_symb_done;
  INTEGER16 nb_of_pt;
  tm_pointreal_t ptar1;
  tm_pointreal_t ptar2;
  bool net_start_done;
  bool net_continue_done;
  INTEGER16 cur_cont_net_id;
  kv_array_param_t top_var;
};

extern kv_defref_var_rec_t kv_pext;
