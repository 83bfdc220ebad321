// Test-only reference for the module's number text: the elements of an
// array by the literal precision search of literal_search.h.  It shares
// no code with the module and is never linked into it.

#include <cmath>
#include <string>

#include <octave/oct.h>

#include "literal_search.h"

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
          json += std::isfinite (a(i)) ? literal_search::single_text (a(i)) : "null";
        }
    }
  else
    {
      const NDArray a = args(0).array_value ();
      for (octave_idx_type i = 0; i < a.numel (); i++)
        {
          if (i > 0)
            json += ",";
          json += std::isfinite (a(i)) ? literal_search::double_text (a(i)) : "null";
        }
    }
  json += "]";

  return ovl (json);
}
