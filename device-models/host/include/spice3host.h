// A small SPICE3f5-style host for device plug-ins: loads a plug-in with
// dlopen, binds the host services in the style the plug-in uses, and runs a
// circuit of plug-in instances and native R, C, V and I elements through a
// DC operating point (Newton-Raphson), a transient analysis (backward Euler
// or trapezoid, step control from the devices' truncation error) and an AC
// small-signal sweep.  One thread; one circuit at a time per plug-in.
#pragma once

#include <array>
#include <complex>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "spice3_host.h"

struct spice3_host_hooks_rec;

// Full definition of the host's matrix; devices only see the opaque type.
// An element is two doubles, the real part and the imaginary part next.
// The first set-up of the devices makes their elements in a draft store;
// once the pattern is known every element has its slot in one array,
// column by column in the order the sparse solver takes them (ground's
// row and column, never solved, after those), and the devices are set up
// again to stamp there.
struct SMPmatrix {
  std::map<std::pair<int, int>, std::size_t> index;  // element: draft index or slot
  std::deque<std::array<double, 2>> draft;
  std::vector<double> values;  // 2 per slot, once laid out
  bool laid_out = false;
  bool taken = false;  // the solver took the entries since the last load, clearing them
  std::vector<std::pair<int, int>> missed;  // made after the layout, not in it
};

namespace spice3host {

// How a plug-in reaches the host items.
enum class Binding {
  kByName,          // every item imported by name (host-services library)
  kPluginPointers,  // every item but NbVoltSrc defined by the plug-in
  kMixed,           // some items defined by the plug-in, the rest imported
};

const char* binding_name(Binding b);

class Plugin {
 public:
  // Loads the shared library at path.  model_name is the prefix of its
  // exported names ("LANVO"); empty: the file name without "lib" and ".so",
  // in capitals.  Null and *error set on failure.
  static std::unique_ptr<Plugin> load(const std::string& path, const std::string& model_name,
                                      std::string* error);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string& name() const { return name_; }
  const SPICEdev& dev() const { return *dev_; }
  bool exports_device_table() const { return exported_table_; }
  Binding binding() const { return binding_; }
  // Names of the host items the plug-in defines itself (filled by the host).
  const std::vector<std::string>& own_items() const { return own_items_; }

  // Streams and debug mode seen by the plug-in.
  void set_streams(FILE* err, FILE* debug, int debug_mode);
  // The plug-in's debug mode (0 when it has none); set_debug_mode changes
  // it alone, leaving the streams as they are.
  int debug_mode() const { return debug_mode_ ? *debug_mode_ : 0; }
  void set_debug_mode(int mode) {
    if (debug_mode_ != nullptr) *debug_mode_ = mode;
  }
  // The plug-in's VaryPval and NbVoltSrc (null when it uses neither).
  double* vary_pval() const { return vary_pval_ ? *vary_pval_ : nullptr; }
  int nb_volt_src() const { return nb_volt_src_ ? *nb_volt_src_ : 0; }

  int instance_size() const { return *dev_->DEVinstSize; }
  int model_size() const { return *dev_->DEVmodSize; }
  int terminals() const { return *dev_->DEVpublic.terms; }
  const IFparm* find_instance_parm(const std::string& keyword) const;
  const IFparm* find_model_parm(const std::string& keyword) const;
  // Looks up an exported symbol of the plug-in (tests).
  void* symbol(const std::string& name) const;
  // The device table and both parameter tables as text: the public part,
  // the entry points that are set, the record sizes, then one line per
  // parameter row (id, keyword, type code, description).
  std::string describe_tables() const;

 private:
  Plugin() = default;
  bool bind(std::string* error);
  bool build_device_table(std::string* error);

  void* handle_ = nullptr;
  std::string name_;
  const SPICEdev* dev_ = nullptr;
  std::unique_ptr<SPICEdev> built_dev_;
  std::string names_storage_, description_storage_;
  bool exported_table_ = false;
  Binding binding_ = Binding::kByName;
  std::vector<std::string> own_items_;
  FILE** cp_err_ = nullptr;
  FILE** fp_debug_ = nullptr;
  int* debug_mode_ = nullptr;
  double** vary_pval_ = nullptr;
  int* nb_volt_src_ = nullptr;
};

enum class Method { kTrapezoid, kBackwardEuler };

struct Options {
  double reltol = 1e-3;
  double abstol = 1e-12;
  double vntol = 1e-6;
  double chgtol = 1e-14;
  double trtol = 7.0;
  double gmin = 1e-12;
  double temp = 300.15;  // kelvin
  int itl1 = 100;        // DC iteration limit
  int itl4 = 30;         // iteration limit of a time point
  // Largest change of a device node's voltage from one Newton iteration to
  // the next; larger steps are cut to it (the devices' own junction
  // limiting is not generated, so the host holds their voltages back).
  double vstep_max = 0.5;
  // When the plain iteration of an operating point fails, ramp the
  // independent sources up from zero, each step starting from the last
  // solution.
  bool source_stepping = true;
  Method method = Method::kTrapezoid;
};

// Independent source waveform.
struct Source {
  double dc = 0.0;
  double ac_mag = 0.0;
  double ac_phase = 0.0;  // degrees
  enum class Kind { kDc, kPulse, kSin } kind = Kind::kDc;
  std::vector<double> args;  // PULSE v1 v2 td tr tf pw per; SIN vo va freq td theta
  // The DC value outside transient analysis; in it (and in its operating
  // point, at t = 0) the waveform.
  double value(double t, bool transient) const;
  void breakpoints(double tstop, std::vector<double>* out) const;
};

struct Status {
  bool ok = true;
  std::string message;
  // A device's load refused the evaluation (an internal error of its
  // equations, a failed integration): no other source level or time step
  // can mend that, so the analysis ends with it at once.
  bool device_error = false;
  explicit operator bool() const { return ok; }
  static Status fail(std::string m) { return Status{false, std::move(m)}; }
  static Status device_failure(std::string m) { return Status{false, std::move(m), true}; }
};

struct TranResult {
  std::vector<double> time;
  std::vector<std::vector<double>> x;   // solution per time point, by node number
  double at(int node, double t) const;  // linear interpolation
};

struct AcResult {
  std::vector<double> freq;
  std::vector<std::vector<std::complex<double>>> x;
};

class Circuit {
 public:
  explicit Circuit(const Options& opts = {});
  ~Circuit();
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  // Node by name ("0" and "gnd" are the ground, number 0).
  int node(const std::string& name);
  // Existing node by name, -1 when there is none.
  int find_node(const std::string& name) const;
  std::string node_name(int number) const;
  // SP_VOLTAGE, or SP_CURRENT for the branch current of a voltage source.
  int node_type(int number) const;
  int node_count() const { return static_cast<int>(nodes_.size()); }  // ground included

  void add_resistor(const std::string& name, int a, int b, double ohms);
  void add_capacitor(const std::string& name, int a, int b, double farads);
  // A voltage source adds a branch-current unknown; returns its number.
  int add_vsource(const std::string& name, int pos, int neg, const Source& src);
  void add_isource(const std::string& name, int pos, int neg, const Source& src);
  void set_initial_condition(int node, double volts);

  // Plug-in models and instances: zero-filled records of the plug-in's
  // sizes, appended to the plug-in's lists in this circuit.
  GENmodel* add_model(Plugin& plugin, const std::string& name);
  GENinstance* add_instance(GENmodel* model, const std::string& name,
                            const std::vector<int>& terminals);
  int set_model_param(GENmodel* model, const std::string& keyword, const IFvalue& v);
  int set_instance_param(GENinstance* inst, const std::string& keyword, const IFvalue& v);
  int set_model_param(GENmodel* model, const std::string& keyword, double v);
  int set_instance_param(GENinstance* inst, const std::string& keyword, double v);
  int ask_instance(GENinstance* inst, const std::string& keyword, IFvalue* v);
  int ask_model(GENmodel* model, const std::string& keyword, IFvalue* v);
  // Head of the plug-in's model list in this circuit (null: none).
  GENmodel** model_list(const Plugin& plugin);

  // Set-up of every device (idempotent until unsetup()).
  Status setup();
  void unsetup();

  Status op(std::vector<double>* x = nullptr);
  // New DC value of an independent source (V or I) by name; false when the
  // circuit has no such source.
  bool set_source_dc(const std::string& name, double value);
  Status tran(double tstep, double tstop, double tmax, bool uic, TranResult* out,
              const std::function<void(double)>& on_point = {});
  enum class Sweep { kLin, kDec, kOct };
  Status ac(Sweep sweep, int points, double fstart, double fstop, AcResult* out,
            const std::function<void(double)>& on_point = {});

  // Driving the devices by hand (tests of plug-ins): set the solution the
  // devices read (CKTrhsOld), run one load in a chosen mode or one AC load,
  // and read back what was stamped.
  void set_solution(int node, double value);
  Status load_at(long mode);
  Status ac_load_at(double omega);
  bool has_element(int row, int col) const;
  // Real (part 0) or imaginary (part 1) value of a matrix element as the
  // last load stamped it (until a solve takes it); 0 when no device made
  // it.
  double element(int row, int col, int part = 0) const;
  double rhs(int node) const;

  CKTcircuit* ckt() { return &ckt_; }
  const Options& options() const { return opts_; }
  // Current solution (CKTrhsOld) by node number.
  double voltage(int node) const;
  std::complex<double> ac_voltage(int node) const;

  // Host services, reached from the plug-ins.
  int mk_volt(CKTnode** node, IFuid inst, const char* suffix);
  int dlt_nnum(int number);
  int integrate(double* geq, double* ceq, double cap, int qcap);
  int terr(int qcap, double* timeStep);
  static void fill_hooks(spice3_host_hooks_rec* hooks);

 private:
  struct NativeElement {
    char kind;  // R C V I
    std::string name;
    int a = 0, b = 0;
    double value = 0.0;
    Source src;
    int branch = 0;               // V: branch unknown
    int state = 0;                // C: charge state
    std::array<double*, 4> pa{};  // aa, bb, ab, ba
    std::array<double*, 4> pv{};  // V: a-br, b-br, br-a, br-b
  };
  // A resistor as the loads stamp it.
  struct Conductance {
    std::array<double*, 4> pa{};  // aa, bb, ab, ba
    double g = 0.0;
    int a = 0, b = 0;
  };
  struct DeviceSlot {
    Plugin* plugin;
    GENmodel* head = nullptr;
    // Its own convergence test decides too: the host cannot read the
    // currents of every branch of its instances back from its table.
    bool own_test = true;
  };
  struct NodeRec {
    std::string name;
    int type = SP_VOLTAGE;
    bool deleted = false;
    bool internal = false;  // made by a device's set-up
    IFuid owner = nullptr;  // internal: the instance name given to the node maker
    std::string suffix;     // and the suffix
    CKTnode rec{};
  };

  int new_node(const std::string& name, int type);
  DeviceSlot* slot_of(const Plugin& plugin);
  DeviceSlot* slot_of_model(GENmodel* model);
  void clear_matrix();
  Status load(long mode);
  double source_value(const Source& src, long mode) const;
  void load_native(long mode);
  void load_native_ac();
  Status make_elements();
  Status lay_out();
  Status solve_real(std::vector<double>* x);
  Status solve_complex(std::vector<std::complex<double>>* x);
  // What a Newton step came to (take_step).
  struct Step {
    int not_a_number = 0;            // the first unknown that is none, 0: all are numbers
    bool cut = false;                // a device node's step was cut
    std::pair<int, double> worst{};  // worst unknown, how far past its tolerance (<= 1 converged)
  };
  Step take_step(std::vector<double>* x) const;
  // Kirchhoff's laws at the point the devices were last evaluated at.
  std::pair<int, double> worst_residual();
  void setup_balance();
  void add_native_currents(std::vector<double>* scale) const;
  void add_instance_currents(std::size_t k, std::vector<double>* scale);
  std::string describe_failure(int node) const;
  Status newton(long mode_base, long init, int maxiter);
  Status dc_point(long mode_base);
  void rotate_states();
  void set_integration(int order);

  Options opts_;
  CKTcircuit ckt_{};
  std::deque<NodeRec> nodes_;
  std::map<std::string, int> node_by_name_;
  std::vector<NativeElement> natives_;
  std::vector<Conductance> resistors_;  // the resistors among them, at set-up
  std::vector<int> others_;             // the other native elements
  std::vector<DeviceSlot> devices_;
  std::deque<std::string> names_;  // IFuid storage
  SMPmatrix matrix_;
  struct Sparse;
  std::unique_ptr<Sparse> sparse_;
  struct Balance;
  std::unique_ptr<Balance> balance_;
  // Per unknown: a device node (the step limit applies) and a branch
  // current (its tolerances are abstol).
  static constexpr char kDeviceNode = 1, kBranchCurrent = 2;
  std::vector<char> unknown_kind_;
  bool set_up_ = false;
  int num_states_ = 0;
  std::array<std::vector<double>, CKT_MAX_STATES> states_;
  std::vector<double> rhs_, rhs_old_, irhs_, irhs_old_;
  std::vector<double> step_;  // the solution of the present Newton iteration
  std::map<int, double> ics_;
  double src_factor_ = 1.0;  // scale of the independent sources in DC
  int order_ = 1;
  std::array<double, 4> delta_old_{};
  // Weights of the charges in the truncation error's divided difference,
  // for the order and steps they were worked out for.
  struct TerrWeights {
    int order = 0;
    double delta = 0.0;
    std::array<double, 4> before{};  // the steps before
    std::array<double, 4> w{};
  } terr_weights_;
  int history_ = 0;  // accepted time points
};

}  // namespace spice3host
