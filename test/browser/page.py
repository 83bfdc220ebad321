"""The page driver of the browser and chart suites: texts written by the
module in Octave, a page that embeds them loaded in headless Chromium, the
report that the page's script leaves in <pre id="report">, and the checks
printed with their count.

  module_texts(module_dir, snippets)  each snippet is Octave code that
                                      leaves a text in the variable text:
                                      the texts, in order
  load(page, files)                   the page in Chromium, with files
                                      beside it: (report, dom, failure)
  print_checks(checks)                each (ok, what), then the count
"""

import html
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import headless  # noqa: E402
import checks as test_checks  # noqa: E402


def octave_string(s):
    """An Octave expression for the UTF-8 bytes of s."""
    b = s.encode("utf-8")
    if not b:
        return "char(zeros(1, 0))"
    return "char([%s])" % " ".join(str(x) for x in b)


def octave_cell(strings):
    return "{%s}" % ", ".join(octave_string(s) for s in strings)


def module_texts(module_dir, snippets):
    """Runs the snippets in one Octave with the module of module_dir on its
    path, each after the variables of the last are cleared, and returns
    the text that each leaves in text, decoded as UTF-8."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "texts.m")
        with open(script, "w", encoding="utf-8") as f:
            f.write("addpath ('%s');\n" % os.path.abspath(module_dir))
            for k, code in enumerate(snippets):
                f.write("clear;\n%s\n" % code)
                f.write("fid = fopen ('%s', 'w'); fwrite (fid, text); fclose (fid);\n"
                        % os.path.join(tmp, "%d.json" % k))
        subprocess.run(["octave-cli", "--norc", "--quiet", "--no-history", script], check=True)
        texts = []
        for k in range(len(snippets)):
            with open(os.path.join(tmp, "%d.json" % k), "rb") as f:
                texts.append(f.read().decode("utf-8"))
        return texts


def exit_status(code):
    if code < 0:
        try:
            return "killed by signal %d (%s)" % (-code, signal.Signals(-code).name)
        except ValueError:
            return "killed by signal %d" % -code
    return "exit status %d" % code


def stderr_text(data):
    text = (data or b"").decode("utf-8", "replace").rstrip()
    if not text:
        return "; nothing on standard error"
    lines = text.splitlines()
    shown = lines[-20:]
    return "; standard error%s:\n%s" % (
        "" if len(shown) == len(lines) else " (last %d lines)" % len(shown),
        "\n".join("       | " + line for line in shown))


def load(page, files=None, timeout=120, parse_int=None):
    """Loads the HTML text page in Chromium, from a temporary folder that
    also holds files ({name in the folder: path to copy}).  Returns the
    report that the page left in <pre id="report">, read as JSON (numbers
    without a point by parse_int), the DOM after its scripts ran, and
    None; or None, the DOM or "", and what went wrong: a Chromium that
    did not start, timed out, exited non-zero or crashed, or a page that
    wrote no report."""
    with tempfile.TemporaryDirectory() as tmp:
        for name, path in (files or {}).items():
            target = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(path, target)
        path = os.path.join(tmp, "page.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
        try:
            run = headless.run(path, ["--dump-dom"], timeout=timeout)
        except subprocess.TimeoutExpired as e:
            return None, "", "Chromium timed out after %d s%s" % (e.timeout, stderr_text(e.stderr))
        except (SystemExit, OSError) as e:
            return None, "", "Chromium did not start: %s" % e
    dom = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0:
        return None, dom, "Chromium failed: %s%s" % (exit_status(run.returncode),
                                                      stderr_text(run.stderr))
    m = re.search(r'<pre id="report">(.*?)</pre>', dom, re.S)
    if not m or not m.group(1):
        return None, dom, "the page wrote no report (Chromium: %s%s)" % (
            exit_status(run.returncode), stderr_text(run.stderr))
    return json.loads(html.unescape(m.group(1)), parse_int=parse_int), dom, None


def print_checks(checks):
    """Prints each (ok, what) check and the count line (test/checks.py);
    the exit status."""
    for ok, what in checks:
        test_checks.check(ok, what)
    return test_checks.end()
