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
    // ------------------------------------------------------------------
    // Parsed JSON: the decoded values, and each number's own token.

    struct jv
    {
      enum type_t { null_t, bool_t, number_t, string_t, array_t, object_t };
      type_t type = null_t;
      bool b = false;
      std::string s;                  // string bytes, or a number's token
      double num = 0;                 // a number as the parser read it
      bool num_is_integer = false;    // read as an integer ...
      std::int64_t ival = 0;          // ... of this value when signed
      std::uint64_t uval = 0;         // ... or unsigned
      bool num_unsigned = false;
      std::vector<std::string> keys;
      std::vector<jv> items;
    };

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

    typedef nlohmann::ordered_json ojson;

    // The module copies the bytes of a string as they are, valid UTF-8 or
    // not, and nlohmann's parser reads only UTF-8.  A text whose strings
    // may hold other bytes is read raised: each byte B of 0x80 and above
    // as the code point U+F700 + B, of the Private Use Area, in UTF-8;
    // every other byte, and so the whole grammar of JSON, stays the same.
    // The strings read are lowered back to the bytes.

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

    // S, which nlohmann read from a raised text, with each code point from
    // U+F780 to U+F7FF (EF 9E 80 to EF 9F BF) lowered back to its byte;
    // the others, such as those of \u escapes, stay as they are.
    std::string
    lowered (const std::string& s)
    {
      std::string r;
      for (std::size_t k = 0; k < s.size (); k++)
        {
          const unsigned char c = s[k];
          const unsigned char c1 = k + 1 < s.size () ? s[k+1] : 0;
          if (c == 0xEF && k + 2 < s.size () && (c1 == 0x9E || c1 == 0x9F))
            {
              r.push_back (char (0x80 | ((c1 & 1) << 6) | (s[k+2] & 0x3F)));
              k += 2;
            }
          else
            r.push_back (char (c));
        }
      return r;
    }

    // The value J that nlohmann read, with the token of each number from
    // TOKENS, from NEXT on; its strings lowered when LOWER.

    jv
    from_nlohmann (const ojson& j, const std::vector<std::string>& tokens,
                   std::size_t& next, bool lower)
    {
      jv v;
      switch (j.type ())
        {
        case ojson::value_t::null:
          v.type = jv::null_t;
          break;
        case ojson::value_t::boolean:
          v.type = jv::bool_t;
          v.b = j.get<bool> ();
          break;
        case ojson::value_t::number_integer:
          v.type = jv::number_t;
          v.num_is_integer = true;
          v.ival = j.get<std::int64_t> ();
          v.num = double (v.ival);
          v.s = next < tokens.size () ? tokens[next++] : "";
          break;
        case ojson::value_t::number_unsigned:
          v.type = jv::number_t;
          v.num_is_integer = true;
          v.num_unsigned = true;
          v.uval = j.get<std::uint64_t> ();
          v.num = double (v.uval);
          v.s = next < tokens.size () ? tokens[next++] : "";
          break;
        case ojson::value_t::number_float:
          v.type = jv::number_t;
          v.num = j.get<double> ();
          v.s = next < tokens.size () ? tokens[next++] : "";
          break;
        case ojson::value_t::string:
          v.type = jv::string_t;
          v.s = lower ? lowered (j.get<std::string> ()) : j.get<std::string> ();
          break;
        case ojson::value_t::array:
          v.type = jv::array_t;
          for (const ojson& e : j)
            v.items.push_back (from_nlohmann (e, tokens, next, lower));
          break;
        case ojson::value_t::object:
          v.type = jv::object_t;
          for (auto it = j.begin (); it != j.end (); ++it)
            {
              v.keys.push_back (lower ? lowered (it.key ()) : it.key ());
              v.items.push_back (from_nlohmann (it.value (), tokens, next, lower));
            }
          break;
        default:
          v.type = jv::null_t;
          v.s = "unexpected JSON type";
          break;
        }
      return v;
    }

    // ------------------------------------------------------------------
    // Comparing the parsed text with the model.

    class comparer
    {
    public:

      comparer (const std::set<std::string>& paths) : m_paths (paths) { }

      // "" when J is what V must be written as at PATH, or what differs.
      std::string compare (const node& v, const jv& j, const std::string& path,
                           bool in_cell);

    private:

      std::string number (const node& v, octave_idx_type k, const jv& j);

      const std::set<std::string>& m_paths;
    };

    std::string
    comparer::number (const node& v, octave_idx_type k, const jv& j)
    {
      const std::string at = " (element " + std::to_string (k) + ")";
      if (v.cls == num_class::logical)
        {
          if (j.type != jv::bool_t || j.b != v.b[k])
            return "logical differs" + at;
          return "";
        }
      switch (v.cls)
        {
        case num_class::int8: case num_class::int16:
        case num_class::int32: case num_class::int64:
          {
            const std::int64_t x = v.i[k];
            const bool ok = j.type == jv::number_t && j.num_is_integer
                            && (j.num_unsigned ? (x >= 0 && j.uval == std::uint64_t (x))
                                               : j.ival == x);
            if (! ok)
              return "integer " + std::to_string (x) + " written as " + j.s + at;
            return "";
          }
        case num_class::uint8: case num_class::uint16:
        case num_class::uint32: case num_class::uint64:
          {
            const std::uint64_t x = v.u[k];
            const bool ok = j.type == jv::number_t && j.num_is_integer
                            && (j.num_unsigned ? j.uval == x : (j.ival == 0 && x == 0));
            if (! ok)
              return "integer " + std::to_string (x) + " written as " + j.s + at;
            return "";
          }
        default:
          break;
        }

      const bool single = (v.cls == num_class::single);
      const double x = single ? double (v.f[k]) : v.d[k];
      char want[40];
      std::snprintf (want, sizeof (want), single ? "%.9g" : "%.17g", x);
      if (! std::isfinite (x))
        {
          if (j.type != jv::null_t)
            return std::string ("non-finite ") + want + " not written as null" + at;
          return "";
        }
      if (j.type != jv::number_t)
        return std::string ("number ") + want + " not written as a number" + at;
      if (j.s.empty ())
        return "no token for " + std::string (want) + at;
      // The sign, -0 included, by the token: parsers read -0 as 0.
      if ((j.s[0] == '-') != bool (std::signbit (x)))
        return std::string ("sign of ") + want + " differs: " + j.s + at;
      if (single)
        {
          // The nearest double to the text, read back as a single.
          if (float (j.num) != v.f[k]
              || std::strtof (j.s.c_str (), nullptr) != v.f[k])
            return std::string ("single ") + want + " written as " + j.s + at;
        }
      else if (j.num != x || std::strtod (j.s.c_str (), nullptr) != x)
        return std::string ("double ") + want + " written as " + j.s + at;
      return "";
    }

    std::string
    comparer::compare (const node& v, const jv& j, const std::string& path,
                       bool in_cell)
    {
      const bool forced = ! in_cell && m_paths.count (path) > 0;
      // Made only for a message: this runs once per level of nesting.
      auto where = [&path] (void) { return " at path '" + record_text (path) + "'"; };

      switch (v.kind)
        {
        case node_kind::struct_array:
          {
            const octave_idx_type n = v.dims.numel ();
            const std::size_t nf = v.keys.size ();
            const jv *objects = &j;
            if (n == 0 || forced || n != 1)
              {
                if (j.type != jv::array_t || j.items.size () != std::size_t (n))
                  return "struct array of " + std::to_string (n)
                         + " not written as an array of as many" + where ();
              }
            for (octave_idx_type i = 0; i < n; i++)
              {
                const jv& o = (n == 1 && ! forced) ? *objects : j.items[i];
                if (o.type != jv::object_t || o.keys.size () != nf)
                  return "struct element " + std::to_string (i)
                         + " not an object of " + std::to_string (nf) + " fields" + where ();
                for (std::size_t f = 0; f < nf; f++)
                  {
                    if (o.keys[f] != v.keys[f])
                      return "field name '" + record_text (v.keys[f]) + "' written as '"
                             + record_text (o.keys[f]) + "'" + where ();
                    std::string r = compare (v.kids[i * nf + f], o.items[f],
                                             child_path (path, v.keys[f]), false);
                    if (! r.empty ())
                      return r;
                  }
              }
            return "";
          }

        case node_kind::cell:
          {
            const std::size_t n = v.kids.size ();
            if (j.type != jv::array_t || j.items.size () != n)
              return "cell of " + std::to_string (n)
                     + " not written as an array of as many" + where ();
            for (std::size_t k = 0; k < n; k++)
              {
                std::string r = compare (v.kids[k], j.items[k], path, true);
                if (! r.empty ())
                  return r;
              }
            return "";
          }

        case node_kind::chars:
          {
            const jv *s = &j;
            if (forced)
              {
                if (j.type != jv::array_t || j.items.size () != 1)
                  return "forced string not written as an array of one" + where ();
                s = &j.items[0];
              }
            if (s->type != jv::string_t || s->s != v.text)
              return "string '" + record_text (v.text) + "' written as '" + record_text (s->s)
                     + "'" + where ();
            return "";
          }

        case node_kind::numeric:
          {
            const octave_idx_type n = v.dims.numel ();
            if (forced || n != 1)
              {
                if (j.type != jv::array_t || j.items.size () != std::size_t (n))
                  return "numeric vector of " + std::to_string (n) + " ("
                         + v.value.class_name () + " " + v.dims.str ()
                         + ") not written as an array of as many" + where ();
                for (octave_idx_type k = 0; k < n; k++)
                  {
                    std::string r = number (v, k, j.items[k]);
                    if (! r.empty ())
                      return r + where ();
                  }
                return "";
              }
            std::string r = number (v, 0, j);
            return r.empty () ? r : r + where ();
          }

        case node_kind::other:
          return "a refused value was written" + where ();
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

    std::string
    check_text (const std::string& text, const node& v,
                const std::set<std::string>& paths)
    {
      if (text.find ('<') != std::string::npos)
        return "the text holds a raw '<'";
      if (text.find ("\xe2\x80\xa8") != std::string::npos
          || text.find ("\xe2\x80\xa9") != std::string::npos)
        return "the text holds a raw U+2028 or U+2029";

      // A text whose strings are all valid UTF-8 must be valid UTF-8 as a
      // whole, which nlohmann checks; another is read raised.
      const bool raise = ! all_utf8 (v);
      ojson j;
      try
        {
          j = ojson::parse (raise ? raised (text) : text);
        }
      catch (const ojson::exception& e)
        {
          return std::string ("nlohmann rejects the text: ") + e.what ();
        }
      const std::vector<std::string> tokens = number_tokens (text);
      std::size_t next = 0;
      const jv parsed = from_nlohmann (j, tokens, next, raise);
      if (next != tokens.size ())
        return "number tokens out of step with the parsed values";

      comparer c (paths);
      const std::string r = c.compare (v, parsed, "", false);
      if (! r.empty ())
        return r + ", in the text " + record_text (text.substr (0, 400))
               + (text.size () > 400 ? "..." : "");
      return r;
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
    const std::string r = check_text (text, c.v, c.paths);
    if (! r.empty ())
      return r;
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
    return "";
  }
}
