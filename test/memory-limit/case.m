## One case of the memory-limit suite, in a child Octave that
## test/memory-limit/run starts, perhaps under an address-space limit:
## build the value of LIMIT_CASE (or run LIMIT_MAKE, which makes v), write
## it with LIMIT_WRITER, and print the address space just before the call
## (VmSize) and its peak so far (before), the text's length, its first and last bytes, and the peak
## address space of this process (VmPeak, which RLIMIT_AS bounds).  A call
## that stops with an error prints it, and then the text of a small call
## made after it.

function kb = status (field)
  kb = regexp (fileread ("/proc/self/status"), [field ':\s*(\d+) kB'], "tokens", "once"){1};
endfunction

addpath (canonicalize_file_name (getenv ("QUORBEL_DIR")));
if (! isempty (getenv ("LIMIT_MAKE")))
  eval (getenv ("LIMIT_MAKE"));
else
  switch (getenv ("LIMIT_CASE"))
    case "int8"
      v = zeros (1, 7e7, "int8");
    case "false"
      v = false (1, 7e7);
    case "false-long"
      v = false (1, 9e7);
    case "zeros"
      v = zeros (1, 7e7);
    case "int8-minima"
      v = repmat (intmin ("int8"), 1, 2e7);
    case "long-first"
      v = [{repmat("a", 1, 8000)}, num2cell(ones(1, 1e5))];
    case "huge-first"
      v = cell (1, 2e6);
      v{1} = repmat ("a", 1, 1e8);
    case "mega-first"
      v = [{repmat("a", 1, 1e6)}, num2cell(ones(1, 1000))];
    case "long-string"
      v = repmat ("a", 1, 1e8);
    case "short-strings"
      v = repmat ({"abcdefghijklmnopqrst"}, 1, 1.12e7);
    otherwise
      error ("unknown case %s", getenv ("LIMIT_CASE"));
  endswitch
endif

if (strcmp (getenv ("LIMIT_WRITER"), "none"))
  printf ("VmPeak %s kB\n", status ("VmPeak"));
  exit (0);
endif
writer = str2func (getenv ("LIMIT_WRITER"));
printf ("VmSize %s kB\nbefore %s kB\n", status ("VmSize"), status ("VmPeak"));
try
  t = writer (v);
catch err
  printf ("error %s\n", err.message);
  clear v;
  printf ("next %s\n", writer ({1, "a"}));
  exit (0);
end_try_catch
printf ("VmPeak %s kB\n", status ("VmPeak"));
printf ("length %d\nfirst %s\nlast %s\n", numel (t), t(1:min (12, end)),
        t(max (1, end - 11):end));
