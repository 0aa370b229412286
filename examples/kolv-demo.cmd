# The sheet editor's demo run: a few commands on the bundled sheet, then BYE.
ASSIgn $VAR1 bundled ; SYSTem 'echo kolv runs on the $VAR1 sheet'
$CR4 ; $CD4 ; $VPTL5
STAtus KEY f1
LIST OBJ
BYE
