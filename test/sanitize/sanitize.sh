# The sanitize builds' instances, sourced by test/run: a suite's command
# against a module built under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the self-test of that check.
#
#   sanitized NAME COMMAND...   runs the command with the check below;
#                               NAME keeps its reports apart
#   sanitize_selftest           the check fails on the faulty oct-file
#
# Octave itself is not instrumented, so every Octave process runs through
# test/sanitize/bin/octave-cli, which preloads gcc's own libasan, and so
# does the reference program.  A sanitizer report is recognised by its
# text, by the sanitizers' own exit codes (not 1, which an ordinary Octave
# error gives too) and by the log files ASan writes into
# build/sanitize/reports: any one of them, from any process of the suite,
# fails it, whatever the suite's own count says.  The suite's count is
# printed again with that check added.  Each runs in a subshell of its
# own, so that the runtime's settings reach nothing else.

sanitize_dir=build/sanitize

# Exit codes of the sanitizers that no Octave run gives by itself.
sanitize_asan_exit=86
sanitize_ubsan_exit=87

# The runtime's settings, for the processes started from here on.
sanitize_setup ()
{
  export SANITIZE_ASAN_EXIT=$sanitize_asan_exit SANITIZE_UBSAN_EXIT=$sanitize_ubsan_exit
  export SANITIZE_PATTERN='ERROR: AddressSanitizer|runtime error:'
  export UBSAN_OPTIONS=print_stacktrace=1:exitcode=$sanitize_ubsan_exit
  SANITIZE_RUNTIME=$(g++ -print-file-name=libasan.so)
  export SANITIZE_RUNTIME
  [ -e "$SANITIZE_RUNTIME" ] || return 1
  SANITIZE_OCTAVE=${SANITIZE_OCTAVE:-$(command -v octave-cli)}
  export SANITIZE_OCTAVE
  export PATH=$PWD/test/sanitize/bin:$PATH
  export OCTAVE="octave-cli --norc --quiet --no-history"
  # The suites that call the module most run smaller here; the reference
  # program takes the runtime as Octave does.
  export NUMBERS_COUNT=${NUMBERS_COUNT:-100000} DEEP_EXACT_ONLY=1
  export REFERENCE_PRELOAD=$SANITIZE_RUNTIME
}

# Reports of the processes started from here on go to folder $1, which is
# emptied first.  Octave's own allocations make LeakSanitizer fail every
# run: leaks are the valgrind suite's.
report_to ()
{
  rm -rf "$1"
  mkdir -p "$1"
  export SANITIZE_REPORTS=$PWD/$1
  export ASAN_OPTIONS=detect_leaks=0:exitcode=$sanitize_asan_exit:log_path=$PWD/$1/asan
}

# The report files in folder $1.
reports_in ()
{
  find "$1" -type f \( -name 'asan.*' -o -name 'report.*' \) | sort
}

# Runs the command, passes on its output, and ends on its count with the
# check for sanitizer reports added.
sanitized ()
(
  name=$1
  shift
  . test/checks.sh
  sanitize_setup || { check 1 "g++ has its AddressSanitizer runtime, libasan.so"; checks_end; exit; }
  reports=$sanitize_dir/reports/$name out=$sanitize_dir/reports/$name.out
  report_to "$reports"
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  read -r passed failed <<<"$(test/count "$out")"
  files=$(reports_in "$reports")
  if [ -z "$files" ] && ! grep -qE "$SANITIZE_PATTERN" "$out"; then
    check 0 "no sanitizer report"
  else
    check 1 "sanitizer reports:"
    grep -E "$SANITIZE_PATTERN" "$out" | head -n 5 | sed 's/^/     /'
    for f in $files; do
      echo "     --- $f"
      head -n 30 "$f" | sed 's/^/     /'
    done
  fi
  checks_end && [ "$rc" -eq 0 ]
)

# Each fault of faulty.oct: its name, an operand in range and its result,
# an operand out of range, the exit code and the text of its report.
sanitize_faults=(
  "heap   7  1          8  $sanitize_asan_exit  ERROR: AddressSanitizer: heap-buffer-overflow"
  "signed 1  2147483647 2  $sanitize_ubsan_exit runtime error: signed integer overflow"
  "shift  31 2147483648 32 $sanitize_ubsan_exit runtime error: shift exponent 32 is too large"
  "cast   2147483647 2147483647 2147483648 $sanitize_ubsan_exit runtime error: 2.14748e+09 is outside the range"
)

faulty_call ()
{
  $OCTAVE --eval "addpath ('$sanitize_dir'); printf ('%d\n', faulty ('$1', $2));"
}

# A suite that hides a faulty child and claims to pass, for the self-test.
planted ()
{
  (faulty_call "$1" "$2" >/dev/null 2>&1)
  . test/checks.sh
  check 0 "planted"
  checks_end
}

sanitize_selftest ()
(
  . test/checks.sh
  sanitize_setup || { check 1 "g++ has its AddressSanitizer runtime, libasan.so"; checks_end; exit; }
  for f in "${sanitize_faults[@]}"; do
    read -r kind sound result bad code text <<<"$f"

    # In range: the right result and no report, so that a report below
    # comes from the fault and not from loading the file.
    report_to "$sanitize_dir/reports/selftest/$kind-sound"
    out=$(faulty_call "$kind" "$sound" 2>&1)
    rc=$?
    if [ $rc -eq 0 ] && [ "$out" = "$result" ] \
       && [ -z "$(reports_in "$SANITIZE_REPORTS")" ]; then
      check 0 "$kind with $sound: $result and no report"
    else
      check 1 "$kind with $sound (exit $rc): $out"
    fi

    # Out of range: the sanitizer's exit code and its report, naming the
    # fault and the line in faulty.cc.
    report_to "$sanitize_dir/reports/selftest/$kind-fault"
    out=$(faulty_call "$kind" "$bad" 2>&1)
    rc=$?
    files=$(reports_in "$SANITIZE_REPORTS")
    if [ $rc -eq "$code" ] && [ -n "$files" ] \
       && grep -l "$text" $files | xargs -r grep -l 'faulty\.cc' | grep -q .; then
      check 0 "$kind with $bad: exit $rc, $(grep -h -o -m1 "$text[^(]*" $files | head -n 1 | sed "s/ on address.*//")"
    else
      check 1 "$kind with $bad (exit $rc): no report of '$text' in faulty.cc"
      echo "$out" | tail -n 5 | sed 's/^/     /'
    fi

    # The same fault in a child whose output and exit status a suite
    # throws away, while the suite claims to pass: it must fail.
    out=$(sanitized planted planted "$kind" "$bad" 2>&1)
    rc=$?
    if [ $rc -ne 0 ] && grep -q '^FAIL sanitizer reports' <<<"$out" \
       && [ "$(tail -n 1 <<<"$out")" = "1 passed, 1 failed" ]; then
      check 0 "$kind with $bad in a hidden child: the suite fails"
    else
      check 1 "$kind with $bad in a hidden child: the suite passes"
      echo "$out" | tail -n 5 | sed 's/^/     /'
    fi
  done
  checks_end
)
