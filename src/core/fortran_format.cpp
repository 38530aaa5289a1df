// Fortran formatted output (see fortran_format.h for the routines and rules).
// Digits come from std::to_chars with a precision, which rounds the exact binary value
// to nearest with ties to even, as glibc's printf and so gfortran do.
#include "core/fortran_format.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace wep::fmt {

namespace {

// Being noreturn, it lets callers end a branch here without returning a value.
[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("fortran format: " + what); }

// A width of 0 or less still gives one asterisk, so an overflow is never an empty string.
std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 1), '*'); }

// s right-justified in w columns (s must not be longer than w).
std::string pad_left(std::string s, int w) {
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<size_t>(w) - s.size(), ' ');
    return s;
}

// s in w columns, or w asterisks when it does not fit; w = 0 keeps s as it is.
std::string fit(std::string s, int w) {
    if (w == 0) return s;
    if (static_cast<int>(s.size()) > w) return stars(w);
    return pad_left(std::move(s), w);
}

// Width 0 passes, since it asks for a minimal field. The parser's -1 for a width not given would
// be refused here, so edit replaces it or avoids the width overload.
void check_width(int w, const char* desc) {
    if (w < 0) fail(std::string("negative width in ") + desc);
}

// std::to_chars of a (format f, precision prec) into local when need characters fit
// there (the usual case: no allocation), else into wide sized to need. Returns the
// characters written.
template <std::size_t N>
std::string_view to_chars_in(std::array<char, N>& local, std::string& wide, std::size_t need, double a,
                             std::chars_format f, int prec) {
    // The returned view points into local or wide, so both must outlive it; that is why the caller
    // supplies them.
    char* first = local.data();
    std::size_t cap = local.size();
    if (need > cap) {
        wide.resize(need);
        first = wide.data();
        cap = wide.size();
    }
    auto r = std::to_chars(first, first + cap, a, f, prec);
    // to_chars reports a buffer that is too short as an error, so need must be an upper bound on
    // the length, not an estimate.
    if (r.ec != std::errc()) fail("number conversion");
    return {first, static_cast<std::size_t>(r.ptr - first)};
}

// Fixed-point digits of a >= 0 with d decimals: "12.35", "0.50", "3." (d = 0).
std::string fixed_digits(double a, int d) {
    // d + 330 characters hold the longest fixed form.
    std::array<char, 400> local;
    // The largest double has 309 digits before the point, so d + 330 leaves room to spare. Up to d
    // = 70 the text fits in local, and wide stays empty.
    std::string wide;
    std::string buf(to_chars_in(local, wide, static_cast<std::size_t>(d) + 330, a, std::chars_format::fixed, d));
    // With precision 0, to_chars writes no point, but Fortran keeps it: 3.0 comes out as "3" and
    // becomes "3.".
    if (d == 0) buf += '.';
    return buf;
}

// The n significant digits of a >= 0 and its decimal exponent p: a ~ d1.d2...dn * 10^p.
// Zero gives n zeros and p = 0.
struct Sci {
    // Exactly n digits, without point or sign.
    std::string digits;
    int p = 0;
};
// The conversion rounds before the exponent is read, so a carry is already counted. For 9.996 and
// n = 3 the text is "1.00e+01", which gives digits "100" and p = 1.
Sci sci_digits(double a, int n) {
    Sci s;
    if (a == 0.0) {
        s.digits.assign(static_cast<size_t>(n), '0');
        return s;
    }
    std::array<char, 96> local;
    std::string wide;
    const std::string_view txt =
        to_chars_in(local, wide, static_cast<std::size_t>(n) + 32, a, std::chars_format::scientific, n - 1);
    const char* p = txt.data();
    const char* end = txt.data() + txt.size();
    s.digits.reserve(static_cast<size_t>(n));
    while (p < end && *p != 'e') {
        if (*p != '.') s.digits += *p;
        ++p;
    }
    ++p;  // 'e'
    // The sign is read by hand because from_chars does not accept a leading '+'.
    const bool neg = (*p == '-');
    ++p;
    int x = 0;
    std::from_chars(p, end, x);
    s.p = neg ? -x : x;
    return s;
}

// Infinity and NaN in a field of width w (w = 0: minimal).
std::string infnan(double v, int w) {
    // The sign of a NaN is ignored; in fewer than three columns it becomes asterisks.
    if (std::isnan(v)) {
        if (w == 0) return "NaN";
        return w < 3 ? stars(w) : pad_left("NaN", w);
    }
    const bool neg = std::signbit(v);
    if (w == 0) return neg ? "-Inf" : "Inf";
    // The minus sign costs one column, so each threshold is one higher than for positive infinity:
    // the long form needs 9 columns instead of 8, the short one 4 instead of 3.
    if (neg) {
        if (w >= 9) return pad_left("-Infinity", w);
        if (w >= 4) return pad_left("-Inf", w);
        return stars(w);
    }
    if (w >= 8) return pad_left("Infinity", w);
    if (w >= 3) return pad_left("Inf", w);
    return stars(w);
}

// Exponent part: letter, sign and digits of x. e > 0: exactly e digits; e = 0: two digits
// with the letter, or three without it. minimal (w = 0 fields): no part for x = 0, and
// as few digits as needed unless e is given. Returns false when x does not fit.
bool exponent_text(int x, int e, char letter, bool minimal, std::string& out) {
    out.clear();
    if (minimal && x == 0) return true;
    const char sign = x < 0 ? '-' : '+';
    const std::string digits = std::to_string(x < 0 ? -x : x);
    const int nd = static_cast<int>(digits.size());
    if (e > 0) {
        // An explicit e is a hard limit: x = -5 with e = 2 gives "E-05", while x = 100 with e = 2
        // does not fit and the caller writes asterisks.
        if (nd > e) return false;
        out = std::string(1, letter) + sign + std::string(static_cast<size_t>(e - nd), '0') + digits;
    } else if (minimal) {
        out = std::string(1, letter) + sign + digits;
    } else if (nd <= 2) {
        out = std::string(1, letter) + sign + std::string(static_cast<size_t>(2 - nd), '0') + digits;
    } else if (nd == 3) {
        // Dropping the letter keeps the part four columns wide, so "-100" lines up with "E-05".
        out = std::string(1, sign) + digits;
    } else {
        return false;
    }
    return true;
}

// E (scientific = false: 0.ddd mantissa) or ES (scientific = true: d.ddd mantissa).
std::string exp_field(double v, int w, int d, int e, char letter, bool scientific, const char* desc) {
    check_width(w, desc);
    // The E form has only a zero before the point and needs at least one decimal to show a digit;
    // ES already has one digit before the point, so d = 0 is valid there.
    if (d < (scientific ? 0 : 1)) fail(std::string("too few digits in ") + desc);
    if (e < 0) fail(std::string("negative exponent width in ") + desc);
    if (!std::isfinite(v)) return infnan(v, w);
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // d counts the decimals. ES shows one more digit before the point and so needs d + 1
    // significant digits, while all digits of E stand after it.
    const Sci s = sci_digits(a, scientific ? d + 1 : d);
    // Moving the point in front of the first digit raises the exponent by one: 1234.5 is 0.123E+04
    // with E12.3 but 1.234E+03 with ES12.3. Zero is kept at exponent 0 in both forms.
    const int x = a == 0.0 ? 0 : (scientific ? s.p : s.p + 1);
    std::string ex;
    // With w = 0 this can happen only when e was given, as a minimal exponent takes the digits it
    // needs.
    if (!exponent_text(x, e, letter, w == 0, ex)) return w == 0 ? stars(e + 3) : stars(w);
    std::string mant;
    if (scientific) {
        mant = s.digits.substr(0, 1) + "." + s.digits.substr(1);
    } else {
        mant = "0." + s.digits;
        // The zero before the point is optional and goes first when space is short: -1234.5 fills
        // E10.3 as "-0.123E+04" and E9.3 as "-.123E+04". neg counts as one column here. ES has no
        // such zero to give up.
        if (w > 0 && static_cast<int>(neg + mant.size() + ex.size()) > w) mant.erase(0, 1);
    }
    return fit((neg ? "-" : "") + mant + ex, w);
}

// F editing; the zero before the point is dropped when the field is too narrow for it
// or, with drop_zero_minimal, always in a minimal-width field (gfortran's F0.d).
std::string f_field(double v, int w, int d, bool drop_zero_minimal) {
    if (!std::isfinite(v)) return infnan(v, w);
    // signbit rather than a comparison with 0, so negative zero, and a negative value that rounds
    // to zero, keep their minus: -0.001 with F5.2 is "-0.00".
    const bool neg = std::signbit(v);
    std::string s = fixed_digits(std::fabs(v), d);
    // With d = 0 the zero has to stay, or only the point would be left. Otherwise -0.5 in F4.2
    // would need five columns as "-0.50" and is written "-.50".
    if (d > 0 && s[0] == '0') {
        if ((w == 0 && drop_zero_minimal) || (w > 0 && static_cast<int>(neg + s.size()) > w)) s.erase(0, 1);
    }
    if (neg) s.insert(0, 1, '-');
    return fit(std::move(s), w);
}

// 10**d computed as libgfortran does (repeated products in the value's precision).
template <class T>
T power_of_ten(int d) {
    // The rounding of these products is part of the result: g_magnitude compares values with them
    // for equality, so a more exact power could move a value to the other side of a threshold.
    T r = 1;
    for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
    return d >= 0 ? r : T(1) / r;
}

// The F-or-E choice of G editing with d significant digits, made as libgfortran makes it:
// by comparing the value with the rounding thresholds 10**j * (1 - 0.5/10**d), computed in
// the value's own precision, not with the correctly rounded value. (For 0.95 with d = 1 the
// threshold equals the value, so gfortran writes "1." where exact rounding would give 0.9.)
// Returns k with 10**(k-1) <= the rounded value < 10**k, or kUseE for the E form. m > 0.
constexpr int kUseE = -1000;
template <class T>
int g_magnitude(T m, int d) {
    const T r = 0.5;
    const T exp_d = power_of_ten<T>(d);
    // For d = 3 this is 0.9995, the point from which three significant digits round up to the next
    // power of ten.
    const T r_sc = 1 - r / exp_d;
    // volatile forces the value to be stored as a T, so that no extra register precision enters
    // the comparisons.
    volatile T temp = static_cast<T>(0.1 * r_sc);  // product in double, as in libgfortran
    // The F form covers the range from 0.1 * r_sc up to, but not including, 10**d - 0.5. With d =
    // 3 that is 0.09995 to 999.5; values outside it take the E form.
    if (m < temp || r >= T(exp_d - m)) return kUseE;
    // Binary search over the thresholds 10**(mid-1) * r_sc. For m = 12.5 and d = 3, mid = 2 gives
    // 9.995, which is below m, so low becomes 3; mid = 3 gives 99.95, which is above m, and the
    // bounds are now adjacent. The search ends with mid = 3 and returns k = 2.
    int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
    while (low <= high) {
        mid = (low + high) / 2;
        temp = power_of_ten<T>(mid - 1) * r_sc;
        if (m < temp) {
            ubound = mid;
            if (ubound == lbound + 1) break;
            high = mid - 1;
        } else if (m > temp) {
            lbound = mid;
            if (ubound == lbound + 1) {
                ++mid;
                break;
            }
            low = mid + 1;
        } else {
            // A value equal to the threshold counts as having reached it, so the next threshold is
            // the first one above it.
            ++mid;
            break;
        }
    }
    // At each break mid names the first threshold above m, and that threshold belongs to
    // 10**(mid-1).
    return mid - 1;
}

// G editing of a real (T is float for a REAL item, double for REAL*8). w = 0 is G0.d
// (d < 0: digits by kind), which gfortran writes as the Gw.d text without blanks and with a
// minimal exponent.
template <class T>
std::string g_real(T value, int w, int d, int e) {
    constexpr bool single = sizeof(T) == sizeof(float);
    check_width(w, "G");
    if (e < 0) fail("negative exponent width in G");
    // Nine digits for a float and 17 for a double are enough to read the same binary value back.
    if (w == 0 && d < 0) d = single ? 9 : 17;
    // This also catches a missing d (negative) when a width was given, since only w = 0 has a
    // default.
    if (d <= 0) fail("G editing of a real needs d > 0");
    const double v = value;
    if (!std::isfinite(v)) return infnan(v, w);
    const double a = std::fabs(v);
    // k: digits before the point; a zero is written with d - 1 decimals.
    const int k = a == 0.0 ? 1 : g_magnitude<T>(static_cast<T>(a), d);
    if (k == kUseE) return exp_field(v, w, d, e, 'E', false, "G");
    // The zero before the point stays here, unlike in F0.d: 0.5f has k = 0 and gives
    // "0.500000000".
    if (w == 0) return (std::signbit(v) ? "-" : "") + fixed_digits(a, d - k);
    // The F form leaves blank the columns an exponent would take, so that it lines up with E
    // values below it: four for the usual "E+00", else e digits plus letter and sign. 3.14159 with
    // G12.4 has k = 1, is written as F8.3, "   3.142", and is followed by four blanks.
    const int n = e > 0 ? e + 2 : 4;
    if (w - n <= 0) return stars(w);
    const std::string f = f_field(v, w - n, d - k, false);
    // The number overflowed its inner width of w - n; the asterisks must fill the whole field, not
    // just that part.
    if (f[0] == '*') return stars(w);
    return f + std::string(static_cast<size_t>(n), ' ');
}

// List-directed real field (without the separator): 1PGw.dEe with d significant digits.
std::string list_real_field(double v, bool single) {
    const int w = single ? 16 : 25;
    const int d = single ? 9 : 17;
    const int e = single ? 2 : 3;
    // The fixed form ends in blanks for letter, sign and e digits. For 1.5f, k = 1 leaves eight
    // decimals: "1.50000000" is set in 12 columns and followed by 4 blanks, 16 in all.
    const int n = e + 2;
    if (!std::isfinite(v)) return infnan(v, w);
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // v may be a widened float, so it is narrowed again to meet the float thresholds.
    const int k = a == 0.0 ? 1 : single ? g_magnitude<float>(static_cast<float>(a), d) : g_magnitude<double>(a, d);
    if (k != kUseE) {
        std::string f = (neg ? "-" : "") + fixed_digits(a, d - k);
        return pad_left(std::move(f), w - n) + std::string(static_cast<size_t>(n), ' ');
    }
    // The exponential form has one digit before the point, so s.p is used without the shift
    // exp_field makes for E. For 1e10f it gives "1.00000000E+10", set right in 16 columns.
    const Sci s = sci_digits(a, d);
    std::string ex;
    // The result needs no test: decimal exponents of a float have at most two digits and those of
    // a double at most three, which is what e allows.
    exponent_text(s.p, e, 'E', false, ex);
    std::string t = (neg ? "-" : "") + s.digits.substr(0, 1) + "." + s.digits.substr(1) + ex;
    return pad_left(std::move(t), w);
}

bool fits_int32(long long v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::string list_int_field(long long v, bool kind8) {
    // Eleven columns hold "-2147483648" exactly and 20 hold "-9223372036854775808". A value
    // outside 32 bits takes the wide field even when it is not marked as kind 8.
    return pad_left(std::to_string(v), kind8 || !fits_int32(v) ? 20 : 11);
}

}  // namespace

// ---- single edit descriptors -------------------------------------------------------

std::string I(long v, int w) { return I(v, w, 1); }

std::string I(long v, int w, int m) {
    check_width(w, "I");
    if (m < 0) fail("negative minimum digits in I");
    // Iw.0 writes zero as blanks only; with w = 0 one blank remains.
    if (m == 0 && v == 0) return std::string(static_cast<size_t>(w == 0 ? 1 : w), ' ');
    // The magnitude is formed in unsigned arithmetic because negating the smallest long would
    // overflow.
    const unsigned long mag = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    std::string s = std::to_string(mag);
    // Leading zeros come before the sign is added, so m counts digits only: -42 with I6.4 becomes
    // "0042", then "-0042", then " -0042".
    if (static_cast<int>(s.size()) < m) s.insert(0, static_cast<size_t>(m) - s.size(), '0');
    if (v < 0) s.insert(0, 1, '-');
    return fit(std::move(s), w);
}

std::string F(double v, int w, int d) {
    check_width(w, "F");
    if (d < 0) fail("negative decimals in F");
    // The flag makes F0.d drop the zero before the point: 0.5 with F0.2 is ".50".
    return f_field(v, w, d, true);
}

std::string E(double v, int w, int d, int e) { return exp_field(v, w, d, e, 'E', false, "E"); }
std::string D(double v, int w, int d, int e) { return exp_field(v, w, d, e, 'D', false, "D"); }
std::string ES(double v, int w, int d, int e) { return exp_field(v, w, d, e, 'E', true, "ES"); }
std::string G(double v, int w, int d, int e) { return g_real<double>(v, w, d, e); }
// Separate from the double overload because the type decides the precision of the F-or-E
// thresholds; widening a float first could change the form chosen.
std::string G(float v, int w, int d, int e) { return g_real<float>(v, w, d, e); }

// The -1 asks g_real for its default number of digits for the type.
std::string G0(float v) { return g_real<float>(v, 0, -1, 0); }
std::string G0(double v) { return g_real<double>(v, 0, -1, 0); }
std::string G0(int v) { return I(v, 0); }
std::string G0(long v) { return I(v, 0); }
std::string G0(long long v) { return I(static_cast<long>(v), 0); }
std::string G0(bool v) { return v ? "T" : "F"; }
std::string G0(std::string_view s) { return std::string(s); }
std::string G0(const char* s) { return std::string(s); }

std::string L(bool v, int w) {
    check_width(w, "L");
    // pad_left never shortens, so width 0 still gives the letter.
    return pad_left(v ? "T" : "F", w);
}

std::string A(std::string_view s) { return std::string(s); }

std::string A(std::string_view s, int w) {
    check_width(w, "A");
    // A narrow field keeps the leftmost characters and a wide one pads on the left: "abc" is "ab"
    // with A2 and "  abc" with A5. Text never turns into asterisks.
    if (static_cast<size_t>(w) <= s.size()) return std::string(s.substr(0, static_cast<size_t>(w)));
    return pad_left(std::string(s), w);
}

std::string X(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

// ---- list-directed output ----------------------------------------------------------

std::string list_int(long v) { return " " + list_int_field(v, false); }
std::string list_int8(long long v) { return " " + list_int_field(v, true); }
std::string list_real(float v) { return " " + list_real_field(v, true); }
std::string list_real(double v) { return " " + list_real_field(v, false); }
std::string list_logical(bool v) { return v ? " T" : " F"; }
// These functions put a blank before each item without knowing its neighbours; ListRecord must be
// used where texts may follow one another.
std::string list_text(std::string_view s) { return " " + std::string(s); }

ListRecord& ListRecord::add(const Arg& item) {
    const bool is_text = item.is_text();
    // The first item and every change of kind get a separating blank, but a text directly after a
    // text does not: adding "a", "b" and 5 gives " ab", a blank, then the 11-column integer.
    if (!any_ || !(is_text && last_text_)) text_ += ' ';
    switch (item.kind()) {
        case Arg::Kind::Int: text_ += list_int_field(item.int_value(), false); break;
        case Arg::Kind::Int8: text_ += list_int_field(item.int_value(), true); break;
        case Arg::Kind::Real4: text_ += list_real_field(item.real_value(), true); break;
        case Arg::Kind::Real8: text_ += list_real_field(item.real_value(), false); break;
        case Arg::Kind::Logical: text_ += item.logical_value() ? 'T' : 'F'; break;
        case Arg::Kind::Text:
        case Arg::Kind::Char: text_ += item.text(); break;
    }
    any_ = true;
    last_text_ = is_text;
    return *this;
}

// ---- format interpreter ------------------------------------------------------------

namespace {

// One parsed format item. kind decides which fields count: code, w, d and e belong to Data, n to
// Skip, Tab and TabLeft, text to Literal and sub to Group. repeat is used for Data, Group and
// Slash.
struct Node {
    enum class Kind { Data, Literal, Skip, Tab, TabLeft, Slash, Colon, Group };
    enum class Code { I, F, E, D, ES, G, L, A };
    Kind kind = Kind::Data;
    Code code = Code::I;
    int repeat = 1;
    int w = -1;  // -1: not given
    int d = -1;  // d, or m of Iw.m; -1: not given
    int e = 0;   // exponent digits; 0: not given
    int n = 0;   // count of X, TR, TL, T
    std::string text;  // literal
    std::vector<Node> sub;  // group
};

// Recursive descent over the format text, with i_ at the next unread character. peek skips blanks
// and raises letters to upper case, so neither blanks nor case matter outside literals and
// Hollerith text. The text is only viewed and must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::vector<Node> parse() {
        skip_blanks();
        if (!eat('(')) error("format must begin with '('");
        std::vector<Node> items = parse_list();
        if (!eat(')')) error("missing ')'");
        skip_blanks();
        if (i_ != s_.size()) error("text after the closing ')'");
        return items;
    }

private:
    std::string_view s_;
    size_t i_ = 0;

    [[noreturn]] void error(const std::string& what) const {
        // i_ counts from 0, the reported position from 1.
        fail(what + " in \"" + std::string(s_) + "\" at position " + std::to_string(i_ + 1));
    }
    void skip_blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    char peek() {
        skip_blanks();
        // The null character stands for the end of the text and matches no descriptor, so callers
        // need no separate end test.
        return i_ < s_.size() ? upper(s_[i_]) : '\0';
    }
    static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    bool eat(char c) {
        if (peek() == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // An unsigned number (blanks inside ignored), or -1 when none follows.
    int number() {
        if (!digit(peek())) return -1;
        long v = 0;
        while (digit(peek())) {
            v = v * 10 + (s_[i_++] - '0');
            // Tested after each digit, so v cannot overflow however long the number is.
            if (v > 1000000) error("number too large");
        }
        return static_cast<int>(v);
    }
    int required_number(const char* what) {
        const int v = number();
        if (v < 0) error(std::string("missing ") + what);
        return v;
    }

    std::vector<Node> parse_list() {
        std::vector<Node> items;
        for (;;) {
            const char c = peek();
            // The ')' is left unread for the caller, who either consumes it or reports it missing.
            if (c == ')' || c == '\0') return items;
            // Commas are plain separators here: they may be left out or repeated, so "1X,,I5"
            // reads like "1XI5".
            if (c == ',') {
                ++i_;
                continue;
            }
            parse_item(items);
        }
    }

    void parse_item(std::vector<Node>& items) {
        Node nd;
        const char c0 = peek();
        // Tested before any count is read, so a quoted text takes no repeat count: 2'ab' ends in
        // the default case as an unsupported descriptor.
        if (c0 == '\'' || c0 == '"') {
            nd.kind = Node::Kind::Literal;
            nd.text = literal(c0);
            items.push_back(std::move(nd));
            return;
        }
        // r is -1 without a count. What a count means depends on the letter after it: repetition,
        // columns for X, or text length for H.
        const int r = number();
        const char c = peek();
        if (c == '\0') error("unexpected end");
        ++i_;
        switch (c) {
            case '(':
                nd.kind = Node::Kind::Group;
                nd.sub = parse_list();
                if (!eat(')')) error("missing ')'");
                break;
            case '/':
                nd.kind = Node::Kind::Slash;
                break;
            case ':':
                if (r >= 0) error("repeat count before ':'");
                nd.kind = Node::Kind::Colon;
                break;
            case 'X':
                nd.kind = Node::Kind::Skip;
                // The count becomes a distance, not a repetition, and the early return passes by
                // the test for 0, so 0X is accepted and moves nothing.
                nd.n = r < 0 ? 1 : r;
                items.push_back(std::move(nd));
                return;
            case 'H': {
                if (r <= 0) error("Hollerith needs a count");
                if (i_ + static_cast<size_t>(r) > s_.size()) error("Hollerith text runs past the end");
                nd.kind = Node::Kind::Literal;
                // Exactly r characters are taken straight from the text after the H, so blanks,
                // commas and quotes lose their meaning: "3Ha,b" is the literal "a,b".
                nd.text = std::string(s_.substr(i_, static_cast<size_t>(r)));
                i_ += static_cast<size_t>(r);
                items.push_back(std::move(nd));
                return;
            }
            case 'T': {
                if (r >= 0) error("repeat count before T");
                const char t = peek();
                if (t == 'L' || t == 'R') {
                    ++i_;
                    // TR moves right just as X does and so shares its kind.
                    nd.kind = t == 'L' ? Node::Kind::TabLeft : Node::Kind::Skip;
                    nd.n = required_number("count of TL/TR");
                } else {
                    nd.kind = Node::Kind::Tab;
                    nd.n = required_number("column of T");
                    if (nd.n < 1) error("T needs a column of at least 1");
                }
                items.push_back(std::move(nd));
                return;
            }
            case 'S':
                if (peek() == 'P') error("SP is not supported");
                if (peek() == 'S') ++i_;
                if (r >= 0) error("repeat count before S");
                return;  // S and SS: signs as by default
            case 'B':
                if (r >= 0 || (peek() != 'N' && peek() != 'Z')) error("unsupported descriptor B");
                ++i_;
                return;  // BN, BZ: input only
            case 'P':
                error("scale factors (kP) are not supported");
            case 'I':
                nd.code = Node::Code::I;
                nd.w = required_number("width of I");
                // d holds the minimum digits m; when it stays -1, edit uses 1.
                if (eat('.')) nd.d = required_number("digits of Iw.m");
                break;
            case 'F':
                nd.code = Node::Code::F;
                nd.w = required_number("width of F");
                if (!eat('.')) error("F needs .d");
                nd.d = required_number("decimals of F");
                break;
            case 'E':
            case 'D':
                nd.code = Node::Code::E;
                if (c == 'D') {
                    nd.code = Node::Code::D;
                } else if (peek() == 'S') {
                    ++i_;
                    nd.code = Node::Code::ES;
                } else if (peek() == 'N') {
                    error("EN editing is not supported");
                }
                // By now any S of ES is consumed, so all three descriptors share the reading of
                // w.d and the optional exponent width.
                nd.w = required_number("width");
                if (!eat('.')) error("E, ES and D need .d");
                nd.d = required_number("digits");
                exponent_digits(nd);
                break;
            case 'G':
                nd.code = Node::Code::G;
                nd.w = required_number("width of G");
                if (eat('.')) {
                    nd.d = required_number("digits of G");
                    exponent_digits(nd);
                }
                break;
            case 'L':
                nd.code = Node::Code::L;
                nd.w = number();
                if (nd.w < 0) nd.w = 1;
                break;
            case 'A':
                nd.code = Node::Code::A;
                // A missing width stays -1 and means the text's own length, which differs from A0.
                nd.w = number();
                break;
            default:
                // Steps back so that the reported position is that of the unknown letter.
                --i_;
                error(std::string("unsupported edit descriptor '") + c + "'");
        }
        if (r == 0) error("repeat count of 0");
        nd.repeat = r < 0 ? 1 : r;
        items.push_back(std::move(nd));
    }

    void exponent_digits(Node& nd) {
        // "Ee" after w.d: an E followed by a digit (a following E descriptor needs a comma).
        skip_blanks();
        // j looks ahead while i_ stays put, so an E that does not start an exponent width is left
        // for the next item: in "E12.4ES10.2" the second E begins a new descriptor.
        size_t j = i_;
        if (j < s_.size() && upper(s_[j]) == 'E') {
            ++j;
            while (j < s_.size() && s_[j] == ' ') ++j;
            if (j < s_.size() && digit(s_[j])) {
                i_ = j;
                nd.e = required_number("exponent digits");
                if (nd.e == 0) error("exponent width of 0");
            }
        }
    }

    std::string literal(char q) {
        std::string out;
        // Skips the opening quote. From here characters are read directly, not through peek, so
        // blanks and lower case survive.
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) error("unterminated literal");
            const char c = s_[i_++];
            if (c == q) {
                // A doubled quote stands for one quote: 'it''s' gives it's.
                if (i_ < s_.size() && s_[i_] == q) {
                    out += q;
                    ++i_;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }
};

const char* code_name(Node::Code c) {
    switch (c) {
        case Node::Code::I: return "I";
        case Node::Code::F: return "F";
        case Node::Code::E: return "E";
        case Node::Code::D: return "D";
        case Node::Code::ES: return "ES";
        case Node::Code::G: return "G";
        case Node::Code::L: return "L";
        case Node::Code::A: return "A";
    }
    return "?";
}

const char* kind_name(Arg::Kind k) {
    switch (k) {
        case Arg::Kind::Int:
        case Arg::Kind::Int8: return "an integer";
        case Arg::Kind::Real4:
        case Arg::Kind::Real8: return "a real";
        case Arg::Kind::Logical: return "a logical";
        case Arg::Kind::Text:
        case Arg::Kind::Char: return "a text";
    }
    return "?";
}

// One data edit of one item.
std::string edit(const Node& nd, const Arg& a, std::string_view fmt, size_t index) {
    // Ends in fail and so never returns; the string return type only lets the cases below write it
    // as their result.
    auto mismatch = [&]() -> std::string {
        fail(std::string("item ") + std::to_string(index + 1) + " is " + kind_name(a.kind()) + ", edit descriptor " +
             code_name(nd.code) + " in \"" + std::string(fmt) + "\" cannot write it");
    };
    switch (nd.code) {
        case Node::Code::I:
            if (!a.is_int()) return mismatch();
            return I(static_cast<long>(a.int_value()), nd.w, nd.d < 0 ? 1 : nd.d);
        case Node::Code::F:
            if (!a.is_real()) return mismatch();
            return F(a.real_value(), nd.w, nd.d);
        case Node::Code::E:
            if (!a.is_real()) return mismatch();
            return E(a.real_value(), nd.w, nd.d, nd.e);
        case Node::Code::D:
            if (!a.is_real()) return mismatch();
            return D(a.real_value(), nd.w, nd.d, nd.e);
        case Node::Code::ES:
            if (!a.is_real()) return mismatch();
            return ES(a.real_value(), nd.w, nd.d, nd.e);
        case Node::Code::G:
            if (a.is_real()) {
                // G0 needs no .d because g_real has default digits, but a G with a width has none.
                if (nd.w > 0 && nd.d < 0) fail("Gw of a real needs .d in \"" + std::string(fmt) + "\"");
                // The value is narrowed back to float so that a REAL item gets its own digits and
                // thresholds.
                if (a.kind() == Arg::Kind::Real4)
                    return g_real<float>(static_cast<float>(a.real_value()), nd.w, nd.d, nd.e);
                return g_real<double>(a.real_value(), nd.w, nd.d, nd.e);
            }
            // For integers the .d of Gw.d is ignored.
            if (a.is_int()) return I(static_cast<long>(a.int_value()), nd.w);
            if (a.kind() == Arg::Kind::Logical) return L(a.logical_value(), nd.w == 0 ? 1 : nd.w);
            return nd.w == 0 ? A(a.text()) : A(a.text(), nd.w);
        case Node::Code::L:
            if (a.kind() != Arg::Kind::Logical) return mismatch();
            return L(a.logical_value(), nd.w == 0 ? 1 : nd.w);
        case Node::Code::A:
            if (!a.is_text()) return mismatch();
            // A without width writes the whole text, while A0 passes width 0 and writes nothing.
            return nd.w < 0 ? A(a.text()) : A(a.text(), nd.w);
    }
    return {};
}

// Runs parsed nodes over the items. The write position pos_ is kept apart from the length of rec_,
// so tabs and skips can move either way without writing. The state is used up by run, so each
// output needs a new Writer.
class Writer {
public:
    Writer(std::string_view fmt, std::span<const Arg> items) : fmt_(fmt), items_(items) {}

    std::string run(const std::vector<Node>& top) {
        // When items are left after the last node, a new record starts and the format resumes at
        // its last top-level group, repeat count included. With (I3,(F6.2)) the items 1, 2.0, 3.0
        // give "  1  2.00" and then "  3.00".
        size_t revert = 0;  // the last top-level group, or the start of the format
        for (size_t j = 0; j < top.size(); ++j)
            if (top[j].kind == Node::Kind::Group) revert = j;
        if (list(top, 0)) {
            while (next_ < items_.size()) {
                const size_t before = next_;
                end_record();
                if (!list(top, revert)) break;
                // A pass that takes no item would repeat forever, as in a format of literals only.
                if (next_ == before) fail("no data edit descriptor for the items in \"" + std::string(fmt_) + "\"");
            }
        }
        // The last record gets no newline; end_record adds one only between records or for a
        // slash.
        out_ += rec_;
        return std::move(out_);
    }

private:
    std::string_view fmt_;
    std::span<const Arg> items_;
    size_t next_ = 0;  // next item to write
    std::string out_;  // finished records
    std::string rec_;  // current record
    size_t pos_ = 0;   // position in the current record (0-based column)

    void put(std::string_view t) {
        // The record grows only when something is written, and blanks fill the gap a skip or tab
        // left. After a move to the left the text overwrites: ('abc',T2,'X') gives "aXc".
        if (pos_ + t.size() > rec_.size()) rec_.resize(pos_ + t.size(), ' ');
        rec_.replace(pos_, t.size(), t);
        pos_ += t.size();
    }
    void end_record() {
        out_ += rec_;
        out_ += '\n';
        rec_.clear();
        pos_ = 0;
    }
    // Runs nodes[from..]; false when output has stopped (items used up at a data edit or ':').
    bool list(const std::vector<Node>& nodes, size_t from) {
        for (size_t j = from; j < nodes.size(); ++j)
            if (!node(nodes[j])) return false;
        return true;
    }
    bool node(const Node& nd) {
        switch (nd.kind) {
            case Node::Kind::Data:
                for (int r = 0; r < nd.repeat; ++r) {
                    // Output stops at the first data edit without an item, so literals before it
                    // are still written: (2(I3,',')) with the single item 1 gives "  1,".
                    if (next_ >= items_.size()) return false;
                    put(edit(nd, items_[next_], fmt_, next_));
                    ++next_;
                }
                return true;
            case Node::Kind::Group:
                for (int r = 0; r < nd.repeat; ++r)
                    if (!list(nd.sub, 0)) return false;
                return true;
            case Node::Kind::Literal:
                put(nd.text);
                return true;
            case Node::Kind::Skip:
                // Only the position moves, so an X at the end of a record leaves no trailing
                // blanks.
                pos_ += static_cast<size_t>(nd.n);
                return true;
            case Node::Kind::TabLeft:
                // pos_ is unsigned; without the test a TL past the first column would wrap to a
                // huge position.
                pos_ = pos_ > static_cast<size_t>(nd.n) ? pos_ - static_cast<size_t>(nd.n) : 0;
                return true;
            case Node::Kind::Tab:
                // Columns count from 1 and the parser refuses a smaller one, so the subtraction
                // stays at 0 or above.
                pos_ = static_cast<size_t>(nd.n - 1);
                return true;
            case Node::Kind::Slash:
                for (int r = 0; r < nd.repeat; ++r) end_record();
                return true;
            case Node::Kind::Colon:
                // Stops the output here if no items are left, which keeps the literals that follow
                // from being written.
                return next_ < items_.size();
        }
        return true;
    }
};

}  // namespace

// A format parsed once and kept with its text, which error messages quote.
struct Format::Program {
    std::string text;
    std::vector<Node> nodes;
};

Format::Format(std::string_view text) {
    auto p = std::make_shared<Program>();
    p->text = std::string(text);
    // Parses the stored copy, so the program does not depend on the caller's text. A malformed
    // format throws here, before anything is written.
    p->nodes = Parser(p->text).parse();
    prog_ = std::move(p);
}

// A new Writer for each call keeps position and item count apart, so one Format can be written
// many times.
std::string Format::write(std::span<const Arg> items) const { return Writer(prog_->text, items).run(prog_->nodes); }

std::string format_args(std::string_view fmt, std::span<const Arg> items) {
    // Parses anew on each call; a format used repeatedly is cheaper as a Format.
    const std::vector<Node> nodes = Parser(fmt).parse();
    return Writer(fmt, items).run(nodes);
}

}  // namespace wep::fmt
