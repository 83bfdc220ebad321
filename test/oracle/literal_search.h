// Test-only reference for the module's number text: the precision search
// written as plainly as possible, with snprintf, strtod and strtof.  The
// number oracle oct-file, the planted wrong writer of the exhaustive run
// and the fuzz harness's model all write numbers with it.  It shares no
// code with the module and is never linked into it.

#if ! defined (QUORBEL_TEST_LITERAL_SEARCH_H)
#define QUORBEL_TEST_LITERAL_SEARCH_H 1

#include <cstdio>
#include <cstdlib>
#include <string>

namespace literal_search
{
  // X read back from TEXT, as a double or as a single.
  inline bool reads_back (const char *text, double x)
  {
    return std::strtod (text, nullptr) == x;
  }

  inline bool reads_back (const char *text, float x)
  {
    return std::strtof (text, nullptr) == x;
  }

  // X written by "%.*g" at the first precision from FIRST to LAST whose
  // text reads back as X, or at LAST when none does.  A single is
  // printed as the double of the same value.
  template <typename T>
  std::string
  first_exact (T x, int first, int last)
  {
    char buf[40];
    for (int p = first; ; p++)
      {
        std::snprintf (buf, sizeof (buf), "%.*g", p, static_cast<double> (x));
        if (p >= last || reads_back (buf, x))
          break;
      }
    return buf;
  }

  // "1e+20" -> "1e20", "1.5e-07" -> "1.5e-7", "1e+00" -> "1e0".
  inline std::string
  tidy_exponent (const std::string& text)
  {
    const std::size_t e = text.find ('e');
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

  // The text of a finite double: the first of the precisions 15, 16 and
  // 17 that reads back as the same number.
  inline std::string
  double_text (double x)
  {
    return tidy_exponent (first_exact (x, 15, 17));
  }

  // The text of a finite single: the first of the precisions 6 to 9.
  inline std::string
  single_text (float x)
  {
    return tidy_exponent (first_exact (x, 6, 9));
  }
}

#endif
