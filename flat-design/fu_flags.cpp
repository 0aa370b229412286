// Marks: four status bits of flat instance, pin and net records, and the
// clearing of the picked and temporary marks of a sheet's instances and nets.
#include "fuln9a.h"

namespace {

// Each mark has its own bit, so they combine freely in one status word: 5 means selected and in
// range b.
constexpr int16_t bit_selected = 1;
constexpr int16_t bit_range_a = 2;
constexpr int16_t bit_range_b = 4;
constexpr int16_t bit_range_c = 8;

// The status word of a flat record, or none for an unknown kind.
int16_t* status_of(int32_t obj_ind, int16_t obj_type) {
  // The pointer leads into the record itself, so a write through it changes the design at once.
  switch (obj_type) {
    case 0:
      return &fu_ptrto_inst_rec(obj_ind)->status;
    case 1:
      return &fu_ptrto_pin_rec(obj_ind)->status;
    case 2:
      return &fu_ptrto_net_rec(obj_ind)->status;
    default:
      return nullptr;
  }
}

// An unknown kind answers false, just like a record whose bit is clear.
bool inquire(int32_t obj_ind, int16_t obj_type, int16_t bit) {
  const int16_t* s = status_of(obj_ind, obj_type);
  return s != nullptr && (*s & bit) != 0;
}

// Only the given bit changes: clearing bit 4 in a status of 5 leaves 1. An unknown kind is
// ignored.
void set(int32_t obj_ind, int16_t obj_type, int16_t bit, bool on) {
  int16_t* s = status_of(obj_ind, obj_type);
  if (s == nullptr) return;
  *s = static_cast<int16_t>(on ? (*s | bit) : (*s & ~bit));
}

}  // namespace

void fu_inq_object_selected(int32_t obj_ind, int16_t obj_type, bool* result) {
  *result = inquire(obj_ind, obj_type, bit_selected);
}
void fu_inq_object_in_range_a(int32_t obj_ind, int16_t obj_type, bool* result) {
  *result = inquire(obj_ind, obj_type, bit_range_a);
}
void fu_inq_object_in_range_b(int32_t obj_ind, int16_t obj_type, bool* result) {
  *result = inquire(obj_ind, obj_type, bit_range_b);
}
void fu_inq_object_in_range_c(int32_t obj_ind, int16_t obj_type, bool* result) {
  *result = inquire(obj_ind, obj_type, bit_range_c);
}
// The new value comes through a pointer that is read unconditionally, so it must not be null; the
// range setters take theirs by value.
void fu_set_object_selected(int32_t obj_ind, int16_t obj_type, const bool* result) {
  set(obj_ind, obj_type, bit_selected, *result);
}
void fu_set_object_in_range_a(int32_t obj_ind, int16_t obj_type, bool result) {
  set(obj_ind, obj_type, bit_range_a, result);
}
void fu_set_object_in_range_b(int32_t obj_ind, int16_t obj_type, bool result) {
  set(obj_ind, obj_type, bit_range_b, result);
}
void fu_set_object_in_range_c(int32_t obj_ind, int16_t obj_type, bool result) {
  set(obj_ind, obj_type, bit_range_c, result);
}

void fu_setinst_notpicked_nottempo(int8_t file_index, STATUS_T* status) {
  auto fi = static_cast<tm_file_index_t>(file_index);
  INTEGER16 id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, status);
  tm_check(status);
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(fi, &fam, &inst, status);
  // The walk ends as soon as the next id falls outside 1 to id_max. Since inst starts at 0, it
  // does not run at all if no first instance is delivered.
  for (; inst >= 1 && inst <= id_max; kv_inq_next_inst_id(fi, &inst, status)) {
    bool deleted = false;
    tm_inq_object_deleted(fi, inst, &deleted, status);
    // Skipping still goes through the loop's step, so the walk moves on to the next instance.
    if (deleted) continue;
    tm_set_object_picked(fi, inst, false, status);
    tm_set_object_temporary(fi, inst, false, status);
    INTEGER16 pin = 0, fam_pin = 0;
    kv_inq_inst_first_pin_id(fi, inst, &pin, &fam_pin, status);
    // The loop is steered by fam_pin, the id whose mark is cleared, while pin is carried along for
    // the next inquiry. Pins lose the picked mark only; their temporary mark is not touched.
    while (fam_pin >= 1 && fam_pin <= id_max) {
      tm_set_object_picked(fi, fam_pin, false, status);
      kv_inq_inst_next_pin_id(fi, &pin, &fam_pin, status);
    }
  }
}

// The same walk as for instances, over the nets, with no inner loop: the marks are cleared on the
// net objects alone.
void fu_setnet_notpicked_nottempo(int8_t file_index, STATUS_T* status) {
  auto fi = static_cast<tm_file_index_t>(file_index);
  INTEGER16 id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, status);
  tm_check(status);
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(fi, &fam, &net, status);
  for (; net >= 1 && net <= id_max; kv_inq_next_net_id(fi, &net, status)) {
    bool deleted = false;
    tm_inq_object_deleted(fi, net, &deleted, status);
    if (deleted) continue;
    tm_set_object_picked(fi, net, false, status);
    tm_set_object_temporary(fi, net, false, status);
  }
}
