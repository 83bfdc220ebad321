// Test-only: call an Octave function with LC_NUMERIC switched to another
// locale for the length of that call alone, as a library loaded into the
// process might leave it.  Nothing else is switched: Octave's own parser
// misreads number literals under a decimal comma.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <octave/oct.h>
#include <octave/parse.h>

// Puts LC_NUMERIC back as it was, on every way out of the call.
struct numeric_locale_restorer
{
  explicit numeric_locale_restorer (const std::string& name) : saved (name) { }
  ~numeric_locale_restorer () { std::setlocale (LC_NUMERIC, saved.c_str ()); }
  numeric_locale_restorer (const numeric_locale_restorer&) = delete;
  numeric_locale_restorer& operator = (const numeric_locale_restorer&) = delete;
  const std::string saved;
};

DEFUN_DLD (with_numeric_locale, args, ,
           "[RESULT, WRITTEN, READ, AFTER] = with_numeric_locale (LOCALE, NAME, ARG...)\n"
           "Call the function NAME on the ARGs with LC_NUMERIC set to LOCALE\n"
           "(left as it is when LOCALE is empty).  After that call, and before\n"
           "LC_NUMERIC is put back: WRITTEN is what snprintf writes for 1.5\n"
           "with \"%.1f\", READ what strtod reads from \"2.5\".  AFTER is the\n"
           "LC_NUMERIC name once it is put back.")
{
  if (args.length () < 2)
    print_usage ();

  const std::string name = args(0).string_value ();
  const std::string function = args(1).string_value ();
  octave_value_list call_args;
  for (int i = 2; i < args.length (); i++)
    call_args(i-2) = args(i);

  octave_value_list r;
  std::string written;
  double read;
  {
    const numeric_locale_restorer restorer (std::setlocale (LC_NUMERIC, nullptr));
    if (! name.empty () && ! std::setlocale (LC_NUMERIC, name.c_str ()))
      error ("with_numeric_locale: no locale %s", name.c_str ());

    r = octave::feval (function, call_args, 1);

    char buf[32];
    std::snprintf (buf, sizeof (buf), "%.1f", 1.5);
    written = buf;
    read = std::strtod ("2.5", nullptr);
  }

  return ovl (r.length () > 0 ? r(0) : octave_value (), written, read,
              std::string (std::setlocale (LC_NUMERIC, nullptr)));
}
