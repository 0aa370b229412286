// spicehost: runs a small netlist of native elements and device plug-ins.
//
//   title line
//   * comment
//   .load <plug-in file> [MODEL]           device plug-in, model name prefix
//   .model <name> <MODEL> [key=value ...]  a model of a loaded plug-in
//   R<name> n1 n2 value | C<name> n1 n2 value
//   V<name> n+ n- [DC v] [AC mag [phase]] [PULSE(v1 v2 td tr tf pw per) | SIN(vo va f td theta)]
//   I<name> n+ n- (as V)
//   N<name> n1 ... nk <model> [key=value ...]  plug-in instance, k its terminals
//   .ic V(node)=value ...
//   .options method=trap|euler reltol= abstol= vntol= chgtol= trtol= gmin= temp=<celsius>
//            itl1= itl4=
//   .print V(node) @inst[keyword] ...
//   .op | .tran tstep tstop [tmax] [uic] | .ac dec|oct|lin points fstart fstop
//   .dc <source> start stop step
//   .end
//
// A plug-in file named without "/" or by a relative path is found beside the
// netlist, never in the system's library path.
// Results go to standard output; errors to standard error with exit status 1.
// "spicehost --tables <plug-in> [MODEL]" prints the plug-in's device table
// and parameter tables instead.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#include "spice3host.h"
#include "tm_memory.h"

using namespace spice3host;

namespace {

// The cast to unsigned char is needed because tolower is undefined for a negative char.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// strtod takes the leading number and the rest is matched by prefix against the scales, so letters
// after the scale are ignored: "10uF" gives 1e-5. Returns false when no number leads the text or
// the result is not finite.
bool parse_number(const std::string& text, double* out) {
  const char* s = text.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s) return false;
  const std::string suffix = lower(end);
  // The first match wins, so "meg" and "mil" must stand before "m"; otherwise "5meg" would come
  // out as 5e-3 instead of 5e6.
  static const std::pair<const char*, double> scales[] = {
      {"meg", 1e6}, {"mil", 25.4e-6}, {"t", 1e12}, {"g", 1e9},   {"k", 1e3},
      {"m", 1e-3},  {"u", 1e-6},      {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}};
  for (const auto& [name, scale] : scales) {
    if (suffix.rfind(name, 0) == 0) {
      v *= scale;
      break;
    }
  }
  *out = v;
  return std::isfinite(v);
}

// Thrown for any failure that ends the run; main prints the message and exits with status 1.
struct Error {
  std::string message;
};

// Being noreturn, it lets callers use a pointer or an index right after the check that guards it.
[[noreturn]] void fail(int line, const std::string& m) {
  throw Error{"line " + std::to_string(line) + ": " + m};
}

double number(int line, const std::string& t) {
  double v;
  if (!parse_number(t, &v)) fail(line, "not a number: " + t);
  return v;
}

// Splits a card into words; parentheses and '=' separate words.
std::vector<std::string> words(const std::string& card) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : card) {
    // Blanks and commas vanish, but a parenthesis or '=' is kept as a word of its own.
    // "V(out)=1.5" becomes the six words V ( out ) = 1.5, and "key=value" becomes three; the loops
    // that step by six or three rely on this. Square brackets do not split, so "@n1[ic]" stays one
    // word.
    if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',' ||
        c == '=') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (c == '(' || c == ')' || c == '=') out.emplace_back(1, c);
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// An analysis card held back until the whole netlist is read and the circuit is set up. args
// leaves out the control word itself.
struct Analysis {
  std::string kind;
  std::vector<std::string> args;
  int line;
};

// One output column. A null inst selects the voltage of node; otherwise keyword is asked of inst.
struct PrintItem {
  std::string label;
  int node = -1;                // V(node)
  GENinstance* inst = nullptr;  // @inst[keyword]
  std::string keyword;
  // The parameter's type: an integer or a flag is asked for in iValue.
  int dataType = IF_REAL;
};

// Points of one .ac or .dc sweep at most.
constexpr double kMaxSweepPoints = 1e6;

// Runs one netlist in passes: physical lines are joined into cards, options are gathered, the
// circuit is built from the cards in their order, devices are set up, print items are resolved,
// and the analyses run in netlist order. Because cards are handled in order, .load must come
// before the .model that uses it, and .model before its instances.
class Runner {
 public:
  explicit Runner(std::string netlist_dir) : dir_(std::move(netlist_dir)) {}

  int run(std::istream& in) {
    std::string text;
    int line_no = 0;
    std::vector<std::pair<int, std::string>> cards;
    while (std::getline(in, text)) {
      ++line_no;
      if (line_no == 1) continue;  // title
      if (!text.empty() && text.back() == '\r') text.pop_back();
      const auto first = text.find_first_not_of(" \t");
      if (first == std::string::npos || text[first] == '*') continue;
      // A continuation is joined to the card before it, which keeps the number of its first line
      // for error messages. Comment and blank lines in between do not break the link. With no card
      // before it, the '+' line becomes a card and is refused as an unknown element.
      if (text[first] == '+' && !cards.empty()) {
        cards.back().second += " " + text.substr(first + 1);
        continue;
      }
      cards.emplace_back(line_no, text.substr(first));
    }
    // Options need a pass of their own because the Circuit receives opts_ when it is constructed,
    // so an .options card works wherever it stands in the netlist.
    for (const auto& [n, c] : cards) {
      if (lower(c.substr(0, 8)) == ".options") options(n, words(c));
    }
    circuit_ = std::make_unique<Circuit>(opts_);
    for (const auto& [n, c] : cards) card(n, c);
    // Internal nodes of the plug-ins exist once the devices are set up.
    if (Status s = circuit_->setup(); !s) throw Error{s.message};
    for (const auto& p : prints_raw_) resolve_print(p.first, p.second);
    if (prints_raw_.empty()) {
      // Without .print: every node voltage.
      for (int n = 1; n < circuit_->node_count(); ++n) {
        if (circuit_->node_type(n) != SP_VOLTAGE) continue;
        PrintItem item;
        item.label = "V(" + circuit_->node_name(n) + ")";
        item.node = n;
        prints_.push_back(item);
      }
    }
    for (const auto& a : analyses_) analyse(a);
    return 0;
  }

 private:
  // Reads triples of name, '=' and value; a later setting of the same name replaces an earlier
  // one. temp is given in Celsius and kept in kelvin.
  void options(int line, const std::vector<std::string>& w) {
    for (std::size_t i = 1; i < w.size(); i += 3) {
      if (i + 2 >= w.size()) fail(line, "option needs name=value");
      if (w[i + 1] != "=") fail(line, "option needs name=value");
      const std::string k = lower(w[i]);
      if (k == "method") {
        const std::string m = lower(w[i + 2]);
        if (m == "trap" || m == "trapezoidal")
          opts_.method = Method::kTrapezoid;
        else if (m == "euler" || m == "be")
          opts_.method = Method::kBackwardEuler;
        else
          fail(line, "unknown method " + w[i + 2]);
        continue;
      }
      const double v = number(line, w[i + 2]);
      if (k == "reltol")
        opts_.reltol = v;
      else if (k == "abstol")
        opts_.abstol = v;
      else if (k == "vntol")
        opts_.vntol = v;
      else if (k == "chgtol")
        opts_.chgtol = v;
      else if (k == "trtol")
        opts_.trtol = v;
      else if (k == "gmin")
        opts_.gmin = v;
      else if (k == "temp")
        opts_.temp = v + CONSTCtoK;
      else if (k == "itl1" || k == "itl4") {
        // The range is checked before the cast, which would be undefined for a value outside int.
        // A fraction is cut off: 10.7 becomes 10.
        if (!(v >= 1 && v <= 1e6)) fail(line, k + " must be from 1 to 1000000");
        (k == "itl1" ? opts_.itl1 : opts_.itl4) = static_cast<int>(v);
      } else
        fail(line, "unknown option " + w[i]);
    }
  }

  // Names compare without regard to case, and the first loaded plug-in of that name wins. The
  // pointer is borrowed from plugins_.
  Plugin* plugin_named(const std::string& name) {
    for (auto& p : plugins_)
      if (lower(p->name()) == lower(name)) return p.get();
    return nullptr;
  }

  // Sets parameters on the model when m is not null, otherwise on inst, so callers pass exactly
  // one of them. from is the index of the first key: for ".model q1 DEV is=1e-16" it is 3.
  void params(int line, const std::vector<std::string>& w, std::size_t from, GENmodel* m,
              GENinstance* inst) {
    for (std::size_t i = from; i < w.size(); i += 3) {
      if (i + 2 >= w.size() || w[i + 1] != "=") fail(line, "parameter needs key=value");
      const double v = number(line, w[i + 2]);
      const int rc =
          m ? circuit_->set_model_param(m, w[i], v) : circuit_->set_instance_param(inst, w[i], v);
      if (rc != OK) fail(line, "parameter " + w[i] + " refused with code " + std::to_string(rc));
    }
  }

  // Reads the words after the name and the two nodes. Terms may come in any order, and a bare
  // number counts as the DC value. A "dc" or "ac" with nothing after it falls through to the last
  // branch and is refused as not a number.
  Source source(int line, const std::vector<std::string>& w) {
    Source s;
    bool dc_given = false;
    for (std::size_t i = 3; i < w.size(); ++i) {
      const std::string k = lower(w[i]);
      if (k == "dc" && i + 1 < w.size()) {
        s.dc = number(line, w[++i]);
        dc_given = true;
      } else if (k == "ac" && i + 1 < w.size()) {
        s.ac_mag = number(line, w[++i]);
        double ph;
        // The phase is optional, so the next word is taken only if it parses as a number. In "AC 1
        // SIN(0 1 1k)" the word SIN is left for the next round, while in "AC 1 90" the 90 is the
        // phase.
        if (i + 1 < w.size() && parse_number(w[i + 1], &ph)) {
          s.ac_phase = ph;
          ++i;
        }
      } else if ((k == "pulse" || k == "sin") && i + 1 < w.size() && w[i + 1] == "(") {
        s.kind = k == "pulse" ? Source::Kind::kPulse : Source::Kind::kSin;
        // Starts past the keyword and the opening parenthesis and stops on the closing one, which
        // the outer loop's increment then skips.
        for (i += 2; i < w.size() && w[i] != ")"; ++i) s.args.push_back(number(line, w[i]));
        if (i >= w.size()) fail(line, "missing )");
        // Without a DC value the waveform's value at t = 0 stands for it.
        if (!dc_given) s.dc = s.args.empty() ? 0.0 : s.args[0];
      } else {
        s.dc = number(line, w[i]);
        dc_given = true;
      }
    }
    return s;
  }

  // Dispatches one card on its lower-cased first word: controls by full name, elements by first
  // letter. The other words keep their spelling, so each map lookup lower-cases its own key.
  void card(int line, const std::string& c) {
    const std::vector<std::string> w = words(c);
    if (w.empty()) fail(line, "no element or control on the line");
    const std::string k = lower(w[0]);
    if (k == ".load") {
      if (w.size() < 2) fail(line, ".load needs a file");
      std::string err;
      const std::string file = w[1][0] == '/' ? w[1] : dir_ + "/" + w[1];
      auto p = Plugin::load(file, w.size() > 2 ? w[2] : "", &err);
      if (!p) fail(line, err);
      // Both streams are stderr, which keeps what the plug-in writes to them out of the results on
      // standard output.
      p->set_streams(stderr, stderr, 0);
      plugins_.push_back(std::move(p));
    } else if (k == ".model") {
      if (w.size() < 3) fail(line, ".model needs a name and a device");
      Plugin* p = plugin_named(w[2]);
      if (p == nullptr) fail(line, "no plug-in loaded for device " + w[2]);
      GENmodel* m = circuit_->add_model(*p, w[1]);
      if (m == nullptr) fail(line, "out of memory");
      models_[lower(w[1])] = {p, m};
      params(line, w, 3, m, nullptr);
    } else if (k == ".ic") {
      // Each V(node)=value takes six words, hence the step of 6 and the check that index i + 5
      // exists.
      for (std::size_t i = 1; i < w.size(); i += 6) {
        if (i + 5 >= w.size() || lower(w[i]) != "v" || w[i + 1] != "(" || w[i + 3] != ")" ||
            w[i + 4] != "=")
          fail(line, ".ic needs V(node)=value");
        circuit_->set_initial_condition(circuit_->node(w[i + 2]), number(line, w[i + 5]));
      }
    } else if (k == ".print") {
      // Kept as words with the line number, since the nodes and instances named here may be
      // defined further down; resolve_print looks them up after setup.
      prints_raw_.emplace_back(line, std::vector<std::string>(w.begin() + 1, w.end()));
    } else if (k == ".op" || k == ".tran" || k == ".ac" || k == ".dc") {
      analyses_.push_back({k, std::vector<std::string>(w.begin() + 1, w.end()), line});
    } else if (k == ".options" || k == ".end") {
    } else if (k[0] == '.') {
      fail(line, "unknown control " + w[0]);
    } else if (k[0] == 'r' || k[0] == 'c') {
      if (w.size() != 4) fail(line, "needs two nodes and a value");
      const double v = number(line, w[3]);
      if (!(v > 0)) fail(line, "value must be positive");
      if (k[0] == 'r')
        circuit_->add_resistor(w[0], circuit_->node(w[1]), circuit_->node(w[2]), v);
      else
        circuit_->add_capacitor(w[0], circuit_->node(w[1]), circuit_->node(w[2]), v);
    } else if (k[0] == 'v' || k[0] == 'i') {
      if (w.size() < 3) fail(line, "needs two nodes");
      const Source s = source(line, w);
      // Remembered under the lower-cased name so that sweep_dc can put the value back after a
      // sweep.
      source_dc_[k] = s.dc;
      if (k[0] == 'v')
        circuit_->add_vsource(w[0], circuit_->node(w[1]), circuit_->node(w[2]), s);
      else
        circuit_->add_isource(w[0], circuit_->node(w[1]), circuit_->node(w[2]), s);
    } else if (k[0] == 'n') {
      // Nodes up to the model name, then key=value pairs.
      std::size_t mi = 1;
      while (mi < w.size() && !models_.count(lower(w[mi]))) ++mi;
      // The first word that names a known model ends the node list, so no node may share a model's
      // name. For "N1 c b e q1", mi is 4 and the mi - 1 = 3 words before it are the nodes.
      if (mi == w.size()) fail(line, "no known model on the instance line");
      auto [p, m] = models_[lower(w[mi])];
      if (static_cast<int>(mi - 1) != p->terminals())
        fail(line, p->name() + " takes " + std::to_string(p->terminals()) + " nodes");
      std::vector<int> nodes;
      for (std::size_t i = 1; i < mi; ++i) nodes.push_back(circuit_->node(w[i]));
      GENinstance* inst = circuit_->add_instance(m, w[0], nodes);
      if (inst == nullptr) fail(line, "cannot make instance");
      instances_[lower(w[0])] = {p, inst};
      params(line, w, mi + 1, nullptr, inst);
    } else {
      fail(line, "unknown element " + w[0]);
    }
  }

  // Turns the words of one .print card into output columns, in the order written. It must run
  // after setup, and unknown nodes or instances end the run before any analysis starts.
  void resolve_print(int line, const std::vector<std::string>& w) {
    for (std::size_t i = 0; i < w.size(); ++i) {
      PrintItem item;
      if (lower(w[i]) == "v" && i + 3 < w.size() && w[i + 1] == "(" && w[i + 3] == ")") {
        item.label = "V(" + w[i + 2] + ")";
        item.node = circuit_->find_node(w[i + 2]);
        if (item.node < 0) fail(line, "no node " + w[i + 2]);
        i += 3;
      } else if (w[i].size() > 3 && w[i][0] == '@' && w[i].back() == ']') {
        const auto open = w[i].find('[');
        if (open == std::string::npos) fail(line, "bad item " + w[i]);
        // For "@n1[ic]" the bracket is at index 3, so the instance is the 2 characters from index
        // 1, "n1", and the keyword the 7 - 3 - 2 = 2 characters from index 4, "ic". The instance
        // name is lower-cased to match the map; the keyword is passed as written.
        const std::string inst = lower(w[i].substr(1, open - 1));
        if (!instances_.count(inst)) fail(line, "no instance " + inst);
        item.label = w[i].substr(1);
        const auto [plugin, instance] = instances_[inst];
        item.inst = instance;
        item.keyword = w[i].substr(open + 1, w[i].size() - open - 2);
        // A keyword missing from the plug-in's table is not refused here. It keeps IF_REAL, and
        // the outcome is left to the ask made when the value is printed.
        if (const IFparm* parm = plugin->find_instance_parm(item.keyword); parm != nullptr)
          item.dataType = parm->dataType;
      } else {
        fail(line, "cannot print " + w[i]);
      }
      prints_.push_back(item);
    }
  }

  // Used by .op, .tran and .dc. The declared type decides which member of IFvalue is read, because
  // an integer or flag answer is not valid as rValue.
  double real_value(const PrintItem& p) {
    if (p.inst == nullptr) return circuit_->voltage(p.node);
    IFvalue v{};
    if (circuit_->ask_instance(p.inst, p.keyword, &v) != OK) throw Error{"cannot ask " + p.label};
    if (p.dataType & (IF_INTEGER | IF_FLAG)) return v.iValue;
    return v.rValue;
  }

  // Counterpart of real_value for .ac. Integers and flags get a zero imaginary part; other types
  // are read as a complex pair.
  std::complex<double> complex_value(const PrintItem& p) {
    if (p.inst == nullptr) return circuit_->ac_voltage(p.node);
    IFvalue v{};
    if (circuit_->ask_instance(p.inst, p.keyword, &v) != OK) throw Error{"cannot ask " + p.label};
    if (p.dataType & (IF_INTEGER | IF_FLAG)) return {static_cast<double>(v.iValue), 0.0};
    return {v.cValue.real, v.cValue.imag};
  }

  void analyse(const Analysis& a) {
    // Turns a failed Status into an Error that names the analysis. Rows printed before the failure
    // stay in the output.
    auto check = [&](const Status& s) {
      if (!s) throw Error{a.kind + ": " + s.message};
    };
    if (a.kind == ".op") {
      check(circuit_->op());
      std::printf("Operating point\n");
      for (const auto& p : prints_) std::printf("%-20s = %.9g\n", p.label.c_str(), real_value(p));
    } else if (a.kind == ".tran") {
      if (a.args.size() < 2) fail(a.line, ".tran needs tstep and tstop");
      const double tstep = number(a.line, a.args[0]), tstop = number(a.line, a.args[1]);
      double tmax = 0;
      bool uic = false;
      // "uic" and the largest step may come in either order. Without a number tmax stays 0, and of
      // several numbers the last one counts.
      for (std::size_t i = 2; i < a.args.size(); ++i) {
        if (lower(a.args[i]) == "uic")
          uic = true;
        else
          tmax = number(a.line, a.args[i]);
      }
      std::printf("Transient\n%-16s", "time");
      for (const auto& p : prints_) std::printf(" %-16s", p.label.c_str());
      std::printf("\n");
      check(circuit_->tran(tstep, tstop, tmax, uic, nullptr, [&](double t) {
        std::printf("%-16.9e", t);
        for (const auto& p : prints_) std::printf(" %-16.9e", real_value(p));
        std::printf("\n");
      }));
    } else if (a.kind == ".dc") {
      sweep_dc(a);
    } else {
      // Only .ac gets here, because card stores no kinds but the four controls.
      if (a.args.size() != 4) fail(a.line, ".ac needs dec|oct|lin points fstart fstop");
      const std::string sw = lower(a.args[0]);
      // fail throws, so the kLin after the comma is never used as a result; it only gives that arm
      // of the conditional the type Sweep.
      Circuit::Sweep sweep =
          sw == "dec"   ? Circuit::Sweep::kDec
          : sw == "oct" ? Circuit::Sweep::kOct
          : sw == "lin" ? Circuit::Sweep::kLin
                        : (fail(a.line, "unknown sweep " + a.args[0]), Circuit::Sweep::kLin);
      const double pts = number(a.line, a.args[1]);
      // Checked while still a double, so that the cast to int below is exact and in range.
      if (!(pts >= 1) || pts != std::floor(pts) || pts > kMaxSweepPoints)
        fail(a.line, ".ac points must be a whole number from 1 to " +
                         std::to_string(static_cast<long>(kMaxSweepPoints)) + ": " + a.args[1]);
      const int points = static_cast<int>(pts);
      std::printf("AC\n%-16s", "frequency");
      for (const auto& p : prints_)
        std::printf(" %-16s %-16s", ("re " + p.label).c_str(), ("im " + p.label).c_str());
      std::printf("\n");
      check(circuit_->ac(sweep, points, number(a.line, a.args[2]), number(a.line, a.args[3]),
                         nullptr, [&](double f) {
                           std::printf("%-16.9e", f);
                           for (const auto& p : prints_) {
                             const auto v = complex_value(p);
                             std::printf(" %-16.9e %-16.9e", v.real(), v.imag());
                           }
                           std::printf("\n");
                         }));
    }
  }

  // .dc SOURCE start stop step: an operating point per value of the source.
  void sweep_dc(const Analysis& a) {
    if (a.args.size() != 4) fail(a.line, ".dc needs a source, start, stop and step");
    const double start = number(a.line, a.args[1]), stop = number(a.line, a.args[2]);
    const double step = number(a.line, a.args[3]);
    // A step of the wrong sign would never reach stop. Equal start and stop are accepted and give
    // one point, but the step must still not be 0.
    if (step == 0 || (stop - start) / step < 0)
      fail(a.line, ".dc step must lead from start to stop");
    // The small addition keeps the end point when the division falls just short of a whole number.
    // From 0 to 0.3 by 0.1 the quotient is slightly below 3; floor alone would give 2, with the
    // addition it gives 3, and the 1 for the start point makes 4 points.
    const double count = std::floor((stop - start) / step + 1e-7) + 1;
    // The count is still a double here and may be huge or infinite; the min with 1e18 keeps the
    // cast for the message within long long.
    if (!(count <= kMaxSweepPoints))
      fail(a.line, ".dc sweep of " + std::to_string(static_cast<long long>(std::min(count, 1e18))) +
                       " points exceeds the limit of " +
                       std::to_string(static_cast<long>(kMaxSweepPoints)));
    // Also tests that the name is a known source, before the header is printed.
    if (!circuit_->set_source_dc(a.args[0], start)) fail(a.line, "no source " + a.args[0]);
    std::printf("DC transfer\n%-16s", a.args[0].c_str());
    for (const auto& p : prints_) std::printf(" %-16s", p.label.c_str());
    std::printf("\n");
    for (long i = 0; i < static_cast<long>(count); ++i) {
      // Computed from the index rather than by repeated adding, so rounding errors do not build up
      // along the sweep.
      const double v = start + step * static_cast<double>(i);
      circuit_->set_source_dc(a.args[0], v);
      if (Status s = circuit_->op(); !s)
        throw Error{".dc: " + a.args[0] + " = " + std::to_string(v) + ": " + s.message};
      std::printf("%-16.9e", v);
      for (const auto& p : prints_) std::printf(" %-16.9e", real_value(p));
      std::printf("\n");
    }
    // The analyses after the sweep see the source's own value again.
    circuit_->set_source_dc(a.args[0], source_dc_[lower(a.args[0])]);
  }

  std::string dir_;
  Options opts_;
  std::vector<std::unique_ptr<Plugin>> plugins_;  // outlive the circuit
  // Members are destroyed in reverse order of declaration, so this must stay below plugins_ for
  // the circuit to go first, while the plug-ins are still loaded.
  std::unique_ptr<Circuit> circuit_;
  // Keys of this map and the two below are lower-cased names. The Plugin pointers are borrowed
  // from plugins_.
  std::map<std::string, std::pair<Plugin*, GENmodel*>> models_;
  std::map<std::string, std::pair<Plugin*, GENinstance*>> instances_;
  std::map<std::string, double> source_dc_;  // the netlist's DC value of each source
  std::vector<std::pair<int, std::vector<std::string>>> prints_raw_;
  std::vector<PrintItem> prints_;
  std::vector<Analysis> analyses_;
};

}  // namespace

// Exit status is 0 on success, 1 for a failed load or run, and 2 for wrong usage.
int main(int argc, char** argv) {
  toolkit::memory::install("spicehost");
  if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--tables") {
    std::string err;
    auto p = Plugin::load(argv[2], argc == 4 ? argv[3] : "", &err);
    if (!p) {
      std::fprintf(stderr, "spicehost: %s\n", err.c_str());
      return 1;
    }
    std::fputs(p->describe_tables().c_str(), stdout);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: spicehost <netlist> | spicehost --tables <plug-in> [MODEL]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "spicehost: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string netlist = argv[1];
  const auto slash = netlist.find_last_of('/');
  try {
    const toolkit::memory::Doing doing("running the netlist '%.200s'", argv[1]);
    // The directory that relative plug-in paths are joined to: "a/b.cir" gives "a", "/b.cir" gives
    // "/", and "b.cir" gives ".".
    Runner r(slash == std::string::npos ? "." : slash == 0 ? "/" : netlist.substr(0, slash));
    return r.run(in);
  } catch (const Error& e) {
    // Flushed first so that rows already printed come out ahead of the error when both streams go
    // to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "spicehost: %s\n", e.message.c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    toolkit::memory::tell();
    return 1;
  }
}
