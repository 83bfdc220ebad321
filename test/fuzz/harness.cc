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

// The fuzz harness of __quorbel__.  It embeds one Octave interpreter,
// builds a nested Octave value and a paths cell from the bytes of each
// input, calls __quorbel__ through feval and checks the result against
// a model of the rules, kept here apart from the module:
//
//   - a refusal is an execution_exception with the message of the first
//     value in writing order that cannot be written, and the next call
//     works again;
//   - a text holds no "<" byte and no raw U+2028 or U+2029;
//   - when every string is valid UTF-8, the text parses with nlohmann's
//     strict parser and decodes to the value built: structure, forced
//     arrays, field names and order, string bytes, doubles exactly,
//     singles read back as the same single, integers exactly, and the
//     sign of zero by its token;
//   - otherwise a small strict parser of its own, which keeps bytes of
//     0x80 and above as they are, checks the same things;
//   - and the text is, byte for byte, the one that the model writes
//     from the value built, by the rules of the writer: escapes, forced
//     arrays, number texts.
//
// Built with -DQUORBEL_FUZZ_REPLAY, the same checks run from a main ()
// over saved inputs, without libFuzzer.  Beside each saved input NAME
// (raw bytes) or NAME.hex (bytes written as hex, with comments) is its
// record NAME.expect: a description of the call and the value that the
// builder makes from the bytes, and the text or refusal that the model
// expects.  The replay fails when the input builds something else, when
// the model expects something else, or when the module disagrees with
// the model; --record writes the record of a new input.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <octave/oct.h>
#include <octave/Cell.h>
#include <octave/oct-map.h>
#include <octave/interpreter.h>
#include <octave/parse.h>
#include <octave/Range.h>

#include <nlohmann/json.hpp>

#include "../oracle/literal_search.h"

namespace
{
  // ------------------------------------------------------------------
  // The bytes of one input, read from the front.  Past the end every
  // read gives zero, which always chooses a leaf, so that building ends.

  class input
  {
  public:

    input (const std::uint8_t *data, std::size_t size)
      : m_data (data), m_size (size) { }

    bool done (void) const { return m_size == 0; }

    std::uint8_t byte (void)
    {
      if (m_size == 0)
        return 0;
      m_size--;
      return *m_data++;
    }

    std::uint64_t bits (int nbytes)
    {
      std::uint64_t v = 0;
      for (int k = 0; k < nbytes; k++)
        v |= std::uint64_t (byte ()) << (8 * k);
      return v;
    }

    std::string bytes (std::size_t n)
    {
      std::string s;
      for (std::size_t k = 0; k < n && m_size > 0; k++)
        s.push_back (char (byte ()));
      return s;
    }

  private:

    const std::uint8_t *m_data;
    std::size_t m_size;
  };

  // ------------------------------------------------------------------
  // The model: what was built, and from it what must be written.

  enum class node_kind { struct_array, cell, chars, numeric, other };

  enum class num_class
  {
    logical, int8, int16, int32, int64, uint8, uint16, uint32, uint64,
    single, dbl
  };

  struct node
  {
    node_kind kind = node_kind::numeric;
    dim_vector dims = dim_vector (1, 1);

    // Structs: field names in order, and the values element by element,
    // kids[i * keys.size () + j] for element i, field j.  Cells: kids in
    // linear order.
    std::vector<std::string> keys;
    std::vector<node> kids;

    // Character arrays: the bytes in linear order.
    std::string text;

    // Numeric and logical values, by class, in linear order.
    num_class cls = num_class::dbl;
    bool complex = false;
    std::vector<double> d;
    std::vector<float> f;
    std::vector<std::int64_t> i;
    std::vector<std::uint64_t> u;
    std::vector<bool> b;

    // How the builder made the value, for its description: a sparse
    // matrix, a range from RANGE_BASE by RANGE_INC, a double-quoted
    // character array, the imaginary parts of a complex value.
    bool sparse = false;
    bool range = false;
    double range_base = 0;
    double range_inc = 0;
    bool dq = false;
    std::vector<double> d_im;
    std::vector<float> f_im;
    // A sparse double matrix keeps no -0: the numbers it was made from.
    std::vector<double> d_given;

    // Other values: the class name that the message must give, and what
    // the value is.
    std::string class_name;
    std::string what;

    octave_value value;
  };

  bool
  is_vector_shape (const dim_vector& dv)
  {
    return dv.ndims () == 2 && ! (dv(0) >= 2 && dv(1) >= 2);
  }

  const char *const msg_vectors = "__quorbel__: arrays must be vectors.";
  const char *const msg_rows = "__quorbel__: character arrays must be a single row.";
  const char *const msg_complex = "__quorbel__: complex values cannot be written to JSON.";
  const char *const msg_nargin = "__quorbel__: invalid number of input arguments.";
  const char *const msg_paths = "__quorbel__: PATHS must be a cell array of character vectors.";
  const char *const msg_chars_nd = "invalid conversion of charNDArray to string";

  std::string
  class_message (const std::string& name)
  {
    return "__quorbel__: values of class '" + name + "' cannot be written to JSON.";
  }

  // The message of the first value in writing order (depth first, fields
  // and elements in order) that cannot be written, or "" when there is
  // none.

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

  // Strict UTF-8: no overlong forms, no surrogates, nothing above
  // U+10FFFF, no stray continuation bytes.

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

  // True when every string of V that is written, field names included,
  // is valid UTF-8.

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

  // ------------------------------------------------------------------
  // Building values from the bytes.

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

  class builder
  {
  public:

    builder (input& in) : m_in (in) { }

    // Every field path that the value holds, for the paths cell.
    std::vector<std::string> real_paths;

    node value (const std::string& path, int depth);

  private:

    node make_value (const std::string& path, int depth);
    node make_struct (const std::string& path, int depth);
    node make_cell (const std::string& path, int depth);
    node make_chars (void);
    node make_numeric (void);
    node make_other (void);
    node make_deep (const std::string& path, int depth);

    std::string make_key (const std::vector<std::string>& taken);

    input& m_in;
    int m_budget = 600;     // containers and leaves left to build
    bool m_deep = false;    // a deep chain was built
  };

  std::string
  child_path (const std::string& path, const std::string& key)
  {
    return path.empty () ? key : path + "." + key;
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

  jv
  from_nlohmann (const ojson& j, const std::vector<std::string>& tokens,
                 std::size_t& next)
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
        v.s = j.get<std::string> ();
        break;
      case ojson::value_t::array:
        v.type = jv::array_t;
        for (const ojson& e : j)
          v.items.push_back (from_nlohmann (e, tokens, next));
        break;
      case ojson::value_t::object:
        v.type = jv::object_t;
        for (auto it = j.begin (); it != j.end (); ++it)
          {
            v.keys.push_back (it.key ());
            v.items.push_back (from_nlohmann (it.value (), tokens, next));
          }
        break;
      default:
        v.type = jv::null_t;
        v.s = "unexpected JSON type";
        break;
      }
    return v;
  }

  // A strict JSON parser for texts whose strings may hold bytes that are
  // not valid UTF-8: every byte of 0x80 and above is kept as it is; raw
  // control bytes, bad escapes, bad numbers and trailing text are errors.

  class strict_parser
  {
  public:

    strict_parser (const std::string& text) : m_t (text) { }

    bool parse (jv& out, std::string& err)
    {
      try
        {
          out = value (0);
          if (m_k != m_t.size ())
            throw std::string ("trailing text");
          return true;
        }
      catch (const std::string& e)
        {
          err = e + " at byte " + std::to_string (m_k);
          return false;
        }
    }

  private:

    int peek (void) const
    {
      return m_k < m_t.size () ? static_cast<unsigned char> (m_t[m_k]) : -1;
    }

    void expect (const char *word)
    {
      const std::size_t n = std::strlen (word);
      if (m_t.compare (m_k, n, word) != 0)
        throw std::string ("bad literal");
      m_k += n;
    }

    std::string string (void)
    {
      if (peek () != '"')
        throw std::string ("string expected");
      m_k++;
      std::string s;
      for (;;)
        {
          const int c = peek ();
          if (c < 0)
            throw std::string ("unterminated string");
          m_k++;
          if (c == '"')
            return s;
          if (c < 0x20)
            throw std::string ("raw control byte in string");
          if (c != '\\')
            {
              s.push_back (char (c));
              continue;
            }
          const int e = peek ();
          m_k++;
          switch (e)
            {
            case '"': s.push_back ('"'); break;
            case '\\': s.push_back ('\\'); break;
            case '/': s.push_back ('/'); break;
            case 'b': s.push_back ('\b'); break;
            case 'f': s.push_back ('\f'); break;
            case 'n': s.push_back ('\n'); break;
            case 'r': s.push_back ('\r'); break;
            case 't': s.push_back ('\t'); break;
            case 'u':
              {
                unsigned cp = 0;
                for (int d = 0; d < 4; d++)
                  {
                    const int h = peek ();
                    m_k++;
                    cp <<= 4;
                    if (h >= '0' && h <= '9')
                      cp |= h - '0';
                    else if (h >= 'a' && h <= 'f')
                      cp |= h - 'a' + 10;
                    else if (h >= 'A' && h <= 'F')
                      cp |= h - 'A' + 10;
                    else
                      throw std::string ("bad \\u escape");
                  }
                // The module writes only \u00XX and the two separators.
                if (cp < 0x80)
                  s.push_back (char (cp));
                else if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF))
                  {
                    s.push_back (char (0xE0 | (cp >> 12)));
                    s.push_back (char (0x80 | ((cp >> 6) & 0x3F)));
                    s.push_back (char (0x80 | (cp & 0x3F)));
                  }
                else
                  throw std::string ("unexpected \\u escape");
                break;
              }
            default:
              throw std::string ("bad escape");
            }
        }
    }

    jv number (void)
    {
      const std::size_t start = m_k;
      if (peek () == '-')
        m_k++;
      if (peek () == '0')
        m_k++;
      else if (peek () >= '1' && peek () <= '9')
        while (peek () >= '0' && peek () <= '9')
          m_k++;
      else
        throw std::string ("bad number");
      bool integer = true;
      if (peek () == '.')
        {
          integer = false;
          m_k++;
          if (! (peek () >= '0' && peek () <= '9'))
            throw std::string ("bad fraction");
          while (peek () >= '0' && peek () <= '9')
            m_k++;
        }
      if (peek () == 'e' || peek () == 'E')
        {
          integer = false;
          m_k++;
          if (peek () == '+' || peek () == '-')
            m_k++;
          if (! (peek () >= '0' && peek () <= '9'))
            throw std::string ("bad exponent");
          while (peek () >= '0' && peek () <= '9')
            m_k++;
        }
      jv v;
      v.type = jv::number_t;
      v.s = m_t.substr (start, m_k - start);
      v.num = std::strtod (v.s.c_str (), nullptr);
      if (integer)
        {
          errno = 0;
          if (v.s[0] == '-')
            {
              const long long x = std::strtoll (v.s.c_str (), nullptr, 10);
              if (errno == 0)
                {
                  v.num_is_integer = true;
                  v.ival = x;
                }
            }
          else
            {
              const unsigned long long x = std::strtoull (v.s.c_str (), nullptr, 10);
              if (errno == 0)
                {
                  v.num_is_integer = true;
                  v.num_unsigned = true;
                  v.uval = x;
                }
            }
        }
      return v;
    }

    jv value (int depth)
    {
      if (depth > 100000)
        throw std::string ("too deep");
      jv v;
      const int c = peek ();
      if (c == '{')
        {
          m_k++;
          v.type = jv::object_t;
          if (peek () == '}')
            {
              m_k++;
              return v;
            }
          for (;;)
            {
              v.keys.push_back (string ());
              if (peek () != ':')
                throw std::string ("colon expected");
              m_k++;
              v.items.push_back (value (depth + 1));
              if (peek () == ',')
                {
                  m_k++;
                  continue;
                }
              if (peek () == '}')
                {
                  m_k++;
                  return v;
                }
              throw std::string ("comma or } expected");
            }
        }
      if (c == '[')
        {
          m_k++;
          v.type = jv::array_t;
          if (peek () == ']')
            {
              m_k++;
              return v;
            }
          for (;;)
            {
              v.items.push_back (value (depth + 1));
              if (peek () == ',')
                {
                  m_k++;
                  continue;
                }
              if (peek () == ']')
                {
                  m_k++;
                  return v;
                }
              throw std::string ("comma or ] expected");
            }
        }
      if (c == '"')
        {
          v.type = jv::string_t;
          v.s = string ();
          return v;
        }
      if (c == 't')
        {
          expect ("true");
          v.type = jv::bool_t;
          v.b = true;
          return v;
        }
      if (c == 'f')
        {
          expect ("false");
          v.type = jv::bool_t;
          return v;
        }
      if (c == 'n')
        {
          expect ("null");
          return v;
        }
      return number ();
    }

    const std::string& m_t;
    std::size_t m_k = 0;
  };

  // ------------------------------------------------------------------
  // Comparing the parsed text with the model.

  std::string
  show (const std::string& s)
  {
    std::string r;
    for (unsigned char c : s)
      if (c >= 0x20 && c < 0x7F && c != '\\')
        r.push_back (char (c));
      else
        {
          char b[8];
          std::snprintf (b, sizeof (b), "\\x%02x", c);
          r += b;
        }
    return r;
  }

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
    auto where = [&path] (void) { return " at path '" + show (path) + "'"; };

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
                    return "field name '" + show (v.keys[f]) + "' written as '"
                           + show (o.keys[f]) + "'" + where ();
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
            return "string '" + show (v.text) + "' written as '" + show (s->s)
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
  // The text that the model writes, byte for byte, for a value that it
  // does not refuse.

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

  // ------------------------------------------------------------------
  // The description of a call, for the records: stable, readable text
  // that names classes, sizes, field names, string bytes and numbers
  // exactly.

  // Printable ASCII as it is; a quotation mark, a backslash and every
  // other byte as \xHH.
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

  // A written text in a record: printable ASCII as it is, other bytes as
  // \xHH, and a backslash that comes before an x as \x5c, so that every
  // \x in the record is one byte and JSON's own escapes read as written.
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

  class describer
  {
  public:

    std::string text;

    // One line for V at DEPTH, after PREFIX (its field or element), and
    // lines for what it holds.
    void value (const node& v, int depth, const std::string& prefix);

  private:

    void line (int depth, const std::string& s)
    {
      text.append (2 * depth, ' ');
      text += s;
      text.push_back ('\n');
    }
  };

  // A 1-by-1 cell, or a scalar struct of one field: one level of a chain.
  bool
  is_link (const node& v)
  {
    const bool one = v.dims.ndims () == 2 && v.dims(0) == 1 && v.dims(1) == 1;
    return one && ((v.kind == node_kind::cell && v.kids.size () == 1)
                   || (v.kind == node_kind::struct_array && v.keys.size () == 1));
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
      return "the call after a refusal fails: " + show (m + text);
    return "";
  }

  // The paths cell: field paths that the value holds, some changed a
  // little, the empty path, and other texts.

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

  std::string
  check_text (const std::string& text, const node& v,
              const std::set<std::string>& paths)
  {
    if (text.find ('<') != std::string::npos)
      return "the text holds a raw '<'";
    if (text.find ("\xe2\x80\xa8") != std::string::npos
        || text.find ("\xe2\x80\xa9") != std::string::npos)
      return "the text holds a raw U+2028 or U+2029";

    jv parsed;
    if (all_utf8 (v))
      {
        ojson j;
        try
          {
            j = ojson::parse (text);
          }
        catch (const ojson::exception& e)
          {
            return std::string ("nlohmann rejects the text: ") + e.what ();
          }
        const std::vector<std::string> tokens = number_tokens (text);
        std::size_t next = 0;
        parsed = from_nlohmann (j, tokens, next);
        if (next != tokens.size ())
          return "number tokens out of step with the parsed values";
      }
    else
      {
        std::string err;
        strict_parser p (text);
        if (! p.parse (parsed, err))
          return "the strict parser rejects the text: " + err;
      }

    comparer c (paths);
    const std::string r = c.compare (v, parsed, "", false);
    if (! r.empty ())
      return r + ", in the text " + show (text.substr (0, 400))
             + (text.size () > 400 ? "..." : "");
    return r;
  }

  // One call made from the bytes of an input, with what the model says
  // of it.

  struct model_call
  {
    octave_value_list args;
    node v;
    std::set<std::string> paths;

    // The call and the value built, as the record gives them.
    std::string description;
    // The refusal that the model expects, or "" and the text it expects.
    std::string refusal;
    std::string text;

    // The record: the description and a last line, "refusal MESSAGE" or
    // "text TEXT".
    std::string record (void) const
    {
      return description + (refusal.empty () ? "text " + record_text (text)
                                             : "refusal " + record_text (refusal))
             + "\n";
    }
  };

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
                 + (m.empty () ? "the text " + show (text.substr (0, 200)) : m);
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

  // ------------------------------------------------------------------
  // The interpreter, made once.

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

#if defined (QUORBEL_FUZZ_REPLAY)

// Replays saved inputs against their records, or writes their records,
// and ends on "N passed, N failed".
//
//   replay PATH...            each input, or each input in each folder
//   replay --record PATH...   write the record of each, then replay it
//
// In a folder every entry is a regular file, named without a leading
// dot: an input NAME (raw bytes) or NAME.hex (hex text), and its record
// NAME.expect.

#include <sys/stat.h>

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
    std::string data;
    if (! read_file (path, data))
      return { "unreadable" };
    if (ends_with (path, ".hex"))
      {
        std::string bytes, err;
        if (! read_hex (data, bytes, err))
          return { err };
        data = bytes;
      }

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

#else

extern "C" int
LLVMFuzzerInitialize (int *, char ***)
{
  start_interpreter ();
  // Load the module now, so that its coverage counters are known from
  // the first input on.
  octave::feval ("__quorbel__", ovl (octave_value (1.0)), 1);
  return 0;
}

extern "C" int
LLVMFuzzerTestOneInput (const std::uint8_t *data, std::size_t size)
{
  const model_call c = make_call (data, size);
  const std::string r = check_call (c);
  if (! r.empty ())
    {
      std::fprintf (stderr, "harness: %s\nharness: the input's record:\n%s",
                    r.c_str (), c.record ().c_str ());
      std::abort ();
    }
  return 0;
}

#endif
