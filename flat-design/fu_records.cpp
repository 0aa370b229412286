// The flat design in memory: the holder, record access by index and along
// the chains of a net, the slots the savers take, and the fatal stop.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "fu_internal.h"

// Keeps the flat design in tables of fixed-size blocks and turns a 1-based record index into a
// pointer. The savers and the reader fill blocks through the fu_take_ functions and
// fu_new_char_block, while the fu_ptrto_ functions read them back. Both sides share fu_sext, whose
// max_..._cur counts decide which indexes may be read; taking a slot does not raise them. The net
// functions step along a chain by calling the index functions for each link. A bad index, link or
// block ends the program in fu_error_stop, so callers get no error value to test.
fu_defref_exp_rec_t fu_sext{};
// Null means no log: fu_debug then drops its text, and fu_error_stop still reports on stdout.
FILE* fu_debf = nullptr;
FILE* fu_fdat = nullptr;
bool fu_walk_active = false;
std::string fu_walk_stop;

// Keeps the first non-empty line and ignores later ones until fu_walk_stop is emptied, so a
// follow-on fault cannot hide the first. It only records the reason; control returns to the caller
// as usual.
void fu_stop_walk(const std::string& line) {
  if (fu_walk_stop.empty()) fu_walk_stop = line;
}

// Output stays in the stream's buffer; on a fatal stop it is fu_error_stop that flushes it before
// aborting.
void fu_debug(const char* format, ...) {
  if (fu_debf == nullptr) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(fu_debf, format, ap);
  va_end(ap);
}

namespace {

// Index 0 means "no record" in the links, so it fails here. Both upper bounds must hold: a count
// above fu_max_index does not widen the range.
bool in_range(int32_t index, int32_t count) {
  return index >= 1 && index <= count && index <= fu_max_index;
}

// Record n of a block table; a missing block is broken data.
template <typename T>
T* record_of(T* const* table, int32_t n) {
  // Indexes start at 1, so n - 1 is split into block and offset: n = fu_block_size is the last
  // record of block 0, and n = fu_block_size + 1 is the first of block 1.
  T* block = table[(n - 1) / fu_block_size];
  if (block == nullptr) {
    fu_debug(" FU_PTRTO : error : no block for index : %d\n", n);
    fu_error_stop();
  }
  return block + (n - 1) % fu_block_size;
}

// Records come back zeroed, so links not yet filled in read as 0, the end of a chain. The spare
// bytes are added once per block, not per record.
template <typename T>
T* new_block() {
  void* p = calloc(1, sizeof(T) * fu_block_size + fu_block_spare);
  if (p == nullptr) _OutMem();
  return static_cast<T*>(p);
}

// A run numbers its records from 1 again: the block an earlier run filled is
// given back when its first slot is taken anew.
template <typename T>
T* take_slot(T** table, int32_t n) {
  // The index is not checked here; the caller must pass n from 1 up to what the table holds.
  int32_t block = (n - 1) / fu_block_size;
  // Slots are meant to be taken in ascending order. Taking the first slot of a block again frees
  // the whole block, so every pointer into it goes stale; taking a later slot of an existing block
  // leaves its contents as they were.
  if ((n - 1) % fu_block_size == 0 || table[block] == nullptr) {
    free(table[block]);
    table[block] = new_block<T>();
  }
  return table[block] + (n - 1) % fu_block_size;
}

}  // namespace

fu_string_record_t* fu_ptrto_string_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_string_cur)) {
    fu_debug(" FU_PTRTO_STRING_REC  : error : index  : %d", index);
    fu_debug("    max_string_cur : %d\n", fu_sext.max_string_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bstringptr, index);
}

fu_prop_record_t* fu_ptrto_prop_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_prop_cur)) {
    fu_debug(" FU_PTRTO_PROP_REC   : error : index  : %d", index);
    fu_debug("   max_prop_cur : %d\n", fu_sext.max_prop_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bpropptr, index);
}

fu_net_record_t* fu_ptrto_net_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_net_cur)) {
    fu_debug(" FU_PTRTO_NET_REC  : error : index  : %d", index);
    fu_debug("   max_net_cur : %d\n", fu_sext.max_net_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bnetptr, index);
}

fu_net_child_record_t* fu_ptrto_net_child_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_net_child_cur)) {
    fu_debug(" FU_PTRTO_NET_CHILD_REC  : error : index  : %d", index);
    fu_debug("     fu_sext.max_net_child_cur   : %d\n", fu_sext.max_net_child_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bnetchildptr, index);
}

fu_pin_record_t* fu_ptrto_pin_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_pin_cur)) {
    fu_debug(" FU_PTRTO_PIN_REC   : error : index  : %d", index);
    fu_debug("   max_pin_cur   : %d\n", fu_sext.max_pin_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bpinptr, index);
}

fu_inst_record_t* fu_ptrto_inst_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_inst_cur)) {
    fu_debug(" FU_PTRTO_INST_REC    : error :  index  : %d", index);
    fu_debug("   max_inst_cur : %d\n", fu_sext.max_inst_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_binstptr, index);
}

fu_pinm_record_t* fu_ptrto_pinm_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_pinm_cur)) {
    fu_debug(" FU_PTRTO_PINM_REC  : error :  index  : %d", index);
    fu_debug("   max_pinm_cur   : %d\n", fu_sext.max_pinm_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bpinmptr, index);
}

fu_macro_record_t* fu_ptrto_macro_rec(int32_t index) {
  if (!in_range(index, fu_sext.max_macro_cur)) {
    fu_debug(" FU_PTRTO_MACRO_REC   : error :  index  : %d", index);
    fu_debug(" max_macro_cur : %d\n", fu_sext.max_macro_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bmacroptr, index);
}

// Goes through two tables: the string record gives the index of its first character, and that
// index is looked up in the character blocks. The text can be read on from the pointer only as far
// as its block reaches. A string whose index is 0 stops the program, which is why the file check
// gives empty strings fu_empty_text instead.
char* fu_ptrto_chars(int32_t string_index) {
  if (!in_range(string_index, fu_sext.max_string_cur)) {
    fu_debug(" FU_PTRTO_CHARS : error : index  : %d", string_index);
    fu_debug("    max_string_cur : %d\n", fu_sext.max_string_cur);
    fu_error_stop();
  }
  int32_t ind_char = record_of(fu_sext.arrayof_bstringptr, string_index)->index;
  if (!in_range(ind_char, fu_sext.max_char_cur)) {
    fu_debug(" FU_PTRTO_CHARS : error : ind_char : %d", ind_char);
    fu_debug("     max_char_cur : %d\n", fu_sext.max_char_cur);
    fu_error_stop();
  }
  return record_of(fu_sext.arrayof_bcharptr, ind_char);
}

// Children are counted from 1, so n0_child = 3 follows two next_child links. The net's nb_of_child
// is not consulted; a net without children stops in fu_ptrto_net_child_rec, as its first_child is
// 0.
fu_net_child_record_t* fu_net_ptrto_net_child_rec(int32_t net_index, int32_t n0_child) {
  if (!in_range(net_index, fu_sext.max_net_cur)) {
    fu_debug(" FU_PTRTO_NET_REC  : error : index  : %d", net_index);
    fu_debug("   max_net_cur   : %d\n", fu_sext.max_net_cur);
    fu_error_stop();
  }
  if (!in_range(n0_child, fu_sext.max_net_child_cur)) {
    fu_debug(" FU_PTRTO_NET_REC  : error : n0_child   : %d", n0_child);
    fu_debug("     max_net_child_cur : %d\n", fu_sext.max_net_child_cur);
    fu_error_stop();
  }
  fu_net_child_record_t* child = fu_ptrto_net_child_rec(fu_ptrto_net_rec(net_index)->first_child);
  for (int32_t k = 1; k < n0_child; ++k) {
    // The chain ended before the wanted child. A link above the count gets past this test and is
    // caught by the lookup below.
    if (child->next_child <= 0) {
      fu_debug(" FU_PTRTO_NET_REC  : error : n0_child   : %d", n0_child);
      fu_debug("     child_ind    : %d\n", child->next_child);
      fu_error_stop();
    }
    child = fu_ptrto_net_child_rec(child->next_child);
  }
  return child;
}

namespace {

// One walk for both pin chains of a net.
fu_pin_record_t* pin_chain(int32_t net_index, int32_t n0_pin, bool input) {
  const char* tag = input ? " FU_NET_PTRTO_PIN_IN_REC" : " FU_NET_PTRTO_PIN_OUT_REC";
  if (!in_range(net_index, fu_sext.max_net_cur)) {
    fu_debug("%s    : error : index  : %d", tag, net_index);
    fu_debug("     max_net_cur : %d\n", fu_sext.max_net_cur);
    fu_error_stop();
  }
  if (!in_range(n0_pin, fu_sext.max_pin_cur)) {
    fu_debug("%s   : error :  n0_pin  : %d  net_index :%d    max_pin_cur : %d\n", tag, n0_pin,
             net_index, fu_sext.max_pin_cur);
    fu_error_stop();
  }
  const fu_net_record_t* net = fu_ptrto_net_rec(net_index);
  // An empty chain has 0 here, which the pin lookup refuses, so asking for pin 1 of such a net is
  // fatal.
  fu_pin_record_t* pin = fu_ptrto_pin_rec(input ? net->first_pin_in_ind : net->first_pin_out_ind);
  // The first pin is returned without looking at its outgoing link; for later pins that link is
  // checked below.
  if (n0_pin == 1) return pin;
  for (int32_t k = 1; k < n0_pin; ++k) {
    int32_t next = input ? pin->next_pin_in_ind : pin->next_pin_out_ind;
    // Another pin is still needed, so 0 is an error here.
    if (!in_range(next, fu_sext.max_pin_cur)) {
      fu_debug("%s   : error : %s : %d  net_index :%d    max_pin_cur : %d\n", tag,
               input ? " pin_ind" : "pin_ind", next, net_index, fu_sext.max_pin_cur);
      fu_error_stop();
    }
    pin = fu_ptrto_pin_rec(next);
  }
  int32_t next = input ? pin->next_pin_in_ind : pin->next_pin_out_ind;
  // The wanted pin is reached, so 0 is allowed now: it may be the last of its chain.
  if (next < 0 || next > fu_sext.max_pin_cur) {
    fu_debug("%s   : error :   %s : %d  net_index :%d    max_pin_cur : %d\n", tag,
             input ? "next_pin_in" : "next_pin_out", next, net_index, fu_sext.max_pin_cur);
    fu_error_stop();
  }
  return pin;
}

}  // namespace

fu_pin_record_t* fu_net_ptrto_pin_in_rec(int32_t net_index, int32_t n0_pin) {
  return pin_chain(net_index, n0_pin, true);
}

fu_pin_record_t* fu_net_ptrto_pin_out_rec(int32_t net_index, int32_t n0_pin) {
  return pin_chain(net_index, n0_pin, false);
}

// Does not return. The accessors rely on that, since they go on to use the index or block they
// have just found bad.
void fu_error_stop() {
  if (fu_debf != nullptr) {
    fputs(" FU_ERROR_STOP  \n", fu_debf);
    fflush(fu_debf);
  }
  // The savers write their reasons to the program's log: keep them.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  if (fu_sext.tm_graphics_used) {
    tm_debug(" FU_ERROR_STOP  \n");
    tm_debug_close();
    int n = tm_vext.num_file_open;
    // The slots are walked only when the count lies in 1 to 31; with any other value the files are
    // left alone.
    if (n >= 1 && n <= 31) {
      for (int k = 0; k < n; ++k) {
        tm_file_io_rec_t& slot = tm_vext.filear[k];
        if (slot.version_found && slot.file_io_id != nullptr) {
          fclose(slot.file_io_id);
          slot.file_io_id = nullptr;
        }
      }
    }
    if (tm_vext.init_done && tm_vext.dpy != nullptr) {
      // DestroyAll makes the X server free this client's resources when the connection closes, and
      // XSync has the pending requests handled first.
      XSetCloseDownMode(tm_vext.dpy, DestroyAll);
      XSync(tm_vext.dpy, False);
      XCloseDisplay(tm_vext.dpy);
      tm_vext.dpy = nullptr;
    }
  }
  printf("!!! FU_ERROR_STOP  \n");
  // abort need not flush stdio buffers, so the message could be lost without this.
  fflush(stdout);
  abort();
}

fu_pin_record_t* fu_take_pin_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bpinptr, index);
}
fu_inst_record_t* fu_take_inst_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_binstptr, index);
}
fu_net_record_t* fu_take_net_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bnetptr, index);
}
fu_pinm_record_t* fu_take_pinm_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bpinmptr, index);
}
fu_macro_record_t* fu_take_macro_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bmacroptr, index);
}

// Internal to the module: the slots of strings, properties, net children and
// characters, and fresh blocks for the reader.
fu_string_record_t* fu_take_string_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bstringptr, index);
}
fu_prop_record_t* fu_take_prop_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bpropptr, index);
}
fu_net_child_record_t* fu_take_net_child_slot(int32_t index) {
  return take_slot(fu_sext.arrayof_bnetchildptr, index);
}
// Blocks are numbered from 1 here, unlike the block numbers inside take_slot. The old block is
// freed, so a charp set into it earlier must be set again before use.
char* fu_new_char_block(int32_t block) {
  char*& b = fu_sext.arrayof_bcharptr[block - 1];
  free(b);
  b = new_block<char>();
  return b;
}

// Every record pointer and charp handed out before becomes invalid. Clearing the table entries
// lets this be called twice and lets take_slot start afresh without a double free.
void fu_release_design() {
  auto release = [](auto& table) {
    for (auto& b : table) {
      free(b);
      b = nullptr;
    }
  };
  release(fu_sext.arrayof_bcharptr);
  release(fu_sext.arrayof_bstringptr);
  release(fu_sext.arrayof_bpropptr);
  release(fu_sext.arrayof_bpinptr);
  release(fu_sext.arrayof_binstptr);
  release(fu_sext.arrayof_bnetptr);
  release(fu_sext.arrayof_bnetchildptr);
  release(fu_sext.arrayof_bpinmptr);
  release(fu_sext.arrayof_bmacroptr);
  // With the counts at 0 the accessors refuse every index, rather than reaching for blocks that
  // are gone.
  fu_sext.max_char_cur = fu_sext.max_string_cur = fu_sext.max_prop_cur = 0;
  fu_sext.max_pin_cur = fu_sext.max_inst_cur = fu_sext.max_net_cur = 0;
  fu_sext.max_net_child_cur = fu_sext.max_pinm_cur = fu_sext.max_macro_cur = 0;
  fu_sext.general_info = fu_general_info_record_t{};
  fu_sext.open_file_ok = false;
}
