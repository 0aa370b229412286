// The fixed head of the equation source: includes, node, parameter and
// tolerance macros, the DoubleRec record, the derivative macros, explin, the
// file-wide pointers, the branch records and the converters.
#include "zelt4th.h"

// Writes the top of the generated equation source to out, in one pass and with no return value.
// The module name, node list, parameter list and branch lists must be complete before the call,
// since each loop here turns them straight into text. Many macros mention ckt, here and mod before
// those pointers are declared, which works because a macro body is only resolved where it is used.
void zeltWriteHead(FILE* out) {
  const char* M = ZeltModuleName.c_str();
  const char* m = ZeltModuleNameLc.c_str();
  // Passes the text through %s, so a percent sign in it would be printed as it stands. Lines that
  // need a name filled in call fprintf directly.
  auto line = [out](const char* text) { std::fprintf(out, "%s\n", text); };

  line("# include <stdio.h>");
  line("# include <math.h> ");
  line("# include <errno.h> ");
  line("");
  line("# include \"spice.h\" ");
  line("# include \"smpdefs.h\" ");
  line("# include \"cktdefs.h\" ");
  line("# include \"ftedefs.h\" ");
  line("# include \"iferrmsg.h\" ");
  line("# include \"const.h\" ");
  line("");
  line(" extern   FILE  *fpDebug    ;");
  line(" extern   int    SpiceDebugMode ;");
  line("");
  line(" extern   int    NbVoltSrc ;");
  line("");
  line("");
  std::fprintf(out, "# include \"%sdef.h\" \n", m);
  line("");

  std::fprintf(out, "\n/* Num Nodes  Nb=%d */\n", ZeltElectrNbArg);
  for (const char* s : ZeltElectrArg)
    std::fprintf(out, "# define  NUM_N%-14s here->%sIN%sNode\n", s, M, s);
  line("");
  // Ground has no node field in the instance, so its number is a constant. zeltContribution names
  // gnd as the second node when a contribution gives only one.
  line("# define  NUM_Ngnd            0  ");
  line("");
  // Only branches with a voltage contribution get a number of their own: such a branch adds an
  // unknown to the circuit matrix, beyond its two nodes.
  for (const auto& br : ZeltModVbranchArg) {
    std::string a, b;
    zeltSplitBranch(br.name, a, b);
    std::fprintf(out, "# define  NUM_Nbr_%s_%s\t\there->%sINbr_%s_%sNode\n", a.c_str(), b.c_str(),
                 M, a.c_str(), b.c_str());
  }

  std::fprintf(out, "\n/* Analysis Parameters */\n");
  line("# define   _time          (ckt->CKTtime) ");
  line("");
  std::fprintf(out, "\n/* Device Parameters */\n");
  // The instance holds degrees Celsius and the equations see kelvins: 27 becomes 300.15.
  std::fprintf(out, "# define   _temperature   (here->%sINtemp+CONSTCtoK) \n", M);
  line("");
  // Model parameters are counted during the device pass because their heading, which shows the
  // count, is printed before their macros.
  int nbModel = 0;
  for (const auto& p : ZeltParamList) {
    if (p.isdevice == 1)
      std::fprintf(out, "# define %-15s here->%sIN%s \n", p.name, M, p.name);
    else
      ++nbModel;
  }
  std::fprintf(out, "\n/* Model Parameters : Nb=%d */\n", nbModel);
  for (const auto& p : ZeltParamList)
    if (p.isdevice == 0) std::fprintf(out, "# define %-15s mod->%s%s \n", p.name, M, p.name);

  std::fprintf(out, "\n/* Derivatives Record */\n");
  // For signals a and c the fields are val, D_a, D_c, Qval, QD_a and QD_c. The statement writers
  // build the same D_ and QD_ names from ZeltElectrArg, so the spelling must change in both places
  // together.
  line("typedef struct sDoubleRec ");
  line("{ ");
  line("  double val; ");
  for (const char* s : ZeltElectrArg) std::fprintf(out, "  double D_%s; \n", s);
  line("  double Qval; ");
  for (const char* s : ZeltElectrArg) std::fprintf(out, "  double QD_%s; \n", s);
  line("} DoubleRec ; ");
  line("");
  line("");

  line(
      "# define  _KABSTOL               (ckt->CKTabstol)  /* Absolute Tolerancy  on Current        "
      "*/");
  line(
      "# define  _KRTOL                 (ckt->CKTreltol)  /* Relative Tolerancy                    "
      "*/");
  line(
      "# define  _KCHGTOL               (ckt->CKTchgtol)  /* Absolute Tolerancy  on charge         "
      "*/");
  line(
      "# define  _KVNTOL                (ckt->CKTvoltTol) /* Absolute Tolerancy  on Voltage        "
      "*/");
  line(
      "# define  _KGMIN                 (ckt->CKTgmin)    /* Gm min   used to improve convergency  "
      "*/");
  line(
      "# define  _KGMAX                 (ckt->CKTgmax)    /* Gm max   used to improve convergency  "
      "*/");
  line(
      "# define  _KBOLTZ                CONSTboltz        /* BOLTZMANN constant                    "
      "*/");
  line(
      "# define  _KQCHARGE              CHARGE            /* Electron  Charge                      "
      "*/");
  line(
      "# define  _KKELVIN               CONSTCtoK         /* to convert from deg C into deg Kelvin "
      "*/");
  line("");

  line("# define  ABS(u)                 (((u)>=0)?(u) :(-(u))) ");
  line("# define  ABSPRIM(u,up)          (((u)>=0)?(up):(-(up))) ");
  line("");
  // On a tie MIN and MINPRIM both take v, while MAX and MAXPRIM both take u, so a value and its
  // derivative come from the same operand. Arguments are evaluated more than once and must have no
  // side effects.
  line("# define  MIN(u,v)               (((u)>=(v))?(v) :(u)) ");
  line("# define  MINPRIM(u,v,up,vp)     (((u)>=(v))?(vp):(up)) ");
  line("");
  line("# define  MAX(u,v)               (((u)>=(v))?(u) :(v)) ");
  line("# define  MAXPRIM(u,v,up,vp)     (((u)>=(v))?(up):(vp)) ");
  line("");
  // Thermal voltage for u in kelvins: 300.15 gives about 0.02587 V.
  line("# define  _ut(u )                ((CONSTboltz/CHARGE)*(u)) ");
  line("# define  _UTPRIM(u,up)          ((up)*(CONSTboltz/CHARGE)) ");
  line("");
  // ddt adds nothing to the plain value; the charge travels separately in Qval and the QD_ fields.
  line("# define  ddt(u)                 0.0 ");
  line("# define  DDTPRIM(u,up)          0.0 ");
  line("");

  // In these macros u is the argument's value and up its derivative with respect to one signal, so
  // each applies the chain rule. SQRTPRIM(4,1) gives 1/(2*2) = 0.25.
  line("# define  SINPRIM(u,up)          ((up)*cos(u)) ");
  line("# define  COSPRIM(u,up)          (-(up)*sin(u)) ");
  line("# define  TANPRIM(u,up)          ((up)*(1.0+(tan(u)*tan(u)))) ");
  line("# define  ASINPRIM(u,up)         ((up)/sqrt(1.0-(u)*(u))) ");
  line("# define  ACOSPRIM(u,up)         (-(up)/sqrt(1.0-(u)*(u))) ");
  line("# define  ATANPRIM(u,up)         ((up)/(1.0+(u)*(u))) ");
  line("# define  LOGPRIM(u,up)          ((up)/(u)) ");
  line("# define  LOG10PRIM(u,up)        ((up)*(M_LOG10E/(u))) ");
  line("# define  EXPPRIM(u,up)          ((up)*exp(u)) ");
  line("# define  LIMEXPPRIM(u,up)       ((up)*exp(u)) ");
  line("# define  SQRTPRIM(u,up)         ((up)/(2.0*sqrt(u))) ");
  line("# define  CBRTPRIM(u,up)         ((up)/(3.0*cbrt((u)*(u)))) ");
  line("# define  FLOORPRIM(u,up)        (0.0) ");
  line("# define  CEILPRIM(u,up)         (0.0) ");
  line("# define  SINHPRIM(u,up)         ((up)*cosh(u)) ");
  line("# define  COSHPRIM(u,up)         ((up)*sinh(u)) ");
  line("# define  TANHPRIM(u,up)         ((up)*(1.0-(tanh(u)*tanh(u)))) ");
  line("# define  ASINHPRIM(u,up)        ((up)/sqrt(1.0+(u)*(u))) ");
  line("# define  ACOSHPRIM(u,up)        ((up)/sqrt((u)*(u)-1.0)) ");
  line("# define  ATANHPRIM(u,up)        ((up)/(1.0-(u)*(u))) ");
  // Both base and exponent may vary. With u=2, v=3, up=1, vp=0 it gives 8*(3/2) = 12, the slope of
  // the cube at 2. It needs u > 0, as it divides by u and takes its logarithm even when vp is
  // zero.
  line("# define  POWPRIM(u,v,up,vp)     (pow((u),(v))*(((v)/(u))*(up)+log(u)*(vp))) ");
  line("# define  ATAN2PRIM(u,v,up,vp)   (((v)*(up)-(u)*(vp))/((v)*(v)+(u)*(u))) ");
  // hypot is a built-in function too: its total derivative.
  line("# define  HYPOTPRIM(u,v,up,vp)   (((u)*(up)+(v)*(vp))/hypot((u),(v))) ");
  line("");
  line("");

  line("extern  double exp(); ");
  line("");
  line("#ifndef  MAXEXPLINMAC ");
  line("#define  MAXEXPLINMAC  ");
  line("#define  MAX_EXPLIN_ARG   300 ");
  line("#define  EXP_MAX_EXPLIN   (exp(MAX_EXPLIN_ARG)) ");
  line("#define  EXP_LINEXLINP    (exp(LINEXLINP)) ");
  line("#define  LINEXPLIN        150 ");
  line("");
  line("static double explin( x) ");
  line("    double x; ");
  line("{ ");
  line("    double dret, x0, y0  ; ");
  line("");
  line("    if (x >= MAX_EXPLIN_ARG) ");
  line("       {  ");
  line("       dret = EXP_MAX_EXPLIN ; ");
  line("       } ");
  // Near zero a fourth-order series is enough: at 1e-7 the first dropped term, x^5/120, is about
  // 8e-38, far below double precision.
  line("      else if  (ABS(x) < 1.0e-7) ");
  line("       {  ");
  line("       dret = 1.0 + x + (0.5*x*x) + ((x*x*x)/6.0) + ((x*x*x*x)/24.0);  ");
  line("       }  ");
  // Follows the tangent of exp at 150, so growth is linear and value and slope join smoothly
  // there. At x = 160 the result is 11*exp(150) instead of exp(160).
  line("      else if(x > LINEXPLIN ) ");
  line("       { ");
  line("       /* LINEAR FORWARD BIAS CHARACTERISTIC */ ");
  line("       x0   = LINEXPLIN  ; ");
  line("       y0   = exp( x0 )  ;  ");
  line("       dret = y0*(1.0+(x-x0)) ; ");
  line("       } ");
  line("      else ");
  line("       { ");
  line("       dret = exp(x); ");
  line("       } ");
  line("    return(dret) ; ");
  line("} ");
  line("");
  // Must stay after the body of explin, whose own exp calls have to reach the library function;
  // placed earlier, it would make explin call itself. From here on, exp in the equations and in
  // the derivative macros above means explin.
  line("#define   exp(x)    explin(x) ");
  line("#endif  ");
  line("");
  line("");

  // Lines up the three pointer names: a six-letter module name gives a width of 4. %c prints at
  // least one character, so a very short name loses only the alignment.
  int pad = static_cast<int>(ZeltModuleName.size()) - 2;
  std::fprintf(out, "static %s %*c *ckt;\n", "CKTcircuit", pad, ' ');
  // The parameter and node macros read through these pointers, so they must be set before any
  // equation runs.
  std::fprintf(out, "static %sinstance  *here;\n", M);
  std::fprintf(out, "static %smodel     *mod;\n", M);
  line("");
  line("");
  // The names match those zeltContribution builds, such as I_a_c. writeCurrent adds to these
  // records with +=, so they need clearing before each evaluation, or earlier contributions would
  // pile up.
  for (const auto& br : ZeltModIbranchArg) std::fprintf(out, "static DoubleRec  I_%s ;\n", br.name);
  line("");
  for (const auto& br : ZeltModVbranchArg) std::fprintf(out, "static DoubleRec  V_%s ;\n", br.name);
  line("");
  line("");

  // The first turn writes D2Rec for a double and the second I2Rec for an int. Parameters and
  // integers carry no derivatives, so everything but val is zero. The record is an automatic
  // variable, so a field left out here would hold garbage.
  for (int k = 0; k < 2; ++k) {
    line(k == 0 ? "static DoubleRec D2Rec(xi)" : "static DoubleRec I2Rec(i)");
    line(k == 0 ? "double  xi;" : "int  i;");
    line("{");
    line("    DoubleRec  x ;");
    line(k == 0 ? "    x.val= xi ;" : "    x.val= i ;");
    for (const char* s : ZeltElectrArg) std::fprintf(out, "    x.D_%s= 0.0 ; \n", s);
    line("    x.Qval = 0.0;");
    for (const char* s : ZeltElectrArg) std::fprintf(out, "     x.QD_%s= 0.0 ; \n", s);
    line("    return(x) ;");
    line("} ");
    line("");
    line("");
  }
}
