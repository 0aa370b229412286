
/* Start of C FUNC file : '__func.c'  */ 

#define R0 100 


/* End of  FUNC C file from 'blanks.va' */ 
