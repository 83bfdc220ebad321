# The checks of a shell suite, sourced by it: check STATUS WHAT counts and
# prints one check, passed when STATUS is 0; checks_end prints the count
# and is the suite's exit status.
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

checks_end ()
{
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
