## Test-only worker for the self-check of test/exhaustive/run: the real
## worker, except that it stops with an Octave error in the middle of each
## chunk that holds the value 1, after writing the chunk and before
## comparing it.  The run must count those chunks' values as failed.

source (fullfile ("test", "exhaustive", "worker.m"));

function [failed, compared] = compare_texts (x, got, want, name, show)
  if (any (x == 1))
    error ("planted error in the middle of the chunk");
  endif
  failed = 0;
  compared = numel (x);
  if (! strcmp (got, want))
    g = ostrsplit (got(2:end-1), ",");
    w = ostrsplit (want(2:end-1), ",");
    failed = sum (! strcmp (g, w));
  endif
endfunction
