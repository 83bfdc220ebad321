#!/usr/bin/env python3
"""Proves with Chart.js in headless Chromium that the module's text draws.

Chart configurations are built in Octave and written by the module, then
embedded in one page the way the README says, each twice: as a JSON block
read with JSON.parse, and as a JavaScript literal.  The page is drawn with
each Chart.js at hand, one Chromium run each: Debian's (libjs-chart.js,
2.9 or 3.9) and the pinned Chart.js 4 that tools/fetch-chartjs unpacks
under build/chart.js, loaded as its browser build dist/chart.umd.js.  The
page adds animation: false and responsive: false, and draws every
configuration on its own canvas.  For each one it passes when:

- the chart is made without an error;
- every dataset has as many points as its data has values;
- it inks more pixels in its datasets' colours than the same
  configuration with every dataset's data emptied, drawn on the same page
  (axes and title, no points; without datasets Chart.js 3 draws no axes);
- the text and the live chart hold what the Octave code meant: type,
  labels, dataset labels, colours and data, and the options that were set,
  read in the chart where Chart.js keeps them (it adds keys of its own);
- every key that the text sets is one of those compared: a key that the
  case does not read back fails.

Numbers are read from the text twice.  Integers are checked exactly on a
plain json.loads, whose integers are Python's exact ones: a double cannot
tell 2^63 - 1 from 2^63, so these digits can only be checked on the text.
Doubles and singles are checked on the text as JavaScript reads it
(parse_int=float, which keeps -0): a double exactly, a single as a double
that rounds back to it.  The chart's own numbers, doubles in the browser,
must equal what JavaScript reads from the text and be the meant values as
doubles, an integer as its nearest double.  -0 is checked in the page with
Object.is, NaN as a null that the chart skips.

Chart.js 3 and 4 read the title and axes at options.plugins.title and
options.scales.y, Chart.js 2 at options.title and the arrays
options.scales.yAxes and xAxes.  The page takes the major version from
Chart.version (3 and 4 have it), else from Chart.getChart (3 and later),
else 2, and draws the configurations written for that version; the suite
checks it against the version in the file's banner.

The negative controls are the one-point chart without its forced paths,
and with data.datasets alone forced: each must fail in the page the way
this Chart.js version fails on it (see NEGATIVE).

A Chromium that exits non-zero, crashes or times out is a failure that
shows its exit status and standard error.  Each check line names the
Chart.js it ran against; the count covers them all.  Chart.js 4 may be
missing only where tools/deps recorded that npm is not offered
(tools/not-offered): then a skip line says so and the other runs go on.

Usage: chart.py [--chart-js FILE] MODULE_DIR
  FILE, Debian's Chart.js, defaults to $QUORBEL_CHART_JS, then Debian's
  Chart.min.js.
"""

import argparse
import html
import json
import math
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "browser"))
from page import load, module_texts, octave_cell, print_checks    # noqa: E402

DEBIAN_CHART_JS = "/usr/share/javascript/chart.js/Chart.min.js"
# The pinned Chart.js 4: its release, from the pin file that
# tools/fetch-chartjs fetches by, and where that unpacks its browser build.
PINNED_VERSION = re.search(r"^version (\S+)$", open(os.path.join(HERE, "chart.js.pin")).read(),
                           re.M).group(1)
PINNED_CHART_JS = subprocess.run([os.path.join(TOP, "tools", "fetch-chartjs"), "--path"],
                                 check=True, capture_output=True, text=True).stdout.strip()
# Chromium's time for one page, 10^5 points included.
PAGE_SECONDS = 600
KNOWN_MAJORS = (2, 3, 4)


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


def read(key, meant, *live):
    """An option that a case sets: its dotted key in the configuration, the
    value meant there, and where the live chart shows it: a path that must
    hold the same value, or a (path, value) pair for a value that Chart.js
    derives from it."""
    return {"key": key, "meant": meant,
            "live": [(path, meant) if isinstance(path, str) else path for path in live]}


# Each case: the Octave code that builds the configuration c, its forced
# paths, the Chart.js major versions it is written for, and what it means.
# Type, labels and datasets are compared for every case; "reads" are the
# options it sets.
CASES = [
    {"name": "one-point line", "versions": (2, 3, 4),
     "code": """
        c.type = 'line';
        c.data.labels = {'x'};
        c.data.datasets.label = 's';
        c.data.datasets.data = 5;""",
     "paths": ["data.datasets", "data.datasets.data"],
     "type": "line", "labels": ["x"], "datasets": [ds("s", "double", [5.0])]},

    {"name": "bar, struct array of datasets, hostile labels", "versions": (2, 3, 4),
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

    {"name": "scatter, struct array of points", "versions": (2, 3, 4),
     "code": """
        c.type = 'scatter';
        many = struct ('x', {1, 2.5, -3, 4}, 'y', {0.1, -7, 7, 1e-7});
        one = struct ('x', 0.5, 'y', 2);
        c.data.datasets = struct ('label', {'many', 'one'}, 'data', {many, one});""",
     "paths": ["data.datasets.data"],
     "type": "scatter",
     "datasets": [ds("many", "points", [(1.0, 0.1), (2.5, -7.0), (-3.0, 7.0), (4.0, 1e-7)]),
                  ds("one", "points", [(0.5, 2.0)])]},

    {"name": "gaps, -0, int64, uint64, singles", "versions": (2, 3, 4),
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

    # Chart.js 4 keeps these options where 3 does: seen in 4.6.3, where
    # every read below holds.
    {"name": "title and axes, Chart.js 3 and 4 form", "versions": (3, 4),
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
     "reads": [read("options.plugins.title.display", True, "titleBlock.options.display"),
               read("options.plugins.title.text", "Sales </script> 2026",
                    "titleBlock.options.text"),
               read("options.scales.y.beginAtZero", True, "scales.y.options.beginAtZero",
                    ("scales.y.min", 0)),
               read("options.scales.y.max", 50, "scales.y.options.max", "scales.y.max"),
               read("options.scales.x.title.display", True,
                    "scales.x.options.title.display"),
               read("options.scales.x.title.text", "Month", "scales.x.options.title.text")]},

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
     "reads": [read("options.title.display", True, "titleBlock.options.display"),
               read("options.title.text", "Sales </script> 2026", "titleBlock.options.text"),
               read("options.scales.yAxes.id", "y", "scales.y.id"),
               read("options.scales.yAxes.ticks.beginAtZero", True,
                    "scales.y.options.ticks.beginAtZero", ("scales.y.min", 0)),
               read("options.scales.yAxes.ticks.max", 50, "scales.y.options.ticks.max",
                    "scales.y.max"),
               read("options.scales.xAxes.id", "x", "scales.x.id"),
               read("options.scales.xAxes.scaleLabel.display", True,
                    "scales.x.options.scaleLabel.display"),
               read("options.scales.xAxes.scaleLabel.labelString", "Month",
                    "scales.x.options.scaleLabel.labelString")]},

    {"name": "10^5 points", "versions": (2, 3, 4),
     "code": """
        c.type = 'line';
        c.data.labels = 1:%d;
        c.data.datasets.label = 'big';
        c.data.datasets.data = abs (mod (1:%d, 2000) - 1000) / 8;""" % (BIG, BIG),
     "paths": ["data.datasets"],
     "type": "line", "labels": [float(i) for i in range(1, BIG + 1)],
     "datasets": [ds("big", "double", BIG_Y)]},
]

# The one-point chart written with fewer forced paths: each must fail, in
# the way seen for each major version (2.9.4, 3.9.1 and 4.6.3).  An
# expectation is ("throws", pattern) when new Chart throws, ("meta",
# pattern) when the chart is made but getDatasetMeta (0) throws, and
# ("points", n) when the chart is made with n points.
#
# Without forced paths data.datasets is an object.  Chart.js 3 and 4 call
# datasets.forEach while they build the chart, and throw.  Chart.js 2
# builds it with no dataset; getDatasetMeta (0) then reads _meta of the
# missing datasets[0].
#
# With data.datasets alone forced, data is the number 5, not an array:
# every version makes the chart without an error and, the number having
# no length, parses no point of it.
NEGATIVE = [
    {"name": "one-point line without forced paths", "of": "one-point line", "paths": [],
     "expect": {2: ("meta", r"\b_meta\b"),
                3: ("throws", r"forEach is not a function"),
                4: ("throws", r"forEach is not a function")}},
    {"name": "one-point line with data.datasets alone forced", "of": "one-point line",
     "paths": ["data.datasets"],
     "expect": {2: ("points", 0), 3: ("points", 0), 4: ("points", 0)}},
]


# Every dataset gets a colour of its own, far from the greys of the axes
# and texts, so that the page can count the pixels its points ink.
PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728"]
COLOURS = """
palette = %s;
for i = 1:numel (c.data.datasets)
  c.data.datasets(i).borderColor = palette{i};
  c.data.datasets(i).backgroundColor = palette{i};
end
""" % octave_cell(PALETTE)
# The keys of each live dataset that the page reports, besides its data.
DATASET_KEYS = ["label", "borderColor", "backgroundColor"]


PAGE_HEAD = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>quorbel chart test</title>
<script src="%(script)s"></script>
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
  // Chart.js 3 and 4 name their version; 2 has neither Chart.version nor
  // Chart.getChart.
  report.version = (typeof Chart.version === "string") ? Chart.version : null;
  report.getChart = (typeof Chart.getChart === "function");
  report.major = report.version !== null ? parseInt (report.version, 10) : NaN;
  if (isNaN (report.major))
    report.major = report.getChart ? 3 : 2;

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
      var d = { keys: {}, data: null, count: null, negzero: [], skipped: [],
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
      entry.datasetKeys.forEach (function (key) { d.keys[key] = sets[i][key]; });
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


def meant_number(kind, meant, read, signed=True):
    """Whether read, a double or None as JavaScript reads a number, holds
    the meant value of the given kind as a double."""
    if isinstance(meant, float) and math.isnan(meant):
        return read is None
    if read is None or isinstance(read, bool):
        return False
    if kind == "int":
        return read == float(meant)
    if kind == "single":
        return f32(read) == f32(meant)
    return same_number(read, meant, signed)


def same_value(a, b):
    """Equal as JSON values: a number equals a number of the same value,
    anything else only a value of its own type (true is not 1)."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def text_at(value, key):
    """The values at a dotted key of a decoded text, going into every
    element of the arrays on the way (keys carry no indices)."""
    found = [value]
    for name in key.split("."):
        found = [item[name] for v in found for item in (v if isinstance(v, list) else [v])
                 if isinstance(item, dict) and name in item]
    return found


def set_keys(value, key=""):
    """The dotted keys that a decoded text sets: the paths to its values
    that are no object, going into every object of an array."""
    if isinstance(value, dict) and value:
        for name, v in value.items():
            yield from set_keys(v, key + "." + name if key else name)
    elif isinstance(value, list) and any(isinstance(v, dict) for v in value):
        for v in value:
            yield from set_keys(v, key)
    else:
        yield key


def show(values, at):
    return ", ".join("%r at %d" % (values[j], j) for j in at[:4])


def check_chart(case, exact, as_js, result, checks, where):
    """Appends (ok, what) pairs for one configuration in one context.
    exact is the text read with Python's exact integers, as_js the text
    read as JavaScript reads it."""
    if result["error"] is not None:
        checks.append((False, "%s: made without error: %s" % (where, result["error"])))
        return
    checks.append((True, "%s: made without error" % where))
    chart = result["chart"]

    problems = []
    compared = set()

    def compare(key, in_text, in_chart, meant, what):
        compared.add(key)
        if not same_value(in_text, meant):
            problems.append("%s: the text holds %r, meant %r" % (what, in_text, meant))
        if not same_value(in_chart, meant):
            problems.append("%s: the chart holds %r, meant %r"
                            % (what, str(in_chart)[:200], meant))

    compare("type", exact.get("type"), chart["type"], case["type"], "type")
    if "labels" in case:
        compare("data.labels", (text_at(exact, "data.labels") or [None])[0],
                chart["labels"], case["labels"], "labels")

    text_sets = (text_at(exact, "data.datasets") or [None])[0]
    js_sets = (text_at(as_js, "data.datasets") or [None])[0]
    if not isinstance(text_sets, list):
        problems.append("data.datasets is %r in the text, not an array" % (text_sets,))
        text_sets = js_sets = []
    if len(chart["datasets"]) != len(case["datasets"]):
        problems.append("%d datasets in the chart" % len(chart["datasets"]))
    if len(text_sets) != len(case["datasets"]):
        problems.append("%d datasets in the text" % len(text_sets))
    counts = [(None, len(meant["values"])) for meant in case["datasets"]]
    for i, (meant, live, text_set, js_set) in enumerate(
            zip(case["datasets"], chart["datasets"], text_sets, js_sets)):
        if live["count"] is not None:
            counts[i] = (int(live["count"]), len(meant["values"]))
        if live["error"] is not None:
            problems.append("dataset %d: %s" % (i, live["error"]))
            continue
        compare("data.datasets.label", text_set.get("label"), live["keys"].get("label"),
                meant["label"], "dataset %d label" % i)
        for key in ("borderColor", "backgroundColor"):
            compare("data.datasets." + key, text_set.get(key), live["keys"].get(key),
                    PALETTE[i], "dataset %d %s" % (i, key))

        compared.add("data.datasets.data")
        values = meant["values"]
        from_text = text_set.get("data")
        read_js = js_set.get("data")
        data = live["data"]
        if not isinstance(from_text, list):
            problems.append("dataset %d: data is %r, not an array" % (i, from_text))
            continue
        if meant["kind"] == "points":
            want = [{"x": x, "y": y} for x, y in values]
            if not same_value(data, want) or not same_value(from_text, want):
                problems.append("dataset %d: points %s" % (i, repr(data)[:200]))
            continue
        if len(from_text) != len(values):
            problems.append("dataset %d: %d values in the text, %d meant"
                            % (i, len(from_text), len(values)))
        # The text: an integer digit for digit, the others as JavaScript
        # reads them.
        if meant["kind"] == "int":
            wrong = [j for j, (m, t) in enumerate(zip(values, from_text))
                     if type(t) is not int or t != m]
            seen = from_text
        else:
            wrong = [j for j, (m, t) in enumerate(zip(values, read_js))
                     if not meant_number(meant["kind"], m, t)]
            seen = read_js
        if wrong:
            problems.append("dataset %d: the text holds %s; meant %s"
                            % (i, show(seen, wrong), show(values, wrong)))
        # The chart: what JavaScript reads from the text, and the meant
        # values as doubles; the sign of zero is seen by Object.is below.
        if (not isinstance(data, list) or len(data) != len(read_js)
                or not all(same_number(a, b, signed=False) for a, b in zip(data, read_js))):
            problems.append("dataset %d: the chart's data is not what JavaScript reads "
                            "from the text" % i)
        elif len(data) == len(values):
            wrong = [j for j, (m, d) in enumerate(zip(values, data))
                     if not meant_number(meant["kind"], m, d, signed=False)]
            if wrong:
                problems.append("dataset %d: the chart holds %s; meant %s"
                                % (i, show(data, wrong), show(values, wrong)))
        negzero = [j for j, v in enumerate(values) if v == 0 and math.copysign(1, v) < 0]
        if live["negzero"] != negzero:
            problems.append("dataset %d: -0 at %r, meant at %r"
                            % (i, live["negzero"], negzero))
        gaps = [j for j, v in enumerate(values) if math.isnan(v)]
        if live["skipped"] != gaps:
            problems.append("dataset %d: skipped points %r, gaps at %r"
                            % (i, live["skipped"], gaps))

    for option in case.get("reads", []):
        compared.add(option["key"])
        in_text = text_at(exact, option["key"])
        if len(in_text) != 1 or not same_value(in_text[0], option["meant"]):
            problems.append("%s: the text holds %r, meant %r"
                            % (option["key"], in_text, option["meant"]))
        for path, want in option["live"]:
            got = chart["reads"].get(path)
            if not same_value(got, want):
                problems.append("%s: the chart's %s is %r, meant %r"
                                % (option["key"], path, got, want))
    checks.append((not problems, "%s: holds what was meant%s"
                   % (where, "" if not problems else ": " + "; ".join(problems))))

    keys = sorted(set(set_keys(exact)))
    unread = [k for k in keys
              if not any(k == c or k.startswith(c + ".") for c in compared)]
    checks.append((not unread, "%s: every key of the text is read back (%d keys)%s"
                   % (where, len(keys), "" if not unread else
                      "; not read back: " + ", ".join(unread))))

    checks.append((all(live == meant for live, meant in counts),
                   "%s: point counts %s equal the data lengths %s"
                   % (where, [c[0] for c in counts], [c[1] for c in counts])))
    base = result["baseline"]
    checks.append((base is not None and chart["pixels"] > base,
                   "%s: inks %d pixels in colour, more than the %s with its data emptied"
                   % (where, chart["pixels"], "?" if base is None else int(base))))


def check_negative(neg, major, result, checks, where):
    """Appends whether the chart failed the way neg expects of this major
    version."""
    kind, want = neg["expect"][major]
    if result["error"] is not None:
        seen = ("throws", result["error"])
    else:
        sets = result["chart"]["datasets"]
        if not sets:
            seen = ("no dataset", "")
        elif sets[0]["error"] is not None:
            seen = ("meta", sets[0]["error"])
        else:
            seen = ("points", int(sets[0]["count"]))
    ok = (seen[0] == kind
          and (seen[1] == want if kind == "points" else re.search(want, seen[1]) is not None))
    told = {"throws": "throws %s", "meta": "is made, but %s",
            "points": "is made with %s points", "no dataset": "is made with no dataset%s"}
    checks.append((ok, "%s: %s%s" % (where, told[seen[0]] % (seen[1],),
                                      "" if ok else "; meant: %s %r" % (kind, want))))


def banner_version(path):
    """The version in the banner comment of a Chart.js file, or None."""
    with open(path, "rb") as f:
        m = re.search(rb"Chart\.js v(\d+\.\d+\.\d+\S*)", f.read(400))
    return m.group(1).decode() if m else None


def not_offered():
    """NAME -> why, for the needs that tools/deps recorded as not offered."""
    out = subprocess.run([os.path.join(TOP, "tools", "not-offered")],
                         capture_output=True, text=True, check=True).stdout
    needs = {}
    for line in out.splitlines():
        name, _, why = line.partition("|")
        if name.strip():
            needs[name.strip()] = why.strip()
    return needs


def draw_with(build, texts, plan):
    """Loads the page with one Chart.js in Chromium.  Returns the page's
    report, or None and what went wrong."""
    page = (PAGE_HEAD % {"script": html.escape(build["script"])}
            + "".join(PAGE_CONFIG % {"k": k, "json": text} for k, text in enumerate(texts))
            + PAGE_TAIL % {"plan": json.dumps(plan)})
    report, _, failure = load(page, {build["script"]: build["path"]}, PAGE_SECONDS,
                              parse_int=float)
    return report, failure


def check_build(build, texts, plan, checks):
    """Draws every configuration with one Chart.js and appends the checks,
    each named after it."""
    name = "Chart.js " + (build["version"] or "from " + build["shown"])
    report, failure = draw_with(build, texts, plan)
    if report is None:
        checks.append((False, "%s: the page ran: %s" % (name, failure)))
        return
    if not report["loaded"]:
        checks.append((False, "%s: the page loaded %s" % (name, build["script"])))
        return
    major = int(report["major"])
    meant_major = int(build["version"].split(".")[0]) if build["version"] else None
    # The file's version, when known, is the page's Chart.version; only
    # Chart.js 2 has none.
    version_ok = (build["version"] is None or report["version"] == build["version"]
                  or (report["version"] is None and meant_major == 2))
    checks.append((major in KNOWN_MAJORS and major == (meant_major or major) and version_ok,
                   "%s: the page tells major version %d (Chart.version %s, Chart.getChart %s)"
                   % (name, major, report["version"] or "missing",
                      "present" if report["getChart"] else "missing")))
    checks.append((not report["injected"], "%s: no script injected through a label ran"
                   % name))
    exact = [json.loads(text) for text in texts]
    as_js = [json.loads(text, parse_int=float) for text in texts]
    results = {}
    for r in report["results"]:
        results.setdefault(r["k"], []).append(r)
    for k, case in enumerate(CASES):
        if major not in case["versions"]:
            continue
        got = results.get(k, [])
        where = "%s: %s" % (name, case["name"])
        checks.append((len(got) == 2, "%s: drawn in both contexts" % where))
        for r in got:
            check_chart(case, exact[k], as_js[k], r, checks,
                        "%s (%s)" % (where, r["context"]))
    for n, neg in enumerate(NEGATIVE):
        if major not in neg["expect"]:
            continue
        got = results.get(len(CASES) + n, [])
        where = "%s: %s" % (name, neg["name"])
        checks.append((len(got) == 2, "%s: drawn in both contexts" % where))
        for r in got:
            check_negative(neg, major, r, checks, "%s (%s)" % (where, r["context"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module_dir", nargs="?", default="src")
    ap.add_argument("--chart-js", default=os.environ.get("QUORBEL_CHART_JS", DEBIAN_CHART_JS),
                    help="Debian's Chart.js")
    args = ap.parse_args()

    checks = []
    builds = []
    if os.path.isfile(args.chart_js):
        builds.append({"path": args.chart_js, "shown": args.chart_js,
                       "script": "Chart.min.js", "version": banner_version(args.chart_js),
                       "from": "Debian's"})
    else:
        checks.append((False, "Debian's Chart.js at %s (libjs-chart.js; make deps installs it)"
                       % args.chart_js))
    pinned = os.path.join(TOP, PINNED_CHART_JS)
    if os.path.isfile(pinned):
        builds.append({"path": pinned, "shown": PINNED_CHART_JS,
                       "script": "dist/chart.umd.js", "version": PINNED_VERSION,
                       "from": "pinned"})
    elif "npm" in not_offered():
        print("skip Chart.js %s: this system does not offer npm, which fetches it (%s)"
              % (PINNED_VERSION, not_offered()["npm"]))
    else:
        checks.append((False, "Chart.js %s at %s (tools/fetch-chartjs fetches it)"
                       % (PINNED_VERSION, PINNED_CHART_JS)))

    for build in builds:
        print("Chart.js %s: %s, %s" % (build["version"] or "(no version in the file)",
                                       build["from"], build["shown"]))
    if builds:
        by_name = {case["name"]: case for case in CASES}
        items = [(case["code"], case["paths"]) for case in CASES]
        items += [(by_name[neg["of"]]["code"], neg["paths"]) for neg in NEGATIVE]
        texts = module_texts(args.module_dir,
                             ["%s\n%s\ntext = __quorbel__ (c, %s);" % (code, COLOURS,
                                                                       octave_cell(paths))
                              for code, paths in items])

        plan = [{"k": k, "versions": list(case["versions"]), "baseline": True,
                 "datasetKeys": DATASET_KEYS,
                 "reads": sorted({path for option in case.get("reads", [])
                                  for path, _ in option["live"]})}
                for k, case in enumerate(CASES)]
        plan += [{"k": len(CASES) + n, "versions": sorted(neg["expect"]), "baseline": False,
                  "datasetKeys": DATASET_KEYS, "reads": []}
                 for n, neg in enumerate(NEGATIVE)]
        for build in builds:
            check_build(build, texts, plan, checks)

    return print_checks(checks)


if __name__ == "__main__":
    sys.exit(main())
