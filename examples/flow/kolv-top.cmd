# The designer's flow on the top sheet of the hierarchy: check it, save it
# (SAVe runs pevrank, which writes spice3file), list it and plot it.
CHEck SHEet
SAVe
GENerate DATa
PLOt Norotate top.plt
QUIT
