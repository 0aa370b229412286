// The vertex and segment bucket lists of file slot 1 and the iterators over
// the segments and properties of a net and the property lookup by name.
#pragma once

#include "tm_objects.h"

struct tm_object_vertexlist_rec_t {
  tm_object_vertex_rec_t* pvertex;
  tm_object_vertexlist_rec_t* pprevvert;  // the element filed before it
};

struct tm_object_segmentlist_rec_t {
  tm_object_segment_rec_t* psegment;
  tm_object_segmentlist_rec_t* pprevsegm;
};

// The bucket (column or row, 0 to 7) of coordinate c on a page of size p; a
// size of 0 or less gives 0. A page without a positive width and height files
// every point in bucket (0, 0).
int tm_bucket_of(INTEGER32 c, INTEGER32 p);

void tm_save_vertex_list(tm_file_index_t file_index, tm_object_vertex_rec_t* vertex,
                         STATUS_T* status);
void tm_save_segment_list(tm_file_index_t file_index, tm_object_segment_rec_t* segment,
                          STATUS_T* status);
void tm_init_vertex_segment_list(tm_file_index_t file_index, STATUS_T* status);

// Empties the 128 list heads. The elements of emptied lists are taken again
// by the next filings, so rebuilding the lists allocates nothing new.
void tm_empty_vertex_segment_list();

void tm_inq_first_net_segment_id(tm_file_index_t file_index, INTEGER16 net_id,
                                 INTEGER16* segment_id, STATUS_T* status);
void tm_inq_next_net_segment_id(tm_file_index_t file_index, INTEGER16* segment_id,
                                STATUS_T* status);
void tm_inq_first_net_property_id(tm_file_index_t file_index, INTEGER16 net_id,
                                  INTEGER16* property_id, STATUS_T* status);
void tm_inq_next_net_property_id(tm_file_index_t file_index, INTEGER16* property_id,
                                 STATUS_T* status);
void tm_find_property_name(tm_file_index_t file_index, INTEGER16 prop_fam_id,
                           const tm_string_record_t* prop_name, INTEGER16* prop_id,
                           bool* prop_found);

// Elements allocated so far for the vertex and the segment lists.
INTEGER32 tm_bucket_elements_allocated();
