// Text pieces of the lateral-structure start-up messages: lines sent to the host through the
// message buffer, trimming and padding, and fixed-width number fields (asterisks when a value
// does not fit its width).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "services/mod_writ.h"

namespace wep::lw_text {

// The lines into the message buffer and sent as one group.
inline void send(const std::vector<std::string>& lines) { mod_writ::send_block(lines); }

inline std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline std::string trim_right(const std::string& s) { return rtrim_blanks(s); }

inline std::string padded(const std::string& s, std::size_t w) {
    std::string r = s.substr(0, std::min(s.size(), w));
    r.resize(w, ' ');
    return r;
}

// Fixed-point field of width w with d decimals, right-aligned.
inline std::string fixed_field(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
    const std::string s(buf);
    return static_cast<int>(s.size()) > w || !std::isfinite(v) ? std::string(static_cast<std::size_t>(w), '*') : s;
}

// Integer field of width w, right-aligned.
inline std::string int_field(long v, int w) {
    const std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

}  // namespace wep::lw_text
