## Writes 1e6 random doubles with the function named in QUORBEL_WRITER;
## run under /usr/bin/time -v for the peak resident memory.
addpath (canonicalize_file_name ("src"));
rand ("twister", 1);
x = rand (1, 1e6);
f = str2func (getenv ("QUORBEL_WRITER"));
j = f (x);
printf ("%d bytes\n", numel (j));
