LISt Bin /A /B /Y
FORCe Abs /A 0 0
FORCe Abs /B 0 0
FORCe Abs /A 1 20
FORCe Abs /B 1 40
FORCe Abs /A 0 60
FORCe Abs /A 1 80
FORCe Abs /B 0 100
RUN 120 Abs
WRIte LISt flow.lst
BYE
