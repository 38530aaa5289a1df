// Fixed-width text helpers. Texts of N-character fields are std::string in
// memory; these cut, pad and compare them the way fixed-width fields behave.
//
//   fit(s, n)            cut to n characters or pad with blanks to n
//   cut(s, n)            at most n characters (no padding)
//   rtrim(s)             without trailing blanks
//   rtrim_blanks(s)      without trailing blanks, trailing NULs kept
//   ltrim(s), trim(s)    without leading / leading and trailing blanks
//   len_trim(s)          length without trailing blanks
//   same_text(a, b)      equal when trailing blanks are ignored
//   upper(s), lower(s)   ASCII case conversion
//   is_blank(s)          only blanks (or empty)
//   blank_controls(s)    control characters replaced by blanks
//   g7_text(v)           a number as the messages show it: up to 7 significant digits (%.7g)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace wep {

inline std::string fit(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, n));
    r.resize(n, ' ');
    return r;
}

inline std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

inline std::size_t len_trim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

inline std::string rtrim(std::string_view s) { return std::string(s.substr(0, len_trim(s))); }

// Only blanks are cut here: a text that ends in NULs keeps them (rtrim cuts both).
inline std::string rtrim_blanks(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

inline std::string ltrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

inline std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

inline bool same_text(std::string_view a, std::string_view b) {
    return a.substr(0, len_trim(a)) == b.substr(0, len_trim(b));
}

inline bool is_blank(std::string_view s) { return len_trim(s) == 0; }

// A name from an input file as it may appear in a host line: control characters
// (below 0x20, and 0x7F) become blanks, so a name cannot forge a protocol line.
inline std::string blank_controls(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

inline std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

inline std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// A number as the messages show it: up to 7 significant digits, the shortest of fixed and
// exponent form (printf's %.7g).
inline std::string g7_text(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", v);
    return b;
}

}  // namespace wep
