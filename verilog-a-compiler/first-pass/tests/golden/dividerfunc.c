
/* Start of C FUNC file : '__func.c'  */ 


/* End of  FUNC C file from 'divider.va' */ 
