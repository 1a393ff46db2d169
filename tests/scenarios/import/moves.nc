(moves: rapid, feed, incremental input, origin)
X1. Y1.
G0 X10. Y10.
G1 X20.
M3 F200 Z-5
G91
G1 X5.
X5.
G90
X5.
G92 X10. Y10.
G1 X0. Y0.
G0 X-10. Y-10.