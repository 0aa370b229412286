-- HILO primitive types of the example
UNIT NAND2 O(Y) I(A, B)
UNIT INV O(Y) I(A)
