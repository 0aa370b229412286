// Device evaluations per second of the HICUM level-2 equations ormaskeq (the
// plug-in libormask) in our host, beside ngspice's hicum2 (level 8) on the
// same ladder (bjt_ladder.h), N = 100 and 1000, on one full model card; the
// goal is a ratio of 1/1.5 or better.
#include "bjt_ladder.h"

namespace {

const char* const kCard =
    "c10=2e-30 qp0=2e-14 ich=1e-2 ibeis=1e-18 mbei=1.02 ireis=1e-16 mrei=2 ibeps=2e-19 "
    "mbep=1.05 ireps=5e-17 mrep=2 ibcis=1e-16 mbci=1.03 ibcxs=3e-17 mbcx=1.04 ibets=1e-12 "
    "abet=30 favl=2 qavl=5e-14 rbi0=40 rbx=10 fgeo=0.7 fdqr0=0.1 fqi=0.9 re=2 rcx=8 "
    "itss=1e-17 msf=1 iscs=1e-17 msc=1 tsf=1e-10 rsu=100 csu=1e-15 cjei0=8e-15 vdei=0.9 "
    "zei=0.5 aljei=2.5 cjep0=3e-15 vdep=0.9 zep=0.4 aljep=2.4 cjci0=5e-15 vdci=0.7 zci=0.4 "
    "vptci=5 cjcx0=6e-15 vdcx=0.7 zcx=0.4 vptcx=5 fbc=0.3 cjs0=4e-15 vds=0.6 zs=0.5 "
    "vpts=100 t0=1e-12 dt0h=2e-13 tbvl=1e-13 tef0=1e-12 gtfe=2 thcs=3e-11 alhc=0.1 fthc=0.6 "
    "rci0=50 vlim=0.5 vces=0.1 vpt=5 tr=2e-11 ceox=1e-15 ccox=2e-15 alqf=0.2 alit=0.4 "
    "latb=2 latl=1 vgb=1.17 alb=5e-3 zetaci=1.2 alvs=1e-3 alces=4e-4 zetarbi=0.5 "
    "zetarbx=0.2 zetarcx=0.2 zetare=0.5 alfav=1e-4 alqav=-1e-4 hjci=0.5";

// The card in ngspice's names.
std::string ngspice_card() {
  static const std::pair<const char*, const char*> renamed[] = {
      {"aljei=", "ajei="}, {"aljep=", "ajep="},  {"fbc=", "fbcpar="},
      {"alhc=", "ahc="},   {"ceox=", "cbepar="}, {"ccox=", "cbcpar="}};
  std::istringstream in(kCard);
  std::string out;
  for (std::string kv; in >> kv;) {
    for (const auto& [ours, theirs] : renamed)
      if (kv.rfind(ours, 0) == 0) kv = theirs + kv.substr(std::string(ours).size());
    out += kv + " ";
  }
  return out + "flsh=0 flcomp=0";
}

void BM_OrmaskeqLoad(benchmark::State& state) {
  static const bjt_ladder::Ladder ladder{"bench_ormaskeq",
                                         ORMASK_PLUGIN,
                                         kCard,
                                         std::string("level=8 ") + ngspice_card(),
                                         false,
                                         {"#bp", "#bi", "#ci", "#ei"},
                                         true,
                                         "100n"};
  bjt_ladder::run(state, ladder);
}
BENCHMARK(BM_OrmaskeqLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
