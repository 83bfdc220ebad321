## make bench's scaling section: the module's cost per element of each
## shape below at 1e4 and 1e5 elements, and at 1e6 for the rows, and the
## largest of these over the smallest.  A writer whose time is linear in
## its text costs the same per element at every size; one that copies the
## text written so far at each vector or string costs more the longer the
## text, in proportion.  Exits with status 1 when a ratio passes 2.
##
## Every size of a shape writes the same elements in a round: the value of
## the shape's largest size whole, and cut into ten values of a tenth of
## it, or a hundred, and the round keeps every text it wrote until its
## end.  So each size reads the same elements where they lie in memory and
## writes as many bytes, through the same levels of the processor's caches.
## A row of 1e4 written again and again would stay in them, and cost a
## third of what a row of 1e5 costs per element, though the writer is
## linear; a cell of 1e4 strings made apart from the larger one can cost
## half as much again per element, for where Octave's allocator put its
## strings.
##
## The sizes are interleaved: in each of RUNS rounds (BENCH_RUNS, default
## 5), after one to warm up, every size runs once, so that the machine's
## load moves them alike, and the medians are kept.  A shape far past the
## limit is shown from its warm-up round alone.  Times are processor time,
## as in bench/bench.m.  Only the module runs here, so this section needs
## no jsonencode; it reads a ratio within one run, which holds on a loaded
## machine and under emulation alike.

addpath (canonicalize_file_name ("src"));
runs = str2double (getenv ("BENCH_RUNS"));
if (isnan (runs))
  runs = 5;
endif

## name, the expression that makes it of N elements, the largest size.
## The nested cells' elements are their 3-element rows, ten to a cell; the
## pairs, the two-element rows of the structs, the strings, the records and
## the numbers are one element each.
shapes = {
  "cell of [x y] pairs",             "mat2cell ([1:n; rand(1, n)]', ones (1, n), 2)'",                        1e5
  "struct array, field [x y]",       "struct ('xy', num2cell ([1:n; rand(1, n)]', 2)')",                       1e5
  "cells of 10 cells of 3-rows",     "mat2cell (num2cell (rand (n, 3), 2)', 1, 10 * ones (1, n / 10))",         1e5
  "cell of strings",                 "strsplit (sprintf ('label %d,', 1:n)(1:end-1), ',')",                    1e5
  "cell of strings, 1 in 100 long",  "every_100th_long (strsplit (sprintf ('label %d,', 1:n)(1:end-1), ','))", 1e5
  "struct array of records",         "struct ('id', num2cell (1:n), 'name', strsplit (sprintf ('label %d,', 1:n)(1:end-1), ','), 'value', num2cell (rand (1, n)), 'ok', num2cell (rand (1, n) > 0.5))", 1e5
  "double row",                      "rand (1, n)",                                                          1e6
  "int32 row",                       "int32 (randi ([-2^31, 2^31-1], 1, n))",                                1e6
  "logical row",                     "rand (1, n) > 0.5",                                                    1e6
};
sizes = [1e4 1e5 1e6];
limit = 2;

## The cell of strings C with every 100th a run of 5000 bytes, which the
## module appends whole, not through its block.
function c = every_100th_long (c)
  c(100:100:end) = {repmat("abcdefghij", 1, 500)};
endfunction

## The processor time of writing each value of the cell VS, every text kept
## until all are written.
function t = write_all (vs)
  texts = cell (size (vs));
  t0 = cputime ();
  for k = 1:numel (vs)
    texts{k} = __quorbel__ (vs{k});
  endfor
  t = cputime () - t0;
endfunction

function t = per_element (seconds)
  if (seconds >= 1e-6)
    t = sprintf ("%8.2f us", seconds * 1e6);
  else
    t = sprintf ("%8.1f ns", seconds * 1e9);
  endif
endfunction

printf ("scaling: the module's cost per element, %d rounds, medians\n", runs);
printf ("%-31s %11s %11s %11s %8s\n", "shape", "1e4", "1e5", "1e6", "max/min");
worst = 0;
worst_name = "";
for i = 1:rows (shapes)
  most = shapes{i,3};
  ns = sizes(sizes <= most);
  rand ("twister", 1);
  n = most;
  whole = eval (shapes{i,2});
  per = numel (whole) / most;
  vs = cell (size (ns));
  for j = 1:numel (ns)
    m = ns(j) * per;
    vs{j} = arrayfun (@(k) whole(k*m+1:(k+1)*m), 0:most/ns(j)-1, "uniformoutput", false);
  endfor
  clear whole;
  ## A shape whose warm-up round alone gives more than four times the
  ## limit is far past it, whatever the noise: its rounds, which a copy of
  ## the whole text at each element makes minutes long, are not run.
  warm = cellfun (@(vj) write_all (vj) / most, vs);
  if (max (warm) / min (warm) > 4 * limit)
    cost = warm;
    note = ", from its warm-up round";
  else
    t = zeros (numel (ns), runs);
    for r = 1:runs
      for j = 1:numel (ns)
        t(j,r) = write_all (vs{j}) / most;
      endfor
    endfor
    cost = median (t, 2)';
    note = "";
  endif
  clear vs;
  ratio = max (cost) / min (cost);
  printf ("%-31s", shapes{i,1});
  for j = 1:numel (sizes)
    if (j <= numel (ns))
      printf (" %s", per_element (cost(j)));
    else
      printf (" %11s", "-");
    endif
  endfor
  printf (" %8.2f%s%s\n", ratio, merge (ratio > limit, "  more than 2", ""), note);
  if (ratio > worst)
    worst = ratio;
    worst_name = shapes{i,1};
  endif
endfor
if (worst > limit)
  printf ("scaling: worst ratio %.2f (%s), more than %d: FAILED\n", worst, worst_name, limit);
  exit (1);
endif
printf ("scaling: worst ratio %.2f (%s), at most %d\n", worst, worst_name, limit);
