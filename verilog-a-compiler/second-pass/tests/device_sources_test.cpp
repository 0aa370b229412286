// The 23 device sources zelt4th writes after the equation source: the ids,
// records, state indices and tables of the declaration files, the frame of
// every file, the set-up order, and a compile of every generated source with
// the C compiler against the SPICE3 host header the plug-ins use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::read_file;
using testsupport::TempDir;

namespace {

const char* const kSuffixes[] = {".c",     "def.h",  "ext.h",    "itf.h",   "mask.c", "mpar.c",
                                 "ask.c",  "par.c",  "cvtest.c", "trunc.c", "set.c",  "ld.c",
                                 "acld.c", "del.c",  "dest.c",   "dist.c",  "dset.c", "mdel.c",
                                 "pzld.c", "sset.c", "temp.c",   "noi.c",   "getic.c"};

// Every "#define NAME value" line of a header.
std::map<std::string, std::string> defines(const std::string& text) {
  std::map<std::string, std::string> out;
  std::regex re("#define (\\S+) +(\\S+)");
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

// The rows of one parameter table of <m>.c, each as written.
std::vector<std::string> tableRows(const std::string& c, const std::string& opener) {
  std::vector<std::string> rows;
  size_t p = c.find(opener);
  if (p == std::string::npos) return rows;
  size_t end = c.find("};", p);
  std::regex re("\\n(IOP|OP|OPU|IP)\\([^\\n]*");
  std::string body = c.substr(p, end - p);
  for (std::sregex_iterator it(body.begin(), body.end(), re), e; it != e; ++it)
    rows.push_back(it->str().substr(1));
  return rows;
}

// The worked example: ports a, b; internal node nc; instance parameters r, c,
// model parameters vc1, vc2; branches a_nc and nc_b with the charge q_nc_b.
TEST(DeviceSources, LanvoIdsRecordsAndTables) {
  TempDir dir;
  auto r = translate(dir, "lanvo", read_file(fixture("lanvo/lanvoeq.cpp")),
                     read_file(fixture("lanvo/lanvo.deriv")));
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  for (const char* s : kSuffixes) {
    const std::string name = std::string("lanvo") + s;
    const std::string text = read_file(dir.file(name));
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text[0], '\n') << name;
    const std::string trailer = "/* End of " + name + " */\n\n";
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer) << name;
  }

  const std::string def = read_file(dir.file("lanvodef.h"));
  auto d = defines(def);
  const std::map<std::string, int> ids = {
      {"LANVO_IN_r", 110},      {"LANVO_IN_c", 111},           {"LANVO_MOD_vc1", 112},
      {"LANVO_MOD_vc2", 113},   {"LANVO_IN_area", 214},        {"LANVO_IN_temp", 215},
      {"LANVO_IN_icva", 216},   {"LANVO_IN_icvb", 217},        {"LANVO_IN_va", 218},
      {"LANVO_IN_vnc", 220},    {"LANVO_IN_aNODE", 221},       {"LANVO_IN_ncNODE", 223},
      {"LANVO_IN_ia", 224},     {"LANVO_IN_ib", 225},          {"LANVO_IN_qa", 226},
      {"LANVO_IN_qb", 227},     {"LANVO_IN_i_a_nc", 228},      {"LANVO_IN_i_a_nc_D_nc", 231},
      {"LANVO_IN_i_nc_b", 232}, {"LANVO_IN_i_nc_b_D_nc", 235}, {"LANVO_IN_iq_nc_b", 236},
      {"LANVO_INq_nc_b", 237},  {"LANVO_INq_nc_b_D_a", 238},   {"LANVO_INq_nc_b_D_nc", 240},
      {"LANVO_MOD_level", 100}, {"LANVO_MOD_LANVO", 101}};
  for (const auto& [name, id] : ids) EXPECT_EQ(d[name], std::to_string(id)) << name;
  EXPECT_NE(def.find("#define LANVO_MOD_level                  100\n"), std::string::npos);
  EXPECT_NE(def.find("#define LANVO_MOD_LANVO                  101\n"), std::string::npos);
  EXPECT_NE(def.find("#define LANVO_IN_r                          110 \n"), std::string::npos);
  // States: the signals, then the charge and its current; five in all.
  EXPECT_NE(def.find("#define LANVOINSvA           LANVOstates+0  \n"), std::string::npos);
  EXPECT_EQ(d["LANVOINSvNC"], "LANVOstates+2");
  EXPECT_EQ(d["LANVOINSq_nc_b"], "LANVOstates+3");
  EXPECT_EQ(d["LANVOINScq_nc_b"], "LANVOstates+4");
  EXPECT_EQ(d["LANVOnumStates"], "5");
  // No voltage branch, no ground branch: no ground-row elements.
  EXPECT_EQ(def.find("INgnd"), std::string::npos);
  EXPECT_NE(def.find("    double *LANVOINaAptr;  /* a */\n"), std::string::npos);
  EXPECT_NE(def.find("    unsigned LANVOINicvbGiven : 1;\n"), std::string::npos);

  const std::string c = read_file(dir.file("lanvo.c"));
  const auto inst = tableRows(c, "LANVOpTable[]");
  const auto model = tableRows(c, "LANVOmPTable[]");
  ASSERT_EQ(inst.size(), 29u);
  ASSERT_EQ(model.size(), 4u);
  EXPECT_EQ(inst[0], "IOP(\t\"area\",          LANVO_IN_area,         IF_REAL,\t\"area\"),");
  EXPECT_EQ(inst[4],
            "OP(\t\"icva\",          LANVO_IN_icva,         IF_REAL,\t\"Initial  Va  voltage\"),");
  EXPECT_EQ(inst[28],
            "OPU(\t\"ncnode\",        LANVO_IN_ncNODE,       IF_INTEGER,\t\"Number of nc node\")");
  EXPECT_EQ(model[1],
            "IP(\t\"lanvo\",         LANVO_MOD_LANVO,       IF_FLAG,\t\"Flag to indicate LANVOtype "
            "device\"),");
  EXPECT_NE(c.find("char *LANVOnames[] = { \n   \"anode\",\n   \"bnode\"\n};\n"),
            std::string::npos);
  EXPECT_NE(c.find("int\tLANVOmSize\t= sizeof(LANVOmodel); \n"), std::string::npos);

  // Set-up: one internal node, the nine signal elements row by row.
  const std::string set = read_file(dir.file("lanvoset.c"));
  EXPECT_NE(set.find("CKTmkVolt(ckt,&tmp,here->LANVOname,\"ncNode\")"), std::string::npos);
  std::regex re("TSTALLOC\\((\\w+)ptr");
  std::string order;
  for (std::sregex_iterator it(set.begin(), set.end(), re), e; it != e; ++it)
    order += (*it)[1].str() + " ";
  EXPECT_EQ(order,
            "LANVOINaA LANVOINaB LANVOINaNC LANVOINbA LANVOINbB LANVOINbNC LANVOINncA LANVOINncB "
            "LANVOINncNC ");

  EXPECT_NE(read_file(dir.file("lanvodset.c"))
                .find("\"Error !!! Distorsion Analysis not yet implemented for LANVO model .\\n\""),
            std::string::npos);
  // Parameter declarations and comments stand as written, blanks included.
  EXPECT_NE(read_file(dir.file("lanvompar.c"))
                .find("\nint\nLANVOmParam(param,value,inMod)\nint param ;\nIFvalue *value ;\n"
                      "GENmodel *inMod ;\n{\n"),
            std::string::npos);
  EXPECT_NE(read_file(dir.file("lanvodset.c"))
                .find("    CKTcircuit *ckt;\n        /* actually load the current value into the \n"
                      "         * sparse matrix previously provided\n"),
            std::string::npos);
  // The distortion entry declares its two locals, then casts the model.
  EXPECT_NE(read_file(dir.file("lanvodist.c"))
                .find("{\n LANVOmodel  *model;\n DISTOAN     *job  ;\n\n"
                      "    model = (LANVOmodel *) genmodel;\n"),
            std::string::npos);
  const std::string itf = read_file(dir.file("lanvoitf.h"));
  EXPECT_EQ(itf.find("#ifdef DEV_lanvo\n\n#ifndef DEV_LANVO\n"), 1u);
  EXPECT_NE(itf.find("\"LANVO Verilog A Model for VELUMORA SPICE \""), std::string::npos);
}

// Modules cut to the feature under test: parameter ids, aliases, integer
// parameters, ground rows and state indices.
std::string deriv(const std::string& body) {
  return body + "\n\n/* End of x.deriv */\n\n";
}

TEST(DeviceSources, IdsAliasesTypesAndGroundRows) {
  {
    // No parameters: area 210, temp 211, the first port's icv 212; the model
    // table holds level and the type flag only.
    TempDir dir;
    auto r =
        translate(dir, "np", "int\nNPevaluate ( a, b) \n double    a, b;\n{ \n_I(a,b) <== a ;\n}\n",
                  derivText({"a", "b"}, {}, {"a_b"}, {}));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    auto d = defines(read_file(dir.file("npdef.h")));
    EXPECT_EQ(d["NP_IN_area"], "210");
    EXPECT_EQ(d["NP_IN_temp"], "211");
    EXPECT_EQ(d["NP_IN_icva"], "212");
    const std::string c = read_file(dir.file("np.c"));
    EXPECT_EQ(tableRows(c, "NPmPTable[]").size(), 2u);
    EXPECT_EQ(tableRows(c, "NPpTable[]")[1].substr(0, 11), "IOP(\t\"temp\"");
  }
  {
    // An alias row carries the parameter's id and name; aliases of area,
    // temp and level likewise; an integer parameter is an int and
    // IF_INTEGER; a branch to the ground brings the ground-row elements.
    TempDir dir;
    const std::string dv = deriv(
        "2\na\nb\n2\na\nb\n2\nk\n1.5\n0\n0\nn\n3\n1\n1\n"
        "4\nk\nkappa\nn\nnum\narea\nsize\nlevel\nlev\n0\n0\n2\na_b\nb_gnd\n0\n0\n0");
    auto r = translate(dir, "al",
                       "int\nALevaluate ( a, b) \n double    a, b;\n{ \n_I(a,b) <== k*a ;\n"
                       "_I(b) <== b*n ;\n}\n",
                       dv);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    const std::string c = read_file(dir.file("al.c"));
    const auto inst = tableRows(c, "ALpTable[]");
    const auto model = tableRows(c, "ALmPTable[]");
    EXPECT_EQ(inst[1], "IOP(\t\"size\",          AL_IN_area,            IF_REAL,\t\"area\"),");
    EXPECT_EQ(inst[3], "IOP(\t\"n\",             AL_IN_n,               IF_INTEGER,\t\"n\"),");
    EXPECT_EQ(inst[4], "IOP(\t\"num\",           AL_IN_n,               IF_INTEGER,\t\"n\"),");
    EXPECT_EQ(
        model[1],
        "IOP(\t\"lev\",           AL_MOD_level,          IF_INTEGER,\t\"Alias of Spice level\"),");
    EXPECT_EQ(model[4], "IOP(\t\"kappa\",         AL_MOD_k,              IF_REAL,\t\"k\")");
    const std::string def = read_file(dir.file("aldef.h"));
    EXPECT_NE(def.find("    int    ALINn;\n"), std::string::npos);
    EXPECT_NE(def.find("    double *ALINgndAptr;  /* gnd */\n"), std::string::npos);
    EXPECT_NE(read_file(dir.file("alset.c")).find("TSTALLOCN(ALINgndAptr , 0, (here->ALINaNode))"),
              std::string::npos);
    EXPECT_NE(read_file(dir.file("alask.c")).find("value->iValue = here->ALINn;"),
              std::string::npos);
  }
}

// The module of the compile check: a voltage branch with a value and a
// charge, a current branch with a charge, a branch to the ground, an integer
// parameter with an alias, and init and limit functions.
const char* const kFullEq =
    "int\nFULevaluate ( p, n, m) \n double    p, n, m;\n{ \n"
    "_I(p,m) <== (p-m)/k + ddt(1e-12*(p-m)) ;\n"
    "_V(m,n) <== 0.5*p*cnt + ddt(2e-12*(m-n)) ;\n"
    "_I(m) <== m*1e-3 ;\n}\n";
const char* const kFullDeriv =
    "2\np\nn\n3\np\nn\nm\n2\nk\n1.5\n0\n0\ncnt\n1\n1\n1\n1\ncnt\ncount\n0\n0\n2\np_m\nm_gnd\n1\nm_"
    "n\n"
    "1\nFULinit\n1\nFULlimit\n\n/* End of full.deriv */\n\n";

// Charges of a current and of a voltage branch come after the branch
// states, and every state index below numStates is used once.
TEST(DeviceSources, StatesOfBranchesAndCharges) {
  TempDir dir;
  auto r = translate(dir, "ful", kFullEq, kFullDeriv);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  auto d = defines(read_file(dir.file("fuldef.h")));
  EXPECT_EQ(d["FULINSvbr_m_n"], "FULstates+3");
  EXPECT_EQ(d["FULINSq_p_m"], "FULstates+4");
  EXPECT_EQ(d["FULINScq_p_m"], "FULstates+5");
  EXPECT_EQ(d["FULINSqv_m_n"], "FULstates+6");
  EXPECT_EQ(d["FULINScqv_m_n"], "FULstates+7");
  EXPECT_EQ(d["FULnumStates"], "8");
  std::set<std::string> used;
  for (const auto& [name, value] : d)
    if (name.rfind("FULINS", 0) == 0) {
      EXPECT_TRUE(used.insert(value).second) << name;
    }
  EXPECT_EQ(used.size(), 8u);
  const std::string ld = read_file(dir.file("fulld.c"));
  EXPECT_NE(ld.find("extern  int  FULinit() ;\n"), std::string::npos);
  EXPECT_NE(ld.find("icheck = FULlimit( &(vp), &(vn), &(vm), ckt, here);"), std::string::npos);
  EXPECT_NE(
      ld.find("error = FULevaluate(FirstModOfDev, vp, vn, vm, vbr_m_n, ckt, here, /*hboff*/ 1);"),
      std::string::npos);
}

// A current branch's charge current enters its port currents; a voltage
// branch's port currents are its branch current alone, which already carries
// what its charge makes flow (the charge's time derivative is a voltage of
// the branch equation).
TEST(DeviceSources, PortCurrentsOfChargedBranches) {
  TempDir dir;
  auto r = translate(dir, "ful", kFullEq, kFullDeriv);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  const std::string& s = r.source;
  EXPECT_NE(s.find("here->FULINip += here->FULINi_p_m ; "), std::string::npos);
  EXPECT_NE(s.find("here->FULINip += *(ckt->CKTstate0 + here->FULINScq_p_m) ; "), std::string::npos)
      << body(s);
  EXPECT_NE(s.find("here->FULINin -=  (ckt->CKTrhsOld[NUM_Nbr_m_n]) ; "), std::string::npos);
  EXPECT_NE(s.find("V_m_n.val += *(ckt->CKTstate0 + here->FULINScqv_m_n);"), std::string::npos);
  EXPECT_EQ(s.find("FULINin -= *(ckt->CKTstate0"), std::string::npos) << body(s);
  // The port charges likewise: a current branch's charge, never a voltage
  // branch's integral of a voltage.
  EXPECT_NE(s.find("here->FULINqp += here->FULINq_p_m ; "), std::string::npos) << body(s);
  EXPECT_EQ(s.find("+= here->FULINqv_m_n ;"), std::string::npos) << body(s);
  EXPECT_EQ(s.find("-= here->FULINqv_m_n ;"), std::string::npos) << body(s);
}

// A voltage branch held by a charge alone is assigned like any other: its
// flag is set, so that the load stamps the branch and its charge.
TEST(DeviceSources, ChargeOnlyVoltageBranchIsAssigned) {
  TempDir dir;
  auto r = translate(dir, "pm",
                     "int\nPMevaluate ( a, b, c) \n double    a, b, c;\n{ \n"
                     "_V(a,b) <== ddt(1e-9*(1+c-b)) ;\n}\n",
                     derivText({"a", "b", "c"}, {}, {}, {"a_b"}));
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_NE(r.source.find("_Doing_V_a_b  = 1;\n    V_a_b.Qval = "), std::string::npos)
      << body(r.source);
  EXPECT_NE(read_file(dir.file("pmdef.h")).find("#define PMnumStates   6 \n"), std::string::npos);
}

// Every generated source, the equation source and the device table with all
// its build options compile with -Wall and no warning but unused names.
TEST(DeviceSources, CompileAgainstTheHostHeader) {
  TempDir dir;
  auto r = translate(dir, "ful", kFullEq, kFullDeriv);
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  testsupport::write_file(dir.file("fulinfo.c"),
                          "#include \"spice.h\"\n#include \"devdefs.h\"\n#include \"fulitf.h\"\n");
  std::vector<std::string> files = {"fuleq.c", "fulinfo.c"};
  for (const char* s : kSuffixes)
    if (std::string(s).back() == 'c') files.push_back(std::string("ful") + s);
  for (const auto& f : files) {
    std::vector<std::string> cmd = {"cc",
                                    "-std=gnu89",
                                    "-Wall",
                                    "-Werror",
                                    "-Wno-unused-variable",
                                    "-Wno-unused-but-set-variable",
                                    "-Wno-unused-function",
                                    "-DDEV_ful",
                                    "-DDELETES",
                                    "-DAN_pz",
                                    "-DNEWCONV",
                                    "-DAN_sense2",
                                    "-DAN_disto",
                                    "-DAN_noise",
                                    "-I" + std::string(SPICE3_HOST_INCLUDE),
                                    "-I" + std::string(SPICE3_HOST_INCLUDE) + "/spice3f5",
                                    "-c",
                                    f,
                                    "-o",
                                    f + ".o"};
    testsupport::RunOptions opts;
    opts.cwd = dir.path();
    auto cc = testsupport::run(cmd, opts);
    EXPECT_EQ(cc.exit_code, 0) << f << "\n" << cc.err;
  }
}

// A file that cannot be created ends zelt4th with status 1 and the message;
// the sources written before it stay.
TEST(DeviceSources, UnwritableFileEndsTheRun) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("npask.c"));
  auto r =
      translate(dir, "np", "int\nNPevaluate ( a, b) \n double    a, b;\n{ \n_I(a,b) <== a ;\n}\n",
                derivText({"a", "b"}, {}, {"a_b"}, {}));
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_NE(r.result.err.find("!! Error : Can not open the Output File:'npask.c' ??\n"),
            std::string::npos)
      << r.result.err;
  EXPECT_NE(r.result.err.find("!! Error : 'npask.c' : is a directory ??\n"), std::string::npos)
      << r.result.err;
  EXPECT_FALSE(read_file(dir.file("npmpar.c")).empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("nppar.c")));
}

}  // namespace
