// The layers of a converted program: each entity the import made goes on
// the layer that says what it is, so that a CAD program can show or hide
// the rapids, the cuts, the line numbers, the dots and the holes apart.
#pragma once

// Names the program's layers and puts every live entity of the drawing on
// its own: lines drawn in the rapids' line style on `rapid`, the other
// lines, arcs and polylines on `feed`, texts on `labels`, the dot rules'
// circles (attribute word 1) on `dots`, points on `holes`. Every entity
// keeps its colour; each layer has one of its own.
void PutProgramOnLayers();
