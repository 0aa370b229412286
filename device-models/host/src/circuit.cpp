// The circuit: nodes, native elements, plug-in devices, the matrix and the
// three analyses.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <string_view>

#include <klu.h>

#include "spice3_host_hooks.h"
#include "spice3host.h"

namespace spice3host {

namespace {

// Frequencies of one AC sweep at most.
constexpr double kMaxAcPoints = 1e6;

// Units in the last place, of the sum of a row's terms, that the row
// balance allows for rounding (see worst_residual).
constexpr double kRoundingUlps = 16.0;

// A time in a message, with the digits a step of a nanosecond run needs.
std::string seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", t);
  return text;
}

constexpr long kInitMask =
    MODEINITFLOAT | MODEINITJCT | MODEINITFIX | MODEINITSMSIG | MODEINITTRAN | MODEINITPRED;

Circuit* host_of(CKTcircuit* ckt) {
  return static_cast<Circuit*>(ckt->CKThost);
}

int hook_mk_volt(CKTcircuit* ckt, CKTnode** node, IFuid inst, char* suffix) {
  return host_of(ckt)->mk_volt(node, inst, suffix);
}
int hook_dlt_nnum(CKTcircuit* ckt, int num) {
  return host_of(ckt)->dlt_nnum(num);
}
double* hook_make_elt(SMPmatrix* m, int row, int col) {
  if (m == nullptr || row < 0 || col < 0) return nullptr;
  const auto key = std::make_pair(row, col);
  auto it = m->index.find(key);
  if (m->laid_out) {
    if (it != m->index.end()) return &m->values[2 * it->second];
    // Not in the layout: kept apart until the next one takes it in.
    m->missed.push_back(key);
    return m->draft.emplace_back(std::array<double, 2>{}).data();
  }
  if (it == m->index.end()) {
    m->draft.push_back({0.0, 0.0});
    it = m->index.emplace(key, m->draft.size() - 1).first;
  }
  return m->draft[it->second].data();
}
int hook_integrate(CKTcircuit* ckt, double* geq, double* ceq, double cap, int qcap) {
  return host_of(ckt)->integrate(geq, ceq, cap, qcap);
}
int hook_terr(int qcap, CKTcircuit* ckt, double* step) {
  return host_of(ckt)->terr(qcap, step);
}

}  // namespace

// The circuit matrix as KLU takes it: compressed columns over the unknowns
// 1..n (ground's row and column are never solved).  The full pattern's
// entries are the slots of the matrix's elements, in the same order (an
// unknown without a diagonal element has an entry of its own there, that
// no device stamps).  An unknown whose row, column and right-hand side are
// all zero belongs to nothing (a deleted node, the node of a branch the
// device does not contribute to, an internal node no branch touches): it
// is held at 0, and the solver works on the pattern without its row and
// column (its diagonal kept, at 1); the matrix is the same otherwise.
// The symbolic analysis is done once per such pattern and the numeric
// factorisation refreshed at every solve, keeping the pivot order while it
// stays sound.
struct Circuit::Sparse {
  int n = 0;
  int nnz = 0;                   // entries of the full pattern
  std::vector<int> ap, ai, col;  // full pattern: column pointers, row and column of each entry
  // The pattern solved: the full one without the rows and columns of the
  // held unknowns but for their diagonals.
  std::vector<int> kp, ki;     // column pointers, rows
  std::vector<int> slot;       // per entry: its element's slot
  std::vector<int> kdiag;      // per unknown: its diagonal entry
  std::vector<int> dropped;    // slots left out, which have to stay zero
  std::vector<double> ax, az;  // values: real; complex interleaved
  // The real system as the solver takes it: each row divided by its
  // largest entry (the row scaling KLU would work out itself, which then
  // checks the whole pattern at every refactorisation as well).
  std::vector<double> rs, sx, b;
  bool row_maxima = false;   // rs holds the largest entries of ax's rows
  std::vector<double> full;  // work space: the full pattern's values
  std::vector<char> row_used, col_used;
  std::vector<char> current;        // per unknown: a branch current
  std::vector<double> r, big, mag;  // residual work space
  double rcond = 0.0;               // of the last factorisation with pivoting
  klu_common common{};              // real: rows scaled here
  klu_common zcommon{};             // complex: rows scaled by KLU
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;
  klu_numeric* znumeric = nullptr;

  // The unknowns held at 0, and whether they were searched since set-up.
  std::vector<int> holds;
  bool holds_known = false;

  Sparse() {
    klu_defaults(&common);
    common.halt_if_singular = 1;
    common.scale = -1;
    klu_defaults(&zcommon);
    zcommon.halt_if_singular = 1;
  }
  ~Sparse() { forget_pattern(); }
  Sparse(const Sparse&) = delete;
  Sparse& operator=(const Sparse&) = delete;

  void forget_pattern() {
    if (numeric) klu_free_numeric(&numeric, &common);
    if (znumeric) klu_z_free_numeric(&znumeric, &zcommon);
    if (symbolic) klu_free_symbolic(&symbolic, &common);
  }

  // Takes the devices' stamps into the entries solved (real parts, or the
  // complex pairs) and clears the elements for the next load.  The held
  // unknowns found last still hold while their rows, columns and
  // right-hand sides stay zero; otherwise they are searched again.  False
  // when the solver cannot analyse a new pattern.
  template <bool kComplex>
  bool gather(SMPmatrix* m, const std::vector<double>& rhs, const std::vector<double>& irhs) {
    constexpr int w = kComplex ? 2 : 1;
    double* v = m->values.data();
    bool stamped = false;
    for (int d : dropped) stamped |= v[2 * d] != 0.0 || (kComplex && v[2 * d + 1] != 0.0);
    bool ok = holds_known && !stamped;
    for (std::size_t k = 0; ok && k < holds.size(); ++k)
      ok = rhs[holds[k] + 1] == 0.0 && (!kComplex || irhs[holds[k] + 1] == 0.0);
    bool analysed = true;
    if (ok) {
      const int knnz = static_cast<int>(slot.size());
      if constexpr (kComplex) {
        for (int k = 0; k < knnz; ++k) {
          az[2 * k] = v[2 * slot[k]];
          az[2 * k + 1] = v[2 * slot[k] + 1];
        }
      } else {
        // The rows' largest entries on the way, for scale_rows.
        double* a = ax.data();
        const int* sl = slot.data();
        const int* row = ki.data();
        double* r = rs.data();
        std::fill(rs.begin(), rs.end(), 0.0);
        for (int k = 0; k < knnz; ++k) {
          a[k] = v[2 * sl[k]];
          r[row[k]] = std::max(r[row[k]], std::fabs(a[k]));
        }
        for (int i : holds) r[i] = std::max(r[i], 1.0);
        row_maxima = true;
      }
      hold_diagonals<kComplex>();
    } else {
      row_maxima = false;
      full.resize(w * static_cast<std::size_t>(nnz));
      for (int p = 0; p < nnz; ++p)
        for (int c = 0; c < w; ++c) full[w * p + c] = v[2 * p + c];
      analysed = settle<kComplex>(rhs, irhs);
    }
    std::fill(v, v + 2 * static_cast<std::size_t>(nnz), 0.0);
    m->taken = true;
    return analysed;
  }

  template <bool kComplex>
  void hold_diagonals() {
    for (int i : holds) (kComplex ? az[2 * kdiag[i]] : ax[kdiag[i]]) = 1.0;
  }

  // The search once more on the values gathered last (after a
  // factorisation found the matrix singular): false when nothing changed
  // or the new pattern cannot be analysed.
  template <bool kComplex>
  bool hold_again(const std::vector<double>& rhs, const std::vector<double>& irhs) {
    constexpr int w = kComplex ? 2 : 1;
    full.assign(w * static_cast<std::size_t>(nnz), 0.0);
    for (std::size_t k = 0; k < slot.size(); ++k)
      for (int c = 0; c < w; ++c) full[w * slot[k] + c] = (kComplex ? az : ax)[w * k + c];
    for (int i : holds)
      for (int c = 0; c < w; ++c) full[w * slot[kdiag[i]] + c] = 0.0;
    const std::vector<int> before = holds;
    row_maxima = false;
    return settle<kComplex>(rhs, irhs) && holds != before;
  }

  // Finds the unknowns to hold in the full pattern's values (in full),
  // lays the pattern solved out again when they changed, and takes the
  // values into it.
  template <bool kComplex>
  bool settle(const std::vector<double>& rhs, const std::vector<double>& irhs) {
    constexpr int w = kComplex ? 2 : 1;
    std::fill(row_used.begin(), row_used.end(), 0);
    std::fill(col_used.begin(), col_used.end(), 0);
    for (int p = 0; p < nnz; ++p) {
      if (full[w * p] == 0.0 && (!kComplex || full[w * p + 1] == 0.0)) continue;
      row_used[ai[p]] = 1;
      col_used[col[p]] = 1;
    }
    std::vector<int> found;
    for (int i = 0; i < n; ++i) {
      if (row_used[i] || col_used[i]) continue;
      if (rhs[i + 1] != 0.0 || (kComplex && irhs[i + 1] != 0.0)) continue;
      found.push_back(i);
    }
    holds_known = true;
    if (symbolic == nullptr || found != holds) {
      holds = std::move(found);
      if (!lay_out_solved()) return false;
    }
    for (std::size_t k = 0; k < slot.size(); ++k)
      for (int c = 0; c < w; ++c) (kComplex ? az : ax)[w * k + c] = full[w * slot[k] + c];
    hold_diagonals<kComplex>();
    return true;
  }

  // The real values and right-hand side scaled, each row by its largest
  // entry (1 for a row of zeros).
  void scale_rows(const std::vector<double>& rhs) {
    const int knnz = static_cast<int>(ki.size());
    const int* row = ki.data();
    const double* a = ax.data();
    double* r = rs.data();
    if (!row_maxima) {
      std::fill(rs.begin(), rs.end(), 0.0);
      for (int k = 0; k < knnz; ++k) r[row[k]] = std::max(r[row[k]], std::fabs(a[k]));
    }
    row_maxima = false;
    for (int i = 0; i < n; ++i) {
      if (r[i] == 0.0) r[i] = 1.0;
      b[i] = rhs[i + 1] / r[i];
    }
    double* scaled = sx.data();
    for (int k = 0; k < knnz; ++k) scaled[k] = a[k] / r[row[k]];
  }

  // The pattern solved for the present holds, analysed.
  bool lay_out_solved() {
    forget_pattern();
    std::vector<char> held(n, 0);
    for (int i : holds) held[i] = 1;
    kp.assign(n + 1, 0);
    ki.clear();
    slot.clear();
    dropped.clear();
    kdiag.assign(n, -1);
    for (int j = 0; j < n; ++j) {
      for (int p = ap[j]; p < ap[j + 1]; ++p) {
        const int i = ai[p];
        if (i != j && (held[i] || held[j])) {
          dropped.push_back(p);
          continue;
        }
        if (i == j) kdiag[j] = static_cast<int>(ki.size());
        ki.push_back(i);
        slot.push_back(p);
      }
      kp[j + 1] = static_cast<int>(ki.size());
    }
    ax.assign(ki.size(), 0.0);
    sx.assign(ki.size(), 0.0);
    az.assign(2 * ki.size(), 0.0);
    rcond = 0.0;
    symbolic = klu_analyze(n, kp.data(), ki.data(), &common);
    return symbolic != nullptr;
  }
};

// What the node-balance test needs to know of the currents at each
// unknown.  A row of the stamped system, at the point the devices were
// evaluated at, is what Kirchhoff's current law leaves over there; it is
// held to the largest current that one element carries at that node (a
// resistor, a source, one branch of a plug-in's instance), never to the
// terms of the linearisation, which can be orders of magnitude larger than
// any current.  The plug-ins' branches are read back through their own
// tables: the saved value of each current branch I_p_n and of its charge's
// current Iq_p_n, and each voltage branch V_p_n, whose current is its
// branch node's unknown.  The unknowns of a plug-in whose table names no
// branches are held to the largest term of their rows instead.
struct Circuit::Balance {
  struct Branch {
    int value_id = 0;
    int charge_id = -1;
    int p = -1, n = -1;  // signal indexes, -1 the ground
    bool voltage = false;
    std::string node_key;  // voltage branch: its node's suffix without '_'
  };
  // What the table of one plug-in tells.
  struct Table {
    bool described = false;
    std::vector<int> signal_ids;  // the rows asking the signals' node numbers
    std::vector<Branch> branches;
  };
  struct Instance {
    GENinstance* inst = nullptr;
    Plugin* plugin = nullptr;
    const Table* table = nullptr;
    std::vector<int> signal_nodes;
    std::vector<int> branch_nodes;  // per branch: a voltage branch's node
    unsigned probed = 0;            // round of the last reading
  };
  std::vector<std::unique_ptr<Table>> tables;
  std::vector<Instance> instances;
  std::vector<int> row_start, row_inst;  // per unknown: the described instances at it
  std::vector<char> by_terms;            // per unknown: held to the largest term
  bool any_by_terms = false;
  std::vector<double> scale;  // per unknown: largest current (or term)
  std::vector<int> failing;
  unsigned round = 0;

  static std::string without_underscores(std::string_view s) {
    std::string out;
    for (char c : s)
      if (c != '_') out += c;
    return out;
  }

  // The branches of a generated plug-in, from the row names its contract
  // gives them.
  static std::unique_ptr<Table> read_table(const Plugin& plugin) {
    auto t = std::make_unique<Table>();
    const IFdevice& pub = plugin.dev().DEVpublic;
    const int rows = *pub.numInstanceParms;
    const IFparm* parm = pub.instanceParms;
    if (parm == nullptr || plugin.dev().DEVask == nullptr) return t;
    constexpr int kOutReal = IF_REAL | IF_ASK | IF_UNINTERESTING;
    constexpr int kOutInt = IF_INTEGER | IF_ASK | IF_UNINTERESTING;
    std::vector<std::string> signals;
    std::map<std::string, int> out_real;
    for (int i = 0; i < rows; ++i) {
      if (parm[i].keyword == nullptr || parm[i].description == nullptr) continue;
      const std::string_view key = parm[i].keyword, desc = parm[i].description;
      if (parm[i].dataType == kOutInt && desc.starts_with("Number of ") &&
          desc.ends_with(" node")) {
        const std::string_view sig = desc.substr(10, desc.size() - 15);
        if (!sig.empty() && key.size() == sig.size() + 4 && key.starts_with(sig) &&
            key.ends_with("node")) {
          signals.emplace_back(sig);
          t->signal_ids.push_back(parm[i].id);
        }
      } else if (parm[i].dataType == kOutReal) {
        out_real.emplace(key, parm[i].id);
      }
    }
    if (signals.empty()) return t;
    auto id = [&](const std::string& key) {
      auto it = out_real.find(key);
      return it == out_real.end() ? -1 : it->second;
    };
    const int count = static_cast<int>(signals.size());
    auto name = [&](int k) { return k == count ? std::string("gnd") : signals[k]; };
    for (int p = 0; p <= count; ++p) {
      for (int n = 0; n <= count; ++n) {
        if (p == n) continue;
        const std::string pair = name(p) + "_" + name(n);
        for (bool voltage : {false, true}) {
          const int value = id((voltage ? "V_" : "I_") + pair);
          if (value < 0) continue;
          Branch b;
          b.value_id = value;
          b.charge_id = id((voltage ? "Iqv_" : "Iq_") + pair);
          b.p = p == count ? -1 : p;
          b.n = n == count ? -1 : n;
          b.voltage = voltage;
          if (voltage) b.node_key = "br" + without_underscores(pair) + "Node";
          t->branches.push_back(b);
        }
      }
    }
    t->described = !t->branches.empty();
    return t;
  }
};

double Source::value(double t, bool transient) const {
  if (!transient) return dc;
  auto arg = [&](std::size_t i, double def) { return i < args.size() ? args[i] : def; };
  switch (kind) {
    case Kind::kDc:
      return dc;
    case Kind::kPulse: {
      const double v1 = arg(0, 0), v2 = arg(1, 0), td = arg(2, 0);
      const double tr = arg(3, 0), tf = arg(4, 0), pw = arg(5, 0), per = arg(6, 0);
      if (t < td) return v1;
      double tt = t - td;
      if (per > 0) tt = std::fmod(tt, per);
      if (tt < tr) return v1 + (v2 - v1) * (tr > 0 ? tt / tr : 1.0);
      if (tt < tr + pw) return v2;
      if (tt < tr + pw + tf) return v2 + (v1 - v2) * (tt - tr - pw) / tf;
      return v1;
    }
    case Kind::kSin: {
      const double vo = arg(0, 0), va = arg(1, 0), f = arg(2, 0), td = arg(3, 0), theta = arg(4, 0);
      if (t < td) return vo;
      const double tt = t - td;
      return vo + va * std::exp(-tt * theta) * std::sin(2 * std::numbers::pi * f * tt);
    }
  }
  return dc;
}

void Source::breakpoints(double tstop, std::vector<double>* out) const {
  if (kind != Kind::kPulse) return;
  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : 0.0; };
  const double td = arg(2), tr = arg(3), tf = arg(4), pw = arg(5), per = arg(6);
  // Periods that end before t = 0 (a negative delay) are skipped; a period
  // too short to move the time on ends the list (tran refuses it first).
  double base = td;
  const double span = tr + pw + tf;
  if (per > 0 && base + span < 0) base += std::floor(-(base + span) / per) * per;
  for (int periods = 0; base <= tstop && periods < 1000000; ++periods) {
    for (double t : {base, base + tr, base + tr + pw, base + tr + pw + tf})
      if (t > 0 && t < tstop) out->push_back(t);
    if (!(per > 0) || out->size() > 100000 || base + per == base) break;
    base += per;
  }
}

double TranResult::at(int node, double t) const {
  if (time.empty()) return 0.0;
  auto it = std::lower_bound(time.begin(), time.end(), t);
  if (it == time.begin()) return x.front()[node];
  if (it == time.end()) return x.back()[node];
  const std::size_t i = it - time.begin();
  const double t0 = time[i - 1], t1 = time[i];
  const double w = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
  return x[i - 1][node] * (1 - w) + x[i][node] * w;
}

Circuit::Circuit(const Options& opts) : opts_(opts) {
  ckt_.CKThost = this;
  ckt_.CKTtemp = opts_.temp;
  ckt_.CKTabstol = opts_.abstol;
  ckt_.CKTreltol = opts_.reltol;
  ckt_.CKTchgtol = opts_.chgtol;
  ckt_.CKTvoltTol = opts_.vntol;
  ckt_.CKTtrtol = opts_.trtol;
  ckt_.CKTgmin = opts_.gmin;
  ckt_.CKTgmax = 1e9;
  new_node("0", SP_VOLTAGE);
  node_by_name_["gnd"] = 0;
}

Circuit::~Circuit() {
  for (auto& d : devices_) {
    if (d.plugin->dev().DEVdestroy != nullptr) {
      d.plugin->dev().DEVdestroy(&d.head);
    } else {
      for (GENmodel* m = d.head; m != nullptr;) {
        for (GENinstance* i = m->GENinstances; i != nullptr;) {
          GENinstance* next = i->GENnextInstance;
          std::free(i);
          i = next;
        }
        GENmodel* next = m->GENnextModel;
        std::free(m);
        m = next;
      }
    }
  }
}

void Circuit::fill_hooks(spice3_host_hooks_rec* hooks) {
  hooks->mkVolt = hook_mk_volt;
  hooks->dltNNum = hook_dlt_nnum;
  hooks->makeElt = hook_make_elt;
  hooks->integrate = hook_integrate;
  hooks->terr = hook_terr;
}

int Circuit::new_node(const std::string& name, int type) {
  const int number = static_cast<int>(nodes_.size());
  NodeRec& n = nodes_.emplace_back();
  n.name = name;
  n.type = type;
  n.rec.name = const_cast<char*>(n.name.c_str());
  n.rec.type = type;
  n.rec.number = number;
  node_by_name_.emplace(name, number);
  return number;
}

int Circuit::node(const std::string& name) {
  auto it = node_by_name_.find(name);
  if (it != node_by_name_.end()) return it->second;
  set_up_ = false;
  return new_node(name, SP_VOLTAGE);
}

int Circuit::find_node(const std::string& name) const {
  auto it = node_by_name_.find(name);
  return it == node_by_name_.end() ? -1 : it->second;
}

int Circuit::node_type(int number) const {
  return number >= 0 && number < node_count() ? nodes_[number].type : SP_VOLTAGE;
}

std::string Circuit::node_name(int number) const {
  return number >= 0 && number < node_count() ? nodes_[number].name : std::string();
}

void Circuit::add_resistor(const std::string& name, int a, int b, double ohms) {
  NativeElement e;
  e.kind = 'R';
  e.name = name;
  e.a = a;
  e.b = b;
  e.value = ohms;
  natives_.push_back(e);
  set_up_ = false;
}

void Circuit::add_capacitor(const std::string& name, int a, int b, double farads) {
  NativeElement e;
  e.kind = 'C';
  e.name = name;
  e.a = a;
  e.b = b;
  e.value = farads;
  natives_.push_back(e);
  set_up_ = false;
}

int Circuit::add_vsource(const std::string& name, int pos, int neg, const Source& src) {
  NativeElement e;
  e.kind = 'V';
  e.name = name;
  e.a = pos;
  e.b = neg;
  e.src = src;
  e.branch = new_node(name + "#branch", SP_CURRENT);
  natives_.push_back(e);
  set_up_ = false;
  return e.branch;
}

void Circuit::add_isource(const std::string& name, int pos, int neg, const Source& src) {
  NativeElement e;
  e.kind = 'I';
  e.name = name;
  e.a = pos;
  e.b = neg;
  e.src = src;
  natives_.push_back(e);
  set_up_ = false;
}

void Circuit::set_initial_condition(int node, double volts) {
  ics_[node] = volts;
}

Circuit::DeviceSlot* Circuit::slot_of(const Plugin& plugin) {
  for (auto& d : devices_)
    if (d.plugin == &plugin) return &d;
  return nullptr;
}

Circuit::DeviceSlot* Circuit::slot_of_model(GENmodel* model) {
  for (auto& d : devices_)
    for (GENmodel* m = d.head; m != nullptr; m = m->GENnextModel)
      if (m == model) return &d;
  return nullptr;
}

GENmodel** Circuit::model_list(const Plugin& plugin) {
  DeviceSlot* d = slot_of(plugin);
  return d ? &d->head : nullptr;
}

GENmodel* Circuit::add_model(Plugin& plugin, const std::string& name) {
  DeviceSlot* d = slot_of(plugin);
  if (d == nullptr) {
    devices_.push_back(DeviceSlot{&plugin});
    d = &devices_.back();
  }
  auto* m = static_cast<GENmodel*>(std::calloc(1, plugin.model_size()));
  if (m == nullptr) return nullptr;
  m->GENmodType = static_cast<int>(d - devices_.data());
  m->GENmodName = const_cast<char*>(names_.emplace_back(name).c_str());
  GENmodel** link = &d->head;
  while (*link != nullptr) link = &(*link)->GENnextModel;
  *link = m;
  set_up_ = false;
  return m;
}

GENinstance* Circuit::add_instance(GENmodel* model, const std::string& name,
                                   const std::vector<int>& terminals) {
  DeviceSlot* d = slot_of_model(model);
  if (d == nullptr || static_cast<int>(terminals.size()) != d->plugin->terminals()) return nullptr;
  auto* inst = static_cast<GENinstance*>(std::calloc(1, d->plugin->instance_size()));
  if (inst == nullptr) return nullptr;
  inst->GENmodPtr = model;
  inst->GENname = const_cast<char*>(names_.emplace_back(name).c_str());
  // Terminal node numbers follow the state index, one int each.
  auto* bytes = reinterpret_cast<unsigned char*>(inst);
  for (std::size_t i = 0; i < terminals.size(); ++i) {
    const int n = terminals[i];
    std::memcpy(bytes + offsetof(GENinstance, GENnode1) + i * sizeof(int), &n, sizeof n);
  }
  GENinstance** link = &model->GENinstances;
  while (*link != nullptr) link = &(*link)->GENnextInstance;
  *link = inst;
  set_up_ = false;
  return inst;
}

int Circuit::set_model_param(GENmodel* model, const std::string& keyword, const IFvalue& v) {
  DeviceSlot* d = slot_of_model(model);
  if (d == nullptr) return E_NOMOD;
  const IFparm* p = d->plugin->find_model_parm(keyword);
  if (p == nullptr || !(p->dataType & IF_SET)) return E_BADPARM;
  IFvalue copy = v;
  return d->plugin->dev().DEVmodParam(p->id, &copy, model);
}

int Circuit::set_model_param(GENmodel* model, const std::string& keyword, double v) {
  DeviceSlot* d = slot_of_model(model);
  if (d == nullptr) return E_NOMOD;
  const IFparm* p = d->plugin->find_model_parm(keyword);
  IFvalue value{};
  if (p != nullptr && (p->dataType & (IF_INTEGER | IF_FLAG)))
    value.iValue = static_cast<int>(v);
  else
    value.rValue = v;
  return set_model_param(model, keyword, value);
}

int Circuit::set_instance_param(GENinstance* inst, const std::string& keyword, const IFvalue& v) {
  DeviceSlot* d = inst ? slot_of_model(inst->GENmodPtr) : nullptr;
  if (d == nullptr) return E_NODEV;
  const IFparm* p = d->plugin->find_instance_parm(keyword);
  if (p == nullptr || !(p->dataType & IF_SET)) return E_BADPARM;
  IFvalue copy = v;
  return d->plugin->dev().DEVparam(p->id, &copy, inst, nullptr);
}

int Circuit::set_instance_param(GENinstance* inst, const std::string& keyword, double v) {
  DeviceSlot* d = inst ? slot_of_model(inst->GENmodPtr) : nullptr;
  if (d == nullptr) return E_NODEV;
  const IFparm* p = d->plugin->find_instance_parm(keyword);
  IFvalue value{};
  if (p != nullptr && (p->dataType & (IF_INTEGER | IF_FLAG)))
    value.iValue = static_cast<int>(v);
  else
    value.rValue = v;
  return set_instance_param(inst, keyword, value);
}

int Circuit::ask_instance(GENinstance* inst, const std::string& keyword, IFvalue* v) {
  DeviceSlot* d = inst ? slot_of_model(inst->GENmodPtr) : nullptr;
  if (d == nullptr) return E_NODEV;
  const IFparm* p = d->plugin->find_instance_parm(keyword);
  if (p == nullptr || !(p->dataType & IF_ASK) || d->plugin->dev().DEVask == nullptr)
    return E_BADPARM;
  return d->plugin->dev().DEVask(&ckt_, inst, p->id, v, nullptr);
}

int Circuit::ask_model(GENmodel* model, const std::string& keyword, IFvalue* v) {
  DeviceSlot* d = slot_of_model(model);
  if (d == nullptr) return E_NOMOD;
  const IFparm* p = d->plugin->find_model_parm(keyword);
  if (p == nullptr || d->plugin->dev().DEVmodAsk == nullptr) return E_BADPARM;
  return d->plugin->dev().DEVmodAsk(&ckt_, model, p->id, v);
}

// ---- host services ----

int Circuit::mk_volt(CKTnode** node, IFuid inst, const char* suffix) {
  if (node == nullptr) return E_BADPARM;
  std::string name = inst ? static_cast<const char*>(inst) : "";
  name += "#";
  name += suffix ? suffix : "";
  // Node names are unique: a repeated set-up after unsetup gets a new one.
  while (node_by_name_.count(name)) name += "'";
  // The generated set-up names the unknown of a voltage branch "br...":
  // it is the current through that branch.
  const bool branch = suffix != nullptr && std::strncmp(suffix, "br", 2) == 0;
  const int n = new_node(name, branch ? SP_CURRENT : SP_VOLTAGE);
  nodes_[n].internal = true;
  nodes_[n].owner = inst;
  nodes_[n].suffix = suffix ? suffix : "";
  *node = &nodes_[n].rec;
  return OK;
}

int Circuit::dlt_nnum(int number) {
  if (number <= 0 || number >= node_count()) return E_BADPARM;
  nodes_[number].deleted = true;
  return OK;
}

void Circuit::set_integration(int order) {
  order_ = order;
  std::fill(std::begin(ckt_.CKTag), std::end(ckt_.CKTag), 0.0);
  const double h = ckt_.CKTdelta;
  if (order_ == 1) {
    ckt_.CKTag[0] = 1.0 / h;
    ckt_.CKTag[1] = -1.0 / h;
  } else {
    ckt_.CKTag[0] = 2.0 / h;
    ckt_.CKTag[1] = -2.0 / h;
  }
}

int Circuit::integrate(double* geq, double* ceq, double cap, int qcap) {
  if (qcap < 0 || qcap + 1 >= num_states_) return E_BADPARM;
  double* s0 = ckt_.CKTstate0;
  double* s1 = ckt_.CKTstate1;
  // Backward Euler: i = (q0 - q1)/h.  Trapezoid: i = 2/h (q0 - q1) - i1.
  double i = ckt_.CKTag[0] * (s0[qcap] - s1[qcap]);
  if (order_ == 2) i -= s1[qcap + 1];
  s0[qcap + 1] = i;
  if (geq) *geq = ckt_.CKTag[0] * cap;
  if (ceq) *ceq = i - ckt_.CKTag[0] * s0[qcap];
  return OK;
}

int Circuit::terr(int qcap, double* timeStep) {
  if (timeStep == nullptr || qcap < 0 || qcap + 1 >= num_states_) return E_BADPARM;
  // The divided difference of order k+1 over the present and the k+1 last
  // accepted charges estimates the local error of an order-k step; its
  // weights on the charges depend on the steps alone, worked out once per
  // step.
  const int k = order_;
  if (history_ < k + 1) return OK;
  const double h = ckt_.CKTdelta;
  if (terr_weights_.order != k || terr_weights_.delta != h || terr_weights_.before != delta_old_) {
    double t[4];
    t[0] = 0.0;
    t[1] = -h;
    for (int i = 2; i <= k + 1; ++i) t[i] = t[i - 1] - delta_old_[i - 2];
    for (int i = 0; i <= k + 1; ++i) {
      double product = 1.0;
      for (int j = 0; j <= k + 1; ++j)
        if (j != i) product *= t[i] - t[j];
      terr_weights_.w[i] = 1.0 / product;
    }
    terr_weights_.order = k;
    terr_weights_.delta = h;
    terr_weights_.before = delta_old_;
  }
  double dd = 0.0;
  for (int i = 0; i <= k + 1; ++i) dd += terr_weights_.w[i] * ckt_.CKTstates[i][qcap];
  const double diff = std::fabs(dd);
  if (!(diff > 0.0)) return OK;
  const double* s0 = ckt_.CKTstate0;
  const double* s1 = ckt_.CKTstate1;
  const double itol =
      opts_.reltol * std::max(std::fabs(s0[qcap + 1]), std::fabs(s1[qcap + 1])) + opts_.abstol;
  const double qtol =
      opts_.reltol * std::max(std::fabs(s0[qcap]), std::fabs(s1[qcap])) + opts_.chgtol;
  const double allowed = opts_.trtol * std::max(itol * h, qtol);
  // Error of a step h: h^2 |dd2| (backward Euler), h^3 |dd3| / 2 (trapezoid).
  const double coef = k == 1 ? 1.0 : 0.5;
  const double q = allowed / (coef * diff);
  // The root only where it can lower the step (its power compared first,
  // with a margin for rounding).
  const double bound = k == 1 ? *timeStep * *timeStep : *timeStep * *timeStep * *timeStep;
  if (!(q < bound * (1 + 1e-9))) return OK;
  const double hnew = k == 1 ? std::sqrt(q) : std::cbrt(q);
  if (hnew < *timeStep) *timeStep = hnew;
  return OK;
}

// ---- set-up and loading ----

// The native elements' matrix elements and states, then every device's
// set-up.
Status Circuit::make_elements() {
  num_states_ = 0;
  for (auto& e : natives_) {
    auto mk = [&](int r, int c) { return hook_make_elt(&matrix_, r, c); };
    if (e.kind == 'R' || e.kind == 'C') {
      e.pa = {mk(e.a, e.a), mk(e.b, e.b), mk(e.a, e.b), mk(e.b, e.a)};
      if (e.kind == 'C') {
        e.state = num_states_;
        num_states_ += 2;
      }
    } else if (e.kind == 'V') {
      e.pv = {mk(e.a, e.branch), mk(e.b, e.branch), mk(e.branch, e.a), mk(e.branch, e.b)};
    }
  }
  for (auto& d : devices_) {
    const int rc = d.plugin->dev().DEVsetup(&matrix_, d.head, &ckt_, &num_states_);
    if (rc != OK)
      return Status::fail(d.plugin->name() + " set-up failed with code " + std::to_string(rc));
  }
  return {};
}

// Set-up: the devices make their elements, the host lays the pattern out
// and sets the devices up again so that they stamp into the laid-out
// slots.  A device that makes an element the layout lacks gets another
// layout and set-up, a few times at most.
Status Circuit::setup() {
  if (set_up_) return {};
  matrix_ = SMPmatrix{};
  for (int pass = 0;; ++pass) {
    if (Status s = make_elements(); !s) return s;
    if (matrix_.laid_out && matrix_.missed.empty()) break;
    if (pass == 4) return Status::fail("the devices make other matrix elements at every set-up");
    if (Status s = lay_out(); !s) return s;
  }
  resistors_.clear();
  others_.clear();
  for (std::size_t k = 0; k < natives_.size(); ++k) {
    const NativeElement& e = natives_[k];
    if (e.kind == 'R')
      resistors_.push_back({e.pa, 1.0 / e.value, e.a, e.b});
    else
      others_.push_back(static_cast<int>(k));
  }
  for (auto& d : devices_) {
    if (d.plugin->dev().DEVtemperature != nullptr) {
      const int trc = d.plugin->dev().DEVtemperature(d.head, &ckt_);
      if (trc != OK) return Status::fail(d.plugin->name() + " temperature update failed");
    }
  }
  const std::size_t n = nodes_.size();
  for (auto& s : states_) s.assign(std::max(num_states_, 1), 0.0);
  for (int i = 0; i < CKT_MAX_STATES; ++i) ckt_.CKTstates[i] = states_[i].data();
  rhs_.assign(n, 0.0);
  rhs_old_.assign(n, 0.0);
  irhs_.assign(n, 0.0);
  irhs_old_.assign(n, 0.0);
  ckt_.CKTrhs = rhs_.data();
  ckt_.CKTrhsOld = rhs_old_.data();
  ckt_.CKTirhs = irhs_.data();
  ckt_.CKTirhsOld = irhs_old_.data();
  // The step limit holds back the voltages the devices see: their terminals
  // and their internal nodes (not the currents of their voltage branches).
  unknown_kind_.assign(n, 0);
  for (const auto& d : devices_) {
    const int terms = d.plugin->terminals();
    for (GENmodel* m = d.head; m != nullptr; m = m->GENnextModel)
      for (GENinstance* in = m->GENinstances; in != nullptr; in = in->GENnextInstance) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(in);
        for (int t = 0; t < terms; ++t) {
          int tn = 0;
          std::memcpy(&tn, bytes + offsetof(GENinstance, GENnode1) + t * sizeof(int), sizeof tn);
          if (tn > 0 && static_cast<std::size_t>(tn) < n) unknown_kind_[tn] |= kDeviceNode;
        }
      }
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (nodes_[k].internal && nodes_[k].type == SP_VOLTAGE) unknown_kind_[k] |= kDeviceNode;
    if (nodes_[k].type == SP_CURRENT) unknown_kind_[k] |= kBranchCurrent;
  }
  setup_balance();
  set_up_ = true;
  return {};
}

void Circuit::unsetup() {
  for (auto& d : devices_)
    if (d.plugin->dev().DEVunsetup != nullptr) d.plugin->dev().DEVunsetup(d.head, &ckt_);
  set_up_ = false;
}

// Zeroes every element and the right-hand sides before a load.  The
// solver's entries are zero already when a gather took them since the last
// load (it clears them as it copies); then only ground's elements are.
void Circuit::clear_matrix() {
  auto from = matrix_.values.begin();
  if (matrix_.taken && sparse_) from += 2 * static_cast<std::ptrdiff_t>(sparse_->nnz);
  std::fill(from, matrix_.values.end(), 0.0);
  matrix_.taken = false;
  std::fill(rhs_.begin(), rhs_.end(), 0.0);
  std::fill(irhs_.begin(), irhs_.end(), 0.0);
}

double Circuit::source_value(const Source& src, long mode) const {
  const double v = src.value(ckt_.CKTtime, (mode & (MODETRAN | MODETRANOP)) != 0);
  return (mode & MODETRAN) ? v : v * src_factor_;
}

void Circuit::load_native(long mode) {
  for (const Conductance& r : resistors_) {
    *r.pa[0] += r.g;
    *r.pa[1] += r.g;
    *r.pa[2] -= r.g;
    *r.pa[3] -= r.g;
  }
  for (int k : others_) {
    NativeElement& e = natives_[k];
    switch (e.kind) {
      case 'R':
        break;
      case 'C': {
        const double v = rhs_old_[e.a] - rhs_old_[e.b];
        const double q = e.value * v;
        double* s0 = ckt_.CKTstate0;
        s0[e.state] = q;
        if (mode & MODEINITTRAN) {
          ckt_.CKTstate1[e.state] = q;
          ckt_.CKTstate2[e.state] = q;
        }
        if (!(mode & MODETRAN)) {
          s0[e.state + 1] = 0.0;
          break;
        }
        double geq = 0.0, ceq = 0.0;
        integrate(&geq, &ceq, e.value, e.state);
        *e.pa[0] += geq;
        *e.pa[1] += geq;
        *e.pa[2] -= geq;
        *e.pa[3] -= geq;
        rhs_[e.a] -= ceq;
        rhs_[e.b] += ceq;
        break;
      }
      case 'V': {
        *e.pv[0] += 1.0;
        *e.pv[1] -= 1.0;
        *e.pv[2] += 1.0;
        *e.pv[3] -= 1.0;
        rhs_[e.branch] += source_value(e.src, mode);
        break;
      }
      case 'I': {
        const double i = source_value(e.src, mode);
        rhs_[e.a] -= i;
        rhs_[e.b] += i;
        break;
      }
    }
  }
}

void Circuit::load_native_ac() {
  const double w = ckt_.CKTomega;
  for (auto& e : natives_) {
    switch (e.kind) {
      case 'R': {
        const double g = 1.0 / e.value;
        e.pa[0][0] += g;
        e.pa[1][0] += g;
        e.pa[2][0] -= g;
        e.pa[3][0] -= g;
        break;
      }
      case 'C': {
        const double b = w * e.value;
        e.pa[0][1] += b;
        e.pa[1][1] += b;
        e.pa[2][1] -= b;
        e.pa[3][1] -= b;
        break;
      }
      case 'V': {
        *e.pv[0] += 1.0;
        *e.pv[1] -= 1.0;
        *e.pv[2] += 1.0;
        *e.pv[3] -= 1.0;
        const double ph = e.src.ac_phase * std::numbers::pi / 180.0;
        rhs_[e.branch] += e.src.ac_mag * std::cos(ph);
        irhs_[e.branch] += e.src.ac_mag * std::sin(ph);
        break;
      }
      case 'I': {
        const double ph = e.src.ac_phase * std::numbers::pi / 180.0;
        rhs_[e.a] -= e.src.ac_mag * std::cos(ph);
        rhs_[e.b] += e.src.ac_mag * std::cos(ph);
        irhs_[e.a] -= e.src.ac_mag * std::sin(ph);
        irhs_[e.b] += e.src.ac_mag * std::sin(ph);
        break;
      }
    }
  }
}

Status Circuit::load(long mode) {
  ckt_.CKTmode = mode;
  clear_matrix();
  load_native(mode);
  for (auto& d : devices_) {
    const int rc = d.plugin->dev().DEVload(d.head, &ckt_);
    if (rc != OK)
      return Status::device_failure(d.plugin->name() + " load failed with code " +
                                    std::to_string(rc));
  }
  return {};
}

// ---- linear solvers ----

// Lays the elements made so far out, column by column over the unknowns
// (ground's elements last); the first solve analyses the pattern.
Status Circuit::lay_out() {
  const int n = static_cast<int>(nodes_.size()) - 1;
  std::vector<std::pair<int, int>> keys;
  for (const auto& [key, idx] : matrix_.index) keys.push_back(key);
  keys.insert(keys.end(), matrix_.missed.begin(), matrix_.missed.end());
  for (const auto& [row, col] : keys)
    if (row > n || col > n)
      return Status::fail("matrix element (" + std::to_string(row) + ", " + std::to_string(col) +
                          ") outside the circuit's " + std::to_string(n + 1) + " nodes");
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    const bool ga = a.first == 0 || a.second == 0, gb = b.first == 0 || b.second == 0;
    if (ga != gb) return gb;
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  sparse_ = std::make_unique<Sparse>();
  Sparse& s = *sparse_;
  s.n = n;
  s.ap.assign(n + 1, 0);
  matrix_.index.clear();
  // Entries column by column; an unknown without a diagonal element gets
  // an entry there that no device stamps.
  std::size_t k = 0;
  for (int c = 1; c <= n; ++c) {
    bool diagonal = false;
    auto entry = [&](int row, bool element) {
      const int p = static_cast<int>(s.ai.size());
      if (element) matrix_.index.emplace(keys[k++], p);
      s.ai.push_back(row - 1);
      s.col.push_back(c - 1);
      if (row == c) diagonal = true;
      ++s.ap[c];
    };
    while (k < keys.size() && keys[k].first > 0 && keys[k].second == c) {
      if (!diagonal && keys[k].first > c)
        entry(c, false);
      else
        entry(keys[k].first, true);
    }
    if (!diagonal) entry(c, false);
  }
  s.nnz = static_cast<int>(s.ai.size());
  std::size_t slots = s.nnz;
  for (; k < keys.size(); ++k) matrix_.index.emplace(keys[k], slots++);
  for (int j = 0; j < n; ++j) s.ap[j + 1] += s.ap[j];
  matrix_.values.assign(2 * slots, 0.0);
  matrix_.draft.clear();
  matrix_.missed.clear();
  matrix_.laid_out = true;
  s.b.assign(n, 0.0);
  s.rs.assign(n, 1.0);
  s.row_used.assign(n, 0);
  s.col_used.assign(n, 0);
  s.current.assign(n + 1, 0);
  for (int i = 1; i <= n; ++i) s.current[i] = nodes_[i].type == SP_CURRENT;
  s.r.assign(n + 1, 0.0);
  s.big.assign(n + 1, 0.0);
  s.mag.assign(n + 1, 0.0);
  return {};
}

namespace {

// Backward error of a solve: every row of A x = b within a few digits of
// the rounding of its terms.  A pivot order kept from an earlier
// factorisation that no longer suits the values fails this.
bool solve_is_sound(int n, const std::vector<int>& ap, const std::vector<int>& ai, const double* ax,
                    const double* b, const double* x, bool cplx) {
  const int w = cplx ? 2 : 1;
  std::vector<double> r(static_cast<std::size_t>(n) * w, 0.0), scale(n, 0.0);
  for (int j = 0; j < n; ++j) {
    for (int p = ap[j]; p < ap[j + 1]; ++p) {
      const int i = ai[p];
      if (cplx) {
        const double ar = ax[2 * p], aim = ax[2 * p + 1], xr = x[2 * j], xi = x[2 * j + 1];
        r[2 * i] += ar * xr - aim * xi;
        r[2 * i + 1] += ar * xi + aim * xr;
        scale[i] += std::hypot(ar, aim) * std::hypot(xr, xi);
      } else {
        r[i] += ax[p] * x[j];
        scale[i] += std::fabs(ax[p] * x[j]);
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < w; ++k) {
      const double bi = b[i * w + k];
      if (!(std::fabs(r[i * w + k] - bi) <= 1e-8 * (scale[i] + std::fabs(bi)) + 1e-300))
        return false;
    }
  }
  return true;
}

}  // namespace

Status Circuit::solve_real(std::vector<double>* x) {
  Sparse& s = *sparse_;
  const int n = s.n;
  x->assign(n + 1, 0.0);
  if (n == 0) return {};
  if (!s.gather<false>(&matrix_, rhs_, irhs_))
    return Status::fail("cannot analyse the circuit matrix");
  s.scale_rows(rhs_);
  // The pivot order of the last full factorisation is kept while the
  // diagonal of U stays as well conditioned as it was then (within a
  // factor of 1000); otherwise the values are factorised afresh.
  bool fresh = s.numeric == nullptr;
  if (!fresh &&
      (!klu_refactor(s.kp.data(), s.ki.data(), s.sx.data(), s.symbolic, s.numeric, &s.common) ||
       !klu_rcond(s.symbolic, s.numeric, &s.common) || !(s.common.rcond >= 1e-3 * s.rcond))) {
    klu_free_numeric(&s.numeric, &s.common);
    fresh = true;
  }
  if (fresh) {
    s.numeric = klu_factor(s.kp.data(), s.ki.data(), s.sx.data(), s.symbolic, &s.common);
    // Unknowns that nothing touches any more are held, and the values
    // factorised once again.
    if (s.numeric == nullptr && s.hold_again<false>(rhs_, irhs_)) {
      s.scale_rows(rhs_);
      s.numeric = klu_factor(s.kp.data(), s.ki.data(), s.sx.data(), s.symbolic, &s.common);
    }
    if (s.numeric == nullptr) return Status::fail("singular matrix");
    s.rcond = klu_rcond(s.symbolic, s.numeric, &s.common) ? s.common.rcond : 0.0;
  }
  std::copy(s.b.begin(), s.b.end(), x->begin() + 1);
  klu_solve(s.symbolic, s.numeric, n, 1, x->data() + 1, &s.common);
  return {};
}

Status Circuit::solve_complex(std::vector<std::complex<double>>* x) {
  using C = std::complex<double>;
  Sparse& s = *sparse_;
  const int n = s.n;
  x->assign(n + 1, C(0));
  if (n == 0) return {};
  if (!s.gather<true>(&matrix_, rhs_, irhs_))
    return Status::fail("cannot analyse the circuit matrix");
  std::vector<double> b(2 * static_cast<std::size_t>(n)), xb;
  for (int i = 0; i < n; ++i) {
    b[2 * i] = rhs_[i + 1];
    b[2 * i + 1] = irhs_[i + 1];
  }
  bool fresh = s.znumeric == nullptr;
  if (!fresh &&
      !klu_z_refactor(s.kp.data(), s.ki.data(), s.az.data(), s.symbolic, s.znumeric, &s.zcommon)) {
    klu_z_free_numeric(&s.znumeric, &s.zcommon);
    fresh = true;
  }
  for (;;) {
    if (fresh) {
      s.znumeric = klu_z_factor(s.kp.data(), s.ki.data(), s.az.data(), s.symbolic, &s.zcommon);
      if (s.znumeric == nullptr && s.hold_again<true>(rhs_, irhs_))
        s.znumeric = klu_z_factor(s.kp.data(), s.ki.data(), s.az.data(), s.symbolic, &s.zcommon);
      if (s.znumeric == nullptr) return Status::fail("singular matrix");
    }
    xb = b;
    klu_z_solve(s.symbolic, s.znumeric, n, 1, xb.data(), &s.zcommon);
    if (fresh || solve_is_sound(n, s.kp, s.ki, s.az.data(), b.data(), xb.data(), true)) break;
    klu_z_free_numeric(&s.znumeric, &s.zcommon);
    fresh = true;
  }
  for (int i = 0; i < n; ++i) (*x)[i + 1] = C(xb[2 * i], xb[2 * i + 1]);
  return {};
}

// ---- convergence ----

namespace {

// The worst of the unknowns' ratios to their tolerances; a voltage node is
// named before a branch current when both fail.
class Worst {
 public:
  void add(int i, bool current, double ratio) {
    if (std::isnan(ratio)) ratio = std::numeric_limits<double>::infinity();
    auto& w = current ? cur_ : volt_;
    if (ratio > w.second || w.first == 0) w = {i, ratio};
  }
  std::pair<int, double> result() const {
    const double r = std::max(volt_.second, cur_.second);
    return {volt_.second > 1.0 || cur_.second <= 1.0 ? volt_.first : cur_.first, r};
  }

 private:
  std::pair<int, double> volt_{0, 0.0}, cur_{0, 0.0};
};

}  // namespace

// One pass over the new solution: the first unknown that is not a number,
// the voltage steps of the device nodes cut to the largest the options
// allow, and the worst unknown's step against its tolerance.
Circuit::Step Circuit::take_step(std::vector<double>* solution) const {
  Step out;
  Worst w;
  double* x = solution->data();
  const double* old = rhs_old_.data();
  const char* kind = unknown_kind_.data();
  const std::size_t n = solution->size();
  const double lim = opts_.vstep_max > 0 ? opts_.vstep_max : 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    if (!std::isfinite(x[i])) {
      out.not_a_number = static_cast<int>(i);
      return out;
    }
    double d = x[i] - old[i];
    if ((kind[i] & kDeviceNode) && lim > 0 && std::fabs(d) > lim) {
      x[i] = old[i] + std::copysign(lim, d);
      d = x[i] - old[i];
      out.cut = true;
    }
    const bool current = (kind[i] & kBranchCurrent) != 0;
    const double tol = opts_.reltol * std::max(std::fabs(x[i]), std::fabs(old[i])) +
                       (current ? opts_.abstol : opts_.vntol);
    const double step = std::fabs(d);
    if (!(step <= tol)) w.add(static_cast<int>(i), current, step / tol);
  }
  out.worst = w.result();
  return out;
}

// Reads each plug-in's table and finds, for every instance, the nodes of
// its signals and voltage branches, and which instances meet at each
// unknown.
void Circuit::setup_balance() {
  balance_ = std::make_unique<Balance>();
  Balance& bal = *balance_;
  const int n = static_cast<int>(nodes_.size()) - 1;
  bal.by_terms.assign(n + 1, 0);
  bal.scale.assign(n + 1, 0.0);
  std::map<IFuid, std::vector<int>> made;  // internal nodes by the instance they were made for
  for (int k = 1; k <= n; ++k)
    if (nodes_[k].internal && !nodes_[k].deleted) made[nodes_[k].owner].push_back(k);
  std::vector<std::vector<int>> at(n + 1);
  for (auto& d : devices_) {
    const Balance::Table* table = bal.tables.emplace_back(Balance::read_table(*d.plugin)).get();
    d.own_test = !table->described;
    const int terms = d.plugin->terminals();
    const int mode = d.plugin->debug_mode();
    d.plugin->set_debug_mode(0);
    for (GENmodel* m = d.head; m != nullptr; m = m->GENnextModel) {
      for (GENinstance* in = m->GENinstances; in != nullptr; in = in->GENnextInstance) {
        Balance::Instance inst;
        inst.inst = in;
        inst.plugin = d.plugin;
        inst.table = table;
        bool described = table->described;
        for (int id : table->signal_ids) {
          IFvalue v{};
          const bool ok = d.plugin->dev().DEVask(&ckt_, in, id, &v, nullptr) == OK;
          described = described && ok && v.iValue >= 0 && v.iValue <= n;
          inst.signal_nodes.push_back(ok ? v.iValue : 0);
        }
        const std::vector<int>& own = made[in->GENname];
        for (const Balance::Branch& b : table->branches) {
          int node = 0;
          if (b.voltage) {
            for (int k : own)
              if (Balance::without_underscores(nodes_[k].suffix) == b.node_key) node = k;
            described = described && node > 0;
          }
          inst.branch_nodes.push_back(node);
        }
        if (!described) {
          // Left to its own convergence test and to the largest term of
          // its rows: its terminals and the nodes made for it.
          d.own_test = true;
          const auto* bytes = reinterpret_cast<const unsigned char*>(in);
          for (int t = 0; t < terms; ++t) {
            int tn = 0;
            std::memcpy(&tn, bytes + offsetof(GENinstance, GENnode1) + t * sizeof(int), sizeof tn);
            if (tn > 0 && tn <= n) bal.by_terms[tn] = 1;
          }
          for (int k : own) bal.by_terms[k] = 1;
          continue;
        }
        const int index = static_cast<int>(bal.instances.size());
        for (int k : inst.signal_nodes)
          if (k > 0) at[k].push_back(index);
        for (int k : inst.branch_nodes)
          if (k > 0) at[k].push_back(index);
        bal.instances.push_back(std::move(inst));
      }
    }
    d.plugin->set_debug_mode(mode);
  }
  bal.row_start.assign(n + 2, 0);
  for (int k = 1; k <= n; ++k) {
    std::sort(at[k].begin(), at[k].end());
    at[k].erase(std::unique(at[k].begin(), at[k].end()), at[k].end());
    bal.row_start[k + 1] = bal.row_start[k] + static_cast<int>(at[k].size());
  }
  for (int k = 1; k <= n; ++k) bal.row_inst.insert(bal.row_inst.end(), at[k].begin(), at[k].end());
  bal.any_by_terms = std::find(bal.by_terms.begin(), bal.by_terms.end(), 1) != bal.by_terms.end();
}

namespace {

// Raises the scale of a row to a current's size; a current that is not a
// number stays, so that its row never passes.
void raise_scale(std::vector<double>* scale, int node, double current) {
  if (node <= 0) return;
  double& s = (*scale)[node];
  s = std::isnan(current) ? current : std::max(s, std::fabs(current));
}

}  // namespace

// The current each native element carries at its nodes, and for the row
// of a voltage source's branch the voltages it ties.
void Circuit::add_native_currents(std::vector<double>* scale) const {
  std::vector<double>& sc = *scale;
  const std::vector<double>& x = rhs_old_;
  auto put = [&](int node, double v) { raise_scale(&sc, node, v); };
  for (const Conductance& r : resistors_) {
    const double i = (x[r.a] - x[r.b]) * r.g;
    put(r.a, i);
    put(r.b, i);
  }
  for (int k : others_) {
    const NativeElement& e = natives_[k];
    double i = 0.0;
    switch (e.kind) {
      case 'R':
        break;
      case 'C':
        i = (ckt_.CKTmode & MODETRAN) ? ckt_.CKTstate0[e.state + 1] : 0.0;
        break;
      case 'V':
        i = x[e.branch];
        put(e.branch, std::max({std::fabs(x[e.a]), std::fabs(x[e.b]), std::fabs(rhs_[e.branch])}));
        break;
      case 'I':
        i = source_value(e.src, ckt_.CKTmode);
        break;
    }
    put(e.a, i);
    put(e.b, i);
  }
}

// The currents of every branch of one described instance, read back from
// its saved values (with the plug-in's debug traces held off).
void Circuit::add_instance_currents(std::size_t k, std::vector<double>* scale) {
  Balance::Instance& in = balance_->instances[k];
  in.probed = balance_->round;
  std::vector<double>& sc = *scale;
  const std::vector<double>& x = rhs_old_;
  auto put = [&](int node, double v) { raise_scale(&sc, node, v); };
  auto ask = [&](int id) {
    IFvalue v{};
    return in.plugin->dev().DEVask(&ckt_, in.inst, id, &v, nullptr) == OK
               ? v.rValue
               : std::numeric_limits<double>::quiet_NaN();
  };
  const bool transient = (ckt_.CKTmode & MODETRAN) != 0;
  const int mode = in.plugin->debug_mode();
  in.plugin->set_debug_mode(0);
  const auto& branches = in.table->branches;
  for (std::size_t b = 0; b < branches.size(); ++b) {
    const Balance::Branch& br = branches[b];
    const int p = br.p < 0 ? 0 : in.signal_nodes[br.p];
    const int n = br.n < 0 ? 0 : in.signal_nodes[br.n];
    const double value = ask(br.value_id);
    const double charge = transient && br.charge_id >= 0 ? ask(br.charge_id) : 0.0;
    if (br.voltage) {
      const int node = in.branch_nodes[b];
      put(p, x[node]);
      put(n, x[node]);
      put(node, std::max({std::fabs(x[p]), std::fabs(x[n]), std::fabs(value)}));
      put(node, charge);
    } else {
      put(p, value);
      put(p, charge);
      put(n, value);
      put(n, charge);
    }
  }
  in.plugin->set_debug_mode(mode);
}

// Row i of the stamped system at the solution the devices were evaluated
// at is what Kirchhoff's current law (a voltage node) or the branch's own
// equation (a branch current) leaves unbalanced there: the linearisation of
// every element passes through its own point.  Each row is held to reltol
// times the largest current an element carries at that node, plus abstol
// (a branch row: to the voltages it ties, plus vntol), and never below
// what rounding leaves of the sum of its terms.  The plug-ins' branches
// are read only at the rows that the native elements alone do not settle.
std::pair<int, double> Circuit::worst_residual() {
  Sparse& s = *sparse_;
  Balance& bal = *balance_;
  const int n = s.n;
  std::vector<double>& r = s.r;
  std::vector<double>& big = s.big;
  std::vector<double>& mag = s.mag;
  for (int i = 1; i <= n; ++i) {
    r[i] = -rhs_[i];
    mag[i] = std::fabs(rhs_[i]);
  }
  if (bal.any_by_terms) {
    for (int i = 1; i <= n; ++i) big[i] = std::fabs(rhs_[i]);
    for (int j = 0; j < n; ++j) {
      const double xj = rhs_old_[j + 1];
      if (xj == 0.0) continue;
      for (int p = s.kp[j]; p < s.kp[j + 1]; ++p) {
        const double t = s.ax[p] * xj;
        r[s.ki[p] + 1] += t;
        mag[s.ki[p] + 1] += std::fabs(t);
        big[s.ki[p] + 1] = std::max(big[s.ki[p] + 1], std::fabs(t));
      }
    }
  } else {
    for (int j = 0; j < n; ++j) {
      const double xj = rhs_old_[j + 1];
      if (xj == 0.0) continue;
      for (int p = s.kp[j]; p < s.kp[j + 1]; ++p) {
        const double t = s.ax[p] * xj;
        r[s.ki[p] + 1] += t;
        mag[s.ki[p] + 1] += std::fabs(t);
      }
    }
  }
  std::vector<double>& scale = bal.scale;
  std::fill(scale.begin(), scale.end(), 0.0);
  add_native_currents(&scale);
  if (bal.any_by_terms)
    for (int i = 1; i <= n; ++i)
      if (bal.by_terms[i]) scale[i] = std::max(scale[i], big[i]);
  // A row is never held below what rounding leaves of it: the sum of its
  // terms (and the devices' own sums behind the right-hand side) carries
  // an error of a few units in the last place of its largest terms, which
  // a branch of 1e-6 ohm at a fraction of a volt makes larger than any
  // current the tolerance above could ask for.
  auto tolerance = [&](int i) {
    return opts_.reltol * scale[i] + (s.current[i] ? opts_.vntol : opts_.abstol) +
           kRoundingUlps * std::numeric_limits<double>::epsilon() * mag[i];
  };
  auto passes = [&](int i) {
    const double tol = tolerance(i);
    return std::fabs(r[i]) <= tol && tol <= std::numeric_limits<double>::max();
  };
  ++bal.round;
  bal.failing.clear();
  for (int i = 1; i <= n; ++i)
    if (!passes(i)) bal.failing.push_back(i);
  for (int i : bal.failing)
    for (int q = bal.row_start[i]; q < bal.row_start[i + 1]; ++q)
      if (bal.instances[bal.row_inst[q]].probed != bal.round)
        add_instance_currents(bal.row_inst[q], &scale);
  Worst w;
  for (int i : bal.failing) {
    if (passes(i)) continue;
    const double tol = tolerance(i);
    w.add(i, s.current[i] != 0,
          std::isfinite(tol) ? std::fabs(r[i]) / tol : std::numeric_limits<double>::infinity());
  }
  return w.result();
}

// "node c (device Q1)": the unknown that failed and a device at it, the one
// that last reported trouble first.
std::string Circuit::describe_failure(int node) const {
  std::string m = node > 0
                      ? (nodes_[node].type == SP_CURRENT ? "branch " : "node ") + nodes_[node].name
                      : std::string("no single node");
  std::string device;
  if (ckt_.CKTtroubleElt != nullptr && ckt_.CKTtroubleElt->GENname != nullptr)
    device = static_cast<const char*>(ckt_.CKTtroubleElt->GENname);
  for (const auto& d : devices_) {
    if (!device.empty() || node <= 0) break;
    const int terms = d.plugin->terminals();
    for (GENmodel* mod = d.head; mod != nullptr && device.empty(); mod = mod->GENnextModel)
      for (GENinstance* in = mod->GENinstances; in != nullptr && device.empty();
           in = in->GENnextInstance) {
        const std::string name = in->GENname ? static_cast<const char*>(in->GENname) : "";
        if (nodes_[node].name.rfind(name + "#", 0) == 0) device = name;
        const auto* bytes = reinterpret_cast<const unsigned char*>(in);
        for (int t = 0; t < terms && device.empty(); ++t) {
          int tn = 0;
          std::memcpy(&tn, bytes + offsetof(GENinstance, GENnode1) + t * sizeof(int), sizeof tn);
          if (tn == node) device = name;
        }
      }
  }
  for (const auto& e : natives_) {
    if (!device.empty() || node <= 0) break;
    if (e.a == node || e.b == node || (e.kind == 'V' && e.branch == node)) device = e.name;
  }
  if (!device.empty()) m += " (device " + device + ")";
  return m;
}

// ---- analyses ----

// Newton iterations as the SPICE family runs them: a point is taken when
// no device limited a junction in its load, no device node's step was cut,
// every unknown's step is within its tolerance and, at the solution the
// devices were evaluated at, every row balances (worst_residual).  The row
// balance holds each node's currents against what the previous
// iteration's linearisation predicted there, so a converged iteration
// needs no further load to compare two evaluations.  The devices' own
// convergence tests compare two evaluations; they decide only for a
// plug-in whose branch currents the host cannot read back (the balance
// of its rows is then the loose one of their largest terms), and
// otherwise name the device that still moves when a point fails.
Status Circuit::newton(long mode_base, long init, int maxiter) {
  std::vector<double>& x = step_;
  long mode = mode_base | init;
  ckt_.CKTtroubleElt = nullptr;
  int failing = 0;
  for (int iter = 1; iter <= maxiter; ++iter) {
    ckt_.CKTnoncon = 0;
    ckt_.CKTtroubleElt = nullptr;
    if (Status s = load(mode); !s) return s;
    if (mode & MODEINITFLOAT) {
      for (auto& d : devices_)
        if (d.own_test && d.plugin->dev().DEVconvTest != nullptr)
          d.plugin->dev().DEVconvTest(d.head, &ckt_);
    }
    const bool limited = ckt_.CKTnoncon != 0;
    if (Status s = solve_real(&x); !s) return s;
    const Step step = take_step(&x);
    if (step.not_a_number > 0)
      return Status::fail("solution is not a number at " + describe_failure(step.not_a_number));
    const bool cut = step.cut;
    const auto [node, ratio] = step.worst;
    if (ratio > 1.0) failing = node;
    bool done = (mode & MODEINITFLOAT) && iter > 1 && !limited && !cut && ratio <= 1.0;
    // Kirchhoff's laws at the solution the devices saw (in a plain
    // iteration they saw the present one), checked before a point that
    // passes everything else is taken, and for the message at the end.
    if ((mode & MODEINITFLOAT) && (done || iter == maxiter)) {
      const auto [rnode, rratio] = worst_residual();
      if (rratio > 1.0) {
        done = false;
        if (ratio <= 1.0) failing = rnode;
      }
    }
    if (!done && iter == maxiter) {
      for (auto& d : devices_)
        if (!d.own_test && d.plugin->dev().DEVconvTest != nullptr)
          d.plugin->dev().DEVconvTest(d.head, &ckt_);
    }
    std::copy(x.begin(), x.end(), rhs_old_.begin());
    if (done) return {};
    mode = mode_base | MODEINITFLOAT;
  }
  return Status::fail("no convergence in " + std::to_string(maxiter) + " iterations at " +
                      describe_failure(failing));
}

Status Circuit::dc_point(long mode_base) {
  std::fill(rhs_old_.begin(), rhs_old_.end(), 0.0);
  for (auto& s : states_) std::fill(s.begin(), s.end(), 0.0);
  ckt_.CKTtime = 0.0;
  src_factor_ = 1.0;
  Status plain = newton(mode_base, MODEINITJCT, opts_.itl1);
  if (plain || plain.device_error || !opts_.source_stepping) return plain;
  // Source stepping: from all sources off up to their full values.
  std::fill(rhs_old_.begin(), rhs_old_.end(), 0.0);
  for (auto& s : states_) std::fill(s.begin(), s.end(), 0.0);
  src_factor_ = 0.0;
  Status s = newton(mode_base, MODEINITJCT, opts_.itl1);
  if (s.device_error) return s;
  double step = 0.1;
  std::vector<double> last = rhs_old_;
  while (s && src_factor_ < 1.0) {
    const double from = src_factor_;
    src_factor_ = std::min(1.0, from + step);
    s = newton(mode_base, MODEINITFLOAT, opts_.itl1);
    if (s.device_error) return s;
    if (s) {
      last = rhs_old_;
      step = std::min(2 * step, 0.5);
    } else {
      std::copy(last.begin(), last.end(), rhs_old_.begin());
      src_factor_ = from;
      step /= 4;
      if (step < 1e-6) break;
      s = Status{};
    }
  }
  src_factor_ = 1.0;
  if (s && step >= 1e-6) return s;
  return Status::fail(plain.message + "; source stepping failed too");
}

bool Circuit::set_source_dc(const std::string& name, double value) {
  for (auto& e : natives_) {
    if ((e.kind == 'V' || e.kind == 'I') && e.name.size() == name.size() &&
        std::equal(e.name.begin(), e.name.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      e.src.dc = value;
      return true;
    }
  }
  return false;
}

Status Circuit::op(std::vector<double>* x) {
  if (Status s = setup(); !s) return s;
  ckt_.CKTcurrentAnalysis = DOING_DCOP;
  if (Status s = dc_point(MODEDCOP); !s) return s;
  // One more evaluation at the solution, so that what the devices report
  // belongs to the voltages printed.
  if (Status s = load(MODEDCOP | MODEINITSMSIG); !s) return s;
  if (x != nullptr) *x = rhs_old_;
  return {};
}

void Circuit::rotate_states() {
  std::rotate(ckt_.CKTstates, ckt_.CKTstates + CKT_MAX_STATES - 1, ckt_.CKTstates + CKT_MAX_STATES);
  std::copy(ckt_.CKTstate1, ckt_.CKTstate1 + num_states_, ckt_.CKTstate0);
}

Status Circuit::tran(double tstep, double tstop, double tmax, bool uic, TranResult* out,
                     const std::function<void(double)>& on_point) {
  if (!(tstep > 0) || !(tstop > 0)) return Status::fail("transient needs tstep > 0 and tstop > 0");
  if (Status s = setup(); !s) return s;
  ckt_.CKTcurrentAnalysis = DOING_TRAN;
  for (int i = 0; i < CKT_MAX_STATES; ++i) ckt_.CKTstates[i] = states_[i].data();
  long uic_flag = 0;
  if (uic) {
    uic_flag = MODEUIC;
    for (auto& s : states_) std::fill(s.begin(), s.end(), 0.0);
    std::fill(rhs_old_.begin(), rhs_old_.end(), 0.0);
    for (const auto& [n, v] : ics_)
      if (n > 0 && n < node_count()) rhs_old_[n] = v;
    std::copy(rhs_old_.begin(), rhs_old_.end(), rhs_.begin());
    for (auto& d : devices_)
      if (d.plugin->dev().DEVsetic != nullptr) d.plugin->dev().DEVsetic(d.head, &ckt_);
  } else {
    if (Status s = dc_point(MODETRANOP); !s) return s;
  }
  ckt_.CKTtime = 0.0;
  const double min_delta = tstop * 1e-12;
  std::vector<double> bps;
  for (auto& e : natives_) {
    if (e.kind != 'V' && e.kind != 'I') continue;
    if (e.src.kind == Source::Kind::kPulse && e.src.args.size() > 6 && e.src.args[6] != 0 &&
        !(std::fabs(e.src.args[6]) >= min_delta))
      return Status::fail(e.name + ": PULSE period " + seconds(e.src.args[6]) +
                          " is below the smallest time step " + seconds(min_delta));
    e.src.breakpoints(tstop, &bps);
  }
  std::sort(bps.begin(), bps.end());
  // Breakpoints no farther apart than the smallest step are one (two
  // sources switching together, a pulse without rise or fall time): the
  // step after a breakpoint is sized by the gap to the next, which must
  // not be nil.
  std::vector<double> distinct;
  for (double t : bps)
    if (distinct.empty() || t - distinct.back() > min_delta) distinct.push_back(t);
  while (!distinct.empty() && !(tstop - distinct.back() > min_delta)) distinct.pop_back();
  distinct.push_back(tstop);
  bps.swap(distinct);
  const double maxstep = tmax > 0 ? std::min(tmax, tstop / 50) : std::min(tstep, tstop / 50);
  const double first_delta = std::min(tstop / 100, tstep) / 10;
  if (out) {
    out->time.assign(1, 0.0);
    out->x.assign(1, rhs_old_);
  }
  if (on_point) on_point(0.0);
  // The present values become the history of the first step.
  for (int i = 1; i < CKT_MAX_STATES; ++i)
    std::copy(ckt_.CKTstate0, ckt_.CKTstate0 + num_states_, ckt_.CKTstates[i]);
  history_ = 1;
  double time = 0.0;
  double delta = first_delta;
  int order = 1;
  bool first = true;
  std::size_t next_bp = 0;
  std::vector<double> accepted = rhs_old_, previous;
  bool have_previous = false, first_step_of_run = true;
  while (time < tstop * (1 - 1e-12)) {
    while (next_bp < bps.size() && bps[next_bp] <= time * (1 + 1e-12)) ++next_bp;
    bool at_bp = false;
    if (next_bp < bps.size() && time + delta >= bps[next_bp] - min_delta) {
      delta = bps[next_bp] - time;
      at_bp = true;
    }
    ckt_.CKTdelta = delta;
    ckt_.CKTtime = time + delta;
    set_integration(order);
    // Steps before the first one count as the present step.
    std::fill(std::begin(ckt_.CKTdeltaOld), std::end(ckt_.CKTdeltaOld), delta);
    for (int i = 1; i <= CKT_MAX_STATES; ++i)
      if (delta_old_[i - 1] > 0) ckt_.CKTdeltaOld[i] = delta_old_[i - 1];
    // After the first step the iteration starts from the solution
    // extrapolated along the last step, which the devices evaluate as a
    // plain iteration: the first Newton step is then a small one.
    long init = first ? MODEINITTRAN : MODEINITPRED;
    if (!first && have_previous && delta_old_[0] > 0) {
      const double w = delta / delta_old_[0];
      for (std::size_t i = 1; i < rhs_old_.size(); ++i)
        rhs_old_[i] = accepted[i] + w * (accepted[i] - previous[i]);
      init = MODEINITFLOAT;
    }
    Status s = newton(MODETRAN | uic_flag, init, opts_.itl4);
    if (s.device_error) return s;
    if (!s) {
      std::copy(accepted.begin(), accepted.end(), rhs_old_.begin());
      delta /= 8;
      order = 1;
      if (delta < min_delta)
        return Status::fail("time step too small at " + seconds(time) + ": " + s.message);
      continue;
    }
    double newdelta = std::numeric_limits<double>::infinity();
    for (auto& d : devices_)
      if (d.plugin->dev().DEVtrunc != nullptr) d.plugin->dev().DEVtrunc(d.head, &ckt_, &newdelta);
    for (auto& e : natives_)
      if (e.kind == 'C') terr(e.state, &newdelta);
    if (!first && newdelta < 0.9 * delta && delta > min_delta * 2) {
      std::copy(accepted.begin(), accepted.end(), rhs_old_.begin());
      delta = std::max(newdelta, min_delta * 2);
      continue;
    }
    // Accept the point.
    time += delta;
    first = false;
    previous.swap(accepted);
    have_previous = !first_step_of_run;
    first_step_of_run = false;
    accepted = rhs_old_;
    if (out) {
      out->time.push_back(time);
      out->x.push_back(rhs_old_);
    }
    if (on_point) on_point(time);
    for (int i = CKT_MAX_STATES - 1; i > 0; --i) delta_old_[i] = delta_old_[i - 1];
    delta_old_[0] = delta;
    rotate_states();
    ++history_;
    if (at_bp) {
      order = 1;
      delta = std::min({first_delta, newdelta, maxstep});
      if (next_bp + 1 < bps.size())
        delta = std::min(delta, 0.1 * (bps[next_bp + 1] - bps[next_bp]));
    } else {
      if (opts_.method == Method::kTrapezoid) order = 2;
      delta = std::min({2 * delta, newdelta, maxstep});
    }
  }
  return {};
}

Status Circuit::ac(Sweep sweep, int points, double fstart, double fstop, AcResult* out,
                   const std::function<void(double)>& on_point) {
  if (points < 1 || !(fstart > 0) || !(fstop >= fstart))
    return Status::fail("AC sweep needs points >= 1 and 0 < fstart <= fstop");
  if (sweep == Sweep::kLin && points > kMaxAcPoints)
    return Status::fail("AC sweep of " + std::to_string(points) +
                        " frequencies exceeds the limit of " +
                        std::to_string(static_cast<long>(kMaxAcPoints)));
  if (Status s = op(); !s) return s;
  std::vector<double> freqs;
  if (sweep == Sweep::kLin) {
    for (int i = 0; i < points; ++i)
      freqs.push_back(points == 1 ? fstart : fstart + (fstop - fstart) * i / (points - 1));
  } else {
    const double per = sweep == Sweep::kDec ? 10.0 : 2.0;
    const double ratio = std::pow(per, 1.0 / points);
    const double count = std::floor(std::log(fstop / fstart) / std::log(ratio) + 1e-9) + 1;
    if (!(ratio > 1.0) || !(count <= kMaxAcPoints))
      return Status::fail(
          "AC sweep of " + std::to_string(static_cast<long long>(std::min(count, 1e18))) +
          " frequencies exceeds the limit of " + std::to_string(static_cast<long>(kMaxAcPoints)));
    for (double f = fstart; f <= fstop * (1 + 1e-9); f *= ratio) freqs.push_back(f);
  }
  if (out) {
    out->freq.clear();
    out->x.clear();
  }
  const std::vector<double> op_point = rhs_old_;
  ckt_.CKTcurrentAnalysis = DOING_AC;
  std::vector<std::complex<double>> x;
  for (double f : freqs) {
    if (Status s = ac_load_at(2 * std::numbers::pi * f); !s) return s;
    if (Status s = solve_complex(&x); !s) return s;
    for (std::size_t i = 0; i < x.size(); ++i) {
      rhs_old_[i] = x[i].real();
      irhs_old_[i] = x[i].imag();
    }
    if (out) {
      out->freq.push_back(f);
      out->x.push_back(x);
    }
    if (on_point) on_point(f);
  }
  std::copy(op_point.begin(), op_point.end(), rhs_old_.begin());
  std::fill(irhs_old_.begin(), irhs_old_.end(), 0.0);
  ckt_.CKTcurrentAnalysis = DOING_DCOP;
  ckt_.CKTmode = MODEDCOP;
  return {};
}

void Circuit::set_solution(int node, double value) {
  if (setup() && node > 0 && node < static_cast<int>(rhs_old_.size())) rhs_old_[node] = value;
}

Status Circuit::load_at(long mode) {
  if (Status s = setup(); !s) return s;
  ckt_.CKTnoncon = 0;
  return load(mode);
}

Status Circuit::ac_load_at(double omega) {
  if (Status s = setup(); !s) return s;
  ckt_.CKTmode = MODEAC;
  ckt_.CKTomega = omega;
  clear_matrix();
  load_native_ac();
  for (auto& d : devices_)
    if (d.plugin->dev().DEVacLoad != nullptr) {
      const int rc = d.plugin->dev().DEVacLoad(d.head, &ckt_);
      if (rc != OK) return Status::fail(d.plugin->name() + " AC load failed");
    }
  return {};
}

bool Circuit::has_element(int row, int col) const {
  return matrix_.index.count({row, col}) != 0;
}

double Circuit::element(int row, int col, int part) const {
  auto it = matrix_.index.find({row, col});
  if (!matrix_.laid_out || it == matrix_.index.end() || part < 0 || part > 1) return 0.0;
  return matrix_.values[2 * it->second + part];
}

double Circuit::rhs(int node) const {
  return node >= 0 && node < static_cast<int>(rhs_.size()) ? rhs_[node] : 0.0;
}

double Circuit::voltage(int node) const {
  return node >= 0 && node < static_cast<int>(rhs_old_.size()) ? rhs_old_[node] : 0.0;
}

std::complex<double> Circuit::ac_voltage(int node) const {
  if (node < 0 || node >= static_cast<int>(rhs_old_.size())) return {};
  return {rhs_old_[node], irhs_old_[node]};
}

}  // namespace spice3host
