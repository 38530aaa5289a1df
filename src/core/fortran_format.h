// Fortran formatted output: edit descriptors, list-directed records and a
// runtime interpreter of format strings, producing the text gfortran writes.
//
// Routines (namespace wep::fmt; every one returns the text of its field or record):
//   I(v, w[, m])        Iw / Iw.m, integer right-justified, at least m digits; I0 = minimal width
//   F(v, w, d)          Fw.d fixed point; F0.d = minimal width
//   E(v, w, d[, e])     Ew.d[Ee] 0.ddd mantissa; E0.d = minimal width with the fewest exponent
//                       digits and no exponent at all when it is 0 (as gfortran 12 writes E0.d)
//   D(v, w, d[, e])     Dw.d[Ee] as E with the exponent letter D
//   ES(v, w, d[, e])    ESw.d[Ee] scientific d.ddd mantissa
//   G(v, w, d[, e])     Gw.d[Ee] general editing of a real; G(v, 0, d) = G0.d. The choice
//                       between F and E form follows libgfortran's threshold arithmetic in
//                       the item's precision (float or double), see g_magnitude
//   G0(x)               G0 of a real (digits by kind: 9 for float, 17 for double),
//                       an integer (I0), a logical (L1) or a text (A)
//   L(v, w)             Lw logical, T or F right-justified
//   A(s) / A(s, w)      A / Aw text: Aw right-justifies (w > len) or keeps the leftmost w characters
//   X(n)                n blanks
//   list_int, list_int8, list_real, list_logical, list_text
//                       one-item list-directed record (write(*,*) x), leading blank included
//   ListRecord, list(...)  a list-directed record of several items
//   format(fmt, ...)    a record (or records joined by '\n') written under a format string
//   Format              a parsed format string, for writing many records with one format
//
// Rules shared by the numeric fields (all checked against gfortran 12 output):
//   - digits are the exact binary value rounded to nearest, ties to even (as printf);
//     a float argument is formatted from its exact value (float -> double is exact);
//   - a negative value, also one that rounds to zero and also -0.0, is written with '-';
//   - a field too narrow for its text is w asterisks; the optional zero before the
//     decimal point is dropped first (F, E, G's F form) when that makes the text fit;
//   - infinities are "Infinity"/"Inf" (with '-' when negative), NaN is "NaN",
//     right-justified, or asterisks when even the short form does not fit.
// Errors in use (a format that cannot be parsed, an item whose type does not match its
// edit descriptor, an unsupported descriptor) throw std::invalid_argument.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wep::fmt {

// ---- single edit descriptors -------------------------------------------------------
std::string I(long v, int w);
std::string I(long v, int w, int m);
std::string F(double v, int w, int d);
std::string E(double v, int w, int d, int e = 0);  // e = 0: exponent width not given
std::string D(double v, int w, int d, int e = 0);
std::string ES(double v, int w, int d, int e = 0);
std::string G(double v, int w, int d, int e = 0);  // w = 0: G0.d
std::string G(float v, int w, int d, int e = 0);   // a REAL: G's F-or-E choice in single precision
std::string G0(float v);
std::string G0(double v);
std::string G0(int v);
std::string G0(long v);
std::string G0(long long v);
std::string G0(bool v);
std::string G0(std::string_view s);
std::string G0(const char* s);
std::string L(bool v, int w);
std::string A(std::string_view s);
std::string A(std::string_view s, int w);
std::string X(int n);

// ---- list-directed output ----------------------------------------------------------
// One-item records exactly as write(*,*) prints them (first character a blank).
// Integers are default (4-byte) INTEGER, field width 11; a value outside the 4-byte range
// is written as integer(8) (width 20). list_int8 always writes an integer(8).
// Reals: float is REAL (9 significant digits, width 16), double is REAL*8 (17 digits,
// width 25); F form when 0.1 <= |rounded value| < 10**digits (and for zero), else E form
// with one digit before the point.
std::string list_int(long v);
std::string list_int8(long long v);
std::string list_real(float v);
std::string list_real(double v);
std::string list_logical(bool v);
std::string list_text(std::string_view s);

// An integer(8) item (list-directed width 20).
struct Int8 {
    long long v;
};

// One output item of a list-directed record or of a formatted write. An Arg holds a view
// of text items: build Args only from values that outlive the call that uses them.
class Arg {
public:
    enum class Kind : unsigned char { Int, Int8, Real4, Real8, Logical, Text, Char };

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Arg(T v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    Arg(Int8 v) : kind_(Kind::Int8), i_(v.v) {}
    Arg(bool v) : kind_(Kind::Logical), b_(v) {}
    Arg(char c) : kind_(Kind::Char), c_(c) {}
    Arg(float v) : kind_(Kind::Real4), r_(v) {}
    Arg(double v) : kind_(Kind::Real8), r_(v) {}
    Arg(const char* s) : kind_(Kind::Text), s_(s) {}
    Arg(std::string_view s) : kind_(Kind::Text), s_(s) {}
    Arg(const std::string& s) : kind_(Kind::Text), s_(s) {}

    Kind kind() const { return kind_; }
    bool is_int() const { return kind_ == Kind::Int || kind_ == Kind::Int8; }
    bool is_real() const { return kind_ == Kind::Real4 || kind_ == Kind::Real8; }
    bool is_text() const { return kind_ == Kind::Text || kind_ == Kind::Char; }
    long long int_value() const { return i_; }
    double real_value() const { return r_; }  // exact for a float item
    bool logical_value() const { return b_; }
    std::string_view text() const { return kind_ == Kind::Char ? std::string_view(&c_, 1) : s_; }

private:
    Kind kind_;
    long long i_ = 0;
    double r_ = 0.0;
    bool b_ = false;
    char c_ = ' ';
    std::string_view s_;
};

// A list-directed record built item by item: a blank starts the record, a blank
// separates items, except that two adjacent text items are written with no separator.
// A record without items is empty.
class ListRecord {
public:
    ListRecord& add(const Arg& item);
    ListRecord& operator<<(const Arg& item) { return add(item); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
    bool any_ = false;       // an item has been written
    bool last_text_ = false; // the last item was text
};

template <class... Ts>
std::string list(const Ts&... items) {
    ListRecord r;
    (r.add(Arg(items)), ...);
    return r.str();
}

// ---- formatted output under a format string ----------------------------------------
// Supported: I, F, E, D, ES, G, L, A edit descriptors with repeat counts; groups with
// repeat counts; 'literal' and "literal" text (doubled quotes inside); nH Hollerith;
// nX, Tn, TLn, TRn; '/' record break; ':' stop when the items are used up; S, SS, BN,
// BZ (no effect on output). Blanks outside literals are ignored, case does not matter.
// Records are joined by '\n' (no '\n' after the last record). As in gfortran: when the
// items are used up, output stops at the next data edit descriptor, ':' or the end of
// the format; more items than descriptors start a new record and revert to the last
// top-level group (with its repeat count) or to the start of the format; positioning
// (X, T, TR) only extends a record when something is written after it.
class Format {
public:
    explicit Format(std::string_view text);
    std::string write(std::span<const Arg> items) const;
    template <class... Ts>
    std::string operator()(const Ts&... items) const {
        if constexpr (sizeof...(Ts) == 0) {
            return write({});
        } else {
            const Arg a[] = {Arg(items)...};
            return write(a);
        }
    }
    struct Program;

private:
    std::shared_ptr<const Program> prog_;
};

std::string format_args(std::string_view fmt, std::span<const Arg> items);

template <class... Ts>
std::string format(std::string_view fmt, const Ts&... items) {
    if constexpr (sizeof...(Ts) == 0) {
        return format_args(fmt, {});
    } else {
        const Arg a[] = {Arg(items)...};
        return format_args(fmt, a);
    }
}

}  // namespace wep::fmt
