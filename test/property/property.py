#!/usr/bin/env python3
"""Randomized property suite for __quorbel__.

A seeded generator builds random nested values (structs, struct arrays,
cells, strings with every awkward byte, doubles, singles, every integer
class, logicals) and random forced paths taken from the paths each value
holds; some values hold something that must be refused.  It writes an
Octave script that builds each value exactly (numbers from their bytes),
runs it, and checks every output here, with Python's own parser and a
model of the rules written apart from the module:

1. it parses as strict JSON (NaN and Infinity rejected);
2. it decodes to the same value: field names and order, arrays where the
   rules say arrays, the same string bytes, doubles and singles exactly,
   integers exactly;
3. it holds no raw "<", no raw U+2028 or U+2029 and no byte below 0x20;

and a value that must be refused gives the message of its first
offender in writing order.

Usage: property.py [--count N] [--seed S] MODULE_DIR
"""

import argparse
import ctypes
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

libc = ctypes.CDLL(None)
libc.strtof.restype = ctypes.c_float
libc.strtof.argtypes = [ctypes.c_char_p, ctypes.c_void_p]

INT_CLASSES = {
    "int8": ("b", -2**7, 2**7 - 1), "uint8": ("B", 0, 2**8 - 1),
    "int16": ("h", -2**15, 2**15 - 1), "uint16": ("H", 0, 2**16 - 1),
    "int32": ("i", -2**31, 2**31 - 1), "uint32": ("I", 0, 2**32 - 1),
    "int64": ("q", -2**63, 2**63 - 1), "uint64": ("Q", 0, 2**64 - 1),
}

# Byte strings that strings are made of.
PIECES = ([bytes([b]) for b in range(32)] +
          [b'"', b"\\", b"<", b">", b"&", b"/", b"'", b" ", b"\x7f",
           b"\xe2\x80\xa8", b"\xe2\x80\xa9", "é".encode(), "中文".encode(),
           "😀".encode(), "…".encode(), b"\xe2", b"\xe2\x80", b"\xe2\x41",
           b"</script>", b"<!--", b"abc", b"xyz", b"0", b"Z"])

NAMES = ["a", "b", "c", "x1", "data", "long_field_name", "a<b", 'q"uote',
         "back\\slash", "e\u2028s"]

REFUSED = [
    ("complex(1, 2)", "__quorbel__: complex values cannot be written to JSON."),
    ("@sin", "__quorbel__: values of class 'function_handle' cannot be written to JSON."),
    ("zeros(2, 2)", "__quorbel__: arrays must be vectors."),
    ("cell(2, 2)", "__quorbel__: arrays must be vectors."),
    ("['ab'; 'cd']", "__quorbel__: character arrays must be a single row."),
    ("containers.Map()", "__quorbel__: values of class 'containers.Map' cannot be written to JSON."),
    ("int8(magic(3))", "__quorbel__: arrays must be vectors."),
]


class Gen:
    def __init__(self, rng):
        self.r = rng
        self.refuse_p = 0.0

    def shape(self, n=None):
        r = self.r
        if n is None:
            n = r.choice([0, 1, 1, 1, 2, 3, 5])
        if n == 0:
            return r.choice([(0, 0), (1, 0), (0, 1), (3, 0)]), 0
        if n == 1:
            return (1, 1), 1
        return r.choice([(1, n), (n, 1)]), n

    def double(self):
        r = self.r
        k = r.randrange(8)
        if k == 0:
            return struct.unpack("<d", r.getrandbits(64).to_bytes(8, "little"))[0]
        if k == 1:
            return r.randrange(-10**6, 10**6) / r.choice([10, 100, 1000])
        if k == 2:
            return float(r.randrange(-2**54, 2**54))
        if k == 3:
            return struct.unpack("<d", r.getrandbits(52).to_bytes(8, "little"))[0]
        if k == 4:
            return r.choice([0.0, -0.0, math.nan, math.inf, -math.inf, 5e-324,
                             2.2250738585072014e-308, 1.7976931348623157e308,
                             2.0**53, 1e21, 1e-7, 0.1, 1 / 3])
        if k == 5:
            return r.choice([-1, 1]) * 2.0 ** r.randrange(-1074, 1024)
        if k == 6:
            return (2 * r.randrange(2**20) + 1.5) * 2.0 ** r.randrange(-60, 60)
        return r.random()

    def single(self):
        r = self.r
        if r.random() < 0.5:
            bits = r.getrandbits(32)
        else:
            x = self.double()
            try:
                bits = struct.unpack("<I", struct.pack("<f", x))[0]
            except OverflowError:
                bits = 0x7F800000
        return bits

    def value(self, depth):
        r = self.r
        if self.refuse_p and r.random() < self.refuse_p:
            expr, msg = r.choice(REFUSED)
            return {"kind": "refused", "expr": expr, "msg": msg}
        choices = ["str", "double", "single", "int", "bool"]
        if depth < 4:
            choices += ["struct", "struct", "cell", "cell"]
        kind = r.choice(choices)
        if kind == "str":
            return {"kind": "str",
                    "bytes": b"".join(r.choice(PIECES) for _ in range(r.randrange(0, 12)))}
        if kind in ("double", "single", "int", "bool"):
            shape, n = self.shape()
            node = {"kind": kind, "shape": shape}
            if kind == "double":
                node["values"] = [self.double() for _ in range(n)]
            elif kind == "single":
                node["bits"] = [self.single() for _ in range(n)]
            elif kind == "int":
                cls = r.choice(list(INT_CLASSES))
                _, lo, hi = INT_CLASSES[cls]
                node["cls"] = cls
                node["values"] = [r.choice([lo, hi, 0, r.randint(lo, hi)]) for _ in range(n)]
            else:
                node["values"] = [r.random() < 0.5 for _ in range(n)]
            return node
        if kind == "cell":
            shape, n = self.shape()
            return {"kind": "cell", "shape": shape,
                    "elements": [self.value(depth + 1) for _ in range(n)]}
        shape, n = self.shape(r.choice([1, 1, 1, 0, 2, 3]))
        names = r.sample(NAMES, r.randrange(0, 4))
        return {"kind": "struct", "shape": shape, "names": names,
                "elements": [[self.value(depth + 1) for _ in names] for _ in range(n)]}


def octave_expr(node):
    """An Octave expression that builds NODE exactly (no blank before a
    parenthesis: these sit inside brackets)."""
    k = node["kind"]
    if k == "refused":
        return node["expr"]
    if k == "str":
        if not node["bytes"]:
            return "char(zeros(1, 0))"
        return "char([%s])" % " ".join(str(b) for b in node["bytes"])
    if k in ("double", "single", "int", "bool"):
        # Numbers go in as their bytes, which typecast reads in the byte
        # order of the machine: Octave runs on this one, so "=" packs them so.
        rows, cols = node["shape"]
        if k == "double":
            raw = b"".join(struct.pack("=d", x) for x in node["values"])
            cls = "double"
        elif k == "single":
            raw = b"".join(struct.pack("=I", b) for b in node["bits"])
            cls = "single"
        elif k == "int":
            code = INT_CLASSES[node["cls"]][0]
            raw = b"".join(struct.pack("=" + code, v) for v in node["values"])
            cls = node["cls"]
        else:
            if not node["values"]:
                return "logical(zeros(%d, %d))" % (rows, cols)
            return "reshape(logical([%s]), %d, %d)" % (
                " ".join("1" if v else "0" for v in node["values"]), rows, cols)
        if not raw:
            return "zeros(%d, %d, '%s')" % (rows, cols, cls)
        return "reshape(typecast(uint8([%s]), '%s'), %d, %d)" % (
            " ".join(str(b) for b in raw), cls, rows, cols)
    if k == "cell":
        rows, cols = node["shape"]
        if not node["elements"]:
            return "cell(%d, %d)" % (rows, cols)
        sep = ", " if rows == 1 else "; "
        return "{%s}" % sep.join(octave_expr(e) for e in node["elements"])
    names = "{%s}" % ", ".join("char([%s])" % " ".join(str(b) for b in n.encode())
                               for n in node["names"])
    if not node["names"]:
        names = "cell(1, 0)"
    elements = "{%s}" % ", ".join(
        "{%s}" % ", ".join(octave_expr(v) for v in e) if e else "cell(1, 0)"
        for e in node["elements"])
    if not node["elements"]:
        elements = "cell(1, 0)"
    rows, cols = node["shape"]
    return "mkstruct(%s, %s, %d, %d)" % (names, elements, rows, cols)


def node_paths(node, path, out):
    """Every path that NODE holds, as the rules build them."""
    out.add(path)
    if node["kind"] == "cell":
        for e in node["elements"]:
            node_paths(e, path, out)
    elif node["kind"] == "struct":
        for e in node["elements"]:
            for name, v in zip(node["names"], e):
                node_paths(v, name if path == "" else path + "." + name, out)


def first_refusal(node):
    """The message of the first value in writing order that is refused."""
    k = node["kind"]
    if k == "refused":
        return node["msg"]
    if k == "cell":
        for e in node["elements"]:
            m = first_refusal(e)
            if m:
                return m
    if k == "struct":
        for e in node["elements"]:
            for v in e:
                m = first_refusal(v)
                if m:
                    return m
    return None


def same_double(text, x):
    if math.isnan(x) or math.isinf(x):
        return text is None
    if not isinstance(text, str):
        return False
    y = float(text)
    return y == x and math.copysign(1, y) == math.copysign(1, x)


def same_single(text, bits):
    x = struct.unpack("<f", struct.pack("<I", bits))[0]
    if math.isnan(x) or math.isinf(x):
        return text is None
    if not isinstance(text, str):
        return False
    y = libc.strtof(text.encode(), None)
    return struct.pack("<f", y) == struct.pack("<I", bits)


def items_of(got, n, forced, where, problems):
    """The N decoded elements of a vector: an array unless it is one
    element and not forced; None, with a problem noted, if it is not."""
    if forced or n != 1:
        if not isinstance(got, list) or len(got) != n:
            problems.append(f"{where}: expected an array of {n}, got {str(got)[:60]}")
            return None
        return got
    return [got]


def check(node, got, path, in_cell, forced_set, where, problems):
    forced = (not in_cell) and path in forced_set
    k = node["kind"]
    if k == "str":
        want = node["bytes"]
        if forced:
            if not (isinstance(got, list) and len(got) == 1):
                problems.append(f"{where}: forced string not a one-element array")
                return
            got = got[0]
        if not isinstance(got, str) or got.encode("utf-8", "surrogateescape") != want:
            problems.append(f"{where}: string {got!r} != {want!r}")
        return
    if k in ("double", "single", "int", "bool"):
        values = node["bits"] if k == "single" else node["values"]
        items = items_of(got, len(values), forced, where, problems)
        if items is None:
            return
        for i, (t, v) in enumerate(zip(items, values)):
            ok = {"double": lambda: same_double(t, v),
                  "single": lambda: same_single(t, v),
                  "int": lambda: isinstance(t, str) and t.lstrip("-").isdigit() and int(t) == v,
                  "bool": lambda: t is v}[k]()
            if not ok:
                problems.append(f"{where}[{i}]: {k} {v!r} written as {t!r}")
        return
    if k == "cell":
        if not isinstance(got, list) or len(got) != len(node["elements"]):
            problems.append(f"{where}: expected a cell of {len(node['elements'])}")
            return
        for i, (e, g) in enumerate(zip(node["elements"], got)):
            check(e, g, path, True, forced_set, f"{where}{{{i}}}", problems)
        return
    items = items_of(got, len(node["elements"]), forced, where, problems)
    if items is None:
        return
    for i, (e, g) in enumerate(zip(node["elements"], items)):
        if not (isinstance(g, tuple) and g[0] == "object"):
            problems.append(f"{where}({i}): not an object")
            continue
        keys = [key.encode("utf-8", "surrogateescape") for key, _ in g[1]]
        if keys != [name.encode() for name in node["names"]]:
            problems.append(f"{where}({i}): fields {keys} != {node['names']}")
            continue
        for name, v, (_, gv) in zip(node["names"], e, g[1]):
            child = name if path == "" else path + "." + name
            check(v, gv, child, False, forced_set, f"{where}({i}).{name}", problems)


def reject(name):
    raise ValueError(f"non-standard constant {name}")


def parse(text):
    return json.loads(text, parse_float=str, parse_int=str, parse_constant=reject,
                      object_pairs_hook=lambda pairs: ("object", pairs))


HELPERS = r"""
1;
function s = mkstruct (names, elements, r, c)
  ## A struct array of R-by-C elements, each a cell of field values in
  ## the order of NAMES.
  proto = struct ();
  for i = 1:numel (names)
    proto.(names{i}) = [];
  endfor
  if (r * c == 0)
    s = repmat (proto, r, c);
    return;
  endif
  s = repmat (proto, r, c);
  for k = 1:numel (elements)
    for i = 1:numel (names)
      s(k).(names{i}) = elements{k}{i};
    endfor
  endfor
endfunction
function run_case (fid, value, paths)
  try
    json = __quorbel__ (value, paths);
    fwrite (fid, json);
  catch err
    fprintf (fid, "ERROR %s", err.message);
  end_try_catch
  fprintf (fid, "\n");
endfunction
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module_dir")
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=20261218)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    gen = Gen(rng)
    cases = []
    for i in range(args.count):
        gen.refuse_p = 0.03 if i % 5 == 4 else 0.0
        node = gen.value(0)
        held = set()
        node_paths(node, "", held)
        forced = set(rng.sample(sorted(held), min(len(held), rng.randrange(0, 4))))
        if rng.random() < 0.2:
            forced.add("no.such.path")
        cases.append((node, sorted(forced)))

    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "cases.m")
        out = os.path.join(tmp, "out.txt")
        with open(script, "w") as f:
            f.write(HELPERS)
            f.write("addpath ('%s');\n" % os.path.abspath(args.module_dir))
            f.write("warning ('off', 'all');\n")
            f.write("fid = fopen ('%s', 'w');\n" % out)
            for node, forced in cases:
                paths = "{%s}" % ", ".join(
                    "char([%s])" % " ".join(str(b) for b in p.encode()) if p else "''"
                    for p in forced)
                f.write("run_case (fid, %s, %s);\n" % (octave_expr(node), paths))
            f.write("fclose (fid);\n")
        subprocess.run(["octave-cli", "--norc", "--quiet", "--no-history", script],
                       check=True)
        with open(out, "rb") as f:
            lines = f.read().split(b"\n")[:-1]

    if len(lines) != len(cases):
        print(f"FAIL {len(lines)} outputs for {len(cases)} cases")
        print("0 passed, 1 failed")
        return 1

    groups = {"strict JSON that decodes to the same value": 0,
              "no raw <, U+2028, U+2029 or control byte": 0,
              "refusals name the first offender": 0}
    failures = {g: [] for g in groups}
    values = 0
    for i, ((node, forced), line) in enumerate(zip(cases, lines)):
        expected_error = first_refusal(node)
        if expected_error:
            g = "refusals name the first offender"
            groups[g] += 1
            if line.decode("utf-8", "surrogateescape") != "ERROR " + expected_error:
                failures[g].append(f"case {i}: {line[:200]!r}, expected {expected_error}")
            continue
        values += 1
        g = "no raw <, U+2028, U+2029 or control byte"
        groups[g] += 1
        if (b"<" in line or b"\xe2\x80\xa8" in line or b"\xe2\x80\xa9" in line
                or any(b < 0x20 for b in line)):
            failures[g].append(f"case {i}: raw byte in {line[:200]!r}")
        g = "strict JSON that decodes to the same value"
        groups[g] += 1
        try:
            got = parse(line.decode("utf-8", "surrogateescape"))
        except ValueError as e:
            failures[g].append(f"case {i}: does not parse ({e}): {line[:200]!r}")
            continue
        problems = []
        check(node, got, "", False, set(forced), "value", problems)
        if problems:
            failures[g].append(f"case {i} (paths {forced}): " + "; ".join(problems[:3]))

    passed = failed = 0
    for g, count in groups.items():
        if failures[g]:
            failed += 1
            print(f"FAIL {g}: {len(failures[g])} of {count} cases")
            for line in failures[g][:10]:
                print("     " + line)
        else:
            passed += 1
            print(f"ok   {g}: {count} cases")
    print(f"{values} random values written and checked, {len(cases) - values} refused")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
