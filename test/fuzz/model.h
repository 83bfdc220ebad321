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

// The fuzz harness's model of the writer, kept apart from the module: which
// value it refuses, with which message, and the text that it writes for a
// value that it does not refuse, byte for byte.  Numbers are written by
// the literal precision search of the tests' number oracle.

#if ! defined (QUORBEL_FUZZ_MODEL_H)
#define QUORBEL_FUZZ_MODEL_H 1

#include <set>
#include <string>

#include "builder.h"

namespace fuzz
{
  const char *const msg_vectors = "__quorbel__: arrays must be vectors.";
  const char *const msg_rows = "__quorbel__: character arrays must be a single row.";
  const char *const msg_complex = "__quorbel__: complex values cannot be written to JSON.";
  const char *const msg_nargin = "__quorbel__: invalid number of input arguments.";
  const char *const msg_paths = "__quorbel__: PATHS must be a cell array of character vectors.";
  const char *const msg_chars_nd = "invalid conversion of charNDArray to string";

  std::string class_message (const std::string& name);

  // The message of the first value in writing order (depth first, fields
  // and elements in order) that cannot be written, or "" when there is
  // none.
  std::string first_refusal (const node& v);

  // Strict UTF-8: no overlong forms, no surrogates, nothing above
  // U+10FFFF, no stray continuation bytes.
  bool valid_utf8 (const std::string& s);

  // True when every string of V that is written, field names included,
  // is valid UTF-8.
  bool all_utf8 (const node& v);

  // Append the text of V, at PATH, to OUT, with PATHS forced; IN_CELL when
  // V is an element of a cell.  For a value that first_refusal passes.
  void model_json (std::string& out, const node& v, const std::string& path,
                   bool in_cell, const std::set<std::string>& paths);
}

#endif
