
/* Start of C FUNC file : '__func.c'  */ 

#define VTO 0.7 


/* End of  FUNC C file from 'items.va' */ 
