LISt Bin /a /b /y
FORCe Abs /a 1 0
CLOck PERiod 100
FORCe Abs /b 1 0 Repeat
FORCe Abs /b 0 50 Repeat
FORCe Abs /a 0 220
RUN 400 Abs
WRIte LISt flow.lst
BYE
