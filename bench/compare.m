## make compare: __quorbel__ and Octave's jsonencode side by side, as a
## Markdown table for devel/bench.md.  Deep nesting runs in child processes,
## since jsonencode crashes on it.

addpath (canonicalize_file_name ("src"));

## Raw bytes that a table cannot show are named: a NUL, a raw U+2028.
function t = shown (t)
  if (isempty (t))
    t = "(empty text)";
    return;
  endif
  t = strrep (t, char (0), "⟨NUL⟩");
  t = strrep (t, char ([226 128 168]), "⟨raw U+2028⟩");
  t = strrep (t, "|", "\\|");
  t = ["`" t "`"];
endfunction

function t = result (f, v)
  try
    t = shown (f (v));
  catch err
    t = ["error: " strrep(err.message, "|", "\\|")];
  end_try_catch
endfunction

## What the two write differently, and what jsonencode writes on one
## release and refuses or writes otherwise on another: integers and
## singles, scalars and vectors, at the bounds where that changes.
cases = {
  "`int64(5)`",                 int64(5)
  "`int64(1000000)`",           int64(1000000)
  "`int64(2)^53`",              int64(2)^53
  "`uint64(2)^53 + 1`",         uint64(2)^53 + 1
  "`intmax('int64')`",          intmax("int64")
  "`intmin('int64')`",          intmin("int64")
  "`intmax('uint64')`",         intmax("uint64")
  "`int64([1 intmax('int64')])`", int64([1 intmax("int64")])
  "`single(1)`",                single(1)
  "`single(2.5)`",              single(2.5)
  "`single(0.1)`",              single(0.1)
  "`single(1/3)`",              single(1/3)
  "`single([0.1 1])`",          single([0.1 1])
  "`1e6`",                      1e6
  "`1e21`",                     1e21
  "`1e-20`",                    1e-20
  "smallest subnormal double",  4.94065645841247e-324
  "`-0`",                       -0
  "`0.1 + 0.2`",                0.1 + 0.2
  "`[NaN Inf]`",                [NaN Inf]
  "NUL in a string",            ["a" char(0) "b"]
  "`'</script>'`",              "</script>"
  "U+2028 in a string",         char([97 226 128 168 98])
  "`1 + 2i`",                   1 + 2i
  "`struct([])`",               struct([])
  "`struct('a', {})`",          struct("a", {})
  "`zeros(2, 2)`",              zeros(2, 2)
  "`@sin`",                     @sin
};

printf ("| Value | `__quorbel__` | `jsonencode` |\n|---|---|---|\n");
for i = 1:rows (cases)
  printf ("| %s | %s | %s |\n", cases{i,1}, result (@__quorbel__, cases{i,2}),
          result (@jsonencode, cases{i,2}));
endfor
