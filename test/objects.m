## Objects of every kind Octave can hand over are refused with the class
## message naming their class, wherever they sit, and the next call is
## exact again.  The classes come from test/fixtures.

addpath (canonicalize_file_name (getenv ("QUORBEL_DIR")));
addpath (canonicalize_file_name ("test/fixtures"));
addpath (canonicalize_file_name ("test"));

msg = @(c) sprintf ("__quorbel__: values of class '%s' cannot be written to JSON.", c);
cases = {
  "old-style class object",         oldthing(),                    msg("oldthing")
  "classdef object",                newthing(),                    msg("newthing")
  "containers.Map",                 containers.Map(),              msg("containers.Map")
  "inputParser",                    inputParser(),                 msg("inputParser")
  "function handle",                @(x) x + 1,                    msg("function_handle")
  "object inside a struct array",   struct("a", {1, newthing()}),  msg("newthing")
  "first offender in writing order", {1, {oldthing()}, @sin},      msg("oldthing")
  "object after a complex value",   struct("z", 1i, "o", oldthing()), "__quorbel__: complex values cannot be written to JSON."
};

for i = 1:rows (cases)
  try
    __quorbel__ (cases{i,2}, {"a"});
    got = "(no error)";
  catch err
    got = err.message;
  end_try_catch
  if (! checks (strcmp (got, cases{i,3}) && strcmp (__quorbel__ ({"ok"}), '["ok"]'),
                cases{i,1}))
    printf ("     %s\n", got);
  endif
endfor
checks ();
