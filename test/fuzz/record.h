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

// The fuzz harness's description of a call, for the records: stable,
// readable text that names classes, sizes, field names, string bytes and
// numbers exactly.

#if ! defined (QUORBEL_FUZZ_RECORD_H)
#define QUORBEL_FUZZ_RECORD_H 1

#include <string>

#include "builder.h"

namespace fuzz
{
  // Printable ASCII as it is; a quotation mark, a backslash and every
  // other byte as \xHH.
  std::string quoted (const std::string& s);

  // A written text in a record: printable ASCII as it is, other bytes as
  // \xHH, and a backslash that comes before an x as \x5c, so that every
  // \x in the record is one byte and JSON's own escapes read as written.
  // The checks' messages show texts the same way.
  std::string record_text (const std::string& s);

  // "2x3", "1x1x0".
  std::string size_text (const dim_vector& dv);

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
}

#endif
