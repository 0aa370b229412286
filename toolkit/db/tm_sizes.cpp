// The record-size listing written to the debug log at start-up.
#include "tm_objects.h"

void tm_debug_size_record(const char* name, long size) {
  tm_debug(" %-32s: %ld    %d   \n", name, size, 0);
}

void tm_debug_size_scalar(const char* name, long size) {
  tm_debug("%-33s: %ld \n", name, size);
}

void tm_debug_test() {
  // The listing runs: the file header, the scalar types, the object header,
  // the point and the box, then the object records from tm_object_tag_rec_t
  // to tm_object_frame_rec_t.
  tm_debug_size_record("tm_file_gene_recf_t", static_cast<long>(sizeof(tm_file_gene_recf_t)));
  tm_debug_size_scalar("INTEGER16", static_cast<long>(sizeof(INTEGER16)));
  tm_debug_size_scalar("char", static_cast<long>(sizeof(char)));
  tm_debug_size_scalar("float", static_cast<long>(sizeof(float)));
  tm_debug_size_scalar("INTEGER32", static_cast<long>(sizeof(INTEGER32)));
  tm_debug_size_scalar("short", static_cast<long>(sizeof(short)));
  tm_debug_size_record("tm_object_gene_rec_t", static_cast<long>(sizeof(tm_object_gene_rec_t)));
  tm_debug_size_scalar("tm_pointreal_t", static_cast<long>(sizeof(tm_pointreal_t)));
  tm_debug_size_scalar("tm_boundsreal_t", static_cast<long>(sizeof(tm_boundsreal_t)));
  tm_debug_test_objects();
}
