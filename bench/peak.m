## Writes 1e6 random doubles with the function named in QUORBEL_WRITER (or
## only makes them, when it is empty), then prints the peak resident memory
## of this process, from VmHWM in /proc/self/status.
addpath (canonicalize_file_name ("src"));
rand ("twister", 1);
x = rand (1, 1e6);
writer = getenv ("QUORBEL_WRITER");
if (! isempty (writer))
  f = str2func (writer);
  j = f (x);
  printf ("%d bytes\n", numel (j));
endif
kb = regexp (fileread ("/proc/self/status"), 'VmHWM:\s*(\d+) kB', "tokens", "once");
printf ("peak resident memory %s kB\n", [kb{:}]);
