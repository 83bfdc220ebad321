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
// The replay of the fuzz harness: the same checks as the fuzzer's, run
// from a plain main () over saved inputs, without libFuzzer.  Beside each
// saved input NAME (raw bytes) or NAME.hex (bytes written as hex, with
// comments) is its record NAME.expect: a description of the call and the
// value that the builder makes from the bytes, and the text or refusal
// that the model expects.  An input fails when it builds something else,
// when the model expects something else, or when the module disagrees
// with the model.  It ends on "N passed, N failed".
//
//   replay PATH...            each input, or each input in each folder
//   replay --record PATH...   write the record of each, then replay it
//   replay --bytes FILE       write the bytes of the input FILE (of a
//                             NAME.hex, from its hex) to the output
//
// In a folder every entry is a regular file, named without a leading
// dot: an input NAME or NAME.hex, and its record NAME.expect.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "builder.h"
#include "check.h"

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
                             "test/fuzz/replay --record " + path);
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
}

int
main (int argc, char **argv)
{
  if (argc == 3 && std::strcmp (argv[1], "--bytes") == 0)
    {
      std::string data, err;
      if (! read_input (argv[2], data, err))
        {
          std::fprintf (stderr, "replay: %s: %s\n", argv[2], err.c_str ());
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
