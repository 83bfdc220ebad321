////////////////////////////////////////////////////////////////////////
//
// Copyright (C) 2026 The quorbel developers
//
// This program is free software: you can redistribute it and/or modify
// it under the terms of the GNU General Public License as published by
// the Free Software Foundation, either version 3 of the License, or
// (at your option) any later version.
//
// This program is distributed in the hope that it will be useful,
// but WITHOUT ANY WARRANTY; without even the implied warranty of
// MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
// GNU General Public License for more details.
//
// You should have received a copy of the GNU General Public License
// along with this program.  If not, see <https://www.gnu.org/licenses/>.
//
////////////////////////////////////////////////////////////////////////

// __quorbel__: write one Octave value as compact JSON text that is safe
// inside an HTML script element.
//
// The build choices come first, below the includes; then the rooms, in
// this order:
//
//   the text               json_buffer, the call's text and its block
//   strings                encode_string, with its SSE2 scan
//   numbers                tidy, the digit words, the precision search, the
//                          layout of shortest digits and the number writer
//   elements               the one bracket rule (as_array); booleans,
//                          integers and reals, alone (write_scalar) or in
//                          vectors (write_elements, write_vector)
//   containers and frames  the forced paths below a value (field_paths),
//                          the stack of frames, a cell's room (open_cell,
//                          step_cell), a struct's (open_struct, step_struct),
//                          open_value, which starts any value, and encode,
//                          whose frame loop hands each step to its room
//   the entry point        __quorbel__ itself
//   the built-in tests     the %! blocks at the end of the file

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

//// Build choices

// Every choice between builds is made here, once, from the build's
// switches and the compiler's own macros.  The code below tests only the
// names defined here.
//
// QUORBEL_USE_SSE2: the string scan and the digit split use SSE2, where
// the compiler targets it (__SSE2__, so on x86 alone), unless the build
// asks for the plain code with QUORBEL_NO_SSE2.
//
// The number writer, exactly one of these four:
//
//   QUORBEL_LITERAL_SEARCH     every number by the literal precision
//                              search, through snprintf and strtod or
//                              strtof: when the build asks for it with
//                              QUORBEL_NUMBERS_SEARCH, or has neither a
//                              floating-point std::to_chars (no
//                              __cpp_lib_to_chars) nor double-conversion;
//   QUORBEL_DOUBLE_CONVERSION  the shortest digits from double-conversion,
//                              when the build has it (HAVE_DOUBLE_CONVERSION)
//                              and either asks for it with
//                              QUORBEL_NUMBERS_DOUBLE_CONVERSION or has no
//                              std::to_chars (g++ 10's library);
//   QUORBEL_DRAGONBOX          the shortest digits from Dragonbox, when the
//                              build has its headers (HAVE_DRAGONBOX);
//   QUORBEL_TO_CHARS           the shortest digits from std::to_chars.
//
// The three writers of shortest digits lay the digits out as %g does.  The
// few numbers where that layout is not the text of the precision search
// (some powers of two, and the subnormals) take the search itself, made
// with double-conversion where that writes the digits, and with
// std::to_chars and std::from_chars otherwise.

#if defined (__SSE2__) && ! defined (QUORBEL_NO_SSE2)
#  define QUORBEL_USE_SSE2
#  include <emmintrin.h>
#endif

#if defined (QUORBEL_NUMBERS_SEARCH)
#  define QUORBEL_LITERAL_SEARCH
#elif defined (HAVE_DOUBLE_CONVERSION) \
      && (defined (QUORBEL_NUMBERS_DOUBLE_CONVERSION) || ! defined (__cpp_lib_to_chars))
#  define QUORBEL_DOUBLE_CONVERSION
#  include <double-conversion/double-conversion.h>
#elif ! defined (__cpp_lib_to_chars)
#  define QUORBEL_LITERAL_SEARCH
#elif defined (HAVE_DRAGONBOX)
#  define QUORBEL_DRAGONBOX
#  include <dragonbox/dragonbox.h>
#else
#  define QUORBEL_TO_CHARS
#endif

#if defined (QUORBEL_LITERAL_SEARCH)
#  include <cstdio>
#  include <cstdlib>
#  include <locale.h>
#endif

// Byte order and word size are facts of the machine, not choices; this is
// how the code meets them.  The digit writers work on 64-bit words in
// registers, with the first digit in the lowest byte: eight_digits and
// sixteen_digits build them so, the count of zeros at the end of a word is
// taken from its highest bytes (__builtin_clzll), and insert_point moves
// the bytes after the point up by one.  The byte order of the machine
// counts only where a word is stored, and every such store goes through
// store_words, which puts the lowest byte first in memory: a plain copy on
// a little-endian machine, each word byte-swapped first on a big-endian
// one.  The word size does not count: where registers are 32 bits wide
// (i386) the compiler keeps each word in two of them.  The SSE2 code runs
// on x86 alone, which is little-endian, and its byte lanes are in memory
// order.  Copying a double or a single into an integer of the same width
// (mantissa_is_zero) reads its bits, which do not depend on byte order.

#if ! defined (__BYTE_ORDER__) \
    || (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__ && __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__)
#  error "__quorbel__: the byte order of this machine is unknown"
#endif

#include <octave/oct.h>
#include <octave/oct-map.h>
#include <octave/quit.h>
#include <octave/Cell.h>
#include <octave/ov-bool.h>
#include <octave/ov-bool-mat.h>
#include <octave/ov-cell.h>
#include <octave/ov-float.h>
#include <octave/ov-flt-re-mat.h>
#include <octave/ov-int8.h>
#include <octave/ov-int16.h>
#include <octave/ov-int32.h>
#include <octave/ov-int64.h>
#include <octave/ov-null-mat.h>
#include <octave/ov-re-mat.h>
#include <octave/ov-scalar.h>
#include <octave/ov-str-mat.h>
#include <octave/ov-struct.h>
#include <octave/ov-uint8.h>
#include <octave/ov-uint16.h>
#include <octave/ov-uint32.h>
#include <octave/ov-uint64.h>

//// The text

// The JSON text of one call: the one std::string, which is only appended
// to, and a block of it that is written first in a local array and
// appended to the string when it is full, and at the end of the call.  The
// small writes of the writers below (a bracket, a key, a number) are then
// stores into the array, without a call each, and the string's bytes past
// its size () are never touched.  Nothing is appended when the object goes
// away: a call that stops with an error leaves its text unfinished, and
// the string is discarded with it.

class json_buffer
{
public:

  // The most bytes that room () gives at once, and the size of the block:
  // a page.  The string is appended to once a block, so the call that
  // costs is paid once for every 4 KiB of text, and the block stays in
  // the processor's first cache beside the frames and the values read.
  static constexpr std::size_t size = 4096;

  // The most bytes of a long run that are copied between two looks for
  // an interrupt (Ctrl-C): a copy of 64 KiB takes microseconds.
  static constexpr std::size_t stretch = 65536;

  explicit json_buffer (std::string& json) : m_json (json), m_end (m_block) { }

  json_buffer (const json_buffer&) = delete;
  json_buffer& operator = (const json_buffer&) = delete;

  // Where N bytes, N at most size, may be written next: after writing
  // them, or fewer, pass the end of what was written to commit ().
  char *room (std::size_t n)
  {
    assert (n <= size);
    if (std::size_t (m_block + size - m_end) < n)
      flush ();
    return m_end;
  }

  void commit (char *end)
  {
    assert (m_end <= end && end <= m_block + size);
    m_end = end;
  }

  // The length of the text so far.
  std::size_t length () const { return m_json.size () + (m_end - m_block); }

  // Room in the string for the block and for REST bytes more of a text
  // whose length is known ahead (the rest of a vector, estimated), made
  // only when the string could not take the block.  It then grows by
  // REST, but never by more than the text so far: the string, whose room
  // was used up, grows to at most twice its text and a block, and a
  // wrong estimate leaves unused at most as much as was written.  Its old
  // and new rooms together are then at most three times the text.
  // Returns whether it grew by REST itself, less than the text so far.
  bool expect (double rest)
  {
    const double most = double (length ());
    return make_room (size, std::size_t (std::min (rest, most))) && rest < most;
  }

  void put (char c)
  {
    *room (1) = c;
    m_end++;
  }

  // N bytes from S.  A run longer than the block goes to the string
  // straight, with room made for it and for a block after it, so that
  // the bytes after it do not make the string grow again; where the
  // string grows, it grows by its text too, as a string that doubles
  // does, so that many long runs copy it a few times, not once each.  The
  // run is copied a stretch at a time, looking for an interrupt between
  // two: the same as m_json.append (s, n), after the room is made.
  void put (const char *s, std::size_t n)
  {
    if (n > size)
      {
        flush ();
        if (n > m_json.max_size () - m_json.size ())
          too_long ();
        make_room (n + size, m_json.size ());
        for (std::size_t k = 0; k < n; k += stretch)
          {
            if (k > 0)
              octave_quit ();
            m_json.append (s + k, std::min (stretch, n - k));
          }
        return;
      }
    std::memcpy (room (n), s, n);
    m_end += n;
  }

  // The block appended to the string, and emptied.  A string whose room
  // is used up grows as the standard library grows it, to twice its
  // room.
  void flush ()
  {
    const std::size_t n = m_end - m_block;
    if (n > m_json.max_size () - m_json.size ())
      too_long ();
    m_json.append (m_block, n);
    m_end = m_block;
  }

private:

  // Room in the string for NEED bytes more than its text; where it has
  // less, it grows to that and AHEAD bytes more.  Returns whether it grew.
  bool make_room (std::size_t need, std::size_t ahead)
  {
    if (m_json.capacity () - m_json.size () >= need)
      return false;
    grow (m_json.size () + need + ahead);
    return true;
  }

  // The string's room made at least N bytes, and exactly N where it
  // grows, never more than a string can hold.  The room only grows: a
  // request below it is not passed on, for reserve () in libstdc++ before
  // GCC 11 shrinks the string to any request below its room, copying the
  // whole text.  A string that holds text is grown by a fresh one, since
  // reserve () there takes twice the room where less than that is asked:
  // a fresh string, reserved once, holds just what was asked.
  void grow (std::size_t n)
  {
    n = std::min (n, m_json.max_size ());
    if (n <= m_json.capacity ())
      return;
    if (m_json.empty ())
      {
        m_json.reserve (n);
        return;
      }
    std::string larger;
    larger.reserve (n);
    larger.append (m_json);
    m_json.swap (larger);
  }

  // A text longer than a string can hold (on a 32-bit machine, about
  // 2^30 bytes) stops the call, as running out of memory does.
  [[noreturn]] static void too_long ()
  {
    error ("__quorbel__: the JSON text is longer than a string can hold.");
  }

  std::string& m_json;
  char *m_end;
  // Last, so that a write past the block is a write past the object,
  // which AddressSanitizer reports.
  char m_block[size];
};

//// Strings

// Skip, from I on, the whole blocks of sixteen bytes of S[0..N) that hold
// none of the bytes that encode_string must look at: those below 0x20,
// quotation mark, backslash, "<" and 0xE2, whose escape[] entry is not 0.
// Return the index of the first such byte, or where the last part of
// fewer than sixteen bytes begins, which the byte loop finishes.  The same
// as this loop over encode_string's escape table:
//
//   const std::size_t end = n - (n - i) % 16;
//   while (i < end && escape[s[i]] == 0)
//     i++;
//   return i;

#if defined (QUORBEL_USE_SSE2)

static inline std::size_t
skip_blocks (const unsigned char *s, std::size_t i, std::size_t n)
{
  while (i + 16 <= n)
    {
      const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i *> (s + i));
      const __m128i control = _mm_cmpeq_epi8 (_mm_max_epu8 (b, _mm_set1_epi8 (0x1F)),
                                              _mm_set1_epi8 (0x1F));
      const __m128i special
        = _mm_or_si128 (_mm_or_si128 (_mm_cmpeq_epi8 (b, _mm_set1_epi8 ('"')),
                                      _mm_cmpeq_epi8 (b, _mm_set1_epi8 ('\\'))),
                        _mm_or_si128 (_mm_cmpeq_epi8 (b, _mm_set1_epi8 ('<')),
                                      _mm_cmpeq_epi8 (b, _mm_set1_epi8 (char (0xE2)))));
      const int mask = _mm_movemask_epi8 (_mm_or_si128 (control, special));
      if (mask != 0)
        return i + __builtin_ctz (mask);
      i += 16;
    }
  return i;
}

#else

// Without SSE2 no block is skipped: the byte loop looks at every byte.

static inline std::size_t
skip_blocks (const unsigned char *, std::size_t i, std::size_t)
{
  return i;
}

#endif

// Append the JSON string for TEXT: quoted, with control bytes, quotation
// mark, backslash, "<" and the separators U+2028 and U+2029 escaped.  Every
// other byte, 0x80 and above included, is copied as it is.

static void
encode_string (json_buffer& out, std::string_view text)
{
  static const char hex[] = "0123456789abcdef";

  // What happens to each byte: 0 copies it; a letter is written after a
  // backslash ("\n"); 'u' writes "\u00" and two hex digits ("<" is one of
  // these, as "\u003c"); 'E' marks 0xE2, the first byte of U+2028 (E2 80 A8)
  // and U+2029 (E2 80 A9), which is copied unless those two bytes follow.
  static const char escape[256] =
  {
    //       0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F
    /* 0 */ 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'b', 't', 'n', 'u', 'f', 'r', 'u', 'u',
    /* 1 */ 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u',
    /* 2 */  0,   0,  '"',  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* 3 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  'u',  0,   0,   0,
    /* 4 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* 5 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0, '\\',  0,   0,   0,
    /* 6 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* 7 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* 8 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* 9 */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* A */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* B */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* C */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* D */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* E */  0,   0,  'E',  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* F */  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
  };

  const unsigned char *s
    = reinterpret_cast<const unsigned char *> (text.data ());
  const std::size_t n = text.size ();

  out.put ('"');

  // The same as this loop, which writes one byte or one escape at a time:
  //
  //   for (std::size_t i = 0; i < n; i++)
  //     switch (escape[s[i]])
  //       {
  //       case 0:   out.put (s[i]); break;
  //       case 'u': out.put ("\\u00", 4);
  //                 out.put (hex[s[i] >> 4]);
  //                 out.put (hex[s[i] & 15]); break;
  //       case 'E': if (i + 2 < n && s[i+1] == 0x80
  //                     && (s[i+2] == 0xA8 || s[i+2] == 0xA9))
  //                   {
  //                     out.put (s[i+2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
  //                     i += 2;
  //                   }
  //                 else
  //                   out.put (s[i]);
  //                 break;
  //       default:  out.put ('\\');
  //                 out.put (escape[s[i]]); break;
  //       }
  //
  // but copies each run of bytes that need no escape at once, and looks
  // for an interrupt (Ctrl-C) between two stretches of 64 KiB: a short
  // text, as a key is, never looks.

  std::size_t run = 0;    // start of the bytes not yet copied
  std::size_t i = 0;
  for (;;)
    {
      const std::size_t stretch = std::min (n, i + json_buffer::stretch);
      for (;;)
        {
          // With SSE2, whole blocks of sixteen bytes with none to look at.
          i = skip_blocks (s, i, stretch);
          if (i >= stretch)
            break;

          const char e = escape[s[i]];
          if (e == 0)
            {
              i++;
              continue;
            }

          if (e == 'E')
            {
              if (! (i + 2 < n && s[i+1] == 0x80
                     && (s[i+2] == 0xA8 || s[i+2] == 0xA9)))
                {
                  // Any other 0xE2 sequence is an ordinary character.
                  i++;
                  continue;
                }
              out.put (text.data () + run, i - run);
              out.put (s[i+2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
              i += 3;
              run = i;
              continue;
            }

          out.put (text.data () + run, i - run);
          char *o = out.room (6);
          o[0] = '\\';
          if (e == 'u')
            {
              std::memcpy (o + 1, "u00", 3);
              o[4] = hex[s[i] >> 4];
              o[5] = hex[s[i] & 15];
              out.commit (o + 6);
            }
          else
            {
              o[1] = e;
              out.commit (o + 2);
            }
          run = ++i;
        }
      if (i >= n)
        break;
      octave_quit ();
    }
  out.put (text.data () + run, n - run);

  out.put ('"');
}

//// Numbers

// Rewrite the exponent of %g text without its plus sign and without
// leading zeros: "1e+20" -> "1e20", "1.5e-07" -> "1.5e-7", "1e+00" -> "1e0".
// Text without an exponent ("123.5", "-0") is returned as it is.

static std::string
tidy (const char *text)
{
  std::string s (text);

  const std::size_t pos = s.find ('e');
  if (pos == std::string::npos)
    return s;

  const char *sign = (s[pos+1] == '-') ? "-" : "";

  std::size_t digits = pos + 1;
  if (s[digits] == '-' || s[digits] == '+')
    digits++;

  // Drop leading zeros, keeping the last digit even when it is 0.
  while (digits + 1 < s.size () && s[digits] == '0')
    digits++;

  return s.substr (0, pos) + 'e' + sign + s.substr (digits);
}

// Write tidy (TEXT) at BUF and return the end.

static inline char *
write_tidy (char *buf, const char *text)
{
  const std::string s = tidy (text);
  std::memcpy (buf, s.data (), s.size ());
  return buf + s.size ();
}

// Precisions tried for each type: the text is the first of them that
// reads back to the same value, and the last one always does.

template <typename T> struct precisions;
template <> struct precisions<double> { enum { first = 15, last = 17 }; };
template <> struct precisions<float> { enum { first = 6, last = 9 }; };

// The powers of ten that fit in 64 bits, and the number of decimal digits
// of V > 0: BITS * 1233 / 4096 is a lower bound of log10 (2^BITS), off by
// at most one.

static const std::uint64_t powers_of_ten[20] =
{
  1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
  10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
  100000000000ull, 1000000000000ull, 10000000000000ull,
  100000000000000ull, 1000000000000000ull, 10000000000000000ull,
  100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull
};

static int
digit_count (std::uint64_t v)
{
  const int bits = 64 - __builtin_clzll (v);
  const int t = (bits * 1233) >> 12;
  return t + (v >= powers_of_ten[t]);
}

// The eight decimal digits of V < 10^8, with leading zeros, as ASCII bytes,
// the first digit in the lowest byte.  The halves, quarters
// and eighths are split in parallel lanes of one 64-bit word: x / 100 is
// (x * 10486) >> 20 for x < 10^4, and x / 10 is (x * 103) >> 10 for x < 100.
// The same as snprintf (buf, 9, "%08u", v); the number suites compare
// every digit written with what snprintf writes.

static inline std::uint64_t
eight_digits (std::uint32_t v)
{
  std::uint64_t x = (v / 10000) | (std::uint64_t (v % 10000) << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;
  x = tens | ((x - tens * 10) << 8);
  return x | 0x3030303030303030ull;
}

// Store the COUNT digit words at WORDS at P, in the order of their digits:
// each word's lowest byte first.

static inline void
store_words (char *p, const std::uint64_t *words, int count)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // Never compiled on amd64, nor on any other little-endian machine: only
  // make check-arches, which runs the suites on s390x, can see a fault here.
  for (int w = 0; w < count; w++)
    {
      const std::uint64_t swapped = __builtin_bswap64 (words[w]);
      std::memcpy (p + 8 * w, &swapped, 8);
    }
#else
  std::memcpy (p, words, 8 * count);
#endif
}

// Write the N decimal digits of V < 10^N at O, with leading zeros, and
// return the end.  The same as writing "%0*llu" with width N, but eight
// digits to one store.

static char *
write_digits (char *o, std::uint64_t v, int n)
{
  static const char pairs[] =
    "00010203040506070809101112131415161718192021222324"
    "25262728293031323334353637383940414243444546474849"
    "50515253545556575859606162636465666768697071727374"
    "75767778798081828384858687888990919293949596979899";

  char *end = o + n;
  char *p = end;
  for (; n >= 8; n -= 8)
    {
      const std::uint64_t w = eight_digits (v % 100000000);
      v /= 100000000;
      p -= 8;
      store_words (p, &w, 1);
    }
  std::uint32_t r = v;
  for (; n >= 2; n -= 2)
    {
      p -= 2;
      std::memcpy (p, pairs + 2 * (r % 100), 2);
      r /= 100;
    }
  if (n > 0)
    *--p = '0' + r;
  return end;
}

// The literal precision search: format X as %.*g at each precision in turn
// and keep the first text that reads back exactly.  A single is formatted
// as a double and read back as a single.  The text, at most 24 bytes, is
// written at BUF, and its end is returned.  IO is the build's pair of
// formatter and reader, a type with
//
//   static char *IO::format (char *text, double x, int p)
//       writes X as %.{P}g writes it in the C locale at TEXT (at most 31
//       bytes) and returns the end;
//   template <typename T> static T IO::read (const char *text, const char *end)
//       reads that text back as a T, rounded as strtod or strtof rounds.
//
// Either exponent form will do ("1e+20" or "1e20"): the text is tidied.

template <typename Io, typename T>
static char *
search_text (char *buf, T x)
{
  char text[32];
  char *end;
  for (int p = precisions<T>::first; ; p++)
    {
      end = Io::format (text, static_cast<double> (x), p);
      if (p == precisions<T>::last || Io::template read<T> (text, end) == x)
        break;
    }
  *end = '\0';
  return write_tidy (buf, text);
}

#if defined (QUORBEL_LITERAL_SEARCH)

// The literal search: every number by snprintf, then strtod or strtof.

#if defined (_WIN32)

// Windows has no uselocale, and no one set of its calls will do.  Its
// _snprintf_l, which takes a locale, rounds a tie away from zero ("%.1g"
// of 2.5 is "3") where the search rounds it to even; MinGW-w64's own
// snprintf rounds to even, and writes the point of the thread's locale,
// which point_as_c makes a '.'.  MinGW-w64's strtod is off at some powers
// of two (it reads "7.67844768714563e-239" as 2^-791), so a double is read
// by _strtod_l in the C locale.  There is no _strtof_l, and a single read
// through _strtod_l is rounded twice, which gives "7.038531e-26" to the
// wrong single; MinGW-w64's own strtof reads it right, in the thread's
// locale, so the text gets that locale's point back for it.

static _locale_t
c_locale ()
{
  static const _locale_t c = _create_locale (LC_ALL, "C");
  return c;
}

// The locale's point in TEXT, one byte or several, as a '.'.

static inline void
point_as_c (char *text)
{
  char *point = text + (text[0] == '-');
  while (*point >= '0' && *point <= '9')
    point++;
  if (*point == '\0' || *point == 'e')
    return;
  const char *after = point;
  while (*after != '\0' && (*after < '0' || *after > '9'))
    after++;
  *point = '.';
  std::memmove (point + 1, after, std::strlen (after) + 1);
}

struct printf_io
{
  static char *
  format (char *text, double x, int p)
  {
    __mingw_snprintf (text, 32, "%.*g", p, x);
    point_as_c (text);
    return text + std::strlen (text);
  }

  template <typename T>
  static T
  read (const char *text, const char *end)
  {
    if constexpr (std::is_same_v<T, float>)
      {
        const char *dot = std::find (text, end, '.');
        if (dot == end)
          return __mingw_strtof (text, nullptr);
        char local[48];
        const char *point = localeconv ()->decimal_point;
        const std::size_t n = std::strlen (point);
        std::memcpy (std::copy (text, dot, local), point, n);
        std::strcpy (local + (dot - text) + n, dot + 1);
        return __mingw_strtof (local, nullptr);
      }
    else
      return _strtod_l (text, nullptr, c_locale ());
  }
};

#else

// The C locale, made on first use and never changed after: snprintf and
// strtod follow the locale of the thread, which other code in the process
// may have set to one with a decimal comma.

static locale_t
c_locale ()
{
  static const locale_t c = newlocale (LC_ALL_MASK, "C", locale_t ());
  return c;
}

// snprintf and strtod or strtof, as search_text takes them: number_text
// below has put the thread in the C locale.

struct printf_io
{
  static char *
  format (char *text, double x, int p)
  {
    return text + std::snprintf (text, 32, "%.*g", p, x);
  }

  template <typename T>
  static T
  read (const char *text, const char *)
  {
    if constexpr (std::is_same_v<T, float>)
      return std::strtof (text, nullptr);
    else
      return std::strtod (text, nullptr);
  }
};

#endif

// Write finite X as JSON number text at BUF and return the end of the
// text, every number by the literal search, zero included.  The longest
// text is 24 bytes for a double ("-1.2345678901234567e-308") and 15 for a
// single.

template <typename T>
static char *
number_text (char *buf, T x)
{
#if ! defined (_WIN32)
  // The search in the C locale; the thread's own locale comes back when
  // PREVIOUS goes out of scope.  On Windows, printf_io sees to the
  // locale itself.
  const std::unique_ptr<std::remove_pointer_t<locale_t>, void (*) (locale_t)>
    previous (uselocale (c_locale ()), [] (locale_t l) { uselocale (l); });
#endif
  return search_text<printf_io> (buf, x);
}

#else

// The shortest digits, from Dragonbox, std::to_chars or double-conversion,
// laid out as the precision search would write them.

// True when the stored mantissa bits of X are all zero: X is a power of two.

static bool
mantissa_is_zero (double x)
{
  std::uint64_t bits;
  std::memcpy (&bits, &x, sizeof (bits));
  return (bits & ((std::uint64_t (1) << 52) - 1)) == 0;
}

static bool
mantissa_is_zero (float x)
{
  std::uint32_t bits;
  std::memcpy (&bits, &x, sizeof (bits));
  return (bits & ((std::uint32_t (1) << 23) - 1)) == 0;
}

// The sixteen decimal digits of V < 10^16, with leading zeros, in WORDS,
// each laid out as eight_digits lays it out.  The same as two
// eight_digits (), for V / 10^8 and V % 10^8; with SSE2, both halves and
// their four quarters are split at once, in 16-bit lanes: x / 10, x / 100
// and x / 1000 come from multiplying by 2^16 / 10^k, then by a power of
// two (high halves).

static inline void
sixteen_digits (std::uint64_t v, std::uint64_t words[2])
{
  const std::uint32_t high = v / 100000000;
  const std::uint32_t low = v % 100000000;
#if defined (QUORBEL_USE_SSE2)
  // HIGH and LOW in the two 64-bit lanes, each split into the 32-bit
  // halves x / 10000 and x % 10000: x / 10000 is (x * 0xd1b71759) >> 45.
  const __m128i both = _mm_set_epi64x (low, high);
  const __m128i upper = _mm_srli_epi64 (_mm_mul_epu32 (both, _mm_set1_epi32 (int (0xd1b71759))), 45);
  const __m128i lower = _mm_sub_epi32 (both, _mm_mul_epu32 (upper, _mm_set1_epi32 (10000)));
  // The four four-digit groups as 16-bit lanes, times four, each repeated
  // in four lanes: [g0 g0 g0 g0 g1 g1 g1 g1] and [g2 ... g3].
  const __m128i groups = _mm_slli_epi16 (_mm_packs_epi32 (_mm_or_si128 (upper, _mm_slli_epi64 (lower, 32)),
                                                          _mm_setzero_si128 ()), 2);
  const __m128i pairs = _mm_unpacklo_epi16 (groups, groups);
  const __m128i divide = _mm_setr_epi16 (8389, 5243, 13108, short (32768),
                                         8389, 5243, 13108, short (32768));
  const __m128i scale = _mm_setr_epi16 (1 << 7, 1 << 11, 1 << 13, short (1 << 15),
                                        1 << 7, 1 << 11, 1 << 13, short (1 << 15));
  auto digits = [&divide, &scale] (__m128i g)
  {
    // [a ab abc abcd e ef efg efgh], then each minus ten times the one
    // before it: [a b c d e f g h].
    const __m128i prefixes = _mm_mulhi_epu16 (_mm_mulhi_epu16 (g, divide), scale);
    const __m128i tens = _mm_slli_epi64 (_mm_mullo_epi16 (prefixes, _mm_set1_epi16 (10)), 16);
    return _mm_sub_epi16 (prefixes, tens);
  };
  const __m128i ascii
    = _mm_add_epi8 (_mm_packus_epi16 (digits (_mm_unpacklo_epi32 (pairs, pairs)),
                                      digits (_mm_unpackhi_epi32 (pairs, pairs))),
                    _mm_set1_epi8 ('0'));
  _mm_storeu_si128 (reinterpret_cast<__m128i *> (words), ascii);
#else
  words[0] = eight_digits (high);
  words[1] = eight_digits (low);
#endif
}

// Write the decimal SIGNIFICAND * 10^EXP10 as %g writes it at precision P,
// the larger of PRECISION and its count n of significant digits, with the
// exponent tidied, at O, and return the end.  SIGNIFICAND is not zero and
// below 10^17 for a double, 10^9 for a single (T); it may end in zeros.
// At most 23 bytes are written ("1.2345678901234567e-308").  Whatever the digits came from, the
// layout is %g's:
//
//   d.ddde-5, de20, d.ddde20   when the exponent of the first digit is
//                              below -4, or P or more;
//   0.000ddd                   when it is -1 to -4;
//   ddd000                     when every digit is in front of the point;
//   ddd.ddd                    otherwise.

template <typename T>
static char *
write_decimal (char *o, std::uint64_t significand, int exp10, int precision)
{
  // The most digits a significand has: 17 for doubles, 9 for singles.
  constexpr int max_digits = precisions<T>::last;

  // The digits, padded with zeros to MAX_DIGITS of them, so that they are
  // always written the same way, without a branch on their count: the
  // first one, then the others eight to a word.  The zeros after the last
  // significant digit are cut off, or are the zeros of ddd000.
  const int all = digit_count (significand);
  const std::uint64_t padded = significand * powers_of_ten[max_digits - all];
  const std::uint64_t first = padded / powers_of_ten[max_digits - 1];
  const std::uint64_t rest = padded - first * powers_of_ten[max_digits - 1];
  std::uint64_t words[2];
  if constexpr (max_digits == 17)
    sixteen_digits (rest, words);
  else
    words[0] = eight_digits (rest);
  constexpr int nwords = (max_digits - 1) / 8;
  static_assert (nwords == 1 || nwords == 2);

  // N, the count of significant digits, from the zeros at the end of the
  // words: the last digit of a word is its highest byte.
  int zeros = 0;
  for (int w = nwords - 1; w >= 0; w--)
    {
      const std::uint64_t values = words[w] ^ 0x3030303030303030ull;
      if (values != 0)
        {
          zeros += __builtin_clzll (values) >> 3;
          break;
        }
      zeros += 8;
    }
  const int n = max_digits - zeros;

  auto write_padded = [first, &words] (char *p)
  {
    // The first digit at P, the others from P + 1 on.
    *p = '0' + first;
    store_words (p + 1, words, nwords);
  };

  precision = std::max (n, precision);

  // The decimal exponent of the first digit: |X| = d.ddd * 10^point.
  const int point = exp10 + all - 1;

  if (point < -4 || point >= precision)
    {
      // d.ddde-5, de20, d.ddde20: the first digit goes in front of the
      // point, the others one place to the right.
      write_padded (o + 1);
      o[0] = o[1];
      o[1] = '.';
      o += (n > 1 ? n + 1 : 1);
      *o++ = 'e';
      int e = point;
      if (e < 0)
        {
          *o++ = '-';
          e = -e;
        }
      return write_digits (o, e, e >= 100 ? 3 : e >= 10 ? 2 : 1);
    }

  if (point < 0)
    {
      // 0.000ddd, with at most three zeros after the point
      const int lead = -point - 1;
      std::memcpy (o, "0.000", 5);
      write_padded (o + 2 + lead);
      return o + 2 + lead + n;
    }

  if (point >= n - 1)
    {
      // ddd000
      write_padded (o);
      return o + point + 1;
    }

  // ddd.ddd: the point goes in after digit POINT (at most 15), moving the
  // digits after it one place to the right.  The same as
  //
  //   write_padded (o);
  //   std::memmove (o + point + 2, o + point + 1, n - point - 1);
  //   o[point + 1] = '.';
  //
  // but done on the words, in registers: reading them back from memory
  // right after writing them would stall.  The word that takes the point
  // keeps its bytes below byte K, gets the point there and shifts the rest
  // up by one byte; the byte shifted out goes to the front of the next
  // word, or after the end.
  auto insert_point = [] (std::uint64_t word, int k)
  {
    const std::uint64_t keep = (std::uint64_t (1) << (8 * k)) - 1;
    return (word & keep) | (std::uint64_t ('.') << (8 * k)) | ((word & ~keep) << 8);
  };
  std::uint64_t w0 = words[0];
  std::uint64_t w1 = (nwords == 2 ? words[1] : 0);
  char spill;
  if (point < 8)
    {
      const char carry = char (w0 >> 56);
      w0 = insert_point (w0, point);
      if constexpr (nwords == 2)
        {
          spill = char (w1 >> 56);
          w1 = (w1 << 8) | std::uint8_t (carry);
        }
      else
        spill = carry;
    }
  else
    {
      spill = char (w1 >> 56);
      w1 = insert_point (w1, point - 8);
    }
  o[0] = '0' + first;
  store_words (o + 1, &w0, 1);
  if constexpr (nwords == 2)
    store_words (o + 9, &w1, 1);
  o[1 + 8 * nwords] = spill;
  return o + n + 1;
}

#if defined (QUORBEL_DOUBLE_CONVERSION)

// The exact decimal of finite X > 0 as V * 10^EXP10, when V fits in 64
// bits.  X is ODD * 2^J, whose decimal is ODD * 2^J itself for J >= 0, and
// ODD * 5^-J * 10^J for J < 0.

static bool
exact_decimal (double x, std::uint64_t& v, int& exp10)
{
  int e;
  std::uint64_t odd = std::uint64_t (std::ldexp (std::frexp (x, &e), 53));
  const int zeros = __builtin_ctzll (odd);
  odd >>= zeros;
  const int j = e - 53 + zeros;
  exp10 = 0;
  if (j >= 0)
    {
      if (j > __builtin_clzll (odd))
        return false;
      v = odd << j;
      return true;
    }
  v = odd;
  exp10 = j;
  for (int k = j; k < 0; k++)
    if (__builtin_mul_overflow (v, 5, &v))
      return false;
  return true;
}

// double-conversion's formatter and reader, as search_text takes them.
// DoubleToAscii's PRECISION mode gives the digits of %.{P}g and the point,
// which write_decimal lays out; but it rounds a value halfway between two
// P-digit decimals away from zero, where %g rounds it to the even one, and
// the search may then stop at another precision (2^-24 at 16 digits).
// Such a value is exactly a decimal of P + 1 significant digits, at most
// 18, and below 2^54 when it is an integer: its exact decimal fits in 64
// bits.  Every value whose exact decimal fits is rounded here instead.

struct double_conversion_io
{
  static char *
  format (char *text, double x, int p)
  {
    char *o = text;
    if (std::signbit (x))
      *o++ = '-';
    const double a = std::abs (x);
    std::uint64_t v;
    int exp10;
    if (exact_decimal (a, v, exp10))
      {
        // V to P digits, a tie to the even one.
        const int extra = digit_count (v) - p;
        if (extra > 0)
          {
            const std::uint64_t unit = powers_of_ten[extra];
            const std::uint64_t q = v / unit;
            const std::uint64_t r = v - q * unit;
            v = q + (r > unit / 2 || (r == unit / 2 && (q & 1)));
            exp10 += extra;
            if (v == powers_of_ten[p])
              {
                v /= 10;
                exp10++;
              }
          }
      }
    else
      {
        char digits[precisions<double>::last + 1];
        bool negative;
        int length, point;
        double_conversion::DoubleToStringConverter::DoubleToAscii
          (a, double_conversion::DoubleToStringConverter::PRECISION, p,
           digits, sizeof (digits), &negative, &length, &point);
        v = 0;
        for (int i = 0; i < length; i++)
          v = v * 10 + (digits[i] - '0');
        exp10 = point - length;
      }
    return write_decimal<double> (o, v, exp10, p);
  }

  template <typename T>
  static T
  read (const char *text, const char *end)
  {
    const double_conversion::StringToDoubleConverter reader
      (double_conversion::StringToDoubleConverter::NO_FLAGS, 0, 0, nullptr, nullptr);
    int used;
    if constexpr (std::is_same_v<T, float>)
      return reader.StringToFloat (text, int (end - text), &used);
    else
      return reader.StringToDouble (text, int (end - text), &used);
  }
};

using number_io = double_conversion_io;

#else

// std::to_chars and std::from_chars, as search_text takes them: they
// write and read as snprintf and strtod do in the C locale, whatever the
// locale of the process is.

struct to_chars_io
{
  static char *
  format (char *text, double x, int p)
  {
    return std::to_chars (text, text + 31, x, std::chars_format::general, p).ptr;
  }

  template <typename T>
  static T
  read (const char *text, const char *end)
  {
    T y = 0;
    std::from_chars (text, end, y);
    return y;
  }
};

using number_io = to_chars_io;

#endif

// The shortest decimal that reads back to X, a finite, positive, normal
// value: X is close to DIGITS * 10^EXP10.  Of the shortest decimals it is
// the closest one (two shortest decimals are never equally close to a
// binary value).  DIGITS may end in zeros.

template <typename T>
static void
shortest_digits (T x, std::uint64_t& digits, int& exp10)
{
#if defined (QUORBEL_DRAGONBOX)
  const auto d = jkj::dragonbox::to_decimal (x, jkj::dragonbox::policy::sign::ignore,
                                             jkj::dragonbox::policy::trailing_zero::ignore);
  digits = d.significand;
  exp10 = d.exponent;
#elif defined (QUORBEL_DOUBLE_CONVERSION)
  // The digits as ASCII and the place of the point: X is close to
  // 0.ddd * 10^point.
  char text[precisions<T>::last + 1];
  bool negative;
  int length, point;
  double_conversion::DoubleToStringConverter::DoubleToAscii
    (x, (std::is_same_v<T, float> ? double_conversion::DoubleToStringConverter::SHORTEST_SINGLE
                                  : double_conversion::DoubleToStringConverter::SHORTEST),
     0, text, sizeof (text), &negative, &length, &point);
  digits = 0;
  for (int i = 0; i < length; i++)
    digits = digits * 10 + (text[i] - '0');
  exp10 = point - length;
#elif defined (QUORBEL_TO_CHARS)
  // std::to_chars without a precision writes the shortest digits too,
  // here as d.ddde+XX: gather the digits, then the exponent.
  char text[32];
  const char *end
    = std::to_chars (text, text + sizeof (text), x, std::chars_format::scientific).ptr;
  const char *p = text;
  int fraction = 0;
  digits = *p++ - '0';
  if (*p == '.')
    for (p++; *p != 'e'; p++, fraction++)
      digits = digits * 10 + (*p - '0');
  p++;                       // the 'e'
  const bool negative = (*p == '-');
  p++;                       // its sign, always written
  int e = 0;
  std::from_chars (p, end, e);
  exp10 = (negative ? -e : e) - fraction;
#endif
}

// The integers that number_text writes as digits are those below this.

template <typename T> struct digits_below;
template <> struct digits_below<double> { static constexpr double value = 1e15; };
template <> struct digits_below<float> { static constexpr float value = 1e6f; };

// Write finite X as JSON number text at BUF and return the end of the
// text; nothing past BUF + 24 is written.  The text is what the precision
// search gives: %.*g at the first precision of 15, 16, 17 (singles: 6, 7,
// 8, 9) that reads back exactly, with the exponent tidied.  With n the digit
// count of the shortest decimal of a normal value, and first and last the
// ends of the precision list:
//
//   n <= first          %.{first}g writes exactly those n digits;
//   first < n < last    %.{n}g does, except at powers of two;
//   n == last           %.{last}g does.
//
// So the shortest digits are laid out as %g lays them out at precision
// P = max (first, n), by write_decimal.  Powers of two in the middle case
// and subnormals take the precision search instead; zero is "0" or "-0",
// and the integers below digits_below are written as digits, the layout
// above without a search for them.  The longest text is 24 bytes for a
// double ("-1.2345678901234567e-308") and 15 for a single.

template <typename T>
static char *
number_text (char *buf, T x)
{
  char *o = buf;
  if (std::signbit (x))
    *o++ = '-';

  if (x == 0)
    {
      *o++ = '0';
      return o;
    }

  // ddd: an integer below 10^15 (singles: 10^6), as most numbers of a
  // configuration are, is its digits, which is what %.15g (%.6g) writes
  // and reads back.  10^15 (10^6) itself is already 1e15 (1e6).
  const T a = std::abs (x);
  if (a < digits_below<T>::value && a == T (std::int64_t (a)))
    {
      const std::uint64_t u = std::int64_t (a);
      return write_digits (o, u, digit_count (u));
    }

  if (a < std::numeric_limits<T>::min ())
    return search_text<number_io> (buf, x);

  std::uint64_t significand;
  int exp10;
  shortest_digits (a, significand, exp10);

  // Powers of two are rare: testing for them first keeps the branch
  // predictable whatever the digit counts are.
  if (mantissa_is_zero (x))
    {
      std::uint64_t s = significand;
      while (s % 10 == 0)
        s /= 10;
      const int n = digit_count (s);
      if (n > precisions<T>::first && n < precisions<T>::last)
        return search_text<number_io> (buf, x);
    }

  return write_decimal<T> (o, significand, exp10, precisions<T>::first);
}

#endif

//// Elements

// Vectors only: at most two dimensions, and not two or more rows together
// with two or more columns.  The element count is never looked at, so a
// 1-by-1-by-0 value is refused too.

static void
check_vector (const dim_vector& dv)
{
  if (dv.ndims () > 2 || (dv(0) >= 2 && dv(1) >= 2))
    error ("__quorbel__: arrays must be vectors.");
}

// Whether a value of N elements is written as a JSON array, between "["
// and "]": when FORCED, or when N is not 1.  A value of one element that
// is not forced is that element alone: a scalar, a 1-by-1 vector, a
// character row (one string), a scalar struct (one object).  This is the
// one place that decides it; a cell array is always an array, and is not
// asked.

static inline bool
as_array (bool forced, octave_idx_type n)
{
  return forced || n != 1;
}

// The longest text of one element of each class, with the comma after it.

template <typename E> struct longest_text;
template <> struct longest_text<bool> { enum { size = 6 }; };            // false,
template <> struct longest_text<octave_int8> { enum { size = 5 }; };     // -128,
template <> struct longest_text<octave_uint8> { enum { size = 4 }; };    // 255,
template <> struct longest_text<octave_int16> { enum { size = 7 }; };    // -32768,
template <> struct longest_text<octave_uint16> { enum { size = 6 }; };   // 65535,
template <> struct longest_text<octave_int32> { enum { size = 12 }; };   // -2147483648,
template <> struct longest_text<octave_uint32> { enum { size = 11 }; };  // 4294967295,
template <> struct longest_text<octave_int64> { enum { size = 21 }; };   // -9223372036854775808,
template <> struct longest_text<octave_uint64> { enum { size = 21 }; };  // 18446744073709551615,
template <> struct longest_text<float> { enum { size = 16 }; };          // -1.17549435e-38,
template <> struct longest_text<double> { enum { size = 25 }; };         // -1.2345678901234567e-308,

// The sizes above, checked by the compiler against the texts they stand
// for, worked out from each class's limits: an integer's extreme, and a
// real's longest layout (a sign, the most digits with a point, "e-" and
// the most exponent digits, which the smallest subnormal has).  Each
// writer also asserts, on every element, that its text fits.

constexpr std::size_t
decimal_length (std::uint64_t v)
{
  std::size_t n = 1;
  for (; v >= 10; v /= 10)
    n++;
  return n;
}

template <typename I>
constexpr bool
fits_integers ()
{
  constexpr std::uint64_t lowest = 0 - std::uint64_t (std::numeric_limits<I>::min ());
  constexpr std::size_t longest
    = (lowest != 0 ? 1 + decimal_length (lowest)
                   : decimal_length (std::numeric_limits<I>::max ()));
  return longest_text<octave_int<I>>::size >= longest + 1;
}

template <typename T>
constexpr bool
fits_reals ()
{
  constexpr int most = precisions<T>::last;
  constexpr int exponent
    = std::max (std::numeric_limits<T>::max_exponent10,
                most - std::numeric_limits<T>::min_exponent10);
  constexpr std::size_t longest
    = std::max ({ 1 + std::size_t (most) + 2 + 1 + decimal_length (exponent),  // -d.ddde-308
                  1 + 5 + std::size_t (most),                                 // -0.000ddd
                  1 + std::size_t (most) + 1,                                  // -ddd.ddd
                  std::size_t (4) });                                         // null
  return longest_text<T>::size >= longest + 1;
}

static_assert (longest_text<bool>::size >= sizeof ("false,") - 1);
static_assert (fits_integers<std::int8_t> () && fits_integers<std::uint8_t> ()
               && fits_integers<std::int16_t> () && fits_integers<std::uint16_t> ()
               && fits_integers<std::int32_t> () && fits_integers<std::uint32_t> ()
               && fits_integers<std::int64_t> () && fits_integers<std::uint64_t> ());
static_assert (fits_reals<float> () && fits_reals<double> ());

static char *
bool_text (char *o, bool b)
{
  if (b)
    {
      std::memcpy (o, "true", 4);
      return o + 4;
    }
  std::memcpy (o, "false", 5);
  return o + 5;
}

// An integer of any class, exactly.

template <typename I>
static char *
integer_text (char *o, octave_int<I> k)
{
  const I v = k.value ();
  std::uint64_t u = v;
  if (v < 0)
    {
      *o++ = '-';
      u = 0 - u;
    }
  return write_digits (o, u, u == 0 ? 1 : digit_count (u));
}

// A double or single: null unless finite.

template <typename T>
static char *
real_text (char *o, T x)
{
  if (std::isfinite (x))
    return number_text (o, x);
  std::memcpy (o, "null", 4);
  return o + 4;
}

// The writer F as a type of its own.  The loops below are given one of
// these, not F's address: a function pointer passed down through several
// calls may stay a call through the pointer for every element, where the
// type's call is inlined.

template <auto F>
struct writer
{
  template <typename E>
  char *operator () (char *o, E x) const
  {
    char *const end = F (o, x);
    assert (end - o < longest_text<E>::size);
    return end;
  }
};

// Append one element X, as an array holding it when FORCED: at most
// 26 bytes, "[-1.2345678901234567e-308]", its longest text less the comma
// and two brackets.  32 is that, rounded up.

template <typename E, typename W>
static void
write_scalar (json_buffer& out, E x, bool forced, W write)
{
  constexpr std::size_t most = 32;
  static_assert (longest_text<E>::size + 1 <= most);
  char *o = out.room (most);
  const bool bracket = as_array (forced, 1);
  if (bracket)
    *o++ = '[';
  o = write (o, x);
  if (bracket)
    *o++ = ']';
  out.commit (o);
}

// A vector, in two parts side by side: write_elements writes the elements
// with the comma between each two, and write_vector the brackets around
// them.

// Append the N elements of P, with commas between them.  WRITE writes one
// element at a char pointer and returns the end of its text, which with
// its comma is at most longest_text<E>::size bytes.  The elements are
// written a block at a time, as many as fit in the text's block at their
// longest, and an interrupt (Ctrl-C) is looked for once a block.  So the
// text takes the memory that it needs, however short the elements are.
// The same as this loop, without a call for each element:
//
//   for (octave_idx_type i = 0; i < n; i++)
//     {
//       if (i > 0)
//         out.put (',');
//       out.commit (write (out.room (longest_text<E>::size), p[i]));
//     }

template <typename E, typename W>
static void
write_elements (json_buffer& out, const E *p, octave_idx_type n, W write)
{
  constexpr std::size_t width = longest_text<E>::size;
  constexpr octave_idx_type block = json_buffer::size / width;

  // The block of elements from I on; the length of its text.
  auto write_block = [&out, p, n, write] (octave_idx_type& i)
  {
    octave_quit ();
    const octave_idx_type end = std::min (n, i + block);
    char *const start = out.room ((end - i) * width);
    char *o = start;
    for (; i < end; i++)
      {
        if (i > 0)
          *o++ = ',';
        o = write (o, p[i]);
      }
    out.commit (o);
    return double (o - start);
  };

  // Before each block but the first, room for the rest of the vector at
  // the rate seen so far and an eighth more, and never more than the rest
  // takes at its longest; json_buffer::expect makes it only where the
  // string could not take the block, and never more than the text so far.
  // Where an estimate ran short, the rest is longer than its rate said:
  // each later one is twice as generous, so that a vector whose long
  // elements come last grows its string a few times, not once a block.
  // So the string's room stays within twice the text, however the long and
  // the short elements are ordered.
  octave_idx_type i = 0;
  double written = write_block (i);
  double more = 1.125;
  while (i < n)
    {
      const double rest = double (n - i);
      if (out.expect (std::min (written / double (i) * rest * more, rest * width)))
        more *= 2;
      written += write_block (i);
    }
}

// Append the vector A, which check_vector has passed: a 1-by-1 one as its
// element alone unless FORCED, any other as an array.

template <typename A, typename W>
static void
write_vector (json_buffer& out, const A& a, bool forced, W write)
{
  const bool bracket = as_array (forced, a.numel ());
  if (bracket)
    out.put ('[');
  write_elements (out, a.data (), a.numel (), write);
  if (bracket)
    out.put (']');
}

// The elements of the classes that open_value reads in place: a scalar
// of class S holds one element, a matrix of class M an array of them.
// Write VALUE, whose rep is REP and its type T, if it is of either class,
// and return whether it was.

template <typename S, typename M, typename W>
static bool
write_if (json_buffer& out, const octave_base_value& rep, int t, bool forced,
          W write)
{
  if (t == S::static_type_id ())
    write_scalar (out, static_cast<const S&> (rep).scalar_ref (), forced, write);
  else if (t == M::static_type_id ())
    {
      const auto& a = static_cast<const M&> (rep).matrix_ref ();
      check_vector (a.dims ());
      write_vector (out, a, forced, write);
    }
  else
    return false;
  return true;
}

// Append a logical or numeric VALUE of another class (a sparse value, a
// range, a complex value, ...), through Octave's conversions, as a
// vector.  NaN and infinities are null.

static void
encode_numeric (json_buffer& out, const octave_value& value, bool forced)
{
  if (value.iscomplex ())
    error ("__quorbel__: complex values cannot be written to JSON.");

  // Checked before the conversion, which makes the value's full array.
  check_vector (value.dims ());

  // Each class is read in its own type.
  if (value.islogical ())
    write_vector (out, value.bool_array_value (false), forced, writer<bool_text> ());
  else if (value.is_single_type ())
    write_vector (out, value.float_array_value (false), forced, writer<real_text<float>> ());
  else
    write_vector (out, value.array_value (false), forced, writer<real_text<double>> ());
}

//// Containers and frames

// The forced-array paths, sorted, so that the paths that lie below a
// struct or cell are a range of them.  A path may be there twice.  They
// are read where the call's argument list keeps them.

typedef std::vector<std::string_view> path_set;

// The paths of the set that lie below a struct or cell: those of [lo, hi),
// which all begin with its path and a full stop, AT bytes in all.  Below
// the empty path, which the value given to the function has, lies every
// path of the set, and AT is 0: a field there has its name alone as its
// path.  Only the part of each path after AT is compared below, a field's
// name at a time, so a path is compared once however deep it reaches, and
// a struct nested N levels deep with its forced path costs time linear in
// N.

struct path_range
{
  const std::string_view *lo = nullptr;
  const std::string_view *hi = nullptr;
  std::size_t at = 0;
};

// For the field KEY of a value whose paths below are B: return whether the
// field's path is forced, and put the paths below the field in BELOW.  The
// same as this loop over B, which looks at every path:
//
//   bool forced = false;
//   below = path_range ();
//   for (const std::string_view *p = b.lo; p != b.hi; p++)
//     {
//       const std::string_view rest = p->substr (b.at);
//       if (rest == key)
//         forced = true;
//       else if (rest.size () > key.size () && rest[key.size ()] == '.'
//                && rest.compare (0, key.size (), key) == 0)
//         {
//           // The set is sorted: these paths are one run of it.
//           if (! below.lo)
//             below.lo = p;
//           below.hi = p + 1;
//         }
//     }
//   below.at = b.at + key.size () + 1;
//   if (b.at == 0 && key.empty ())
//     below = b;
//   return forced;
//
// but finds the forced path and the run below it by halving the range.

static bool
field_paths (const path_range& b, std::string_view key, path_range& below)
{
  below = path_range ();
  if (b.lo == b.hi)
    return false;

  // Whether a path of B comes before KEY followed by the byte C, or before
  // KEY itself when C is 0, in the set's order (bytes compared as
  // unsigned); the first AT bytes, the same in all, are left out.
  const std::size_t at = b.at;
  auto before = [at, key] (std::string_view path, unsigned char c)
  {
    const std::string_view rest = path.substr (at);
    const int r = rest.compare (0, key.size (), key);
    if (r != 0 || c == 0)
      return r < 0;
    return rest.size () == key.size () || std::uint8_t (rest[key.size ()]) < c;
  };

  const std::string_view *p
    = std::partition_point (b.lo, b.hi, [&before] (std::string_view path)
                            { return before (path, 0); });
  const bool forced = (p != b.hi && p->substr (at) == key);

  if (at == 0 && key.empty ())
    {
      // The field "" of a value at the empty path has the empty path too.
      below = b;
      return forced;
    }
  // The paths that go on with KEY and a full stop, then those that go on
  // with KEY and "/", the byte after the full stop.
  below.lo = std::partition_point (p, b.hi, [&before] (std::string_view path)
                                   { return before (path, '.'); });
  below.hi = std::partition_point (below.lo, b.hi, [&before] (std::string_view path)
                                   { return before (path, '/'); });
  below.at = at + key.size () + 1;
  return forced;
}

// A struct's map, copied once from its value: Octave's map readers return
// a copy, and this one is made in place, in the frame's std::optional.

template <typename M>
struct map_copy
{
  explicit map_copy (const octave_value& value) : map (read (value)) { }

  static M read (const octave_value& value)
  {
    if constexpr (std::is_same_v<M, octave_scalar_map>)
      return value.scalar_map_value ();
    else
      return value.map_value ();
  }

  M map;
};

// What a struct's frame keeps of each field: where its values are, the
// one of a scalar struct or the contents of a struct array, in linear
// order; its name, and its name as written (the name as a JSON string
// and a colon); whether its path is forced, and the paths below it.

struct field_info
{
  const octave_value *values = nullptr;
  std::string name;
  std::string key;
  // The first bytes of KEY again: a name as written that fits, as most
  // do, is copied whole from here, one fixed copy without a call for its
  // length.  32 bytes hold the quotes, the colon and a name of up to 29
  // bytes; a configuration's names are shorter.
  char key_block[32] = {};
  bool forced = false;
  path_range below;
};

// One struct or cell array whose elements are being written.

struct frame
{
  enum kind_type { cell_array, struct_array };

  kind_type kind = cell_array;
  bool bracket = false;       // a struct's '[' was written
  octave_idx_type n = 0;      // element count
  octave_idx_type i = 0;      // element being written
  std::size_t j = 0;          // next field of element i (structs)
  path_range below;           // the paths below this value

  // A cell array's elements.
  const octave_value *elements = nullptr;

  // A struct's map, one of the two, and its fields.  The fields' names as
  // written stay from one struct to the next at this depth, and are made
  // anew only when the names change: sibling structs with the same fields,
  // as a configuration's are, escape their names once.
  std::optional<map_copy<octave_scalar_map>> scalar;
  std::optional<map_copy<octave_map>> array;
  std::vector<field_info> fields;
};

// The memory of the stack of frames below: its first bytes come from a
// block that the stack holds itself, on the call stack, the rest from the
// heap.  A deque of its own would make its map and first node on the
// heap in every call (make bench's small config is then 2% slower).  With
// libstdc++, 2 KiB hold the map and the first five nodes, of two frames
// each: a configuration nests four or five levels deep, and its frames
// are then made without a call to the heap.  What the block gives is not
// taken back before the stack goes away.

class first_block
{
public:

  first_block () = default;
  first_block (const first_block&) = delete;
  first_block& operator = (const first_block&) = delete;

  void *take (std::size_t n, std::size_t align)
  {
    void *p = m_bytes + m_used;
    std::size_t room = sizeof (m_bytes) - m_used;
    if (! std::align (align, n, p, room))
      return ::operator new (n);
    m_used = sizeof (m_bytes) - room + n;
    return p;
  }

  // Whether P lies in the block, by its distance from the block's start
  // as an address: < orders only pointers into the same array.
  void give (void *p)
  {
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t> (p)
                               - reinterpret_cast<std::uintptr_t> (m_bytes));
    if (at >= sizeof (m_bytes))
      ::operator delete (p);
  }

private:

  alignas (std::max_align_t) char m_bytes[2048];
  std::size_t m_used = 0;
};

template <typename T>
struct from_block
{
  typedef T value_type;

  explicit from_block (first_block *b) : block (b) { }

  template <typename U>
  from_block (const from_block<U>& a) : block (a.block) { }

  T *allocate (std::size_t n)
  {
    return static_cast<T *> (block->take (n * sizeof (T), alignof (T)));
  }

  void deallocate (T *p, std::size_t) { block->give (p); }

  template <typename U>
  bool operator == (const from_block<U>& a) const { return block == a.block; }

  template <typename U>
  bool operator != (const from_block<U>& a) const { return block != a.block; }

  first_block *block;
};

// The stack of frames, on which encode keeps the structs and cells that
// it is inside, in place of the call stack: it lets the module write any
// depth of nesting that Octave holds, where plain recursion would overflow
// the call stack.  Each depth has one frame, made when the depth is first
// reached and kept for the next struct or cell there.  They are kept in a
// deque, which leaves each frame where it is while others are added: a
// frame's fields and paths are read by the frames above it.

class frame_stack
{
public:

  frame_stack () : m_frames (from_block<frame> (&m_block)) { }

  bool empty () const { return m_depth == 0; }

  frame& top ()
  {
    assert (m_depth > 0);
    return *m_top;
  }

  frame& push ()
  {
    if (m_depth == m_frames.size ())
      m_frames.emplace_back ();
    m_top = &m_frames[m_depth++];
    return *m_top;
  }

  void pop ()
  {
    assert (m_depth > 0);
    m_depth--;
    m_top = (m_depth > 0 ? &m_frames[m_depth-1] : nullptr);
  }

private:

  // The block first, so that it outlives the deque.
  first_block m_block;
  std::deque<frame, from_block<frame>> m_frames;
  std::size_t m_depth = 0;
  // The top frame, found once at each push and pop: the frame loop asks
  // for it at every step, and a deque's index goes through its map.
  frame *m_top = nullptr;
};

// The arrays inside a cell array and a character array, without a copy:
// cell_value () and char_array_value () return new handles to them, whose
// dimensions are allocated anew.  Octave keeps a character array in an
// octave_char_matrix_str or one of the classes derived from it, with
// single or double quotes, empty ('' and "") or not.

static const Cell&
cell_of (const octave_base_value& rep)
{
  return static_cast<const octave_cell&> (rep).matrix_ref ();
}

static const charNDArray&
chars_of (const octave_base_value& rep)
{
  return static_cast<const octave_char_matrix_str&> (rep).matrix_ref ();
}

// Where the values of a field are: the one of a scalar struct, the
// contents of a struct array.

static const octave_value *
values_of (const octave_value& value)
{
  return &value;
}

static const octave_value *
values_of (const Cell& contents)
{
  return contents.data ();
}

static void
open_value (json_buffer& out, frame_stack& stack, const octave_value& value,
            bool forced, const path_range& below);

// Each container is written in two steps, side by side below for each
// kind: open_ writes its opening and pushes its frame, and step_, which
// encode's frame loop calls for the frame on top, writes what comes next
// in it: a separator and the next value, or its closing, and then pops it.

// A cell array: "[", its elements with "," between each two, "]".  It is
// always an array; its elements keep its path and are never forced.  The
// elements are read where they are: the value, and so its Cell, lives as
// long as the container that holds it, or the call.

static void
open_cell (json_buffer& out, frame_stack& stack, const Cell& cell,
           const path_range& below)
{
  check_vector (cell.dims ());
  out.put ('[');
  if (cell.numel () == 0)
    {
      out.put (']');
      return;
    }
  frame& f = stack.push ();
  f.kind = frame::cell_array;
  f.elements = cell.data ();
  f.n = cell.numel ();
  f.i = 0;
  f.below = below;
}

static void
step_cell (json_buffer& out, frame_stack& stack, frame& f)
{
  if (f.i == f.n)
    {
      out.put (']');
      stack.pop ();
      return;
    }
  if (f.i > 0)
    out.put (',');
  open_value (out, stack, f.elements[f.i++], false, f.below);
}

// A struct: each element an object, "{", its fields with "," between each
// two, "}", with "," between each two elements, and around them "[" and
// "]" when as_array says so (a forced struct, a struct vector of any other
// length than one; "[]" when it has none).  Each field is its name as
// written and its value.

// The fields of MAP (an octave_scalar_map or octave_map) into frame F,
// read where MAP keeps them: fieldnames () would copy each name.  Their
// order is the map's stored order; their names are written anew only when
// they are not those of the struct before at this depth.

template <typename M>
static void
read_fields (frame& f, const M& map)
{
  const std::size_t nf = map.nfields ();
  bool same = (f.fields.size () == nf);
  f.fields.resize (nf);
  for (auto p = map.begin (); p != map.end (); p++)
    {
      field_info& field = f.fields[map.index (p)];
      field.values = values_of (map.contents (p));
      same = same && field.name == p->first;
    }
  if (! same)
    for (auto p = map.begin (); p != map.end (); p++)
      {
        field_info& field = f.fields[map.index (p)];
        field.name = p->first;
        field.key.clear ();
        json_buffer text (field.key);
        encode_string (text, field.name);
        text.put (':');
        text.flush ();
        std::memcpy (field.key_block, field.key.data (),
                     std::min (field.key.size (), sizeof (field.key_block)));
      }

  for (field_info& field : f.fields)
    field.forced = field_paths (f.below, field.name, field.below);
}

// VALUE is a scalar struct when SCALAR, else a struct array.

static void
open_struct (json_buffer& out, frame_stack& stack, const octave_value& value,
             bool scalar, bool forced, const path_range& below)
{
  octave_idx_type n = 1;
  if (! scalar)
    {
      const dim_vector dv = value.dims ();
      check_vector (dv);
      n = dv.numel ();
    }
  const bool bracket = as_array (forced, n);
  if (bracket)
    out.put ('[');
  if (n == 0)
    {
      out.put (']');
      return;
    }
  out.put ('{');

  frame& f = stack.push ();
  f.kind = frame::struct_array;
  f.bracket = bracket;
  f.n = n;
  f.i = 0;
  f.j = 0;
  f.below = below;
  if (scalar)
    read_fields (f, f.scalar.emplace (value).map);
  else
    read_fields (f, f.array.emplace (value).map);
}

// Element i, field j.

static void
step_struct (json_buffer& out, frame_stack& stack, frame& f)
{
  if (f.j == f.fields.size ())
    {
      if (++f.i == f.n)
        {
          out.put ('}');
          if (f.bracket)
            out.put (']');
          stack.pop ();
        }
      else
        {
          out.put ("},{", 3);
          f.j = 0;
        }
      return;
    }

  // The comma after the element's first field, the field's name as
  // written, then its value.
  const bool comma = (f.j > 0);
  const field_info& field = f.fields[f.j++];
  const std::size_t n = field.key.size ();
  static_assert (1 + sizeof (field.key_block) <= json_buffer::size);
  if (n <= sizeof (field.key_block))
    {
      // The whole block, inside the room: the bytes past the name are
      // written over next.
      char *o = out.room (1 + sizeof (field.key_block));
      if (comma)
        *o++ = ',';
      std::memcpy (o, field.key_block, sizeof (field.key_block));
      out.commit (o + n);
    }
  else
    {
      if (comma)
        out.put (',');
      out.put (field.key.data (), n);
    }
  open_value (out, stack, field.values[f.i], field.forced, field.below);
}

// Start writing VALUE: write it whole if it holds no other values, or
// open it (open_cell, open_struct).  FORCED says that it is written as an
// array; BELOW are the paths below it.  VALUE and BELOW stay where they
// are while its frame is pushed: each is an argument, an element of a
// Cell or of a frame's map, or a frame's own.
//
// The value's class is read once, as its type, and the classes that are
// written are read in place, each by its own type; any other logical or
// numeric class goes through Octave's conversions.

static void
open_value (json_buffer& out, frame_stack& stack, const octave_value& value,
            bool forced, const path_range& below)
{
  const octave_base_value& rep = value.get_rep ();
  const int t = rep.type_id ();

  if (write_if<octave_scalar, octave_matrix> (out, rep, t, forced, writer<real_text<double>> ()))
    return;

  if (t == octave_char_matrix_sq_str::static_type_id ()
      || t == octave_char_matrix_str::static_type_id ()
      || t == octave_null_sq_str::static_type_id ()
      || t == octave_null_str::static_type_id ())
    {
      // One JSON string: one value, as the scalars are.
      const charNDArray& text = chars_of (rep);
      if (text.rows () >= 2)
        error ("__quorbel__: character arrays must be a single row.");

      const bool bracket = as_array (forced, 1);
      if (bracket)
        out.put ('[');
      if (text.ndims () == 2)
        {
          // A row, read in place.
          encode_string (out, std::string_view (text.data (), text.numel ()));
        }
      else
        encode_string (out, value.string_value ());
      if (bracket)
        out.put (']');
      return;
    }

  if (write_if<octave_bool, octave_bool_matrix> (out, rep, t, forced, writer<bool_text> ()))
    return;

  if (t == octave_cell::static_type_id ())
    {
      open_cell (out, stack, cell_of (rep), below);
      return;
    }

  const bool scalar = (t == octave_scalar_struct::static_type_id ());
  if (scalar || t == octave_struct::static_type_id ())
    {
      open_struct (out, stack, value, scalar, forced, below);
      return;
    }

  if (write_if<octave_float_scalar, octave_float_matrix> (out, rep, t, forced, writer<real_text<float>> ())
      || write_if<octave_int8_scalar, octave_int8_matrix> (out, rep, t, forced, writer<integer_text<std::int8_t>> ())
      || write_if<octave_int16_scalar, octave_int16_matrix> (out, rep, t, forced, writer<integer_text<std::int16_t>> ())
      || write_if<octave_int32_scalar, octave_int32_matrix> (out, rep, t, forced, writer<integer_text<std::int32_t>> ())
      || write_if<octave_int64_scalar, octave_int64_matrix> (out, rep, t, forced, writer<integer_text<std::int64_t>> ())
      || write_if<octave_uint8_scalar, octave_uint8_matrix> (out, rep, t, forced, writer<integer_text<std::uint8_t>> ())
      || write_if<octave_uint16_scalar, octave_uint16_matrix> (out, rep, t, forced, writer<integer_text<std::uint16_t>> ())
      || write_if<octave_uint32_scalar, octave_uint32_matrix> (out, rep, t, forced, writer<integer_text<std::uint32_t>> ())
      || write_if<octave_uint64_scalar, octave_uint64_matrix> (out, rep, t, forced, writer<integer_text<std::uint64_t>> ()))
    return;

  if (value.islogical () || value.isnumeric ())
    encode_numeric (out, value, forced);
  else
    error ("__quorbel__: values of class '%s' cannot be written to JSON.",
           value.class_name ().c_str ());
}

// Append the JSON text of VALUE to JSON.  PATHS is the set of forced
// paths.  Values are written in order, depth first; the first value that
// cannot be written stops the call with its error.  An interrupt (Ctrl-C)
// is looked for at each step, which covers wide containers and deep ones
// alike.

static void
encode (std::string& json, const octave_value& value, const path_set& paths)
{
  json_buffer out (json);
  frame_stack stack;

  // VALUE is written as the field "" of a value at the empty path: its
  // path is the empty one, forced when the set holds it.
  path_range all;
  all.lo = paths.data ();
  all.hi = paths.data () + paths.size ();
  path_range below;
  const bool forced = field_paths (all, "", below);
  open_value (out, stack, value, forced, below);

  while (! stack.empty ())
    {
      octave_quit ();
      frame& f = stack.top ();
      if (f.kind == frame::cell_array)
        step_cell (out, stack, f);
      else
        step_struct (out, stack, f);
    }

  out.flush ();
}

//// The entry point

// A character row of N bytes, its memory not yet written.  Octave 7 and
// later fill a new array with zeros, a pass over the whole text that no
// interrupt can stop; an array made from memory that its own allocator
// gave is taken as it is.  Octave 6 fills nothing.

#if OCTAVE_MAJOR_VERSION >= 7

template <typename A> struct allocator_of;
template <typename T, typename A> struct allocator_of<Array<T, A>> { typedef A type; };

static charNDArray
unfilled_row (std::size_t n)
{
  typedef allocator_of<Array<char>>::type alloc;
  typedef std::allocator_traits<alloc> traits;
  alloc a;
  // Owned until the array holds it.
  auto free = [a, n] (char *p) mutable { traits::deallocate (a, p, n); };
  std::unique_ptr<char, decltype (free)> memory (traits::allocate (a, n), free);
  Array<char> row (memory.get (), dim_vector (1, n), a);
  memory.release ();
  return charNDArray (row);
}

#else

static charNDArray
unfilled_row (std::size_t n)
{
  return charNDArray (dim_vector (1, n));
}

#endif

DEFUN_DLD (__quorbel__, args, nargout,
           R"doc(-*- texinfo -*-
 @deftypefn  {} {@var{json} =} __quorbel__ (@var{value})
 @deftypefnx {} {@var{json} =} __quorbel__ (@var{value}, @var{paths})


Write an Octave value as JSON text. 

A scalar struct is written as an object, a struct array as an array of objects, a cell array as an array, a character vector as a string, and a numeric or logical scalar as a number or boolean, with longer vectors as arrays.  @qcode{NaN} and @qcode{Inf} are written as @qcode{null}, and every @qcode{<} in a string as @qcode{\u003c}, so that the text can be placed in an HTML script element. 

@var{paths} is a cell array of dotted field names, such as @qcode{'data.datasets.data'}, naming the fields that are always written as arrays, a single element and a scalar struct included.  A path has no indices: it names the field in every element of the struct arrays and cell arrays above it. 

This is a helper function for the @qcode{jsonstring} methods of the tessivan classes.  Do NOT use this function directly. 

@end deftypefn)doc")
{
  octave_unused_parameter (nargout);

  const int nargin = args.length ();
  if (nargin < 1 || nargin > 2)
    error ("__quorbel__: invalid number of input arguments.");

  Array<std::string> list;
  if (nargin == 2)
    {
      if (! args(1).iscellstr ())
        error ("__quorbel__: PATHS must be a cell array of character vectors.");
      list = args(1).cellstr_value ();
    }
  path_set paths (list.data (), list.data () + list.numel ());
  std::sort (paths.begin (), paths.end ());

  std::string json;
  encode (json, args(0), paths);

  // The result: a 1-by-N single-quoted character row, copied a stretch at
  // a time with a look for an interrupt between two.  The same as
  //
  //   std::memcpy (text.fortran_vec (), json.data (), json.size ());
  charNDArray text = unfilled_row (json.size ());
  char *to = text.fortran_vec ();
  for (std::size_t k = 0; k < json.size (); k += json_buffer::stretch)
    {
      if (k > 0)
        octave_quit ();
      std::memcpy (to + k, json.data () + k,
                   std::min (json_buffer::stretch, json.size () - k));
    }

  return ovl (octave_value (text, '\''));
}
//// The built-in tests


/*
## Help text
%!test
%! [text, format] = get_help_text ("__quorbel__");
%! expected = strjoin ({
%!   ''
%!   ' @deftypefn  {} {@var{json} =} __quorbel__ (@var{value})'
%!   ' @deftypefnx {} {@var{json} =} __quorbel__ (@var{value}, @var{paths})'
%!   ''
%!   ''
%!   'Write an Octave value as JSON text. '
%!   ''
%!   'A scalar struct is written as an object, a struct array as an array of objects, a cell array as an array, a character vector as a string, and a numeric or logical scalar as a number or boolean, with longer vectors as arrays.  @qcode{NaN} and @qcode{Inf} are written as @qcode{null}, and every @qcode{<} in a string as @qcode{\u003c}, so that the text can be placed in an HTML script element. '
%!   ''
%!   '@var{paths} is a cell array of dotted field names, such as @qcode{''data.datasets.data''}, naming the fields that are always written as arrays, a single element and a scalar struct included.  A path has no indices: it names the field in every element of the struct arrays and cell arrays above it. '
%!   ''
%!   'This is a helper function for the @qcode{jsonstring} methods of the tessivan classes.  Do NOT use this function directly. '
%!   ''
%!   '@end deftypefn'}, "\n");
%! assert (format, "texinfo");
%! assert (text, expected);

## The example of a chart configuration
%!test
%! s.type = 'line';
%! s.data.labels = {'a', 'b'};
%! s.data.datasets.data = 5;
%! assert (__quorbel__ (s, {'data.datasets.data'}),
%!         '{"type":"line","data":{"labels":["a","b"],"datasets":{"data":[5]}}}');

## Result: always a 1-by-N single-quoted character row
%!test
%! x = __quorbel__ ("dq");
%! assert (typeinfo (x), "sq_string");
%! assert (size (x), [1 4]);
%! assert (x, '"dq"');
%!test
%! __quorbel__ ({1, 'a'});
%! assert (ans, '[1,"a"]');
%! assert (typeinfo (ans), "sq_string");

## Structs
%!assert (__quorbel__ (struct ('a', 'p', 'b', 'q')), '{"a":"p","b":"q"}')
%!assert (__quorbel__ (struct ('b', 'q', 'a', 'p')), '{"b":"q","a":"p"}')
%!assert (__quorbel__ (struct ('a', {'p', 'q'})), '[{"a":"p"},{"a":"q"}]')
%!assert (__quorbel__ (struct ('a', {'p'; 'q'})), '[{"a":"p"},{"a":"q"}]')
%!assert (__quorbel__ (struct ('a', {'p', 'q'}, 'b', '')), '[{"a":"p","b":""},{"a":"q","b":""}]')
%!assert (__quorbel__ (struct ([])), '[]')
%!assert (__quorbel__ (struct ('a', {})), '[]')
%!assert (__quorbel__ (repmat (struct ('a', 'x'), 3, 0)), '[]')
%!assert (__quorbel__ (struct ()), '{}')
%!assert (__quorbel__ (repmat (struct (), 1, 2)), '[{},{}]')
%!assert (__quorbel__ (struct ('a', struct ('b', struct ('c', '')))), '{"a":{"b":{"c":""}}}')
%!assert (__quorbel__ (struct ('a', {{}})), '{"a":[]}')
%!test
%! s = struct ();
%! s.("a<b\"\\") = 'x';
%! assert (__quorbel__ (s), '{"a\u003cb\"\\":"x"}');
%!test
%! ## Keys are escaped as strings are, in a scalar struct and in a struct
%! ## array, whose keys are written once for all its elements; as the
%! ## first key and after a comma.
%! keys = {'a<b', 'a\u003cb'; '</script>', '\u003c/script>'; '<!--', '\u003c!--';
%!         char([226 128 168]), '\u2028'; char([226 128 169]), '\u2029';
%!         char([0 31 10 127]), ['\u0000\u001f\n' char(127)]; '"\', '\"\\'};
%! for k = 1:rows (keys)
%!   s = struct (keys{k,1}, 1);
%!   assert (__quorbel__ (s), ['{"' keys{k,2} '":1}']);
%!   assert (__quorbel__ ([s s]), ['[{"' keys{k,2} '":1},{"' keys{k,2} '":1}]']);
%!   s = struct ('p', 0, keys{k,1}, 1);
%!   assert (__quorbel__ (s), ['{"p":0,"' keys{k,2} '":1}']);
%!   assert (__quorbel__ ([s; s]), ['[{"p":0,"' keys{k,2} '":1},{"p":0,"' keys{k,2} '":1}]']);
%! endfor
%!test
%! ## Names as written of 32 bytes and fewer, as most are, and longer ones.
%! for n = [1 27 28 29 30 31 32 40 100]
%!   k = repmat ('k', 1, n);
%!   s = struct (k, 1, [k '2'], 2);
%!   assert (__quorbel__ (s), ['{"' k '":1,"' k '2":2}']);
%!   assert (__quorbel__ ([s s]), ['[{"' k '":1,"' k '2":2},{"' k '":1,"' k '2":2}]']);
%! endfor
%!test
%! s(3).a = 'z';
%! s(1).a = 'x';
%! assert (__quorbel__ (s), '[{"a":"x"},{"a":[]},{"a":"z"}]');
%!test
%! ## Sibling structs at one depth write their own names, whether they are
%! ## those of the one before, in another order, others of the same count,
%! ## fewer or more; scalar structs and struct arrays in turn.
%! c = {struct('a', 1, 'b', 2), struct('a', 3, 'b', 4), struct('b', 5, 'a', 6), ...
%!      struct('c', 7, 'd', 8), struct('c', 9), struct('c', 1, 'd', 2, 'e<', 3), ...
%!      struct('c', {1, 2}, 'd', 3), struct('c', 4, 'd', 5), struct('x', {}), ...
%!      struct(), struct('c', 6, 'd', 7), repmat(struct('y', 8), 1, 2)};
%! assert (__quorbel__ (c), ['[{"a":1,"b":2},{"a":3,"b":4},{"b":5,"a":6},' ...
%!                          '{"c":7,"d":8},{"c":9},{"c":1,"d":2,"e\u003c":3},' ...
%!                          '[{"c":1,"d":3},{"c":2,"d":3}],{"c":4,"d":5},[],' ...
%!                          '{},{"c":6,"d":7},[{"y":8},{"y":8}]]']);
%! t.p = struct ('q', {struct('r', 1), struct('s', 2)});
%! t.u = struct ('q', struct ('s', 3));
%! u = '{"p":[{"q":{"r":1}},{"q":{"s":2}}],"u":{"q":{"s":3}}}';
%! assert (__quorbel__ ({t, t}), ['[' u ',' u ']']);

## Cells
%!assert (__quorbel__ ({}), '[]')
%!assert (__quorbel__ (cell (3, 0)), '[]')
%!assert (__quorbel__ (cell (0, 3)), '[]')
%!assert (__quorbel__ ({'p', {}}), '["p",[]]')
%!assert (__quorbel__ ({{'p', 'q'}}), '[["p","q"]]')
%!assert (__quorbel__ ({'a'; 'b'}), '["a","b"]')
%!assert (__quorbel__ ({{{{}}}}), '[[[[]]]]')
%!assert (__quorbel__ ({struct('a', 'x'), {}, ''}), '[{"a":"x"},[],""]')
%!assert (__quorbel__ (struct ('c', {{'x', struct('d', {'y', 'z'})}})), '{"c":["x",[{"d":"y"},{"d":"z"}]]}')
%!test
%! ## A long first element: the room for the other fifteen, estimated at
%! ## 1 GiB or more, is left to the text's ordinary growth.
%! s = repmat ('a', 1, 2^26);
%! assert (__quorbel__ ([{s}, num2cell(1:15)]),
%!         ['["' s '",' sprintf('%d,', 1:14) '15]']);

## Character rows
%!assert (__quorbel__ (''), '""')
%!assert (__quorbel__ (char (zeros (0, 5))), '""')
%!assert (__quorbel__ (char (zeros (1, 0))), '""')
%!assert (__quorbel__ ('a b  c'), '"a b  c"')

## String escapes
%!assert (__quorbel__ ('a<b'), '"a\u003cb"')
%!assert (__quorbel__ ('</script>'), '"\u003c/script>"')
%!assert (__quorbel__ ('/>&'''), '"/>&''"')
%!assert (__quorbel__ ('"'), '"\""')
%!assert (__quorbel__ ('\'), '"\\"')
%!assert (__quorbel__ (char ([9 10 13 12 8 11])), '"\t\n\r\f\b\u000b"')
%!assert (__quorbel__ (char ([0 31 127])), ['"\u0000\u001f' char(127) '"'])
%!assert (__quorbel__ (char ([226 128 168])), '"\u2028"')
%!assert (__quorbel__ (char ([226 128 169])), '"\u2029"')
%!assert (__quorbel__ (char ([97 226 128 168 98 226 128 169 99])), '"a\u2028b\u2029c"')
%!assert (__quorbel__ (char ([226 226 128 168])), ['"' char(226) '\u2028"'])
%!assert (__quorbel__ (char ([195 169])), ['"' char([195 169]) '"'])
%!assert (__quorbel__ (char ([226 128 166])), ['"' char([226 128 166]) '"'])
%!assert (__quorbel__ (char ([120 226 128])), ['"' char([120 226 128]) '"'])
%!assert (__quorbel__ (char (226)), ['"' char(226) '"'])
%!assert (__quorbel__ (char ([226 128 65 226 129 168 226 128 170])), ['"' char([226 128 65 226 129 168 226 128 170]) '"'])
%!assert (__quorbel__ (char ([240 159 152 128 228 184 173])), ['"' char([240 159 152 128 228 184 173]) '"'])
%!test
%! ## Every byte below 0x20, against a table built with sprintf.
%! short = containers.Map ({8, 9, 10, 12, 13}, {'\b', '\t', '\n', '\f', '\r'});
%! for b = 0:31
%!   if (isKey (short, b))
%!     want = ['"' short(b) '"'];
%!   else
%!     want = sprintf ('"\\u%04x"', b);
%!   endif
%!   assert (__quorbel__ (char (b)), want);
%! endfor
%!test
%! ## Bytes of 0x20 and above other than " < \ and 0xE2 are copied.
%! b = setdiff (32:255, [34 60 92 226]);
%! assert (__quorbel__ (char (b)), ['"' char(b) '"']);
%!test
%! ## Every byte value, alone, between runs of letters, and all of them in
%! ## one string, against the escapes written out from the rules: the five
%! ## short escapes, \u00xx for the other bytes below 0x20 and for "<", a
%! ## backslash before " and \, and every other byte copied, 0xE2 too when
%! ## no 80 A8 or 80 A9 follows it.
%! want = cell (1, 256);
%! for b = 0:255
%!   switch (b)
%!     case 8
%!       want{b+1} = '\b';
%!     case 9
%!       want{b+1} = '\t';
%!     case 10
%!       want{b+1} = '\n';
%!     case 12
%!       want{b+1} = '\f';
%!     case 13
%!       want{b+1} = '\r';
%!     case {34, 92}
%!       want{b+1} = ['\' char(b)];
%!     otherwise
%!       if (b < 32 || b == 60)
%!         want{b+1} = sprintf ('\\u%04x', b);
%!       else
%!         want{b+1} = char (b);
%!       endif
%!   endswitch
%! endfor
%! pad = repmat ('a', 1, 20);
%! for b = 0:255
%!   assert (__quorbel__ (char (b)), ['"' want{b+1} '"']);
%!   assert (__quorbel__ ([pad char(b) pad]), ['"' pad want{b+1} pad '"']);
%! endfor
%! assert (__quorbel__ (char (0:255)), ['"' want{:} '"']);

%!test
%! ## Escapes at every offset of a long text, which is scanned sixteen
%! ## bytes at a time where the processor allows it.
%! cases = {char(0), '\u0000'; char(31), '\u001f'; char(10), '\n'; '"', '\"';
%!          '\', '\\'; '<', '\u003c'; char([226 128 168]), '\u2028';
%!          char([226 128 169]), '\u2029'; char([226 128 166]), char([226 128 166]);
%!          char(226), char(226); char(127), char(127); char(255), char(255)};
%! for k = 1:rows (cases)
%!   for pos = 0:40
%!     tail = repmat ('b', 1, 40 - pos);
%!     assert (__quorbel__ ([repmat('a', 1, pos) cases{k,1} tail]),
%!             ['"' repmat('a', 1, pos) cases{k,2} tail '"']);
%!   endfor
%! endfor
%!test
%! ## Escapes of each length at every place against the end of the text's
%! ## block of 4 KiB: long runs of them after 0 to 11 other bytes.
%! for pre = 0:11
%!   a = repmat ('a', 1, pre);
%!   assert (__quorbel__ ([a repmat('<', 1, 1500)]), ['"' a repmat('\u003c', 1, 1500) '"']);
%!   assert (__quorbel__ ([a repmat('"', 1, 4500)]), ['"' a repmat('\"', 1, 4500) '"']);
%!   assert (__quorbel__ ([a repmat(char ([226 128 168]), 1, 1500)]), ['"' a repmat('\u2028', 1, 1500) '"']);
%!   assert (__quorbel__ ([{a}, repmat({'<'}, 1, 800)]), ['["' a '",' repmat('"\u003c",', 1, 799) '"\u003c"]']);
%! endfor
%!test
%! ## Escapes in each stretch of a long text, which is written 64 KiB at a
%! ## time, and on both sides of the ends of the stretches.
%! t = repmat ('a', 1, 3 * 65536 + 10);
%! at = [1 65535 65536 65537 65538 131072 131073 196608 196609 numel(t)];
%! t(at) = '<';
%! want = strrep (t, '<', '\u003c');
%! assert (__quorbel__ (t), ['"' want '"']);
%! t(65535:65537) = char ([226 128 168]);
%! t(131071:131073) = char ([226 128 169]);
%! assert (__quorbel__ (t), ['"' strrep(strrep(strrep (t, '<', '\u003c'), char ([226 128 168]), '\u2028'), char ([226 128 169]), '\u2029') '"']);
%!test
%! b = repmat (setdiff (32:255, [34 60 92 226]), 1, 3);
%! assert (__quorbel__ (char (b)), ['"' char(b) '"']);
%! assert (__quorbel__ (char ([b 60 b])), ['"' char(b) '\u003c' char(b) '"']);

## Forced paths
%!assert (__quorbel__ ('x', {''}), '["x"]')
%!assert (__quorbel__ ('x', {}), '"x"')
%!assert (__quorbel__ (struct ('p', 'x'), {'a', 'a'}), '{"p":"x"}')
%!assert (__quorbel__ (struct ('p', 'x'), {'p'}), '{"p":["x"]}')
%!assert (__quorbel__ (struct ('p', 'x'), {'P'}), '{"p":"x"}')
%!assert (__quorbel__ (struct ('p', 'x'), {'p '}), '{"p":"x"}')
%!assert (__quorbel__ (struct ('p', {{'x'}}), {'p'}), '{"p":["x"]}')
%!assert (__quorbel__ (struct ('q', struct ('p', 'x')), {'p'}), '{"q":{"p":"x"}}')
%!assert (__quorbel__ (struct ('q', struct ('p', 'x')), {'q.p'}), '{"q":{"p":["x"]}}')
%!assert (__quorbel__ (struct ('a', struct ('b', 'x')), {'a'}), '{"a":[{"b":"x"}]}')
%!assert (__quorbel__ (struct ('a', {{}}), {'a'}), '{"a":[]}')
%!assert (__quorbel__ (struct ('a', struct ('b', {'x', 'y', 'z'})), {'a'}), '{"a":[{"b":"x"},{"b":"y"},{"b":"z"}]}')
%!assert (__quorbel__ (struct ('a', {struct('b', 'x'), struct('b', 'y')}), {'a.b'}), '[{"a":{"b":["x"]}},{"a":{"b":["y"]}}]')
%!assert (__quorbel__ (struct ('p', 'x'), {''}), '[{"p":"x"}]')
%!assert (__quorbel__ ({'x', {'y'}}, {''}), '["x",["y"]]')
%!assert (__quorbel__ (struct ('c', {{'x', {'y'}}}), {'c'}), '{"c":["x",["y"]]}')
%!test
%! s.c = {struct('v', 'p'), struct('v', 'p')};
%! assert (__quorbel__ (s, {'c.v'}), '{"c":[{"v":["p"]},{"v":["p"]}]}');
%!test
%! s.a.b.c = 'x';
%! s.a.d = 'y';
%! s.e = 'z';
%! assert (__quorbel__ (s, {'a.b.c', 'e', 'b.c', 'a.d.x'}), '{"a":{"b":{"c":["x"]},"d":"y"},"e":["z"]}');
%!test
%! ## A field named "" at the top has the empty path, as the value itself
%! ## has, whatever other paths are given; below a field, "a." names it.
%! s.("") = 5;
%! assert (__quorbel__ (s, {''}), '[{"":[5]}]');
%! assert (__quorbel__ (s, {'', 'x'}), '[{"":[5]}]');
%! assert (__quorbel__ ({s}, {''}), '[{"":[5]}]');
%! t.a.("") = 'x';
%! assert (__quorbel__ (t, {'a.'}), '{"a":{"":["x"]}}');
%! assert (__quorbel__ (t, {''}), '[{"a":{"":"x"}}]');
%!test
%! ## Paths below a field with the same first letters are not below it.
%! s.a.c = 'x';
%! s.ab.c = 'y';
%! s.b = {struct('c', 'z')};
%! assert (__quorbel__ (s, {'ab.c'}), '{"a":{"c":"x"},"ab":{"c":["y"]},"b":[{"c":"z"}]}');
%! assert (__quorbel__ (s, {'a.c', 'a-c', 'a/c'}), '{"a":{"c":["x"]},"ab":{"c":"y"},"b":[{"c":"z"}]}');
%! assert (__quorbel__ (s, {'b.c', ''}), '[{"a":{"c":"x"},"ab":{"c":"y"},"b":[{"c":["z"]}]}]');
%!test
%! ## A path is forced only when it is the whole of a given one: not when
%! ## it begins a given path (a full stop or more letters added), nor when
%! ## a given path begins it (the path cut short).
%! s.a = 'x';
%! s.ab = 5;
%! s.b.c = true;
%! s.b.cd = struct ('e', 'w');
%! cases = {
%!   {'a'},                         '{"a":["x"],"ab":5,"b":{"c":true,"cd":{"e":"w"}}}'
%!   {'ab'},                        '{"a":"x","ab":[5],"b":{"c":true,"cd":{"e":"w"}}}'
%!   {'b.c'},                       '{"a":"x","ab":5,"b":{"c":[true],"cd":{"e":"w"}}}'
%!   {'b.cd'},                      '{"a":"x","ab":5,"b":{"c":true,"cd":[{"e":"w"}]}}'
%!   {'b', 'b.c'},                  '{"a":"x","ab":5,"b":[{"c":[true],"cd":{"e":"w"}}]}'
%!   {'b.cd.e'},                    '{"a":"x","ab":5,"b":{"c":true,"cd":{"e":["w"]}}}'
%!   {'b', 'b.cd.e'},               '{"a":"x","ab":5,"b":[{"c":true,"cd":{"e":["w"]}}]}'
%!   {'a.', 'b.', 'b.c.', 'b.cd.'}, '{"a":"x","ab":5,"b":{"c":true,"cd":{"e":"w"}}}'
%!   {'a ', 'ab.', 'b.c ', 'b.cde'}, '{"a":"x","ab":5,"b":{"c":true,"cd":{"e":"w"}}}'
%!   {'', 'b.c'},                   '[{"a":"x","ab":5,"b":{"c":[true],"cd":{"e":"w"}}}]'};
%! for k = 1:rows (cases)
%!   assert (__quorbel__ (s, cases{k,1}), cases{k,2});
%! endfor
%! t = struct ('a', {'x', 'y'}, 'ab', {1, 2});
%! assert (__quorbel__ (t, {'a'}), '[{"a":["x"],"ab":1},{"a":["y"],"ab":2}]');
%! assert (__quorbel__ (t, {'ab'}), '[{"a":"x","ab":[1]},{"a":"y","ab":[2]}]');
%! assert (__quorbel__ ({t}, {'a.'}), '[[{"a":"x","ab":1},{"a":"y","ab":2}]]');
%!test
%! ## Structs at one depth with the same names, the first with a path below
%! ## it and the second without.
%! s.a.b.c = 1;
%! s.x.b.c = 2;
%! s.y = {struct('b', struct ('c', 3))};
%! assert (__quorbel__ (s, {'a.b.c'}), '{"a":{"b":{"c":[1]}},"x":{"b":{"c":2}},"y":[{"b":{"c":3}}]}');
%! assert (__quorbel__ (s, {'x.b.c'}), '{"a":{"b":{"c":1}},"x":{"b":{"c":[2]}},"y":[{"b":{"c":3}}]}');
%! assert (__quorbel__ (s, {'y.b.c'}), '{"a":{"b":{"c":1}},"x":{"b":{"c":2}},"y":[{"b":{"c":[3]}}]}');
%!test
%! ## A path lies below a field only when it goes on with a full stop: not
%! ## with a byte before or after the full stop, nor with one of 0x80 or
%! ## above, which sorts after all of them.
%! s.a.c = 'x';
%! s.b = 1;
%! plain = '{"a":{"c":"x"},"b":1}';
%! for p = {'a-c', 'a/c', 'a0c', 'a,c', ['a' char(200) 'c'], 'ac', 'b.c'}
%!   assert (__quorbel__ (s, p), plain);
%!   assert (__quorbel__ (s, [p, {'a.c'}]), '{"a":{"c":["x"]},"b":1}');
%! endfor
%!test
%! ## Field names with a full stop or a byte of 0x80 and above, and paths
%! ## that only differ in such a byte.
%! k = char ([97 200]);
%! s = struct ();
%! s.a.(".b") = 1;
%! s.(k).b = 2;
%! assert (__quorbel__ (s, {[k '.b']}), ['{"a":{".b":1},"' k '":{"b":[2]}}']);
%! assert (__quorbel__ (s, {'a..b'}), ['{"a":{".b":[1]},"' k '":{"b":2}}']);
%! assert (__quorbel__ (s, {k, 'a..b', [k '.b']}), ['{"a":{".b":[1]},"' k '":[{"b":[2]}]}']);
%!test
%! ## A PATHS cell holding a character matrix: Octave's conversion warns
%! ## and takes its first row.
%! warning ("off", "all", "local");
%! assert (__quorbel__ (struct ('ab', 'x'), {['ab'; 'cd']}), '{"ab":["x"]}');

## Logical values
%!assert (__quorbel__ (true), 'true')
%!assert (__quorbel__ (false), 'false')
%!assert (__quorbel__ ([true false]), '[true,false]')
%!assert (__quorbel__ (struct ('f', false), {'f'}), '{"f":[false]}')
%!assert (__quorbel__ (logical ([])), '[]')
%!assert (__quorbel__ (sparse ([true; false])), '[true,false]')
%!assert (__quorbel__ (sparse (true)), 'true')

## Integers
%!assert (__quorbel__ (int8 (-5)), '-5')
%!assert (__quorbel__ (uint8 (200)), '200')
%!assert (__quorbel__ (intmax ('int64')), '9223372036854775807')
%!assert (__quorbel__ (intmin ('int64')), '-9223372036854775808')
%!assert (__quorbel__ (intmax ('uint64')), '18446744073709551615')
%!assert (__quorbel__ (int8 ([-128 127])), '[-128,127]')
%!assert (__quorbel__ (uint8 ([0; 255])), '[0,255]')
%!assert (__quorbel__ (int16 ([-32768; 32767])), '[-32768,32767]')
%!assert (__quorbel__ (uint16 ([0 65535])), '[0,65535]')
%!assert (__quorbel__ (int32 ([-2147483648 2147483647])), '[-2147483648,2147483647]')
%!assert (__quorbel__ (uint32 ([0; 4294967295])), '[0,4294967295]')
%!assert (__quorbel__ ([intmin('int64'); intmax('int64')]), '[-9223372036854775808,9223372036854775807]')
%!assert (__quorbel__ ([intmin('uint64') intmax('uint64')]), '[0,18446744073709551615]')
%!assert (__quorbel__ ({int8([]), uint8([]), int16([]), uint16([]), int32([]), uint32([]), int64([]), uint64([])}), '[[],[],[],[],[],[],[],[]]')
%!assert (__quorbel__ ({single([]), [], zeros(1, 0), zeros(3, 0), 1:0}), '[[],[],[],[],[]]')
%!assert (__quorbel__ (struct ('n', int32 (7)), {'n'}), '{"n":[7]}')
%!assert (__quorbel__ (struct ('n', uint64 ([1 2])), {'n'}), '{"n":[1,2]}')
%!test
%! ## At each power of ten and beside it, where the digit count changes:
%! ## 10^k - 1 is k nines, 10^k a one and k zeros, 10^k + 1 ends in a one.
%! for k = 1:19
%!   p = uint64 (10)^k;
%!   texts = {repmat("9", 1, k), ["1" repmat("0", 1, k)], ["1" repmat("0", 1, k-1) "1"]};
%!   values = [p - 1, p, p + 1];
%!   for j = 1:3
%!     assert (__quorbel__ (values(j)), texts{j});
%!     if (values(j) <= intmax ("int64"))
%!       assert (__quorbel__ (-int64 (values(j))), ["-" texts{j}]);
%!     endif
%!   endfor
%! endfor
%!test
%! ## Every length from 1 to 20 digits: none, one or two words of eight
%! ## digits, then pairs and a single digit.
%! digits = "12345678901234567890";
%! v = uint64 (0);
%! for k = 1:20
%!   v = v * uint64 (10) + uint64 (digits(k) - "0");
%!   assert (__quorbel__ (v), digits(1:k));
%!   if (k < 20)
%!     assert (__quorbel__ (-int64 (v)), ["-" digits(1:k)]);
%!   endif
%! endfor

## Doubles
%!assert (__quorbel__ (5), '5')
%!assert (__quorbel__ (struct ('n', 5), {'n'}), '{"n":[5]}')
%!assert (__quorbel__ ([1 2 3]), '[1,2,3]')
%!assert (__quorbel__ ([1; 2; 3]), '[1,2,3]')
%!assert (__quorbel__ (1:3), '[1,2,3]')
%!assert (__quorbel__ (sparse ([1 0 2.5])), '[1,0,2.5]')
%!assert (__quorbel__ (sparse (5)), '5')
%!assert (__quorbel__ (diag (0.1, 1, 3)), '[0.1,0,0]')
%!assert (__quorbel__ (diag (single (0.1), 1, 3)), '[0.1,0,0]')
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (diag (single ([1 2])))
%!assert (__quorbel__ (struct ('n', sparse (5)), {'n'}), '{"n":[5]}')
%!assert (__quorbel__ ([NaN Inf -Inf 1]), '[null,null,null,1]')
%!assert (__quorbel__ (NaN), 'null')
%!assert (__quorbel__ (NA), 'null')
%!assert (__quorbel__ (0.1), '0.1')
%!assert (__quorbel__ (1/3), '0.3333333333333333')
%!assert (__quorbel__ (0.1 + 0.2), '0.30000000000000004')
%!assert (__quorbel__ (1e21), '1e21')
%!assert (__quorbel__ (1e-7), '1e-7')
%!assert (__quorbel__ (123456789012345680000), '1.2345678901234568e20')
%!assert (__quorbel__ (realmax), '1.7976931348623157e308')
%!assert (__quorbel__ (-realmax), '-1.7976931348623157e308')
%!assert (__quorbel__ (realmin), '2.2250738585072014e-308')
%!assert (__quorbel__ (4.94065645841247e-324), '4.94065645841247e-324')
%!assert (__quorbel__ (eps), '2.220446049250313e-16')
%!assert (__quorbel__ (-0), '-0')
%!assert (__quorbel__ (0), '0')
%!assert (__quorbel__ (100000), '100000')
%!assert (__quorbel__ (1e15), '1e15')
%!assert (__quorbel__ (1e16), '1e16')
%!assert (__quorbel__ (123456789012345), '123456789012345')
%!assert (__quorbel__ (1234567890123456), '1234567890123456')
%!assert (__quorbel__ (2^53), '9007199254740992')
%!assert (__quorbel__ (2^53 + 2), '9007199254740994')
%!assert (__quorbel__ (2^53 - 1), '9007199254740991')
%!assert (__quorbel__ ([2^60 -2^60]), '[1.152921504606847e18,-1.152921504606847e18]')
%!assert (__quorbel__ (2^-1074), '4.94065645841247e-324')
%!assert (__quorbel__ (2^-1022), '2.2250738585072014e-308')
%!assert (__quorbel__ (2^-10), '0.0009765625')
%!test
%! ## 2^-25 is 2.98023223876953125e-8 exactly: no 16 digits read back, and
%! ## at 17 it is halfway between two texts, of which %g writes the even one.
%! assert (__quorbel__ ([2^-25 -2^-25]), '[2.9802322387695312e-8,-2.9802322387695312e-8]');
%!assert (__quorbel__ (0.0001), '0.0001')
%!assert (__quorbel__ (0.00001), '1e-5')
%!assert (__quorbel__ (0.000123), '0.000123')
%!assert (__quorbel__ (-1.5e-7), '-1.5e-7')
%!assert (__quorbel__ (2.5e100), '2.5e100')
%!assert (__quorbel__ (1e-300), '1e-300')
%!assert (__quorbel__ (123.5), '123.5')
%!function t = tidy_exponent (t)
%!  ## %g's exponent as the module writes it: no plus sign and no leading
%!  ## zeros ("1e+20" is "1e20", "1e-05" is "1e-5").
%!  t = regexprep (t, 'e\+?(-?)0*(?=\d)', 'e$1');
%!endfunction
%!function want = first_g_that_reads_back (x)
%!  ## The text of the first %g precision that reads back as X in its own
%!  ## class: %.15g to %.17g for a double, %.6g to %.9g for a single.
%!  if (isa (x, "single"))
%!    precisions = 6:9;
%!  else
%!    precisions = 15:17;
%!  endif
%!  for p = precisions
%!    want = sprintf ("%.*g", p, x);
%!    if (cast (str2double (want), class (x)) == x)
%!      break;
%!    endif
%!  endfor
%!endfunction
%!test
%! ## Each count of significant digits, 1 to 17, at exponents that give each
%! ## layout, against the first of %.15g, %.16g, %.17g that reads back.
%! digits = "12345678901234567";
%! for k = 1:17
%!   for e = [-9 -5 -2 0 3 12 17 40]
%!     x = str2double ([digits(1:k) "e" num2str(e)]);
%!     want = tidy_exponent (first_g_that_reads_back (x));
%!     assert (__quorbel__ ([x -x]), ["[" want ",-" want "]"]);
%!   endfor
%! endfor
%!test
%! ## Every power of two, against the first of %.15g, %.16g, %.17g that
%! ## reads back, with the exponent tidied: some have shortest digits that
%! ## %g at their count does not write.
%! for k = -1074:1023
%!   x = 2^k;
%!   want = tidy_exponent (first_g_that_reads_back (x));
%!   assert (__quorbel__ ([x -x]), ["[" want ",-" want "]"]);
%! endfor
%!test
%! ## Integers below 10^15 are written as their digits, which is what the
%! ## first precision, %.15g, writes; from 10^15 on, the shortest digits.
%! x = [1 9 10 99 100 12345 2^31 2^32 123456789012 (10^15 - 1) 10^15 (10^15 + 2) ...
%!      2^50 2^53 (2^53 + 2) 2^60 1e20 (10^15 - 1.5) 999999999999999.5];
%! for k = 1:numel (x)
%!   want = tidy_exponent (first_g_that_reads_back (x(k)));
%!   assert (__quorbel__ (x(k)), want);
%!   assert (__quorbel__ (-x(k)), ['-' want]);
%!   assert (__quorbel__ ([x(k) -x(k)]), ['[' want ',-' want ']']);
%! endfor
%! assert (__quorbel__ ([10^15-1, -(10^15-1), 10^15, -10^15, -0, 0]),
%!         '[999999999999999,-999999999999999,1e15,-1e15,-0,0]');
%! assert (__quorbel__ (struct ('n', -0), {'n'}), '{"n":[-0]}');
%!assert (__quorbel__ (0.5), '0.5')
%!assert (__quorbel__ (2.5), '2.5')
%!test
%! ## ddd.ddd with the point after each digit, so in each word of digits,
%! ## against the first of %.15g, %.16g, %.17g that reads back.
%! digits = "12345678901234567";
%! for k = 1:16
%!   x = str2double ([digits(1:k) "." digits(k+1:end)]);
%!   want = first_g_that_reads_back (x);
%!   assert (any (want == "e"), false);
%!   assert (__quorbel__ ([x -x]), ["[" want ",-" want "]"]);
%! endfor

## Singles
%!assert (__quorbel__ (single (0.1)), '0.1')
%!assert (__quorbel__ (single (1/3)), '0.33333334')
%!assert (__quorbel__ (single (16777216)), '16777216')
%!assert (__quorbel__ (realmax ('single')), '3.4028235e38')
%!assert (__quorbel__ (single (1e10)), '1e10')
%!assert (__quorbel__ (realmin ('single')), '1.1754944e-38')
%!assert (__quorbel__ (single (2^-149)), '1.4013e-45')
%!assert (__quorbel__ (single (-0)), '-0')
%!assert (__quorbel__ (single ([NaN Inf 1.5])), '[null,null,1.5]')
%!assert (__quorbel__ (single (100000)), '100000')
%!assert (__quorbel__ (single (1e6)), '1e6')
%!assert (__quorbel__ (single (123456)), '123456')
%!assert (__quorbel__ (single (1234567)), '1234567')
%!test
%! ## Integers below 10^6 are written as their digits, which is what the
%! ## first precision, %.6g, writes; from 10^6 on, the shortest digits.
%! x = single ([1 9 10 99 100 65535 99999 999999 1e6 1000001 16777216 16777218 2^30 1e10 (10^6 - 1.5) 999999.5]);
%! for k = 1:numel (x)
%!   want = tidy_exponent (first_g_that_reads_back (x(k)));
%!   assert (__quorbel__ (x(k)), want);
%!   assert (__quorbel__ ([x(k) -x(k)]), ['[' want ',-' want ']']);
%! endfor
%! assert (__quorbel__ (single ([999999 -999999 1e6 16777216 -0])),
%!         '[999999,-999999,1e6,16777216,-0]');
%!test
%! ## Two neighbouring singles with 7.038531e-26 within 2^-54 of the
%! ## midpoint between them: read as a single that text is the first, but
%! ## read as a double and then rounded to a single it is the second.
%! x = typecast (uint32 (hex2dec ({'15ae43fd', '15ae43fe'}))', 'single');
%! assert (__quorbel__ (x), '[7.038531e-26,7.0385313e-26]');
%!test
%! ## Each count of significant digits of a single, 1 to 9, against the
%! ## first of %.6g to %.9g that reads back as a single.
%! digits = "123456789";
%! for k = 1:9
%!   for e = [-9 -5 -2 0 3 8 12 30]
%!     x = single (str2double ([digits(1:k) "e" num2str(e)]));
%!     want = tidy_exponent (first_g_that_reads_back (x));
%!     assert (__quorbel__ ([x -x]), ["[" want ",-" want "]"]);
%!   endfor
%! endfor
%!test
%! ## Every single power of two, against the first of %.6g to %.9g that
%! ## reads back as a single.
%! for k = -149:127
%!   x = single (2)^k;
%!   want = tidy_exponent (first_g_that_reads_back (x));
%!   assert (__quorbel__ ([x -x]), ["[" want ",-" want "]"]);
%! endfor
%!test
%! ## ddd.ddd with the point after each digit but the last, against the
%! ## first of %.6g to %.9g that reads back.
%! digits = "123456789";
%! for k = 1:7
%!   x = single (str2double ([digits(1:k) "." digits(k+1:end)]));
%!   want = first_g_that_reads_back (x);
%!   assert (any (want == "e"), false);
%!   assert (__quorbel__ ([x -x]), ["[" want ",-" want "]"]);
%! endfor

## Blocks of elements
%!test
%! ## A field's comma and name written where the block has just their
%! ## room left, and a byte more or less: a string before them fills the
%! ## block to each of those places.
%! for k = 4050:4065
%!   x = repmat ('x', 1, k);
%!   assert (__quorbel__ (struct ('a', x, 'b', 1)), ['{"a":"' x '","b":1}']);
%! endfor

%!test
%! ## Full blocks of the longest text of each class, the room of a block
%! ## being just enough for them, and a block cut short after them.
%! x = typecast (uint32 (hex2dec ('83d88959')), 'single');
%! cases = {intmin('int8'), '-128'; intmax('uint8'), '255';
%!          intmin('int16'), '-32768'; intmax('uint16'), '65535';
%!          intmin('int32'), '-2147483648'; intmax('uint32'), '4294967295';
%!          intmin('int64'), '-9223372036854775808';
%!          intmax('uint64'), '18446744073709551615'; false, 'false';
%!          -realmin, '-2.2250738585072014e-308'; x, '-1.27268725e-36'};
%! for k = 1:rows (cases)
%!   assert (__quorbel__ (cases{k,1}), cases{k,2});
%!   for n = [2 3 2001 3000]
%!     assert (__quorbel__ (repmat (cases{k,1}, 1, n)),
%!             ['[' repmat([cases{k,2} ','], 1, n - 1) cases{k,2} ']']);
%!   endfor
%! endfor
%! assert (sprintf ('%.9g', x), '-1.27268725e-36');
%!test
%! ## A last block of one element whose room ends a few bytes before the
%! ## end of the text's block, the first block's text being just that long:
%! ## the longest element of the class fits, and nothing is written past it
%! ## (which the sanitizer builds would see).  682 logicals, and 256 singles
%! ## starting a fresh block, fill a block.
%! assert (__quorbel__ ([true, true, false(1, 681)]),
%!         ['[true,true' repmat(',false', 1, 681) ']']);
%! x = typecast (uint32 (hex2dec ('83d88959')), 'single');
%! assert (__quorbel__ ([single(0), single(-1.23456e-30), repmat(x, 1, 254), single(-1.5)]),
%!         ['[0,-1.23456e-30,' repmat('-1.27268725e-36,', 1, 254) '-1.5]']);
%!test
%! ## Vectors whose first block is longer or shorter than the rest.
%! x = [-realmin*ones(1,200), zeros(1,5000), pi*ones(1,3000)];
%! want = ['[' repmat('-2.2250738585072014e-308,', 1, 200) repmat('0,', 1, 5000) ...
%!         repmat('3.141592653589793,', 1, 2999) '3.141592653589793]'];
%! assert (__quorbel__ (x), want);

## A matrix class holding one element
%!test
%! ## Octave turns a 1-by-1 matrix that it computes into its scalar class,
%! ## but load keeps the class that a text file names: each of these is a
%! ## 1-by-1 value in a matrix class, one element alone unless forced.
%! cases = {'matrix',        '# rows: 1\n# columns: 1\n', ' 5', '5';
%!          'float matrix',  '# rows: 1\n# columns: 1\n', ' 5', '5';
%!          'bool matrix',   '# rows: 1\n# columns: 1\n', ' 1', 'true';
%!          'int8 matrix',   '# ndims: 2\n 1 1\n', ' -5', '-5';
%!          'int16 matrix',  '# ndims: 2\n 1 1\n', ' -5', '-5';
%!          'int32 matrix',  '# ndims: 2\n 1 1\n', ' -5', '-5';
%!          'int64 matrix',  '# ndims: 2\n 1 1\n', ' -5', '-5';
%!          'uint8 matrix',  '# ndims: 2\n 1 1\n', ' 5', '5';
%!          'uint16 matrix', '# ndims: 2\n 1 1\n', ' 5', '5';
%!          'uint32 matrix', '# ndims: 2\n 1 1\n', ' 5', '5';
%!          'uint64 matrix', '# ndims: 2\n 1 1\n', ' 5', '5'};
%! file = [tempname() '.txt'];
%! unwind_protect
%!   for k = 1:rows (cases)
%!     fid = fopen (file, 'w');
%!     fprintf (fid, ['# name: v\n# type: %s\n' cases{k,2} '%s\n'], cases{k,1}, cases{k,3});
%!     fclose (fid);
%!     s = load (file);
%!     assert ({typeinfo(s.v), size(s.v)}, {cases{k,1}, [1 1]});
%!     assert (__quorbel__ (s.v), cases{k,4});
%!     assert (__quorbel__ (s.v, {''}), ['[' cases{k,4} ']']);
%!     assert (__quorbel__ (s), ['{"v":' cases{k,4} '}']);
%!     assert (__quorbel__ (s, {'v'}), ['{"v":[' cases{k,4} ']}']);
%!   endfor
%! unwind_protect_cleanup
%!   unlink (file);
%! end_unwind_protect

## Refusals
%!error <^__quorbel__: invalid number of input arguments\.$> __quorbel__ ()
%!error <^__quorbel__: invalid number of input arguments\.$> __quorbel__ (1, {}, 3)
%!error <^__quorbel__: PATHS must be a cell array of character vectors\.$> __quorbel__ (1, 'a.b')
%!error <^__quorbel__: PATHS must be a cell array of character vectors\.$> __quorbel__ (1, '')
%!error <^__quorbel__: PATHS must be a cell array of character vectors\.$> __quorbel__ (1, [])
%!error <^__quorbel__: PATHS must be a cell array of character vectors\.$> __quorbel__ (1, {'a', 1})
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (cell (2, 2))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (repmat (struct ('a', 1), 2, 2))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (cell (1, 1, 2))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (cell (1, 1, 0))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (zeros (2, 2))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (zeros (1, 1, 0))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (true (2, 2))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (int8 (magic (3)))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (single (ones (3, 2)))
%!error <^__quorbel__: character arrays must be a single row\.$> __quorbel__ (['ab'; 'cd'])
%!error <^__quorbel__: character arrays must be a single row\.$> __quorbel__ (char (zeros (3, 1)))
%!error <^__quorbel__: character arrays must be a single row\.$> __quorbel__ (char (zeros (3, 0)))
%!error <^__quorbel__: complex values cannot be written to JSON\.$> __quorbel__ (1 + 2i)
%!error <^__quorbel__: complex values cannot be written to JSON\.$> __quorbel__ (complex ([1 2; 3 4]))
%!error <^__quorbel__: complex values cannot be written to JSON\.$> __quorbel__ (single (1i))
%!error <^__quorbel__: complex values cannot be written to JSON\.$> __quorbel__ (sparse ([1i 0]))
%!error <^__quorbel__: values of class 'function_handle' cannot be written to JSON\.$> __quorbel__ (@sin)
%!error <^__quorbel__: values of class 'containers\.Map' cannot be written to JSON\.$> __quorbel__ (containers.Map ())
%!error <^__quorbel__: values of class 'inputParser' cannot be written to JSON\.$> __quorbel__ (inputParser ())
%!error <^invalid conversion of charNDArray to string$> __quorbel__ (char (zeros (1, 2, 2) + 65))
%!error <^__quorbel__: arrays must be vectors\.$> __quorbel__ (struct ('a', {{'x', cell(2, 2)}}))
%!error <^__quorbel__: values of class 'function_handle'> __quorbel__ ({'x', struct('f', @sin, 'g', 1i)})

## After a refusal the next call is exact again
%!test
%! try
%!   __quorbel__ ({'a', {'b', @sin}});
%! catch err
%!   assert (err.message, "__quorbel__: values of class 'function_handle' cannot be written to JSON.");
%! end_try_catch
%! assert (__quorbel__ ({'a', {'b'}}), '["a",["b"]]');
*/
