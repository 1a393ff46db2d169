// The moves of an NC program as gcode-toolpath reads it, one a line, for
// reference_moves.py:
//   units mm|in                  the units of the program's first move
//   line N x0 y0 z0 x1 y1 z1     a feed move of the program's line N
//   arc N XY|XZ|YZ cw|ccw  start, end and centre as x y z each
// in the units of the first move (the package itself works in mm).
//
//   node toolpath_moves.js NODE_MODULES FILE.nc
'use strict';
const fs = require('fs');
const path = require('path');
const Toolpath = require(path.join(process.argv[2], 'gcode-toolpath'));

const MM_PER_INCH = 25.4;
let lineNo = 0;
let inches = null;
const out = [];

function scale(v) {
  if (inches === null) inches = false;
  return inches ? v / MM_PER_INCH : v;
}
function firstUnits(modal) {
  if (inches === null) inches = modal.units === 'G20';
}
function xyz(p) {
  return [p.x, p.y, p.z].map((v) => scale(v).toPrecision(10)).join(' ');
}
// The package hands an arc's points over in its plane's own order: (z, x, y)
// in G18, (y, z, x) in G19.
const planes = {
  G17: { name: 'XY', back: (p) => ({ x: p.x, y: p.y, z: p.z }) },
  G18: { name: 'XZ', back: (p) => ({ x: p.y, y: p.z, z: p.x }) },
  G19: { name: 'YZ', back: (p) => ({ x: p.z, y: p.x, z: p.y }) },
};

const toolpath = new Toolpath({
  addLine: (modal, v1, v2) => {
    firstUnits(modal);
    if (modal.motion !== 'G0') out.push(`line ${lineNo} ${xyz(v1)} ${xyz(v2)}`);
  },
  addArcCurve: (modal, v1, v2, v0) => {
    firstUnits(modal);
    const plane = planes[modal.plane] || planes.G17;
    const turn = modal.motion === 'G3' ? 'ccw' : 'cw';
    const [a, b, c] = [v1, v2, v0].map(plane.back);
    out.push(`arc ${lineNo} ${plane.name} ${turn} ${xyz(a)} ${xyz(b)} ${xyz(c)}`);
  },
});

const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n');
for (let i = 0; i < lines.length; ++i) {
  lineNo = i + 1;
  if (lines[i].trim().length > 0) toolpath.loadFromStringSync(lines[i]);
}
console.log(`units ${inches ? 'in' : 'mm'}`);
console.log(out.join('\n'));
