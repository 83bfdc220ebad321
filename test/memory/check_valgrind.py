#!/usr/bin/env python3
"""Reads valgrind's XML report and fails on what matters for the module.

Fails on any invalid read, write or free and any use of an uninitialised
value, wherever it is, and on every definitely-lost block with a frame in
the module: a frame whose source file or function matches --module.
Octave's own leaks are left out by that frame test, not by a count.
"""

import argparse
import re
import sys
import xml.etree.ElementTree as ET

ACCESS = {"InvalidRead", "InvalidWrite", "InvalidFree", "MismatchedFree",
          "InvalidJump", "Overlap", "UninitCondition", "UninitValue",
          "SyscallParam", "ClientCheck", "InvalidMemPool", "FishyValue"}


def frames(error):
    for frame in error.iter("frame"):
        yield (frame.findtext("fn") or "", frame.findtext("file") or "",
               frame.findtext("obj") or "")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("report")
    parser.add_argument("--module", required=True,
                        help="regular expression for the module's source file or functions")
    args = parser.parse_args()
    module = re.compile(args.module)

    root = ET.parse(args.report).getroot()
    bad = 0
    leaks_outside = 0
    for error in root.iter("error"):
        kind = error.findtext("kind")
        what = error.findtext("what") or (error.find("xwhat").findtext("text")
                                          if error.find("xwhat") is not None else "")
        ours = [f for f in frames(error) if module.search(f[0]) or module.search(f[1])]
        if kind in ACCESS or (kind == "Leak_DefinitelyLost" and ours):
            bad += 1
            print(f"{kind}: {what}")
            for fn, file, obj in frames(error):
                print(f"    {fn}  {file}  {obj}")
        elif kind.startswith("Leak_DefinitelyLost"):
            leaks_outside += 1

    print(f"{bad} problems in or through the module; "
          f"{leaks_outside} definitely-lost blocks elsewhere (Octave's own) left out")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
