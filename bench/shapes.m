## -*- texinfo -*-
## The shapes of make bench: for each, its name, the Octave expression
## that makes it (with rand seeded anew before each), its forced paths and
## its kind: "container" (structs and cells, whose goal is their floor),
## "bulk" (one long vector or string, whose goal is the module before),
## "small" (a small configuration, written CALLS times), or "deep" (the
## forced-path shapes, compared with each other).

function s = shapes ()
  s = {
    ## name                          expression                                                          paths                          kind
    "cell of 1e5 doubles",           "num2cell (rand (1, 1e5))",                                          {},                            "container"
    "struct array 1e5x1, 3 fields",  "struct ('x', num2cell ((1:1e5)'), 'label', 'abc', 'ok', true)",    {},                            "container"
    "struct array 1e4x1, 20 fields", "cell2struct (num2cell (randi ([0 999], 1e4, 20)), arrayfun (@(k) sprintf ('field%02d', k), 1:20, 'uniformoutput', false), 2)", {}, "container"
    "cells nested 3 deep, 1e5 ints", "arrayfun (@(a) arrayfun (@(b) num2cell (randi ([0 999], 1, 10)), 1:10, 'uniformoutput', false), 1:1e3, 'uniformoutput', false)", {}, "container"
    "small config, 1e4 calls",       "struct ('type', 'line', 'data', struct ('labels', {{'Mon', 'Tue', 'Wed', 'Thu', 'Fri'}}, 'datasets', struct ('label', {'visits', 'orders'}, 'data', {[12 19 3 5 2], [2 3 20 5 1]}, 'borderColor', {'#36a2eb', '#ff6384'}, 'fill', false)), 'options', struct ('responsive', true, 'plugins', struct ('title', struct ('display', true, 'text', 'Visits </script>')), 'scales', struct ('y', struct ('beginAtZero', true))))", {"data.datasets.data"}, "small"
    "double row 1e6",                "rand (1, 1e6)",                                                     {},                            "bulk"
    "int32 row 1e6",                 "int32 (randi ([-2^31, 2^31-1], 1, 1e6))",                           {},                            "bulk"
    "logical row 1e6",               "rand (1, 1e6) > 0.5",                                               {},                            "bulk"
    "string 1e6, no escapes",        "repmat ('abcdefghij', 1, 1e5)",                                     {},                            "bulk"
    "string 1e6, every 10th a <",    "repmat ('abcdefghi<', 1, 1e5)",                                     {},                            "bulk"
    "chart, 10 datasets of 1e4",     "struct ('type', 'line', 'data', struct ('datasets', struct ('label', arrayfun (@(k) sprintf ('series %d', k), 1:10, 'uniformoutput', false), 'data', arrayfun (@(k) rand (1, 1e4) * 100, 1:10, 'uniformoutput', false))))", {}, "bulk"
  };
endfunction
