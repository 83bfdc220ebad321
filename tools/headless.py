#!/usr/bin/env python3
"""Runs a page in headless Chromium, for the browser tests and make demo.

Each run gets a fresh profile in a temporary folder and no network
services; as root, Chromium needs --no-sandbox.

As a module:  dump_dom(page_path)  the page's DOM after its scripts ran
              screenshot(page_path, png_path, width, height)
As a command: headless.py screenshot PAGE PNG [WIDTHxHEIGHT]
"""

import os
import shutil
import subprocess
import sys
import tempfile


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("no chromium on PATH")


def run(page_path, flags, timeout=120):
    """Loads page_path with the given extra flags; returns the finished
    process (stdout and stderr as bytes)."""
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [chromium(), "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + os.path.join(tmp, "profile")]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            cmd.append("--no-sandbox")
        cmd += flags + ["file://" + os.path.abspath(page_path)]
        return subprocess.run(cmd, capture_output=True, timeout=timeout)


def dump_dom(page_path, timeout=120):
    return run(page_path, ["--dump-dom"], timeout).stdout.decode("utf-8", "replace")


def screenshot(page_path, png_path, width, height, timeout=120):
    """Writes the page's first width x height pixels as a PNG; returns
    True when the file was written."""
    png_path = os.path.abspath(png_path)
    if os.path.exists(png_path):
        os.remove(png_path)
    run(page_path, ["--screenshot=" + png_path, "--window-size=%d,%d" % (width, height),
                    "--hide-scrollbars", "--force-device-scale-factor=1"], timeout)
    return os.path.exists(png_path)


def main(argv):
    if len(argv) in (3, 4) and argv[0] == "screenshot":
        width, height = (800, 450)
        if len(argv) == 4:
            width, height = (int(n) for n in argv[3].split("x"))
        if not screenshot(argv[1], argv[2], width, height):
            sys.exit("headless.py: chromium wrote no " + argv[2])
        return 0
    sys.exit("usage: headless.py screenshot PAGE PNG [WIDTHxHEIGHT]")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
