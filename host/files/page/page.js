// The page of a drawing: the entities the converter packed (see
// host/files/page_data.cpp for the layout), drawn on a canvas that pans by
// dragging and zooms by the wheel or two fingers about the pointer, with
// kinds and layers to hide, the block each entity came from, and what the
// run said.
//
// Drawing every entity at every frame is too slow for the largest programs
// on a machine without a graphics card, so a view is drawn once into a
// picture of its own, in slices of a few milliseconds between frames;
// while the view moves, the last whole picture is moved and scaled with
// it, and the new view is drawn once it has stood still for a moment.
"use strict";

(function () {
  const KIND_LINE = 0;
  const KIND_ARC = 1;
  const KIND_CIRCLE = 2;
  const KIND_TEXT = 3;
  const KIND_POINT = 4;
  const KIND_POLYLINE = 5;
  const KIND_MASK = 7;
  const DASHED = 8;
  const FROM_LAST = 16;
  const CLOSED = 32;

  // What the list of kinds shows and hides; each entity is of one.
  const CATEGORIES = [
    { name: "rapids", label: "Rapid moves", dashed: true },
    { name: "feed", label: "Feed moves" },
    { name: "arcs", label: "Arcs" },
    { name: "labels", label: "Line numbers and texts" },
    { name: "dots", label: "Dots and circles" },
    { name: "points", label: "Points" },
    { name: "polylines", label: "Polylines" },
  ];
  const CAT_RAPID = 0;
  const CAT_FEED = 1;
  const CAT_OF_KIND = [-1, 2, 4, 3, 5, 6];

  const SETTLE_MS = 90; // a view that stood still so long is drawn anew
  const SLICE_MS = 12; // drawing done between two frames
  const FIRST_SLICE_MS = 50;
  const MOST_PIECE = 50000; // entities drawn between two looks at the time // the same, while there is no picture yet
  const TINY_ARC_PIXELS = 1.5;
  // A view with more texts than this shows none: they would cover each
  // other, and take most of the time to draw.
  const MOST_TEXTS_SHOWN = 4000;
  const HIT_PIXELS = 6; // how near the pointer an entity is found
  const MIN_TEXT_PIXELS = 3; // smaller texts can't be read and are not drawn
  const DASH = [6, 4];
  const HIGHLIGHT = "#ff7a00";
  const BEARINGS = "#335577";
  const FIT_MARGIN = 0.05;
  const GRID_CELLS_PER_ENTITY = 1 / 8;
  const MAX_GRID_SIDE = 1024;
  const BIG_ENTITY_CELLS = 256;
  const GRID_PIECE = 0xfff; // entities between two yields of its making
  const GRID_SLICE_MS = 8;

  // ---- The drawing, unpacked ---------------------------------------------

  function bytesOf(base64) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The lines of one string, each found through where it starts.
  class Lines {
    constructor(text) {
      this.text = text;
      let n = text ? 1 : 0;
      for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) n++;
      this.starts = new Uint32Array(n + 1);
      let k = 1;
      for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) this.starts[k++] = at + 1;
      this.starts[n] = text.length + 1;
      this.count = n;
    }
    // Line k, from 0; empty for one it doesn't have.
    get(k) {
      if (!(k >= 0 && k < this.count)) return "";
      return this.text.substring(this.starts[k], this.starts[k + 1] - 1);
    }
    lengthOf(k) {
      return this.starts[k + 1] - 1 - this.starts[k];
    }
  }

  // The file line of each entity, from their zigzag differences.
  function linesOf(bytes, count) {
    const lines = new Uint32Array(count);
    let at = 0;
    let last = 0;
    for (let i = 0; i < count; i++) {
      let value = 0;
      let shift = 1;
      let byte;
      do {
        byte = bytes[at++];
        value += (byte & 0x7f) * shift;
        shift *= 128;
      } while (byte & 0x80);
      last += value % 2 ? -(value + 1) / 2 : value / 2;
      lines[i] = last;
    }
    return lines;
  }

  // The geometry of each entity as the numbers of page_data.cpp, lines
  // that start where the one before ended given their start again; where
  // each entity's numbers start, its box, and its category.
  function unpack(data) {
    const count = data.count;
    const texts = new Lines(data.texts);
    const kinds = bytesOf(data.kinds);
    const packed = new Float32Array(bytesOf(data.numbers).buffer);
    let fromLast = 0;
    for (let i = 0; i < count; i++) if (kinds[i] & FROM_LAST) fromLast++;
    const geo = new Float32Array(packed.length + 2 * fromLast);
    const start = new Uint32Array(count + 1);
    const box = new Float32Array(4 * count);
    const category = new Uint8Array(count);
    const textIndex = new Int32Array(count).fill(-1);
    let from = 0;
    let to = 0;
    let textsSoFar = 0;
    let endX = 0;
    let endY = 0;
    for (let i = 0; i < count; i++) {
      const kind = kinds[i] & KIND_MASK;
      start[i] = to;
      let size;
      if (kind === KIND_LINE) {
        if (kinds[i] & FROM_LAST) {
          geo[to] = endX;
          geo[to + 1] = endY;
          geo[to + 2] = packed[from];
          geo[to + 3] = packed[from + 1];
          from += 2;
        } else {
          geo.set(packed.subarray(from, from + 4), to);
          from += 4;
        }
        endX = geo[to + 2];
        endY = geo[to + 3];
        to += 4;
        category[i] = kinds[i] & DASHED ? CAT_RAPID : CAT_FEED;
      } else {
        size = kind === KIND_ARC || kind === KIND_TEXT ? 5 : kind === KIND_CIRCLE ? 3 : 2;
        if (kind === KIND_POLYLINE) size = 1 + 2 * packed[from];
        geo.set(packed.subarray(from, from + size), to);
        from += size;
        to += size;
        category[i] = CAT_OF_KIND[kind];
        if (kind === KIND_TEXT) textIndex[i] = textsSoFar++;
      }
      boxOf(kind, geo, start[i], textIndex[i] >= 0 ? texts.lengthOf(textIndex[i]) : 0, box, 4 * i);
    }
    start[count] = to;
    let layers = null;
    if (data.layers) layers = new Uint16Array(bytesOf(data.layers).buffer);
    return {
      count: count,
      kinds: kinds,
      colors: bytesOf(data.colors),
      layers: layers,
      lines: linesOf(bytesOf(data.lines), count),
      geo: geo,
      start: start,
      box: box,
      category: category,
      textIndex: textIndex,
      texts: texts,
    };
  }

  // The ends of an arc: its start and end points, counter-clockwise.
  function arcEnds(geo, at) {
    const cx = geo[at];
    const cy = geo[at + 1];
    const r = Math.abs(geo[at + 2]);
    const a0 = (geo[at + 3] * Math.PI) / 180;
    const a1 = ((geo[at + 3] + clampSweep(geo[at + 4])) * Math.PI) / 180;
    return [cx + r * Math.cos(a0), cy + r * Math.sin(a0), cx + r * Math.cos(a1), cy + r * Math.sin(a1)];
  }

  function clampSweep(sweep) {
    return Math.max(-360, Math.min(360, sweep));
  }

  // Whether the direction `angle` (degrees) lies on the arc from a0 through
  // `sweep`.
  function onArc(angle, a0, sweep) {
    if (Math.abs(sweep) >= 360) return true;
    let turn = sweep >= 0 ? angle - a0 : a0 - angle;
    turn = ((turn % 360) + 360) % 360;
    return turn <= Math.abs(sweep);
  }

  // Writes the box of the entity whose numbers start at `at` into box[b..b+4).
  function boxOf(kind, geo, at, chars, box, b) {
    if (kind === KIND_LINE) {
      setBox(box, b, geo[at], geo[at + 1], geo[at + 2], geo[at + 3]);
    } else if (kind === KIND_ARC) {
      arcBox(geo, at, box, b);
    } else if (kind === KIND_CIRCLE) {
      const r = Math.abs(geo[at + 2]);
      setBox(box, b, geo[at] - r, geo[at + 1] - r, geo[at] + r, geo[at + 1] + r);
    } else if (kind === KIND_TEXT) {
      textBox(geo, at, chars, box, b);
    } else if (kind === KIND_POINT) {
      setBox(box, b, geo[at], geo[at + 1], geo[at], geo[at + 1]);
    } else {
      const nodes = geo[at];
      setBox(box, b, nodes ? geo[at + 1] : 0, nodes ? geo[at + 2] : 0, nodes ? geo[at + 1] : 0, nodes ? geo[at + 2] : 0);
      for (let k = 1; k < nodes; k++) growBox(box, b, geo[at + 1 + 2 * k], geo[at + 2 + 2 * k]);
    }
  }

  function setBox(box, b, xa, ya, xb, yb) {
    box[b] = Math.min(xa, xb);
    box[b + 1] = Math.min(ya, yb);
    box[b + 2] = Math.max(xa, xb);
    box[b + 3] = Math.max(ya, yb);
  }

  function growBox(box, b, x, y) {
    if (x < box[b]) box[b] = x;
    if (y < box[b + 1]) box[b + 1] = y;
    if (x > box[b + 2]) box[b + 2] = x;
    if (y > box[b + 3]) box[b + 3] = y;
  }

  // An arc's ends, and the points where it crosses an axis through its
  // centre.
  function arcBox(geo, at, box, b) {
    const cx = geo[at];
    const cy = geo[at + 1];
    const r = Math.abs(geo[at + 2]);
    const a0 = geo[at + 3];
    const sweep = clampSweep(geo[at + 4]);
    const r0 = (a0 * Math.PI) / 180;
    const r1 = ((a0 + sweep) * Math.PI) / 180;
    setBox(box, b, cx + r * Math.cos(r0), cy + r * Math.sin(r0), cx + r * Math.cos(r1), cy + r * Math.sin(r1));
    if (onArc(0, a0, sweep)) growBox(box, b, cx + r, cy);
    if (onArc(90, a0, sweep)) growBox(box, b, cx, cy + r);
    if (onArc(180, a0, sweep)) growBox(box, b, cx - r, cy);
    if (onArc(270, a0, sweep)) growBox(box, b, cx, cy - r);
  }

  // A text's box: its height, and 0.6 of it a character along, turned
  // about its position.
  function textBox(geo, at, chars, box, b) {
    const h = geo[at + 2];
    const just = geo[at + 4];
    const w = 0.6 * h * chars;
    const u0 = just === 10 ? -w : 0;
    const v0 = just === 9 || just === 10 ? -h / 2 : 0;
    const x = geo[at];
    const y = geo[at + 1];
    if (geo[at + 3] === 0) {
      setBox(box, b, x + u0, y + v0, x + u0 + w, y + v0 + h);
      return;
    }
    const angle = (geo[at + 3] * Math.PI) / 180;
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    setBox(box, b, x + u0 * c - v0 * s, y + u0 * s + v0 * c, x + u0 * c - v0 * s, y + u0 * s + v0 * c);
    growBox(box, b, x + (u0 + w) * c - v0 * s, y + (u0 + w) * s + v0 * c);
    growBox(box, b, x + (u0 + w) * c - (v0 + h) * s, y + (u0 + w) * s + (v0 + h) * c);
    growBox(box, b, x + u0 * c - (v0 + h) * s, y + u0 * s + (v0 + h) * c);
  }

  // ---- A grid of cells, for what a view or the pointer reaches ------------

  function extentsOf(model) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    const box = model.box;
    for (let i = 0; i < model.count; i++) {
      if (box[4 * i] < x0) x0 = box[4 * i];
      if (box[4 * i + 1] < y0) y0 = box[4 * i + 1];
      if (box[4 * i + 2] > x1) x1 = box[4 * i + 2];
      if (box[4 * i + 3] > y1) y1 = box[4 * i + 3];
    }
    if (!(x0 <= x1)) return [0, 0, 100, 100];
    return [x0, y0, x1, y1];
  }

  // Makes the grid a piece at a time: each `yield` is a point where the
  // page may draw a frame before it goes on.
  function* gridMaker(model, extents) {
    const side = Math.max(1, Math.min(MAX_GRID_SIDE, Math.ceil(Math.sqrt(model.count * GRID_CELLS_PER_ENTITY))));
    const grid = {
      x0: extents[0],
      y0: extents[1],
      nx: side,
      ny: side,
      cw: Math.max(extents[2] - extents[0], 1e-9) / side,
      ch: Math.max(extents[3] - extents[1], 1e-9) / side,
    };
    grid.cellX = function (x) {
      return Math.max(0, Math.min(side - 1, Math.floor((x - grid.x0) / grid.cw)));
    };
    grid.cellY = function (y) {
      return Math.max(0, Math.min(side - 1, Math.floor((y - grid.y0) / grid.ch)));
    };
    // Each entity's cells, worked out once for both passes.
    const box = model.box;
    const cells = new Uint16Array(4 * model.count);
    const count = new Uint32Array(side * side + 1);
    const big = [];
    for (let i = 0; i < model.count; i++) {
      const b = 4 * i;
      const cx0 = (cells[b] = grid.cellX(box[b]));
      const cy0 = (cells[b + 1] = grid.cellY(box[b + 1]));
      const cx1 = (cells[b + 2] = grid.cellX(box[b + 2]));
      const cy1 = (cells[b + 3] = grid.cellY(box[b + 3]));
      if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > BIG_ENTITY_CELLS) {
        big.push(i);
        cells[b + 1] = 1; // in no cell: its rows run from 1 to 0
        cells[b + 3] = 0;
        continue;
      }
      for (let cy = cy0; cy <= cy1; cy++) for (let cx = cx0; cx <= cx1; cx++) count[cy * side + cx + 1]++;
      if ((i & GRID_PIECE) === GRID_PIECE) yield;
    }
    for (let c = 1; c <= side * side; c++) count[c] += count[c - 1];
    const fill = count.slice(0, side * side);
    const items = new Uint32Array(count[side * side]);
    for (let i = 0; i < model.count; i++) {
      const b = 4 * i;
      for (let cy = cells[b + 1]; cy <= cells[b + 3]; cy++) {
        for (let cx = cells[b]; cx <= cells[b + 2]; cx++) items[fill[cy * side + cx]++] = i;
      }
      if ((i & GRID_PIECE) === GRID_PIECE) yield;
    }
    grid.starts = count;
    grid.items = items;
    grid.big = Uint32Array.from(big);
    grid.stamp = new Uint32Array(model.count);
    grid.stampNow = 0;
    return grid;
  }

  let builtGrid = null;
  let gridBuilder = null;
  // Goes on making the grid for about `budget` milliseconds; true once it
  // is made. The first view, of the whole drawing, needs none, and until
  // it is made a view draws every entity and the pointer tries each.
  function makeGrid(budget) {
    if (builtGrid) return true;
    if (!gridBuilder) gridBuilder = gridMaker(model, modelExtents);
    const began = performance.now();
    do {
      const step = gridBuilder.next();
      if (step.done) {
        builtGrid = step.value;
        return true;
      }
    } while (performance.now() - began < budget);
    return false;
  }

  // The entities whose cells meet the box, in the order they were drawn;
  // null when the box holds most of the grid (then every entity is tried).
  function entitiesIn(x0, y0, x1, y1, always) {
    if (!always && x0 <= modelExtents[0] && y0 <= modelExtents[1] && x1 >= modelExtents[2] && y1 >= modelExtents[3]) return null;
    const grid = builtGrid;
    if (!grid) return always ? everyEntityIn(x0, y0, x1, y1) : null;
    const cx0 = grid.cellX(x0);
    const cx1 = grid.cellX(x1);
    const cy0 = grid.cellY(y0);
    const cy1 = grid.cellY(y1);
    if (!always && (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 0.6 * grid.nx * grid.ny) return null;
    let most = grid.big.length;
    for (let cy = cy0; cy <= cy1; cy++) most += grid.starts[cy * grid.nx + cx1 + 1] - grid.starts[cy * grid.nx + cx0];
    const found = new Uint32Array(most);
    let n = 0;
    grid.stampNow++;
    const stamp = grid.stamp;
    const now = grid.stampNow;
    for (let cy = cy0; cy <= cy1; cy++) {
      const to = grid.starts[cy * grid.nx + cx1 + 1];
      for (let k = grid.starts[cy * grid.nx + cx0]; k < to; k++) {
        const i = grid.items[k];
        if (stamp[i] !== now) {
          stamp[i] = now;
          found[n++] = i;
        }
      }
    }
    for (const i of grid.big) found[n++] = i;
    return found.subarray(0, n).sort();
  }

  function everyEntityIn(x0, y0, x1, y1) {
    const found = [];
    const box = model.box;
    for (let i = 0; i < model.count; i++) {
      const b = 4 * i;
      if (box[b] <= x1 && box[b + 2] >= x0 && box[b + 1] <= y1 && box[b + 3] >= y0) found.push(i);
    }
    return found;
  }

  // ---- The page's state ---------------------------------------------------

  const timing = { start: performance.now() };
  const data = JSON.parse(document.getElementById("drawing").textContent);
  document.getElementById("drawing").textContent = "";
  timing.json = performance.now();
  const programText = JSON.parse(document.getElementById("program").textContent);
  document.getElementById("program").textContent = "";
  const programLines = new Lines(programText);
  timing.program = performance.now();
  const model = unpack(data);
  for (const packed of ["kinds", "colors", "layers", "numbers", "lines", "texts"]) delete data[packed];
  timing.unpack = performance.now();
  const modelExtents = extentsOf(model);
  const extents = data.extents || modelExtents;
  timing.grid = performance.now();
  const shownCategory = CATEGORIES.map(function () {
    return true;
  });
  const shownLayer = data.layerNames.map(function () {
    return true;
  });

  const canvas = document.getElementById("canvas");
  const screen = canvas.getContext("2d");
  const state = {
    width: 1, // css pixels
    height: 1,
    ratio: 1, // device pixels a css pixel
    view: { s: 1, x0: 0, y0: 0 }, // pixels a unit; the top left corner
    picture: null, // the last view drawn whole: {canvas, view, ratio}
    job: null, // the view being drawn
    changed: 0, // when the view last moved
    stale: true, // what is shown changed: the picture is to be drawn anew
    frame: 0,
    hover: -1,
    picked: -1,
    pickedLine: 0,
    frames: 0, // frames composed, for the benchmark
    longest: { ms: 0, what: "" }, // the longest frame's work, and what it was
  };

  function lineText(line) {
    return programLines.get(line - 1).replace(/\r$/, "");
  }

  function isShown(i) {
    if (!shownCategory[model.category[i]]) return false;
    return !model.layers || shownLayer[model.layers[i]];
  }

  // ---- Views ---------------------------------------------------------------

  function toScreenX(view, x) {
    return (x - view.x0) * view.s;
  }
  function toScreenY(view, y) {
    return (view.y0 - y) * view.s;
  }

  function fitView() {
    const w = Math.max(extents[2] - extents[0], 1e-9);
    const h = Math.max(extents[3] - extents[1], 1e-9);
    const s = Math.min(state.width / (w * (1 + 2 * FIT_MARGIN)), state.height / (h * (1 + 2 * FIT_MARGIN)));
    return {
      s: s,
      x0: (extents[0] + extents[2]) / 2 - state.width / 2 / s,
      y0: (extents[1] + extents[3]) / 2 + state.height / 2 / s,
    };
  }

  function setView(view) {
    if (!(view.s > 0) || !isFinite(view.s) || !isFinite(view.x0) || !isFinite(view.y0)) return;
    state.view = view;
    state.changed = performance.now();
    schedule();
  }

  // Zooms by `factor` keeping the point under (px, py) where it is.
  function zoomAbout(px, py, factor) {
    const v = state.view;
    const wx = v.x0 + px / v.s;
    const wy = v.y0 - py / v.s;
    const s = v.s * factor;
    setView({ s: s, x0: wx - px / s, y0: wy + py / s });
  }

  function panBy(dx, dy) {
    const v = state.view;
    setView({ s: v.s, x0: v.x0 - dx / v.s, y0: v.y0 + dy / v.s });
  }

  // ---- Drawing -------------------------------------------------------------

  function colorOf(i) {
    return data.palette[model.colors[i]] || "#000000";
  }

  // Draws entities order[from..to) (or from..to themselves) of `job` into
  // its canvas: strokes gathered a colour and dash at a time.
  function drawRange(job, from, to) {
    const ctx = job.ctx;
    const view = job.view;
    const geo = model.geo;
    const buckets = new Map();
    const pathFor = function (i) {
      const key = model.colors[i] * 2 + (model.kinds[i] & DASHED ? 1 : 0);
      let bucket = buckets.get(key);
      if (!bucket) {
        bucket = { path: new Path2D(), color: colorOf(i), dashed: (key & 1) === 1, x: NaN, y: NaN };
        buckets.set(key, bucket);
      }
      return bucket;
    };
    for (let k = from; k < to; k++) {
      const i = job.order ? job.order[k] : k;
      if (!isShown(i)) continue;
      const kind = model.kinds[i] & KIND_MASK;
      const at = model.start[i];
      if (kind === KIND_TEXT) {
        if (!job.skipTexts) drawText(ctx, view, i);
        continue;
      }
      if (kind === KIND_POINT) {
        ctx.fillStyle = colorOf(i);
        ctx.fillRect(toScreenX(view, geo[at]) - 1.5, toScreenY(view, geo[at + 1]) - 1.5, 3, 3);
        continue;
      }
      const bucket = pathFor(i);
      traceEntity(bucket.path, view, i, bucket);
    }
    for (const bucket of buckets.values()) {
      ctx.strokeStyle = bucket.color;
      ctx.setLineDash(bucket.dashed ? DASH : []);
      ctx.stroke(bucket.path);
    }
    ctx.setLineDash([]);
  }

  // Adds entity i to `path`; `pen` keeps where the path stands, so that a
  // move that goes on from there draws on without a gap in its dashes.
  function traceEntity(path, view, i, pen) {
    const geo = model.geo;
    const at = model.start[i];
    const kind = model.kinds[i] & KIND_MASK;
    if (kind === KIND_LINE) {
      const x1 = toScreenX(view, geo[at]);
      const y1 = toScreenY(view, geo[at + 1]);
      if (x1 !== pen.x || y1 !== pen.y) path.moveTo(x1, y1);
      pen.x = toScreenX(view, geo[at + 2]);
      pen.y = toScreenY(view, geo[at + 3]);
      path.lineTo(pen.x, pen.y);
    } else if (kind === KIND_ARC) {
      const ends = arcEnds(geo, at);
      const sweep = clampSweep(geo[at + 4]);
      if (Math.abs(geo[at + 2]) * view.s < TINY_ARC_PIXELS) {
        // As small as a pixel or two: its chord draws the same.
        path.moveTo(toScreenX(view, ends[0]), toScreenY(view, ends[1]));
        path.lineTo(toScreenX(view, ends[2]), toScreenY(view, ends[3]));
        pen.x = NaN;
        return;
      }
      const a0 = (-geo[at + 3] * Math.PI) / 180;
      const a1 = (-(geo[at + 3] + sweep) * Math.PI) / 180;
      path.moveTo(toScreenX(view, ends[0]), toScreenY(view, ends[1]));
      path.arc(toScreenX(view, geo[at]), toScreenY(view, geo[at + 1]), Math.abs(geo[at + 2]) * view.s, a0, a1, sweep > 0);
      pen.x = NaN;
    } else if (kind === KIND_CIRCLE) {
      const cx = toScreenX(view, geo[at]);
      const cy = toScreenY(view, geo[at + 1]);
      const r = Math.abs(geo[at + 2]) * view.s;
      path.moveTo(cx + r, cy);
      path.arc(cx, cy, r, 0, 2 * Math.PI);
      pen.x = NaN;
    } else if (kind === KIND_POLYLINE) {
      const nodes = geo[at];
      for (let k = 0; k < nodes; k++) {
        const x = toScreenX(view, geo[at + 1 + 2 * k]);
        const y = toScreenY(view, geo[at + 2 + 2 * k]);
        if (k === 0) path.moveTo(x, y);
        else path.lineTo(x, y);
      }
      if (model.kinds[i] & CLOSED && nodes > 2) path.closePath();
      pen.x = NaN;
    }
  }

  function drawText(ctx, view, i) {
    const geo = model.geo;
    const at = model.start[i];
    const px = geo[at + 2] * view.s;
    const text = model.texts.get(model.textIndex[i]);
    if (!(px >= MIN_TEXT_PIXELS) || !text) return;
    const angle = (geo[at + 3] * Math.PI) / 180;
    const just = geo[at + 4];
    const c = Math.cos(angle);
    const sn = Math.sin(angle);
    const r = state.ratio;
    ctx.setTransform(r * c, -r * sn, r * sn, r * c, r * toScreenX(view, geo[at]), r * toScreenY(view, geo[at + 1]));
    const font = px.toFixed(1) + "px sans-serif";
    if (font !== state.font) {
      ctx.font = font;
      state.font = font;
    }
    ctx.textAlign = just === 10 ? "right" : "left";
    ctx.textBaseline = just === 9 || just === 10 ? "middle" : "alphabetic";
    ctx.fillStyle = colorOf(i);
    ctx.fillText(text, 0, 0);
    ctx.setTransform(r, 0, 0, r, 0, 0);
  }

  // The shown texts among `order`, or the whole drawing's.
  function textsIn(order) {
    let n = 0;
    const count = order ? order.length : model.count;
    for (let k = 0; k < count; k++) {
      const i = order ? order[k] : k;
      if ((model.kinds[i] & KIND_MASK) === KIND_TEXT && isShown(i)) n++;
    }
    return n;
  }

  function newJob(view) {
    state.font = "";
    const w = Math.max(1, Math.round(state.width * state.ratio));
    const h = Math.max(1, Math.round(state.height * state.ratio));
    let target = state.spare;
    state.spare = null;
    if (!target || target.width !== w || target.height !== h) {
      target = document.createElement("canvas");
      target.width = w;
      target.height = h;
    }
    const ctx = target.getContext("2d", { willReadFrequently: true });
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, w, h);
    ctx.setTransform(state.ratio, 0, 0, state.ratio, 0, 0);
    ctx.lineWidth = 1;
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
    const margin = HIT_PIXELS / view.s;
    const order = entitiesIn(view.x0 - margin, view.y0 - state.height / view.s - margin,
      view.x0 + state.width / view.s + margin, view.y0 + margin, false);
    const skipTexts = textsIn(order) > MOST_TEXTS_SHOWN;
    return {
      view: view,
      skipTexts: skipTexts,
      ratio: state.ratio,
      canvas: target,
      ctx: ctx,
      order: order,
      at: 0,
      total: order ? order.length : model.count,
      step: 250,
      started: performance.now(),
    };
  }

  // Goes on drawing the job for about `budget` milliseconds. Each piece is
  // made to reach the canvas's pixels before the time is taken, so that
  // the size of the next piece follows what the last one cost.
  function runJob(job, budget) {
    const began = performance.now();
    while (job.at < job.total) {
      const t0 = performance.now();
      const to = Math.min(job.total, job.at + job.step);
      drawRange(job, job.at, to);
      job.ctx.getImageData(0, 0, 1, 1);
      const spent = performance.now() - t0;
      const each = spent / Math.max(1, to - job.at);
      job.at = to;
      const fits = Math.floor(budget / 3 / Math.max(each, 1e-5));
      job.step = Math.max(200, Math.min(2 * job.step, MOST_PIECE, fits));
      if (performance.now() - began >= budget) break;
    }
    return job.at >= job.total;
  }

  function sameView(a, b) {
    return a.s === b.s && a.x0 === b.x0 && a.y0 === b.y0;
  }

  // Puts `picture`, drawn for its own view, where the current view has it.
  function showPicture(picture) {
    const v = state.view;
    const k = v.s / picture.view.s;
    const dx = (picture.view.x0 - v.x0) * v.s;
    const dy = (v.y0 - picture.view.y0) * v.s;
    const r = state.ratio;
    screen.setTransform(1, 0, 0, 1, 0, 0);
    screen.imageSmoothingEnabled = k < 1;
    screen.drawImage(picture.canvas, dx * r, dy * r, picture.canvas.width * k, picture.canvas.height * k);
  }

  function compose() {
    const r = state.ratio;
    screen.setTransform(1, 0, 0, 1, 0, 0);
    screen.fillStyle = "#ffffff";
    screen.fillRect(0, 0, canvas.width, canvas.height);
    if (state.picture) showPicture(state.picture);
    else if (state.job) showPicture(state.job);
    screen.setTransform(r, 0, 0, r, 0, 0);
    drawHighlight();
    drawBearings();
    state.frames++;
  }

  function drawHighlight() {
    const v = state.view;
    const lit = [];
    if (state.pickedLine > 0) {
      for (const i of entitiesOfLine(state.pickedLine)) lit.push(i);
    } else if (state.picked >= 0) {
      lit.push(state.picked);
    }
    if (state.hover >= 0 && lit.indexOf(state.hover) < 0) lit.push(state.hover);
    if (lit.length === 0) return;
    const path = new Path2D();
    const pen = { x: NaN, y: NaN };
    for (const i of lit) {
      const kind = model.kinds[i] & KIND_MASK;
      if (kind === KIND_TEXT || kind === KIND_POINT) {
        const b = 4 * i;
        const pad = 2;
        path.rect(toScreenX(v, model.box[b]) - pad, toScreenY(v, model.box[b + 3]) - pad,
          (model.box[b + 2] - model.box[b]) * v.s + 2 * pad, (model.box[b + 3] - model.box[b + 1]) * v.s + 2 * pad);
      } else {
        traceEntity(path, v, i, pen);
      }
    }
    screen.strokeStyle = HIGHLIGHT;
    screen.lineWidth = 3;
    screen.globalAlpha = 0.8;
    screen.stroke(path);
    screen.globalAlpha = 1;
    screen.lineWidth = 1;
  }

  // The origin mark, and a scale bar of a round length.
  function drawBearings() {
    const v = state.view;
    screen.strokeStyle = BEARINGS;
    screen.fillStyle = BEARINGS;
    screen.lineWidth = 1;
    const ox = toScreenX(v, 0);
    const oy = toScreenY(v, 0);
    if (ox > -20 && ox < state.width + 20 && oy > -20 && oy < state.height + 20) {
      screen.beginPath();
      screen.moveTo(ox - 10, oy);
      screen.lineTo(ox + 10, oy);
      screen.moveTo(ox, oy - 10);
      screen.lineTo(ox, oy + 10);
      screen.moveTo(ox + 5, oy);
      screen.arc(ox, oy, 5, 0, 2 * Math.PI);
      screen.stroke();
    }
    const length = roundDown125(120 / v.s);
    const px = length * v.s;
    const x = state.width - 24 - px;
    const y = state.height - 20;
    screen.beginPath();
    screen.moveTo(x, y - 5);
    screen.lineTo(x, y);
    screen.lineTo(x + px, y);
    screen.lineTo(x + px, y - 5);
    screen.stroke();
    screen.font = "12px sans-serif";
    screen.textAlign = "center";
    screen.textBaseline = "bottom";
    screen.fillText(formatNumber(length) + " " + data.units, x + px / 2, y - 3);
  }

  function roundDown125(value) {
    if (!(value > 0) || !isFinite(value)) return 1;
    const power = Math.pow(10, Math.floor(Math.log10(value)));
    const lead = value / power;
    return (lead >= 5 ? 5 : lead >= 2 ? 2 : 1) * power;
  }

  function formatNumber(value) {
    if (value === 0) return "0";
    const text = Math.abs(value) >= 1e-3 && Math.abs(value) < 1e9 ? value.toFixed(4) : value.toPrecision(6);
    return text.indexOf(".") >= 0 && text.indexOf("e") < 0 ? text.replace(/0+$/, "").replace(/\.$/, "") : text;
  }

  // One animation frame: the picture as the view has it, and more of the
  // next picture where the view has stood still long enough.
  function tick() {
    state.frame = 0;
    const now = performance.now();
    const what = [];
    if (state.job && (!sameView(state.job.view, state.view) || state.job.ratio !== state.ratio)) {
      state.spare = state.job.canvas;
      state.job = null;
    }
    const wanted = state.stale || !state.picture || !sameView(state.picture.view, state.view);
    if (wanted && !state.job && (!state.picture || now - state.changed >= SETTLE_MS)) {
      state.job = newJob(state.view);
      state.stale = false;
      what.push("new " + (performance.now() - now).toFixed(1));
    }
    if (state.job && runJob(state.job, state.picture ? SLICE_MS : FIRST_SLICE_MS)) {
      if (state.picture) state.spare = state.picture.canvas;
      state.picture = state.job;
      state.job = null;
      state.drawnIn = performance.now() - state.picture.started;
      document.getElementById("hint").textContent = state.picture.skipTexts ? "Zoom in to see the texts and line numbers" : "";
      if (!state.firstShownAt) state.firstShownAt = performance.now();
    }
    what.push("job " + (performance.now() - now).toFixed(1));
    compose();
    what.push("compose " + (performance.now() - now).toFixed(1));
    if (!state.job && state.picture && !makeGrid(GRID_SLICE_MS)) schedule();
    const spent = performance.now() - now;
    if (spent > state.longest.ms) state.longest = { ms: spent, what: what.join(", ") };
    if (state.job || wanted) schedule();
  }

  function schedule() {
    if (!state.frame) state.frame = requestAnimationFrame(tick);
  }

  function redraw() {
    state.stale = true;
    state.changed = 0;
    if (state.job) state.spare = state.job.canvas;
    state.job = null;
    schedule();
  }

  // ---- Finding entities ---------------------------------------------------

  function distanceTo(i, x, y) {
    const geo = model.geo;
    const at = model.start[i];
    const kind = model.kinds[i] & KIND_MASK;
    if (kind === KIND_LINE) return segmentDistance(x, y, geo[at], geo[at + 1], geo[at + 2], geo[at + 3]);
    if (kind === KIND_ARC) {
      const cx = geo[at];
      const cy = geo[at + 1];
      const angle = (Math.atan2(y - cy, x - cx) * 180) / Math.PI;
      if (onArc(angle, geo[at + 3], clampSweep(geo[at + 4]))) return Math.abs(Math.hypot(x - cx, y - cy) - Math.abs(geo[at + 2]));
      const ends = arcEnds(geo, at);
      return Math.min(Math.hypot(x - ends[0], y - ends[1]), Math.hypot(x - ends[2], y - ends[3]));
    }
    if (kind === KIND_CIRCLE) {
      const d = Math.hypot(x - geo[at], y - geo[at + 1]);
      const r = Math.abs(geo[at + 2]);
      return Math.abs(d - r);
    }
    if (kind === KIND_POINT) return Math.hypot(x - geo[at], y - geo[at + 1]);
    if (kind === KIND_TEXT) {
      const b = 4 * i;
      const dx = Math.max(model.box[b] - x, 0, x - model.box[b + 2]);
      const dy = Math.max(model.box[b + 1] - y, 0, y - model.box[b + 3]);
      return Math.hypot(dx, dy);
    }
    let best = Infinity;
    const nodes = geo[at];
    const closed = model.kinds[i] & CLOSED && nodes > 2;
    for (let k = 0; k + 1 < nodes || (closed && k < nodes); k++) {
      const n = (k + 1) % nodes;
      best = Math.min(best, segmentDistance(x, y, geo[at + 1 + 2 * k], geo[at + 2 + 2 * k], geo[at + 1 + 2 * n], geo[at + 2 + 2 * n]));
    }
    return best;
  }

  function segmentDistance(x, y, x1, y1, x2, y2) {
    const dx = x2 - x1;
    const dy = y2 - y1;
    const length2 = dx * dx + dy * dy;
    let t = length2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / length2 : 0;
    t = Math.max(0, Math.min(1, t));
    return Math.hypot(x - (x1 + t * dx), y - (y1 + t * dy));
  }

  // The shown entity nearest the point (css pixels) within reach; of two
  // as near, the one drawn last. -1 for none.
  function entityAt(px, py) {
    const v = state.view;
    const x = v.x0 + px / v.s;
    const y = v.y0 - py / v.s;
    const reach = HIT_PIXELS / v.s;
    const near = entitiesIn(x - reach, y - reach, x + reach, y + reach, true);
    let best = -1;
    let bestDistance = reach;
    for (const i of near) {
      if (!isShown(i)) continue;
      const b = 4 * i;
      if (model.box[b] > x + reach || model.box[b + 2] < x - reach || model.box[b + 1] > y + reach || model.box[b + 3] < y - reach) continue;
      const d = distanceTo(i, x, y);
      if (d <= bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return best;
  }

  let lineIndex = null;
  // The entities of a file line, through an index made the first time:
  // the entities in order of their lines (a counting sort), and where
  // each line's start.
  function entitiesOfLine(line) {
    if (!lineIndex) {
      const lines = model.lines;
      let most = 0;
      for (let i = 0; i < model.count; i++) if (lines[i] > most) most = lines[i];
      const starts = new Uint32Array(most + 2);
      for (let i = 0; i < model.count; i++) starts[lines[i] + 1]++;
      for (let l = 1; l < starts.length; l++) starts[l] += starts[l - 1];
      const fill = starts.slice(0, most + 1);
      const order = new Uint32Array(model.count);
      for (let i = 0; i < model.count; i++) order[fill[lines[i]]++] = i;
      lineIndex = { starts: starts, order: order, most: most };
    }
    if (!(line >= 1 && line <= lineIndex.most)) return [];
    return Array.from(lineIndex.order.subarray(lineIndex.starts[line], lineIndex.starts[line + 1]));
  }

  // ---- What the side shows -------------------------------------------------

  const blockBox = document.getElementById("block");

  function pointText(x, y) {
    return "(" + formatNumber(x) + ", " + formatNumber(y) + ")";
  }

  // The points of entity i: its start and end, or what it has instead.
  function pointsOf(i) {
    const geo = model.geo;
    const at = model.start[i];
    const kind = model.kinds[i] & KIND_MASK;
    if (kind === KIND_LINE) return "from " + pointText(geo[at], geo[at + 1]) + " to " + pointText(geo[at + 2], geo[at + 3]);
    if (kind === KIND_ARC) {
      const ends = arcEnds(geo, at);
      return "arc from " + pointText(ends[0], ends[1]) + " to " + pointText(ends[2], ends[3]) +
        " counter-clockwise, centre " + pointText(geo[at], geo[at + 1]) + ", radius " + formatNumber(Math.abs(geo[at + 2]));
    }
    if (kind === KIND_CIRCLE) return "circle at " + pointText(geo[at], geo[at + 1]) + ", radius " + formatNumber(Math.abs(geo[at + 2]));
    if (kind === KIND_TEXT) return "text \u201c" + model.texts.get(model.textIndex[i]) + "\u201d at " + pointText(geo[at], geo[at + 1]);
    if (kind === KIND_POINT) return "point at " + pointText(geo[at], geo[at + 1]);
    const nodes = geo[at];
    if (nodes === 0) return "polyline of no nodes";
    return "polyline of " + nodes + " nodes from " + pointText(geo[at + 1], geo[at + 2]) + " to " + pointText(geo[at + 2 * nodes - 1], geo[at + 2 * nodes]);
  }

  // Shows entity i (or, for i < 0, the line alone) in the side's block.
  function showBlock(i, line) {
    if (i < 0 && !(line > 0)) {
      blockBox.hidden = true;
      return;
    }
    if (i >= 0) line = model.lines[i];
    blockBox.hidden = false;
    const lineBox = document.getElementById("block-line");
    lineBox.textContent = line > 0 ? "Line " + line : "No block known";
    document.getElementById("block-text").textContent = line > 0 ? lineText(line) : "";
    document.getElementById("block-points").textContent = i >= 0 ? pointsOf(i) : "nothing drawn by this block";
  }

  function refreshBlock() {
    if (state.hover >= 0) showBlock(state.hover);
    else if (state.pickedLine > 0) showBlock(state.picked, state.pickedLine);
    else showBlock(state.picked);
  }

  // Centres the block of a file line, near enough to see it whole, and
  // marks its entities.
  function goToLine(line) {
    const found = entitiesOfLine(line);
    state.pickedLine = line;
    state.picked = found.length ? found[0] : -1;
    state.hover = -1;
    if (found.length) {
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (const i of found) {
        x0 = Math.min(x0, model.box[4 * i]);
        y0 = Math.min(y0, model.box[4 * i + 1]);
        x1 = Math.max(x1, model.box[4 * i + 2]);
        y1 = Math.max(y1, model.box[4 * i + 3]);
      }
      const v = state.view;
      let s = v.s;
      const fits = Math.min(state.width / Math.max(x1 - x0, 1e-9), state.height / Math.max(y1 - y0, 1e-9)) * 0.5;
      if (s > fits) s = fits;
      setView({ s: s, x0: (x0 + x1) / 2 - state.width / 2 / s, y0: (y0 + y1) / 2 + state.height / 2 / s });
    }
    refreshBlock();
    schedule();
  }

  function lineLink(line) {
    const link = document.createElement("a");
    link.href = "#line-" + line;
    link.textContent = String(line);
    link.addEventListener("click", function (event) {
      event.preventDefault();
      goToLine(line);
    });
    return link;
  }

  function fillSide() {
    document.getElementById("title").textContent = data.title;
    document.getElementById("caption").textContent = data.caption;
    document.getElementById("summary").textContent = data.summary || "";
    const notes = document.getElementById("notes");
    for (const note of data.notes) {
      const item = document.createElement("li");
      item.append(note.text);
      if (note.lines.length) {
        item.append(note.lines.length === 1 ? " (line " : " (lines ");
        note.lines.forEach(function (line, k) {
          if (k) item.append(", ");
          item.append(line > 0 ? lineLink(line) : "?");
        });
        item.append(note.more ? ", \u2026)" : ")");
      }
      notes.append(item);
    }
    const counts = new Uint32Array(CATEGORIES.length);
    for (let i = 0; i < model.count; i++) counts[model.category[i]]++;
    const kinds = document.getElementById("kinds");
    CATEGORIES.forEach(function (category, c) {
      if (!counts[c]) return;
      kinds.append(toggle(category.label, counts[c], category.name, category.dashed, function (on) {
        shownCategory[c] = on;
      }));
    });
    if (data.layerNames.length > 1) {
      const layers = document.getElementById("layers");
      const heading = document.createElement("h2");
      heading.textContent = "Layers";
      layers.append(heading);
      const layerCounts = new Uint32Array(data.layerNames.length);
      for (let i = 0; i < model.count; i++) layerCounts[model.layers[i]]++;
      data.layerNames.forEach(function (name, l) {
        layers.append(toggle(name, layerCounts[l], "layer-" + l, false, function (on) {
          shownLayer[l] = on;
        }));
      });
    }
  }

  function toggle(label, count, name, dashed, set) {
    const row = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.checked = true;
    box.name = name;
    box.addEventListener("change", function () {
      set(box.checked);
      if (state.hover >= 0 && !isShown(state.hover)) state.hover = -1;
      redraw();
    });
    const swatch = document.createElement("span");
    swatch.className = dashed ? "swatch dashed" : "swatch";
    const number = document.createElement("span");
    number.className = "count";
    number.textContent = " " + count.toLocaleString("en-US");
    row.append(box, swatch, label, number);
    return row;
  }

  // ---- The pointer ---------------------------------------------------------

  const pointers = new Map();
  let dragged = false;
  let pinch = null;

  function localPoint(event) {
    const rect = canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  }

  function pinchOf() {
    const [a, b] = Array.from(pointers.values());
    return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, d: Math.hypot(a.x - b.x, a.y - b.y) };
  }

  canvas.addEventListener("pointerdown", function (event) {
    canvas.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, localPoint(event));
    dragged = false;
    pinch = pointers.size === 2 ? pinchOf() : null;
  });

  canvas.addEventListener("pointermove", function (event) {
    const p = localPoint(event);
    const last = pointers.get(event.pointerId);
    if (!last) {
      hoverAt(p);
      return;
    }
    pointers.set(event.pointerId, p);
    if (pointers.size === 2 && pinch) {
      const now = pinchOf();
      if (pinch.d > 0 && now.d > 0) zoomAbout(pinch.x, pinch.y, now.d / pinch.d);
      panBy(now.x - pinch.x, now.y - pinch.y);
      pinch = now;
      dragged = true;
    } else if (pointers.size === 1) {
      const dx = p.x - last.x;
      const dy = p.y - last.y;
      if (dx || dy) {
        dragged = true;
        canvas.classList.add("dragging");
        panBy(dx, dy);
      }
    }
  });

  function endPointer(event) {
    if (!pointers.has(event.pointerId)) return;
    pointers.delete(event.pointerId);
    pinch = pointers.size === 2 ? pinchOf() : null;
    canvas.classList.remove("dragging");
    if (!dragged && event.type === "pointerup") {
      const p = localPoint(event);
      const i = entityAt(p.x, p.y);
      state.picked = i;
      state.pickedLine = 0;
      refreshBlock();
      schedule();
    }
  }
  canvas.addEventListener("pointerup", endPointer);
  canvas.addEventListener("pointercancel", endPointer);

  function hoverAt(p) {
    const i = entityAt(p.x, p.y);
    const v = state.view;
    document.getElementById("where").textContent = pointText(v.x0 + p.x / v.s, v.y0 - p.y / v.s) + " " + data.units;
    if (i === state.hover) return;
    state.hover = i;
    refreshBlock();
    schedule();
  }

  canvas.addEventListener("pointerleave", function () {
    if (state.hover < 0) return;
    state.hover = -1;
    refreshBlock();
    schedule();
  });

  canvas.addEventListener("wheel", function (event) {
    event.preventDefault();
    const p = localPoint(event);
    const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? state.height : 1;
    zoomAbout(p.x, p.y, Math.exp(-event.deltaY * unit * 0.002));
  }, { passive: false });

  document.getElementById("fit").addEventListener("click", function () {
    setView(fitView());
  });

  document.getElementById("find").addEventListener("submit", function (event) {
    event.preventDefault();
    const line = parseInt(document.getElementById("find-line").value, 10);
    if (line > 0) goToLine(line);
  });

  document.addEventListener("keydown", function (event) {
    if (event.target instanceof HTMLInputElement) return;
    const keys = {
      f: function () {
        setView(fitView());
      },
      "+": function () {
        zoomAbout(state.width / 2, state.height / 2, 1.25);
      },
      "-": function () {
        zoomAbout(state.width / 2, state.height / 2, 0.8);
      },
      ArrowLeft: function () {
        panBy(60, 0);
      },
      ArrowRight: function () {
        panBy(-60, 0);
      },
      ArrowUp: function () {
        panBy(0, 60);
      },
      ArrowDown: function () {
        panBy(0, -60);
      },
    };
    const act = keys[event.key];
    if (act) {
      act();
      event.preventDefault();
    }
  });

  // ---- Size ----------------------------------------------------------------

  function resize() {
    const rect = canvas.getBoundingClientRect();
    const first = state.width <= 1;
    const centre = { x: state.view.x0 + state.width / 2 / state.view.s, y: state.view.y0 - state.height / 2 / state.view.s };
    state.width = Math.max(1, rect.width);
    state.height = Math.max(1, rect.height);
    state.ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(state.width * state.ratio);
    canvas.height = Math.round(state.height * state.ratio);
    if (first) {
      state.view = fitView();
    } else {
      const s = state.view.s;
      state.view = { s: s, x0: centre.x - state.width / 2 / s, y0: centre.y + state.height / 2 / s };
    }
    state.picture = null;
    redraw();
  }

  new ResizeObserver(resize).observe(canvas);
  fillSide();
  timing.side = performance.now();
  resize();

  // What tests and the benchmark look at: the view, and whether the
  // picture of the current view is drawn whole.
  window.ncxpPage = {
    count: function () {
      return model.count;
    },
    shown: function () {
      let n = 0;
      for (let i = 0; i < model.count; i++) if (isShown(i)) n++;
      return n;
    },
    view: function () {
      return { s: state.view.s, x0: state.view.x0, y0: state.view.y0 };
    },
    toScreen: function (x, y) {
      return { x: toScreenX(state.view, x), y: toScreenY(state.view, y) };
    },
    toWorld: function (px, py) {
      return { x: state.view.x0 + px / state.view.s, y: state.view.y0 - py / state.view.s };
    },
    settled: function () {
      return !state.job && !state.stale && !!state.picture && sameView(state.picture.view, state.view);
    },
    longest: function () {
      return state.longest;
    },
    frames: function () {
      return state.frames;
    },
    drawnIn: function () {
      return state.drawnIn;
    },
    // Milliseconds from the start of the page's loading to its first
    // picture drawn whole.
    firstShownAt: function () {
      return state.firstShownAt;
    },
    timing: function () {
      return timing;
    },
    // Makes the last frame reach the screen's pixels.
    sync: function () {
      screen.getImageData(0, 0, 1, 1);
    },
    lineOf: function (i) {
      return model.lines[i];
    },
    zoomAbout: zoomAbout,
    panBy: panBy,
    fit: function () {
      setView(fitView());
    },
  };
})();
