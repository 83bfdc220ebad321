// A main for the module's number code alone, which the compile suite
// appends to the Numbers room taken out of the source, with the build
// choices above it, and builds for Windows.  It writes the text of each
// value with number_text, one a line, "null" for a value that is not
// finite (as the module writes those without number_text):
//
//   numbers values DOUBLES SINGLES OUT  the doubles, then the singles, of
//                                       the files of raw values
//   numbers singles FIRST COUNT OUT     the singles of the bit patterns
//                                       FIRST to FIRST + COUNT - 1
//
// OUT is written in binary, so that a line ends in "\n" alone on Windows.
// With NUMBERS_LOCALE set, the process takes that locale first, which must
// have a decimal comma: the number code must write '.' all the same.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace numbers_main
{
  template <typename T>
  void
  put (std::FILE *out, T x)
  {
    char buf[32];
    char *end = buf;
    if (std::isfinite (x))
      end = number_text (buf, x);
    else
      end = static_cast<char *> (std::memcpy (buf, "null", 4)) + 4;
    *end++ = '\n';
    std::fwrite (buf, 1, end - buf, out);
  }

  template <typename T>
  bool
  put_file (std::FILE *out, const char *name)
  {
    std::FILE *in = std::fopen (name, "rb");
    if (! in)
      return false;
    T x;
    while (std::fread (&x, sizeof (x), 1, in) == 1)
      put (out, x);
    std::fclose (in);
    return true;
  }
}

int
main (int argc, char **argv)
{
  using namespace numbers_main;
  if (argc != 5)
    {
      std::fprintf (stderr, "usage: numbers values DOUBLES SINGLES OUT"
                            " | singles FIRST COUNT OUT\n");
      return 2;
    }
  if (const char *name = std::getenv ("NUMBERS_LOCALE"))
    if (! std::setlocale (LC_ALL, name)
        || std::strcmp (std::localeconv ()->decimal_point, ",") != 0)
      {
        std::fprintf (stderr, "numbers: no locale %s with a decimal comma\n", name);
        return 2;
      }
  std::FILE *out = std::fopen (argv[4], "wb");
  if (! out)
    return 1;
  bool ok = true;
  if (std::strcmp (argv[1], "values") == 0)
    ok = put_file<double> (out, argv[2]) && put_file<float> (out, argv[3]);
  else
    {
      const unsigned long long first = std::strtoull (argv[2], nullptr, 0);
      const unsigned long long count = std::strtoull (argv[3], nullptr, 0);
      for (unsigned long long b = first; b < first + count; b++)
        {
          const std::uint32_t u = std::uint32_t (b);
          float x;
          std::memcpy (&x, &u, 4);
          put (out, x);
        }
    }
  return std::fclose (out) == 0 && ok ? 0 : 1;
}
