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

// The fuzz harness's description of a call, for the records.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../oracle/literal_search.h"
#include "record.h"

namespace fuzz
{
  std::string
  quoted (const std::string& s)
  {
    std::string r = "\"";
    for (unsigned char c : s)
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
        r.push_back (char (c));
      else
        {
          char b[8];
          std::snprintf (b, sizeof (b), "\\x%02x", c);
          r += b;
        }
    return r + "\"";
  }

  std::string
  record_text (const std::string& s)
  {
    std::string r;
    for (std::size_t k = 0; k < s.size (); k++)
      {
        const unsigned char c = s[k];
        if (c >= 0x20 && c < 0x7F
            && ! (c == '\\' && k + 1 < s.size () && s[k+1] == 'x'))
          r.push_back (char (c));
        else
          {
            char b[8];
            std::snprintf (b, sizeof (b), "\\x%02x", c);
            r += b;
          }
      }
    return r;
  }

  std::string
  size_text (const dim_vector& dv)
  {
    std::string r;
    for (int k = 0; k < dv.ndims (); k++)
      r += (k ? "x" : "") + std::to_string (dv(k));
    return r;
  }

  namespace
  {
    // Numbers exactly: the shortest text that reads back as the same value,
    // and a NaN with its bits.
    std::string
    exact (double x)
    {
      if (std::isnan (x))
        {
          char b[32];
          std::uint64_t bits;
          std::memcpy (&bits, &x, sizeof (bits));
          std::snprintf (b, sizeof (b), "NaN(%016llx)", (unsigned long long) bits);
          return b;
        }
      if (std::isinf (x))
        return x < 0 ? "-Inf" : "Inf";
      return literal_search::first_exact (x, 1, 17);
    }

    std::string
    exact (float x)
    {
      if (std::isnan (x))
        {
          char b[32];
          std::uint32_t bits;
          std::memcpy (&bits, &x, sizeof (bits));
          std::snprintf (b, sizeof (b), "NaN(%08lx)", (unsigned long) bits);
          return b;
        }
      if (std::isinf (x))
        return x < 0 ? "-Inf" : "Inf";
      return literal_search::first_exact (x, 1, 9);
    }

    const char *
    class_text (num_class c)
    {
      static const char *const names[] =
        { "logical", "int8", "int16", "int32", "int64", "uint8", "uint16",
          "uint32", "uint64", "single", "double" };
      return names[static_cast<int> (c)];
    }

    std::string
    element_text (const node& v, std::size_t k)
    {
      switch (v.cls)
        {
        case num_class::logical:
          return v.b[k] ? "true" : "false";
        case num_class::int8: case num_class::int16:
        case num_class::int32: case num_class::int64:
          return std::to_string (v.i[k]);
        case num_class::uint8: case num_class::uint16:
        case num_class::uint32: case num_class::uint64:
          return std::to_string (v.u[k]);
        case num_class::single:
          return v.complex ? "(" + exact (v.f[k]) + ", " + exact (v.f_im[k]) + ")"
                           : exact (v.f[k]);
        case num_class::dbl:
          if (v.complex)
            return "(" + exact (v.d[k]) + ", " + exact (v.d_im[k]) + ")";
          return exact (v.d_given.empty () ? v.d[k] : v.d_given[k]);
        }
      return "";
    }

    // A 1-by-1 cell, or a scalar struct of one field: one level of a chain.
    bool
    is_link (const node& v)
    {
      const bool one = v.dims.ndims () == 2 && v.dims(0) == 1 && v.dims(1) == 1;
      return one && ((v.kind == node_kind::cell && v.kids.size () == 1)
                     || (v.kind == node_kind::struct_array && v.keys.size () == 1));
    }
  }

  void
  describer::value (const node& v, int depth, const std::string& prefix)
  {
    // Four or more links in a row are one line, {} for a cell and
    // ."name" for a struct, so that a chain thousands of levels deep
    // stays small.
    int links = 0;
    for (const node *p = &v; is_link (*p); p = &p->kids[0])
      links++;
    if (links >= 4)
      {
        std::string s = prefix + "chain of " + std::to_string (links) + " levels:";
        const node *p = &v;
        for (int k = 0; k < links; k++, p = &p->kids[0])
          s += p->kind == node_kind::cell ? " {}" : " ." + quoted (p->keys[0]);
        line (depth, s);
        value (*p, depth + 1, "");
        return;
      }

    const std::string size = size_text (v.dims);
    switch (v.kind)
      {
      case node_kind::struct_array:
        {
          std::string s = prefix + "struct " + size;
          if (v.keys.empty ())
            s += ", no fields";
          else
            {
              s += ", fields";
              for (const std::string& k : v.keys)
                s += " " + quoted (k);
            }
          line (depth, s);
          const octave_idx_type n = v.dims.numel ();
          const std::size_t nf = v.keys.size ();
          for (octave_idx_type i = 0; i < n; i++)
            for (std::size_t f = 0; f < nf; f++)
              value (v.kids[i * nf + f], depth + 1,
                     (n == 1 ? "" : "(" + std::to_string (i + 1) + ") ")
                     + quoted (v.keys[f]) + ": ");
          return;
        }

      case node_kind::cell:
        line (depth, prefix + "cell " + size);
        for (std::size_t k = 0; k < v.kids.size (); k++)
          value (v.kids[k], depth + 1, "{" + std::to_string (k + 1) + "} ");
        return;

      case node_kind::chars:
        line (depth, prefix + "char " + size + (v.dq ? " double-quoted " : " ")
                     + quoted (v.text));
        return;

      case node_kind::numeric:
        {
          std::string s = prefix + class_text (v.cls) + " " + size;
          if (v.sparse)
            s += v.d_given.empty () ? " sparse" : " sparse, made from";
          if (v.complex)
            s += " complex";
          if (v.range)
            s += " range from " + exact (v.range_base) + " by " + exact (v.range_inc);
          const std::size_t n = v.dims.numel ();
          // Ten numbers to a line.
          if (n <= 10)
            {
              if (n > 0)
                s += ":";
              for (std::size_t k = 0; k < n; k++)
                s += " " + element_text (v, k);
              line (depth, s);
              return;
            }
          line (depth, s + ":");
          for (std::size_t k = 0; k < n; k += 10)
            {
              std::string l;
              for (std::size_t m = k; m < std::min (n, k + 10); m++)
                l += (m > k ? " " : "") + element_text (v, m);
              line (depth + 1, l);
            }
          return;
        }

      case node_kind::other:
        line (depth, prefix + v.class_name + " " + size + ", " + v.what);
        return;
      }
  }
}
