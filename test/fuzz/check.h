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

// The fuzz harness's checks: one call made from the bytes of an input,
// with what the model expects of it, and the call made to the module and
// compared with the model:
//
//   - a refusal is an execution_exception with the message of the first
//     value in writing order that cannot be written, and the next call
//     works again;
//   - a text is, byte for byte, the one that the model writes from the
//     value built;
//   - and, for what bytes cannot show, that text parses with nlohmann's
//     strict parser and each of its numbers reads back as the value's
//     (the model's number oracle checked on every text).  A text whose
//     strings hold bytes that are not UTF-8 is parsed with those bytes
//     raised to code points of their own.

#if ! defined (QUORBEL_FUZZ_CHECK_H)
#define QUORBEL_FUZZ_CHECK_H 1

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <octave/oct.h>

#include "builder.h"

namespace fuzz
{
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
    std::string record (void) const;
  };

  // The call that the bytes DATA of SIZE make, with what the model says
  // of it.
  model_call make_call (const std::uint8_t *data, std::size_t size);

  // "" when the module does with the call what the model says, or what
  // differs.
  std::string check_call (const model_call& c);
}

#endif
