# The gate-level sub-sheet `gates`: Y = NOT (NOT (A NAND B)) from a NAND
# gate and two inverters, with the nets of its ports named A, B and Y. The
# gates are named U1 to U3 by NUMerotate INSTance; CHEck SHEet finds no
# error and SAVe writes the sheet's first version.
# Usage: kolv gates kolv-gates.cmd   (symbols under ./symbols)
ACTivate SYMbol symbols/nand2
INStantiate SYMbol 2 3
ACTivate SYMbol symbols/inv
INStantiate SYMbol 3 2.95
INStantiate SYMbol 4 2.95
NET STArt 2.45 2.95
NET CONtinue 3 2.95
NET STArt 3.45 2.95
NET CONtinue 4 2.95
NET STArt 1.5 3
NET CONtinue 2 3
NET STArt 1.5 2.9
NET CONtinue 2 2.9
NET STArt 4.45 2.95
NET CONtinue 5 2.95
OWNer Net
UNSelect ALl
SELect AREa VErtex Edit 1.45 2.95 1.55 3.05
BASEpoint Edit 1.5 3
ADD PROperty NET A 1.45 3.03
UNSelect ALl
SELect AREa VErtex Edit 1.45 2.88 1.55 2.92
BASEpoint Edit 1.5 2.9
ADD PROperty NET B 1.45 2.85
UNSelect ALl
SELect AREa VErtex Edit 4.95 2.9 5.05 3.0
BASEpoint Edit 5 2.95
ADD PROperty NET Y 5.02 2.98
UNSelect ALl
SELect AREa INst Edit 0.5 0.5 7 5
NUMerotate INSTance
UNSelect ALl
CHEck SHEet
SAVe
LIST OBJ
QUIT
