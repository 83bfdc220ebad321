// Test-only stand-in for the module with planted faults, for the self-check
// of the exhaustive number check: it must find every one of them.  It
// writes a real vector as a JSON array with the literal precision search,
// except for
//   - singles whose low 16 bits are 0xBEEF,
//   - doubles whose low 16 bits are 0x03E7,
// where a finite value gets a "0" appended to its text and a non-finite
// one is written "NaN" in place of null.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <octave/oct.h>

static std::string
tidy (const char *text)
{
  std::string s (text);
  std::size_t e = s.find ('e');
  if (e == std::string::npos)
    return s;
  std::size_t d = e + 1;
  std::string sign = s[d] == '-' ? "-" : "";
  if (s[d] == '-' || s[d] == '+')
    d++;
  while (d + 1 < s.size () && s[d] == '0')
    d++;
  return s.substr (0, e) + "e" + sign + s.substr (d);
}

template <typename T>
static std::string
text (T x, bool planted)
{
  if (! std::isfinite (x))
    return planted ? "NaN" : "null";
  const bool is_single = sizeof (T) == 4;
  char buf[32];
  for (int p = is_single ? 6 : 15; ; p++)
    {
      std::snprintf (buf, sizeof (buf), "%.*g", p, static_cast<double> (x));
      if (p == (is_single ? 9 : 17))
        break;
      if (is_single ? std::strtof (buf, nullptr) == static_cast<float> (x)
                    : std::strtod (buf, nullptr) == static_cast<double> (x))
        break;
    }
  return tidy (buf) + (planted ? "0" : "");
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
        {
          float x = a(i);
          std::uint32_t bits;
          std::memcpy (&bits, &x, sizeof (bits));
          json += (i > 0 ? "," : "") + text (x, (bits & 0xffff) == 0xbeef);
        }
    }
  else
    {
      const NDArray a = args(0).array_value ();
      for (octave_idx_type i = 0; i < n; i++)
        {
          double x = a(i);
          std::uint64_t bits;
          std::memcpy (&bits, &x, sizeof (bits));
          json += (i > 0 ? "," : "") + text (x, (bits & 0xffff) == 0x03e7);
        }
    }
  if (n != 1)
    json = "[" + json + "]";

  return ovl (json);
}
