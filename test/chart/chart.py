#!/usr/bin/env python3
"""Proves with Chart.js in headless Chromium that the module's text draws.

Chart configurations are built in Octave and written by the module, then
embedded in one page the way the README says, each twice: as a JSON block
read with JSON.parse, and as a JavaScript literal.  The page loads Debian's
Chart.js from a local copy, adds animation: false and responsive: false,
and draws every configuration on its own canvas.  For each one it passes
when:

- the chart is made without an error;
- every dataset has as many points as its data has values;
- it inks more pixels in its datasets' colours than the same
  configuration with every dataset's data emptied, drawn on the same page
  (axes and title, no points; without datasets Chart.js 3 draws no axes);
- the live chart holds what the Octave code meant: type, labels, dataset
  labels and data, and the options that were set, read at the keys that
  were set (Chart.js adds keys of its own).  Numbers are what Python reads
  from the text with parse_int=float, as JavaScript reads it; that in turn
  is the meant value: a double exactly, an integer as the nearest double, a
  single as a double that rounds back to it.  -0 is checked with Object.is,
  NaN as a null that the chart skips.

Chart.js 3 reads the title and axes at options.plugins.title and
options.scales.y, Chart.js 2 at options.title and the arrays
options.scales.yAxes and xAxes; the page tells them apart by
Chart.getChart, which only 3 has, and draws the configuration for the
version it has.

The negative controls are the one-point chart without its forced paths,
and with data.datasets alone forced: each must fail in the page, by
throwing, by getDatasetMeta(0) failing, or by holding no point.

Usage: chart.py [--chart-js FILE] MODULE_DIR
  FILE defaults to $QUORBEL_CHART_JS, then Debian's Chart.min.js.
"""

import argparse
import html
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "browser"))
import headless                      # noqa: E402
from browser import octave_string, print_checks    # noqa: E402

DEBIAN_CHART_JS = "/usr/share/javascript/chart.js/Chart.min.js"


def octave_cell(strings):
    return "{%s}" % ", ".join(octave_string(s) for s in strings)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


# Strings that an HTML page and a JavaScript literal must keep whole.
HOSTILE_LABELS = ["</script>", "<!-- a", 'say "hi"', "back\\slash \\n",
                  "line\u2028sep\u2029", "café – ü ß"]
HOSTILE_SERIES = ["Sales </script><script>window.injected = 1;</script>",
                  "Costs <!-- -->"]

BIG = 100000
BIG_Y = [abs(i % 2000 - 1000) / 8 for i in range(1, BIG + 1)]


def ds(label, kind, values):
    """A meant dataset: kind is double, int, single or points."""
    return {"label": label, "kind": kind, "values": values}


# Each case: the Octave code that builds the configuration c, its forced
# paths, the Chart.js major versions it is written for, and what it means.
# "reads" are paths into the live chart and the values they must hold.
CASES = [
    {"name": "one-point line", "versions": (2, 3),
     "code": """
        c.type = 'line';
        c.data.labels = {'x'};
        c.data.datasets.label = 's';
        c.data.datasets.data = 5;""",
     "paths": ["data.datasets", "data.datasets.data"],
     "type": "line", "labels": ["x"], "datasets": [ds("s", "double", [5.0])]},

    {"name": "bar, struct array of datasets, hostile labels", "versions": (2, 3),
     "code": """
        c.type = 'bar';
        c.data.labels = %s;
        c.data.datasets = struct ('label', %s, ...
                                  'data', {[3 5 2 8 1 4], [1 2.5 3 4 5 6]});"""
        % (octave_cell(HOSTILE_LABELS), octave_cell(HOSTILE_SERIES)),
     "paths": ["data.datasets.data"],
     "type": "bar", "labels": HOSTILE_LABELS,
     "datasets": [ds(HOSTILE_SERIES[0], "double", [3.0, 5.0, 2.0, 8.0, 1.0, 4.0]),
                  ds(HOSTILE_SERIES[1], "double", [1.0, 2.5, 3.0, 4.0, 5.0, 6.0])]},

    {"name": "scatter, struct array of points", "versions": (2, 3),
     "code": """
        c.type = 'scatter';
        many = struct ('x', {1, 2.5, -3, 4}, 'y', {0.1, -7, 7, 1e-7});
        one = struct ('x', 0.5, 'y', 2);
        c.data.datasets = struct ('label', {'many', 'one'}, 'data', {many, one});""",
     "paths": ["data.datasets.data"],
     "type": "scatter",
     "datasets": [ds("many", "points", [(1.0, 0.1), (2.5, -7.0), (-3.0, 7.0), (4.0, 1e-7)]),
                  ds("one", "points", [(0.5, 2.0)])]},

    {"name": "gaps, -0, int64, uint64, singles", "versions": (2, 3),
     "code": """
        c.type = 'line';
        c.data.labels = {'a', 'b', 'c', 'd', 'e'};
        c.data.datasets = struct ('label', {'double', 'int64', 'uint64', 'single'}, ...
          'data', {[1.5 NaN -0 0.1+0.2 5e-324], ...
                   [intmin('int64') intmax('int64') 0 -1 int64(2)^53+1], ...
                   [uint64(0) intmax('uint64') uint64(2)^53+1 1 42], ...
                   single([0.1 1/3 -2.5 NaN 16777217])});""",
     "paths": ["data.datasets.data"],
     "type": "line", "labels": ["a", "b", "c", "d", "e"],
     "datasets": [ds("double", "double", [1.5, math.nan, -0.0, 0.1 + 0.2, 5e-324]),
                  ds("int64", "int", [-2**63, 2**63 - 1, 0, -1, 2**53 + 1]),
                  ds("uint64", "int", [0, 2**64 - 1, 2**53 + 1, 1, 42]),
                  ds("single", "single", [0.1, 1 / 3, -2.5, math.nan, 16777217.0])]},

    {"name": "title and axes, Chart.js 3 form", "versions": (3,),
     "code": """
        c.type = 'line';
        c.data.labels = {'Jan', 'Feb', 'Mar'};
        c.data.datasets.label = 'kept';
        c.data.datasets.data = [12 30 21];
        c.options.plugins.title.display = true;
        c.options.plugins.title.text = 'Sales </script> 2026';
        c.options.scales.y.beginAtZero = true;
        c.options.scales.y.max = 50;
        c.options.scales.x.title.display = true;
        c.options.scales.x.title.text = 'Month';""",
     "paths": ["data.datasets"],
     "type": "line", "labels": ["Jan", "Feb", "Mar"],
     "datasets": [ds("kept", "double", [12.0, 30.0, 21.0])],
     "reads": {"titleBlock.options.display": True,
               "titleBlock.options.text": "Sales </script> 2026",
               "scales.y.min": 0, "scales.y.max": 50,
               "scales.x.options.title.text": "Month"}},

    {"name": "title and axes, Chart.js 2 form", "versions": (2,),
     "code": """
        c.type = 'line';
        c.data.labels = {'Jan', 'Feb', 'Mar'};
        c.data.datasets.label = 'kept';
        c.data.datasets.data = [12 30 21];
        c.options.title.display = true;
        c.options.title.text = 'Sales </script> 2026';
        c.options.scales.yAxes.id = 'y';
        c.options.scales.yAxes.ticks.beginAtZero = true;
        c.options.scales.yAxes.ticks.max = 50;
        c.options.scales.xAxes.id = 'x';
        c.options.scales.xAxes.scaleLabel.display = true;
        c.options.scales.xAxes.scaleLabel.labelString = 'Month';""",
     "paths": ["data.datasets", "options.scales.yAxes", "options.scales.xAxes"],
     "type": "line", "labels": ["Jan", "Feb", "Mar"],
     "datasets": [ds("kept", "double", [12.0, 30.0, 21.0])],
     "reads": {"titleBlock.options.display": True,
               "titleBlock.options.text": "Sales </script> 2026",
               "scales.y.min": 0, "scales.y.max": 50,
               "scales.x.options.scaleLabel.labelString": "Month"}},

    {"name": "10^5 points", "versions": (2, 3),
     "code": """
        c.type = 'line';
        c.data.labels = 1:%d;
        c.data.datasets.label = 'big';
        c.data.datasets.data = abs (mod (1:%d, 2000) - 1000) / 8;""" % (BIG, BIG),
     "paths": ["data.datasets"],
     "type": "line", "labels": [float(i) for i in range(1, BIG + 1)],
     "datasets": [ds("big", "double", BIG_Y)]},
]

# The one-point chart written with fewer forced paths: each must fail.
NEGATIVE = [
    {"name": "one-point line without forced paths", "of": "one-point line", "paths": []},
    {"name": "one-point line with data.datasets alone forced", "of": "one-point line",
     "paths": ["data.datasets"]},
]


# Every dataset gets a colour of its own, far from the greys of the axes
# and texts, so that the page can count the pixels its points ink.
COLOURS = """
palette = {'#1f77b4', '#ff7f0e', '#2ca02c', '#d62728'};
for i = 1:numel (c.data.datasets)
  c.data.datasets(i).borderColor = palette{i};
  c.data.datasets(i).backgroundColor = palette{i};
end
"""


def module_texts(module_dir, items):
    """Runs each item's code in one Octave and returns the module's text of
    each configuration, in order."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "configs.m")
        with open(script, "w", encoding="utf-8") as f:
            f.write("addpath ('%s');\n" % os.path.abspath(module_dir))
            for k, (code, paths) in enumerate(items):
                f.write("clear c;\n%s\n%s\n" % (code, COLOURS))
                f.write("fid = fopen ('%s', 'w');\n" % os.path.join(tmp, "%d.json" % k))
                f.write("fwrite (fid, __quorbel__ (c, %s));\nfclose (fid);\n"
                        % octave_cell(paths))
        subprocess.run(["octave-cli", "--norc", "--quiet", "--no-history", script],
                       check=True)
        texts = []
        for k in range(len(items)):
            with open(os.path.join(tmp, "%d.json" % k), "rb") as f:
                texts.append(f.read().decode("utf-8"))
        return texts


PAGE_HEAD = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>quorbel chart test</title>
<script src="Chart.min.js"></script>
<script>var inline = {};</script>
</head>
<body>
<pre id="report"></pre>
"""

# Per configuration k: its JSON block and the same text as a literal.
PAGE_CONFIG = """<script type="application/json" id="config-%(k)d">%(json)s</script>
<script>inline[%(k)d] = %(json)s;</script>
"""

PAGE_TAIL = """<script>
(function () {
  var plan = %(plan)s;
  var report = { loaded: typeof Chart !== "undefined", version: null, major: null,
                 results: [] };
  function finish () {
    report.injected = (typeof window.injected !== "undefined");
    document.getElementById ("report").textContent = JSON.stringify (report);
  }
  if (! report.loaded)
    return finish ();
  report.major = (typeof Chart.getChart === "function") ? 3 : 2;
  report.version = (typeof Chart.version === "string") ? Chart.version : null;

  function parsed (k) {
    return JSON.parse (document.getElementById ("config-" + k).textContent);
  }
  // The pixels drawn in a strong colour: the datasets', not the greys of
  // the axes, grid lines and texts.
  function inked (canvas) {
    var px = canvas.getContext ("2d").getImageData (0, 0, canvas.width, canvas.height).data;
    var n = 0;
    for (var i = 0; i < px.length; i += 4)
      if (px[i + 3] !== 0
          && Math.max (px[i], px[i + 1], px[i + 2]) - Math.min (px[i], px[i + 1], px[i + 2]) > 50)
        n++;
    return n;
  }
  // Draws config on a new canvas; returns [chart, canvas].
  function draw (config) {
    var canvas = document.createElement ("canvas");
    canvas.width = 400;
    canvas.height = 300;
    document.body.appendChild (canvas);
    if (config.options === undefined || config.options === null)
      config.options = {};
    config.options.animation = false;
    config.options.responsive = false;
    var made = new Chart (canvas, config);
    var chart = (typeof Chart.getChart === "function") ? Chart.getChart (canvas) : made;
    return [chart, canvas];
  }
  function walk (object, path) {
    var keys = path.split (".");
    for (var i = 0; i < keys.length; i++) {
      if (object === undefined || object === null)
        return undefined;
      object = object[keys[i]];
    }
    return object;
  }
  function inspect (chart, canvas, entry) {
    var r = { type: chart.config.type, labels: chart.data.labels, datasets: [],
              pixels: inked (canvas), reads: {} };
    var sets = chart.data.datasets;
    var n = Array.isArray (sets) ? sets.length : 1;
    for (var i = 0; i < n; i++) {
      var d = { label: null, data: null, count: null, negzero: [], skipped: [],
                error: null };
      r.datasets.push (d);
      try {
        var points = chart.getDatasetMeta (i).data;
        d.count = points.length;
        // Chart.js 2 keeps a point's drawn state in _view.
        for (var j = 0; j < points.length; j++) {
          var view = (points[j]._view !== undefined) ? points[j]._view : points[j];
          if (view.skip)
            d.skipped.push (j);
        }
      } catch (e) {
        d.error = "getDatasetMeta (" + i + "): " + e;
        continue;
      }
      d.label = sets[i].label;
      d.data = sets[i].data;
      if (Array.isArray (d.data))
        for (var j = 0; j < d.data.length; j++)
          if (Object.is (d.data[j], -0))
            d.negzero.push (j);
    }
    for (var p = 0; p < entry.reads.length; p++)
      r.reads[entry.reads[p]] = walk (chart, entry.reads[p]);
    return r;
  }

  var baselines = {};
  plan.forEach (function (entry) {
    if (entry.versions.indexOf (report.major) < 0)
      return;
    if (entry.baseline) {
      var empty = parsed (entry.k);
      empty.data.datasets.forEach (function (set) { set.data = []; });
      try {
        baselines[entry.k] = inked (draw (empty)[1]);
      } catch (e) {
        baselines[entry.k] = null;
      }
    }
    [["parsed", function () { return parsed (entry.k); }],
     ["literal", function () { return inline[entry.k]; }]].forEach (function (context) {
      var result = { k: entry.k, context: context[0], error: null, chart: null,
                     baseline: entry.baseline ? baselines[entry.k] : null };
      try {
        var drawn = draw (context[1] ());
        result.chart = inspect (drawn[0], drawn[1], entry);
      } catch (e) {
        result.error = String (e);
      }
      report.results.push (result);
    });
  });
  finish ();
})();
</script>
</body></html>
"""


def same_number(a, b, signed=True):
    """Equal as doubles, the sign of zero included unless signed is false;
    None stands for null."""
    if a is None or b is None:
        return a is None and b is None
    return a == b and (not signed or math.copysign(1, a) == math.copysign(1, b))


def meant_number(kind, meant, read):
    """Whether read (a double or None, as JavaScript reads the text) holds
    the meant value of the given kind."""
    if isinstance(meant, float) and math.isnan(meant):
        return read is None
    if read is None:
        return False
    if kind == "int":
        return read == float(meant)
    if kind == "single":
        return f32(read) == f32(meant)
    return same_number(read, meant)


def check_chart(case, text, result, checks):
    """Appends (ok, what) pairs for one configuration in one context."""
    where = "%s (%s)" % (case["name"], result["context"])
    if result["error"] is not None:
        checks.append((False, "%s: made without error: %s" % (where, result["error"])))
        return
    checks.append((True, "%s: made without error" % where))
    chart = result["chart"]
    decoded = json.loads(text, parse_int=float)

    problems = []
    if chart["type"] != case["type"]:
        problems.append("type %r" % chart["type"])
    if "labels" in case:
        labels = chart["labels"]
        if (labels is None or len(labels) != len(case["labels"])
                or any(a != b for a, b in zip(labels, case["labels"]))):
            problems.append("labels")
    if len(chart["datasets"]) != len(case["datasets"]):
        problems.append("%d datasets" % len(chart["datasets"]))
    counts = [(None, len(meant["values"])) for meant in case["datasets"]]
    for i, (meant, live) in enumerate(zip(case["datasets"], chart["datasets"])):
        if live["count"] is not None:
            counts[i] = (int(live["count"]), len(meant["values"]))
        if live["error"] is not None:
            problems.append("dataset %d: %s" % (i, live["error"]))
            continue
        if live["label"] != meant["label"]:
            problems.append("dataset %d label %r" % (i, live["label"]))
        from_text = decoded["data"]["datasets"][i]["data"]
        data = live["data"]
        if not isinstance(from_text, list):
            problems.append("dataset %d: data is %r, not an array" % (i, from_text))
        elif meant["kind"] == "points":
            want = [{"x": x, "y": y} for x, y in meant["values"]]
            if data != want or from_text != want:
                problems.append("dataset %d: points %s" % (i, repr(data)[:200]))
        else:
            if (not isinstance(data, list) or len(data) != len(from_text)
                    or not all(same_number(a, b, signed=False)
                               for a, b in zip(data, from_text))):
                problems.append("dataset %d: the chart's data is not what Python reads" % i)
            if (len(from_text) != len(meant["values"])
                    or not all(meant_number(meant["kind"], m, t)
                               for m, t in zip(meant["values"], from_text))):
                problems.append("dataset %d: the text does not hold the meant %s values"
                                % (i, meant["kind"]))
            negzero = [j for j, v in enumerate(meant["values"])
                       if v == 0 and math.copysign(1, v) < 0]
            if live["negzero"] != negzero:
                problems.append("dataset %d: -0 at %r, meant at %r"
                                % (i, live["negzero"], negzero))
            gaps = [j for j, v in enumerate(meant["values"]) if math.isnan(v)]
            if live["skipped"] != gaps:
                problems.append("dataset %d: skipped points %r, gaps at %r"
                                % (i, live["skipped"], gaps))
    for path, want in case.get("reads", {}).items():
        got = chart["reads"].get(path)
        if got != want or isinstance(got, bool) != isinstance(want, bool):
            problems.append("%s is %r, meant %r" % (path, got, want))
    checks.append((not problems, "%s: holds what was meant%s"
                   % (where, "" if not problems else ": " + "; ".join(problems))))

    checks.append((all(live == meant for live, meant in counts),
                   "%s: point counts %s equal the data lengths %s"
                   % (where, [c[0] for c in counts], [c[1] for c in counts])))
    base = result["baseline"]
    checks.append((base is not None and chart["pixels"] > base,
                   "%s: inks %d pixels in colour, more than the %s with its data emptied"
                   % (where, chart["pixels"], "?" if base is None else int(base))))


def check_negative(neg, result, checks):
    where = "%s (%s)" % (neg["name"], result["context"])
    if result["error"] is not None:
        checks.append((True, "%s fails: throws %s" % (where, result["error"])))
        return
    sets = result["chart"]["datasets"]
    first = sets[0] if sets else None
    if first is None or first["error"] is not None:
        why = first["error"] if first else "no dataset"
        checks.append((True, "%s fails: %s" % (where, why)))
    elif first["count"] != 1:
        checks.append((True, "%s fails: %d points where 1 was meant"
                       % (where, first["count"])))
    else:
        checks.append((False, "%s draws its one point: the forced paths are not needed"
                       % where))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module_dir", nargs="?", default="src")
    ap.add_argument("--chart-js", default=os.environ.get("QUORBEL_CHART_JS", DEBIAN_CHART_JS))
    args = ap.parse_args()

    if not os.path.isfile(args.chart_js):
        print("FAIL no Chart.js at %s (Debian's libjs-chart.js; make deps installs it)"
              % args.chart_js)
        print("0 passed, 1 failed")
        return 1

    by_name = {case["name"]: case for case in CASES}
    items = [(case["code"], case["paths"]) for case in CASES]
    items += [(by_name[neg["of"]]["code"], neg["paths"]) for neg in NEGATIVE]
    texts = module_texts(args.module_dir, items)

    plan = [{"k": k, "versions": list(case["versions"]), "baseline": True,
             "reads": list(case.get("reads", {}))} for k, case in enumerate(CASES)]
    plan += [{"k": len(CASES) + n, "versions": [2, 3], "baseline": False, "reads": []}
             for n in range(len(NEGATIVE))]

    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(args.chart_js, os.path.join(tmp, "Chart.min.js"))
        page = os.path.join(tmp, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(PAGE_HEAD)
            for k, text in enumerate(texts):
                f.write(PAGE_CONFIG % {"k": k, "json": text})
            f.write(PAGE_TAIL % {"plan": json.dumps(plan)})
        try:
            dom = headless.dump_dom(page, timeout=600)
        except subprocess.TimeoutExpired:
            dom = ""

    checks = []
    m = re.search(r'<pre id="report">(.*?)</pre>', dom, re.S)
    report = (json.loads(html.unescape(m.group(1)), parse_int=float)
              if m and m.group(1) else None)
    if report is None or not report["loaded"]:
        checks.append((False, "the page loaded Chart.js from %s and ran" % args.chart_js))
    else:
        print("Chart.js %s (major version %d, from %s)"
              % (report["version"] or "without Chart.version", report["major"],
                 args.chart_js))
        checks.append((not report["injected"], "no script injected through a label ran"))
        results = {}
        for r in report["results"]:
            results.setdefault(r["k"], []).append(r)
        for k, case in enumerate(CASES):
            if report["major"] not in case["versions"]:
                continue
            got = results.get(k, [])
            checks.append((len(got) == 2, "%s: drawn in both contexts" % case["name"]))
            for r in got:
                check_chart(case, texts[k], r, checks)
        for n, neg in enumerate(NEGATIVE):
            got = results.get(len(CASES) + n, [])
            checks.append((len(got) == 2, "%s: drawn in both contexts" % neg["name"]))
            for r in got:
                check_negative(neg, r, checks)

    return print_checks(checks)


if __name__ == "__main__":
    sys.exit(main())
