// Test-only reference for the module's number text: the precision search
// written as plainly as possible, with snprintf, strtod and strtof.  It
// shares no code with the module and is never linked into it.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <octave/oct.h>

// "1e+20" -> "1e20", "1.5e-07" -> "1.5e-7", "1e+00" -> "1e0".
static std::string
tidy_exponent (const std::string& text)
{
  std::size_t e = text.find ('e');
  if (e == std::string::npos)
    return text;

  std::string mantissa = text.substr (0, e);
  std::string exponent = text.substr (e + 1);
  std::string sign;
  if (exponent[0] == '-')
    {
      sign = "-";
      exponent = exponent.substr (1);
    }
  else if (exponent[0] == '+')
    exponent = exponent.substr (1);

  while (exponent.size () > 1 && exponent[0] == '0')
    exponent = exponent.substr (1);

  return mantissa + "e" + sign + exponent;
}

static std::string
double_text (double x)
{
  char buf[32];
  for (int p = 15; p <= 17; p++)
    {
      std::snprintf (buf, sizeof (buf), "%.*g", p, x);
      if (p == 17 || std::strtod (buf, nullptr) == x)
        break;
    }
  return tidy_exponent (buf);
}

static std::string
single_text (float x)
{
  char buf[32];
  for (int p = 6; p <= 9; p++)
    {
      std::snprintf (buf, sizeof (buf), "%.*g", p, static_cast<double> (x));
      if (p == 9 || std::strtof (buf, nullptr) == x)
        break;
    }
  return tidy_exponent (buf);
}

DEFUN_DLD (number_oracle, args, ,
           "TEXT = number_oracle (X): the elements of the real array X as "
           "a JSON array, non-finite ones as null.")
{
  if (args.length () != 1)
    print_usage ();

  std::string json = "[";
  if (args(0).is_single_type ())
    {
      const FloatNDArray a = args(0).float_array_value ();
      for (octave_idx_type i = 0; i < a.numel (); i++)
        {
          if (i > 0)
            json += ",";
          json += std::isfinite (a(i)) ? single_text (a(i)) : "null";
        }
    }
  else
    {
      const NDArray a = args(0).array_value ();
      for (octave_idx_type i = 0; i < a.numel (); i++)
        {
          if (i > 0)
            json += ",";
          json += std::isfinite (a(i)) ? double_text (a(i)) : "null";
        }
    }
  json += "]";

  return ovl (json);
}
