G1                                                                                                                                                                                                                                                    X1.5Y7.
G0 X9.                                                                                                                                                                                                                                                   
G1 X1.
