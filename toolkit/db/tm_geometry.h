// Object geometry: absolute origins and bounds through instance transforms,
// arc angles under an instance, property text boxes, the integer arc tangent
// in 1/64 degree and the circle through three points.
#pragma once

#include "tm_objects.h"

// Angles in 1/64 degree.
constexpr INTEGER32 tm_quarter_turn = 5760;
constexpr INTEGER32 tm_half_turn = 11520;
constexpr INTEGER32 tm_full_turn = 23040;

// Coordinates computed in 64 bits: whether one fits the 32 bits of a design
// coordinate, and the nearest end of that range when it does not.
bool tm_fits32(int64_t v);
INTEGER32 tm_held32(int64_t v);

// An offset turned by an instance's rotation (0 to 3; any other value turns
// nothing) and flip, in 64 bits, so that every 32-bit offset turns exactly.
struct tm_point64_t {
  int64_t x, y;
};
tm_point64_t tm_turned64(tm_pointreal_t d, int rotate, bool fliph);

void tm_object_abs_origin_bounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                                 tm_pointreal_t* abs_origin, tm_boundsreal_t* abs_bounds,
                                 STATUS_T* status);
void tm_object_abs_origin(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                          tm_pointreal_t* abs_origin, STATUS_T* status);
// Whether the absolute origin and bounds of obj_id (seen through inst_id, 0
// for none) fit 32-bit coordinates, where tm_object_abs_origin_bounds
// would refuse them; bad ids and rotations are fatal as there.
bool tm_object_abs_fits(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                        STATUS_T* status);
void tm_object_abs_bounds(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t inst_origin,
                          tm_pointreal_t obj_origin, INTEGER16 rotate, bool fliph,
                          tm_pointreal_t* abs_origin, tm_boundsreal_t* abs_bounds,
                          STATUS_T* status);
void tm_arc_abs_difang(tm_file_index_t file_index, INTEGER16 inst_id, INTEGER32* angl1,
                       INTEGER32* angl2, STATUS_T* status);
void tm_pin_abs_origin(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                       tm_pointreal_t* pin_origin, STATUS_T* status);
void tm_property_compute_newbounds(tm_object_gene_rec_t* gene, tm_object_property_rec_t* property,
                                   STATUS_T* status);
INTEGER32 tm_atan(INTEGER32 dyin, INTEGER32 dxin);
void tm_circle_param(INTEGER32 dx2x1, INTEGER32 dy2y1, INTEGER32 dx3x1, INTEGER32 dy3y1,
                     INTEGER32* dxcx1, INTEGER32* dycy1, INTEGER32* rd, INTEGER32* angl1,
                     INTEGER32* angl2);
void tm_prim_bounds();

// The instance transform of an offset and the image of a relative box at an
// absolute origin, for rotate 0 to 3 and the mirror flag.
tm_pointreal_t tm_transform_point(tm_pointreal_t p, int rotate, bool fliph);
tm_boundsreal_t tm_transform_bounds(const tm_boundsreal_t& b, tm_pointreal_t origin, int rotate,
                                    bool fliph);
