## Every branch and every message of __quorbel__, for the memory check:
## run under valgrind, this is checked for invalid accesses, uses of
## uninitialised values and leaks in the module.  Errors are caught so
## that the run goes on; the texts themselves are checked elsewhere.

addpath (canonicalize_file_name (getenv ("QUORBEL_DIR")));

function try_call (varargin)
  try
    __quorbel__ (varargin{:});
  catch
  end_try_catch
endfunction

s.type = "line";
s.data.labels = {"a", "b<c", char([226 128 168 0 9])};
s.data.datasets = struct ("data", {[1.5 NaN -Inf 1e21], single([0.1 3e-39 1])}, "on", {true, [true false]});
s.data.ints = {int8(-5), uint8([0 255]), int16(7), uint16(7), int32([1; 2]), uint32(3), ...
               intmin("int64"), intmax("uint64"), int64([])};
s.data.misc = {1:3, sparse([1 0 2]), zeros(1, 0), struct(), struct("a", {}), {}, "", NA, -0, 2^-1074, 2^60};
s.long = repmat ("abc<def\"\\ghi\n", 1, 50);
for k = 1:3
  __quorbel__ (s);
  __quorbel__ (s, {"data.datasets.data", "type", "data.misc", "", "data.datasets"});
  __quorbel__ ({s, s}, {"data.labels"});
  __quorbel__ (s.long);
  __quorbel__ (rand (1, 1000));
  __quorbel__ (single (rand (1000, 1)));
endfor

## Strings that end inside or just after an E2 sequence, where the
## separator test looks at the bytes after 0xE2: E2 as each of the last
## three bytes, after every length of text before it, so both after the
## sixteen-byte scan and without it.  A character row holds exactly its
## bytes, so valgrind sees a read past the last one; keys are C++ strings,
## whose closing NUL hides such a read, and are here for their branches.
tails = {[226], [226 128], [226 128 168], [226 128 169], [226 128 65], ...
         [226 65], [226 65 66], [226 226], [226 226 128], [128], [128 168]};
for k = 1:numel (tails)
  for pos = 0:33
    text = char ([repmat(120, 1, pos) tails{k}]);
    __quorbel__ (text);
    __quorbel__ ({text});
    key = struct ();
    key.(text) = 1;
    __quorbel__ (key);
    __quorbel__ (repmat (key, 1, 2));
  endfor
endfor

## Deep values: cells and structs nested 2000 levels, then an error at the
## bottom of each.
v = {};
t = "x";
for k = 1:2000
  v = {v};
  u = struct ();
  u.a = t;
  t = u;
endfor
__quorbel__ (v);
__quorbel__ (t, {"a.a", "a.a.a.a"});
bad_cell = {@sin};
bad_struct = struct ("f", 1i);
for k = 1:2000
  bad_cell = {bad_cell};
  u = struct ();
  u.a = bad_struct;
  u.b = 1;
  bad_struct = u;
endfor
try_call (bad_cell);
try_call (bad_struct, {"a.a"});

## Every message.
try_call ();
try_call (1, {}, 3);
try_call (1, "a.b");
try_call (1, {1});
try_call (cell (2, 2));
try_call ({"a", zeros(2, 2)});
try_call (["ab"; "cd"]);
try_call (1 + 2i);
try_call (single ([1i 2]));
try_call (@sin);
try_call (containers.Map ());
try_call (char (zeros (1, 2, 2) + 65));
try_call (struct ("a", {1, 2; 3, 4}));
printf ("done\n");
