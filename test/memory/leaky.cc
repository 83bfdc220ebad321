// Test-only oct-file that leaks, reads past an allocation and branches on
// an uninitialised value: the memory check must fail on it, which shows
// that the check can fail.

#include <octave/oct.h>

DEFUN_DLD (leaky, , , "leaky (): leaks memory, for testing the memory check")
{
  int *lost = new int[16];
  int *uninitialised = new int[4];
  int past_end = lost[16];
  if (uninitialised[1] == 42)
    octave_stdout << "uninitialised\n";
  delete [] uninitialised;
  return ovl (past_end);
}
