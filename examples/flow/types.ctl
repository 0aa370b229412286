-- HILO primitive types of the gate-level block: the directory of each
-- gate symbol names its type
UNIT NAND2 O(Y) I(A, B)
UNIT INV O(Y) I(A)
