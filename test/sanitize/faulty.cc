// Test-only oct-file with faults that the sanitizers must report: a read
// past the end of a heap block, a signed overflow, a shift past the width
// of its type and a conversion of a double out of the range of int.  The
// operands come from the call's arguments, so that the compiler cannot see
// the fault at build time; with operands in range each case is sound,
// which shows that a report comes from the fault and not from loading the
// file.

#include <climits>
#include <string>
#include <vector>

#include <octave/oct.h>

DEFUN_DLD (faulty, args, ,
           "faulty (KIND, N): the fault KIND (\"heap\", \"signed\", \"shift\" or\n\
\"cast\") on the operand N, for testing the sanitizer check")
{
  if (args.length () != 2)
    print_usage ();
  std::string kind = args(0).string_value ();
  int n = args(1).int_value ();

  if (kind == "heap")
    {
      // Reads element N of a block of 8: past its end for N >= 8.
      std::vector<int> block (8, 1);
      const int *p = block.data ();
      return ovl (p[n]);
    }
  if (kind == "signed")
    {
      // INT_MAX - 1 + N: overflows for N >= 2.
      int x = INT_MAX - 1;
      x += n;
      return ovl (x);
    }
  if (kind == "shift")
    {
      // 1 << N on a 32-bit unsigned int: out of range for N >= 32.
      unsigned int x = 1u << n;
      return ovl (static_cast<double> (x));
    }
  if (kind == "cast")
    {
      // N as an int: out of range for N >= 2^31.
      const double d = args(1).double_value ();
      const int x = d;
      return ovl (x);
    }
  error ("faulty: unknown KIND '%s'", kind.c_str ());
}
