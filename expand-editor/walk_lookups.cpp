// Lookups offered beside the walk: the current sheet of a directory, and the
// searches of the global, port and local name lists of a sheet walk.
#include "fu_expand_util.h"

namespace {

// A search stops after this many records, so a list whose links form a loop still ends; a match
// beyond that point is reported as not found.
constexpr int max_examined = 30000;

bool same_name(const tm_string_record_t& a, const tm_string_record_t& b) {
  return fu_same_blind(fu_text(a), fu_text(b));
}

// Walks from start in the direction that next gives and returns the first match, so with duplicate
// names the record nearest to start wins. A null start gives nullptr.
template <typename Rec, typename Next>
Rec* search(Rec* start, const tm_string_record_t& nvalue, Next next) {
  // An empty name matches nothing, not even a record whose own name is empty.
  if (nvalue.len <= 0) return nullptr;
  int n = 0;
  for (Rec* r = start; r != nullptr && n < max_examined; r = next(r), ++n) {
    if (same_name(r->nvalue, nvalue)) return r;
  }
  return nullptr;
}

}  // namespace

void fu_ptrto_global_net_record(tm_string_record_t nvalue,
                                fu_global_net_record_t** ptrto_global_net, bool* net_found) {
  *ptrto_global_net = search(fu_sext.ptrto_first_global_net, nvalue,
                             [](fu_global_net_record_t* r) { return r->ptrto_next_rec; });
  *net_found = *ptrto_global_net != nullptr;
}

// The walk goes backwards from the record passed in: of two ports with the same name the later one
// is returned, and records after the given one are not seen.
void fu_ptrto_port_net_record(tm_string_record_t nvalue, fu_port_net_record_t* ptrto_last_port_net,
                              fu_port_net_record_t** ptrto_port_net, bool* net_found) {
  *ptrto_port_net = search(ptrto_last_port_net, nvalue,
                           [](fu_port_net_record_t* r) { return r->ptrto_prev_rec; });
  *net_found = *ptrto_port_net != nullptr;
}

void fu_ptrto_local_net_record(tm_string_record_t nvalue,
                               fu_local_net_record_t* ptrto_last_local_net,
                               fu_local_net_record_t** ptrto_local_net, bool* net_found) {
  *ptrto_local_net = search(ptrto_last_local_net, nvalue,
                            [](fu_local_net_record_t* r) { return r->ptrto_prev_rec; });
  *net_found = *ptrto_local_net != nullptr;
}

// Both results are set to the not-found state first, so each early exit leaves them consistent.
void fu_find_global_net_record(int32_t net_ind, fu_global_net_record_t** ptrto_global_net,
                               bool* net_found) {
  *ptrto_global_net = nullptr;
  *net_found = false;
  // Zero and negative indexes are refused here, so a record holding net_ind 0 cannot be returned
  // by accident.
  if (net_ind <= 0) return;
  int n = 0;
  for (fu_global_net_record_t* g = fu_sext.ptrto_first_global_net; g != nullptr && n < max_examined;
       g = g->ptrto_next_rec, ++n) {
    if (g->net_ind == net_ind) {
      *ptrto_global_net = g;
      *net_found = true;
      return;
    }
  }
}

// file_index works both ways: 1 to 32 reopens the sheet in that slot, while another value, such as
// 0, opens a new slot and writes its number back. sheet_found tells only that the sheet opened
// with a usable primary object; an unchecked sheet or one with errors still gives true, with an
// error counted and shown.
void fu_get_first_sheet(tm_string_record_t dirname_in, uint8_t* file_index, bool* sheet_found) {
  *sheet_found = false;
  const std::string dirname = fu_text(dirname_in);
  tm_string_record_t dir = dirname_in, sheet = fu_rec("sheet");
  tm_string_record_t data{}, link{}, value{};
  INTEGER16 current = 0;
  bool found = false;
  auto not_found = [&]() {
    fu_count_error();
    fu_show("!! Error : Sheet of INStance " + dirname + "  not found ? ");
  };
  tm_file_get_file_version(&dir, &sheet, &current, &data, &link, &value, &found);
  if (!found) return not_found();
  STATUS_T st{};
  if (*file_index >= 1 && *file_index <= 32) {
    bool version_found = false;
    tm_file_reopen(*file_index, &dir, &sheet, &version_found, &st);
    if (!version_found) return not_found();
  } else {
    tm_file_index_t fi = 0;
    // The caller's index is overwritten before the status is tested, so it changes even when the
    // open fails.
    tm_file_open(&dir, &sheet, &fi, &st);
    *file_index = fi;
    if (st.all != 0) return not_found();
  }
  INTEGER16 primary = 0;
  st.all = 0;
  tm_file_inq_primary_object(*file_index, &primary, &st);
  if (st.all != 0 || primary < 1) return not_found();
  *sheet_found = true;
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(*file_index, &h, &st);
  // Only the value 2 passes as checked, and num_errors is looked at only then, so a sheet gets at
  // most one of the two messages.
  if (h->U1.check_data_done != 2) {
    fu_count_error();
    fu_show("!! Error : Sheet of INStance " + dirname + "  NOT CHECKED ? ");
  } else if (h->U1.num_errors > 0) {
    fu_count_error();
    fu_show("!! Error : Sheet of INStance " + dirname + "  WITH Error(s) ? ");
  }
}
