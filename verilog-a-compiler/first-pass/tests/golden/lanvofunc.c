
/* Start of C FUNC file : '__func.c'  */ 

#define R0 100 

#define SQ(x) x*x 

#define TWICE(a) 2*a 

#ifdef FAST 

#define GAIN 2 

#else /* `else */

#define GAIN 1 

#endif /* `endif */


/* End of  FUNC C file from 'lanvo.va' */ 
