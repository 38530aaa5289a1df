// Character library: scans over fixed-length texts, item splitting, numbers in
// text fields, small edits and characters packed into 32-bit words. Shared with
// the time-series store; the rest of the program reaches it through the
// jov_ wrappers. No routine keeps state between calls.
//
//   chrlnb    last non-blank position            chrflb   first and last non-blank
//   lflnb     first non-blank and length in a field
//   nindx     first position differing from a pattern (nindxr from the right)
//   indexr    last occurrence of a pattern
//   iscan     first character in a set (forwards or backwards); nscan: not in the set
//   parsli    split into items separated by blanks or commas
//   parseq    split one-letter name = value items
//   lisnum    only the characters " -+.0123456789Ee"
//   intgr, intchr, xreal   read an integer / a real from a field
//   xrealc    write a real right-justified with d decimals ("*" when it does not fit)
//   upcase, remblk, chrfil, ljstr   small edits
//   leqner, leqnerd        equal within a tolerance
//   chgtyp, i8toi4         word moves
//   puthol, gethol, chrhol, holchr, ch2hol, hol2ch   characters packed in words
//
// Module data: the block `words` (characters per word, reversed-order switch and
// store constants).
//
// Texts: a text argument is a fixed-length buffer; its length is the size of the
// std::string (or string_view). Positions are 1-based; a field is given by its
// first position and its number of characters. Routines that write a text keep
// its length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/array.h"

namespace wep {

// The shared block of constants read by the packing routines.
struct words_block {
    int32_t w[10] = {4, 4, 8, 0, 0, 32, 4, 1, 1, 2};  // w[0]: characters per word; w[3]: reversed-order switch
    int32_t chars_per_word() const { return w[0]; }
    int32_t reversed() const { return w[3]; }
};
extern words_block words;   // initialised before the program runs

void bkdatw();  // stands for the initialisation of `words`; does nothing

// ---- scans
void chrlnb(std::string_view text, int32_t& last);
void chrflb(std::string_view text, int32_t& first, int32_t& last);
void lflnb(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& first, int32_t& len);
int32_t nindx(std::string_view text, std::string_view pattern);
int32_t nindxr(std::string_view text, std::string_view pattern);
int32_t indexr(std::string_view text, std::string_view pattern);
int32_t iscan(std::string_view text, int32_t start, int32_t count, std::string_view set, int32_t set_start,
              int32_t set_len, int32_t& which);
int32_t nscan(std::string_view text, int32_t start, int32_t count, std::string_view set, int32_t set_start,
              int32_t set_len);

// ---- items (the position arrays are grown to max_items when smaller)
void parsli(std::string_view text, int32_t max_items, int32_t& count, Array1<int32_t>& ibeg, Array1<int32_t>& iend,
            Array1<int32_t>& ilen);
void parseq(std::string_view text, int32_t max_items, int32_t& count, Array1<std::string>& names,
            Array1<int32_t>& vbeg, Array1<int32_t>& vend, Array1<int32_t>& vlen);
bool lisnum(std::string_view text);

// ---- numbers in fields
int32_t intgr(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& status);
int32_t intchr(std::string_view text);
float xreal(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& status);
void xrealc(float value, std::string& text, int32_t ibeg, int32_t w, int32_t d);

// ---- edits and helpers
void upcase(std::string& text);
void remblk(std::string_view in, std::string& out, int32_t& count);
void chrfil(std::string& text, std::string_view ch);
void ljstr(std::string_view text, int32_t ibeg, int32_t nchar, std::string& out, int32_t obeg);
bool leqner(float a, float b, float tol);
bool leqnerd(double a, double b, float tol);
void chgtyp(int32_t src, int32_t& dst);
void chgtyp(float src, int32_t& dst);
void chgtyp(int32_t src, float& dst);
int32_t i8toi4(int64_t v);

// ---- characters packed in words (array positions 1-based over the whole array)
void puthol(Array1<int32_t>& iwords, int32_t pos, int32_t code);
void gethol(const Array1<int32_t>& iwords, int32_t pos, int32_t& code);
void chrhol(std::string_view text, int32_t first_char, int32_t count, Array1<int32_t>& iwords, int32_t first_pos);
void holchr(const Array1<int32_t>& iwords, int32_t first_pos, int32_t count, std::string& text, int32_t first_char);
void ch2hol(std::string_view text, Array1<int32_t>& iwords, int32_t nwords);
void hol2ch(const Array1<int32_t>& iwords, std::string& text, int32_t nwords);

}  // namespace wep
