// Reads one DWG with the independent reader and prints, as one JSON line, the reader's status
// and the number of model-space entities per type (attributes stay inside their inserts).
// Usage: node oracle.mjs FILE.dwg (run from the folder that holds node_modules).
import { readFileSync } from 'node:fs';
import { LibreDwg } from '@mlightcad/libredwg-web';

const bytes = readFileSync(process.argv[2]);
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
    for (const block of model) {
      for (const e of block.entities ?? []) counts[e.type] = (counts[e.type] ?? 0) + 1;
    }
    out.modelSpaces = model.length;
    out.counts = counts;
  } catch (e) {
    out.convertError = String(e);
  }
}
console.log(JSON.stringify(out));
