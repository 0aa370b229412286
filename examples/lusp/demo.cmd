LISt Bin /a /b /y
TRACe /a /b /y
FORCe Abs /a 1 0
CLOck PERiod 100
FORCe Abs /b 1 0 Repeat
FORCe Abs /b 0 50 Repeat
RUN 120
STAtus NET /y
RUN 40 Current
STAtus NET /y
BREAK /y 1
RUN 400 Abs
STAtus NET /y
RUN
FORGet BR *
RUN 400 Abs
SAVe STAte demo.sst
WRIte LISt demo.lst
SCAle TRAce TIMe 20
PLOt TRAce NORotate demo.plt
BYE
