## Runs the module's own %! tests, from the folder in QUORBEL_DIR, and
## prints the count as "N passed, N failed".
dir = getenv ("QUORBEL_DIR");
addpath (canonicalize_file_name (dir));
[n, nmax] = test ("__quorbel__", "quiet", stdout);
printf ("%d passed, %d failed\n", n, nmax - n);
exit (n != nmax || nmax == 0);
