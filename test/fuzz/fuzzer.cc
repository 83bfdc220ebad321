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

// The libFuzzer entry points of the fuzz harness: one interpreter for the
// whole run, and for each input the call it makes, checked against the
// model.  A failure prints the input's record and aborts, so that
// libFuzzer saves the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <octave/oct.h>
#include <octave/parse.h>

#include "builder.h"
#include "check.h"

using namespace fuzz;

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
