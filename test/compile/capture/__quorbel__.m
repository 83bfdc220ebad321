## TEXT = __quorbel__ (X): a stand-in for the module, through which the
## compile suite runs the number suite (test/numbers.m) to take its cases:
## it appends the values of X, raw, to double.bin or single.bin in the
## folder COMPILE_CASES, and returns the reference's text, so that the
## number suite runs to its end and passes when every case was taken.

function text = __quorbel__ (x)
  fid = fopen (fullfile (getenv ("COMPILE_CASES"), [class(x) ".bin"]), "a");
  fwrite (fid, x, class (x));
  fclose (fid);
  text = number_oracle (x);
  if (numel (x) == 1)
    text = text(2:end-1);
  endif
endfunction
