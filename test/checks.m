## The checks of an Octave suite: checks (OK, WHAT) counts and prints one
## check, "ok   WHAT" or "FAIL WHAT", and returns OK; checks () prints the
## count, "N passed, N failed", and exits Octave, with 1 when a check
## failed.  A suite adds test/ to its path for it.  test/checks.sh and
## test/checks.py are the same for shell and Python.

function ok = checks (ok, what)
  persistent passed = 0;
  persistent failed = 0;
  if (nargin == 0)
    printf ("%d passed, %d failed\n", passed, failed);
    exit (failed != 0);
  endif
  ok = logical (ok);
  if (ok)
    passed++;
    printf ("ok   %s\n", what);
  else
    failed++;
    printf ("FAIL %s\n", what);
  endif
endfunction
