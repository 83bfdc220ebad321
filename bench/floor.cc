// The floor of make bench: the time that writing a value as JSON text
// cannot go below, in two parts, each measured apart.
//
//   __floor_access__ (VALUE, PATHS)
//       Walks VALUE the cheapest correct way through Octave's API: each
//       value's class read once, as its type; each element read where it
//       is, with no copy of a cell, an array or a string; each struct's map
//       copied once, as Octave's map readers return it; each field name
//       and every element touched.  It writes nothing: it returns a
//       checksum of what it read.
//
//   [SECONDS, TEXT] = __floor__ ("write", VALUE, PATHS, CALLS)
//       Writes the JSON text of VALUE (with the forced paths PATHS) CALLS
//       times, and returns the time of that in seconds, and the text.  What
//       is written is prepared first, untimed: the bytes between the values
//       (brackets, commas, field names as written), each string, each
//       number and each vector.  Timed: the text written into a string of
//       its exact size by the module's own writers (json_buffer,
//       encode_string, the number and integer writers, write_elements),
//       and the character row made from it, as the module returns it.
//
//   __floor_empty__ (VALUE, PATHS)
//       Returns at once: the cost of a call itself, with the arguments that
//       __quorbel__ and __floor_access__ take.
//
// The last two are in this file too, loaded with autoload.
//
// So a value's floor is its access plus its write; a writer at its floor
// takes no more time than reading the value and writing its bytes.

#include "../src/__quorbel__.cc"

#include <ctime>
#include <set>

namespace
{
  // Access.

  template <typename A>
  double
  sum_of (const A& a)
  {
    double s = 0;
    const auto *p = a.data ();
    for (octave_idx_type k = 0; k < a.numel (); k++)
      s += double (p[k]);
    return s;
  }

  template <typename S, typename M>
  bool
  touch_if (const octave_base_value& rep, int t, double& s)
  {
    if (t == S::static_type_id ())
      s += double (static_cast<const S&> (rep).scalar_ref ());
    else if (t == M::static_type_id ())
      s += sum_of (static_cast<const M&> (rep).matrix_ref ());
    else
      return false;
    return true;
  }

  template <typename Map>
  double
  touch_names (const Map& map)
  {
    double s = 0;
    for (auto p = map.begin (); p != map.end (); p++)
      s += p->first.size () + map.index (p);
    return s;
  }

  double touch (const octave_value& value);

  double
  touch (const octave_value& value)
  {
    const octave_base_value& rep = value.get_rep ();
    const int t = rep.type_id ();
    double s = 0;
    if (touch_if<octave_scalar, octave_matrix> (rep, t, s)
        || touch_if<octave_bool, octave_bool_matrix> (rep, t, s)
        || touch_if<octave_float_scalar, octave_float_matrix> (rep, t, s)
        || touch_if<octave_int32_scalar, octave_int32_matrix> (rep, t, s))
      return s;
    if (t == octave_char_matrix_sq_str::static_type_id ()
        || t == octave_char_matrix_str::static_type_id ())
      {
        // Every byte, eight at a time.
        const charNDArray& text = chars_of (rep);
        const char *p = text.data ();
        const std::size_t n = text.numel ();
        std::uint64_t sum = 0;
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8)
          {
            std::uint64_t w;
            std::memcpy (&w, p + k, 8);
            sum += w;
          }
        for (; k < n; k++)
          sum += std::uint8_t (p[k]);
        return double (sum);
      }
    if (t == octave_cell::static_type_id ())
      {
        const Cell& cell = cell_of (rep);
        const octave_value *p = cell.data ();
        for (octave_idx_type k = 0; k < cell.numel (); k++)
          s += touch (p[k]);
        return s;
      }
    if (t == octave_scalar_struct::static_type_id ())
      {
        const octave_scalar_map map = value.scalar_map_value ();
        s = touch_names (map);
        for (octave_idx_type k = 0; k < map.nfields (); k++)
          s += touch (map.contents (k));
        return s;
      }
    if (t == octave_struct::static_type_id ())
      {
        const octave_map map = value.map_value ();
        s = touch_names (map);
        for (octave_idx_type k = 0; k < map.nfields (); k++)
          {
            const Cell& c = map.contents (k);
            const octave_value *p = c.data ();
            for (octave_idx_type i = 0; i < c.numel (); i++)
              s += touch (p[i]);
          }
        return s;
      }
    error ("__floor__: no access floor for values of class %s",
           value.class_name ().c_str ());
  }

  // Write.

  // One piece of the text: bytes between values (RAW, at AT in the
  // pieces' bytes), a string, a scalar or a vector of one class.
  struct piece
  {
    enum kind_type { raw, string, bools, real, reals, single, singles, int32s } kind;
    std::size_t at = 0;
    const void *p = nullptr;
    octave_idx_type n = 0;
  };

  struct pieces
  {
    std::vector<piece> list;
    std::string bytes;

    void put (const std::string& b)
    {
      if (list.empty () || list.back ().kind != piece::raw)
        {
          piece r;
          r.kind = piece::raw;
          r.at = bytes.size ();
          list.push_back (r);
        }
      bytes += b;
      list.back ().n += b.size ();
    }

    void add (piece::kind_type kind, const void *p, octave_idx_type n)
    {
      piece x;
      x.kind = kind;
      x.p = p;
      x.n = n;
      list.push_back (x);
    }
  };

  std::string
  escaped (const std::string& s)
  {
    std::string t;
    json_buffer out (t);
    encode_string (out, s);
    out.flush ();
    return t;
  }

  // The pieces of VALUE at PATH, by the writing rules, read through
  // Octave's general API: this is not timed.
  void
  pieces_of (pieces& w, const octave_value& value, const std::string& path,
             const std::set<std::string>& paths, bool in_cell)
  {
    const bool forced = ! in_cell && paths.count (path) > 0;
    auto child = [&path] (const std::string& key)
    { return path.empty () ? key : path + "." + key; };

    if (value.isstruct ())
      {
        const octave_map map = value.map_value ();
        const string_vector keys = map.fieldnames ();
        const octave_idx_type n = map.numel ();
        if (n == 0)
          {
            w.put ("[]");
            return;
          }
        const bool bracket = forced || n != 1;
        if (bracket)
          w.put ("[");
        for (octave_idx_type i = 0; i < n; i++)
          {
            w.put (i > 0 ? ",{" : "{");
            for (octave_idx_type k = 0; k < keys.numel (); k++)
              {
                w.put ((k > 0 ? "," : "") + escaped (keys(k)) + ":");
                pieces_of (w, map.contents (k)(i), child (keys(k)), paths, false);
              }
            w.put ("}");
          }
        if (bracket)
          w.put ("]");
      }
    else if (value.iscell ())
      {
        const Cell& cell = cell_of (value.get_rep ());
        w.put ("[");
        for (octave_idx_type k = 0; k < cell.numel (); k++)
          {
            if (k > 0)
              w.put (",");
            pieces_of (w, cell(k), path, paths, true);
          }
        w.put ("]");
      }
    else if (value.is_string ())
      {
        const charNDArray& text = chars_of (value.get_rep ());
        if (forced)
          w.put ("[");
        w.add (piece::string, text.data (), text.numel ());
        if (forced)
          w.put ("]");
      }
    else if (value.get_rep ().type_id () == octave_bool::static_type_id ())
      {
        // A constant text, written as the bytes around it are.
        const std::string t = value.bool_value () ? "true" : "false";
        w.put (forced ? "[" + t + "]" : t);
      }
    else if (value.get_rep ().type_id () == octave_bool_matrix::static_type_id ())
      {
        const boolNDArray& b = static_cast<const octave_bool_matrix&> (value.get_rep ()).matrix_ref ();
        const bool bracket = forced || b.numel () != 1;
        if (bracket)
          w.put ("[");
        w.add (piece::bools, b.data (), b.numel ());
        if (bracket)
          w.put ("]");
      }
    else if (value.isnumeric ())
      {
        const octave_base_value& rep = value.get_rep ();
        const bool bracket = forced || value.numel () != 1;
        if (bracket)
          w.put ("[");
        const int t = rep.type_id ();
        if (t == octave_scalar::static_type_id ())
          w.add (piece::real, &static_cast<const octave_scalar&> (rep).scalar_ref (), 1);
        else if (t == octave_matrix::static_type_id ())
          {
            const NDArray& a = static_cast<const octave_matrix&> (rep).matrix_ref ();
            w.add (piece::reals, a.data (), a.numel ());
          }
        else if (t == octave_float_scalar::static_type_id ())
          w.add (piece::single, &static_cast<const octave_float_scalar&> (rep).scalar_ref (), 1);
        else if (t == octave_float_matrix::static_type_id ())
          {
            const FloatNDArray& a = static_cast<const octave_float_matrix&> (rep).matrix_ref ();
            w.add (piece::singles, a.data (), a.numel ());
          }
        else if (t == octave_int32_matrix::static_type_id ())
          {
            const int32NDArray& a = static_cast<const octave_int32_matrix&> (rep).matrix_ref ();
            w.add (piece::int32s, a.data (), a.numel ());
          }
        else
          error ("__floor__: no write floor for values of class %s",
                 value.class_name ().c_str ());
        if (bracket)
          w.put ("]");
      }
    else
      error ("__floor__: no write floor for values of class %s",
             value.class_name ().c_str ());
  }

  void
  write (std::string& json, const pieces& w)
  {
    json_buffer out (json);
    for (const piece& x : w.list)
      switch (x.kind)
        {
        case piece::raw:
          out.put (w.bytes.data () + x.at, x.n);
          break;
        case piece::string:
          encode_string (out, std::string_view (static_cast<const char *> (x.p), x.n));
          break;
        case piece::bools:
          write_elements (out, static_cast<const bool *> (x.p), x.n, writer<bool_text> ());
          break;
        case piece::real:
          write_scalar (out, *static_cast<const double *> (x.p), false, writer<real_text<double>> ());
          break;
        case piece::reals:
          write_elements (out, static_cast<const double *> (x.p), x.n, writer<real_text<double>> ());
          break;
        case piece::single:
          write_scalar (out, *static_cast<const float *> (x.p), false, writer<real_text<float>> ());
          break;
        case piece::singles:
          write_elements (out, static_cast<const float *> (x.p), x.n, writer<real_text<float>> ());
          break;
        case piece::int32s:
          write_elements (out, static_cast<const octave_int32 *> (x.p), x.n,
                          writer<integer_text<std::int32_t>> ());
          break;
        }
    out.flush ();
  }
}

DEFUN_DLD (__floor_empty__, , , "The empty call of make bench: see bench/floor.cc.")
{
  return ovl ();
}

DEFUN_DLD (__floor_access__, args, , "The access floor of make bench: see bench/floor.cc.")
{
  return ovl (touch (args(0)));
}

DEFUN_DLD (__floor__, args, , "The write floor of make bench: see bench/floor.cc.")
{
  const std::string mode = args(0).string_value ();
  if (mode != "write")
    error ("__floor__: unknown mode %s", mode.c_str ());

  std::set<std::string> paths;
  const Array<std::string> list = args(2).cellstr_value ();
  for (octave_idx_type k = 0; k < list.numel (); k++)
    paths.insert (list(k));
  const octave_idx_type calls = args(3).idx_type_value ();

  pieces w;
  pieces_of (w, args(1), "", paths, false);

  // The exact size, from a first write, untimed.
  std::string first;
  write (first, w);

  // Each text is made and freed, as a call's is.  The time is the
  // process's processor time, as make bench measures the others.
  const std::clock_t start = std::clock ();
  for (octave_idx_type c = 0; c < calls; c++)
    {
      std::string json;
      json.reserve (first.size ());
      write (json, w);
      charNDArray row (dim_vector (1, json.size ()));
      std::memcpy (row.fortran_vec (), json.data (), json.size ());
      const octave_value text (row, '\'');
    }
  const double seconds = double (std::clock () - start) / CLOCKS_PER_SEC;

  return ovl (seconds, first);
}
