"""The checks of a Python suite: check(OK, WHAT) counts and prints one
check, "ok   WHAT" or "FAIL WHAT", and returns OK; end() prints the count,
"N passed, N failed", and returns the suite's exit status, 1 when a check
failed.
test/checks.sh and test/checks.m are the same for shell and Octave."""

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print("ok   " + what, flush=True)
    else:
        failed += 1
        print("FAIL " + what, flush=True)
    return ok


def end():
    print("%d passed, %d failed" % (passed, failed), flush=True)
    return 1 if failed else 0
