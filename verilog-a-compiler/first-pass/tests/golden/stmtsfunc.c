
/* Start of C FUNC file : '__func.c'  */ 

#define CLAMP(v,lo) \
 if (v<lo) \
    v=lo  ; 
#define RESET \
 { /* Begin */\
 x=0  ; \
 y=0  ; \
 } /* End of Begin */ 
#define HALF 0.5 

#define NOTHING 
#define CALLT \
 z=twice(x)  ; \
 twice( y); 
#define TWO \
 x=1  ; \
 y=2  ; 
/*  a named block with its own variables */
/*  through the named branch */
/*  done */

/* End of  FUNC C file from 'stmts.va' */ 
