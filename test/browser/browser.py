#!/usr/bin/env python3
"""Proves in headless Chromium that the module's text is safe in a page.

Hostile strings, as values and as the keys of a scalar struct and of a
struct array, and a chart configuration with forced paths are written as
JSON, embedded in one page twice, as a JavaScript literal
(<script>var data = ...;</script>) and as <script type="application/json">
read back with JSON.parse, and the page is loaded in Chromium.  It passes
when every string and key comes back exactly (against expectations
computed here with Python, not by the module), no injected script ran, the
page holds only the scripts it was written with, and the chart in the
browser equals what Python decodes.

The text is safe in a script element only.  The page also puts the
module's text where it is not safe, in an attribute and in HTML text, and
checks that the browser shows the known faults there: a quote in the text
closes the attribute and adds one of its own, and entities such as &amp;
are decoded.  Those checks pass when the fault is seen, and are reported
as "expected unsafe".

The JSON block is the form to use.  A JavaScript literal is the same value
but for a key named __proto__: in an object literal that key sets the
object's prototype, where JSON.parse makes it an own key.  The page reads
struct ('__proto__', struct ('polluted', 1), 'a', 1) both ways and checks
both: through JSON.parse, the keys __proto__ and a; as a literal, the key
a alone, with polluted read through the prototype ("expected unsafe").

Usage: browser.py MODULE_DIR        the module's text
       browser.py --broken          a writer that escapes only what JSON
                                    needs (no "<", no separators), which
                                    must fail: the check of the check
       browser.py --renamed-proto   the key __proto__ written as
                                    __proto_, which both __proto__ checks
                                    must fail on: the check of those
"""

import argparse
import base64
import json
import os
import re
import sys

from page import load, module_texts, octave_string, print_checks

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


# Written where the text is not safe: in an attribute, a quote of the
# text's own ends the attribute; in an attribute and in HTML text,
# entities are decoded.
ATTRIBUTE_ATTACK = "' id='x' data-injected='1"
ENTITIES = "Tom &amp; Jerry &lt;b&gt;"
ENTITIES_DECODED = "Tom & Jerry <b>"


# A key that an object literal takes for the prototype.
PROTO = "struct ('__proto__', struct ('polluted', 1), 'a', 1)"


def module_json(module_dir, strings, others):
    """The JSON text of {strings: {...}, keys: {...}, key_array: [...],
    chart: ...}, from the module, where keys is a scalar struct whose
    field STRINGS{i} holds i and key_array two copies of it; then the
    text of PROTO, and the JSON text of each string of OTHERS."""
    value = (CHART_SCRIPT
             + "value.strings = {%s};\n" % ", ".join(octave_string(s) for s in strings)
             + "value.keys = struct ();\n"
             + "for i = 1:numel (value.strings)\n"
             + "  value.keys.(value.strings{i}) = i;\n"
             + "endfor\n"
             + "value.key_array = repmat (value.keys, 1, 2);\n"
             + "value.chart = chart;\n"
             + "text = __quorbel__ (value, strcat ('chart.', paths));\n")
    return module_texts(module_dir, [value, "text = __quorbel__ (%s);" % PROTO]
                        + ["text = __quorbel__ (%s);" % octave_string(s) for s in others])


def broken_json(text):
    """The same value re-written by an escaper that knows only JSON's own
    rules: "<" and the separators stay raw."""
    return json.dumps(json.loads(text), ensure_ascii=False, separators=(",", ":"))


PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>quorbel browser test</title></head>
<body>
<pre id="report"></pre>
<div id="attribute" data-c='%(attribute)s'></div>
<div id="entities" data-c='%(entities)s'>%(entities)s</div>
<script>var data = %(json)s;</script>
<script type="application/json" id="payload">%(json)s</script>
<script>var proto = %(proto)s;</script>
<script type="application/json" id="proto">%(proto)s</script>
<script>
(function () {
  function fromBase64 (b) {
    var bytes = Uint8Array.from (atob (b), function (c) { return c.charCodeAt (0); });
    return JSON.parse (new TextDecoder ().decode (bytes));
  }
  var expected = fromBase64 ("%(expected)s");
  var report = { literal: [], parsed: [], injected: null, scripts: 0,
                 literal_chart: null, parsed_chart: null, errors: [],
                 literal_keys: [], parsed_keys: [], literal_key_array: [], parsed_key_array: [],
                 literal_key_count: [], parsed_key_count: [],
                 attribute_names: [], attribute_value: null,
                 entities_attribute: null, entities_text: null,
                 proto_literal: null, proto_parsed: null };
  // True when OBJ is an object whose own field NAME holds VALUE.
  function holds (obj, name, value) {
    return obj !== null && typeof obj === "object"
           && Object.prototype.hasOwnProperty.call (obj, name) && obj[name] === value;
  }
  function keyCounts (value) {
    if (value === null || typeof value !== "object")
      return [];
    return [Object.keys (value.keys).length,
            Object.keys (value.key_array[0]).length, Object.keys (value.key_array[1]).length];
  }
  var fromPayload = null;
  try {
    fromPayload = JSON.parse (document.getElementById ("payload").textContent);
  } catch (e) {
    report.errors.push ("payload: " + e);
  }
  var literal = (typeof data !== "undefined") ? data : null;
  for (var i = 0; i < expected.length; i++) {
    report.literal.push (literal !== null && literal.strings[i] === expected[i]);
    report.parsed.push (fromPayload !== null && fromPayload.strings[i] === expected[i]);
    report.literal_keys.push (literal !== null && holds (literal.keys, expected[i], i + 1));
    report.parsed_keys.push (fromPayload !== null && holds (fromPayload.keys, expected[i], i + 1));
    report.literal_key_array.push (literal !== null && holds (literal.key_array[0], expected[i], i + 1)
                                   && holds (literal.key_array[1], expected[i], i + 1));
    report.parsed_key_array.push (fromPayload !== null
                                  && holds (fromPayload.key_array[0], expected[i], i + 1)
                                  && holds (fromPayload.key_array[1], expected[i], i + 1));
  }
  report.literal_key_count = keyCounts (literal);
  report.parsed_key_count = keyCounts (fromPayload);
  var attribute = document.getElementById ("attribute");
  for (var k = 0; k < attribute.attributes.length; k++)
    report.attribute_names.push (attribute.attributes[k].name);
  report.attribute_value = attribute.getAttribute ("data-c");
  var entities = document.getElementById ("entities");
  report.entities_attribute = entities.getAttribute ("data-c");
  report.entities_text = entities.textContent;
  if (typeof data !== "undefined")
    report.literal_chart = JSON.stringify (data.chart);
  if (fromPayload !== null)
    report.parsed_chart = JSON.stringify (fromPayload.chart);
  // The value with the key __proto__: its own keys, whether __proto__ is
  // one of them and what it holds, and the polluted that its prototype
  // chain gives.
  function protoSeen (v) {
    var own = Object.prototype.hasOwnProperty.call (v, "__proto__");
    return { keys: Object.keys (v), own_proto: own,
             own_polluted: own ? v["__proto__"].polluted : null,
             polluted: v.polluted === undefined ? null : v.polluted,
             prototype_is_object: Object.getPrototypeOf (v) === Object.prototype };
  }
  try {
    report.proto_literal = protoSeen (proto);
    report.proto_parsed = protoSeen (JSON.parse (document.getElementById ("proto").textContent));
  } catch (e) {
    report.errors.push ("proto: " + e);
  }
  report.injected = (typeof window.injected === "undefined") ? null : String (window.injected);
  report.scripts = document.getElementsByTagName ("script").length;
  document.getElementById ("report").textContent = JSON.stringify (report);
})();
</script>
</body></html>
"""
SCRIPTS_WRITTEN = 5


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module_dir", nargs="?")
    ap.add_argument("--broken", action="store_true")
    ap.add_argument("--renamed-proto", action="store_true")
    args = ap.parse_args()

    text, proto_text, attribute_text, entities_text = module_json(
        args.module_dir or "src", HOSTILE, [ATTRIBUTE_ATTACK, ENTITIES])
    if args.broken:
        text = broken_json(text)
    if args.renamed_proto:
        proto_text = proto_text.replace('"__proto__"', '"__proto_"')
    expected_chart = json.loads(text)["chart"]

    page = PAGE % {"json": text, "proto": proto_text, "attribute": attribute_text,
                   "entities": entities_text,
                   "expected": base64.b64encode(json.dumps(HOSTILE).encode()).decode()}
    report, dom, failure = load(page)

    checks = []
    if report is None:
        checks.append((False, "the page ran its checker: %s" % failure))
    else:
        for i, s in enumerate(HOSTILE):
            checks.append((report["literal"][i] is True if i < len(report["literal"]) else False,
                           f"string {i} exact as a JavaScript literal: {s[:30]!r}"))
            checks.append((report["parsed"][i] is True if i < len(report["parsed"]) else False,
                           f"string {i} exact through JSON.parse: {s[:30]!r}"))
            for context in ("literal", "parsed"):
                how = "as a JavaScript literal" if context == "literal" else "through JSON.parse"
                for kind, what in (("keys", "a scalar struct"), ("key_array", "a struct array")):
                    seen = report[f"{context}_{kind}"]
                    checks.append((seen[i] is True if i < len(seen) else False,
                                   f"string {i} exact as a key of {what} {how}: {s[:30]!r}"))
        for context in ("literal", "parsed"):
            counts = report[context + "_key_count"]
            checks.append((counts == [len(HOSTILE)] * 3,
                           f"the structs have {len(HOSTILE)} keys and no others ({context}: {counts})"))
        checks.append((report["injected"] is None,
                       f"no injected script ran (window.injected = {report['injected']!r})"))
        checks.append((report["scripts"] == SCRIPTS_WRITTEN,
                       f"the page holds the {SCRIPTS_WRITTEN} scripts it was written with "
                       f"(browser counts {report['scripts']})"))
        for context in ("literal", "parsed"):
            seen = report[context + "_chart"]
            checks.append((seen is not None and json.loads(seen) == expected_chart,
                           f"chart equals Python's decode ({context})"))
        # Where the text is not safe, the faults the README describes.
        names = report["attribute_names"]
        checks.append(("data-injected" in names,
                       "expected unsafe: in an attribute data-c='...', the text "
                       f"{ATTRIBUTE_ATTACK!r} adds an attribute of its own (attributes {names})"))
        for where, place in (("attribute", "an attribute"), ("text", "HTML text")):
            seen = report["entities_" + where]
            decoded = None
            try:
                decoded = json.loads(seen) if seen is not None else None
            except ValueError:
                pass
            checks.append((decoded == ENTITIES_DECODED,
                           f"expected unsafe: in {place}, {ENTITIES!r} comes back "
                           f"decoded, as {decoded!r}"))
        # The key __proto__: an own key through JSON.parse, the prototype
        # in a literal.
        parsed, literal = report["proto_parsed"], report["proto_literal"]
        checks.append((parsed is not None and parsed["keys"] == ["__proto__", "a"]
                       and parsed["own_proto"] and parsed["own_polluted"] == 1
                       and parsed["polluted"] is None and parsed["prototype_is_object"],
                       f"{PROTO} through JSON.parse: the own keys __proto__ and a, the "
                       f"prototype untouched ({parsed})"))
        checks.append((literal is not None and literal["keys"] == ["a"]
                       and not literal["own_proto"] and literal["polluted"] == 1
                       and not literal["prototype_is_object"],
                       f"expected unsafe: {PROTO} as a JavaScript literal: the own key a "
                       f"alone, polluted read through the prototype ({literal})"))
    dumped = len(re.findall(r"<script\b", dom, re.I))
    checks.append((dumped == SCRIPTS_WRITTEN,
                   f"the dumped page has {SCRIPTS_WRITTEN} script elements (has {dumped})"))

    return print_checks(checks)


if __name__ == "__main__":
    sys.exit(main())
