## Test-only worker for the self-check of test/exhaustive/run: the real
## worker, except that it compares only the first 10 values of each chunk of
## singles, and says so ("done 10 FAILED").  The run must refuse those
## chunks and count their values as failed.

source (fullfile ("test", "exhaustive", "worker.m"));

function [failed, compared] = compare_texts (x, got, want, name, show)
  if (isa (x, "single"))
    compared = min (numel (x), 10);
    g = ostrsplit (got(2:end-1), ",");
    w = ostrsplit (want(2:end-1), ",");
    failed = sum (! strcmp (g(1:compared), w(1:compared)));
  else
    failed = 0;
    compared = numel (x);
    if (! strcmp (got, want))
      g = ostrsplit (got(2:end-1), ",");
      w = ostrsplit (want(2:end-1), ",");
      failed = sum (! strcmp (g, w));
    endif
  endif
endfunction
