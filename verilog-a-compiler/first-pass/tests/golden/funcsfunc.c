
/* Start of C FUNC file : '__func.c'  */ 

#define VMAX 40.0 


/* CSOURCE FUNCTION :Real: FUNCSsafe_div */

# include <stdio.h>
# include <math.h> 
# include <errno.h> 

# include "spice.h" 
# include "smpdefs.h" 
# include "cktdefs.h" 
# include "ftedefs.h" 
# include "iferrmsg.h" 
# include "const.h" 

 extern   FILE  *fpDebug    ;
 extern   int    SpiceDebugMode ;

 extern   int    NbVoltSrc ;


# include "funcsdef.h" 


/* Analysis Parameters */
# define   _time          (ckt->CKTtime) 


/* Device Parameters */
# define   _temperature   (here->FUNCSINtemp+CONSTCtoK) 

# define area0           here->FUNCSINarea0 
# define nf              here->FUNCSINnf 

/* Model Parameters : Nb=2 */
# define is              mod->FUNCSis 
# define n               mod->FUNCSn 


# define  KABSTOL                (ckt->CKTabstol)  /* Absolute Tolerancy  on Current        */
# define  KRTOL                  (ckt->CKTreltol)  /* Relative Tolerancy                    */
# define  KCHGTOL                (ckt->CKTchgtol)  /* Absolute Tolerancy  on charge         */
# define  KVNTOL                 (ckt->CKTvoltTol) /* Absolute Tolerancy  on Voltage        */
# define  KGMIN                  (ckt->CKTgmin)    /* Gm min   used to improve convergency  */
# define  KGMAX                  (ckt->CKTgmax)    /* Gm max   used to improve convergency  */
# define  KBOLTZ                 CONSTboltz        /* BOLTZMANN constant                    */
# define  KQCHARGE               CHARGE            /* Electron  Charge                      */
# define  KKELVIN                CONSTCtoK         /* to convert from deg C into deg Kelvin */

# define  ABS(u)                 (((u)>=0)  ?(u) :(-(u))) 
# define  MIN(u,v)               (((u)>=(v))?(v) :(u)) 
# define  MAX(u,v)               (((u)>=(v))?(u) :(v)) 

# define  _ut(u )                ((CONSTboltz/CHARGE)*(u)) 

extern  double exp(); 
extern  double log(); 

#ifndef  MAXEXPLINMAC 
#define  MAXEXPLINMAC  
#define  MAX_EXPLIN_ARG   300 
#define  EXP_MAX_EXPLIN   (exp(MAX_EXPLIN_ARG)) 
#define  EXP_LINEXLINP    (exp(LINEXLINP)) 
#define  LINEXPLIN        150 

static double explin( x) 
    double x; 
{ 
    double dret, x0, y0  ; 

    if (x >= MAX_EXPLIN_ARG) 
       {  
       dret = EXP_MAX_EXPLIN ; 
       } 
      else if  (ABS(x) < 1.0e-7) 
       {  
       dret = 1.0 + x + (0.5*x*x) + ((x*x*x)/6.0) + ((x*x*x*x)/24.0);  
       }  
      else if(x > LINEXPLIN ) 
       { 
       /* LINEAR FORWARD BIAS CHARACTERISTIC */ 
       x0   = LINEXPLIN  ; 
       y0   = exp( x0 )  ;  
       dret = y0*(1.0+(x-x0)) ; 
       } 
      else 
       { 
       dret = exp(x); 
       } 
    return(dret) ; 
} 

#define   exp(x)    explin(x) 
#endif  


#define   a     (*_pa)
#define   b     (*_pb)


/* input num,den */
/* real q */
/* guard against a zero denominator */
double
FUNCSsafe_div( num, den )
double      num, den;
 { 
    double    q    ;
    double    _0zeltresult = 0 ;
#line  41  "funcs.va" 
    if (den==0) 
#line  41  "funcs.va" 
       q=0  ; 
      else 
#line  41  "funcs.va" 
       q=num/den  ; 
#line  42  "funcs.va" 
    _0zeltresult=q  ; 
    return ( _0zeltresult ) ; 
 }
/* End of 'FUNCSsafe_div'*/




/* CSOURCE FUNCTION :Integer: FUNCSsign */

/* input s */
#line  46  "funcs.va" 
int
FUNCSsign( s )
double      s;
 { 
    int   _0zeltresult = 0 ;
    _0zeltresult=s<0?-1:1  ; 
    return ( _0zeltresult ) ; 
 }
/* End of 'FUNCSsign'*/




/* INIT FUNCTION : FUNCSvinit */



int
FUNCSvinit ( _pa, _pb,  ckt, here ) 
double     *_pa; 
double     *_pb; 
CKTcircuit     *ckt;
FUNCSinstance  *here ;
{
    FUNCSmodel    *mod = here->FUNCSmodPtr;
    int     _0zeltresult = 0 ;
/* real vnew */
    double    vnew ;
/* integer it */
    int     it ;
/*  start from the previous voltage */
/*  start from the previous voltage */
#line  52  "funcs.va" 
    vnew=(*(ckt->CKTstate0+here->FUNCSINSvA))-(*(ckt->CKTstate0+here->FUNCSINSvB))  ; 
#line  53  "funcs.va" 
    it=FUNCSsign( vnew)  ; 
#line  54  "funcs.va" 
    _0zeltresult=FUNCSsafe_div( vnew, 2.0)  ; 
    return ( _0zeltresult ) ; 
 }
/* End of 'FUNCSvinit'*/




/* LIMIT FUNCTION :  FUNCSvlimit */

int
FUNCSvlimit ( _pa, _pb,  ckt, here ) 
double     *_pa; 
double     *_pb; 
CKTcircuit     *ckt;
FUNCSinstance  *here ;
{
    FUNCSmodel    *mod = here->FUNCSmodPtr;
    int     _0zeltresult = 0 ;
/* real vold,vcrit */
    double    vold,vcrit ;
#line  58  "funcs.va" 
    vcrit=0.6  ; 
#line  59  "funcs.va" 
    vold=(*(ckt->CKTstate0+here->FUNCSINSvA))  ; 
#line  60  "funcs.va" 
    if (a>vold+ VMAX) 
#line  60  "funcs.va" 
       a=vold+ VMAX  ; 
#line  61  "funcs.va" 
    _0zeltresult=1  ; 
    return ( _0zeltresult ) ; 
 }
/* End of 'FUNCSvlimit'*/




/* End of  FUNC C file from 'funcs.va' */ 
