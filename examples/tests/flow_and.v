// The gate-level circuit lusp simulates in the designer's flow (the AND gate
// g1 of examples/lusp/design_fu: inputs /a and /b, output /y, rise 0.6 ns,
// fall 1.6 ns) with the stimuli of examples/flow/lusp.cmd. It prints the
// nets at the sample times the flow test reads lusp's list file at.
`timescale 1ns/100ps
module flow_and;
  reg a, b;
  wire y;
  and #(0.6, 1.6) g1(y, a, b);
  initial begin
    a = 1;
    #220 a = 0;
  end
  initial begin
    b = 1;
    forever begin
      #50 b = 0;
      #50 b = 1;
    end
  end
  initial begin
    #25  $display("25 %b %b %b", a, b, y);
    #50  $display("75 %b %b %b", a, b, y);
    #50  $display("125 %b %b %b", a, b, y);
    #50  $display("175 %b %b %b", a, b, y);
    #35  $display("210 %b %b %b", a, b, y);
    #20  $display("230 %b %b %b", a, b, y);
    #45  $display("275 %b %b %b", a, b, y);
    #50  $display("325 %b %b %b", a, b, y);
    #50  $display("375 %b %b %b", a, b, y);
    $finish;
  end
endmodule
