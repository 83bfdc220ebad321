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

// The input reader and the value builder of the fuzz harness.  The bytes
// of one input, read from the front, make a nested Octave value, the node
// that describes it to the model and to the checks, and a paths cell of
// field paths that the value holds, some changed a little.  The same
// bytes make the same value on every machine.

#if ! defined (QUORBEL_FUZZ_BUILDER_H)
#define QUORBEL_FUZZ_BUILDER_H 1

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <octave/oct.h>
#include <octave/Cell.h>

namespace fuzz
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
  // A value built: what it is, for the model and the checks, and the
  // Octave value itself.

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

  // True for the shapes that are written: two dimensions, one of them at
  // most 1.
  bool is_vector_shape (const dim_vector& dv);

  // The path of the field KEY of the struct at PATH.
  std::string child_path (const std::string& path, const std::string& key);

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

  // The paths cell: field paths that the value holds (REAL), some
  // changed a little, the empty path, and other texts.  SET gets the
  // paths given.
  Cell make_paths (input& in, const std::vector<std::string>& real,
                   std::set<std::string>& set);

  // The one interpreter of the run, with the module's folder
  // (QUORBEL_DIR, or src) on the path and the values of other classes
  // made.
  void start_interpreter (void);
}

#endif
