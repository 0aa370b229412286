// Appending texts, property values and net children to the flat design.
#include <cstring>
#include <string>

#include "fu_internal.h"

char fu_empty_text[1] = {'\0'};

namespace {

int shown(int32_t len) {
  return len < 0 ? 0 : (len > fu_max_saved_len ? fu_max_saved_len : len);
}

// A pool of the flat design is full (its lines are in the log). Outside
// RUN's walk that is the fatal stop; during it the walk is told to end and
// the saver gives back no record.
void pool_full(const char* what) {
  if (!fu_walk_active) fu_error_stop();
  tm_count_add(&tm_vext.num_errors);
  fu_stop_walk("# !! Error : RUN stopped : more than " + std::to_string(fu_max_index) + " " + what +
               " in the flat design, design_fu left empty ");
}

// Once RUN's walk has been told to end, the savers take no more records.
bool walk_ending() {
  return fu_walk_active && !fu_walk_stop.empty();
}

// A text longer than the file's strings allow (its lines are in the log).
// Outside RUN's walk that is the fatal stop; during it the walk ends with a
// reason and a second line that names the text, so that no name is ever cut
// into another one.
void text_too_long(const tm_string_record_t& text) {
  if (!fu_walk_active) fu_error_stop();
  tm_count_add(&tm_vext.num_errors);
  const int32_t head = text.len < 0 ? 0 : (text.len > 80 ? 80 : text.len);
  fu_stop_walk("# !! Error : RUN stopped : text longer than " + std::to_string(fu_max_saved_len) +
               " characters, design_fu left empty \n#  \"" +
               std::string(text.char_, static_cast<size_t>(head)) + (text.len > head ? "..." : "") +
               "\" ");
}

// Raises a record count by one within the limit; the messages name the
// saver. 0 when the pool of `what` is full.
int32_t next_index(int32_t* count, const char* over_line, const char* what) {
  if (*count >= fu_max_index) {
    tm_debug(over_line, *count + 1, fu_max_index);
    pool_full(what);
    return 0;
  }
  return ++*count;
}

// Takes the next property record, its block allocated at slot 1.
fu_prop_record_t* new_prop(int32_t index, const char* tag) {
  int32_t block = (index - 1) / fu_block_size + 1;
  int32_t slot = (index - 1) % fu_block_size + 1;
  if (block < 1 || block > fu_max_blocks || slot < 1 || slot > fu_block_size) {
    tm_debug("%s  : error of n0_of_block   : %d   %d\n", tag, block, fu_max_blocks);
    tm_debug("%s  : ind_in_block   : %d   %d\n", tag, slot, fu_block_size);
    tm_debug("%s : max_prop_cur  : %d   %d\n", tag, index, fu_max_index);
    fu_error_stop();
  }
  return fu_take_prop_slot(index);
}

}  // namespace

void fu_save_string(tm_string_record_t str, int32_t* index, fu_string_record_t** ptrto_string_rec) {
  *index = 0;
  *ptrto_string_rec = nullptr;
  if (walk_ending()) return;
  if (static_cast<uint32_t>(str.len) > static_cast<uint32_t>(fu_max_saved_len)) {
    tm_debug(" FU_SAVE_STRING  : error of string :  str.len : %d\n", str.len);
    tm_debug(" string : \"%.*s\"\n", shown(str.len), str.char_);
    text_too_long(str);
    return;
  }
  int32_t n = next_index(&fu_sext.max_string_cur,
                         " FU_SAVE_STRING  : error of max_string_cur  : %d   %d\n", "strings");
  if (n == 0) return;
  fu_string_record_t* rec = fu_take_string_slot(n);
  if (str.len > 0) {
    int32_t start = fu_sext.max_char_cur + 1;
    int32_t end = start + str.len - 1;
    int32_t block_end = end / fu_block_size + 1;
    if (end > fu_max_index) {
      tm_debug(" FU_SAVE_STRING  : error of ind_char_end   : %d   %d\n", end, fu_max_index);
      tm_debug(" FU_SAVE_STRING  : max_char_cur  : %d   %d\n", end, fu_max_index);
    } else if (block_end > fu_max_blocks) {
      tm_debug(" FU_SAVE_STRING  : error of n0_of_block_end    : %d   %d\n", block_end,
               fu_max_blocks);
      tm_debug(" FU_SAVE_STRING  : ind_char_end  : %d   %d\n", end, fu_block_size);
      tm_debug(" FU_SAVE_STRING  : max_char_cur : %d    %d\n", fu_sext.max_char_cur, fu_max_index);
    }
    if (end > fu_max_index || block_end > fu_max_blocks) {
      // The string record taken for the text is given back with it.
      pool_full("characters");
      --fu_sext.max_string_cur;
      return;
    }
    int32_t block_start = (start - 1) / fu_block_size + 1;
    if (block_end > block_start || start == 1) {
      // The text would reach the last position of its block: it starts the
      // next block, and the positions left behind stay unused.
      fu_new_char_block(block_end);
      start = (block_end - 1) * fu_block_size + 1;
      end = start + str.len - 1;
    }
    fu_sext.max_char_cur = end;
    char* p = fu_sext.arrayof_bcharptr[block_end - 1] + (start - 1) % fu_block_size;
    std::memcpy(p, str.char_, static_cast<size_t>(str.len));
    rec->index = start;
    rec->charp = p;
  } else {
    rec->index = fu_sext.max_char_cur;
    rec->charp = fu_empty_text;
  }
  rec->len = static_cast<int8_t>(str.len);
  *index = n;
  *ptrto_string_rec = rec;
}

void fu_save_prop_str(tm_string_record_t nvalue, int32_t* index,
                      fu_prop_record_t** ptrto_prop_rec) {
  *index = 0;
  *ptrto_prop_rec = nullptr;
  if (walk_ending()) return;
  if (static_cast<uint32_t>(nvalue.len) > static_cast<uint32_t>(fu_max_saved_len)) {
    tm_debug(" FU_SAVE_PROP_STR : error of string :  nvalue.len : %d\n", nvalue.len);
    tm_debug(" FU_SAVE_PROP_STR : nvalue : \"%.*s\"\n", shown(nvalue.len), nvalue.char_);
    text_too_long(nvalue);
    return;
  }
  int32_t n = next_index(&fu_sext.max_prop_cur,
                         " FU_SAVE_PROP_STR : error of max_prop_cur   : %d   %d\n", "properties");
  if (n == 0) return;
  int32_t s = 0;
  fu_string_record_t* srec = nullptr;
  fu_save_string(nvalue, &s, &srec);
  fu_prop_record_t* rec = new_prop(n, " FU_SAVE_PROP_STR");
  rec->prop_type = fu_prop_string;
  rec->valuec = s;
  *index = n;
  *ptrto_prop_rec = rec;
}

void fu_save_prop_int(int32_t valuei1, int32_t valuei2, int32_t valuei3, int32_t* index,
                      fu_prop_record_t** ptrto_prop_rec, bool* refused) {
  *index = 0;
  *ptrto_prop_rec = nullptr;
  *refused = false;
  if (walk_ending()) return;
  int32_t n = next_index(&fu_sext.max_prop_cur,
                         " FU_SAVE_PROP_INT : error of max_prop_cur  : %d   %d\n", "properties");
  if (n == 0) return;
  fu_prop_record_t* rec = new_prop(n, " FU_SAVE_PROP_INT");
  rec->prop_type = fu_prop_integer;
  const int32_t v[3] = {valuei1, valuei2, valuei3};
  for (int k = 0; k < 3; ++k) {
    if (v[k] < INT16_MIN || v[k] > INT16_MAX) {
      tm_debug(" FU_SAVE_PROP_INT : value %d out of range : %d  (-32768 .. 32767)\n", k + 1, v[k]);
      *refused = true;
      rec->valuei[k] = 0;
    } else {
      rec->valuei[k] = v[k];
    }
  }
  *index = n;
  *ptrto_prop_rec = rec;
}

void fu_save_prop_time(int32_t valuet1, int32_t valuet2, int32_t valuet3, int32_t* index,
                       fu_prop_record_t** ptrto_prop_rec) {
  *index = 0;
  *ptrto_prop_rec = nullptr;
  if (walk_ending()) return;
  int32_t n = next_index(&fu_sext.max_prop_cur,
                         " FU_SAVE_PROP_TIME : error of max_prop_cur  : %d   %d\n", "properties");
  if (n == 0) return;
  fu_prop_record_t* rec = new_prop(n, " FU_SAVE_PROP_TIME");
  rec->prop_type = fu_prop_time;
  rec->valuet[0] = valuet1;
  rec->valuet[1] = valuet2;
  rec->valuet[2] = valuet3;
  *index = n;
  *ptrto_prop_rec = rec;
}

void fu_save_prop_real(float valuer1, float valuer2, float valuer3, int32_t* index,
                       fu_prop_record_t** ptrto_prop_rec) {
  *index = 0;
  *ptrto_prop_rec = nullptr;
  if (walk_ending()) return;
  int32_t n = next_index(&fu_sext.max_prop_cur,
                         " FU_SAVE_PROP_REAL : error of max_prop_cur  : %d   %d\n", "properties");
  if (n == 0) return;
  fu_prop_record_t* rec = new_prop(n, " FU_SAVE_PROP_REAL");
  rec->prop_type = fu_prop_real;
  rec->valuer[0] = valuer1;
  rec->valuer[1] = valuer2;
  rec->valuer[2] = valuer3;
  *index = n;
  *ptrto_prop_rec = rec;
}

void fu_save_net_child(int32_t net_index, tm_string_record_t sim_path, int16_t object_id,
                       int32_t name, int16_t net_kind) {
  int path_len = shown(sim_path.len);
  if (net_index < 1 || net_index > fu_max_index) {
    tm_debug(" FU_SAVE_NET_CHILD : error on index : net_index:%d  sim_path:\"%.*s\"\n", net_index,
             path_len, sim_path.char_);
    fu_error_stop();
  }
  if (walk_ending()) return;
  if (fu_sext.max_net_child_cur >= fu_max_index) {
    tm_debug(" FU_SAVE_NET_CHILD : error on max_net_child_cur : max_net_child_cur : %d\n",
             fu_sext.max_net_child_cur + 1);
    tm_debug(" sim_path  : \"%.*s\"\n", path_len, sim_path.char_);
    pool_full("net children");
    return;
  }
  int32_t n = ++fu_sext.max_net_child_cur;
  int32_t path = 0;
  fu_string_record_t* srec = nullptr;
  fu_save_string(sim_path, &path, &srec);
  fu_net_child_record_t* rec = fu_take_net_child_slot(n);
  rec->self = n;
  rec->object_id = object_id;
  rec->sim_path = path;
  rec->next_child = 0;
  rec->next_child_ptr = nullptr;
  rec->net_kind = net_kind;
  rec->name = name;

  fu_net_record_t* net = fu_ptrto_net_rec(net_index);
  if (net->nb_of_child < 0) {
    tm_debug(" FU_SAVE_NET_CHILD : error on  : nb_of_child  : %d\n", net->nb_of_child);
    tm_debug(" sim_path  : \"%.*s\"\n", path_len, sim_path.char_);
    fu_error_stop();
  }
  if (net->nb_of_child > 0) {
    fu_net_child_record_t* last = fu_net_ptrto_net_child_rec(net_index, net->nb_of_child);
    last->next_child = n;
    last->next_child_ptr = rec;
  } else {
    net->first_child = n;
    net->first_child_ptr = rec;
  }
  ++net->nb_of_child;
}
