## One process of the exhaustive number check, driven by test/exhaustive/run,
## which feeds Octave this file and then one call "check_chunk (COMMAND)" per
## chunk on its standard input.  The process makes each chunk's values
## itself, so that every process agrees on them without passing them around.
##
## EXHAUSTIVE_ROLE=oracle: writes the literal search's text for the chunk
## (build/oracle/number_oracle) to the file EXHAUSTIVE_EXCHANGE and answers
## "ready VALUES".
##
## EXHAUSTIVE_ROLE=writer: loads __quorbel__ from EXHAUSTIVE_DIR alone,
## writes the chunk with it, reads the oracle's text from the exchange file
## and compares the two byte for byte.  Each differing value is reported on
## a line "MISMATCH ..." (at most EXHAUSTIVE_SHOW of them per chunk), and
## the chunk ends on "done COMPARED FAILED": the values compared, and how
## many of them differ.  The run takes a chunk only if COMPARED is the number
## it planned.
##
## Chunks:
##   single BITS I    the 2^BITS single bit patterns from I * 2^BITS on
##   family J         doubles, binary exponents 1024*J to 1024*J + 1023: the
##                    first and last 1000 mantissas of each, both signs;
##                    J = 0 adds every power of two, both signs
##   random J N SEED  N doubles of random bit patterns, seeded with SEED + J

1;

crash_dumps_octave_core (false);

if (strcmp (getenv ("EXHAUSTIVE_ROLE"), "oracle"))
  addpath (canonicalize_file_name ("build/oracle"));
  printf ("oracle %s\n", which ("number_oracle"));
else
  addpath (canonicalize_file_name (getenv ("EXHAUSTIVE_DIR")));
  printf ("writer %s\n", which ("__quorbel__"));
endif
fflush (stdout);

function x = chunk_values (words)
  switch (words{1})
    case "single"
      bits = str2double (words{2});
      first = str2double (words{3}) * 2^bits;
      x = typecast (uint32 (first:first + 2^bits - 1), "single");
    case "family"
      j = str2double (words{2});
      e = bitshift (uint64 (1024 * j + (0:1023)'), 52);
      m = uint64 ([0:999, 2^52 - 1000:2^52 - 1]);
      x = typecast ((e + m).'(:), "double").';
      if (j == 0)
        x = [x, 2 .^ (-1074:1023)];
      endif
      x = [x, -x];
    case "random"
      rand ("twister", str2double (words{4}) + str2double (words{2}));
      n = str2double (words{3});
      ## Each double from a low and a high 32-bit word, joined as numbers
      ## so that a seed gives the same doubles on any byte order.
      w = uint64 (floor (rand (2, n) * 2^32));
      x = typecast (bitor (bitshift (w(2,:), 32), w(1,:)), "double");
    otherwise
      error ("unknown chunk '%s'", words{1});
  endswitch
endfunction

## The text of X as a JSON array; the module writes a single element as a
## bare number.
function t = array_text (x)
  t = __quorbel__ (x);
  if (numel (x) == 1)
    t = ["[" t "]"];
  endif
endfunction

function h = bit_pattern (v)
  if (isa (v, "single"))
    h = sprintf ("0x%08x", typecast (v, "uint32"));
  else
    h = sprintf ("0x%016x", typecast (v, "uint64"));
  endif
endfunction

## The number of values of X whose texts in GOT and WANT differ, printing at
## most SHOW of them, and the number of values compared.  Both texts are JSON arrays; each value's text sits
## between two commas (or a bracket), so the texts are compared in blocks of
## 4096 values and split only where a block differs.
function [failed, compared] = compare_texts (x, got, want, name, show)
  failed = 0;
  compared = numel (x);
  if (strcmp (got, want))
    return;
  endif
  n = numel (x);
  if (isempty (got) || got(1) != "[" || got(end) != "]")
    failed = n;
    printf ("MISMATCH %s: the text for %d values is not a JSON array\n", name, n);
    return;
  endif
  bg = [1, find(got == ","), numel(got)];
  bw = [1, find(want == ","), numel(want)];
  if (numel (bw) != n + 1)
    error ("the oracle's text does not hold %d values", n);
  endif
  if (numel (bg) != n + 1)
    failed = n;
    printf ("MISMATCH %s: %d texts for %d values, from %s on\n", name, ...
            numel (bg) - 1, n, bit_pattern (x(1)));
    return;
  endif
  shown = 0;
  for s = 1:4096:n
    e = min (s + 4095, n);
    g = got(bg(s)+1:bg(e+1)-1);
    w = want(bw(s)+1:bw(e+1)-1);
    if (strcmp (g, w))
      continue;
    endif
    g = ostrsplit (g, ",");
    w = ostrsplit (w, ",");
    bad = find (! strcmp (g, w));
    failed += numel (bad);
    for b = bad(1:min (end, show - shown))
      printf ("MISMATCH %s %s %s: got %s, expected %s\n", name, class (x), ...
              bit_pattern (x(s + b - 1)), g{b}, w{b});
    endfor
    shown = min (show, shown + numel (bad));
  endfor
endfunction

function check_chunk (command)
  x = chunk_values (strsplit (command, " "));
  exchange = getenv ("EXHAUSTIVE_EXCHANGE");
  if (strcmp (getenv ("EXHAUSTIVE_ROLE"), "oracle"))
    fid = fopen (exchange, "w");
    fwrite (fid, number_oracle (x));
    fclose (fid);
    printf ("ready %d\n", numel (x));
  else
    got = array_text (x);
    fid = fopen (exchange, "r");
    want = fread (fid, Inf, "*char").';
    fclose (fid);
    [failed, compared] = compare_texts (x, got, want, getenv ("EXHAUSTIVE_DIR"), ...
                                        str2double (getenv ("EXHAUSTIVE_SHOW")));
    printf ("done %d %d\n", compared, failed);
  endif
endfunction
