// The device sources of zelt4th: the frame every generated file shares, the
// names derived from the module description, and the four declaration files
// <m>.c (parameter tables), <m>def.h (records, state indices, ids), <m>ext.h
// (prototypes) and <m>itf.h (the device table). The other 19 writers are in
// device_params.cpp, device_load.cpp and device_misc.cpp.
#include "device_sources.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace zeltdev {

// The file name is the lower-case module name followed by the suffix, so module "abc" with suffix
// "def.h" gives "abcdef.h". The path is ZeltOutDir put directly in front of it; no separator is
// added here, so the directory string has to bring its own.
SourceFile::SourceFile(const char* suffix) {
  name_ = ZeltModuleNameLc + suffix;
  path_ = ZeltOutDir + name_;
  file_ = std::make_unique<zelt::output::ReplacedFile>(path_);
  // A source that cannot be opened ends the whole run. Since exit is taken here, a constructed
  // SourceFile has an open stream, and out() relies on that when it passes file() to vfprintf
  // unchecked.
  if (file_->file() == nullptr) {
    ++ZeltCurErrNumber;
    zelt::output::report_not_opened(path_, file_->error());
    if (DebugFile != nullptr) std::fflush(DebugFile);
    std::exit(1);
  }
  zeltDebug(" Debug : device source : '%s'\n", path_.c_str());
  out("\n");
}

// Destruction releases file_ but does not call commit(). That call is made in finish(), so every
// writer has to end with finish().
SourceFile::~SourceFile() = default;

// The first argument is a printf format. Text that comes from the module description belongs in
// the arguments, never in the format, or a percent sign in it would be read as a conversion.
void SourceFile::out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(file_->file(), format, args);
  va_end(args);
}

// Writes the include block of an entry point source. The three arguments are optional headers for
// fixed places in the list; a null pointer leaves its place out, so entryIncludes(nullptr,
// nullptr, nullptr) gives just the fixed headers.
void SourceFile::entryIncludes(const char* afterSpice, const char* afterDevdefs,
                               const char* afterSuffix) {
  auto inc = [&](const char* h) {
    if (h != nullptr) out("#include \"%s\"\n", h);
  };
  out("#include <stdio.h>\n");
  inc("ifsim.h");
  inc("cktdefs.h");
  inc("spice.h");
  inc(afterSpice);
  inc("sperror.h");
  inc("devdefs.h");
  inc(afterDevdefs);
  inc("suffix.h");
  inc(afterSuffix);
  inc("const.h");
  // The module's own header goes last, and its name is built from m() exactly as
  // szeltNamedef_h_file() builds the name of the file it writes.
  out("\n#include \"%sdef.h\"\n\n", m());
}

void SourceFile::externDebug() {
  out("extern   FILE *fpDebug    ;\n");
  out("extern   int   SpiceDebugMode ;\n");
}

void SourceFile::externCpErr() {
  out("extern   FILE *cp_err;\n");
}

// A write that failed (a full disk) must not leave a short source that
// reads as complete: it is counted and reported like a file that cannot be
// opened.
void SourceFile::finish(int emptyLines) {
  // The requested empty lines go before the end mark, which has to be written before commit() as
  // the last text of the file.
  for (int i = 0; i < emptyLines; ++i) out("\n");
  out("/* End of %s */\n\n", name_.c_str());
  // Unlike a failed open in the constructor, a failed commit does not stop the program. The error
  // count goes up and the caller carries on with the next file.
  if (!file_->commit()) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n", path_.c_str());
    std::fflush(stderr);
  }
}

// M() gives the module name used in C identifiers, m() the lower-case one used in file names. Both
// point into global strings, so a kept pointer such as P in the writers below is good only while
// those strings stay unchanged.
const char* M() {
  return ZeltModuleName.c_str();
}
const char* m() {
  return ZeltModuleNameLc.c_str();
}

// Names are compared by their text, because the same signal may be held at different addresses in
// the port list and the signal list.
bool isPort(const char* s) {
  for (const char* p : ZeltModuleArg)
    if (std::strcmp(p, s) == 0) return true;
  return false;
}

// Keeps the order of ZeltElectrArg and leaves out the ports: signals d, g, s, di with ports d, g,
// s give just di. The result borrows the name pointers of the global list and copies no text.
std::vector<const char*> internalSignals() {
  std::vector<const char*> out;
  for (const char* s : ZeltElectrArg)
    if (!isPort(s)) out.push_back(s);
  return out;
}

// The result is the position in ZeltElectrArg, counted from 0, or -1 for an unknown name. Callers
// must test for -1 before using it as an index.
int signalIndex(const std::string& s) {
  for (size_t i = 0; i < ZeltElectrArg.size(); ++i)
    if (s == ZeltElectrArg[i]) return static_cast<int>(i);
  return -1;
}

Branch branchOf(const char* name) {
  Branch b;
  b.name = name;
  zeltSplitBranch(name, b.a, b.b);
  b.A = zeltUpper(b.a);
  b.B = zeltUpper(b.b);
  return b;
}

std::vector<Branch> currentBranches() {
  std::vector<Branch> out;
  for (const auto& br : ZeltModIbranchArg) out.push_back(branchOf(br.name));
  return out;
}

std::vector<Branch> voltageBranches() {
  std::vector<Branch> out;
  for (const auto& br : ZeltModVbranchArg) out.push_back(branchOf(br.name));
  return out;
}

// Takes each charge name apart. A 'v' as second character marks a voltage charge and makes the
// prefix three characters long instead of two: "q_a_b" gives branch "a_b" with voltage false, and
// "qv_a_b" gives the same branch with voltage true. A name shorter than its prefix gets an empty
// branch name instead of a read past its end.
std::vector<Charge> charges() {
  std::vector<Charge> out;
  for (const char* q : ZeltQelemArg) {
    Charge c;
    c.name = q;
    c.voltage = std::strlen(q) > 1 && q[1] == 'v';
    const size_t skip = c.voltage ? 3 : 2;
    c.branch = branchOf(std::strlen(q) >= skip ? q + skip : "");
    out.push_back(c);
  }
  return out;
}

// Tells whether the matrix needs pointers in a ground row. One voltage branch is enough, and so is
// one branch found to ground. The instance record in <m>def.h declares its gnd pointers under this
// test, so code that uses them must apply the same one.
bool hasGroundRow() {
  return ZeltModVbranchNbArg > 0 || ZeltFoundGndBranch > 0;
}

}  // namespace zeltdev

using namespace zeltdev;

namespace {

// Type 1 is an integer and any other value is real. The records in <m>def.h pick int or double by
// the same test; the two must agree, because the table type tells the host how to read the field.
const char* typeName(const ZeltParamRec& p) {
  return p.type == 1 ? "IF_INTEGER" : "IF_REAL";
}

// The alias keywords given for a parameter name (or "area", "temp", "level").
std::vector<const char*> aliasesOf(const char* name) {
  // Keeps the order of the alias list and returns an empty vector when there is no alias. Entries
  // with a null name or value are passed over before strcmp can read them.
  std::vector<const char*> out;
  for (const auto& a : ZeltAliasParamList)
    if (a.name != nullptr && a.val != nullptr && std::strcmp(a.name, name) == 0)
      out.push_back(a.val);
  return out;
}

// Builds one table entry without a comma after it, since writeRows() sets the separators. The
// quotes and the comma are joined to the keyword before padding, so the columns line up; a longer
// keyword or id widens its column and is not cut.
std::string row(const char* macro, const std::string& keyword, const std::string& id,
                const char* type, const std::string& description) {
  return zeltFormat("%s(\t%-16s %-22s %s,\t\"%s\")", macro, ("\"" + keyword + "\",").c_str(),
                    (id + ",").c_str(), type, description.c_str());
}

// Rows in groups: rows end with a comma and a line end, groups are parted
// by an empty line, the last row has no comma.
void writeRows(SourceFile& f, const std::vector<std::vector<std::string>>& groups) {
  // Separators are written in front of a row, not behind it, so no look-ahead is needed for the
  // last one. Groups {a, b}, {}, {c} come out as a, comma, b, comma and empty line, c, and then
  // the closing brace of the array that the caller opened.
  bool first = true;
  for (const auto& g : groups) {
    // An empty group has to be skipped before the separator is written, or a module without
    // instance parameters would get two commas in a row.
    if (g.empty()) continue;
    if (!first) f.out(",\n\n");
    for (size_t i = 0; i < g.size(); ++i) {
      if (i > 0) f.out(",\n");
      f.out("%s", g[i].c_str());
    }
    first = false;
  }
  f.out("\n};\n\n");
}

struct IdDefine {
  std::string name;
  int id;
};

// The instance-side ids after area, temp and the instance parameters, in
// the order of the running counter.
std::vector<IdDefine> instanceQuantityIds() {
  const std::string IN = std::string(M()) + "_IN";
  std::vector<IdDefine> ids;
  // Area and temp take 210 and 211 plus the parameter count, so the counter starts just above
  // them. With 3 parameters these are 213 and 214, and the first id given here is 215.
  int next = 212 + ZeltNbParam;
  // Each call uses up one number. Adding or moving a line below shifts the ids after it, which is
  // harmless to sources that use the macro names as long as they are rebuilt with the new header.
  auto add = [&](const std::string& n) { ids.push_back({n, next++}); };
  for (const char* p : ZeltModuleArg) add(IN + "_icv" + p);
  for (const char* s : ZeltElectrArg) add(IN + "_v" + s);
  for (const char* s : ZeltElectrArg) add(IN + "_" + s + "NODE");
  for (const char* p : ZeltModuleArg) add(IN + "_i" + p);
  for (const char* p : ZeltModuleArg) add(IN + "_q" + p);
  // A branch takes one id for its value and one for its derivative by each signal, so with 4
  // signals it uses 5 numbers. The voltage branches and the charges further down follow the same
  // pattern.
  for (const auto& br : currentBranches()) {
    add(IN + "_i_" + br.name);
    for (const char* s : ZeltElectrArg) add(IN + "_i_" + br.name + "_D_" + s);
  }
  for (const auto& br : voltageBranches()) {
    add(IN + "_v_" + br.name);
    for (const char* s : ZeltElectrArg) add(IN + "_v_" + br.name + "_D_" + s);
  }
  for (const auto& q : charges()) add(IN + "_i" + q.name);
  for (const auto& q : charges()) {
    // The charge name follows the prefix with no underscore between them. The table rows in
    // szeltName_c_file() spell the id the same way, and both places have to change together.
    add(IN + q.name);
    for (const char* s : ZeltElectrArg) add(IN + q.name + "_D_" + s);
  }
  return ids;
}

}  // namespace

// <m>.c: the instance and model parameter tables, the terminal names and
// the sizes.
void szeltName_c_file() {
  SourceFile f(".c");
  f.out(
      "#include <stdio.h>\n#include \"spice.h\"\n#include \"devdefs.h\"\n#include \"suffix.h\"\n");
  f.out("\n#include \"%sdef.h\"\n\n", m());
  // The rows below name their ids through these two prefixes, and <m>def.h defines the macros. A
  // spelling that differs between the two shows up when the generated table is compiled.
  const std::string IN = std::string(M()) + "_IN";
  const std::string MOD = std::string(M()) + "_MOD";

  // Each inner vector is one block of rows; emplace_back() opens the next block and the pushes
  // that follow go to back(). Blocks that stay empty are dropped by writeRows().
  std::vector<std::vector<std::string>> g(1);
  g[0].push_back(row("IOP", "area", IN + "_area", "IF_REAL", "area"));
  // An alias is a further row with its own keyword and the id of the original, so both keywords
  // lead to the same field.
  for (const char* al : aliasesOf("area"))
    g[0].push_back(row("IOP", al, IN + "_area", "IF_REAL", "area"));
  g[0].push_back(row("IOP", "temp", IN + "_temp", "IF_REAL", "temp"));
  for (const char* al : aliasesOf("temp"))
    g[0].push_back(row("IOP", al, IN + "_temp", "IF_REAL", "temp"));
  g.emplace_back();
  for (const auto& p : ZeltParamList) {
    // A parameter with isdevice 1 goes to the instance table, any other to the model table further
    // down, so each one lands in exactly one of them. The records and ids in <m>def.h are split by
    // the same test.
    if (p.isdevice != 1) continue;
    g.back().push_back(row("IOP", p.name, IN + "_" + p.name, typeName(p), p.name));
    for (const char* al : aliasesOf(p.name))
      g.back().push_back(row("IOP", al, IN + "_" + p.name, typeName(p), p.name));
  }
  g.emplace_back();
  for (const char* p : ZeltModuleArg)
    g.back().push_back(row("OP", zeltFormat("icv%s", p), IN + "_icv" + p, "IF_REAL",
                           zeltFormat("Initial  V%s  voltage", p)));
  g.emplace_back();
  for (const char* s : ZeltElectrArg)
    g.back().push_back(row("OP", zeltFormat("V%s", s), IN + "_v" + s, "IF_REAL",
                           zeltFormat("%s Voltage Node", s)));
  g.emplace_back();
  for (const char* p : ZeltModuleArg)
    g.back().push_back(
        row("OP", zeltFormat("I%s", p), IN + "_i" + p, "IF_REAL", zeltFormat("I%s Current", p)));
  g.emplace_back();
  for (const char* p : ZeltModuleArg)
    g.back().push_back(
        row("OP", zeltFormat("Q%s", p), IN + "_q" + p, "IF_REAL", zeltFormat("Q%s Charge", p)));
  // Every branch gets a block of its own: its value first, then one derivative row for each
  // signal. The ids must match those that instanceQuantityIds() builds from the same lists.
  for (const auto& br : currentBranches()) {
    g.emplace_back();
    const char* b = br.name.c_str();
    g.back().push_back(row("OPU", zeltFormat("I_%s", b), IN + "_i_" + b, "IF_REAL",
                           zeltFormat("I_%s Current", b)));
    for (const char* s : ZeltElectrArg)
      g.back().push_back(row("OPU", zeltFormat("I_%s_D_%s", b, s), IN + "_i_" + b + "_D_" + s,
                             "IF_REAL", zeltFormat("I_%s_D_%s Current derivative ", b, s)));
  }
  for (const auto& br : voltageBranches()) {
    g.emplace_back();
    const char* b = br.name.c_str();
    g.back().push_back(row("OPU", zeltFormat("V_%s", b), IN + "_v_" + b, "IF_REAL",
                           zeltFormat("V_%s Voltage", b)));
    for (const char* s : ZeltElectrArg)
      g.back().push_back(row("OPU", zeltFormat("V_%s_D_%s", b, s), IN + "_v_" + b + "_D_" + s,
                             "IF_REAL", zeltFormat("V_%s_D_%s Current derivative ", b, s)));
  }
  g.emplace_back();
  for (const auto& q : charges())
    g.back().push_back(row("OPU", "I" + q.name, IN + "_i" + q.name, "IF_REAL",
                           zeltFormat("I%s Current", q.name.c_str())));
  for (const auto& q : charges()) {
    g.emplace_back();
    const char* n = q.name.c_str();
    g.back().push_back(row("OPU", q.name, IN + q.name, "IF_REAL", zeltFormat("%s Charge", n)));
    for (const char* s : ZeltElectrArg)
      g.back().push_back(row("OPU", zeltFormat("%s_D_%s", n, s), IN + q.name + "_D_" + s, "IF_REAL",
                             zeltFormat("%s_D_%s charge derivative ", n, s)));
  }
  g.emplace_back();
  for (const char* s : ZeltElectrArg)
    g.back().push_back(row("OPU", zeltFormat("%snode", s), IN + "_" + s + "NODE", "IF_INTEGER",
                           zeltFormat("Number of %s node", s)));
  f.out("/* Device Parameters */\n");
  f.out("IFparm %spTable[] = { /* parameters */\n", M());
  writeRows(f, g);

  std::vector<std::vector<std::string>> mg(2);
  mg[0].push_back(
      row("IOP", "level", MOD + "_level", "IF_INTEGER", zeltFormat("Spice Level for %s ", M())));
  for (const char* al : aliasesOf("level"))
    mg[0].push_back(row("IOP", al, MOD + "_level", "IF_INTEGER", "Alias of Spice level"));
  // The lower-case module name is itself a model keyword. It carries no number, just the flag
  // type, and its id is the fixed 101 from <m>def.h.
  mg[0].push_back(row("IP", m(), MOD + "_" + M(), "IF_FLAG",
                      zeltFormat("Flag to indicate %stype device", M())));
  for (const auto& p : ZeltParamList) {
    if (p.isdevice == 1) continue;
    mg[1].push_back(row("IOP", p.name, MOD + "_" + p.name, typeName(p), p.name));
    for (const char* al : aliasesOf(p.name))
      mg[1].push_back(row("IOP", al, MOD + "_" + p.name, typeName(p), p.name));
  }
  f.out("/* Model Parameters */\n");
  f.out("IFparm %smPTable[] = { /* model parameters */\n", M());
  writeRows(f, mg);

  // The terminal names follow the port order of the module, the same order in which the instance
  // record declares its external nodes. The comma is written before each name except the first.
  f.out("char *%snames[] = { \n", M());
  for (int i = 0; i < ZeltModuleNbArg; ++i)
    f.out("%s   \"%snode\"", i > 0 ? ",\n" : "", ZeltModuleArg[i]);
  f.out("\n};\n\n");
  // The counts and sizes are written as variables, not macros, because the device table in
  // <m>itf.h stores their addresses.
  f.out("int\t%snSize\t= NUMELEMS(%snames);\n", M(), M());
  f.out("int\t%spTSize\t= NUMELEMS(%spTable);\n", M(), M());
  f.out("int\t%smPTSize\t= NUMELEMS(%smPTable);\n", M(), M());
  f.out("int\t%siSize\t= sizeof(%sinstance);\n", M(), M());
  f.out("int\t%smSize\t= sizeof(%smodel); \n", M(), M());
  f.finish(1);
}

// <m>def.h: the instance and model records, the state indices and the
// parameter and output ids.
void szeltNamedef_h_file() {
  SourceFile f("def.h");
  f.out("#ifndef  %sDEF_H\n", M());
  f.out("#define  %sDEF_H\n\n", M());
  f.out("#include \"ifsim.h\"\n#include \"gendefs.h\"\n#include \"cktdefs.h\"\n");
  f.out("#include \"complex.h\"\n#include \"noisedef.h\"\n\n");

  const auto ibr = currentBranches();
  const auto vbr = voltageBranches();
  const auto qs = charges();
  f.out("/* Device data */\n");
  // A SPICE host handles this record through a GENinstance pointer, as the prototypes in <m>ext.h
  // show. The link to the model, the link to the next instance and the name must therefore stay
  // first and in this order.
  f.out("typedef struct s%sinstance\n{\n", M());
  f.out("    struct s%smodel *%smodPtr;\n", M(), M());
  f.out("    struct s%sinstance *%snextInstance;\n", M(), M());
  f.out("    IFuid  %sname;\n", M());
  f.out("    int    %sstates;\n\n", M());
  f.out("    /* NUM NODES at External NODES */\n");
  for (const char* p : ZeltModuleArg) f.out("    int    %sIN%sNode;\n", M(), p);
  f.out("\n    /* NUM NODES at Internal NODES */\n");
  for (const char* s : internalSignals()) f.out("    int    %sIN%sNode;\n", M(), s);
  // Each voltage branch has a node number of its own, because its current is an extra unknown with
  // its own matrix row and column.
  for (const auto& b : vbr) f.out("    int    %sINbr_%s_%sNode;\n", M(), b.a.c_str(), b.b.c_str());

  f.out("\n    /* pointer to SPARSE MATRIX*/\n");
  // One pointer for each pair of row and column signal, so 4 signals give 16. The row name comes
  // from ZeltElectrArg and the column name from ZeltElectrArgHc, which must list the signals in
  // the same order.
  for (int r = 0; r < ZeltElectrNbArg; ++r)
    for (int c = 0; c < ZeltElectrNbArg; ++c) {
      f.out("    double *%sIN%s%sptr;", M(), ZeltElectrArg[r], ZeltElectrArgHc[c]);
      // The row name is passed in both cases, but the format for later columns does not use it;
      // printf ignores surplus arguments.
      f.out(c == 0 ? "  /* %s */\n" : "\n", ZeltElectrArg[r]);
    }
  if (hasGroundRow())
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out(c == 0 ? "    double *%sINgnd%sptr;  /* gnd */\n" : "    double *%sINgnd%sptr;\n", M(),
            ZeltElectrArgHc[c]);
  // The pointers for the extra row and column of a voltage branch: its row against each signal,
  // its diagonal, each signal's row against its column, and the two crossings with ground. That
  // makes 2N + 3 for each branch, or 11 with 4 signals.
  for (const auto& b : vbr) {
    const char *a = b.a.c_str(), *bb = b.b.c_str(), *A = b.A.c_str(), *B = b.B.c_str();
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out("    double *%sINbr%s%s%sptr;\n", M(), a, bb, ZeltElectrArgHc[c]);
    f.out("    double *%sINbr%s%sBR%s%sptr;\n", M(), a, bb, A, B);
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out("    double *%sIN%sBR%s%sptr;\n", M(), ZeltElectrArg[c], A, B);
    f.out("    double *%sINgndBR%s%sptr;\n", M(), A, B);
    f.out("    double *%sINbr%s%sGNDptr;\n", M(), a, bb);
  }

  f.out("\n    /* General instance parameters  */\n");
  f.out("    double %sINarea;\n", M());
  f.out("    double %sINtemp;\n", M());
  for (const auto& p : ZeltParamList)
    if (p.isdevice == 1) f.out("    %s %sIN%s;\n", p.type == 1 ? "int   " : "double", M(), p.name);
  f.out("\n    /* Initial Voltages at External NODES */\n");
  for (const char* p : ZeltModuleArg) f.out("    double %sINicv%s;\n", M(), p);
  f.out("\n    /* Voltages at  ALL NODES */\n");
  for (const char* s : ZeltElectrArg) f.out("    double %sINv%s;\n", M(), s);
  f.out("\n    /* Currents at  External NODES */\n");
  for (const char* p : ZeltModuleArg) f.out("    double %sINi%s;\n", M(), p);
  f.out("\n    /* previous  Currents at  External NODES */\n");
  for (const char* p : ZeltModuleArg) f.out("    double %sINi%s_old;\n", M(), p);
  f.out("\n    /* Charges at  External NODES */\n");
  for (const char* p : ZeltModuleArg) f.out("    double %sINq%s;\n", M(), p);
  f.out("\n    /* Branch Internal Currents */\n");
  for (const auto& b : ibr) f.out("    double %sINi_%s;\n", M(), b.name.c_str());
  f.out("\n    /* Deriv of Branch Internal Currents */\n");
  for (const auto& b : ibr)
    for (const char* s : ZeltElectrArg)
      f.out("    double %sINi_%s_D_%s;\n", M(), b.name.c_str(), s);
  f.out("\n    /* Branch Internal Voltages */\n");
  for (const auto& b : vbr) f.out("    double %sINv_%s;\n", M(), b.name.c_str());
  f.out("\n    /* Deriv of Branch Internal  Voltages */\n");
  for (const auto& b : vbr)
    for (const char* s : ZeltElectrArg)
      f.out("    double %sINv_%s_D_%s;\n", M(), b.name.c_str(), s);
  f.out("\n    /* Current in Qelem */\n");
  for (const auto& q : qs) f.out("    double %sINi%s;\n", M(), q.name.c_str());
  f.out("\n    /* Qelem  charges */\n");
  for (const auto& q : qs) f.out("    double %sIN%s;\n", M(), q.name.c_str());
  f.out("\n    /* deriv of Qelem */\n");
  for (const auto& q : qs)
    for (const char* s : ZeltElectrArg) f.out("    double %sIN%s_D_%s;\n", M(), q.name.c_str(), s);
  f.out("\n    /* Branch Internal Voltages status*/\n");
  for (const auto& b : vbr) f.out("    int    %sINdoing_v_%s;\n", M(), b.name.c_str());
  // One bit for each value the user may set, so that a value given in the netlist can be told from
  // a default.
  f.out("\n    /* Parameters flags */\n");
  f.out("    unsigned %sINareaGiven : 1;\n", M());
  f.out("    unsigned %sINtempGiven : 1;\n", M());
  for (const auto& p : ZeltParamList)
    if (p.isdevice == 1) f.out("    unsigned %sIN%sGiven : 1;\n", M(), p.name);
  for (const char* p : ZeltModuleArg) f.out("    unsigned %sINicv%sGiven : 1;\n", M(), p);
  f.out("\n} %sinstance ;\n\n", M());

  f.out("/*  STATE VARIABLES USED IN LOAD  */\n");
  f.out("#ifndef CONFIG\n");
  // Running offset into the state vector, shared by the three groups below. With 4 signals, 1
  // voltage branch and 2 charges the signals take 0 to 3, the branch 4 and the charges 5 to 8.
  int k = 0;
  for (int i = 0; i < ZeltElectrNbArg; ++i)
    f.out("#define %-20s %sstates+%d  \n", zeltFormat("%sINSv%s", M(), ZeltElectrArgHc[i]).c_str(),
          M(), k++);
  for (const auto& b : vbr)
    f.out("#define %-20s %sstates+%d  \n",
          zeltFormat("%sINSvbr_%s_%s", M(), b.a.c_str(), b.b.c_str()).c_str(), M(), k++);
  f.out("\n/*  STATE VARIABLES USED IN TRAN */\n");
  f.out("/* do not change order or.... (see src/lib/ni/niinteg.c)*/ \n");
  f.out("/* Qelem (Charges for TRAN) */\n");
  for (const auto& q : qs) {
    // The current has to sit directly after its charge: the SPICE integration routine is given the
    // index of the charge and keeps the current at the index after it.
    f.out("#define %-20s %sstates+%d  /* charge  */\n",
          zeltFormat("%sINS%s", M(), q.name.c_str()).c_str(), M(), k++);
    f.out("#define %-20s %sstates+%d  /* current */\n",
          zeltFormat("%sINSc%s", M(), q.name.c_str()).c_str(), M(), k++);
  }
  f.out("\n/* MUST match number of statetable elements.*/ \n");
  // By now k is one past the last offset, which is the number of states; 9 in the example above. A
  // new state must be defined before this line to be counted.
  f.out("#define %snumStates   %d \n", M(), k);
  f.out("#endif\n\n");

  f.out("/* Model  Ddata */\n");
  // As with the instance, the host reaches this record through a GENmodel pointer, so the type,
  // the next model, the instance list and the name must stay in front in this order.
  f.out("typedef struct s%smodel\n{\n", M());
  f.out("    int    %smodType;\n", M());
  f.out("    struct s%smodel *%snextModel;\n", M(), M());
  f.out("    %sinstance *%sinstances;\n", M(), M());
  f.out("    IFuid  %smodName;\n\n", M());
  f.out("    /* General model parameters  */\n");
  f.out("    int    %slevel;\n", M());
  for (const auto& p : ZeltParamList)
    if (p.isdevice != 1) f.out("    %s %s%s;\n", p.type == 1 ? "int   " : "double", M(), p.name);
  f.out("\n    /* Flags */\n");
  f.out("    unsigned %slevelGiven : 1;\n", M());
  for (const auto& p : ZeltParamList)
    if (p.isdevice != 1) f.out("    unsigned %s%sGiven : 1;\n", M(), p.name);
  f.out("\n} %smodel ;\n\n", M());

  f.out("/* for compatibility with ORMASK */\n");
  f.out("#define %s_MOD_level                  100\n", M());
  f.out("#define %s_MOD_%-22s 101\n", M(), M());
  f.out("\n/* Model Parameters */\n");
  // The id comes from the position in the whole parameter list, not from a count of model
  // parameters. With a model, an instance and another model parameter, the model ones get 110 and
  // 112 and the instance one gets 111 in the loop further down.
  for (int i = 0; i < ZeltNbParam; ++i)
    if (ZeltParamList[i].isdevice != 1)
      f.out("#define %-35s %3d \n", zeltFormat("%s_MOD_%s", M(), ZeltParamList[i].name).c_str(),
            110 + i);
  f.out("\n/* Device Parameters */\n");
  // The parameters end at 109 plus their count, so starting at 210 plus the count keeps these ids
  // clear of them for any number of parameters.
  f.out("#define %-35s %3d \n", zeltFormat("%s_IN_area", M()).c_str(), 210 + ZeltNbParam);
  f.out("#define %-35s %3d \n", zeltFormat("%s_IN_temp", M()).c_str(), 211 + ZeltNbParam);
  for (int i = 0; i < ZeltNbParam; ++i)
    if (ZeltParamList[i].isdevice == 1)
      f.out("#define %-35s %3d \n", zeltFormat("%s_IN_%s", M(), ZeltParamList[i].name).c_str(),
            110 + i);
  for (const auto& id : instanceQuantityIds())
    f.out("#define %-35s %3d \n", id.name.c_str(), id.id);

  // The prototypes are pulled in here, so a source that includes <m>def.h has them too. The
  // evaluate function is declared without a parameter list, which means a C compiler does not
  // check the arguments of its calls.
  f.out("\n#include \"%sext.h\"\n\n", m());
  f.out("extern int %sevaluate ();\n\n", M());
  f.out("#endif  /* %sDEF_H*/\n\n", M());
  f.finish(0);
}

// <m>ext.h: the prototypes of the entry points.
void szeltNameext_h_file() {
  SourceFile f("ext.h");
  const char* P = M();
  // The same 18 entry points are declared twice, with full prototypes for a standard C compiler
  // and without parameters for an older one. A new entry point has to be added to both branches.
  f.out("#ifdef __STDC__\n");
  f.out("extern int %sacLoad(GENmodel *,CKTcircuit*);\n", P);
  f.out("extern int %sask(CKTcircuit *,GENinstance*,int,IFvalue*,IFvalue*);\n", P);
  f.out("extern int %sconvTest(GENmodel *,CKTcircuit*);\n", P);
  f.out("extern int %sdelete(GENmodel*,IFuid,GENinstance**);\n", P);
  f.out("extern void %sdestroy(GENmodel**);\n", P);
  f.out("extern int %sgetic(GENmodel*,CKTcircuit*);\n", P);
  f.out("extern int %sload(GENmodel*,CKTcircuit*);\n", P);
  f.out("extern int %smAsk(CKTcircuit*,GENmodel *,int, IFvalue*);\n", P);
  f.out("extern int %smDelete(GENmodel**,IFuid,GENmodel*);\n", P);
  f.out("extern int %smParam(int,IFvalue*,GENmodel*);\n", P);
  f.out("extern int %sparam(int,IFvalue*,GENinstance*,IFvalue*);\n", P);
  f.out("extern int %spzLoad(GENmodel*,CKTcircuit*,SPcomplex*);\n", P);
  f.out("extern int %ssetup(SMPmatrix*,GENmodel*,CKTcircuit*,int*);\n", P);
  f.out("extern int %sunsetup( GENmodel*,CKTcircuit* );\n", P);
  f.out("extern int %stemp(GENmodel*,CKTcircuit*);\n", P);
  f.out("extern int %strunc(GENmodel*,CKTcircuit*,double*);\n", P);
  f.out("extern int %snoise(int,int,GENmodel*,CKTcircuit*,Ndata*,double*);\n", P);
  f.out("extern int %sdisto(int,GENmodel*,CKTcircuit*);\n", P);
  f.out("#else /* stdc */\n");
  // The destroy function is the one entry that returns void, as in the prototypes above; the rest
  // return int.
  for (const char* e :
       {"acLoad", "delete", "destroy", "getic", "load", "mDelete", "ask", "mAsk", "convTest",
        "temp", "mParam", "param", "pzLoad", "setup", "unsetup", "trunc", "noise", "disto"})
    f.out("extern %s %s%s();\n", std::strcmp(e, "destroy") == 0 ? "void" : "int", P, e);
  f.out("#endif /* stdc */\n\n");
  f.finish(0);
}

// <m>itf.h: the device table, defined when the host builds the device in
// (DEV_<m>).
void szeltNameitf_h_file() {
  SourceFile f("itf.h");
  const char* P = M();
  f.out("#ifdef DEV_%s\n\n", m());
  f.out("#ifndef DEV_%s\n", P);
  f.out("#define DEV_%s\n\n", P);
  f.out("#include \"%sext.h\"\n\n", m());
  f.out("extern IFparm %spTable[ ];\n", P);
  f.out("extern IFparm %smPTable[ ];\n", P);
  f.out("extern char *%snames[ ];\n", P);
  f.out("extern int %spTSize;\n", P);
  f.out("extern int %smPTSize;\n", P);
  f.out("extern int %snSize;\n", P);
  f.out("extern int %siSize;\n", P);
  f.out("extern int %smSize;\n\n", P);
  // Without a prototype in <m>ext.h, the sensitivity set-up needs a
  // declaration of its own when that analysis is built in.
  f.out("#ifdef AN_sense2\n");
  f.out("extern int %ssSetup();\n", P);
  f.out("#endif /* AN_sense2 */\n\n");
  // This header defines the table instead of just declaring it, so one source of the host should
  // include it. The initializer is positional: each line fills the next member of SPICEdev, and a
  // NULL holds the place of a function this device does not have.
  f.out("SPICEdev %sinfo = {\n", P);
  f.out("    {   \"%s\",\n", P);
  f.out("        \"%s Verilog A Model for VELUMORA SPICE \",\n\n", P);
  // The terminal count is given twice on purpose: one member is the number of terminals, the next
  // the number of names in the array that follows.
  f.out("        &%snSize,\n", P);
  f.out("        &%snSize,\n", P);
  f.out("        %snames,\n\n", P);
  f.out("        &%spTSize,\n", P);
  f.out("        %spTable,\n\n", P);
  f.out("        &%smPTSize,\n", P);
  f.out("        %smPTable,\n", P);
  f.out("        DEV_DEFAULT\n");
  f.out("    },\n\n");
  f.out("    %sparam,\n", P);
  f.out("    %smParam,\n", P);
  f.out("    %sload,\n", P);
  f.out("    %ssetup,\n", P);
  f.out("    %sunsetup,\n", P);
  // The second setup entry fills the slot for the pole-zero set-up, which uses the same matrix
  // pointers as the normal one.
  f.out("    %ssetup,\n", P);
  f.out("    %stemp,\n", P);
  f.out("    %strunc,\n", P);
  f.out("    NULL,\n");
  f.out("    %sacLoad,\n", P);
  f.out("    NULL,\n");
  f.out("    %sdestroy,\n", P);
  // Both branches of each condition must fill the same number of members, here two, or the entries
  // after them would slip into the wrong slots.
  f.out("#ifdef DELETES\n");
  f.out("    %smDelete,\n", P);
  f.out("    %sdelete,\n", P);
  f.out("#else /* DELETES */\n");
  f.out("    NULL,\n");
  f.out("    NULL,\n");
  f.out("#endif /* DELETES */\n");
  f.out("    %sgetic,\n", P);
  f.out("    %sask,\n", P);
  f.out("    %smAsk,\n", P);
  f.out("#ifdef AN_pz\n");
  f.out("    %spzLoad,\n", P);
  f.out("#else /* AN_pz */\n");
  f.out("    NULL,\n");
  f.out("#endif /* AN_pz */\n");
  f.out("#ifdef NEWCONV\n");
  f.out("    %sconvTest,\n", P);
  f.out("#else /* NEWCONV */\n");
  f.out("    NULL,\n");
  f.out("#endif /* NEWCONV */\n\n");
  f.out("#ifdef AN_sense2\n");
  f.out("    %ssSetup,\n", P);
  f.out("    NULL, /* %ssLoad */\n", P);
  f.out("    NULL, /* %ssUpdate */\n", P);
  f.out("    NULL, /* %ssAcLoad */\n", P);
  f.out("    NULL, /* %ssPrint */\n", P);
  f.out("    NULL,\n");
  f.out("#else /* AN_sense2 */\n");
  // Six entries, to match the set-up function and the five NULLs of the branch above.
  for (int i = 0; i < 6; ++i) f.out("    NULL,\n");
  f.out("#endif /* AN_sense2 */\n\n");
  f.out("#ifdef AN_disto\n");
  f.out("    %sdisto,\n", P);
  f.out("#else /* AN_disto */\n");
  f.out("    NULL,\n");
  f.out("#endif /* AN_disto */\n\n");
  f.out("#ifdef AN_noise\n");
  f.out("    %snoise,\n", P);
  f.out("#else /* AN_noise */\n");
  f.out("    NULL,\n");
  f.out("#endif /* AN_noise */\n\n");
  // The record sizes are passed by address; through them the host learns how much memory an
  // instance and a model need without knowing the types.
  f.out("    &%siSize,\n", P);
  f.out("    &%smSize\n", P);
  f.out("};\n\n");
  f.out("#endif\n");
  f.out("#endif\n\n");
  f.finish(0);
}

// The module description has to be complete in the global lists before this call, since the
// writers read it from there and take no arguments. If a SourceFile cannot be opened the program
// exits and the sources after it are not written, while a failed commit just raises
// ZeltCurErrNumber.
void zeltWriteDeviceSources() {
  zeltDebug(" Debug : zeltWriteDeviceSources : module '%s' (%d charge elements)\n",
            ZeltModuleNameLc.c_str(), ZeltQelemNbArg);
  szeltName_c_file();
  szeltNamedef_h_file();
  szeltNameext_h_file();
  szeltNameitf_h_file();
  szeltNamemask_c_file();
  szeltNamempar_c_file();
  szeltNameask_c_file();
  szeltNamepar_c_file();
  szeltNamecvtest_c_file();
  szeltNametrunc_c_file();
  szeltNameset_c_file();
  szeltNameld_c_file();
  szeltNameacld_c_file();
  szeltNamedel_c_file();
  szeltNamedest_c_file();
  szeltNamedist_c_file();
  szeltNamedset_c_file();
  szeltNamemdel_c_file();
  szeltNamepzld_c_file();
  szeltNamesset_c_file();
  szeltNametemp_c_file();
  szeltNamenoi_c_file();
  szeltNamegetic_c_file();
}
