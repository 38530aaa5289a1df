// Fixed-column reading of the text run files.

#include "core/field_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace wep {

namespace {
// The field without blanks (blanks are not significant in numeric fields).
std::string squeeze(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (char c : field)
        if (c != ' ' && c != '\t' && c != '\0' && c != '\r') s.push_back(c);
    return s;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool parse_int(std::string_view field, int32_t& out) {
    const std::string s = squeeze(field);
    if (s.empty()) {
        out = 0;
        return true;
    }
    std::size_t k = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        k = 1;
    }
    if (k == s.size()) return false;
    int64_t v = 0;
    for (; k < s.size(); ++k) {
        if (!is_digit(s[k])) return false;
        v = v * 10 + (s[k] - '0');
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<int32_t>(v);
    return true;
}

namespace {
// The decimal text of a numeric field as strtod and strtof read it: the field without
// blanks, its exponent written with the letter 'e' (the field may write it with E, D or
// Q, or with no letter before a signed exponent). False when the field is no number:
// [sign] digits [. digits] [(E|D|Q) [sign] digits | sign digits]. An all-blank field
// gives an empty text.
bool number_text(std::string_view field, std::string& text) {
    const std::string s = squeeze(field);
    text.clear();
    if (s.empty()) return true;
    std::size_t k = 0;
    if (s[k] == '+' || s[k] == '-') ++k;
    std::size_t mant_digits = 0;
    while (k < s.size() && is_digit(s[k])) ++k, ++mant_digits;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && is_digit(s[k])) ++k, ++mant_digits;
    }
    if (mant_digits == 0) return false;
    text.assign(s, 0, k);
    if (k < s.size()) {
        char c = s[k];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
            ++k;
        } else if (c != '+' && c != '-') {
            return false;  // a signed exponent may stand without its letter ("1.5+3")
        }
        const std::size_t e0 = k;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        std::size_t ed = 0;
        while (k < s.size() && is_digit(s[k])) ++k, ++ed;
        if (ed == 0 || k != s.size()) return false;
        text += 'e';
        text.append(s, e0, std::string::npos);
    }
    return true;
}

// The whole of a number text converted by `convert` (strtod or strtof): false unless every
// character is taken and the value is finite in the target type.
template <class T, class Convert>
bool convert_whole(const std::string& text, Convert convert, T& out) {
    char* end = nullptr;
    const T v = convert(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}
}  // namespace

bool parse_double(std::string_view field, double& out) {
    std::string text;
    if (!number_text(field, text)) return false;
    if (text.empty()) {
        out = 0.0;
        return true;
    }
    return convert_whole(text, [](const char* t, char** e) { return std::strtod(t, e); }, out);
}

namespace {
// A decimal text without exponent whose digits, read as one integer m, fit the 24 bits of
// a float's significand, with at most 10 digits after the point: its value is m / 10^k
// with m and 10^k both exact in single precision (5^10 < 2^24), and one division of exact
// operands rounds the exact quotient to the nearest float, as strtof does. Other texts
// are left to strtof.
bool exact_decimal(const std::string& text, float& out) {
    static constexpr float pow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    std::size_t k = 0;
    const bool neg = text[0] == '-';
    if (text[0] == '+' || text[0] == '-') ++k;
    uint32_t m = 0;
    int frac = -1;  // digits after the point (-1: no point yet)
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '.') {
            frac = 0;
            continue;
        }
        if (!is_digit(c)) return false;  // an exponent
        m = m * 10u + static_cast<uint32_t>(c - '0');
        if (m > (1u << 24)) return false;
        if (frac >= 0 && ++frac > 10) return false;
    }
    const float v = static_cast<float>(m) / pow10[frac > 0 ? frac : 0];
    out = neg ? -v : v;
    return true;
}
}  // namespace

// The decimal text goes to single precision directly (no rounding through double). A
// value beyond the range of a float is no value, whatever a double would make of it.
bool parse_real(std::string_view field, float& out) {
    std::string text;
    if (!number_text(field, text)) return false;
    if (text.empty()) {
        out = 0.0f;
        return true;
    }
    if (exact_decimal(text, out)) return true;
    return convert_whole(text, [](const char* t, char** e) { return std::strtof(t, e); }, out);
}

bool parse_logical(std::string_view field, bool& out) {
    std::size_t k = 0;
    while (k < field.size() && (field[k] == ' ' || field[k] == '\t')) ++k;
    if (k < field.size() && field[k] == '.') ++k;
    if (k >= field.size()) {
        out = false;  // an all-blank logical field reads as false
        return true;
    }
    char c = field[k];
    if (c == 'T' || c == 't') {
        out = true;
        return true;
    }
    if (c == 'F' || c == 'f') {
        out = false;
        return true;
    }
    return false;
}

void TextFile::open(const std::string& path) {
    path_ = path;
    line_no_ = 0;
    in_.close();
    in_.clear();
    in_.open(path, std::ios::in | std::ios::binary);
    if (!in_.is_open()) throw IoError(path, "cannot open file for reading");
}

bool TextFile::next(std::string& line) {
    if (!in_.is_open()) return false;
    if (!std::getline(in_, line)) return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    ++line_no_;
    return true;
}

std::string TextFile::line() {
    std::string s;
    if (!next(s)) throw EndOfFile(path_, "end of file after line " + std::to_string(line_no_));
    return s;
}

FieldCursor::FieldCursor(TextFile& f) : line_(f.line()), file_(f.path()), line_no_(f.line_number()) {}

std::string_view FieldCursor::take(int w) {
    std::string_view all(line_);
    std::string_view r;
    if (pos_ < static_cast<int>(all.size())) r = all.substr(static_cast<std::size_t>(pos_), static_cast<std::size_t>(w));
    pos_ += w;
    return r;
}

void FieldCursor::fail(std::string_view text) const {
    throw FieldError(file_, line_no_, column(), std::string(text));
}

template <class T>
T FieldCursor::typed(int w, bool (*parse)(std::string_view, T&)) {
    auto t = take(w);
    T v;
    if (!parse(t, v)) {
        pos_ -= w;
        fail(t);
    }
    return v;
}

int32_t FieldCursor::i(int w) { return typed(w, parse_int); }
float FieldCursor::f(int w) { return typed(w, parse_real); }
double FieldCursor::d(int w) { return typed(w, parse_double); }
bool FieldCursor::l(int w) { return typed(w, parse_logical); }

std::string FieldCursor::a(int w) {
    std::string s(take(w));
    s.resize(static_cast<std::size_t>(w), ' ');
    return s;
}

namespace {
template <class T, class Get>
std::vector<T> read_list(TextFile& f, long n, int per_line, Get get) {
    std::vector<T> out;
    // The count comes from the file: reserve only a modest start, so that a corrupt count
    // ends at the end of the file rather than in one huge allocation.
    out.reserve(static_cast<std::size_t>(std::clamp(n, 0L, 4096L)));
    while (static_cast<long>(out.size()) < n) {
        FieldCursor c(f);
        for (int k = 0; k < per_line && static_cast<long>(out.size()) < n; ++k) out.push_back(get(c));
    }
    return out;
}
}  // namespace

std::vector<float> read_real_list(TextFile& f, long n, int per_line, int w) {
    return read_list<float>(f, n, per_line, [w](FieldCursor& c) { return c.f(w); });
}
std::vector<double> read_double_list(TextFile& f, long n, int per_line, int w) {
    return read_list<double>(f, n, per_line, [w](FieldCursor& c) { return c.d(w); });
}
std::vector<int32_t> read_int_list(TextFile& f, long n, int per_line, int w) {
    return read_list<int32_t>(f, n, per_line, [w](FieldCursor& c) { return c.i(w); });
}

}  // namespace wep
