(A(B)C)
G1 X5. (open comment X99.
/G1 Y5.
G1 X1.:X50.
%
G1	X7.
N100 G1 X8.
G1 X9. ?
A1 Y1.
N G1 X2.
