G1 X2.éÿ Y3.
*,;<>?
EKQUVWBC
