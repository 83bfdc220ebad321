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

// The input reader and the value builder of the fuzz harness.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <octave/oct.h>
#include <octave/Cell.h>
#include <octave/oct-map.h>
#include <octave/interpreter.h>
#include <octave/parse.h>
#include <octave/Range.h>

#include "builder.h"

namespace fuzz
{
  bool
  is_vector_shape (const dim_vector& dv)
  {
    return dv.ndims () == 2 && ! (dv(0) >= 2 && dv(1) >= 2);
  }

  std::string
  child_path (const std::string& path, const std::string& key)
  {
    return path.empty () ? key : path + "." + key;
  }

  namespace
  {
    // Values of other classes, made once by the interpreter.
    struct other_value
    {
      const char *class_name;
      std::string what;
      octave_value value;
    };
    std::vector<other_value> others;

    // The bits come from input::bits, which puts the input bytes together
    // in little-endian order by arithmetic.  Copying an integer into a
    // floating-point value of the same size keeps its bit pattern on a
    // big-endian machine as well (the two are stored in the same order),
    // so the same bytes make the same number everywhere.
    static_assert (std::numeric_limits<double>::is_iec559
                   && std::numeric_limits<float>::is_iec559,
                   "the input decoder builds IEEE 754 numbers from their bits");
    static_assert (sizeof (double) == 8 && sizeof (float) == 4,
                   "the input decoder builds 64-bit doubles and 32-bit singles");

    double
    double_from_bits (std::uint64_t b)
    {
      double x;
      std::memcpy (&x, &b, sizeof (x));
      return x;
    }

    float
    float_from_bits (std::uint32_t b)
    {
      float x;
      std::memcpy (&x, &b, sizeof (x));
      return x;
    }

    double
    make_double (input& in)
    {
      static const double special[] =
        {
          0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 0.1 + 0.2, 0.5, 2.5, 123.5,
          5e-324, -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
          1.7976931348623157e308, -1.7976931348623157e308,
          std::numeric_limits<double>::quiet_NaN (),
          -std::numeric_limits<double>::quiet_NaN (),
          std::numeric_limits<double>::infinity (),
          -std::numeric_limits<double>::infinity (),
          1e21, 1e-7, 1e15, 1e16, 1e17, 9007199254740992.0, 9007199254740994.0,
          9223372036854775808.0, 18446744073709551616.0, 123456789012345680000.0,
          100000.0, 0.0001, 1e-5, 0.000123, 2.220446049250313e-16,
          123456789012345.0, 1234567890123456.0, 12345678901234567.0, 1e300,
          1e-300, 1e22, 5e-310, 4.35e-5, 1e23, 0.3, 2.0 / 3
        };
      const unsigned mode = in.byte () % 10;
      switch (mode)
        {
        case 0:
        case 1:
          return special[in.byte () % (sizeof (special) / sizeof (special[0]))];
        case 2:
          return double_from_bits (in.bits (8));
        case 3:
          // A subnormal, or zero, of either sign.
          return double_from_bits (in.bits (8) & 0x800FFFFFFFFFFFFFull);
        case 4:
          {
            // A power of two, of either sign, from 2^-1074 to 2^1023.
            const std::uint64_t e = in.bits (2) % 2098;
            const double p = std::ldexp (1.0, int (e) - 1074);
            return (e & 1) ? -p : p;
          }
        case 5:
          return double (std::int64_t (in.bits (3)) - (1 << 23));
        case 6:
          {
            // One read to a statement: within one expression the order of
            // the reads is the compiler's, and differs between machines.
            const double m = double (std::int64_t (in.bits (4)));
            return m / std::pow (10.0, in.byte () % 20);
          }
        case 7:
          {
            // NaNs with any payload, and NA.
            const std::uint64_t payload = in.bits (7) & 0x000FFFFFFFFFFFFFull;
            return double_from_bits (0x7FF0000000000000ull | (payload ? payload : 1954));
          }
        case 8:
          {
            // Any mantissa, exponent near zero.
            const std::uint64_t m = in.bits (7) & 0x800FFFFFFFFFFFFFull;
            const std::uint64_t e = 1023 - 60 + in.byte () % 120;
            return double_from_bits (m | (e << 52));
          }
        default:
          return double (in.byte ());
        }
    }

    float
    make_float (input& in)
    {
      static const float special[] =
        {
          0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 1.0f / 3, 16777216.0f, 16777217.0f,
          1e10f, 100000.0f, 1e6f, 123456.0f, 1234567.0f, 1.4e-45f, -1.4e-45f,
          1.1754944e-38f, 1.1754942e-38f, 3.4028235e38f, -3.4028235e38f,
          std::numeric_limits<float>::quiet_NaN (),
          std::numeric_limits<float>::infinity (),
          -std::numeric_limits<float>::infinity (), 0.3f, 1e-5f, 0.0001f
        };
      const unsigned mode = in.byte () % 7;
      switch (mode)
        {
        case 0:
        case 1:
          return special[in.byte () % (sizeof (special) / sizeof (special[0]))];
        case 2:
          return float_from_bits (std::uint32_t (in.bits (4)));
        case 3:
          return float_from_bits (std::uint32_t (in.bits (4)) & 0x807FFFFFu);
        case 4:
          {
            const std::uint64_t e = in.bits (2) % 556;
            const float p = std::ldexp (1.0f, int (e / 2) - 149);
            return (e & 1) ? -p : p;
          }
        case 5:
          return static_cast<float> (make_double (in));
        default:
          return float (std::int32_t (in.bits (3)) - (1 << 23));
        }
    }

    template <typename T>
    T
    make_integer (input& in)
    {
      const unsigned mode = in.byte () % 6;
      switch (mode)
        {
        case 0:
          return std::numeric_limits<T>::min ();
        case 1:
          return std::numeric_limits<T>::max ();
        case 2:
          return T (0);
        case 3:
          return T (in.byte () % 3) - T (1);
        default:
          return T (in.bits (sizeof (T)));
        }
    }

    // A shape for a container or an array, one that is written or one that
    // is refused; a vector has at most LONGEST elements, or 601.

    dim_vector
    make_shape (input& in, octave_idx_type longest)
    {
      const unsigned mode = in.byte () % 16;
      const octave_idx_type n = 2 + in.byte () % std::max<octave_idx_type> (1, longest - 1);
      switch (mode)
        {
        case 0: case 1: case 2: case 3: return dim_vector (1, 1);
        case 4: case 5:                 return dim_vector (1, n);
        case 6: case 7:                 return dim_vector (n, 1);
        case 8:                         return dim_vector (0, 0);
        case 9:                         return dim_vector (1, 0);
        case 10:                        return dim_vector (0, 1 + in.byte () % 4);
        case 11:                        return dim_vector (1 + in.byte () % 4, 0);
        case 12:                        return dim_vector (2, 2 + in.byte () % 2);
        case 13:
          {
            // 1-by-1-by-0 or 1-by-1-by-2; 1-by-1-by-1 is 1-by-1.
            dim_vector dv (1, 1);
            dv.resize (3);
            dv(2) = in.byte () % 3;
            dv.chop_trailing_singletons ();
            return dv;
          }
        case 14:                        return dim_vector (1, 1 + (in.byte () % 2) * 600);
        default:                        return dim_vector (1, 1);
        }
    }

    // True when every element base + k * inc of a range of N is the same
    // number whether the multiply and the add are rounded apart or fused
    // into one rounding, as Octave's build for s390x does.  (The harness
    // is built with -ffp-contract=off, so that its own sum is not fused.)

    bool
    same_when_fused (double base, double inc, octave_idx_type n)
    {
      for (octave_idx_type k = 0; k < n; k++)
        {
          const double product = double (k) * inc;
          if (std::fma (double (k), inc, base) != base + product)
            return false;
        }
      return true;
    }
  }

  std::string
  builder::make_key (const std::vector<std::string>& taken)
  {
    static const char *const names[] =
      { "a", "b", "data", "datasets", "x1", "a.b", "", "a<b", "q\"u", "\\",
        "e\xe2\x80\xa8s", "\xc3\xa9", "\xe2", "\xff\xfe", "A", "labels",
        "long_field_name_of_many_letters" };
    std::string key;
    const unsigned mode = m_in.byte () % 4;
    if (mode < 3)
      key = names[m_in.byte () % (sizeof (names) / sizeof (names[0]))];
    else
      key = m_in.bytes (m_in.byte () % 9);
    // Field names of one struct are distinct.
    while (std::find (taken.begin (), taken.end (), key) != taken.end ())
      key.push_back ('_');
    return key;
  }

  node
  builder::value (const std::string& path, int depth)
  {
    node v = make_value (path, depth);
    // Octave drops trailing dimensions of one: 1-by-0-by-1 is 1-by-0.
    v.dims = v.value.dims ();
    return v;
  }

  node
  builder::make_value (const std::string& path, int depth)
  {
    const unsigned op = m_in.byte () % 16;
    if (m_budget <= 0 || depth > 40)
      return (op & 1) ? make_chars () : make_numeric ();
    m_budget--;
    switch (op)
      {
      case 0: case 1: case 2:   return make_numeric ();
      case 3: case 4:           return make_chars ();
      case 5: case 6: case 7:   return make_struct (path, depth);
      case 8: case 9: case 10:  return make_cell (path, depth);
      case 11:                  return make_other ();
      case 12:                  if (! m_deep)
                                  return make_deep (path, depth);
                                return make_numeric ();
      default:                  return (op & 1) ? make_numeric () : make_chars ();
      }
  }

  node
  builder::make_struct (const std::string& path, int depth)
  {
    node v;
    v.kind = node_kind::struct_array;
    const bool scalar = m_in.byte () & 1;
    v.dims = scalar ? dim_vector (1, 1) : make_shape (m_in, 5);
    if (v.dims.numel () > 40)
      v.dims = dim_vector (17, 1);
    const int nf = m_in.byte () % 4;
    for (int j = 0; j < nf; j++)
      v.keys.push_back (make_key (v.keys));
    const octave_idx_type n = v.dims.numel ();
    const bool refused = ! is_vector_shape (v.dims);
    for (const std::string& key : v.keys)
      real_paths.push_back (child_path (path, key));
    for (octave_idx_type i = 0; i < n; i++)
      for (const std::string& key : v.keys)
        {
          if (refused)
            {
              node e;
              e.value = octave_value (Matrix ());
              e.dims = e.value.dims ();
              v.kids.push_back (std::move (e));
            }
          else
            v.kids.push_back (value (child_path (path, key), depth + 1));
        }

    if (scalar)
      {
        octave_scalar_map m;
        for (std::size_t j = 0; j < v.keys.size (); j++)
          m.setfield (v.keys[j], v.kids[j].value);
        v.value = m;
      }
    else
      {
        octave_map m (v.dims);
        for (std::size_t j = 0; j < v.keys.size (); j++)
          {
            Cell c (v.dims);
            for (octave_idx_type i = 0; i < n; i++)
              c(i) = v.kids[i * v.keys.size () + j].value;
            m.setfield (v.keys[j], c);
          }
        v.value = m;
      }
    return v;
  }

  node
  builder::make_cell (const std::string& path, int depth)
  {
    node v;
    v.kind = node_kind::cell;
    v.dims = make_shape (m_in, 20);
    if (v.dims.numel () > 40)
      v.dims = dim_vector (1, 17);
    const bool refused = ! is_vector_shape (v.dims);
    Cell c (v.dims);
    for (octave_idx_type i = 0; i < v.dims.numel (); i++)
      {
        node e;
        if (refused)
          {
            e.value = octave_value (Matrix ());
            e.dims = e.value.dims ();
          }
        else
          e = value (path, depth + 1);
        c(i) = e.value;
        v.kids.push_back (std::move (e));
      }
    v.value = c;
    return v;
  }

  node
  builder::make_chars (void)
  {
    static const char *const pieces[] =
      { "<", "</script>", "<!--", "\"", "\\", "\xe2\x80\xa8", "\xe2\x80\xa9",
        "\xe2", "\xe2\x80", "\xe2\x80\xa6", "\xe2\xe2\x80\xa8", "\xc3\xa9",
        "\xf0\x9f\x98\x80", "\xe4\xb8\xad", "/", ">", "&", "'", " ", "\x7f",
        "abcdefghijklmnopq", "\xed\xa0\x80", "\xc0\xaf", "\xff", "\x80",
        "\xf4\x90\x80\x80" };
    node v;
    v.kind = node_kind::chars;
    const unsigned shape = m_in.byte () % 16;
    const int count = m_in.byte () % 24;
    for (int k = 0; k < count; k++)
      {
        // Any byte, or a piece that matters to the escaper or to UTF-8.
        const std::uint8_t c = m_in.byte ();
        if (c < 128)
          v.text.push_back (char (m_in.byte ()));
        else
          v.text.append (pieces[c % (sizeof (pieces) / sizeof (pieces[0]))]);
      }
    // A long run now and then, for the scan sixteen bytes at a time.
    if (shape == 15)
      {
        // The count after first: the order that the saved inputs were
        // made with.
        const std::size_t after = m_in.byte () % 40;
        const std::size_t before = m_in.byte ();
        v.text = std::string (before, 'x') + v.text + std::string (after, 'y');
      }

    if (shape < 11 || shape == 15)
      v.dims = dim_vector (1, v.text.size ());
    else if (shape == 11)
      {
        v.dims = dim_vector (0, m_in.byte () % 3);
        v.text.clear ();
      }
    else if (shape == 12)
      {
        // Two or more rows, even of no columns.
        const octave_idx_type rows = 2 + m_in.byte () % 3;
        const octave_idx_type cols = v.text.size () / rows;
        v.dims = dim_vector (rows, cols);
        v.text.resize (rows * cols);
      }
    else if (shape == 13)
      {
        v.dims = dim_vector (1, v.text.size ());
        v.dims.resize (3);
        v.dims(2) = 2;
        v.text += v.text;
      }
    else
      {
        // A column of one character is a row too.
        v.text.resize (std::min<std::size_t> (v.text.size (), 1));
        v.dims = dim_vector (v.text.size (), v.text.size ());
      }

    charNDArray a (v.dims);
    for (octave_idx_type k = 0; k < a.numel (); k++)
      a(k) = v.text[k];
    v.dq = shape & 1;
    v.value = octave_value (a, v.dq ? '"' : '\'');
    return v;
  }

  node
  builder::make_numeric (void)
  {
    node v;
    v.kind = node_kind::numeric;
    v.cls = static_cast<num_class> (m_in.byte () % 11);
    v.dims = make_shape (m_in, 12);
    const unsigned variant = m_in.byte () % 16;
    const bool want_complex = (variant == 1 || variant == 2)
                              && (v.cls == num_class::dbl || v.cls == num_class::single);
    const bool want_sparse = (variant == 3 || variant == 4) && v.dims.ndims () == 2
                             && (v.cls == num_class::dbl || v.cls == num_class::logical);
    const bool want_range = (variant == 5 || variant == 6) && v.cls == num_class::dbl
                            && v.dims.ndims () == 2 && v.dims(0) == 1;
    const octave_idx_type n = v.dims.numel ();

    switch (v.cls)
      {
      case num_class::logical:
        {
          boolNDArray a (v.dims);
          for (octave_idx_type k = 0; k < n; k++)
            v.b.push_back (a(k) = m_in.byte () & 1);
          v.sparse = want_sparse;
          if (want_sparse)
            v.value = SparseBoolMatrix (boolMatrix (a));
          else
            v.value = a;
          break;
        }
#define INTEGER_CASE(NAME, T, ARRAY, STORE)                       \
      case num_class::NAME:                                       \
        {                                                         \
          ARRAY a (v.dims);                                       \
          for (octave_idx_type k = 0; k < n; k++)                 \
            {                                                     \
              const T x = make_integer<T> (m_in);                 \
              a(k) = x;                                           \
              v.STORE.push_back (x);                              \
            }                                                     \
          v.value = a;                                            \
          break;                                                  \
        }
      INTEGER_CASE (int8, std::int8_t, int8NDArray, i)
      INTEGER_CASE (int16, std::int16_t, int16NDArray, i)
      INTEGER_CASE (int32, std::int32_t, int32NDArray, i)
      INTEGER_CASE (int64, std::int64_t, int64NDArray, i)
      INTEGER_CASE (uint8, std::uint8_t, uint8NDArray, u)
      INTEGER_CASE (uint16, std::uint16_t, uint16NDArray, u)
      INTEGER_CASE (uint32, std::uint32_t, uint32NDArray, u)
      INTEGER_CASE (uint64, std::uint64_t, uint64NDArray, u)
#undef INTEGER_CASE
      case num_class::single:
        {
          FloatNDArray a (v.dims);
          for (octave_idx_type k = 0; k < n; k++)
            v.f.push_back (a(k) = make_float (m_in));
          if (want_complex)
            {
              FloatComplexNDArray c (v.dims);
              for (octave_idx_type k = 0; k < n; k++)
                {
                  v.f_im.push_back (make_float (m_in));
                  c(k) = FloatComplex (a(k), v.f_im.back ());
                }
              v.value = c;
            }
          else if (n == 1 && (variant & 8))
            v.value = octave_value (a(0));
          else
            v.value = a;
          break;
        }
      case num_class::dbl:
        {
          if (want_range)
            {
              const double base = make_double (m_in);
              const double inc = make_double (m_in);
              // Octave 6 makes a range whose base, increment or last
              // element is not finite an empty one, Octave 7 does not;
              // and elements that a fused multiply-add rounds otherwise
              // differ between machines.  Such numbers make a plain
              // array, on every version and machine alike.
              if (std::isfinite (base) && std::isfinite (inc)
                  && std::isfinite (base + double (n - 1) * inc)
                  && same_when_fused (base, inc, n))
                {
                  try
                    {
#if OCTAVE_MAJOR_VERSION >= 7
                      const octave::range<double> r
                        = octave::range<double>::make_n_element_range (base, inc, n);
#else
                      // Octave 6 has only the older Range class.
                      const Range r (base, inc, n);
#endif
                      v.value = octave_value (r, true);
                      v.range = true;
                      v.range_base = base;
                      v.range_inc = inc;
                      const NDArray a = v.value.array_value ();
                      v.dims = v.value.dims ();
                      for (octave_idx_type k = 0; k < a.numel (); k++)
                        v.d.push_back (a(k));
                      break;
                    }
                  catch (const octave::execution_exception&)
                    {
                      octave::interpreter::the_interpreter ()->recover_from_exception ();
                    }
                }
            }
          NDArray a (v.dims);
          for (octave_idx_type k = 0; k < n; k++)
            v.d.push_back (a(k) = make_double (m_in));
          if (want_complex)
            {
              ComplexNDArray c (v.dims);
              for (octave_idx_type k = 0; k < n; k++)
                {
                  v.d_im.push_back (make_double (m_in));
                  c(k) = Complex (a(k), v.d_im.back ());
                }
              v.sparse = want_sparse;
              if (want_sparse)
                v.value = SparseComplexMatrix (ComplexMatrix (c));
              else
                v.value = c;
            }
          else if (want_sparse)
            {
              // A sparse matrix keeps no zeros, so its -0 reads as 0.
              v.sparse = true;
              v.d_given = v.d;
              v.value = SparseMatrix (Matrix (a));
              for (octave_idx_type k = 0; k < n; k++)
                if (v.d[k] == 0)
                  v.d[k] = 0;
            }
          else if (n == 1 && (variant & 8))
            v.value = octave_value (a(0));
          else
            v.value = a;
          break;
        }
      }

    // Octave narrows a complex value whose imaginary parts are all zero
    // to a real one: the value holds what was built.
    v.complex = v.value.iscomplex ();
    if (! v.complex)
      {
        v.d_im.clear ();
        v.f_im.clear ();
      }
    return v;
  }

  node
  builder::make_other (void)
  {
    node v;
    v.kind = node_kind::other;
    const other_value& o = others[m_in.byte () % others.size ()];
    v.class_name = o.class_name;
    v.what = o.what;
    v.value = o.value;
    return v;
  }

  // A chain of cells and scalar structs up to a few thousand levels deep,
  // built from the inside out.

  node
  builder::make_deep (const std::string& path, int depth)
  {
    // Mostly a few dozen levels, now and then up to 3000: the deep ones
    // cost milliseconds.
    m_deep = true;
    const std::uint8_t size = m_in.byte ();
    const int levels = ((size & 7) == 7 ? 1 + int (m_in.bits (2) % 3000)
                                        : 1 + size % 64);
    struct level { bool is_cell; std::string key; };
    std::vector<level> spine;
    std::string p = path;
    for (int k = 0; k < levels; k++)
      {
        const std::uint8_t c = m_in.byte ();
        level l;
        l.is_cell = c & 1;
        if (! l.is_cell)
          {
            l.key = std::string (1, char ('a' + (c >> 1) % 3));
            p = child_path (p, l.key);
            if (k < 8 || (c & 0x80))
              real_paths.push_back (p);
          }
        spine.push_back (l);
      }
    node v = value (p, depth + 1);
    for (int k = levels - 1; k >= 0; k--)
      {
        node outer;
        if (spine[k].is_cell)
          {
            outer.kind = node_kind::cell;
            Cell c (1, 1);
            c(0) = v.value;
            outer.value = c;
          }
        else
          {
            outer.kind = node_kind::struct_array;
            outer.keys.push_back (spine[k].key);
            octave_scalar_map m;
            m.setfield (spine[k].key, v.value);
            outer.value = m;
          }
        outer.kids.push_back (std::move (v));
        v = std::move (outer);
      }
    return v;
  }

  Cell
  make_paths (input& in, const std::vector<std::string>& real,
              std::set<std::string>& set)
  {
    const int n = in.byte () % 6;
    std::vector<std::string> list;
    for (int k = 0; k < n; k++)
      {
        const unsigned mode = in.byte () % 8;
        std::string p;
        if (mode < 4 && ! real.empty ())
          p = real[in.bits (2) % real.size ()];
        else if (mode == 4 && ! real.empty ())
          {
            p = real[in.bits (2) % real.size ()];
            p = p.substr (0, in.byte () % (p.size () + 1));
          }
        else if (mode == 5 && ! real.empty ())
          p = real[in.bits (2) % real.size ()] + ".";
        else if (mode == 6)
          p = "";
        else
          p = in.bytes (in.byte () % 6);
        list.push_back (p);
        set.insert (p);
      }
    const bool column = in.byte () & 1;
    Cell c (column ? dim_vector (list.size (), 1) : dim_vector (1, list.size ()));
    for (std::size_t k = 0; k < list.size (); k++)
      c(k) = octave_value (list[k]);
    return c;
  }

  void
  start_interpreter (void)
  {
    octave::interpreter *interp = new octave::interpreter ();
    interp->initialize_history (false);
    interp->initialize_load_path ();
    interp->read_site_files (false);
    interp->read_init_files (false);
    interp->interactive (false);
    interp->initialize ();
    if (interp->execute () != 0)
      {
        std::fprintf (stderr, "harness: the interpreter does not start\n");
        std::abort ();
      }

    const char *dir = std::getenv ("QUORBEL_DIR");
    octave::feval ("addpath", ovl (octave_value (dir ? dir : "src")));

    const char *sources[] = { "sin", "@(x) x + 1" };
    for (const char *s : sources)
      others.push_back ({ "function_handle", std::string ("str2func (\"") + s + "\")",
                          octave::feval ("str2func", ovl (octave_value (s)), 1)(0) });
    others.push_back ({ "containers.Map", "containers.Map ()",
                        octave::feval ("containers.Map", octave_value_list (), 1)(0) });
    others.push_back ({ "inputParser", "inputParser ()",
                        octave::feval ("inputParser", octave_value_list (), 1)(0) });
  }
}
