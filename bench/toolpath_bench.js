// The import benchmark's comparison: the same program through npm's
// gcode-toolpath, keeping every line and arc it reports as our import keeps
// its entities. Prints the best of a few runs.
//
//   node bench/toolpath_bench.js FILE.nc [RUNS]
'use strict';
const path = require('path');
const Toolpath = require(path.join(__dirname, 'node_modules', 'gcode-toolpath'));

const file = process.argv[2];
const runs = Number(process.argv[3] || 2);
let best = Infinity;
let kept = 0;
for (let i = 0; i < runs; i++) {
  const moves = [];
  const toolpath = new Toolpath({
    addLine: (modal, v1, v2) => { moves.push({ motion: modal.motion, v1, v2 }); },
    addArcCurve: (modal, v1, v2, v0) => { moves.push({ motion: modal.motion, v1, v2, v0 }); },
  });
  const start = process.hrtime.bigint();
  toolpath.loadFromFileSync(file);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  best = Math.min(best, seconds);
  kept = moves.length;
}
console.log(`toolpath_seconds ${best.toFixed(6)}`);
console.log(`toolpath_moves ${kept}`);
