// Fixed-column field formatting for the text run files.
#include "planbuilder/fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace wep::planbuilder {

std::string int_field(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) throw std::logic_error("integer " + s + " does not fit " + std::to_string(w) + " columns");
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

namespace {
// Drop trailing zeros after a decimal point ("12.500" -> "12.5", "3.000" -> "3.").
std::string trim_zeros(std::string s) {
    const auto e = s.find_first_of("eE");
    std::string exp = e == std::string::npos ? "" : s.substr(e);
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
    }
    return mant + exp;
}
}  // namespace

// The text of at most w characters that reads back closest to v: the fixed-point form
// with as many decimals as fit, or the exponent form with as many mantissa digits as
// fit, whichever is nearer (fixed point on a tie). A decimal point is always written,
// so the reader's "no implied decimals" rule never applies.
std::string real_field(double v, int w) {
    if (!std::isfinite(v)) throw std::logic_error("non-finite value in a real field");
    if (v == 0.0) v = 0.0;  // no "-0."
    std::string fixed, expo;
    for (int dec = w - 1; dec >= 0 && fixed.empty(); --dec) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", dec, v);
        std::string s = buf;
        if (dec == 0) s += '.';
        if (static_cast<int>(s.size()) <= w) fixed = trim_zeros(s);
    }
    for (int dec = w - 1; dec >= 0 && expo.empty(); --dec) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", dec, v);
        std::string s = buf;
        // Shorten the exponent: "E+05" -> "E5", "E-05" -> "E-5".
        const auto e = s.find('E');
        std::string mant = s.substr(0, e);
        const int ex = std::atoi(s.c_str() + e + 1);
        if (mant.find('.') == std::string::npos) mant += '.';
        s = trim_zeros(mant) + "E" + std::to_string(ex);
        if (static_cast<int>(s.size()) <= w) expo = s;
    }
    std::string best = fixed;
    if (best.empty() || (!expo.empty() && std::fabs(std::strtod(expo.c_str(), nullptr) - v) < std::fabs(std::strtod(fixed.c_str(), nullptr) - v)))
        best = expo;
    if (best.empty()) throw std::logic_error("value does not fit a real field");
    return std::string(static_cast<std::size_t>(w) - best.size(), ' ') + best;
}

std::string logical_field(bool b, int w) { return std::string(static_cast<std::size_t>(w) - 1, ' ') + (b ? "T" : "F"); }

std::string text_field(const std::string& s, int w) {
    std::string out = s.substr(0, static_cast<std::size_t>(w));
    out.resize(static_cast<std::size_t>(w), ' ');
    return out;
}

std::string Line::str() const {
    std::string s = s_;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void Lines::reals(const std::vector<double>& v, int per_line, int w) {
    if (v.empty()) {
        add(std::string());
        return;
    }
    Line l;
    int k = 0;
    for (double x : v) {
        l.r(x, w);
        if (++k == per_line) {
            add(l);
            l = Line();
            k = 0;
        }
    }
    if (k > 0) add(l);
}

void Lines::ints(const std::vector<long long>& v, int per_line, int w) {
    if (v.empty()) {
        add(std::string());
        return;
    }
    Line l;
    int k = 0;
    for (long long x : v) {
        l.i(x, w);
        if (++k == per_line) {
            add(l);
            l = Line();
            k = 0;
        }
    }
    if (k > 0) add(l);
}

std::string Lines::text() const {
    std::string s;
    for (const auto& l : lines_) {
        s += l;
        s += '\n';
    }
    return s;
}

}  // namespace wep::planbuilder
