#!/usr/bin/env python3
"""Proves in headless Chromium that the module's text is safe in a page.

Hostile strings and a chart configuration with forced paths are written
as JSON, embedded in one page twice, as a JavaScript literal
(<script>var data = ...;</script>) and as <script type="application/json">
read back with JSON.parse, and the page is loaded in Chromium.  It passes
when every string comes back exactly (against expectations computed here
with Python, not by the module), no injected script ran, the page holds
only the scripts it was written with, and the chart in the browser equals
what Python decodes.

Usage: browser.py MODULE_DIR        the module's text
       browser.py --broken          a writer that escapes only what JSON
                                    needs (no "<", no separators), which
                                    must fail: the check of the check
"""

import argparse
import base64
import html
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import headless  # noqa: E402

HOSTILE = [
    "</script><script>window.injected = 'closed the element';</script>",
    "</SCRIPT ><script>window.injected = 'upper case';</script>",
    "</script >",
    "<script>window.injected = 'opened an element';</script>",
    "<!--",
    "-->",
    "<!-- <script>window.injected = 'comment trick';</script> -->",
    "]]><![CDATA[",
    "a\u2028b\u2029c",
    "\u2028\u2029",
    "quotes \" ' and backslashes \\ \\\\ \\u0041 \\n",
    "".join(chr(c) for c in range(32)) + "\x7f",
    "tab\tnew line\ncarriage return\rform feed\fbackspace\b",
    "emoji \U0001F600\U0001F680 and CJK 中文字符, 日本語, 한국어",
    "café … – — « »",
    "/ > & &amp; &lt; <b>bold</b> <img src=x onerror=\"window.injected='img'\">",
    "",
]


def print_checks(checks):
    """Prints each (ok, what) check and the count line; the exit status."""
    passed = sum(1 for ok, _ in checks if ok)
    failed = len(checks) - passed
    for ok, what in checks:
        print(("ok   " if ok else "FAIL ") + what)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def octave_string(s):
    b = s.encode("utf-8")
    if not b:
        return "char(zeros(1, 0))"
    return "char([%s])" % " ".join(str(x) for x in b)


CHART_SCRIPT = r"""
chart.type = 'line';
chart.data.labels = {'Jan', 'Feb', 'Mar <b>', 'Apr'};
chart.data.datasets = struct ('label', {'Sales </script>', 'Costs'}, ...
                              'data', {[12 19.5 -3 5], 7}, ...
                              'fill', {false, true});
chart.options.responsive = true;
chart.options.plugins.title.display = true;
chart.options.plugins.title.text = 'Q1 <!-- results -->';
chart.options.scales.y.beginAtZero = true;
chart.options.scales.y.ticks.stepSize = 0.5;
chart.options.counts = int32 ([-5 7 2147483647]);
chart.options.ratio = single (0.1);
chart.options.missing = NaN;
paths = {'data.datasets.data', 'data.datasets', 'options.plugins.title'};
"""


def module_json(module_dir, strings):
    """The JSON text of {strings: {...}, chart: ...}, from the module."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "page_value.m")
        out = os.path.join(tmp, "out.json")
        with open(script, "w") as f:
            f.write("addpath ('%s');\n" % os.path.abspath(module_dir))
            f.write(CHART_SCRIPT)
            f.write("value.strings = {%s};\n" % ", ".join(octave_string(s) for s in strings))
            f.write("value.chart = chart;\n")
            f.write("paths = strcat ('chart.', paths);\n")
            f.write("fid = fopen ('%s', 'w'); fwrite (fid, __quorbel__ (value, paths)); fclose (fid);\n"
                    % out)
        subprocess.run(["octave-cli", "--norc", "--quiet", "--no-history", script], check=True)
        with open(out, "rb") as f:
            return f.read().decode("utf-8")


def broken_json(text):
    """The same value re-written by an escaper that knows only JSON's own
    rules: "<" and the separators stay raw."""
    return json.dumps(json.loads(text), ensure_ascii=False, separators=(",", ":"))


PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>quorbel browser test</title></head>
<body>
<pre id="report"></pre>
<script>var data = %(json)s;</script>
<script type="application/json" id="payload">%(json)s</script>
<script>
(function () {
  function fromBase64 (b) {
    var bytes = Uint8Array.from (atob (b), function (c) { return c.charCodeAt (0); });
    return JSON.parse (new TextDecoder ().decode (bytes));
  }
  var expected = fromBase64 ("%(expected)s");
  var report = { literal: [], parsed: [], injected: null, scripts: 0,
                 literal_chart: null, parsed_chart: null, errors: [] };
  var fromPayload = null;
  try {
    fromPayload = JSON.parse (document.getElementById ("payload").textContent);
  } catch (e) {
    report.errors.push ("payload: " + e);
  }
  for (var i = 0; i < expected.length; i++) {
    report.literal.push (typeof data !== "undefined" && data.strings[i] === expected[i]);
    report.parsed.push (fromPayload !== null && fromPayload.strings[i] === expected[i]);
  }
  if (typeof data !== "undefined")
    report.literal_chart = JSON.stringify (data.chart);
  if (fromPayload !== null)
    report.parsed_chart = JSON.stringify (fromPayload.chart);
  report.injected = (typeof window.injected === "undefined") ? null : String (window.injected);
  report.scripts = document.getElementsByTagName ("script").length;
  document.getElementById ("report").textContent = JSON.stringify (report);
})();
</script>
</body></html>
"""
SCRIPTS_WRITTEN = 3


def load(page):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
        return headless.dump_dom(path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module_dir", nargs="?")
    ap.add_argument("--broken", action="store_true")
    args = ap.parse_args()

    text = module_json(args.module_dir or "src", HOSTILE)
    if args.broken:
        text = broken_json(text)
    expected_chart = json.loads(text)["chart"]

    page = PAGE % {"json": text,
                   "expected": base64.b64encode(json.dumps(HOSTILE).encode()).decode()}
    dom = load(page)

    checks = []
    m = re.search(r'<pre id="report">(.*?)</pre>', dom, re.S)
    report = json.loads(html.unescape(m.group(1))) if m and m.group(1) else None
    if report is None:
        checks.append((False, "the page ran its checker"))
    else:
        for i, s in enumerate(HOSTILE):
            checks.append((report["literal"][i] is True if i < len(report["literal"]) else False,
                           f"string {i} exact as a JavaScript literal: {s[:30]!r}"))
            checks.append((report["parsed"][i] is True if i < len(report["parsed"]) else False,
                           f"string {i} exact through JSON.parse: {s[:30]!r}"))
        checks.append((report["injected"] is None,
                       f"no injected script ran (window.injected = {report['injected']!r})"))
        checks.append((report["scripts"] == SCRIPTS_WRITTEN,
                       f"the page holds the {SCRIPTS_WRITTEN} scripts it was written with "
                       f"(browser counts {report['scripts']})"))
        for context in ("literal", "parsed"):
            seen = report[context + "_chart"]
            checks.append((seen is not None and json.loads(seen) == expected_chart,
                           f"chart equals Python's decode ({context})"))
    dumped = len(re.findall(r"<script\b", dom, re.I))
    checks.append((dumped == SCRIPTS_WRITTEN,
                   f"the dumped page has {SCRIPTS_WRITTEN} script elements (has {dumped})"))

    return print_checks(checks)


if __name__ == "__main__":
    sys.exit(main())
