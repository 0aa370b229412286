# The gate-level sub-sheet `gates`: Y = NOT (NOT (A NAND B)) from a NAND
# gate and two inverters, between the input ports A, B and the output port
# Y (each port's NET property names the pin of the block's symbol it stands
# for), with the nets named after them. The gates are named XU1 to XU3 and
# the ports PI1, PI2, PO1 by NUMerotate INSTance; CHEck SHEet finds no error,
# SAVe writes the sheet's first version (and runs the SPICE3 netlister);
# PLOt writes the plot file gates.plt.
# Usage: kolv gates kolv-gates.cmd   (symbols under ./symbols)
ACTivate SYMbol symbols/nand2
INStantiate SYMbol 2 3
ACTivate SYMbol symbols/inv
INStantiate SYMbol 3 2.95
INStantiate SYMbol 4 2.95
ACTivate SYMbol symbols/portin
INStantiate SYMbol 1.5 3
INStantiate SYMbol 1 2.9
ACTivate SYMbol symbols/portout
INStantiate SYMbol 5 2.95
NET STArt 2.45 2.95
NET CONtinue 3 2.95
NET STArt 3.45 2.95
NET CONtinue 4 2.95
NET STArt 1.5 3
NET CONtinue 2 3
NET STArt 1 2.9
NET CONtinue 2 2.9
NET STArt 4.45 2.95
NET CONtinue 5 2.95
OWNer Net
UNSelect ALl
SELect AREa VErtex Edit 1.45 2.95 1.55 3.05
BASEpoint Edit 1.5 3
ADD PROperty NET A 1.6 3.03
UNSelect ALl
SELect AREa VErtex Edit 0.95 2.88 1.05 2.92
BASEpoint Edit 1 2.9
ADD PROperty NET B 1.1 2.85
UNSelect ALl
SELect AREa VErtex Edit 4.95 2.9 5.05 3.0
BASEpoint Edit 5 2.95
ADD PROperty NET Y 4.8 2.98
UNSelect ALl
SELect AREa INst Edit 1.9 2.7 4.6 3.2
NUMerotate INSTance
UNSelect ALl
SELect AREa INst Edit 0.5 2.7 1.6 3.2
NUMerotate INSTance
UNSelect ALl
SELect AREa INst Edit 4.9 2.7 5.4 3.2
NUMerotate INSTance
UNSelect ALl
OWNer Pin
SMAsh ON
SELect PIN Edit PI1 P
BASEpoint Edit 1.5 3
ADD PROperty NET A 1.32 3.05
UNSelect ALl
SELect PIN Edit PI2 P
BASEpoint Edit 1 2.9
ADD PROperty NET B 0.82 2.85
UNSelect ALl
SELect PIN Edit PO1 P
BASEpoint Edit 5 2.95
ADD PROperty NET Y 5.05 3
UNSelect ALl
SMAsh OFF
CHEck SHEet
SAVe
PLOt Norotate gates.plt
LIST OBJ
QUIT
