## Runs the module's own %! tests against the module in the folder
## QUORBEL_DIR, and prints the count as "N passed, N failed".  The tests
## are read from src/__quorbel__.cc (or the file in QUORBEL_TESTS), so
## that a build made elsewhere from that source needs no copy of it.
dir = getenv ("QUORBEL_DIR");
tests = getenv ("QUORBEL_TESTS");
if (isempty (tests))
  tests = "src/__quorbel__.cc";
endif
addpath (canonicalize_file_name (dir));
[n, nmax] = test (canonicalize_file_name (tests), "quiet", stdout);
printf ("%d passed, %d failed\n", n, nmax - n);
exit (n != nmax || nmax == 0);
