# The top sheet of the two-level hierarchy: the analogue part, a divider
# R1, R2 from net IN to ground (net 0) whose middle MID drives input A of
# the gate-level block X1 (the sheet `gates`); input B comes from net EN,
# the block's output is net OUT. The resistors get the value 10k, the
# instances their names by NUMerotate INSTance; CHEck SHEet finds no error,
# SAVe writes the sheet's first version and runs the SPICE3 netlister;
# PLOt writes the plot file top.plt.
# Usage: kolv top kolv-top.cmd   (symbols under ./symbols, the block in ./gates)
ACTivate SYMbol symbols/res
INStantiate SYMbol 1 3
INStantiate SYMbol 1.6 2.6
ACTivate SYMbol gates
INStantiate SYMbol 2.2 3
NET STArt 0.5 3
NET CONtinue 1 3
NET STArt 1.3 3
NET CONtinue 2.2 3
NET STArt 1.5 3
NET CONtinue 1.5 2.6
NET CONtinue 1.6 2.6
NET STArt 1.9 2.6
NET CONtinue 2.1 2.6
NET STArt 1.8 2.9
NET CONtinue 2.2 2.9
NET STArt 2.6 2.95
NET CONtinue 3.2 2.95
OWNer Net
UNSelect ALl
SELect AREa VErtex Edit 0.45 2.95 0.55 3.05
BASEpoint Edit 0.5 3
ADD PROperty NET IN 0.5 3.03
UNSelect ALl
SELect AREa VErtex Edit 2.15 2.95 2.25 3.05
BASEpoint Edit 2.2 3
ADD PROperty NET MID 2.0 3.03
UNSelect ALl
SELect AREa VErtex Edit 2.05 2.55 2.15 2.65
BASEpoint Edit 2.1 2.6
ADD PROperty NET 0 2.1 2.55
UNSelect ALl
SELect AREa VErtex Edit 1.75 2.88 1.85 2.92
BASEpoint Edit 1.8 2.9
ADD PROperty NET EN 1.8 2.85
UNSelect ALl
SELect AREa VErtex Edit 3.15 2.9 3.25 3.0
BASEpoint Edit 3.2 2.95
ADD PROperty NET OUT 3.2 2.98
OWNer Body
UNSelect ALl
SELect AREa INst Edit 0.9 2.5 1.95 3.1
BASEpoint Edit 1 3
ADD PROperty VALUE 10k 1.1 3.05
NUMerotate INSTance
UNSelect ALl
SELect AREa INst Edit 2.1 2.8 2.7 3.1
NUMerotate INSTance
UNSelect ALl
CHEck SHEet
SAVe
PLOt Norotate top.plt
LIST OBJ
QUIT
