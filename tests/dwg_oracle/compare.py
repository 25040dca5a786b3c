"""Checks our DWG files against an independent DWG reader.

Usage: compare.py BRIVOK_CLI ORACLE_DIR TESTDATA. ORACLE_DIR holds oracle.mjs beside the reader's
node_modules; each file gets its own Node.js process so one bad file cannot affect the next.

Two parts:
- read: every real DWG; the model-space entity counts per type of brivok-cli info and of the
  reader must agree.
- write: every real DXF of every folder (up to MAX_DXF bytes; larger ones are skipped to keep the run short)
  and both sample drawings, saved by brivok-cli as DWG of each of the five releases; the reader
  must read each with error code 0, and its counts must agree with brivok-cli info of that DWG.
Exit 0 when everything agrees, 1 otherwise, 77 when there is nothing to compare.
"""
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

RELEASES = ["2000", "2004", "2010", "2013", "2018"]
MAX_DXF = 4 * 1024 * 1024
SAMPLES = ["bracket", "floorplan"]

# The reader's type names and the kind names `info` prints. Types on either side that the other
# does not know (the reader drops TRACE, REGION, HELIX and proxies; we keep no 3DSOLID, SHAPE,
# SECTION or OLE frames as such) are listed but not compared.
KIND = {
    "LINE": "Line", "POINT": "Point", "CIRCLE": "Circle", "ARC": "Arc", "ELLIPSE": "Ellipse",
    "LWPOLYLINE": "Polyline", "POLYLINE2D": "Polyline", "POLYLINE3D": "3D Polyline",
    "SPLINE": "Spline", "RAY": "Ray", "XLINE": "Xline", "TEXT": "Text", "MTEXT": "MText",
    "ATTDEF": "Attribute Definition", "INSERT": "Block Reference", "DIMENSION": "Dimension",
    "MLINE": "MLine", "LEADER": "Leader", "MULTILEADER": "Multileader", "HATCH": "Hatch",
    "SOLID": "2D Solid", "3DFACE": "3D Face", "VIEWPORT": "Viewport", "IMAGE": "Raster Image",
    "WIPEOUT": "Wipeout", "ACAD_TABLE": "Table", "TOLERANCE": "Tolerance",
}

# Known disagreements (file, kind) -> why; each is left out of the comparison. Multileaders and
# tables are types the DWG reader leaves out (and counts); a polygon mesh is read as 3D faces on
# purpose, which the reference does not do.
KNOWN = {
    **{(f"{r}/Leader.dwg", "Multileader"):
       "we leave out the multileader the reference reads" for r in RELEASES},
    ("2000/TS1.dwg", "Table"): "we leave out the table the reference reads",
    ("2000/TS1.dwg", "3D Face"):
        "we read the 3 by 4 polygon-mesh polyline as six more 3D faces; "
        "the reference drops it",
}

# Known reader errors on written files, (source, release) -> why. The reader flags every
# attribute (ATTRIB) of an R2010 or later file with error 64: it reads one byte more after the
# lock-position bit than the format holds. The real R2010 and R2013 files' own attributes get the
# same error and hold the same bits as ours (their data ends at the lock-position bit); with that
# byte added (zero) the reader answers 0, but our reader and the real files do not hold it.
ATTRIB_64 = "error 64: the reader misreads R2010+ attributes, real files' own included"
KNOWN_ERRORS = {
    (source, r): (64, ATTRIB_64)
    for source in ["2000/TS1.dxf", "2018/TS1.dxf", "2000/entities-2d.dxf",
                   "2000/entities-3d.dxf", "2010/gh209_1.dxf"]
    for r in ["2010", "2013", "2018"]
}


def reference(oracle_dir, path):
    """The reader's answer for one file: (error, counts by kind, why counts are missing)."""
    run = subprocess.run(["node", "oracle.mjs", str(path)], cwd=oracle_dir, capture_output=True,
                         text=True, timeout=300)
    if run.returncode != 0:
        return None, None, f"exit {run.returncode}: {run.stderr.strip()[-300:]}"
    try:
        out = json.loads(run.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None, None, f"unreadable output: {run.stdout[-300:]!r}"
    error = out.get("error", 0)
    # Codes from 128 up are the reader's critical errors: it has no usable drawing.
    if error >= 128:
        return error, None, f"read error {error}"
    if "convertError" in out:
        return error, None, out["convertError"]
    if out.get("modelSpaces") != 1:
        return error, None, f"{out.get('modelSpaces')} model spaces"
    counts = {}
    for name, n in out["counts"].items():
        key = KIND.get(name, "(" + name + ")")
        counts[key] = counts.get(key, 0) + n
    return error, counts, None


def info(cli, path):
    """brivok-cli info's counts by kind, or None and why."""
    run = subprocess.run([cli, "info", str(path)], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        return None, f"brivok-cli info exit {run.returncode}: {run.stderr.strip()}"
    return json.loads(run.stdout)["counts"], None


def compare_counts(name, ours, theirs, failures):
    """Adds each disagreeing kind to failures; returns how many kinds were compared."""
    known = set(KIND.values())
    kinds = 0
    for kind in sorted(known & (set(ours) | set(theirs))):
        a, b = ours.get(kind, 0), theirs.get(kind, 0)
        if (name, kind) in KNOWN:
            note = "now agrees, drop the entry" if a == b else KNOWN[name, kind]
            print(f"known {name} {kind}: ours {a}, reference {b} ({note})")
            continue
        kinds += 1
        if a != b:
            failures.append(f"{name} {kind}: ours {a}, reference {b}")
    only_ours = {k: n for k, n in ours.items() if k not in known}
    only_theirs = {k: n for k, n in theirs.items() if k not in known}
    if only_ours or only_theirs:
        print(f"not compared {name}: ours {only_ours}, reference {only_theirs}")
    return kinds


def read_part(cli, oracle_dir, real, pool, failures):
    """Real DWGs: our counts against the reader's. Returns (files compared, kinds, files)."""
    files = [f for r in RELEASES for f in sorted((real / r).glob("*.[dD][wW][gG]"))]

    def one(path):
        return reference(oracle_dir, path), info(cli, path)

    compared = kinds = 0
    for path, ((_, theirs, why), (ours, ours_why)) in zip(files, pool.map(one, files)):
        name = f"{path.parent.name}/{path.name}"
        if theirs is None:
            print(f"skip {name}: the reference reader fails ({why})")
            continue
        if ours is None:
            failures.append(f"{name}: {ours_why}")
            continue
        kinds += compare_counts(name, ours, theirs, failures)
        compared += 1
    return compared, kinds, len(files)


def write_part(cli, oracle_dir, real, work, pool, failures):
    """DXF files saved as DWG of each release. Returns (files read with error 0, kinds, files)."""
    sources = []
    for f in sorted(real.glob("*/*.[dD][xX][fF]")):
        name = f"{f.parent.name}/{f.name}"
        if f.stat().st_size > MAX_DXF:
            print(f"skip {name}: over {MAX_DXF} bytes")
            continue
        sources.append((name, f))
    for s in SAMPLES:
        path = work / f"sample-{s}.dxf"
        run = subprocess.run([cli, "sample", s, str(path)], capture_output=True, text=True,
                             timeout=300)
        if run.returncode != 0:
            failures.append(f"sample {s}: exit {run.returncode}: {run.stderr.strip()}")
            continue
        sources.append((f"sample {s}", path))
    jobs = [(name, path, r) for name, path in sources for r in RELEASES]

    def one(job):
        name, path, r = job
        out = work / f"{name.replace('/', '-').replace(' ', '-')}-{r}.dwg"
        save = json.dumps({"path": str(out), "version": int(r)})
        run = subprocess.run([cli, "run", str(path), "--cmd", f"saveas {save}"],
                             capture_output=True, text=True, timeout=300)
        if run.returncode != 0 or not out.exists():
            return None, f"saving failed, exit {run.returncode}: {run.stderr.strip()[-300:]}"
        return (reference(oracle_dir, out), info(cli, out)), None

    clean = kinds = 0
    for (name, _, r), (result, why) in zip(jobs, pool.map(one, jobs)):
        label = f"{name} as {r}"
        if result is None:
            failures.append(f"{label}: {why}")
            continue
        (error, theirs, their_why), (ours, ours_why) = result
        expected, reason = KNOWN_ERRORS.get((name, r), (0, None))
        if error == 0:
            clean += 1
            if reason:
                print(f"known {label}: error 0 (now agrees, drop the entry)")
        elif error == expected:
            print(f"known {label}: {reason}")
        else:
            failures.append(f"{label}: reference reader error {error}"
                            + (f" ({their_why})" if their_why else ""))
        if theirs is None:
            continue
        if ours is None:
            failures.append(f"{label}: {ours_why}")
            continue
        kinds += compare_counts(label, ours, theirs, failures)
    return clean, kinds, len(jobs)


def main():
    cli, oracle_dir, real = sys.argv[1], sys.argv[2], Path(sys.argv[3]) / "real"
    failures = []
    # Each job is two or three short processes; two at a time keep a two-core machine busy.
    with ThreadPoolExecutor(max_workers=min(2, os.cpu_count() or 1)) as pool, \
            tempfile.TemporaryDirectory(prefix="dwg-oracle-") as tmp:
        read, read_kinds, dwgs = read_part(cli, oracle_dir, real, pool, failures)
        clean, write_kinds, written = write_part(cli, oracle_dir, real, Path(tmp), pool, failures)
    for f in failures:
        print("MISMATCH " + f)
    print(f"read: {read} of {dwgs} real DWG files compared, {read_kinds} type counts")
    print(f"write: {clean} of {written} written DWG files read with error 0, "
          f"{write_kinds} type counts")
    print(f"{len(failures)} mismatches")
    if read == 0 and written == 0:
        print(f"skipped: nothing to compare under {real}", file=sys.stderr)
        return 77
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
