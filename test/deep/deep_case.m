## One deep-nesting case, in a process of its own so that a crash fails the
## case instead of ending the suite.  DEEP_CASE names the case, DEEP_DEPTH
## the depth; with DEEP_BUILD_ONLY set, the value is only built and freed
## (the control: does Octave itself survive that depth?).  Prints PASS or
## FAIL and a reason; with DEEP_PEAK set, also the peak resident memory of
## this process after the call, from VmHWM in /proc/self/status.

addpath (canonicalize_file_name (getenv ("QUORBEL_DIR")));
name = getenv ("DEEP_CASE");
n = str2double (getenv ("DEEP_DEPTH"));
build_only = ! isempty (getenv ("DEEP_BUILD_ONLY"));

paths = {};
prefix = cell (1, n);
suffix = cell (1, n);
switch (name)
  case "cells"
    ## {{{...{}...}}}: n cells around an empty one.
    v = {};
    for k = 1:n
      v = {v};
    endfor
    want = [repmat("[", 1, n + 1), repmat("]", 1, n + 1)];

  case {"structs", "structs-paths"}
    ## s.a.a.....a = 'x', n levels.
    v = "x";
    for k = 1:n
      u = struct ();
      u.a = v;
      v = u;
    endfor
    clear u;
    forced = false (1, n);
    leaf = '"x"';
    if (strcmp (name, "structs-paths"))
      ## The struct at path a.a.a and the leaf are forced; a path that
      ## names nothing and one one level too deep have no effect.
      full = strjoin (repmat ({"a"}, 1, n), ".");
      paths = {"a.a.a", full, [full ".a"], "b"};
      forced(4) = true;
      leaf = '["x"]';
    endif
    for k = 1:n
      prefix{k} = [repmat("[", 1, forced(k)), '{"a":'];
      suffix{k} = ["}", repmat("]", 1, forced(k))];
    endfor
    want = [prefix{:}, leaf, suffix{end:-1:1}];

  case "alternating"
    ## Structs with fields b and n, each b a cell holding the next struct;
    ## the leaf is 'x' in a cell.  The n of the first and third struct
    ## inside a cell are forced; the leaf's path is given too, but a cell
    ## element is never forced.
    v = "x";
    m = n / 2;
    for k = 1:n
      if (mod (k, 2))
        v = {v};
      else
        u = struct ();
        u.b = v;
        u.n = k;
        v = u;
      endif
    endfor
    clear u;
    paths = {"b.n", "b.b.b.n", strjoin(repmat ({"b"}, 1, m), ".")};
    for k = n:-1:1
      i = n - k + 1;
      if (mod (k, 2))
        prefix{i} = "[";
        suffix{i} = "]";
      else
        depth = (n - k) / 2;
        prefix{i} = '{"b":';
        if (depth == 1 || depth == 3)
          suffix{i} = sprintf (',"n":[%d]}', k);
        else
          suffix{i} = sprintf (',"n":%d}', k);
        endif
      endif
    endfor
    want = [prefix{:}, '"x"', suffix{end:-1:1}];

  case "error-deep"
    ## A function handle at the bottom of n cells: its message, and then
    ## the next call is exact.
    v = {@sin};
    for k = 1:n
      v = {v};
    endfor
    want = "__quorbel__: values of class 'function_handle' cannot be written to JSON.";

  otherwise
    printf ("FAIL unknown case %s\n", name);
    exit (1);
endswitch

if (build_only)
  clear v;
  printf ("PASS built and freed %s at depth %d\n", name, n);
  exit (0);
endif

if (strcmp (name, "error-deep"))
  try
    __quorbel__ (v, {"a"});
    printf ("FAIL no error\n");
    exit (1);
  catch err
    if (! strcmp (err.message, want))
      printf ("FAIL message: %s\n", err.message);
      exit (1);
    endif
  end_try_catch
  if (! strcmp (__quorbel__ ({1, "a"}), '[1,"a"]'))
    printf ("FAIL the call after the error\n");
    exit (1);
  endif
  clear v;
  printf ("PASS %s at depth %d\n", name, n);
  exit (0);
endif

got = __quorbel__ (v, paths);
clear v;
if (! isempty (getenv ("DEEP_PEAK")))
  kb = regexp (fileread ("/proc/self/status"), 'VmHWM:\s*(\d+) kB', "tokens", "once");
  printf ("peak resident memory %s kB\n", [kb{:}]);
endif
if (strcmp (got, want))
  printf ("PASS %s at depth %d: %d bytes exact\n", name, n, numel (got));
  exit (0);
endif
k = find (got(1:min (end, numel (want))) != want(1:min (end, numel (got))), 1);
printf ("FAIL %s at depth %d: %d bytes, expected %d, first difference at %d\n",
        name, n, numel (got), numel (want), k);
exit (1);
