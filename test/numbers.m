## Differential number suite: the module's text for many doubles and
## singles, compared byte for byte with the literal precision search of
## build/oracle/number_oracle, and both against a table of fixed texts
## (test/oracle/number_texts.m).  Values come from a seeded generator, in
## families; each family is one check.  NUMBERS_COUNT sets the number of
## values of each type (default 10^6).

dir = getenv ("QUORBEL_DIR");
addpath (canonicalize_file_name (dir));
addpath (canonicalize_file_name ("build/oracle"));
addpath (canonicalize_file_name ("test/oracle"));
addpath (canonicalize_file_name ("test"));

count = str2double (getenv ("NUMBERS_COUNT"));
if (isnan (count))
  count = 1e6;
endif

rand ("twister", 20261218);

## %g's exponent as the module writes it: no plus sign and no leading
## zeros ("1e+20" is "1e20", "1e-05" is "1e-5").
function t = tidy_exponent (t)
  t = regexprep (t, 'e\+?(-?)0*(?=\d)', 'e$1');
endfunction

function x = random_signs (x)
  flip = rand (size (x)) < 0.5;
  x(flip) = -x(flip);
endfunction

## Bit-level neighbours: the values one and two units in the last place
## above and below each of X (in magnitude).
function y = neighbours (x)
  if (isa (x, "single"))
    b = typecast (abs (x(:)), "uint32");
    y = typecast ([b - 2; b - 1; b + 1; b + 2], "single");
  else
    b = typecast (abs (x(:)), "uint64");
    y = typecast ([b - 2; b - 1; b + 1; b + 2], "double");
  endif
  y = [x(:); y(isfinite(y))];
endfunction

function x = take (x, k)
  x = x(:);
  if (numel (x) > k)
    x = x(randperm (numel (x), k));
  endif
endfunction

## Each family: a name and a vector of values, about K of them.
function f = double_families (k)
  f = {};
  bits = uint64 (floor (rand (k, 1) * 2^32)) * uint64 (2^32) ...
         + uint64 (floor (rand (k, 1) * 2^32));
  f(end+1,:) = {"raw bit patterns", typecast(bits, "double")};
  m = floor ((rand (k, 1) - 0.5) * 2e6);
  f(end+1,:) = {"short decimals k/10, k/100, k/1000", ...
                take([m(1:3:end) / 10; m(2:3:end) / 100; m(3:3:end) / 1000], k)};
  ints = floor (rand (k, 1) .* 2 .^ floor (rand (k, 1) * 55));
  f(end+1,:) = {"integers up to 2^54", random_signs(ints)};
  p = [2 .^ (-1074:1023), 10 .^ (-323:308)]';
  p = [p; p + eps(p); p - eps(p); neighbours(p)];
  f(end+1,:) = {"powers of two and ten, neighbours", ...
                random_signs([p; take(neighbours(2 .^ (53 + (-3:3))' + (-50:50)), k)])};
  sub = typecast (uint64 (floor (rand (k, 1) * 2^52)), "double");
  edges = [realmin; realmax; eps; 0; -0; 4.94065645841247e-324; realmin - eps(0)];
  f(end+1,:) = {"subnormals and extremes", ...
                random_signs([sub; neighbours(edges(edges != 0)); 0; -0])};
  odd = 2 * floor (rand (k, 1) * 2^20) + 1;
  f(end+1,:) = {"halfway cases", random_signs((odd + 0.5) .* 2 .^ floor((rand(k, 1) - 0.5) * 200))};
  f(end+1,:) = {"uniform (0,1)", rand(k, 1)};
endfunction

function f = single_families (k)
  f = {};
  f(end+1,:) = {"raw bit patterns", typecast(uint32(floor(rand(k, 1) * 2^32)), "single")};
  m = single (floor ((rand (k, 1) - 0.5) * 2e6));
  f(end+1,:) = {"short decimals k/10, k/100, k/1000", ...
                take([m(1:3:end) / 10; m(2:3:end) / 100; m(3:3:end) / 1000], k)};
  ints = single (floor (rand (k, 1) .* 2 .^ floor (rand (k, 1) * 26)));
  f(end+1,:) = {"integers up to 2^25", random_signs(ints)};
  p = single ([2 .^ (-149:127), 10 .^ (-45:38)]');
  p = p(p != 0 & isfinite (p));
  p = [p; p + eps(p); p - eps(p); neighbours(p)];
  f(end+1,:) = {"powers of two and ten, neighbours", ...
                random_signs([p; neighbours(single(2 .^ (24 + (-3:3))' + (-50:50)))])};
  sub = typecast (uint32 (floor (rand (k, 1) * 2^23)), "single");
  edges = [realmin("single"); realmax("single"); eps("single")];
  f(end+1,:) = {"subnormals and extremes", ...
                random_signs([sub; neighbours(edges); single(0); -single(0)])};
  odd = 2 * floor (rand (k, 1) * 2^10) + 1;
  f(end+1,:) = {"halfway cases", ...
                random_signs(single((odd + 0.5) .* 2 .^ floor((rand(k, 1) - 0.5) * 100)))};
  f(end+1,:) = {"uniform (0,1)", single(rand(k, 1))};
endfunction

checked = 0;
for type = {"double", "single"}
  if (strcmp (type{1}, "double"))
    fam = double_families (ceil (count / 6));
  else
    fam = single_families (ceil (count / 6));
  endif
  for i = 1:rows (fam)
    x = fam{i,2}(:).';
    got = __quorbel__ (x);
    want = number_oracle (x);
    checked += numel (x);
    if (! checks (strcmp (got, want),
                  sprintf ("%s, %s: %d values", type{1}, fam{i,1}, numel (x))))
      g = strsplit (got(2:end-1), ",");
      w = strsplit (want(2:end-1), ",");
      if (numel (g) != numel (w))
        printf ("     %d texts, expected %d\n", numel (g), numel (w));
      else
        bad = find (! strcmp (g, w));
        printf ("     %d of %d values differ\n", numel (bad), numel (x));
        for b = bad(1:min (10, end))
          if (isa (x, "single"))
            hex = dec2hex (typecast (x(b), "uint32"), 8);
          else
            hex = dec2hex (typecast (x(b), "uint64"), 16);
          endif
          printf ("     0x%s: got %s, expected %s\n", hex, g{b}, w{b});
        endfor
      endif
    endif
  endfor
endfor

## The fixed texts, written by hand: the oracle and the module must both
## write each of them.
texts = number_texts ();
for w = {"number_oracle", "__quorbel__"}
  bad = {};
  for i = 1:rows (texts)
    got = feval (w{1}, texts{i,1});
    if (strcmp (w{1}, "number_oracle"))
      got = got(2:end-1);
    endif
    if (! strcmp (got, texts{i,2}))
      bad{end+1} = sprintf ("%s: got %s, expected %s", texts{i,3}, got, texts{i,2});
    endif
  endfor
  if (! checks (isempty (bad), sprintf ("%s writes the %d fixed texts", w{1}, rows (texts))))
    printf ("     %d of them differ\n", numel (bad));
    printf ("     %s\n", bad{:});
  endif
endfor

## The oracle itself against Octave's own sprintf and str2double, for doubles.
f = double_families (20000);
x = vertcat (f{:,2});
x = x(isfinite (x))(:).';
t = cell (3, numel (x));
for p = 15:17
  t(p-14,:) = strsplit (sprintf (sprintf ("%%.%dg,", p), x)(1:end-1), ",");
endfor
pick = 3 * ones (1, numel (x));
pick(str2double (t(2,:)) == x) = 2;
pick(str2double (t(1,:)) == x) = 1;
want = t(sub2ind (size (t), pick, 1:numel (x)));
want = ["[" strjoin(tidy_exponent (want), ",") "]"];
checks (strcmp (number_oracle (x), want),
        sprintf ("the oracle agrees with sprintf and str2double: %d doubles", numel (x)));

printf ("%d values checked\n", checked);
checks ();
