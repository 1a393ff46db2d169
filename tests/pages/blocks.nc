%
(BLOCKS OF A PAGE)
N10 G0 X10 Y0
G1 X20
N5 G1 Y10
(A COMMENT N99 X5)
G1 X0                                                                                                                                                                                                                                                                                                            
N20 G1 X5 Y5
G2 X15 Y5 I5 J0
