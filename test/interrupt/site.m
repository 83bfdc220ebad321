## One site of the interrupt suite, in a child Octave that test/interrupt/run
## drives: build the value of INTERRUPT_SITE, write it once whole and print
## that call's time, then print "calling" and write it again, which the
## driver interrupts with SIGINT.  The cleanup prints the interrupted
## call's time; Octave, not interactive, then stops.

addpath (canonicalize_file_name (getenv ("QUORBEL_DIR")));
site = getenv ("INTERRUPT_SITE");
tiny = 4.9e-324;               # a subnormal: each one takes the precision search
switch (site)
  case "vector"
    v = repmat (tiny, 1, 2e6);
  case "cell"
    v = num2cell (repmat (tiny, 1, 2e6));
  case "struct-array"
    v = struct ("x", num2cell (repmat (tiny, 1, 2e6)));
  case "string"
    ## Each 0xE2 not followed by 80 A8 or 80 A9 is looked at alone.
    v = repmat (char (226), 1, 1e8);
  case "plain-string"
    ## Nothing to escape: the scan is quick, and the time goes into the
    ## copies of the text.
    v = repmat ("a", 1, 3e8);
  case "deep"
    ## A chain of structs, each with twenty subnormals and the next in its
    ## field a.
    level = struct ("a", []);
    for f = 1:20
      level.(sprintf ("x%d", f)) = tiny;
    endfor
    v = "x";
    for k = 1:5e4
      level.a = v;
      v = level;
    endfor
    clear level;
  otherwise
    error ("unknown site %s", site);
endswitch

tic;
x = __quorbel__ (v);
printf ("whole %.6f\n", toc);
clear x;
fflush (stdout);

unwind_protect
  printf ("calling\n");
  fflush (stdout);
  start = tic;
  x = __quorbel__ (v);
  printf ("returned\n");
unwind_protect_cleanup
  printf ("interrupted %.6f\n", toc (start));
  fflush (stdout);
end_unwind_protect
