## -*- texinfo -*-
## A struct nested N levels deep, s.a.a....a = 'x', and in PATH the forced
## path of its leaf, a.a....a: make bench's deep shapes.

function [v, path] = nested (n)
  v = "x";
  for k = 1:n
    v = struct ("a", v);
  endfor
  path = strjoin (repmat ({"a"}, 1, n), ".");
endfunction
