////////////////////////////////////////////////////////////////////////
//
// Copyright (C) 2026 The quorbel developers
//
// This program is free software: you can redistribute it and/or modify
// it under the terms of the GNU General Public License as published by
// the Free Software Foundation, either version 3 of the License, or
// (at your option) any later version.
//
// This program is distributed in the hope that it will be useful,
// but WITHOUT ANY WARRANTY; without even the implied warranty of
// MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
// GNU General Public License for more details.
//
// You should have received a copy of the GNU General Public License
// along with this program.  If not, see <https://www.gnu.org/licenses/>.
//
////////////////////////////////////////////////////////////////////////
// The reference program: the fuzz harness's builder, model and checks,
// run from a plain main () without libFuzzer, against the module of
// QUORBEL_DIR (default src).  The model is the one statement of the
// writing rules among the tests, and every mode here compares the
// module's text with it byte for byte.  Each mode ends on "N passed, N
// failed".
//
//   reference PATH...            the saved inputs: each input, or each
//                                input in each folder
//   reference --record PATH...   write the record of each, then replay it
//   reference --bytes FILE       write the bytes of the input FILE (of a
//                                NAME.hex, from its hex) to the output
//   reference --random SEED N    N inputs of random bytes from SEED
//   reference --numbers CHUNK DIR...
//                                the numbers of CHUNK, each written by the
//                                module of each DIR and by the literal
//                                search (below)
//
// Beside each saved input NAME (raw bytes) or NAME.hex (bytes written as
// hex, with comments) is its record NAME.expect: a description of the
// call and the value that the builder makes from the bytes, and the text
// or refusal that the model expects.  An input fails when it builds
// something else, when the model expects something else, or when the
// module disagrees with the model.  In a folder every entry is a regular
// file, named without a leading dot: an input NAME or NAME.hex, and its
// record NAME.expect.
//
// A random input that fails is written to build/fuzz/findings/, where
// the fuzzer's go, to be kept as a regression.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <octave/oct.h>
#include <octave/parse.h>

#include "../oracle/literal_search.h"
#include "builder.h"
#include "check.h"
#include "record.h"

using namespace fuzz;

namespace
{
  bool
  ends_with (const std::string& s, const std::string& tail)
  {
    return s.size () >= tail.size ()
           && s.compare (s.size () - tail.size (), tail.size (), tail) == 0;
  }

  // NAME.expect for NAME and NAME.hex alike.
  std::string
  record_path (const std::string& input)
  {
    const std::string stem = ends_with (input, ".hex")
                             ? input.substr (0, input.size () - 4) : input;
    return stem + ".expect";
  }

  bool
  read_file (const std::string& path, std::string& data)
  {
    std::ifstream f (path, std::ios::binary);
    if (! f)
      return false;
    std::stringstream ss;
    ss << f.rdbuf ();
    data = ss.str ();
    return ! f.bad ();
  }

  // The bytes of a .hex file: pairs of hex digits, apart or together,
  // between white space; "#" starts a comment that runs to the end of
  // the line.
  bool
  read_hex (const std::string& text, std::string& bytes, std::string& err)
  {
    std::istringstream lines (text);
    std::string l;
    int number = 0;
    while (std::getline (lines, l))
      {
        number++;
        std::istringstream words (l.substr (0, l.find ('#')));
        std::string w;
        while (words >> w)
          {
            if (w.size () % 2 != 0
                || w.find_first_not_of ("0123456789abcdefABCDEF") != std::string::npos)
              {
                err = "line " + std::to_string (number) + ": '" + w
                      + "' is not bytes in hex";
                return false;
              }
            for (std::size_t k = 0; k < w.size (); k += 2)
              bytes.push_back (char (std::stoul (w.substr (k, 2), nullptr, 16)));
          }
      }
    return true;
  }

  // The bytes of the input at PATH, from hex when it is NAME.hex, or
  // false and why not.
  bool
  read_input (const std::string& path, std::string& data, std::string& err)
  {
    if (! read_file (path, data))
      {
        err = "unreadable";
        return false;
      }
    if (! ends_with (path, ".hex"))
      return true;
    std::string bytes;
    if (! read_hex (data, bytes, err))
      return false;
    data = bytes;
    return true;
  }

  // Where two records first differ, line by line.
  std::string
  first_difference (const std::string& want, const std::string& got)
  {
    std::istringstream a (want), b (got);
    std::string la, lb;
    for (int number = 1; ; number++)
      {
        const bool more_a = bool (std::getline (a, la));
        const bool more_b = bool (std::getline (b, lb));
        if (! more_a && ! more_b)
          return "they differ at the end of the file";
        if (! more_a || ! more_b || la != lb)
          {
            std::size_t k = 0;
            while (k < la.size () && k < lb.size () && la[k] == lb[k])
              k++;
            const std::size_t from = k < 50 ? 0 : k - 50;
            auto cut = [from] (const std::string& s, bool more)
              {
                if (! more)
                  return std::string ("(no line)");
                return "'" + std::string (from ? "..." : "") + s.substr (from, 100)
                       + (s.size () > from + 100 ? "..." : "") + "'";
              };
            return "line " + std::to_string (number) + ": the record has "
                   + cut (la, more_a) + ", the input now " + cut (lb, more_b);
          }
      }
  }

  struct item
  {
    std::string path;
    std::string problem;    // a reason to fail before any replay
  };

  const char *
  file_kind (mode_t m)
  {
    if (S_ISDIR (m))
      return "a folder";
    if (S_ISLNK (m))
      return "a symbolic link";
    return "not a plain file";
  }

  // The inputs named by PATH: the file itself, or the inputs of the
  // folder, with a problem for each entry that is no input and for each
  // record that has none.
  void
  list_inputs (const std::string& path, std::vector<item>& items)
  {
    struct stat st;
    if (lstat (path.c_str (), &st) != 0)
      {
        items.push_back ({ path, "not found" });
        return;
      }
    if (! S_ISDIR (st.st_mode))
      {
        if (! S_ISREG (st.st_mode))
          items.push_back ({ path, std::string ("not a regular file (")
                                   + file_kind (st.st_mode) + ")" });
        else if (ends_with (path, ".expect"))
          items.push_back ({ path, "a record, not an input: name its input" });
        else
          items.push_back ({ path, "" });
        return;
      }

    DIR *d = opendir (path.c_str ());
    if (! d)
      {
        items.push_back ({ path, "the folder cannot be read" });
        return;
      }
    std::vector<std::string> names;
    for (;;)
      {
        // readdir returns null at the end and on an error alike.
        errno = 0;
        const struct dirent *e = readdir (d);
        if (! e)
          break;
        if (std::strcmp (e->d_name, ".") != 0 && std::strcmp (e->d_name, "..") != 0)
          names.push_back (e->d_name);
      }
    const int error = errno;
    closedir (d);
    if (error != 0)
      {
        items.push_back ({ path, std::string ("the folder cannot be read: ")
                                 + std::strerror (error) });
        return;
      }
    std::sort (names.begin (), names.end ());
    const std::set<std::string> all (names.begin (), names.end ());

    for (const std::string& name : names)
      {
        const std::string full = path + "/" + name;
        struct stat es;
        if (lstat (full.c_str (), &es) != 0 || ! S_ISREG (es.st_mode))
          items.push_back ({ full, std::string ("not a regular file (")
                                   + file_kind (es.st_mode)
                                   + "): a folder of inputs holds only inputs and records" });
        else if (name[0] == '.')
          items.push_back ({ full, "a hidden file: inputs and records are named "
                                   "without a leading dot" });
        else if (ends_with (name, ".expect"))
          {
            const std::string stem = name.substr (0, name.size () - 7);
            if (! all.count (stem) && ! all.count (stem + ".hex"))
              items.push_back ({ full, "a record without its input " + stem
                                       + " or " + stem + ".hex" });
          }
        else if (! ends_with (name, ".hex") && all.count (name + ".hex"))
          items.push_back ({ full, "both " + name + " and " + name
                                   + ".hex: one record cannot serve both" });
        else
          items.push_back ({ full, "" });
      }
  }

  // The reasons why the input at PATH fails, none when it passes.
  std::vector<std::string>
  replay_one (const std::string& path, bool record)
  {
    std::string data, err;
    if (! read_input (path, data, err))
      return { err };

    model_call c;
    try
      {
        c = make_call (reinterpret_cast<const std::uint8_t *> (data.data ()),
                       data.size ());
      }
    catch (const std::exception& e)
      {
        return { std::string ("building the value: ") + e.what () };
      }

    std::vector<std::string> reasons;
    const std::string rpath = record_path (path);
    const std::string now = c.record ();
    if (record)
      {
        std::ofstream f (rpath, std::ios::binary);
        f << now;
        f.close ();
        if (! f)
          return { "cannot write " + rpath };
        std::printf ("wrote %s\n", rpath.c_str ());
      }
    else
      {
        std::string was;
        if (! read_file (rpath, was))
          reasons.push_back ("no record " + rpath + ": write it with "
                             "test/fuzz/reference --record " + path);
        else if (was != now)
          {
            // The last line is what the model expects; the lines above
            // it are the call and the value.
            auto split = [] (const std::string& r, std::string& head, std::string& last)
              {
                const std::size_t end = r.size () - (ends_with (r, "\n") ? 1 : 0);
                const std::size_t k = end == 0 ? std::string::npos : r.rfind ('\n', end - 1);
                const std::size_t cut = k == std::string::npos ? 0 : k + 1;
                head = r.substr (0, cut);
                last = r.substr (cut);
              };
            std::string was_head, was_last, now_head, now_last;
            split (was, was_head, was_last);
            split (now, now_head, now_last);
            if (was_head != now_head)
              reasons.push_back ("builds another value than its record " + rpath
                                 + ": " + first_difference (was_head, now_head));
            if (was_last != now_last)
              reasons.push_back ("the model expects another result than its record "
                                 + rpath + ": " + first_difference (was_last, now_last));
          }
      }

    std::string r;
    try
      {
        r = check_call (c);
      }
    catch (const std::exception& e)
      {
        r = std::string ("exception: ") + e.what ();
      }
    if (! r.empty ())
      reasons.push_back ("the module disagrees with the model: " + r);
    return reasons;
  }

  // ------------------------------------------------------------------
  // Random inputs.

  // splitmix64: one sequence from a seed, the same on every machine.
  struct seeded
  {
    std::uint64_t state;
    std::uint64_t next (void)
    {
      std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      return z ^ (z >> 31);
    }
  };

  int
  random_inputs (std::uint64_t seed, long count)
  {
    start_interpreter ();
    seeded r { seed };
    int passed = 0;
    int failed = 0;
    long written = 0;
    std::size_t bytes = 0;
    for (long k = 0; k < count; k++)
      {
        // Mostly short inputs, now and then one of up to 2048 bytes, as
        // the fuzzer takes.
        const std::uint64_t size = r.next ();
        const std::size_t n = 1 + (size & 0xff) % ((size >> 8) % 8 == 7 ? 2048 : 256);
        std::string data (n, '\0');
        for (char& c : data)
          c = char (r.next () >> 56);
        const model_call c
          = make_call (reinterpret_cast<const std::uint8_t *> (data.data ()), data.size ());
        const std::string reason = check_call (c);
        if (c.refusal.empty ())
          {
            written++;
            bytes += c.text.size ();
          }
        if (reason.empty ())
          {
            passed++;
            continue;
          }
        failed++;
        const std::string name = "build/fuzz/findings/random-" + std::to_string (seed)
                                 + "-" + std::to_string (k);
        mkdir ("build/fuzz", 0777);
        mkdir ("build/fuzz/findings", 0777);
        std::ofstream (name, std::ios::binary) << data;
        const std::string record = c.record ();
        std::printf ("FAIL random input %ld of seed %llu (kept as %s): %s\n%s%s",
                     k, (unsigned long long) seed, name.c_str (), reason.c_str (),
                     record.substr (0, 2000).c_str (), record.size () > 2000 ? "...\n" : "");
      }
    std::printf ("%s %d random inputs of seed %llu, each as the model says: %ld texts"
                 " (%zu bytes), %ld refusals\n", failed ? "FAIL" : "ok  ", passed + failed,
                 (unsigned long long) seed, written, bytes, count - written);
    std::printf ("%d passed, %d failed\n", passed, failed);
    std::fflush (stdout);
    std::_Exit (failed == 0 && passed > 0 ? 0 : 1);
  }

  // ------------------------------------------------------------------
  // Numbers, for the exhaustive check.  A chunk is
  //
  //   single FIRST COUNT  the single bit patterns FIRST to FIRST + COUNT - 1
  //   family J            doubles of the binary exponents 1024 J to
  //                       1024 J + 1023: the first and last 1000 mantissas
  //                       of each, both signs; J = 0 adds every power of
  //                       two, both signs
  //   random J N SEED     N doubles of random bit patterns, from the seed
  //                       SEED + J
  //
  // The values are written as one row by the module of each DIR, each in
  // a process of its own (Octave cannot unload one build of __quorbel__
  // for another), and compared with the literal search's text, made once.
  // For each DIR it prints a line
  //
  //   chunk SPEC DIR: N compared, F differ
  //
  // where SPEC is the chunk's words joined by colons and N the values
  // made and compared, and a line "MISMATCH ..." for each value that
  // differs (at most EXHAUSTIVE_SHOW, default 100).  A DIR whose process
  // gives no such line has checked nothing.

  template <typename T>
  std::string
  bit_pattern (T x)
  {
    char b[24];
    if (sizeof (T) == 4)
      {
        std::uint32_t u;
        std::memcpy (&u, &x, 4);
        std::snprintf (b, sizeof (b), "0x%08x", u);
      }
    else
      {
        std::uint64_t u;
        std::memcpy (&u, &x, 8);
        std::snprintf (b, sizeof (b), "0x%016llx", (unsigned long long) u);
      }
    return b;
  }

  template <typename T>
  std::string
  oracle_text (T x)
  {
    if (! std::isfinite (x))
      return "null";
    return sizeof (T) == 4 ? literal_search::single_text (x)
                           : literal_search::double_text (x);
  }

  // The texts of X written by the module of DIR, compared with WANT:
  // prints the chunk's line.  Runs in a child process.
  template <typename T, typename A>
  void
  compare_chunk (const std::string& spec, const std::string& dir,
                 const std::vector<T>& x, const std::vector<std::string>& want)
  {
    setenv ("QUORBEL_DIR", dir.c_str (), 1);
    start_interpreter ();
    const std::string found
      = octave::feval ("which", ovl (octave_value ("__quorbel__")), 1)(0).string_value ();
    char *real_dir = realpath (dir.c_str (), nullptr);
    const bool own = real_dir && found.rfind (std::string (real_dir) + "/", 0) == 0;
    std::free (real_dir);
    if (! own)
      {
        std::printf ("no module of its own in %s: __quorbel__ is '%s'\n", dir.c_str (),
                     found.c_str ());
        return;
      }
    A a (dim_vector (1, x.size ()));
    for (std::size_t k = 0; k < x.size (); k++)
      a(k) = x[k];
    const charNDArray t
      = octave::feval ("__quorbel__", ovl (octave_value (a)), 1)(0).char_array_value ();
    const std::string text (t.data (), t.numel ());

    // The texts between the commas, inside the brackets of more than one.
    std::vector<std::string> got;
    const bool bracketed = x.size () != 1;
    if (! bracketed || (text.size () >= 2 && text.front () == '[' && text.back () == ']'))
      {
        const std::string inner = bracketed ? text.substr (1, text.size () - 2) : text;
        std::size_t from = 0;
        for (;;)
          {
            const std::size_t comma = inner.find (',', from);
            got.push_back (inner.substr (from, comma - from));
            if (comma == std::string::npos)
              break;
            from = comma + 1;
          }
      }
    const char *show_text = std::getenv ("EXHAUSTIVE_SHOW");
    const long show = show_text ? std::atol (show_text) : 100;
    std::size_t differ = 0;
    if (got.size () != x.size ())
      {
        std::printf ("MISMATCH %s %s: %zu texts for %zu values\n", dir.c_str (), spec.c_str (),
                     got.size (), x.size ());
        differ = x.size ();
      }
    else
      for (std::size_t k = 0; k < x.size (); k++)
        if (got[k] != want[k] && long (differ++) < show)
          std::printf ("MISMATCH %s %s %s: got %s, expected %s\n", dir.c_str (),
                       sizeof (T) == 4 ? "single" : "double", bit_pattern (x[k]).c_str (),
                       got[k].c_str (), want[k].c_str ());
    std::printf ("chunk %s %s: %zu compared, %zu differ\n", spec.c_str (), dir.c_str (),
                 x.size (), differ);
  }

  template <typename T, typename A>
  int
  check_numbers (const std::string& spec, const std::vector<T>& x,
                 const std::vector<std::string>& dirs)
  {
    std::vector<std::string> want (x.size ());
    for (std::size_t k = 0; k < x.size (); k++)
      want[k] = oracle_text (x[k]);
    for (const std::string& dir : dirs)
      {
        std::fflush (stdout);
        const pid_t child = fork ();
        if (child == 0)
          {
            compare_chunk<T, A> (spec, dir, x, want);
            std::fflush (stdout);
            // Octave's own clean-up at exit is not under test.
            std::_Exit (0);
          }
        int status = 0;
        if (child < 0 || waitpid (child, &status, 0) != child
            || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
          std::printf ("the process of %s ended badly (status %d)\n", dir.c_str (), status);
      }
    return 0;
  }

  double
  double_from_bits (std::uint64_t b)
  {
    double x;
    std::memcpy (&x, &b, sizeof (x));
    return x;
  }

  int
  numbers (const std::vector<std::string>& args)
  {
    // args: the chunk's words, then the folders.
    auto number = [&args] (std::size_t k)
      { return std::strtoull (args.at (k).c_str (), nullptr, 0); };
    const std::string kind = args.at (0);
    std::vector<std::string> words;
    std::vector<std::string> dirs;
    const std::size_t nwords = kind == "single" ? 3 : kind == "family" ? 2 : 4;
    for (std::size_t k = 0; k < args.size (); k++)
      (k < nwords ? words : dirs).push_back (args[k]);
    std::string spec = words[0];
    for (std::size_t k = 1; k < words.size (); k++)
      spec += ":" + words[k];
    if (kind == "single" && args.size () > 3)
      {
        const std::uint64_t first = number (1);
        const std::uint64_t count = number (2);
        std::vector<float> x;
        for (std::uint64_t b = first; b < first + count; b++)
          {
            const std::uint32_t u = std::uint32_t (b);
            float f;
            std::memcpy (&f, &u, 4);
            x.push_back (f);
          }
        return check_numbers<float, FloatNDArray> (spec, x, dirs);
      }
    std::vector<double> x;
    if (kind == "family" && args.size () > 2)
      {
        const std::uint64_t j = number (1);
        for (std::uint64_t e = 1024 * j; e < 1024 * j + 1024; e++)
          for (std::uint64_t m = 0; m < 2000; m++)
            x.push_back (double_from_bits ((e << 52)
                                           | (m < 1000 ? m : (1ull << 52) - 2000 + m)));
        if (j == 0)
          for (int p = -1074; p <= 1023; p++)
            x.push_back (std::ldexp (1.0, p));
        const std::size_t half = x.size ();
        for (std::size_t k = 0; k < half; k++)
          x.push_back (-x[k]);
      }
    else if (kind == "random" && args.size () > 4)
      {
        // The standard fixes mt19937_64's sequence for a seed.
        std::mt19937_64 g (number (3) + number (1));
        for (std::uint64_t k = 0; k < number (2); k++)
          x.push_back (double_from_bits (g ()));
      }
    else
      {
        std::fprintf (stderr, "reference: --numbers single FIRST COUNT | family J"
                              " | random J N SEED, then the module folders\n");
        return 2;
      }
    return check_numbers<double, NDArray> (spec, x, dirs);
  }
}

int
main (int argc, char **argv)
{
  const std::vector<std::string> args (argv + 1, argv + argc);
  if (! args.empty () && args[0] == "--numbers")
    return numbers (std::vector<std::string> (args.begin () + 1, args.end ()));
  if (args.size () == 3 && args[0] == "--random")
    return random_inputs (std::strtoull (args[1].c_str (), nullptr, 10),
                          std::atol (args[2].c_str ()));
  if (argc == 3 && std::strcmp (argv[1], "--bytes") == 0)
    {
      std::string data, err;
      if (! read_input (argv[2], data, err))
        {
          std::fprintf (stderr, "reference: %s: %s\n", argv[2], err.c_str ());
          return 1;
        }
      std::fwrite (data.data (), 1, data.size (), stdout);
      return std::fflush (stdout) == 0 && ! std::ferror (stdout) ? 0 : 1;
    }

  bool record = false;
  std::vector<item> items;
  for (int k = 1; k < argc; k++)
    if (k == 1 && std::strcmp (argv[k], "--record") == 0)
      record = true;
    else
      list_inputs (argv[k], items);

  start_interpreter ();

  int passed = 0;
  int failed = 0;
  for (const item& it : items)
    {
      const std::vector<std::string> reasons
        = it.problem.empty () ? replay_one (it.path, record)
                              : std::vector<std::string> { it.problem };
      if (reasons.empty ())
        {
          passed++;
          std::printf ("ok   %s\n", it.path.c_str ());
          continue;
        }
      failed++;
      std::printf ("FAIL %s: %s\n", it.path.c_str (), reasons[0].c_str ());
      for (std::size_t k = 1; k < reasons.size (); k++)
        std::printf ("     and %s\n", reasons[k].c_str ());
    }
  std::printf ("%d passed, %d failed\n", passed, failed);
  std::fflush (stdout);
  // Octave's own clean-up at exit is not under test.
  std::_Exit (failed == 0 && passed > 0 ? 0 : 1);
}
