## make bench: __quorbel__ beside Octave's jsonencode and the floor
## (bench/floor.cc), on each shape of bench/shapes.m, interleaved in one
## process: in each of RUNS rounds every writer runs once on the shape, and
## the medians are kept.  Times are the process's processor time (user and
## system, page faults included), which the other work of a shared machine
## disturbs less than the time on the clock.  The floor is the access floor's time plus the
## write floor's.  With QUORBEL_BASELINE set to a folder that holds
## __quorbel_baseline__.oct (another commit's module, which bench/run
## builds), that module runs in the same rounds, and its column and the
## module's time over it are printed too.  Octave 6 has no jsonencode: there
## its place in the rounds is an empty function, and its columns are left
## out.  Not a test: times depend on the
## machine and on what else runs on it; only the ratios of one run mean
## anything.

addpath (canonicalize_file_name ("src"));
addpath (canonicalize_file_name ("bench"));
addpath (canonicalize_file_name ("build/bench"));
baseline = getenv ("QUORBEL_BASELINE");
if (! isempty (baseline))
  addpath (canonicalize_file_name (baseline));
endif
autoload ("__floor_access__", canonicalize_file_name ("build/bench/__floor__.oct"));
autoload ("__floor_empty__", canonicalize_file_name ("build/bench/__floor__.oct"));
json = exist ("jsonencode") != 0;
runs = str2double (getenv ("BENCH_RUNS"));
if (isnan (runs))
  runs = 11;
endif

## The medians of each function of FS, run in turn in each of RUNS rounds,
## after one warm-up round.  A function whose OWN flag is set returns its
## own time, which is kept in place of the time of its call.
function m = interleave (fs, own, runs)
  t = zeros (numel (fs), runs);
  for r = 0:runs
    for k = 1:numel (fs)
      if (own(k))
        e = fs{k} ();
      else
        t0 = cputime ();
        fs{k} ();
        e = cputime () - t0;
      endif
      if (r > 0)
        t(k,r) = e;
      endif
    endfor
  endfor
  m = median (t, 2);
endfunction

function s = write_floor (v, p, calls)
  s = __floor__ ("write", v, p, calls);
endfunction

function loop_module (v, p, calls)
  for k = 1:calls
    __quorbel__ (v, p);
  endfor
endfunction

function loop_baseline (v, p, calls)
  for k = 1:calls
    __quorbel_baseline__ (v, p);
  endfor
endfunction

function loop_jsonencode (v, calls)
  for k = 1:calls
    jsonencode (v);
  endfor
endfunction

function loop_access (v, p, calls)
  for k = 1:calls
    __floor_access__ (v, p);
  endfor
endfunction

function loop_empty (v, p, calls)
  for k = 1:calls
    __floor_empty__ (v, p);
  endfor
endfunction

function t = shown (seconds)
  if (seconds >= 1e-3)
    t = sprintf ("%8.2f ms", seconds * 1e3);
  else
    t = sprintf ("%8.2f us", seconds * 1e6);
  endif
endfunction

printf ("%d rounds, medians\n", runs);
printf ("%-31s %11s", "shape", "__quorbel__");
if (json)
  printf (" %11s", "jsonencode");
endif
printf (" %11s %8s", "floor", "mod/fl");
if (json)
  printf (" %8s", "json/mod");
endif
if (! isempty (baseline))
  printf (" %11s %8s", "baseline", "mod/base");
endif
printf ("\n");

s = shapes ();
for i = 1:rows (s)
  rand ("twister", 1);
  v = eval (s{i,2});
  p = s{i,3};
  kind = s{i,4};
  [~, text] = __floor__ ("write", v, p, 1);
  if (! strcmp (text, __quorbel__ (v, p)))
    error ("bench: the floor's text of %s is not the module's", s{i,1});
  endif

  if (strcmp (kind, "small"))
    ## The module's own work: the time of a call less that of an empty one.
    calls = 1e4;
    fs = {@() loop_module(v, p, calls), merge(json, @() loop_jsonencode(v, calls), @() 0), ...
          @() loop_access(v, p, calls), @() write_floor(v, p, calls), ...
          @() loop_empty(v, p, calls)};
    if (! isempty (baseline))
      fs{end+1} = @() loop_baseline (v, p, calls);
    endif
    m = interleave (fs, [false false false true false false], runs) / calls;
    empty = m(5);
    tq = m(1) - empty;
    tj = m(2) - empty;
    tf = m(3) - empty + m(4);
    if (! isempty (baseline))
      tb = m(6) - empty;
    endif
  else
    fs = {@() __quorbel__(v, p), merge(json, @() jsonencode(v), @() 0), ...
          @() __floor_access__(v, p), @() write_floor(v, p, 1)};
    if (! isempty (baseline))
      fs{end+1} = @() __quorbel_baseline__ (v, p);
    endif
    m = interleave (fs, [false false false true false], runs);
    tq = m(1);
    tj = m(2);
    tf = m(3) + m(4);
    if (! isempty (baseline))
      tb = m(5);
    endif
  endif
  printf ("%-31s %s", s{i,1}, shown (tq));
  if (json)
    printf (" %s", shown (tj));
  endif
  printf (" %s %8.2f", shown (tf), tq / tf);
  if (json)
    printf (" %8.2f", tj / tq);
  endif
  if (! isempty (baseline))
    printf (" %s %8.2f", shown (tb), tq / tb);
  endif
  printf ("\n");
  if (strcmp (kind, "small"))
    printf ("%-31s %s  (the empty call, taken away above)\n", "", shown (empty));
  endif
endfor

## Forced paths that reach deep: linear in the depth.
[deep, deep_path] = nested (1e5);
[shallow, shallow_path] = nested (2.5e4);
m = interleave ({@() __quorbel__(deep, {deep_path}), @() __quorbel__(deep), ...
                 @() __quorbel__(shallow, {shallow_path})}, false (1, 3), runs);
printf ("\nstruct nested 1e5 deep: %s with its forced path, %s without: %.2f (at most 2)\n",
        shown (m(1)), shown (m(2)), m(1) / m(2));
printf ("with its forced path, 1e5 deep over 2.5e4 deep: %.2f (at most 5; linear is 4)\n",
        m(1) / m(3));
