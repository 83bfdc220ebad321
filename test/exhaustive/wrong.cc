// Test-only stand-in for the module with planted faults, for the self-check
// of the exhaustive number check: it must find every one of them.  It
// writes a real vector as a JSON array by the literal precision search of
// the number oracle, except for
//   - singles whose low 16 bits are 0xBEEF,
//   - doubles whose low 16 bits are 0x03E7,
// where a finite value gets a "0" appended to its text and a non-finite
// one is written "NaN" in place of null.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <octave/oct.h>

#include "../oracle/literal_search.h"

// The text of X, with the planted fault when PLANTED.
template <typename T>
static std::string
text (T x, bool planted)
{
  if (! std::isfinite (x))
    return planted ? "NaN" : "null";
  const std::string t = sizeof (T) == 4 ? literal_search::single_text (x)
                                        : literal_search::double_text (x);
  return t + (planted ? "0" : "");
}

// The low 16 bits of X's bit pattern.
template <typename T, typename U>
static unsigned
low_bits (T x)
{
  U bits;
  std::memcpy (&bits, &x, sizeof (bits));
  return bits & 0xffff;
}

DEFUN_DLD (__quorbel__, args, ,
           "TEXT = __quorbel__ (X): test-only writer with planted faults.")
{
  if (args.length () != 1)
    print_usage ();

  std::string json;
  octave_idx_type n = args(0).numel ();
  if (args(0).is_single_type ())
    {
      const FloatNDArray a = args(0).float_array_value ();
      for (octave_idx_type i = 0; i < n; i++)
        json += (i > 0 ? "," : "")
                + text (a(i), low_bits<float, std::uint32_t> (a(i)) == 0xbeef);
    }
  else
    {
      const NDArray a = args(0).array_value ();
      for (octave_idx_type i = 0; i < n; i++)
        json += (i > 0 ? "," : "")
                + text (a(i), low_bits<double, std::uint64_t> (a(i)) == 0x03e7);
    }
  if (n != 1)
    json = "[" + json + "]";

  return ovl (json);
}
