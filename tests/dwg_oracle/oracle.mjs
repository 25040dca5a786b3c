// Reads one DWG with the independent reader and prints, as one JSON line, the reader's status
// and the number of model-space entities per type (attributes stay inside their inserts).
// With --data it also lists every model-space entity with its handle, layer and, for the common
// kinds, the fields compare.py checks (lengths and points in drawing units, angles in radians).
// Usage: node oracle.mjs FILE.dwg [--data] (run from the folder that holds node_modules).
import { readFileSync } from 'node:fs';
import { LibreDwg } from '@mlightcad/libredwg-web';

const bytes = readFileSync(process.argv[2]);
const withData = process.argv.includes('--data');
const FIELDS = {
  LINE: ['startPoint', 'endPoint'],
  POINT: ['position'],
  CIRCLE: ['center', 'radius'],
  ARC: ['center', 'radius', 'startAngle', 'endAngle'],
  ELLIPSE: ['center', 'majorAxisEndPoint', 'axisRatio', 'startAngle', 'endAngle'],
  LWPOLYLINE: ['flag', 'vertices'],
  TEXT: ['text', 'startPoint', 'textHeight', 'rotation'],
  MTEXT: ['text', 'insertionPoint', 'textHeight'],
  INSERT: ['name', 'insertionPoint', 'xScale', 'yScale', 'zScale', 'rotation'],
};
function data(e) {
  const d = { type: e.type, handle: e.handle, layer: e.layer };
  for (const f of FIELDS[e.type] ?? []) d[f] = e[f];
  if (e.type === 'LWPOLYLINE') {
    d.vertices = (e.vertices ?? []).map((v) => ({ x: v.x, y: v.y, bulge: v.bulge ?? 0 }));
  }
  return d;
}
const wasmDir = new URL('./node_modules/@mlightcad/libredwg-web/wasm/', import.meta.url).pathname;
const lib = await LibreDwg.create(wasmDir);
const raw = lib.wasmInstance;
raw.FS.writeFile('in.dwg', new Uint8Array(bytes));
const read = raw.dwg_read_file('in.dwg');
const out = { error: read.error };
// Codes from 128 up are the reader's critical errors: it has no usable drawing.
if (read.error < 128) {
  try {
    const db = lib.convert(read.data);
    const model = (db.tables?.BLOCK_RECORD?.entries ?? [])
      .filter((b) => String(b.name).toUpperCase() === '*MODEL_SPACE');
    const counts = {};
    const entities = [];
    for (const block of model) {
      for (const e of block.entities ?? []) {
        counts[e.type] = (counts[e.type] ?? 0) + 1;
        if (withData) entities.push(data(e));
      }
    }
    out.modelSpaces = model.length;
    out.counts = counts;
    if (withData) out.entities = entities;
  } catch (e) {
    out.convertError = String(e);
  }
}
console.log(JSON.stringify(out));
