// Shared by the 23 device-source writers of zelt4th: the generated file with
// its common frame, and the names every writer derives from the module
// description.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "zelt4th.h"
#include "zelt_output.h"

namespace zeltdev {

// One generated source in the module's directory, written under a temporary
// name. The constructor opens it (a file that cannot be opened ends the
// program with status 1); finish() writes the trailer naming the file and
// puts the file in place. A source not finished leaves the earlier file as
// it was.
class SourceFile {
 public:
  explicit SourceFile(const char* suffix);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  void out(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The eight include lines of the entry sources, with the extra header
  // after "spice.h", "devdefs.h" or "suffix.h" where the file has one, then
  // the include line of <m>def.h.
  void entryIncludes(const char* afterSpice = nullptr, const char* afterDevdefs = nullptr,
                     const char* afterSuffix = nullptr);
  // The extern declarations of the host streams.
  void externDebug();  // fpDebug, SpiceDebugMode
  void externCpErr();  // cp_err
  // emptyLines empty lines, "/* End of <file> */", one empty line; closes.
  void finish(int emptyLines);

 private:
  std::string path_;
  std::string name_;
  std::unique_ptr<zelt::output::ReplacedFile> file_;
};

// Names of the module and its parts.
const char* M();  // upper-case module name
const char* m();  // lower-case module name
bool isPort(const char* s);
std::vector<const char*> internalSignals();  // signals that are not ports
// Index of a signal, -1 for none (gnd).
int signalIndex(const std::string& s);

struct Branch {
  std::string name;  // a_b
  std::string a, b;  // nodes
  std::string A, B;  // nodes in capitals
};
Branch branchOf(const char* name);
std::vector<Branch> currentBranches();
std::vector<Branch> voltageBranches();

struct Charge {
  std::string name;  // q_a_b or qv_a_b
  bool voltage;      // charge of a voltage branch
  Branch branch;     // its nodes
};
std::vector<Charge> charges();

// The module has ground-row matrix elements: a voltage branch or a branch
// to the ground.
bool hasGroundRow();

}  // namespace zeltdev

// The writers, in the order the driver calls them.
void szeltName_c_file();
void szeltNamedef_h_file();
void szeltNameext_h_file();
void szeltNameitf_h_file();
void szeltNamemask_c_file();
void szeltNamempar_c_file();
void szeltNameask_c_file();
void szeltNamepar_c_file();
void szeltNamecvtest_c_file();
void szeltNametrunc_c_file();
void szeltNameset_c_file();
void szeltNameld_c_file();
void szeltNameacld_c_file();
void szeltNamedel_c_file();
void szeltNamedest_c_file();
void szeltNamedist_c_file();
void szeltNamedset_c_file();
void szeltNamemdel_c_file();
void szeltNamepzld_c_file();
void szeltNamesset_c_file();
void szeltNametemp_c_file();
void szeltNamenoi_c_file();
void szeltNamegetic_c_file();
