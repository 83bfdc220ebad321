# The checks of a shell suite, sourced by it: check STATUS WHAT counts and
# prints one check, passed when STATUS is 0; checks_of OUTPUT counts the
# checks that a child printed the same way ("ok   " or "FAIL " lines);
# checks_end prints the count, "N passed, N failed", and is the suite's
# exit status.  test/checks.py and test/checks.m are the same for Python
# and Octave.
passed=0
failed=0

check ()
{
  if [ "$1" -eq 0 ]; then
    passed=$((passed + 1)); echo "ok   $2"
  else
    failed=$((failed + 1)); echo "FAIL $2"
  fi
}

checks_of ()
{
  passed=$((passed + $(grep -c '^ok   ' <<<"$1")))
  failed=$((failed + $(grep -c '^FAIL ' <<<"$1")))
}

checks_end ()
{
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
