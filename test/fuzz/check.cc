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

// The fuzz harness's checks.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <octave/oct.h>
#include <octave/Cell.h>
#include <octave/oct-map.h>
#include <octave/interpreter.h>
#include <octave/parse.h>

#include <nlohmann/json.hpp>

#include "check.h"
#include "model.h"
#include "record.h"

namespace fuzz
{
  namespace
  {
    // The tokens of the numbers in TEXT, in order.  TEXT is known to be
    // valid JSON, so anything outside a string that starts with '-' or a
    // digit is a number.

    std::vector<std::string>
    number_tokens (const std::string& text)
    {
      std::vector<std::string> tokens;
      std::size_t k = 0;
      while (k < text.size ())
        {
          const char c = text[k];
          if (c == '"')
            {
              for (k++; text[k] != '"'; k++)
                if (text[k] == '\\')
                  k++;
              k++;
            }
          else if (c == '-' || (c >= '0' && c <= '9'))
            {
              const std::size_t start = k;
              while (k < text.size () && std::strchr ("-+.eE0123456789", text[k]))
                k++;
              tokens.push_back (text.substr (start, k - start));
            }
          else
            k++;
        }
      return tokens;
    }

    // The module copies the bytes of a string as they are, valid UTF-8 or
    // not, and nlohmann's parser reads only UTF-8.  A text whose strings
    // may hold other bytes is parsed raised: each byte B of 0x80 and above
    // as the code point U+F700 + B, of the Private Use Area, in UTF-8;
    // every other byte, and so the whole grammar of JSON, stays the same.

    std::string
    raised (const std::string& text)
    {
      std::string r;
      for (unsigned char c : text)
        if (c < 0x80)
          r.push_back (char (c));
        else
          {
            const unsigned cp = 0xF700 + c;
            r.push_back (char (0xE0 | (cp >> 12)));
            r.push_back (char (0x80 | ((cp >> 6) & 0x3F)));
            r.push_back (char (0x80 | (cp & 0x3F)));
          }
      return r;
    }

    // The numbers that V writes as number tokens, in writing order: its
    // finite floating-point and its integer elements, as "d", "f", "i" or
    // "u" and the value.

    struct leaf
    {
      char kind;
      double d;
      float f;
      std::int64_t i;
      std::uint64_t u;
    };

    void
    numbers_of (const node& v, std::vector<leaf>& out)
    {
      if (v.kind != node_kind::numeric)
        {
          for (const node& k : v.kids)
            numbers_of (k, out);
          return;
        }
      const std::size_t n = v.dims.numel ();
      for (std::size_t k = 0; k < n; k++)
        switch (v.cls)
          {
          case num_class::logical:
            break;
          case num_class::dbl:
            if (std::isfinite (v.d[k]))
              out.push_back ({ 'd', v.d[k], 0, 0, 0 });
            break;
          case num_class::single:
            if (std::isfinite (v.f[k]))
              out.push_back ({ 'f', 0, v.f[k], 0, 0 });
            break;
          case num_class::uint8: case num_class::uint16:
          case num_class::uint32: case num_class::uint64:
            out.push_back ({ 'u', 0, 0, 0, v.u[k] });
            break;
          default:
            out.push_back ({ 'i', 0, 0, v.i[k], 0 });
            break;
          }
    }

    // What bytes alone cannot show of a text that is the model's: that it
    // parses as strict JSON, and that each of its numbers reads back as
    // the number of the value, the sign of zero included.  "" or what is
    // wrong.

    std::string
    check_reads_back (const std::string& text, const node& v)
    {
      if (! nlohmann::json::accept (all_utf8 (v) ? text : raised (text)))
        return "nlohmann's strict parser rejects it";
      const std::vector<std::string> tokens = number_tokens (text);
      std::vector<leaf> leaves;
      numbers_of (v, leaves);
      if (tokens.size () != leaves.size ())
        return "the text holds " + std::to_string (tokens.size ())
               + " numbers, the value " + std::to_string (leaves.size ());
      for (std::size_t k = 0; k < tokens.size (); k++)
        {
          const char *t = tokens[k].c_str ();
          const leaf& l = leaves[k];
          char *end = nullptr;
          bool ok;
          switch (l.kind)
            {
            case 'd':
              ok = std::strtod (t, &end) == l.d && (t[0] == '-') == std::signbit (l.d);
              break;
            case 'f':
              ok = std::strtof (t, &end) == l.f && (t[0] == '-') == std::signbit (l.f);
              break;
            case 'u':
              ok = std::strtoull (t, &end, 10) == l.u;
              break;
            default:
              ok = std::strtoll (t, &end, 10) == l.i;
              break;
            }
          if (! ok || *end != '\0')
            return "number " + std::to_string (k) + " of the text, " + tokens[k]
                   + ", does not read back as the value's";
        }
      return "";
    }

    // ------------------------------------------------------------------
    // One input.

    std::string
    call_message (const octave_value_list& args, std::string& text, bool& refused)
    {
      refused = false;
      try
        {
          octave_value_list r = octave::feval ("__quorbel__", args, 1);
          if (r.length () != 1)
            return "the result is not one value";
          const octave_value& t = r(0);
          if (! t.is_sq_string () || t.rows () != 1 || t.ndims () != 2)
            return "the result is not a single-quoted character row";
          const charNDArray a = t.char_array_value ();
          text.assign (a.data (), a.numel ());
          return "";
        }
      catch (const octave::execution_exception& e)
        {
          refused = true;
          std::string m = e.message ();
          octave::interpreter::the_interpreter ()->recover_from_exception ();
          return m;
        }
    }

    // After a refusal, the next call must work.

    std::string
    check_recovered (void)
    {
      Cell c (1, 2);
      c(0) = octave_value ("a<");
      c(1) = octave_value (-0.0);
      std::string text;
      bool refused;
      const std::string m = call_message (ovl (octave_value (c)), text, refused);
      if (refused || ! m.empty () || text != "[\"a\\u003c\",-0]")
        return "the call after a refusal fails: " + record_text (m + text);
      return "";
    }

  }

  std::string
  model_call::record (void) const
  {
    return description + (refusal.empty () ? "text " + record_text (text)
                                           : "refusal " + record_text (refusal))
           + "\n";
  }

  model_call
  make_call (const std::uint8_t *data, std::size_t size)
  {
    input in (data, size);
    const unsigned mode = in.byte ();

    builder b (in);
    model_call c;
    c.v = b.value ("", 0);
    c.args(0) = c.v.value;
    std::string call = "value";
    std::string paths_line;

    if (mode % 32 == 0)
      {
        // A wrong argument count.
        if (mode & 32)
          {
            c.args = octave_value_list ();
            call = "";
          }
        else
          {
            c.args(1) = Cell ();
            c.args(2) = octave_value (1.0);
            call = "value, {}, 1";
          }
        c.refusal = msg_nargin;
      }
    else if (mode % 32 == 1)
      {
        // A second argument that is not a cell array of character arrays.
        Cell mixed (1, 2);
        mixed(0) = octave_value ("a");
        mixed(1) = octave_value (1.0);
        const octave_value bad[] =
          { octave_value ("a.b"), octave_value (""), octave_value (Matrix ()),
            octave_value (mixed), octave_value (2.0), octave_value (octave_scalar_map ()) };
        const char *const bad_text[] =
          { "'a.b'", "''", "[]", "{'a', 1}", "2", "struct ()" };
        c.args(1) = bad[(mode >> 5) % 6];
        call = std::string ("value, ") + bad_text[(mode >> 5) % 6];
        c.refusal = msg_paths;
      }
    else
      {
        if (mode & 2)
          {
            const Cell p = make_paths (in, b.real_paths, c.paths);
            c.args(1) = p;
            call = "value, paths";
            paths_line = "paths cell " + size_text (p.dims ()) + (p.numel () ? ":" : "");
            for (octave_idx_type k = 0; k < p.numel (); k++)
              paths_line += " " + quoted (p(k).string_value ());
            paths_line += "\n";
          }
        c.refusal = first_refusal (c.v);
        if (c.refusal.empty ())
          model_json (c.text, c.v, "", false, c.paths);
      }

    describer d;
    d.value (c.v, 1, "");
    c.description = "call __quorbel__ (" + call + ")\n" + paths_line
                    + "value\n" + d.text;
    return c;
  }

  // "" when the module does with the call what the model says, or what
  // differs.

  std::string
  check_call (const model_call& c)
  {
    std::string text;
    bool refused;
    const std::string m = call_message (c.args, text, refused);
    if (! c.refusal.empty ())
      {
        if (! refused)
          return "expected the refusal '" + c.refusal + "', got "
                 + (m.empty () ? "the text " + record_text (text.substr (0, 200)) : m);
        if (m != c.refusal)
          return "expected the refusal '" + c.refusal + "', got '" + m + "'";
        return check_recovered ();
      }
    if (refused)
      return "unexpected refusal '" + m + "'";
    if (! m.empty ())
      return m;
    if (text != c.text)
      {
        std::size_t k = 0;
        while (k < text.size () && k < c.text.size () && text[k] == c.text[k])
          k++;
        const std::size_t from = k < 40 ? 0 : k - 40;
        return "the text differs from the model's at byte " + std::to_string (k)
               + ": written '" + record_text (text.substr (from, 80))
               + "', the model's '" + record_text (c.text.substr (from, 80)) + "'";
      }
    const std::string r = check_reads_back (text, c.v);
    if (! r.empty ())
      return "the model's text: " + r + ", in " + record_text (text.substr (0, 400))
             + (text.size () > 400 ? "..." : "");
    return "";
  }
}
