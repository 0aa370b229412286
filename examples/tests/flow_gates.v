// The gate-level block `gates` of the designer's flow, written by hand:
// Y = NOT (NOT (A NAND B)), every gate output rising after TPLH = 2 ns and
// falling after TPHL = 3 ns (the PARAMeter values of
// examples/flow/fuln-gates.cmd), driven by the stimuli of
// examples/flow/lusp.cmd. Every change of A, B and Y is printed as
// "time A B Y".
`timescale 1ns/1ps
module gates(input A, input B, output Y);
  wire n1, n2;
  nand #(2, 3) xu1(n1, A, B);
  not #(2, 3) xu2(n2, n1);
  not #(2, 3) xu3(Y, n2);
endmodule

module flow_gates;
  reg A, B;
  wire Y;
  gates x1(.A(A), .B(B), .Y(Y));
  initial begin
    $monitor("%0d %b %b %b", $time, A, B, Y);
    A = 0;
    B = 0;
    #20 A = 1;
    #20 B = 1;
    #20 A = 0;
    #20 A = 1;
    #20 B = 0;
    #20 $finish;
  end
endmodule
