no rule=G1,,,,,9
(comment (not nested) G1 X5.) G1 X2.
(A(B)C)
G1	X3.
q1 x4. y5.
äÿ€ G1 X6.
(never closed G1 X7.
/G1 X8. ; skipped
G1 X9. = X10.
