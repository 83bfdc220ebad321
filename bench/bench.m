## Benchmark: __quorbel__ against Octave's jsonencode on the same values,
## interleaved in one process.  Prints, for each workload, the median of
## RUNS runs of each and the speed-up.  Not a test: times depend on the
## machine and on what else runs on it.

addpath (canonicalize_file_name ("src"));
runs = 7;
rand ("twister", 1);

function t = time_once (f)
  tic;
  f ();
  t = toc;
endfunction

## Median times of F and G, run alternately.
function [tf, tg] = interleave (f, g, runs)
  tf = zeros (1, runs);
  tg = zeros (1, runs);
  f (); g ();                      # warm up
  for r = 1:runs
    tf(r) = time_once (f);
    tg(r) = time_once (g);
  endfor
  tf = median (tf);
  tg = median (tg);
endfunction

function s = records (n)
  names = arrayfun (@(k) sprintf ("item <%d>", k), 1:n, "uniformoutput", false);
  s = struct ("name", names, "value", num2cell (rand (1, n)),
              "ok", num2cell (rand (1, n) > 0.5), "tags", {{"red", "blue"}});
endfunction

function c = chart ()
  c.type = "line";
  c.data.labels = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
  c.data.datasets = struct ("label", {"sales", "costs"},
                            "data", {[12 19 3 5 2 3], [2 3 20 5 1 4]},
                            "fill", false);
  c.options.responsive = true;
  c.options.plugins.title.text = "Sales </script>";
  c.options.scales.y.beginAtZero = true;
endfunction

function loop_q (c, calls)
  for k = 1:calls
    __quorbel__ (c, {"data.datasets.data"});
  endfor
endfunction

function loop_j (c, calls)
  for k = 1:calls
    jsonencode (c);
  endfor
endfunction

function loop_empty (calls)
  for k = 1:calls
    numel (k);
  endfor
endfunction

text = repmat ([repmat("abcdefghij", 1, 99) "<<<<<<<<<<"], 1, 9000);
strings = arrayfun (@(k) sprintf ("a<%d>", k), 1:1e5, "uniformoutput", false);

workloads = {
  "1e6 uniform random doubles",    rand(1, 1e6)
  "1e6 one-decimal doubles",       round(rand(1, 1e6) * 1000) / 10
  "1e6 int32",                     int32(floor((rand(1, 1e6) - 0.5) * 2^31))
  "cell of 1e5 short strings",     strings
  "1e5-element struct array",      records(1e5)
  sprintf("%.1f MB of text", numel(text) / 1e6), text
};

printf ("%-30s %13s %13s %9s\n", "workload", "__quorbel__", "jsonencode", "speed-up");
for i = 1:rows (workloads)
  v = workloads{i,2};
  [tq, tj] = interleave (@() __quorbel__ (v), @() jsonencode (v), runs);
  printf ("%-30s %10.2f ms %10.2f ms %8.1fx\n", workloads{i,1}, tq * 1e3, tj * 1e3, tj / tq);
endfor

c = chart ();
calls = 2000;
[tq, tj] = interleave (@() loop_q (c, calls), @() loop_j (c, calls), runs);
printf ("%-30s %10.2f us %10.2f us %8.1fx\n", "2000 small chart configs",
        tq / calls * 1e6, tj / calls * 1e6, tj / tq);
[te, ~] = interleave (@() loop_empty (calls), @() 0, runs);
printf ("%-30s %10.2f us   (a loop iteration calling a built-in)\n", "", te / calls * 1e6);

printf ("\nper-element time at 1e4, 1e5 and 1e6 elements\n");
printf ("%-26s %10s %10s %10s\n", "", "1e4", "1e5", "1e6");
for kind = {"doubles", "struct array"}
  ns = [1e4 1e5 1e6];
  per = zeros (2, numel (ns));
  for k = 1:numel (ns)
    if (strcmp (kind{1}, "doubles"))
      v = rand (1, ns(k));
    else
      v = records (ns(k));
    endif
    [tq, tj] = interleave (@() __quorbel__ (v), @() jsonencode (v), 5);
    per(:,k) = [tq; tj] / ns(k) * 1e9;
  endfor
  printf ("%-26s %7.1f ns %7.1f ns %7.1f ns   max/min %.2f\n",
          [kind{1} ", __quorbel__"], per(1,:), max (per(1,:)) / min (per(1,:)));
  printf ("%-26s %7.1f ns %7.1f ns %7.1f ns   max/min %.2f\n",
          [kind{1} ", jsonencode"], per(2,:), max (per(2,:)) / min (per(2,:)));
endfor
