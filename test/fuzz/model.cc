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

// The fuzz harness's model of the writer.

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "../oracle/literal_search.h"
#include "model.h"

namespace fuzz
{
  std::string
  class_message (const std::string& name)
  {
    return "__quorbel__: values of class '" + name + "' cannot be written to JSON.";
  }

  std::string
  first_refusal (const node& v)
  {
    switch (v.kind)
      {
      case node_kind::struct_array:
      case node_kind::cell:
        if (! is_vector_shape (v.dims))
          return msg_vectors;
        for (const node& k : v.kids)
          {
            std::string m = first_refusal (k);
            if (! m.empty ())
              return m;
          }
        return "";

      case node_kind::chars:
        if (v.dims(0) >= 2)
          return msg_rows;
        if (v.dims.ndims () > 2)
          return msg_chars_nd;
        return "";

      case node_kind::numeric:
        if (v.complex)
          return msg_complex;
        if (! is_vector_shape (v.dims))
          return msg_vectors;
        return "";

      case node_kind::other:
        return class_message (v.class_name);
      }
    return "";
  }

  bool
  valid_utf8 (const std::string& s)
  {
    const unsigned char *p = reinterpret_cast<const unsigned char *> (s.data ());
    const std::size_t n = s.size ();
    std::size_t k = 0;
    while (k < n)
      {
        const unsigned char c = p[k];
        int len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80)
          len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
          len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
          {
            len = 3;
            if (c == 0xE0)
              lo = 0xA0;
            else if (c == 0xED)
              hi = 0x9F;
          }
        else if (c >= 0xF0 && c <= 0xF4)
          {
            len = 4;
            if (c == 0xF0)
              lo = 0x90;
            else if (c == 0xF4)
              hi = 0x8F;
          }
        else
          return false;
        if (k + len > n)
          return false;
        for (int m = 1; m < len; m++)
          {
            const unsigned char t = p[k+m];
            const unsigned char l = (m == 1 ? lo : 0x80);
            const unsigned char h = (m == 1 ? hi : 0xBF);
            if (t < l || t > h)
              return false;
          }
        k += len;
      }
    return true;
  }

  bool
  all_utf8 (const node& v)
  {
    if (v.kind == node_kind::chars)
      return valid_utf8 (v.text);
    for (const std::string& k : v.keys)
      if (! valid_utf8 (k))
        return false;
    for (const node& k : v.kids)
      if (! all_utf8 (k))
        return false;
    return true;
  }

  namespace
  {
    // S between quotation marks, escaped as the writer escapes: the short
    // escapes, \u00XX for the other control bytes, \u003c for "<", and
    // the separators U+2028 and U+2029; every other byte as it is.
    void
    model_string (std::string& out, const std::string& s)
    {
      out.push_back ('"');
      for (std::size_t k = 0; k < s.size (); k++)
        {
          const unsigned char c = s[k];
          switch (c)
            {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '<': out += "\\u003c"; break;
            default:
              if (c < 0x20)
                {
                  char b[8];
                  std::snprintf (b, sizeof (b), "\\u%04x", c);
                  out += b;
                }
              // U+2028 and U+2029, when all three bytes are there.
              else if (c == 0xE2 && k + 2 < s.size () && s[k+1] == '\x80'
                       && (s[k+2] == '\xa8' || s[k+2] == '\xa9'))
                {
                  out += (s[k+2] == '\xa8' ? "\\u2028" : "\\u2029");
                  k += 2;
                }
              else
                out.push_back (char (c));
            }
        }
      out.push_back ('"');
    }

    void
    model_element (std::string& out, const node& v, std::size_t k)
    {
      switch (v.cls)
        {
        case num_class::logical:
          out += v.b[k] ? "true" : "false";
          return;
        case num_class::int8: case num_class::int16:
        case num_class::int32: case num_class::int64:
          out += std::to_string (v.i[k]);
          return;
        case num_class::uint8: case num_class::uint16:
        case num_class::uint32: case num_class::uint64:
          out += std::to_string (v.u[k]);
          return;
        case num_class::single:
          out += std::isfinite (v.f[k]) ? literal_search::single_text (v.f[k]) : "null";
          return;
        case num_class::dbl:
          out += std::isfinite (v.d[k]) ? literal_search::double_text (v.d[k]) : "null";
          return;
        }
    }
  }

  void
  model_json (std::string& out, const node& v, const std::string& path,
              bool in_cell, const std::set<std::string>& paths)
  {
    const bool forced = ! in_cell && paths.count (path) > 0;
    switch (v.kind)
      {
      case node_kind::struct_array:
        {
          const octave_idx_type n = v.dims.numel ();
          const std::size_t nf = v.keys.size ();
          const bool bracket = forced || n != 1;
          if (bracket)
            out.push_back ('[');
          for (octave_idx_type i = 0; i < n; i++)
            {
              if (i > 0)
                out.push_back (',');
              out.push_back ('{');
              for (std::size_t f = 0; f < nf; f++)
                {
                  if (f > 0)
                    out.push_back (',');
                  model_string (out, v.keys[f]);
                  out.push_back (':');
                  model_json (out, v.kids[i * nf + f],
                              child_path (path, v.keys[f]), false, paths);
                }
              out.push_back ('}');
            }
          if (bracket)
            out.push_back (']');
          return;
        }

      case node_kind::cell:
        out.push_back ('[');
        for (std::size_t k = 0; k < v.kids.size (); k++)
          {
            if (k > 0)
              out.push_back (',');
            model_json (out, v.kids[k], path, true, paths);
          }
        out.push_back (']');
        return;

      case node_kind::chars:
        if (forced)
          out.push_back ('[');
        model_string (out, v.text);
        if (forced)
          out.push_back (']');
        return;

      case node_kind::numeric:
        {
          const octave_idx_type n = v.dims.numel ();
          const bool bracket = forced || n != 1;
          if (bracket)
            out.push_back ('[');
          for (octave_idx_type k = 0; k < n; k++)
            {
              if (k > 0)
                out.push_back (',');
              model_element (out, v, k);
            }
          if (bracket)
            out.push_back (']');
          return;
        }

      case node_kind::other:
        return;
      }
  }

}
