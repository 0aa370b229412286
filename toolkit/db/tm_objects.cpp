// The design database in memory: records, the object index, lookups, header
// queries, creation with the open-object stack, the typed constructors of the
// tree objects, and the status bits with their child operations.
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>
// Builds with AddressSanitizer (g++ says so by a macro, clang by a feature)
// carry its leak checker.
#if defined(__SANITIZE_ADDRESS__)
#define TM_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has an #if of its own because a preprocessor without __has_feature could not
// parse the call, even behind a defined() on the same line.
#define TM_LEAK_CHECKED 1
#endif
#endif
#if defined(TM_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include "tm_strings.h"
#include "tm_objects.h"
#include "tm_undo.h"
#include "tm_lookup.h"

// Indexed by the object type number, 0 to 32, so the order must stay that of the type constants
// and of record_size below. A type inserted in one place only would shift the names against the
// records.
const tm_type_array_t type_array = {"nil",
                                    "main",
                                    "page",
                                    "component_family",
                                    "instance_family",
                                    "symbol_family",
                                    "net_family",
                                    "component",
                                    "instance",
                                    "symbol",
                                    "bodpropfam",
                                    "pinpropfam",
                                    "net",
                                    "vertex_family",
                                    "segment",
                                    "body",
                                    "pin_family",
                                    "tag_family",
                                    "frame_family",
                                    "frame",
                                    "pin",
                                    "graphics",
                                    "property_family",
                                    "tag",
                                    "vertex_2d",
                                    "arc3p_2d",
                                    "circle_2d",
                                    "grid_2d",
                                    "line_2d",
                                    "polyline5_2d",
                                    "polyline_2d",
                                    "rectangle_2d",
                                    "property_2d"};

// The stack of objects being built, one id for each level from 1 up. tm_object_create takes the
// father from the entry one level down. Closing an object does not clear its entry, so an id found
// here may belong to an object already closed, and only its status bits tell.
tm_current_family_array_t tm_curfamily{};

// Two parallel arrays that must have the same length, since both are indexed by id - 1 and only
// entry.size() is tested before they grow. The records are not owned: deleting the index leaves
// them where tm_alloc_forever put them.
struct tm_object_index_t {
  std::vector<tm_object_gene_rec_t*> entry;  // entry[k - 1]: the record of id k
  // Only a starting point for the sibling walk in tm_object_create, 0 when unknown.
  // tm_object_index_put does not keep it up to date, so it must be checked before use.
  std::vector<INTEGER16> last_child;         // last_child[k - 1]: newest child of id k
};

namespace {

// Bytes to allocate for each object type, in the order of type_array. A wrong row would give a
// record too little room for the fields its constructor writes. Row 0 is no object, and callers
// refuse type 0 before they index the table.
constexpr size_t record_size[tm_max_object_type + 1] = {
    0,
    sizeof(tm_object_main_rec_t),
    sizeof(tm_object_page_rec_t),
    sizeof(tm_object_component_family_rec_t),
    sizeof(tm_object_instance_family_rec_t),
    sizeof(tm_object_symbol_family_rec_t),
    sizeof(tm_object_net_family_rec_t),
    sizeof(tm_object_component_rec_t),
    sizeof(tm_object_instance_rec_t),
    sizeof(tm_object_symbol_rec_t),
    sizeof(tm_object_bodpropfam_rec_t),
    sizeof(tm_object_pinpropfam_rec_t),
    sizeof(tm_object_net_rec_t),
    sizeof(tm_object_vertex_family_rec_t),
    sizeof(tm_object_segment_rec_t),
    sizeof(tm_object_body_rec_t),
    sizeof(tm_object_pin_family_rec_t),
    sizeof(tm_object_tag_family_rec_t),
    sizeof(tm_object_frame_family_rec_t),
    sizeof(tm_object_frame_rec_t),
    sizeof(tm_object_pin_rec_t),
    sizeof(tm_object_graphics_rec_t),
    sizeof(tm_object_property_family_rec_t),
    sizeof(tm_object_tag_rec_t),
    sizeof(tm_object_vertex_rec_t),
    sizeof(tm_object_arc_rec_t),
    sizeof(tm_object_circle_rec_t),
    sizeof(tm_object_grid_rec_t),
    sizeof(tm_object_line_rec_t),
    sizeof(tm_object_polyline5_rec_t),
    sizeof(tm_object_polyline_rec_t),
    sizeof(tm_object_rectangle_rec_t),
    sizeof(tm_object_property_rec_t),
};

// Slot numbers start at 1, while filear starts at 0, hence the - 1 wherever the array is indexed.
// A usable slot may still lack a header, which tm_ptrto_gene_file_buf tests separately.
bool slot_usable(tm_file_index_t file_index) {
  return tm_vext.init_done && file_index >= 1 && file_index <= tm_vext.num_file_open;
}

// The slot's header, without the lookup's checks (callers have made them).
tm_file_gene_recf_t& header_of(tm_file_index_t file_index) {
  return tm_vext.filear[file_index - 1].start_buf_ptr->U1;
}

// The unchecked twin of tm_object_id_ptr: the slot must have a header and an index, and id must
// lie between 1 and object_id_max.
tm_object_gene_rec_t* record_of(tm_file_index_t file_index, INTEGER16 id) {
  return header_of(file_index).ptr_to_ar_objindex->entry[static_cast<size_t>(id - 1)];
}

// The version of a symbol's data path: the number after the last ".tm_" (the
// "t" and "m" in either case, as the path splitting of the files layer finds
// it) of its first word (the path proper; a component selector, a property
// name and value, may follow it after a blank). 0 when there is none.
INTEGER16 path_version(const tm_string_record_t& path) {
  // The stored length is held between 0 and tm_string_max_len, so that a damaged length cannot
  // lead the scan outside the character array.
  int end = path.len;
  if (end < 0) end = 0;
  if (end > tm_string_max_len) end = tm_string_max_len;
  // The first word ends at a blank or a comma. For "lib/and.tm_12 R.tm_5" only "lib/and.tm_12" is
  // searched, and the result is 12.
  int word_end = 0;
  while (word_end < end && path.char_[word_end] != ' ' && path.char_[word_end] != ',') ++word_end;
  // Each match overwrites the one before, so the last one in the word counts: "a.tm_3.tm_7" gives
  // 7. The bound i + 4 <= word_end keeps all four compared characters inside the word.
  int start = -1;
  for (int i = 0; i + 4 <= word_end; ++i) {
    const char* c = path.char_ + i;
    if (c[0] == '.' && (c[1] == 't' || c[1] == 'T') && (c[2] == 'm' || c[2] == 'M') && c[3] == '_')
      start = i + 4;
  }
  if (start < 0) return 0;
  // A suffix without digits, as in ".tm_x", leaves 0, the same answer as no suffix at all.
  INTEGER32 v = 0;
  for (int i = start; i < word_end && path.char_[i] >= '0' && path.char_[i] <= '9'; ++i) {
    v = v * 10 + (path.char_[i] - '0');
    // Held at the largest 16-bit value after each digit. The next step then reaches at most 32767
    // * 10 + 9 = 327679, so neither the 32-bit sum nor the final cast can overflow, however many
    // digits follow.
    if (v > 32767) v = 32767;
  }
  return static_cast<INTEGER16>(v);
}

}  // namespace

// Hands out the next piece of the current block and moves the cursor on. The zeroed content is
// part of the contract: tm_file_create_new leaves most header fields unset and counts on finding 0
// and null there. The memory must not be passed to free, since most pieces lie inside a block.
void* tm_alloc_forever(size_t size) {
  // Records are carved from large zeroed blocks that are never given back.
  // The blocks are huge-page aligned and marked for huge pages, so that a
  // sheet of 30000 objects takes a handful of page faults instead of
  // thousands.
  constexpr size_t block_size = size_t{2} << 20;
  // The cursor and the bytes left behind it, kept from call to call. Both start empty, so the
  // first small request maps a block.
  static char* block = nullptr;
  static size_t left = 0;
  // Sizes go up to a multiple of 8, so that the next piece starts aligned: 13 becomes (13 + 7) &
  // ~7 = 16, and 16 stays 16.
  size = (size + 7) & ~static_cast<size_t>(7);
  if (size > left) {
    // Memory that cannot be had is an allocation failure like any other:
    // the command that asked for it is refused, or the program tells it
    // and ends (toolkit/base/tm_memory.h).
    if (size > block_size / 4) {
      // A request above 512 KiB that does not fit gets an allocation of its own. The current block
      // and its remaining room stay in use for the smaller requests that follow.
      void* big = calloc(1, size);
      if (big == nullptr) throw std::bad_alloc();
      return big;
    }
    // Fresh anonymous memory is zero; twice the size leaves room to align.
    void* m =
        mmap(nullptr, 2 * block_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure by MAP_FAILED, which is not a null pointer.
    if (m == MAP_FAILED) throw std::bad_alloc();
    // Rounds up to the next 2 MiB boundary: a mapping at 0x301000 gives a block at 0x400000. At
    // most 2 MiB less one byte is skipped, so a whole block still fits in the 4 MiB mapped.
    const uintptr_t a = (reinterpret_cast<uintptr_t>(m) + block_size - 1) & ~(block_size - 1);
    block = reinterpret_cast<char*>(a);
    // Only a hint to the kernel. Its result is not looked at because the block works with ordinary
    // pages too.
    madvise(block, block_size, MADV_HUGEPAGE);
#if defined(TM_LEAK_CHECKED)
    // The leak checker does not look into mapped memory by itself: each
    // block is one of its roots, so that what the records point to (a
    // file's object index, ...) stays reachable as long as they live.
    __lsan_register_root_region(block, block_size);
#endif
    // Whatever was left of the previous block is given up here. As larger requests went to calloc
    // above, a new block has room for the request, and the subtraction below cannot wrap.
    left = block_size;
  }
  void* p = block;
  block += size;
  left -= size;
  return p;
}

// ---- Lookups ----

void tm_ptrto_gene_file_buf(tm_file_index_t file_index, tm_file_gene_rec_t** header, STATUS_T* st) {
  // No return follows the failed checks here and in the functions below: they count on
  // tm_set_status not coming back with an error code, as the next lines would otherwise use what
  // was just refused.
  if (!slot_usable(file_index)) {
    tm_debug(" ## error 1 in tm_ptrto_gene_file_buf \n");
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  // A slot number within the count can still have no header, as start_buf_ptr is set only once the
  // header has been made. That case has its own status code.
  tm_file_gene_rec_t* h = tm_vext.filear[file_index - 1].start_buf_ptr;
  if (h == nullptr) {
    tm_debug(" ## error 2 in tm_ptrto_gene_file_buf \n");
    tm_set_status(tm_code_file_index_invalid, st);
  }
  *header = h;
  // Success overwrites the caller's status, so an earlier value in st does not survive a lookup.
  st->all = tm_operation_ok;
}

// The slot of the latest tm_object_id_ptr call. It is set before the checks, so after a refused
// lookup it names the slot that was asked for.
tm_file_index_t tm_slot_in_use = 0;

// The checked way from an id to its record. An id must pass the fixed limits first and then the
// slot's own highest id, each with its own trace text, so that the trace shows which bound was
// broken. Deleted objects are found like others, since deletion is only a status bit.
void tm_object_id_ptr(tm_file_index_t file_index, INTEGER16 obj_id, tm_object_gene_rec_t** ptr,
                      STATUS_T* st) {
  tm_slot_in_use = file_index;
  if (!slot_usable(file_index)) {
    tm_debug(" ## error in tm_object_id_ptr : file_index : %d\n", file_index);
    tm_debug(" ## error in tm_object_id_ptr \n");
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  if (obj_id > tm_max_object_id) {
    tm_debug(" ## error in tm_object_id_ptr : file_index : %d\n", file_index);
    tm_debug(" ## error in tm_object_id_ptr : obj_id : %d\n", obj_id);
    tm_debug(" ## error in tm_object_id_ptr ( obj_id > tm_max_object_id )\n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (obj_id < 1) {
    tm_debug(" ## error in tm_object_id_ptr : file_index : %d\n", file_index);
    tm_debug(" ## error in tm_object_id_ptr : obj_id : %d\n", obj_id);
    tm_debug(" ## error in tm_object_id_ptr ( obj_id < 1 )\n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  // Index entries above object_id_max are spare room without a record, so the test is against the
  // highest id in use and not against the size of the index.
  if (obj_id > h->U1.object_id_max) {
    tm_debug(" ## error in tm_object_id_ptr : file_index : %d\n", file_index);
    tm_debug(" ## error in tm_object_id_ptr : obj_id : %d    %d\n", obj_id, h->U1.object_id_max);
    tm_debug(" ## error in tm_object_id_ptr ( obj_id > object_id_max )\n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  *ptr = h->U1.ptr_to_ar_objindex->entry[static_cast<size_t>(obj_id - 1)];
  st->all = tm_operation_ok;
}

// Defines one typed lookup for each record type. The cast works because every record starts with
// the general part that the index points to. The object's type is not compared with REC, so the
// caller must have looked at object_type before using the typed fields. The pointer is null until
// the checks have passed.
#define TM_DEFINE_ACCESSOR(NAME, REC)                                                \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, REC** ptr, STATUS_T* st) { \
    *ptr = nullptr;                                                                  \
    if (obj_id < 1 || obj_id > tm_max_object_id) {                                   \
      tm_debug(" ## error in tm_object_info_ptr ( obj_id invalid )\n");              \
      tm_set_status(tm_code_object_id_invalid, st);                                  \
    }                                                                                \
    tm_object_gene_rec_t* g;                                                         \
    tm_object_id_ptr(file_index, obj_id, &g, st);                                    \
    *ptr = reinterpret_cast<REC*>(g);                                                \
    st->all = tm_operation_ok;                                                       \
  }
TM_DEFINE_ACCESSOR(tm_main_info_ptr, tm_object_main_rec_t)
TM_DEFINE_ACCESSOR(tm_page_info_ptr, tm_object_page_rec_t)
TM_DEFINE_ACCESSOR(tm_component_family_info_ptr, tm_object_component_family_rec_t)
TM_DEFINE_ACCESSOR(tm_instance_family_info_ptr, tm_object_instance_family_rec_t)
TM_DEFINE_ACCESSOR(tm_symbol_family_info_ptr, tm_object_symbol_family_rec_t)
TM_DEFINE_ACCESSOR(tm_net_family_info_ptr, tm_object_net_family_rec_t)
TM_DEFINE_ACCESSOR(tm_component_info_ptr, tm_object_component_rec_t)
TM_DEFINE_ACCESSOR(tm_instance_info_ptr, tm_object_instance_rec_t)
TM_DEFINE_ACCESSOR(tm_symbol_info_ptr, tm_object_symbol_rec_t)
TM_DEFINE_ACCESSOR(tm_bodpropfam_info_ptr, tm_object_bodpropfam_rec_t)
TM_DEFINE_ACCESSOR(tm_pinpropfam_info_ptr, tm_object_pinpropfam_rec_t)
TM_DEFINE_ACCESSOR(tm_net_info_ptr, tm_object_net_rec_t)
TM_DEFINE_ACCESSOR(tm_vertex_family_info_ptr, tm_object_vertex_family_rec_t)
TM_DEFINE_ACCESSOR(tm_segment_info_ptr, tm_object_segment_rec_t)
TM_DEFINE_ACCESSOR(tm_body_info_ptr, tm_object_body_rec_t)
TM_DEFINE_ACCESSOR(tm_pin_family_info_ptr, tm_object_pin_family_rec_t)
TM_DEFINE_ACCESSOR(tm_tag_family_info_ptr, tm_object_tag_family_rec_t)
TM_DEFINE_ACCESSOR(tm_frame_family_info_ptr, tm_object_frame_family_rec_t)
TM_DEFINE_ACCESSOR(tm_frame_info_ptr, tm_object_frame_rec_t)
TM_DEFINE_ACCESSOR(tm_pin_info_ptr, tm_object_pin_rec_t)
TM_DEFINE_ACCESSOR(tm_graphics_info_ptr, tm_object_graphics_rec_t)
TM_DEFINE_ACCESSOR(tm_property_family_info_ptr, tm_object_property_family_rec_t)
TM_DEFINE_ACCESSOR(tm_tag_info_ptr, tm_object_tag_rec_t)
TM_DEFINE_ACCESSOR(tm_vertex_info_ptr, tm_object_vertex_rec_t)
TM_DEFINE_ACCESSOR(tm_arc_info_ptr, tm_object_arc_rec_t)
TM_DEFINE_ACCESSOR(tm_circle_info_ptr, tm_object_circle_rec_t)
TM_DEFINE_ACCESSOR(tm_grid_info_ptr, tm_object_grid_rec_t)
TM_DEFINE_ACCESSOR(tm_line_info_ptr, tm_object_line_rec_t)
TM_DEFINE_ACCESSOR(tm_polyline5_info_ptr, tm_object_polyline5_rec_t)
TM_DEFINE_ACCESSOR(tm_polyline_info_ptr, tm_object_polyline_rec_t)
TM_DEFINE_ACCESSOR(tm_rectangle_info_ptr, tm_object_rectangle_rec_t)
TM_DEFINE_ACCESSOR(tm_property_info_ptr, tm_object_property_rec_t)
#undef TM_DEFINE_ACCESSOR

void tm_object_family(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16* father,
                      INTEGER16* previous, INTEGER16* following, INTEGER16* child1, STATUS_T* st) {
  if (obj_id < 1 || obj_id > tm_max_object_id) {
    tm_debug(" ## error in tm_object_id_ptr ( obj_id invalid )\n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // The links come back as ids, with 0 for none: a first child has previous 0, a last child
  // following 0, a top-level object father 0 and an object without children child1 0.
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, obj_id, &g, st);
  *father = g->father;
  *previous = g->previous;
  *following = g->following;
  *child1 = g->child1;
}

// Defines one reader for each status bit. The result is false until the lookup has passed, and st
// is set by that lookup.
#define TM_DEFINE_QUERY(NAME, BIT)                                                      \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, bool* result, STATUS_T* st) { \
    *result = false;                                                                    \
    tm_object_gene_rec_t* g;                                                            \
    tm_object_id_ptr(file_index, obj_id, &g, st);                                       \
    *result = (g->status & (BIT)) != 0;                                                 \
  }
TM_DEFINE_QUERY(tm_inq_object_selected, tm_status_selected)
TM_DEFINE_QUERY(tm_inq_object_temporary, tm_status_temporary)
TM_DEFINE_QUERY(tm_inq_object_create, tm_status_create)
TM_DEFINE_QUERY(tm_inq_object_open, tm_status_open)
TM_DEFINE_QUERY(tm_inq_object_picked, tm_status_picked)
TM_DEFINE_QUERY(tm_inq_object_deleted, tm_status_deleted)
TM_DEFINE_QUERY(tm_inq_object_unvisible, tm_status_unvisible)
TM_DEFINE_QUERY(tm_inq_object_fixed, tm_status_fixed)
#undef TM_DEFINE_QUERY

void tm_update_father_bounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 father,
                             STATUS_T* st) {
  // The father's box becomes the child's box shifted by the child's origin. A child at (100, 200)
  // with bounds -10 to 10 both ways gives the father x 90 to 110 and y 190 to 210. The old box is
  // replaced, not widened, so after calls for several children the last one counts.
  if (obj_id < 1 || father < 1) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* child;
  tm_object_gene_rec_t* fath;
  tm_object_id_ptr(file_index, obj_id, &child, st);
  tm_object_id_ptr(file_index, father, &fath, st);
  fath->bounds.xmin = child->bounds.xmin + child->origin.x;
  fath->bounds.ymin = child->bounds.ymin + child->origin.y;
  fath->bounds.xmax = child->bounds.xmax + child->origin.x;
  fath->bounds.ymax = child->bounds.ymax + child->origin.y;
  st->all = tm_operation_ok;
}

void tm_object_inq_object_id_max(tm_file_index_t file_index, INTEGER16* obj_id_max, STATUS_T* st) {
  st->all = tm_operation_ok;
  tm_file_inq_max_object_id(file_index, obj_id_max, st);
}

void tm_file_inq_max_object_id(tm_file_index_t file_index, INTEGER16* obj_id_max, STATUS_T* st) {
  // Only the upper bound is tested here. A slot number below 1 is refused by
  // tm_ptrto_gene_file_buf, which asks slot_usable. The two functions for the primary object work
  // the same way.
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  *obj_id_max = h->U1.object_id_max;
}

void tm_file_inq_primary_object(tm_file_index_t file_index, INTEGER16* obj_id, STATUS_T* st) {
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  *obj_id = h->U1.primary_object;
}

// The object must already exist in the slot. Besides storing the id, the call makes the slot the
// current one, which decides where the next object may be created.
void tm_file_set_primary_object(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* st) {
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  tm_vext.cur_file = file_index;
  if (h->U1.object_id_max > tm_max_object_id) tm_set_status(tm_code_too_many_objects, st);
  if (obj_id < 1 || obj_id > h->U1.object_id_max) tm_set_status(tm_code_object_id_invalid, st);
  h->U1.primary_object = obj_id;
}

bool tm_inq_file_displayed(tm_file_index_t file_index) {
  tm_file_gene_rec_t* h;
  // Without a status parameter, the outcome of the lookup goes to the global status.
  // tm_inq_object_origin does the same.
  tm_ptrto_gene_file_buf(file_index, &h, status);
  return h->U1.displayed != 0;
}

// Gives the origin as the record stores it, with no instance transform applied.
// tm_object_abs_origin is the call for absolute coordinates.
void tm_inq_object_origin(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t* origin) {
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, status);
  if (obj_id > h->U1.object_id_max) tm_set_status(tm_code_object_id_invalid, status);
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, obj_id, &g, status);
  *origin = g->origin;
}

// The number of ids the index has room for, which may exceed the highest id in use. A bad slot, a
// missing header or a missing index gives 0 and not an error, so it can be asked at any stage of a
// slot's life.
INTEGER32 tm_object_index_capacity(tm_file_index_t file_index) {
  if (file_index < 1 || file_index > tm_vext.num_file_open) return 0;
  const tm_file_gene_rec_t* h = tm_vext.filear[file_index - 1].start_buf_ptr;
  if (h == nullptr || h->U1.ptr_to_ar_objindex == nullptr) return 0;
  return static_cast<INTEGER32>(h->U1.ptr_to_ar_objindex->entry.size());
}

// ---- Slots ----

void tm_file_create_new(const tm_string_record_t* pathname, tm_file_index_t file_index,
                        STATUS_T* st) {
  tm_check_string(pathname);
  if (!tm_vext.init_done) tm_set_status(1, st);
  // The caller must have counted the slot in num_file_open before this call, as a number above the
  // count is refused. The path serves only for the messages and is not stored in the slot.
  if (file_index > tm_vext.num_file_open || file_index > tm_max_file_slots) {
    tm_debug(" ## error in create file = '%.*s'\n", pathname->len, pathname->char_);
    printf(" !! error in create file = '%.*s'\n", pathname->len, pathname->char_);
    tm_set_status(tm_code_too_many_files, st);
  }
  if (file_index < 1) {
    tm_debug(" tm_file_create_new  \n");
    tm_set_status(tm_code_file_creat_invalid, st);
  }
  tm_file_io_rec_t& slot = tm_vext.filear[file_index - 1];
  slot.file_updated = false;
  slot.already_open_ok = false;
  // The header arrives zeroed, so object_id_max, the index pointer and the primary object start at
  // 0 or null, and the first tm_object_create makes id 1 and a new index. A header the slot had
  // before is replaced without being freed.
  auto* h = static_cast<tm_file_gene_rec_t*>(tm_alloc_forever(sizeof(tm_file_gene_rec_t)));
  h->U1.software_revision = 2.0f;
  tm_get_date(&h->U1.day, &h->U1.month, &h->U1.year, &h->U1.hour, &h->U1.minute);
  h->U1.fin = tm_header_fin;
  // Attached last, so that the slot never points to a header that is half filled.
  slot.start_buf_ptr = h;
  st->all = tm_operation_ok;
}

void tm_file_select(tm_file_index_t file_index, STATUS_T* st) {
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  // tm_object_create refuses any slot but the current one, and the typed constructors work on it
  // without being told, so a slot has to be selected before objects are built in it.
  tm_vext.cur_file = file_index;
  st->all = tm_operation_ok;
}

// ---- Creation and the open-object stack ----

void tm_round_snap(tm_pointreal_t obj_pos_s, tm_pointreal_t* obj_pos_t) {
  // Rounds the magnitude to the nearest multiple of 5000 and puts the sign back, so both signs
  // behave alike. An exact half goes towards zero: 7500 gives 5000, 7501 gives 10000 and -7501
  // gives -10000.
  auto snap = [](INTEGER32 v) {
    // In 64 bits, because the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t m = v < 0 ? -static_cast<int64_t>(v) : v;
    int64_t q = (m / 5000) * 5000;
    if (m - q > 2500) q += 5000;
    return static_cast<INTEGER32>(v >= 0 ? q : -q);
  };
  obj_pos_t->x = snap(obj_pos_s.x);
  obj_pos_t->y = snap(obj_pos_s.y);
}

// Makes the record for the next id, links it into the tree and leaves it as the open object with
// the create bit set. The typed constructor then fills the fields of its own type, children may be
// created while the bit stands, and tm_object_close ends it. The father is not a parameter: it is
// whatever object stands one level down on the stack.
void tm_object_create(tm_file_index_t file_index, INTEGER16 object_type, tm_pointreal_t origin,
                      INTEGER16* obj_id, STATUS_T* st) {
  if (!slot_usable(file_index)) tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (file_index != tm_vext.cur_file) tm_set_status(tm_code_file_id_invalid, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  tm_file_gene_recf_t& hd = h->U1;
  const INTEGER16 highest = hd.object_id_max;

  // The level goes up first, as it is also the new object's place on the stack. With nothing open
  // it becomes 1, and the object has no father. With a main at level 1 still being created, the
  // next object gets level 2 and tm_curfamily[1] as its father.
  const INTEGER16 level = ++tm_vext.cur_obj_level;
  // The stack holds levels 0 to 32; a deeper tree is refused.
  if (level < 1 || level > tm_max_obj_level) {
    tm_debug(" ## error in tm_create_obj ( level : %d )\n", level);
    tm_set_status(tm_code_invalid_level, st);
  }
  const INTEGER16 father = level > 1 ? tm_curfamily[level - 1] : 0;
  if (father < 0 || father > highest) {
    tm_debug(" ## error in tm_create_obj ( invalid father id )\n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* fath = nullptr;
  if (father != 0) {
    fath = record_of(file_index, father);
    // Stack entries outlive the closing of their objects, so the bits must confirm that the father
    // is still being built or open.
    if ((fath->status & (tm_status_create | tm_status_open)) == 0) {
      tm_debug(" ## error in tm_create_obj (father pb )\n");
      tm_set_status(tm_code_object_create_invalid, st);
    }
  }
  if (highest >= tm_max_object_id) {
    // Refused before anything of the object is made: the level as it was.
    --tm_vext.cur_obj_level;
    tm_debug(" ## error in tm_create_obj ( object_id_max : %d )\n", highest);
    tm_limit_reached(tm_code_too_many_objects, tm_objects_limit_text, st);
  }

  // A reference to the header's own pointer, so that an index made here is attached to the slot at
  // once.
  tm_object_index_t*& index = hd.ptr_to_ar_objindex;
  if (index == nullptr) {
    index = new tm_object_index_t;
    index->entry.resize(tm_objindex_first, nullptr);
    index->last_child.resize(tm_objindex_first, 0);
  } else if (highest > 0 && highest % tm_objindex_step == 0) {
    // Growth is looked at only when the highest id is a multiple of tm_objindex_step. The room
    // added must therefore last until the next multiple, which holds as long as tm_objindex_first
    // is not smaller than tm_objindex_step.
    size_t room = static_cast<size_t>(highest) + tm_objindex_first;
    if (room > index->entry.size()) {
      index->entry.resize(room, nullptr);
      index->last_child.resize(room, 0);
    }
  }
  // Must come before record_size is indexed with the type.
  if (object_type < 1 || object_type > tm_max_object_type)
    tm_set_status(tm_code_object_type_invalid, st);

  // One above the highest id, even when lower ids carry the deleted mark, so the ids in use stay
  // without gaps.
  const INTEGER16 id = static_cast<INTEGER16>(highest + 1);
  auto* g = static_cast<tm_object_gene_rec_t*>(tm_alloc_forever(record_size[object_type]));
  index->entry[static_cast<size_t>(id - 1)] = g;
  hd.object_id_max = id;
  // Only the first child is entered in the father. Later ones are reached through the following
  // links.
  if (fath != nullptr && fath->child1 == 0) fath->child1 = id;

  // The header remembers the first grid and the first page, while a later main replaces the
  // primary object.
  if (object_type == tm_type_grid_2d && hd.grid_obj_id == 0) hd.grid_obj_id = id;
  if (object_type == tm_type_main) hd.primary_object = id;
  if (object_type == tm_type_page && hd.page_obj_id == 0) hd.page_obj_id = id;

  g->object_id = id;
  g->object_type = object_type;
  // The box starts with the empty-box constants and stays so until something writes real bounds,
  // as tm_pin does for its type.
  g->bounds = {tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max, tm_bounds_empty_max};
  g->origin = origin;
  // This bit is what lets children be created below the object and what tm_object_close looks for.
  g->status = tm_status_create;
  g->father = father;
  g->following = 0;
  g->child1 = 0;
  g->id_tmp = 0;

  // The previous sibling: the last child of the father before this one. The
  // walk starts at the father's newest known child instead of its first.
  INTEGER16 prev = 0;
  if (father != 0) {
    // The hint is used only if it names an older object that really has this father. Otherwise the
    // walk starts at the first child.
    INTEGER16 start = index->last_child[static_cast<size_t>(father - 1)];
    if (start < 1 || start >= id || record_of(file_index, start)->father != father)
      start = fath->child1;
    // Follows the chain to its end, since the hint may not be the last child: with children 4, 7
    // and 9 and a hint of 7, prev ends as 9. For a first child, child1 is already the new id, so
    // the loop stops at once and prev stays 0.
    for (INTEGER16 k = start; k >= 1 && k <= id && k != id; k = record_of(file_index, k)->following)
      prev = k;
    index->last_child[static_cast<size_t>(father - 1)] = id;
  } else {
    // Objects without a father form a chain of their own in each slot. This array is indexed by
    // the slot number itself, not by the number less one.
    prev = tm_vext.previous_obj_atlevel0[file_index];
    tm_vext.previous_obj_atlevel0[file_index] = id;
  }
  g->previous = prev;
  if (prev != 0) record_of(file_index, prev)->following = id;

  // The constructors find their object through open_obj_id, and the stack entry makes it the
  // father of whatever is created one level up.
  tm_vext.open_obj_id = id;
  tm_curfamily[level] = id;
  // Logged once the object is linked into the tree, but before its typed constructor has run.
  tm_undo_put_object(file_index, id, tm_undo_created);
  *obj_id = id;
  st->all = tm_operation_ok;
}

// Opens a finished object again, so that its constructor can be repeated or children can be added.
// It rebuilds the level from the tree, marks the object open and makes its slot the current one.
// tm_object_close undoes the mark.
void tm_object_open(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16* object_type,
                    STATUS_T* st) {
  if (!slot_usable(file_index)) {
    tm_debug(" tm_open_object : object_id : %12d\n", obj_id);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  // Every tm_object_close sets open_obj_id back to 0, so an open is refused when it directly
  // follows a create or another open that has not been closed.
  if (tm_vext.open_obj_id > 0) {
    tm_debug(" tm_open_object : object_id : %12d\n", obj_id);
    tm_set_status(tm_code_object_already_open, st);
  }
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  const INTEGER16 highest = h->U1.object_id_max;
  if (obj_id < 1 || obj_id > highest) {
    tm_debug(" tm_open_object :  object_id_invalid   : %d\n", obj_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, obj_id, &g, st);
  const char* tname = tm_type_name(g->object_type);
  if (g->status & tm_status_deleted) {
    tm_debug(" tm_open_object : object deleted : %d     object_type : %15s\n", obj_id, tname);
    tm_set_status(tm_code_object_open_invalid, st);
  }
  *object_type = g->object_type;
  // An object still being created counts as open too. Setting the open bit on it would give it
  // both bits, which tm_object_close and the constructors refuse.
  const bool created = (g->status & tm_status_create) != 0;
  const bool opened = (g->status & tm_status_open) != 0;
  if (created || opened) {
    tm_debug(" tm_open_object : create_done or open_done : %d     object_type : %15s\n", obj_id,
             tname);
    tm_debug(" tm_open_object : create_done  : %s\n", truefalse(created));
    tm_debug(" tm_open_object : open_done    : %s\n", truefalse(opened));
    tm_set_status(tm_code_object_open_invalid, st);
  }
  g->status = static_cast<INTEGER16>(g->status | tm_status_open);
  INTEGER16 level = 1;
  // The level is the number of ancestors plus one, as at creation: below a page that lies below a
  // main it is 3. The bound on level ends the walk even if the father links formed a ring.
  for (INTEGER16 f = g->father; f >= 1 && f <= highest && level <= highest;
       f = record_of(file_index, f)->father)
    ++level;
  if (level > tm_max_obj_level) {
    tm_debug(" tm_open_object : level : %d\n", level);
    tm_set_status(tm_code_invalid_level, st);
  }
  tm_vext.cur_obj_level = level;
  // Only the object's own level is entered, and the entries below it keep what they held. That is
  // enough, because a child created next reads just this entry for its father.
  tm_curfamily[level] = obj_id;
  tm_vext.open_obj_id = obj_id;
  tm_vext.cur_file = file_index;
  st->all = tm_operation_ok;
}

// Ends a creation or an opening by clearing its bit and going one level down. After an object at
// level 3 is closed the level is 2, so the next create makes its sibling under tm_curfamily[2].
// Objects must be closed innermost first, because the level is lowered without a look at which
// object is closed.
void tm_object_close(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* st) {
  if (!slot_usable(file_index)) tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_vext.cur_file = file_index;
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  if (obj_id < 1 || obj_id > h->U1.object_id_max) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = record_of(file_index, obj_id);
  // Exactly one of the two bits must be set. With neither the object was not open, and with both
  // its state is contradictory, so either case is refused.
  const bool created = (g->status & tm_status_create) != 0;
  const bool opened = (g->status & tm_status_open) != 0;
  if (opened && !created) {
    g->status = static_cast<INTEGER16>(g->status & ~tm_status_open);
  } else if (created && !opened) {
    g->status = static_cast<INTEGER16>(g->status & ~tm_status_create);
  } else {
    tm_set_status(tm_code_object_close_invalid, st);
  }
  // Cleared even when the father is still being built, so no constructor can run until the next
  // create or open names an object.
  tm_vext.open_obj_id = 0;
  // One level down; closing at level 1 (or with nothing open) leaves level 0.
  if (tm_vext.cur_obj_level <= 1)
    tm_vext.cur_obj_level = 0;
  else
    --tm_vext.cur_obj_level;
  st->all = tm_operation_ok;
}

namespace {

// The record of a stack entry of the current slot that is being created or
// open; none otherwise.
tm_object_gene_rec_t* open_entry(int level) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.cur_file);
  if (!slot_usable(f)) return nullptr;
  const tm_file_gene_rec_t* h = tm_vext.filear[f - 1].start_buf_ptr;
  const INTEGER16 id = tm_curfamily[level];
  // The entry may be left over from another slot or from an object closed long ago, so the id is
  // held against the current slot before its record is touched.
  if (h == nullptr || h->U1.ptr_to_ar_objindex == nullptr || id < 1 || id > h->U1.object_id_max)
    return nullptr;
  tm_object_gene_rec_t* g = record_of(f, id);
  return (g->status & (tm_status_create | tm_status_open)) != 0 ? g : nullptr;
}

}  // namespace

// Takes a picture of the stack that tm_object_close_since can return to. All levels are copied,
// including leftover ids, and open[] records which of them were really being built at that moment.
// Level 0 holds no object and is noted as not open.
void tm_object_inq_open(tm_open_objects_t* open) {
  open->slot = static_cast<tm_file_index_t>(tm_vext.cur_file);
  open->level = tm_vext.cur_obj_level;
  open->open_obj_id = tm_vext.open_obj_id;
  for (int l = 0; l <= tm_max_obj_level; ++l) {
    open->ids[l] = tm_curfamily[l];
    open->open[l] = l >= 1 && open_entry(l) != nullptr;
  }
}

// Ends whatever was opened or created after the picture was taken. If the picture shows level 2
// and object 15 has since been started at level 3, 15 loses its bits and the level is 2 again. The
// object itself stays in the tree, and the current slot is not changed back.
void tm_object_close_since(const tm_open_objects_t& before) {
  for (int l = 1; l <= tm_max_obj_level; ++l) {
    tm_object_gene_rec_t* g = open_entry(l);
    if (g == nullptr) continue;
    // Left alone only if the same object stood at this level in the same slot and was open
    // already. An object that was closed then and has been opened since must be closed.
    if (before.slot == tm_vext.cur_file && before.ids[l] == g->object_id && before.open[l])
      continue;
    // Both bits go directly, without tm_object_close, which would move the level at each call.
    g->status = static_cast<INTEGER16>(g->status & ~(tm_status_create | tm_status_open));
  }
  // Restored after the loop, because open_entry reads the present stack to find what has to be
  // closed.
  for (int l = 0; l <= tm_max_obj_level; ++l) tm_curfamily[l] = before.ids[l];
  tm_vext.cur_obj_level = before.level;
  tm_vext.open_obj_id = before.open_obj_id;
}

// ---- Typed constructors of the tree objects ----

namespace {

// What every constructor does first: the toolkit must be started or a file
// open (else fatal); the object is the open object of the current file; an
// object both being created and open, or of another type than the
// constructor's, is fatal; the file is marked updated.
tm_object_gene_rec_t* constructor_target(const char* name, INTEGER16 type, INTEGER16* obj_id,
                                         STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  const tm_file_index_t file_index = tm_vext.cur_file;
  *obj_id = tm_vext.open_obj_id;
  tm_object_gene_rec_t* g;
  // With nothing open the id is 0, which this lookup refuses, so a constructor must follow a
  // create or an open.
  tm_object_id_ptr(file_index, *obj_id, &g, st);
  const INTEGER16 both = tm_status_create | tm_status_open;
  // One bit alone is accepted, so a constructor also runs on an object opened again. The type test
  // is what makes the callers' casts to their own record type valid.
  if ((g->status & both) == both || g->object_type != type) {
    tm_debug(" %s : object_create_invalid \n", name);
    tm_set_status(tm_code_object_create_invalid, st);
  }
  tm_vext.filear[file_index - 1].file_updated = true;
  return g;
}

// For record types that need nothing but their closing fin value here. On a new record the other
// fields are still zero from the allocation, while on a reopened one they keep their values.
template <typename REC>
void plain_constructor(const char* name, INTEGER16 type, INTEGER16* obj_id, STATUS_T* st) {
  tm_object_gene_rec_t* g = constructor_target(name, type, obj_id, st);
  reinterpret_cast<REC*>(g)->fin = tm_object_fin;
  st->all = tm_operation_ok;
}

}  // namespace

// The function's own name goes along as text, so that the trace names the constructor that was
// refused.
#define TM_DEFINE_PLAIN_CONSTRUCTOR(NAME, TYPE, REC) \
  void NAME(INTEGER16* obj_id, STATUS_T* st) {       \
    plain_constructor<REC>(#NAME, TYPE, obj_id, st); \
  }
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_main, tm_type_main, tm_object_main_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_page, tm_type_page, tm_object_page_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_component_family, tm_type_component_family,
                            tm_object_component_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_instance_family, tm_type_instance_family,
                            tm_object_instance_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_symbol_family, tm_type_symbol_family, tm_object_symbol_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_net_family, tm_type_net_family, tm_object_net_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_component, tm_type_component, tm_object_component_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_bodpropfam, tm_type_bodpropfam, tm_object_bodpropfam_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_vertex_family, tm_type_vertex_family, tm_object_vertex_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_body, tm_type_body, tm_object_body_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_pin_family, tm_type_pin_family, tm_object_pin_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_tag_family, tm_type_tag_family, tm_object_tag_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_frame_family, tm_type_frame_family, tm_object_frame_family_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_frame, tm_type_frame, tm_object_frame_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_graphics, tm_type_graphics, tm_object_graphics_rec_t)
TM_DEFINE_PLAIN_CONSTRUCTOR(tm_property_family, tm_type_property_family,
                            tm_object_property_family_rec_t)
#undef TM_DEFINE_PLAIN_CONSTRUCTOR

void tm_symbol(const tm_string_record_t* path, INTEGER16* obj_id, STATUS_T* st) {
  auto* r = reinterpret_cast<tm_object_symbol_rec_t*>(
      constructor_target("tm_symbol", tm_type_symbol, obj_id, st));
  r->instance = 0;
  // tm_instance reads the version out of this stored path, so the symbol's constructor must have
  // run before an instance of it is made.
  tm_copy_line(path, &r->path);
  r->fin = tm_object_fin;
  st->all = tm_operation_ok;
}

void tm_pinpropfam(INTEGER16* obj_id, STATUS_T* st) {
  auto* r = reinterpret_cast<tm_object_pinpropfam_rec_t*>(
      constructor_target("tm_pinpropfam", tm_type_pinpropfam, obj_id, st));
  // The fields are reset one by one because the object may have been opened again and still hold
  // old values. tm_net does the same.
  r->net = 0;
  r->pin_start = 0;
  r->pin_end = 0;
  r->pin_net_start = 0;
  r->dotted = false;
  r->fin = tm_object_fin;
  st->all = tm_operation_ok;
}

void tm_net(INTEGER16* obj_id, STATUS_T* st) {
  auto* r =
      reinterpret_cast<tm_object_net_rec_t*>(constructor_target("tm_net", tm_type_net, obj_id, st));
  r->net_index = 0;
  r->ptrto_probe = nullptr;
  r->is_bus = false;
  r->bus_start = 0;
  r->bus_end = 0;
  r->fin = tm_object_fin;
  st->all = tm_operation_ok;
}

void tm_pin(INTEGER16* obj_id, STATUS_T* st) {
  auto* r =
      reinterpret_cast<tm_object_pin_rec_t*>(constructor_target("tm_pin", tm_type_pin, obj_id, st));
  // A square around the pin's own origin with dim_pin as half its side: a dim_pin of 500 gives
  // -500 to 500 both ways. The value is taken now, so a later change of dim_pin does not reach
  // this pin.
  r->gene.bounds = {-tm_vext.dim_pin, -tm_vext.dim_pin, tm_vext.dim_pin, tm_vext.dim_pin};
  r->fin = tm_object_fin;
  st->all = tm_operation_ok;
}

// Makes the open object an instance of an existing symbol in the same slot. The symbol is referred
// to by id, and the version in its path is noted in the instance, so the number stays even if the
// symbol's path is changed later.
void tm_instance(INTEGER16 symbol, INTEGER16 rotate, bool fliph, INTEGER16* obj_id, STATUS_T* st) {
  auto* r = reinterpret_cast<tm_object_instance_rec_t*>(
      constructor_target("tm_instance", tm_type_instance, obj_id, st));
  r->symbol = symbol;
  const tm_file_index_t file_index = tm_vext.cur_file;
  // Must come before record_of, which indexes without a check.
  if (symbol < 1 || symbol > header_of(file_index).object_id_max) {
    tm_debug(" tm_instance : symbol_id_invalid \n");
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* sym = record_of(file_index, symbol);
  // Only a symbol record holds a path; any other type is refused below.
  const INTEGER16 version = sym->object_type == tm_type_symbol
                                ? path_version(reinterpret_cast<tm_object_symbol_rec_t*>(sym)->path)
                                : 0;
  // For a symbol stored as "lib/and.tm_3" this is 3, and 0 when the path has no version.
  r->n0_version = version;
  r->following_inst = 0;
  r->previous_inst = 0;
  r->rotate = static_cast<int8_t>(rotate);
  r->fliph = fliph;
  if (sym->object_type != tm_type_symbol) tm_set_status(tm_code_object_type_invalid, st);
  r->fin = tm_object_fin;
  st->all = tm_operation_ok;
}

// ---- Status bits and child flags ----

namespace {

// Changes the bit without a trace in the undo log. It serves for the states that undo does not
// bring back, while selection and deletion go through set_logged_bit.
void set_bit(tm_file_index_t file_index, INTEGER16 obj_id, bool flag, INTEGER16 bit, STATUS_T* st) {
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, obj_id, &g, st);
  g->status = static_cast<INTEGER16>(flag ? (g->status | bit) : (g->status & ~bit));
}

// A change that the user can undo: logged only when the bit really changes.
void set_logged_bit(tm_file_index_t file_index, INTEGER16 obj_id, bool flag, INTEGER16 bit,
                    INTEGER16 op_set, INTEGER16 op_clear, STATUS_T* st) {
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, obj_id, &g, st);
  const bool is_set = (g->status & bit) != 0;
  // Without this return, repeating a setting would log a change that never took place, and undoing
  // it would flip a bit that had been set before.
  if (flag == is_set) return;
  g->status = static_cast<INTEGER16>(flag ? (g->status | bit) : (g->status & ~bit));
  tm_undo_put_object(file_index, obj_id, flag ? op_set : op_clear);
  st->all = tm_operation_ok;
}

}  // namespace

void tm_set_object_selected(tm_file_index_t file_index, INTEGER16 obj_id, bool flag, STATUS_T* st) {
  set_logged_bit(file_index, obj_id, flag, tm_status_selected, tm_undo_selected, tm_undo_unselected,
                 st);
}

// Marks this one object only. Its children keep their own bits, and the record and its links stay
// in place, which is what makes undeleting possible.
void tm_set_object_deleted(tm_file_index_t file_index, INTEGER16 obj_id, bool flag, STATUS_T* st) {
  set_logged_bit(file_index, obj_id, flag, tm_status_deleted, tm_undo_deleted, tm_undo_undeleted,
                 st);
}

// Setting the create or open bit this way leaves the stack and the current level alone, unlike
// tm_object_create, tm_object_open and tm_object_close.
#define TM_DEFINE_SETTER(NAME, BIT)                                                  \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, bool flag, STATUS_T* st) { \
    set_bit(file_index, obj_id, flag, BIT, st);                                      \
  }
TM_DEFINE_SETTER(tm_set_object_temporary, tm_status_temporary)
TM_DEFINE_SETTER(tm_set_object_create, tm_status_create)
TM_DEFINE_SETTER(tm_set_object_open, tm_status_open)
TM_DEFINE_SETTER(tm_set_object_picked, tm_status_picked)
TM_DEFINE_SETTER(tm_set_object_unvisible, tm_status_unvisible)
TM_DEFINE_SETTER(tm_set_object_fixed, tm_status_fixed)
#undef TM_DEFINE_SETTER

namespace {

// Applies a change to the direct children and goes no deeper. The operations below are built on
// it, each with a setter, a flag and the choice whether deleted children are passed over.
template <typename F>
void for_each_child(tm_file_index_t file_index, INTEGER16 obj_id, bool skip_deleted, F apply,
                    STATUS_T* st) {
  INTEGER16 highest;
  tm_object_inq_object_id_max(file_index, &highest, st);
  // An id outside the slot's range does nothing here, where the ordinary lookup would treat it as
  // fatal.
  if (obj_id < 1 || obj_id > highest) return;
  tm_object_gene_rec_t* fath;
  tm_object_id_ptr(file_index, obj_id, &fath, st);
  for (INTEGER16 k = fath->child1; k >= 1 && k <= highest;) {
    tm_object_gene_rec_t* child;
    tm_object_id_ptr(file_index, k, &child, st);
    // Read before the change is applied, so the walk does not depend on what the callback does to
    // the child.
    const INTEGER16 next = child->following;
    bool deleted = false;
    if (skip_deleted) tm_inq_object_deleted(file_index, k, &deleted, st);
    if (!deleted) apply(k);
    k = next;
  }
  st->all = tm_operation_ok;
}

}  // namespace

#define TM_DEFINE_CHILD_OP(NAME, SETTER, FLAG, SKIP)                                          \
  void NAME(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* st) {                     \
    for_each_child(                                                                           \
        file_index, obj_id, SKIP, [&](INTEGER16 k) { SETTER(file_index, k, FLAG, st); }, st); \
  }
// Selecting and unselecting pass over deleted children. The other operations reach them as well,
// and undeleting has to, since the deleted ones are exactly those it is for.
TM_DEFINE_CHILD_OP(tm_set_child_selected, tm_set_object_selected, true, true)
TM_DEFINE_CHILD_OP(tm_set_child_unselected, tm_set_object_selected, false, true)
TM_DEFINE_CHILD_OP(tm_set_child_deleted, tm_set_object_deleted, true, false)
TM_DEFINE_CHILD_OP(tm_set_child_undeleted, tm_set_object_deleted, false, false)
TM_DEFINE_CHILD_OP(tm_set_child_temporary, tm_set_object_temporary, true, false)
TM_DEFINE_CHILD_OP(tm_set_child_untemporary, tm_set_object_temporary, false, false)
TM_DEFINE_CHILD_OP(tm_set_child_picked, tm_set_object_picked, true, false)
TM_DEFINE_CHILD_OP(tm_set_child_unpicked, tm_set_object_picked, false, false)
#undef TM_DEFINE_CHILD_OP

// ---- The size listing ----

// The object records of the size listing, from the tag to the frame.
void tm_debug_test_objects() {
// #T turns the type into its text, so the name printed and the size measured come from one
// argument and cannot drift apart.
#define TM_SIZE(T) tm_debug_size_record(#T, static_cast<long>(sizeof(T)))
  TM_SIZE(tm_object_tag_rec_t);
  TM_SIZE(tm_object_arc_rec_t);
  TM_SIZE(tm_object_circle_rec_t);
  TM_SIZE(tm_object_grid_rec_t);
  TM_SIZE(tm_object_line_rec_t);
  TM_SIZE(tm_object_polyline5_rec_t);
  TM_SIZE(tm_object_polyline_rec_t);
  TM_SIZE(tm_object_rectangle_rec_t);
  TM_SIZE(tm_object_property_rec_t);
  TM_SIZE(tm_object_vertex_rec_t);
  TM_SIZE(tm_object_pin_rec_t);
  TM_SIZE(tm_object_component_rec_t);
  TM_SIZE(tm_object_instance_rec_t);
  // Listed among the records although it is no object type and has no row in record_size.
  TM_SIZE(tm_display_probe_rec_t);
  TM_SIZE(tm_object_net_rec_t);
  TM_SIZE(tm_object_vertex_family_rec_t);
  TM_SIZE(tm_object_segment_rec_t);
  TM_SIZE(tm_object_main_rec_t);
  TM_SIZE(tm_object_page_rec_t);
  TM_SIZE(tm_object_component_family_rec_t);
  TM_SIZE(tm_object_instance_family_rec_t);
  TM_SIZE(tm_object_symbol_family_rec_t);
  TM_SIZE(tm_object_symbol_rec_t);
  TM_SIZE(tm_object_net_family_rec_t);
  TM_SIZE(tm_object_body_rec_t);
  TM_SIZE(tm_object_pin_family_rec_t);
  TM_SIZE(tm_object_tag_family_rec_t);
  TM_SIZE(tm_object_graphics_rec_t);
  TM_SIZE(tm_object_property_family_rec_t);
  TM_SIZE(tm_object_bodpropfam_rec_t);
  TM_SIZE(tm_object_pinpropfam_rec_t);
  TM_SIZE(tm_object_frame_family_rec_t);
  TM_SIZE(tm_object_frame_rec_t);
#undef TM_SIZE
}

// ---- The object index for the file reader and the save's copies ----

void tm_object_index_reserve(tm_file_index_t file_index, INTEGER32 room) {
  tm_object_index_t*& index = header_of(file_index).ptr_to_ar_objindex;
  if (index == nullptr) index = new tm_object_index_t;
  // A negative room counts as 0. The index only grows: asking for less than it has changes
  // nothing, so entries already put are kept.
  const size_t n = static_cast<size_t>(room < 0 ? 0 : room);
  if (n > index->entry.size()) {
    index->entry.resize(n, nullptr);
    index->last_child.resize(n, 0);
  }
}

// Frees the index alone, as the records lie in blocks that are never given back. The null pointer
// lets tm_object_index_reserve or tm_object_create build a new one. object_id_max is left as it
// was, so ids must not be looked up until an index is in place again.
void tm_object_index_release(tm_file_index_t file_index) {
  tm_file_gene_rec_t* h = tm_vext.filear[file_index - 1].start_buf_ptr;
  if (h == nullptr) return;
  delete h->U1.ptr_to_ar_objindex;
  h->U1.ptr_to_ar_objindex = nullptr;
}

// Gives a zeroed record that has no id, no type and no links yet, all of which the caller must
// fill in. Unlike tm_object_create it answers an unknown type with null and does not touch the
// stack, the index or the undo log.
tm_object_gene_rec_t* tm_object_new_record(INTEGER16 object_type) {
  if (object_type < 1 || object_type > tm_max_object_type) return nullptr;
  return static_cast<tm_object_gene_rec_t*>(tm_alloc_forever(record_size[object_type]));
}

// Enters a record under a chosen id. The id must be at least 1 and within the room made by
// tm_object_index_reserve, as nothing is checked here. Father and sibling links are the caller's
// business, and last_child stays unset, which tm_object_create makes up for by walking from the
// first child.
void tm_object_index_put(tm_file_index_t file_index, INTEGER16 id, tm_object_gene_rec_t* rec) {
  tm_file_gene_recf_t& hd = header_of(file_index);
  hd.ptr_to_ar_objindex->entry[static_cast<size_t>(id - 1)] = rec;
  // Ids may arrive in any order: after 5 and then 3 the highest stays 5. Ids skipped on the way
  // count as in range for the lookups, so they need their records too.
  if (id > hd.object_id_max) hd.object_id_max = id;
}
