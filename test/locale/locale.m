## The module's number text with LC_NUMERIC switched, around its call
## alone, to the decimal-comma locale named in QUORBEL_LOCALE: the texts
## must be those of the fixed table and of the oracle, which runs in the
## C locale.  The switch is shown to be real, and still in force after
## the module's call: snprintf then writes 1.5 as "1,5".

addpath (canonicalize_file_name (getenv ("QUORBEL_DIR")));
addpath (canonicalize_file_name ("build/oracle"));
addpath (canonicalize_file_name ("test/oracle"));
addpath (canonicalize_file_name ("test"));
comma = getenv ("QUORBEL_LOCALE");

t = number_texts ();

## The fixed texts in one cell, each number written as a scalar.
[json, written, read, after] = with_numeric_locale (comma, "__quorbel__", t(:,1).');
checks (strcmp (written, "1,5") && read == 2,
        sprintf (["under %s, after the module's call, snprintf writes 1.5 " ...
                  "as %s and strtod reads 2.5 as %g"], comma, written, read));
checks (strcmp (after, "C"),
        sprintf ("LC_NUMERIC is %s again after the call", after));
want = ["[" strjoin(t(:,2).', ",") "]"];
checks (strcmp (json, want),
        sprintf ("the %d fixed texts, as scalars in a cell", rows (t)));
if (! strcmp (json, want))
  printf ("     got      %s\n     expected %s\n", json, want);
endif

## The same texts as double and single vectors.
for type = {"double", "single"}
  pick = cellfun (@(v) isa (v, type{1}), t(:,1));
  got = with_numeric_locale (comma, "__quorbel__", [t{pick,1}]);
  want = ["[" strjoin(t(pick,2).', ",") "]"];
  checks (strcmp (got, want),
          sprintf ("the fixed %s texts as a vector", type{1}));
endfor

## Random bit patterns, against the oracle in the C locale.
rand ("twister", 20261218);
k = 100000;
d = typecast (uint64 (floor (rand (k, 1) * 2^32)) * uint64 (2^32) ...
              + uint64 (floor (rand (k, 1) * 2^32)), "double").';
s = typecast (uint32 (floor (rand (k, 1) * 2^32)), "single").';
for x = {d, s}
  got = with_numeric_locale (comma, "__quorbel__", x{1});
  checks (strcmp (got, number_oracle (x{1})),
          sprintf ("%d random %s bit patterns match the oracle", k, class (x{1})));
endfor

checks ();
