// Device evaluations per second of the Gummel-Poon plug-in harvit1 in our
// host, beside ngspice's built-in Gummel-Poon transistor on the same ladder
// (bjt_ladder.h), N = 100 and 1000, on one full model card; the goal is a
// ratio of 1/1.5 or better.
#include "bjt_ladder.h"

namespace {

const char* const kCard =
    "is=1e-16 bf=120 br=2 nf=1.01 nr=1.02 vaf=60 var=8 ikf=0.05 ikr=0.01 ise=5e-15 ne=1.6 "
    "isc=2e-14 nc=1.8 rb=150 irb=1e-4 rbm=20 re=1.5 rc=12 cje=1e-12 vje=0.8 mje=0.35 "
    "cjc=6e-13 vjc=0.7 mjc=0.4 xcjc=0.6 tf=3e-10 xtf=2 vtf=3 itf=0.04 tr=8e-9 xtb=1.5 "
    "eg=1.12 xti=3.5";

void BM_Harvit1Load(benchmark::State& state) {
  static const bjt_ladder::Ladder ladder{"bench_harvit1",
                                         HARVIT1_PLUGIN,
                                         kCard,
                                         kCard,
                                         true,
                                         {"#bpNode", "#cpNode", "#epNode"},
                                         false,
                                         "1u"};
  bjt_ladder::run(state, ladder);
}
BENCHMARK(BM_Harvit1Load)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
