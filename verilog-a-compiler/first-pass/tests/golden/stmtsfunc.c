
/* Start of C FUNC file : '__func.c'  */ 

#define CLAMP(v,lo) 
#define RESET 
#define HALF 0.5 

#define NOTHING 
#define CALLT 
#define TWO 
/*  a named block with its own variables */
/*  through the named branch */
/*  done */

/* End of  FUNC C file from 'stmts.va' */ 
