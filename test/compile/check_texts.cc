// Checks the texts that the Windows build of the number code wrote (test/
// compile/numbers_main.cc, run under wine) against the literal precision
// search of the reference (test/oracle/literal_search.h), made here with
// this system's own C library:
//
//   check_texts values DOUBLES SINGLES TEXTS
//   check_texts singles FIRST COUNT TEXTS
//
// The values are those that the main wrote from, in the same order.
// Prints each text that differs (the first 10), then "N compared, F
// differ", and fails unless TEXTS has exactly one line for each value and
// none differs.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../oracle/literal_search.h"

namespace
{
  std::ifstream texts;
  std::size_t compared = 0, differ = 0, missing = 0;

  std::string
  bits (double x)
  {
    std::uint64_t u;
    std::memcpy (&u, &x, 8);
    char b[32];
    std::snprintf (b, sizeof (b), "double 0x%016llx", (unsigned long long) u);
    return b;
  }

  std::string
  bits (float x)
  {
    std::uint32_t u;
    std::memcpy (&u, &x, 4);
    char b[32];
    std::snprintf (b, sizeof (b), "single 0x%08lx", (unsigned long) u);
    return b;
  }

  std::string
  want (double x)
  {
    return std::isfinite (x) ? literal_search::double_text (x) : "null";
  }

  std::string
  want (float x)
  {
    return std::isfinite (x) ? literal_search::single_text (x) : "null";
  }

  template <typename T>
  void
  compare (T x)
  {
    std::string got;
    if (! std::getline (texts, got))
      {
        missing++;
        return;
      }
    compared++;
    const std::string w = want (x);
    if (got != w && differ++ < 10)
      std::printf ("%s: got %s, expected %s\n", bits (x).c_str (), got.c_str (), w.c_str ());
  }

  template <typename T>
  bool
  compare_file (const char *name)
  {
    std::ifstream in (name, std::ios::binary);
    T x;
    while (in.read (reinterpret_cast<char *> (&x), sizeof (x)))
      compare (x);
    return bool (in.eof ());
  }
}

int
main (int argc, char **argv)
{
  if (argc != 5)
    {
      std::fprintf (stderr, "usage: check_texts values DOUBLES SINGLES TEXTS"
                            " | singles FIRST COUNT TEXTS\n");
      return 2;
    }
  texts.open (argv[4], std::ios::binary);
  bool read = bool (texts);
  if (std::strcmp (argv[1], "values") == 0)
    read = read && compare_file<double> (argv[2]) && compare_file<float> (argv[3]);
  else
    {
      const unsigned long long first = std::strtoull (argv[2], nullptr, 0);
      const unsigned long long count = std::strtoull (argv[3], nullptr, 0);
      for (unsigned long long b = first; b < first + count; b++)
        {
          const std::uint32_t u = std::uint32_t (b);
          float x;
          std::memcpy (&x, &u, 4);
          compare (x);
        }
    }
  std::string extra;
  const bool more = bool (std::getline (texts, extra));
  if (missing || more)
    std::printf ("%zu values without a text%s\n", missing,
                 more ? ", and texts after the last value" : "");
  std::printf ("%zu compared, %zu differ\n", compared, differ);
  return read && compared > 0 && differ == 0 && missing == 0 && ! more ? 0 : 1;
}
