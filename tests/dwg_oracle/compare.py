"""Compares model-space entity counts per type between brivok-cli info and the independent reader.

Usage: compare.py BRIVOK_CLI ORACLE_DIR TESTDATA. ORACLE_DIR holds oracle.mjs beside the reader's
node_modules; each file gets its own Node.js process so one bad file cannot affect the next.
Exit 0 when every compared count agrees, 1 otherwise, 77 when there is no DWG to compare.
"""
import json
import subprocess
import sys
from pathlib import Path

RELEASES = ["2000", "2004", "2010", "2013", "2018"]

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


def oracle(oracle_dir, path):
    run = subprocess.run(["node", "oracle.mjs", str(path)], cwd=oracle_dir, capture_output=True,
                         text=True, timeout=300)
    if run.returncode != 0:
        return None, f"exit {run.returncode}: {run.stderr.strip()[-300:]}"
    try:
        out = json.loads(run.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None, f"unreadable output: {run.stdout[-300:]!r}"
    if out.get("error", 0) >= 128:
        return None, f"read error {out['error']}"
    if "convertError" in out:
        return None, out["convertError"]
    if out.get("modelSpaces") != 1:
        return None, f"{out.get('modelSpaces')} model spaces"
    counts = {}
    for name, n in out["counts"].items():
        key = KIND.get(name, "(" + name + ")")
        counts[key] = counts.get(key, 0) + n
    return counts, None


def main():
    cli, oracle_dir, testdata = sys.argv[1], sys.argv[2], Path(sys.argv[3]) / "real"
    files = [f for r in RELEASES for f in sorted((testdata / r).glob("*.[dD][wW][gG]"))]
    if not files:
        print(f"skipped: no DWG files under {testdata}", file=sys.stderr)
        return 77
    compared = kinds = 0
    failures = []
    for path in files:
        name = f"{path.parent.name}/{path.name}"
        theirs, why = oracle(oracle_dir, path)
        if theirs is None:
            print(f"skip {name}: the reference reader fails ({why})")
            continue
        run = subprocess.run([cli, "info", str(path)], capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            failures.append(f"{name}: brivok-cli info exit {run.returncode}: {run.stderr.strip()}")
            continue
        ours = json.loads(run.stdout)["counts"]
        known = set(KIND.values())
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
        compared += 1
    for f in failures:
        print("MISMATCH " + f)
    print(f"{compared} of {len(files)} files compared, {kinds} type counts, "
          f"{len(failures)} mismatches")
    if compared == 0:
        return 77
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
