// Tests of the Fortran edit-descriptor formatter (core/fortran_format).
// Truth: every expected text in the tables below is what gfortran 12.2 printed for the same
// descriptor and the same binary value (write(*,'(<desc>)') v, or write(*,*) v for "*");
// nothing here was produced by the code under test.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fortran_format.h"

namespace fmt = wep::fmt;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

struct DoubleCase {
    const char* desc;  // edit descriptor, or "*" for list-directed output
    double v;
    const char* expect;
};
struct FloatCase {
    const char* desc;
    float v;
    const char* expect;
};
struct IntCase {
    const char* desc;
    bool kind8;  // an integer(8) item
    long long v;
    const char* expect;
};
struct TextCase {
    const char* desc;
    const char* v;
    const char* expect;
};
struct LogicalCase {
    const char* desc;
    bool v;
    const char* expect;
};
struct RecordCase {
    const char* format;  // format string, or "*" for a list-directed record
    std::vector<fmt::Arg> items;
    const char* expect;  // records joined by '\n'
};

// A descriptor such as "ES10.3E3" split into its letters and numbers (-1: not given).
struct Desc {
    std::string code;
    int w = -1, d = -1, e = -1;
};
Desc parse_desc(const std::string& s) {
    Desc r;
    size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) r.code += s[i++];
    auto num = [&]() {
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        return v;
    };
    if (i < s.size()) r.w = num();
    if (i < s.size() && s[i] == '.') {
        ++i;
        r.d = num();
    }
    if (i < s.size() && s[i] == 'E') {
        ++i;
        r.e = num();
    }
    return r;
}

// The direct edit-descriptor call for a real value of the given precision.
template <class T>
std::string edit_real(const char* desc, T v) {
    if (std::string(desc) == "*") return fmt::list_real(v);
    const Desc p = parse_desc(desc);
    const int e = p.e < 0 ? 0 : p.e;
    if (p.code == "F") return fmt::F(v, p.w, p.d);
    if (p.code == "E") return fmt::E(v, p.w, p.d, e);
    if (p.code == "D") return fmt::D(v, p.w, p.d, e);
    if (p.code == "ES") return fmt::ES(v, p.w, p.d, e);
    if (p.code == "G" && p.w == 0 && p.d < 0) return fmt::G0(v);
    if (p.code == "G") return fmt::G(v, p.w, p.d, e);
    ADD_FAILURE() << "unknown descriptor " << desc;
    return {};
}

// clang-format off
const DoubleCase kDoubleCases[] = {
    {"F5.2", 0.0, " 0.00"},
    {"F5.2", -0.0, "-0.00"},
    {"F5.2", 0.125, " 0.12"},
    {"F5.2", 0.375, " 0.38"},
    {"F5.2", 2.5, " 2.50"},
    {"F5.2", -0.001, "-0.00"},
    {"F5.2", 0.005, " 0.01"},
    {"F5.2", 0.015, " 0.01"},
    {"F5.2", 9.995, " 9.99"},
    {"F5.2", 0.999, " 1.00"},
    {"F5.2", 123.456, "*****"},
    {"F5.2", -12.345, "*****"},
    {"F5.2", 99.995, "*****"},
    {"F5.2", -99.995, "*****"},
    {"F5.2", 1e+22, "*****"},
    {"F5.2", kInf, "  Inf"},
    {"F5.2", -kInf, " -Inf"},
    {"F5.2", kNaN, "  NaN"},
    {"F3.0", 0.0, " 0."},
    {"F3.0", -0.0, "-0."},
    {"F3.0", 0.5, " 0."},
    {"F3.0", 1.5, " 2."},
    {"F3.0", 2.5, " 2."},
    {"F3.0", 3.5, " 4."},
    {"F3.0", -0.5, "-0."},
    {"F3.0", -0.001, "-0."},
    {"F3.0", 0.999, " 1."},
    {"F3.0", 9.5, "10."},
    {"F3.0", 99.5, "***"},
    {"F3.0", 999.0, "***"},
    {"F4.2", -0.001, "-.00"},
    {"F4.2", 0.5, "0.50"},
    {"F4.2", -0.5, "-.50"},
    {"F4.2", -0.0, "-.00"},
    {"F4.2", kInf, " Inf"},
    {"F4.2", -kInf, "-Inf"},
    {"F3.2", 0.5, ".50"},
    {"F3.2", -0.5, "***"},
    {"F3.2", -0.0, "***"},
    {"F3.2", 0.0, ".00"},
    {"F3.2", 0.995, ".99"},
    {"F3.2", kNaN, "NaN"},
    {"F1.0", 0.0, "*"},
    {"F1.0", -0.0, "*"},
    {"F1.0", 0.4, "*"},
    {"F1.0", -0.4, "*"},
    {"F1.0", 2.5, "*"},
    {"F1.0", 10.0, "*"},
    {"F2.0", 0.0, "0."},
    {"F2.0", -0.0, "**"},
    {"F2.0", 0.4, "0."},
    {"F2.0", -0.4, "**"},
    {"F2.0", 2.5, "2."},
    {"F2.0", 10.0, "**"},
    {"F2.1", 0.04, ".0"},
    {"F2.1", 0.06, ".1"},
    {"F8.3", 0.0005, "   0.001"},
    {"F8.3", 0.0015, "   0.002"},
    {"F8.3", 0.0025, "   0.003"},
    {"F8.3", -0.0005, "  -0.001"},
    {"F8.3", 1234.5678, "1234.568"},
    {"F8.3", -999.9995, "********"},
    {"F8.3", 99999.5, "********"},
    {"F8.3", 1e-300, "   0.000"},
    {"F8.3", 5e-324, "   0.000"},
    {"F12.10", 1e-10, "0.0000000001"},
    {"F12.10", 5e-11, "0.0000000001"},
    {"F12.10", 4.9e-11, "0.0000000000"},
    {"F12.10", -0.0, "-.0000000000"},
    {"F12.10", 0.1, "0.1000000000"},
    {"F12.10", -0.001, "-.0010000000"},
    {"F5.1", 0.05, "  0.1"},
    {"F5.1", 0.15, "  0.1"},
    {"F5.1", 0.25, "  0.2"},
    {"F5.1", 0.35, "  0.3"},
    {"F5.1", 0.45, "  0.5"},
    {"F9.2", kInf, " Infinity"},
    {"F9.2", -kInf, "-Infinity"},
    {"F8.2", kInf, "Infinity"},
    {"F8.2", -kInf, "    -Inf"},
    {"F8.2", kNaN, "     NaN"},
    {"F10.2", 1234567.891, "1234567.89"},
    {"F10.2", -0.5, "     -0.50"},
    {"F10.2", 0.0123456789, "      0.01"},
    {"F10.2", 10000000.0, "**********"},
    {"F9.0", 1234567.891, " 1234568."},
    {"F9.0", -0.5, "      -0."},
    {"F9.0", 0.0123456789, "       0."},
    {"F9.0", 10000000.0, "10000000."},
    {"F9.7", 1234567.891, "*********"},
    {"F9.7", -0.5, "-.5000000"},
    {"F9.7", 0.0123456789, "0.0123457"},
    {"F9.7", 10000000.0, "*********"},
    {"F0.2", 0.0, ".00"},
    {"F0.2", -0.0, "-.00"},
    {"F0.2", 0.5, ".50"},
    {"F0.2", -0.5, "-.50"},
    {"F0.2", -0.001, "-.00"},
    {"F0.2", 1.5, "1.50"},
    {"F0.2", 123.456, "123.46"},
    {"F0.2", 1e+22, "10000000000000000000000.00"},
    {"F0.2", kInf, "Inf"},
    {"F0.2", -kInf, "-Inf"},
    {"F0.2", kNaN, "NaN"},
    {"F0.0", 0.0, "0."},
    {"F0.0", -0.0, "-0."},
    {"F0.0", 0.4, "0."},
    {"F0.0", -0.4, "-0."},
    {"F0.0", 0.5, "0."},
    {"F0.0", 2.5, "2."},
    {"F0.0", 1234.5678, "1235."},
    {"F0.3", 123.4567, "123.457"},
    {"F0.3", 0.0005, ".001"},
    {"F0.3", 3.4e+38, "339999999999999996123846586046231871488.000"},
    {"E10.3", 0.0, " 0.000E+00"},
    {"E10.3", -0.0, "-0.000E+00"},
    {"E10.3", 123.456, " 0.123E+03"},
    {"E10.3", -123.456, "-0.123E+03"},
    {"E10.3", 0.125, " 0.125E+00"},
    {"E10.3", 1.5, " 0.150E+01"},
    {"E10.3", 0.00999999, " 0.100E-01"},
    {"E10.3", 9.9995, " 0.100E+02"},
    {"E10.3", 1e+100, " 0.100+101"},
    {"E10.3", 1e-100, " 0.100E-99"},
    {"E10.3", 1e-101, " 0.100-100"},
    {"E10.3", 5e-324, " 0.494-323"},
    {"E10.3", kInf, "  Infinity"},
    {"E9.3", 0.0, "0.000E+00"},
    {"E9.3", -0.0, "-.000E+00"},
    {"E9.3", 123.456, "0.123E+03"},
    {"E9.3", -123.456, "-.123E+03"},
    {"E9.3", 0.125, "0.125E+00"},
    {"E9.3", 1.5, "0.150E+01"},
    {"E9.3", 0.00999999, "0.100E-01"},
    {"E9.3", 9.9995, "0.100E+02"},
    {"E9.3", 1e+100, "0.100+101"},
    {"E9.3", 1e-100, "0.100E-99"},
    {"E9.3", 1e-101, "0.100-100"},
    {"E9.3", 5e-324, "0.494-323"},
    {"E9.3", kInf, " Infinity"},
    {"E8.3", 0.0, ".000E+00"},
    {"E8.3", -0.0, "********"},
    {"E8.3", 123.456, ".123E+03"},
    {"E8.3", -123.456, "********"},
    {"E8.3", 0.125, ".125E+00"},
    {"E8.3", 1.5, ".150E+01"},
    {"E8.3", 0.00999999, ".100E-01"},
    {"E8.3", 9.9995, ".100E+02"},
    {"E8.3", 1e+100, ".100+101"},
    {"E8.3", 1e-100, ".100E-99"},
    {"E8.3", 1e-101, ".100-100"},
    {"E8.3", 5e-324, ".494-323"},
    {"E8.3", kInf, "Infinity"},
    {"E9.4", 10000000.0, ".1000E+08"},
    {"E9.4", -10000000.0, "*********"},
    {"E9.4", 12345678.9, ".1235E+08"},
    {"E9.4", 0.5, ".5000E+00"},
    {"E6.1", 0.5, ".5E+00"},
    {"E6.1", -0.5, "******"},
    {"E6.1", 1.5, ".2E+01"},
    {"E6.1", 2.5, ".2E+01"},
    {"E6.1", 0.0, ".0E+00"},
    {"E12.4E3", 123.456, " 0.1235E+003"},
    {"E12.4E3", 1e-10, " 0.1000E-009"},
    {"E12.4E3", 1000000000.0, " 0.1000E+010"},
    {"E12.4E3", 10000000000.0, " 0.1000E+011"},
    {"E12.4E3", 1e+100, " 0.1000E+101"},
    {"E12.4E3", 0.0, " 0.0000E+000"},
    {"E12.4E3", -0.0, "-0.0000E+000"},
    {"E11.3E1", 123.456, "   0.123E+3"},
    {"E11.3E1", 1e-10, "   0.100E-9"},
    {"E11.3E1", 1000000000.0, "***********"},
    {"E11.3E1", 10000000000.0, "***********"},
    {"E11.3E1", 1e+100, "***********"},
    {"E11.3E1", 0.0, "   0.000E+0"},
    {"E11.3E1", -0.0, "  -0.000E+0"},
    {"ES10.3", 0.0, " 0.000E+00"},
    {"ES10.3", -0.0, "-0.000E+00"},
    {"ES10.3", 123.456, " 1.235E+02"},
    {"ES10.3", -123.456, "-1.235E+02"},
    {"ES10.3", 0.125, " 1.250E-01"},
    {"ES10.3", 9.995, " 9.995E+00"},
    {"ES10.3", 9.9995, " 9.999E+00"},
    {"ES10.3", 999.5, " 9.995E+02"},
    {"ES10.3", 1e-100, " 1.000-100"},
    {"ES10.3", 1e+100, " 1.000+100"},
    {"ES10.3", 5e-324, " 4.941-324"},
    {"ES10.3", kNaN, "       NaN"},
    {"ES9.2", 0.0, " 0.00E+00"},
    {"ES9.2", -0.0, "-0.00E+00"},
    {"ES9.2", 123.456, " 1.23E+02"},
    {"ES9.2", -123.456, "-1.23E+02"},
    {"ES9.2", 0.125, " 1.25E-01"},
    {"ES9.2", 9.995, " 9.99E+00"},
    {"ES9.2", 9.9995, " 1.00E+01"},
    {"ES9.2", 999.5, " 1.00E+03"},
    {"ES9.2", 1e-100, " 1.00-100"},
    {"ES9.2", 1e+100, " 1.00+100"},
    {"ES9.2", 5e-324, " 4.94-324"},
    {"ES9.2", kNaN, "      NaN"},
    {"ES10.0", 0.0, "    0.E+00"},
    {"ES10.0", 123.456, "    1.E+02"},
    {"ES10.0", 1.5, "    2.E+00"},
    {"ES10.0", 2.5, "    2.E+00"},
    {"ES10.0", -0.5, "   -5.E-01"},
    {"ES10.0", 9.6, "    1.E+01"},
    {"ES5.0", 0.0, "*****"},
    {"ES5.0", 123.456, "*****"},
    {"ES5.0", 1.5, "*****"},
    {"ES5.0", 2.5, "*****"},
    {"ES5.0", -0.5, "*****"},
    {"ES5.0", 9.6, "*****"},
    {"ES13.4E3", 123.456, "  1.2346E+002"},
    {"ES13.4E3", 1e-300, "  1.0000E-300"},
    {"D10.3", -123.456, "-0.123D+03"},
    {"D10.3", 0.5, " 0.500D+00"},
    {"D10.3", 10000000000.0, " 0.100D+11"},
    {"E0.3", 0.0, "0.000"},
    {"E0.3", -0.0, "-0.000"},
    {"E0.3", 0.125, "0.125"},
    {"E0.3", 2.5, "0.250E+1"},
    {"E0.3", 123.456, "0.123E+3"},
    {"E0.3", -1e-10, "-0.100E-9"},
    {"E0.3", 1e-300, "0.100E-299"},
    {"E0.3", 0.099951, "0.100"},
    {"E0.3", kInf, "Inf"},
    {"E0.3", -kInf, "-Inf"},
    {"E0.3", kNaN, "NaN"},
    {"ES0.3", 0.0, "0.000"},
    {"ES0.3", -0.0, "-0.000"},
    {"ES0.3", 0.125, "1.250E-1"},
    {"ES0.3", 2.5, "2.500"},
    {"ES0.3", 123.456, "1.235E+2"},
    {"ES0.3", -1e-10, "-1.000E-10"},
    {"ES0.3", 1e-300, "1.000E-300"},
    {"ES0.3", 0.099951, "9.995E-2"},
    {"ES0.3", kInf, "Inf"},
    {"ES0.3", -kInf, "-Inf"},
    {"ES0.3", kNaN, "NaN"},
    {"D0.3", 0.0, "0.000"},
    {"D0.3", -0.0, "-0.000"},
    {"D0.3", 0.125, "0.125"},
    {"D0.3", 2.5, "0.250D+1"},
    {"D0.3", 123.456, "0.123D+3"},
    {"D0.3", -1e-10, "-0.100D-9"},
    {"D0.3", 1e-300, "0.100D-299"},
    {"D0.3", 0.099951, "0.100"},
    {"D0.3", kInf, "Inf"},
    {"D0.3", -kInf, "-Inf"},
    {"D0.3", kNaN, "NaN"},
    {"E0.3E3", 123.456, "0.123E+003"},
    {"E0.3E3", 0.5, "0.500"},
    {"E0.3E3", 10000000000.0, "0.100E+011"},
    {"ES0.3E3", 123.456, "1.235E+002"},
    {"ES0.3E3", 0.5, "5.000E-001"},
    {"ES0.3E3", 10000000000.0, "1.000E+010"},
    {"G10.3", 0.0, "  0.00    "},
    {"G10.3", -0.0, " -0.00    "},
    {"G10.3", 0.125, " 0.125    "},
    {"G10.3", 2.5, "  2.50    "},
    {"G10.3", -0.5, "-0.500    "},
    {"G10.3", 0.05, " 0.500E-01"},
    {"G10.3", 0.09995, " 0.999E-01"},
    {"G10.3", 0.099951, " 0.100    "},
    {"G10.3", 0.0999, " 0.999E-01"},
    {"G10.3", 0.1, " 0.100    "},
    {"G10.3", 9.995, "  9.99    "},
    {"G10.3", 9.9995, "  10.0    "},
    {"G10.3", 99.95, "  100.    "},
    {"G10.3", 123.456, "  123.    "},
    {"G10.3", -123.456, " -123.    "},
    {"G10.3", 999.4, "  999.    "},
    {"G10.3", 999.5, " 0.100E+04"},
    {"G10.3", 999.6, " 0.100E+04"},
    {"G10.3", 1000.0, " 0.100E+04"},
    {"G10.3", 1e-05, " 0.100E-04"},
    {"G10.3", 1e-300, " 0.100-299"},
    {"G10.3", 1e+100, " 0.100+101"},
    {"G10.3", 1e-100, " 0.100E-99"},
    {"G10.3", 5e-324, " 0.494-323"},
    {"G10.3", -1e+22, "-0.100E+23"},
    {"G10.3", kInf, "  Infinity"},
    {"G10.3", -kInf, " -Infinity"},
    {"G10.3", kNaN, "       NaN"},
    {"G9.3", 0.0, " 0.00    "},
    {"G9.3", -0.0, "-0.00    "},
    {"G9.3", 0.125, "0.125    "},
    {"G9.3", -0.5, "-.500    "},
    {"G9.3", 1e-10, "0.100E-09"},
    {"G9.3", -1e+22, "-.100E+23"},
    {"G9.3", 0.099951, "0.100    "},
    {"G11.4", 0.0, "  0.000    "},
    {"G11.4", 0.125, " 0.1250    "},
    {"G11.4", 123.456, "  123.5    "},
    {"G11.4", 999.5, "  999.5    "},
    {"G11.4", 9.9995, "  10.00    "},
    {"G11.4", 99999.5, " 0.1000E+06"},
    {"G11.4", 1e-10, " 0.1000E-09"},
    {"G11.4", 1e+100, " 0.1000+101"},
    {"G12.4E3", 0.0, "  0.000     "},
    {"G12.4E3", 0.125, " 0.1250     "},
    {"G12.4E3", 123.456, "  123.5     "},
    {"G12.4E3", 999.5, "  999.5     "},
    {"G12.4E3", 9.9995, "  10.00     "},
    {"G12.4E3", 99999.5, " 0.1000E+006"},
    {"G12.4E3", 1e-10, " 0.1000E-009"},
    {"G12.4E3", 1e+100, " 0.1000E+101"},
    {"G9.3E1", 0.5, " 0.500   "},
    {"G9.3E1", 1e-10, " 0.100E-9"},
    {"G9.3E1", 99999.5, " 0.100E+6"},
    {"G9.3E1", 1000000000000000.0, "*********"},
    {"G10.1", 0.0, "    0.    "},
    {"G10.1", 0.125, "   0.1    "},
    {"G10.1", 0.5, "   0.5    "},
    {"G10.1", 0.95, "    1.    "},
    {"G10.1", 0.999, "    1.    "},
    {"G10.1", 2.5, "    2.    "},
    {"G10.1", 9.5, "   0.1E+02"},
    {"G10.1", 9.995, "   0.1E+02"},
    {"G10.1", 123.456, "   0.1E+03"},
    {"G10.1", 1e-10, "   0.1E-09"},
    {"G5.3", 0.0, "*****"},
    {"G5.3", 0.5, "*****"},
    {"G5.3", -0.5, "*****"},
    {"G5.3", 1.5, "*****"},
    {"G5.3", 10000000000.0, "*****"},
    {"G5.3", -1e-10, "*****"},
    {"G7.3", 0.0, ".00    "},
    {"G7.3", 0.5, "*******"},
    {"G7.3", -0.5, "*******"},
    {"G7.3", 1.5, "*******"},
    {"G7.3", 10000000000.0, "*******"},
    {"G7.3", -1e-10, "*******"},
    {"G8.3", 0.0, "0.00    "},
    {"G8.3", 0.5, ".500    "},
    {"G8.3", -0.5, "********"},
    {"G8.3", 1.5, "1.50    "},
    {"G8.3", 10000000000.0, ".100E+11"},
    {"G8.3", -1e-10, "********"},
    {"G15.7", 100000000.0, "  0.1000000E+09"},
    {"G15.7", 9999999.4, "   9999999.    "},
    {"G15.7", 9999999.5, "  0.1000000E+08"},
    {"G15.7", 99999.99921875, "   100000.0    "},
    {"G15.7", 12345678.9, "  0.1234568E+08"},
    {"G15.7", 0.1, "  0.1000000    "},
    {"G15.7", 0.09999999999999999, "  0.1000000    "},
    {"G15.7", 0.09999999995, "  0.1000000    "},
    {"G15.7", 0.099999995, "  0.9999999E-01"},
    {"G0.3", 0.0, "0.00"},
    {"G0.3", -0.0, "-0.00"},
    {"G0.3", 0.125, "0.125"},
    {"G0.3", 1.5, "1.50"},
    {"G0.3", -1.5, "-1.50"},
    {"G0.3", 2.5, "2.50"},
    {"G0.3", 999.4, "999."},
    {"G0.3", 999.9, "0.100E+4"},
    {"G0.3", 123456.789, "0.123E+6"},
    {"G0.3", 1e-05, "0.100E-4"},
    {"G0.3", 0.05, "0.500E-1"},
    {"G0.3", 1e-300, "0.100E-299"},
    {"G0.3", 1e+100, "0.100E+101"},
    {"G0.3", kInf, "Inf"},
    {"G0.3", -kInf, "-Inf"},
    {"G0.3", kNaN, "NaN"},
    {"G0.1", 0.0, "0."},
    {"G0.1", -0.0, "-0."},
    {"G0.1", 0.125, "0.1"},
    {"G0.1", 1.5, "2."},
    {"G0.1", -1.5, "-2."},
    {"G0.1", 2.5, "2."},
    {"G0.1", 999.4, "0.1E+4"},
    {"G0.1", 999.9, "0.1E+4"},
    {"G0.1", 123456.789, "0.1E+6"},
    {"G0.1", 1e-05, "0.1E-4"},
    {"G0.1", 0.05, "0.5E-1"},
    {"G0.1", 1e-300, "0.1E-299"},
    {"G0.1", 1e+100, "0.1E+101"},
    {"G0.1", kInf, "Inf"},
    {"G0.1", -kInf, "-Inf"},
    {"G0.1", kNaN, "NaN"},
    {"G0.5", 0.0, "0.0000"},
    {"G0.5", -0.0, "-0.0000"},
    {"G0.5", 0.125, "0.12500"},
    {"G0.5", 1.5, "1.5000"},
    {"G0.5", -1.5, "-1.5000"},
    {"G0.5", 2.5, "2.5000"},
    {"G0.5", 999.4, "999.40"},
    {"G0.5", 999.9, "999.90"},
    {"G0.5", 123456.789, "0.12346E+6"},
    {"G0.5", 1e-05, "0.10000E-4"},
    {"G0.5", 0.05, "0.50000E-1"},
    {"G0.5", 1e-300, "0.10000E-299"},
    {"G0.5", 1e+100, "0.10000E+101"},
    {"G0.5", kInf, "Inf"},
    {"G0.5", -kInf, "-Inf"},
    {"G0.5", kNaN, "NaN"},
    {"G0.3E3", -123.456, "-123."},
    {"G0.3E3", 10000000000.0, "0.100E+011"},
    {"G0.3E3", -1e-10, "-0.100E-009"},
    {"G0", 0.0, "0.0000000000000000"},
    {"G0", -0.0, "-0.0000000000000000"},
    {"G0", 0.1, "0.10000000000000001"},
    {"G0", 0.09999999999999999, "0.99999999999999992E-1"},
    {"G0", 1.0, "1.0000000000000000"},
    {"G0", 0.3333333333333333, "0.33333333333333331"},
    {"G0", -0.6666666666666666, "-0.66666666666666663"},
    {"G0", 1.5, "1.5000000000000000"},
    {"G0", 0.125, "0.12500000000000000"},
    {"G0", 123.456, "123.45600000000000"},
    {"G0", 9.995, "9.9949999999999992"},
    {"G0", 1000000000000000.0, "1000000000000000.0"},
    {"G0", 1e+16, "10000000000000000."},
    {"G0", 9.999999999999998e+16, "99999999999999984."},
    {"G0", 1e+17, "0.10000000000000000E+18"},
    {"G0", 1e-05, "0.10000000000000001E-4"},
    {"G0", 1e-100, "0.10000000000000000E-99"},
    {"G0", 1e+100, "0.10000000000000000E+101"},
    {"G0", 1e+300, "0.10000000000000001E+301"},
    {"G0", 5e-324, "0.49406564584124654E-323"},
    {"G0", kInf, "Inf"},
    {"G0", -kInf, "-Inf"},
    {"G0", kNaN, "NaN"},
    {"*", 0.0, "   0.0000000000000000     "},
    {"*", -0.0, "  -0.0000000000000000     "},
    {"*", 0.1, "  0.10000000000000001     "},
    {"*", 0.09999999999999999, "   9.9999999999999992E-002"},
    {"*", 1.0, "   1.0000000000000000     "},
    {"*", 0.3333333333333333, "  0.33333333333333331     "},
    {"*", 0.6666666666666666, "  0.66666666666666663     "},
    {"*", -0.6666666666666666, " -0.66666666666666663     "},
    {"*", 1.5, "   1.5000000000000000     "},
    {"*", -1.5, "  -1.5000000000000000     "},
    {"*", 123.456, "   123.45600000000000     "},
    {"*", -123.456, "  -123.45600000000000     "},
    {"*", 3.141592653589793, "   3.1415926535897931     "},
    {"*", 1000000000000000.0, "   1000000000000000.0     "},
    {"*", 1e+16, "   10000000000000000.     "},
    {"*", 9.999999999999998e+16, "   99999999999999984.     "},
    {"*", 1e+17, "   1.0000000000000000E+017"},
    {"*", 1e-05, "   1.0000000000000001E-005"},
    {"*", 1e-100, "   1.0000000000000000E-100"},
    {"*", 1e+100, "   1.0000000000000000E+100"},
    {"*", 1e+300, "   1.0000000000000001E+300"},
    {"*", -1e+300, "  -1.0000000000000001E+300"},
    {"*", 5e-324, "   4.9406564584124654E-324"},
    {"*", 2.2250738585072014e-308, "   2.2250738585072014E-308"},
    {"*", 1.7976931348623157e+308, "   1.7976931348623157E+308"},
    {"*", kInf, "                  Infinity"},
    {"*", -kInf, "                 -Infinity"},
    {"*", kNaN, "                       NaN"},
    {"G10.1", 0.949999988079071, "   0.9    "},
    {"G10.1", 0.0949999988079071, "   0.9E-01"},
};

const FloatCase kFloatCases[] = {
    {"*", 0.0f, "   0.00000000    "},
    {"*", -0.0f, "  -0.00000000    "},
    {"*", 0.1f, "  0.100000001    "},
    {"*", 0.099999994f, "   9.99999940E-02"},
    {"*", 1.0f, "   1.00000000    "},
    {"*", 1.5f, "   1.50000000    "},
    {"*", 0.5f, "  0.500000000    "},
    {"*", 0.6666667f, "  0.666666687    "},
    {"*", -0.6666667f, " -0.666666687    "},
    {"*", 0.3f, "  0.300000012    "},
    {"*", 123.456f, "   123.456001    "},
    {"*", -123.456f, "  -123.456001    "},
    {"*", 65536.5f, "   65536.5000    "},
    {"*", 99999.99f, "   99999.9922    "},
    {"*", 1e+07f, "   10000000.0    "},
    {"*", 12345679.0f, "   12345679.0    "},
    {"*", 1e+08f, "   100000000.    "},
    {"*", 9.9999994e+08f, "   999999936.    "},
    {"*", 1e+09f, "   1.00000000E+09"},
    {"*", -1e-05f, "  -9.99999975E-06"},
    {"*", 3.4e+38f, "   3.39999995E+38"},
    {"*", 1.1754944e-38f, "   1.17549435E-38"},
    {"*", 1e-45f, "   1.40129846E-45"},
    {"*", kInff, "         Infinity"},
    {"*", -kInff, "        -Infinity"},
    {"*", kNaNf, "              NaN"},
    {"G0", 0.0f, "0.00000000"},
    {"G0", -0.0f, "-0.00000000"},
    {"G0", 0.1f, "0.100000001"},
    {"G0", 0.099999994f, "0.999999940E-1"},
    {"G0", 1.0f, "1.00000000"},
    {"G0", 1.5f, "1.50000000"},
    {"G0", 0.5f, "0.500000000"},
    {"G0", 0.6666667f, "0.666666687"},
    {"G0", -0.6666667f, "-0.666666687"},
    {"G0", 0.3f, "0.300000012"},
    {"G0", 123.456f, "123.456001"},
    {"G0", -123.456f, "-123.456001"},
    {"G0", 65536.5f, "65536.5000"},
    {"G0", 99999.99f, "99999.9922"},
    {"G0", 1e+07f, "10000000.0"},
    {"G0", 12345679.0f, "12345679.0"},
    {"G0", 1e+08f, "100000000."},
    {"G0", 9.9999994e+08f, "999999936."},
    {"G0", 1e+09f, "0.100000000E+10"},
    {"G0", -1e-05f, "-0.999999975E-5"},
    {"G0", 3.4e+38f, "0.339999995E+39"},
    {"G0", 1.1754944e-38f, "0.117549435E-37"},
    {"G0", 1e-45f, "0.140129846E-44"},
    {"G0", kInff, "Inf"},
    {"G0", -kInff, "-Inf"},
    {"G0", kNaNf, "NaN"},
    {"G10.1", 0.95f, "    1.    "},
    {"G10.1", 0.095f, "   0.1    "},
    {"G10.1", 9.5f, "   0.1E+02"},
    {"G10.1", 0.15f, "   0.2    "},
    {"G10.1", 0.25f, "   0.2    "},
    {"F12.10", 0.1f, "0.1000000015"},
    {"F12.10", 0.3f, "0.3000000119"},
    {"F12.10", 0.6666667f, "0.6666666865"},
    {"F12.10", 123.456f, "************"},
    {"F12.10", -1e-05f, "-.0000100000"},
    {"F12.10", 65536.5f, "************"},
    {"F12.10", 12345679.0f, "************"},
    {"F12.10", 3.4e+38f, "************"},
    {"F10.4", 0.1f, "    0.1000"},
    {"F10.4", 0.3f, "    0.3000"},
    {"F10.4", 0.6666667f, "    0.6667"},
    {"F10.4", 123.456f, "  123.4560"},
    {"F10.4", -1e-05f, "   -0.0000"},
    {"F10.4", 65536.5f, "65536.5000"},
    {"F10.4", 12345679.0f, "**********"},
    {"F10.4", 3.4e+38f, "**********"},
    {"E14.6", 0.1f, "  0.100000E+00"},
    {"E14.6", 0.3f, "  0.300000E+00"},
    {"E14.6", 0.6666667f, "  0.666667E+00"},
    {"E14.6", 123.456f, "  0.123456E+03"},
    {"E14.6", -1e-05f, " -0.100000E-04"},
    {"E14.6", 65536.5f, "  0.655365E+05"},
    {"E14.6", 12345679.0f, "  0.123457E+08"},
    {"E14.6", 3.4e+38f, "  0.340000E+39"},
    {"G15.7", 0.1f, "  0.1000000    "},
    {"G15.7", 0.3f, "  0.3000000    "},
    {"G15.7", 0.6666667f, "  0.6666667    "},
    {"G15.7", 123.456f, "   123.4560    "},
    {"G15.7", -1e-05f, " -0.1000000E-04"},
    {"G15.7", 65536.5f, "   65536.50    "},
    {"G15.7", 12345679.0f, "  0.1234568E+08"},
    {"G15.7", 3.4e+38f, "  0.3400000E+39"},
    {"G0.3", 0.1f, "0.100"},
    {"G0.3", 0.3f, "0.300"},
    {"G0.3", 0.6666667f, "0.667"},
    {"G0.3", 123.456f, "123."},
    {"G0.3", -1e-05f, "-0.100E-4"},
    {"G0.3", 65536.5f, "0.655E+5"},
    {"G0.3", 12345679.0f, "0.123E+8"},
    {"G0.3", 3.4e+38f, "0.340E+39"},
};

const IntCase kIntCases[] = {
    {"I5", false, 0, "    0"},
    {"I5", false, 7, "    7"},
    {"I5", false, -7, "   -7"},
    {"I5", false, 12345, "12345"},
    {"I5", false, -12345, "*****"},
    {"I5", false, 2147483647, "*****"},
    {"I5", false, INT32_MIN, "*****"},
    {"I1", false, 0, "0"},
    {"I1", false, 7, "7"},
    {"I1", false, -7, "*"},
    {"I1", false, 12345, "*"},
    {"I1", false, -12345, "*"},
    {"I1", false, 2147483647, "*"},
    {"I1", false, INT32_MIN, "*"},
    {"I2", false, 0, " 0"},
    {"I2", false, 7, " 7"},
    {"I2", false, -7, "-7"},
    {"I2", false, 12345, "**"},
    {"I2", false, -12345, "**"},
    {"I2", false, 2147483647, "**"},
    {"I2", false, INT32_MIN, "**"},
    {"I0", false, 0, "0"},
    {"I0", false, 7, "7"},
    {"I0", false, -7, "-7"},
    {"I0", false, 12345, "12345"},
    {"I0", false, -12345, "-12345"},
    {"I0", false, 2147483647, "2147483647"},
    {"I0", false, INT32_MIN, "-2147483648"},
    {"I12", false, 0, "           0"},
    {"I12", false, 7, "           7"},
    {"I12", false, -7, "          -7"},
    {"I12", false, 12345, "       12345"},
    {"I12", false, -12345, "      -12345"},
    {"I12", false, 2147483647, "  2147483647"},
    {"I12", false, INT32_MIN, " -2147483648"},
    {"I5.3", false, 0, "  000"},
    {"I5.3", false, 7, "  007"},
    {"I5.3", false, -7, " -007"},
    {"I5.3", false, 12345, "12345"},
    {"I5.3", false, -12345, "*****"},
    {"I5.3", false, 2147483647, "*****"},
    {"I5.3", false, INT32_MIN, "*****"},
    {"I3.3", false, 0, "000"},
    {"I3.3", false, 7, "007"},
    {"I3.3", false, -7, "***"},
    {"I3.3", false, 12345, "***"},
    {"I3.3", false, -12345, "***"},
    {"I3.3", false, 2147483647, "***"},
    {"I3.3", false, INT32_MIN, "***"},
    {"I0.3", false, 0, "000"},
    {"I0.3", false, 7, "007"},
    {"I0.3", false, -7, "-007"},
    {"I0.3", false, 12345, "12345"},
    {"I0.3", false, -12345, "-12345"},
    {"I0.3", false, 2147483647, "2147483647"},
    {"I0.3", false, INT32_MIN, "-2147483648"},
    {"I5.0", false, 0, "     "},
    {"I5.0", false, 7, "    7"},
    {"I5.0", false, -7, "   -7"},
    {"I5.0", false, 12345, "12345"},
    {"I5.0", false, -12345, "*****"},
    {"I5.0", false, 2147483647, "*****"},
    {"I5.0", false, INT32_MIN, "*****"},
    {"I0.0", false, 0, " "},
    {"I0.0", false, 7, "7"},
    {"I0.0", false, -7, "-7"},
    {"I0.0", false, 12345, "12345"},
    {"I0.0", false, -12345, "-12345"},
    {"I0.0", false, 2147483647, "2147483647"},
    {"I0.0", false, INT32_MIN, "-2147483648"},
    {"G8.2", false, 0, "       0"},
    {"G8.2", false, 7, "       7"},
    {"G8.2", false, -7, "      -7"},
    {"G8.2", false, 12345, "   12345"},
    {"G8.2", false, -12345, "  -12345"},
    {"G8.2", false, 2147483647, "********"},
    {"G8.2", false, INT32_MIN, "********"},
    {"G0", false, 0, "0"},
    {"G0", false, 7, "7"},
    {"G0", false, -7, "-7"},
    {"G0", false, 12345, "12345"},
    {"G0", false, -12345, "-12345"},
    {"G0", false, 2147483647, "2147483647"},
    {"G0", false, INT32_MIN, "-2147483648"},
    {"*", false, 0, "           0"},
    {"*", false, 7, "           7"},
    {"*", false, -7, "          -7"},
    {"*", false, 12345, "       12345"},
    {"*", false, -12345, "      -12345"},
    {"*", false, 2147483647, "  2147483647"},
    {"*", false, INT32_MIN, " -2147483648"},
    {"*", true, 0LL, "                    0"},
    {"*", true, 5LL, "                    5"},
    {"*", true, -5LL, "                   -5"},
    {"*", true, 9223372036854775807LL, "  9223372036854775807"},
    {"*", true, -9223372036854775807LL, " -9223372036854775807"},
};

const TextCase kTextCases[] = {
    {"A", "abc", "abc"},
    {"A", "", ""},
    {"A", "ab cd ", "ab cd "},
    {"A1", "abc", "a"},
    {"A1", "", " "},
    {"A1", "ab cd ", "a"},
    {"A3", "abc", "abc"},
    {"A3", "", "   "},
    {"A3", "ab cd ", "ab "},
    {"A6", "abc", "   abc"},
    {"A6", "", "      "},
    {"A6", "ab cd ", "ab cd "},
    {"G0", "abc", "abc"},
    {"G0", "", ""},
    {"G0", "ab cd ", "ab cd "},
    {"G5.1", "abc", "  abc"},
    {"G5.1", "", "     "},
    {"G5.1", "ab cd ", "ab cd"},
    {"*", "abc", " abc"},
    {"*", "", " "},
    {"*", "ab cd ", " ab cd "},
};

const LogicalCase kLogicalCases[] = {
    {"L1", true, "T"},
    {"L1", false, "F"},
    {"L3", true, "  T"},
    {"L3", false, "  F"},
    {"G0", true, "T"},
    {"G0", false, "F"},
    {"G4.1", true, "   T"},
    {"G4.1", false, "   F"},
    {"*", true, " T"},
    {"*", false, " F"},
};

const RecordCase kRecordCases[] = {
    {"*", {fmt::Arg(1), fmt::Arg(2.5f), fmt::Arg("abc"), fmt::Arg("def"), fmt::Arg(3), fmt::Arg(true), fmt::Arg("x"), fmt::Arg(1.5), fmt::Arg("y"), fmt::Arg(false)},
     "           1   2.50000000     abcdef           3 T x   1.5000000000000000      y F"},
    {"*", {fmt::Arg("a"), fmt::Arg(true), fmt::Arg("b")},
     " a T b"},
    {"*", {},
     ""},
    {"*", {fmt::Arg("Flow"), fmt::Arg(1234.5f), fmt::Arg(" cfs at "), fmt::Arg(12)},
     " Flow   1234.50000      cfs at           12"},
    {"*", {fmt::Arg(0.001f), fmt::Arg(0.001), fmt::Arg(fmt::Int8{7LL}), fmt::Arg(-1000000000)},
     "   1.00000005E-03   1.0000000000000000E-003                    7 -1000000000"},
    {"(1X,A,I5,F10.3)", {fmt::Arg("q"), fmt::Arg(12), fmt::Arg(3.14159f)},
     " q   12     3.142"},
    {"(3F8.2)", {fmt::Arg(1.0f), fmt::Arg(2.0f), fmt::Arg(3.0f), fmt::Arg(4.0f)},
     "    1.00    2.00    3.00\n    4.00"},
    {"(2(I3,1X))", {fmt::Arg(1), fmt::Arg(2), fmt::Arg(3), fmt::Arg(4), fmt::Arg(5)},
     "  1   2\n  3   4\n  5"},
    {"(A,2(I3,1X))", {fmt::Arg("x"), fmt::Arg(1), fmt::Arg(2), fmt::Arg(3), fmt::Arg(4), fmt::Arg(5)},
     "x  1   2\n  3   4\n  5"},
    {"(A,2(I3,1X),A)", {fmt::Arg("x"), fmt::Arg(1), fmt::Arg(2), fmt::Arg("y"), fmt::Arg(3), fmt::Arg(4)},
     "x  1   2 y\n  3   4"},
    {"(A,2(I3,1X),2(F5.1))", {fmt::Arg("x"), fmt::Arg(1), fmt::Arg(2), fmt::Arg(3.0f), fmt::Arg(4.0f), fmt::Arg(5.0f), fmt::Arg(6.0f)},
     "x  1   2   3.0  4.0\n  5.0  6.0"},
    {"(2(2(I2),'|'))", {fmt::Arg(1), fmt::Arg(2), fmt::Arg(3), fmt::Arg(4), fmt::Arg(5), fmt::Arg(6)},
     " 1 2| 3 4|\n 5 6|"},
    {"(I2,2(I2,3(I1)))", {fmt::Arg(1), fmt::Arg(2), fmt::Arg(3), fmt::Arg(4), fmt::Arg(5), fmt::Arg(6), fmt::Arg(7), fmt::Arg(8), fmt::Arg(9), fmt::Arg(0), fmt::Arg(1), fmt::Arg(2), fmt::Arg(3), fmt::Arg(4), fmt::Arg(5), fmt::Arg(6), fmt::Arg(7), fmt::Arg(8)},
     " 1 2345 6789\n 0123 4567\n 8"},
    {"(I3,' a',I3,' b')", {fmt::Arg(12)},
     " 12 a"},
    {"(I3,:,' x')", {fmt::Arg(1)},
     "  1"},
    {"(I3,:,' x')", {fmt::Arg(1), fmt::Arg(2)},
     "  1 x\n  2"},
    {"(3(I2,:,','))", {fmt::Arg(1), fmt::Arg(2), fmt::Arg(3)},
     " 1, 2, 3"},
    {"(3(I2,','))", {fmt::Arg(1), fmt::Arg(2)},
     " 1, 2,"},
    {"('hdr',/,(3I3))", {fmt::Arg(1), fmt::Arg(2), fmt::Arg(3), fmt::Arg(4), fmt::Arg(5), fmt::Arg(6), fmt::Arg(7)},
     "hdr\n  1  2  3\n  4  5  6\n  7"},
    {"(A)", {},
     ""},
    {"(\"text\")", {},
     "text"},
    {"(1X,A)", {},
     ""},
    {"(2X,'a')", {},
     "  a"},
    {"(A,5X)", {fmt::Arg("ab")},
     "ab"},
    {"(A,5X,A)", {fmt::Arg("ab"), fmt::Arg("c")},
     "ab     c"},
    {"(A,T10)", {fmt::Arg("ab")},
     "ab"},
    {"(A,T10,A,T2,A)", {fmt::Arg("abcdef"), fmt::Arg("x"), fmt::Arg("Z")},
     "aZcdef   x"},
    {"(A,TL3,A)", {fmt::Arg("abcdef"), fmt::Arg("ZZ")},
     "abcZZf"},
    {"(A,TL10,A)", {fmt::Arg("abc"), fmt::Arg("Z")},
     "Zbc"},
    {"(A,TR3,A)", {fmt::Arg("abcdef"), fmt::Arg("ZZ")},
     "abcdef   ZZ"},
    {"(A,TR2,A)", {fmt::Arg("abc"), fmt::Arg("")},
     "abc  "},
    {"(A,T10,A)", {fmt::Arg("abc"), fmt::Arg("")},
     "abc      "},
    {"(T5,A,T1,A)", {fmt::Arg("x"), fmt::Arg("y")},
     "y   x"},
    {"(/,/,T20,A,/)", {fmt::Arg("Storage Areas")},
     "\n\n                   Storage Areas\n"},
    {"(A,//)", {fmt::Arg("abc")},
     "abc\n\n"},
    {"(/)", {},
     "\n"},
    {"(A,2X/A)", {fmt::Arg("a"), fmt::Arg("b")},
     "a\nb"},
    {"(A,/,I2)", {fmt::Arg("a"), fmt::Arg(1), fmt::Arg("b"), fmt::Arg(2)},
     "a\n 1\nb\n 2"},
    {"(\"ab\"\"c\",'d''e')", {},
     "ab\"cd'e"},
    {"( 1x , a , i 5 , f 8 . 2 )", {fmt::Arg("q"), fmt::Arg(12), fmt::Arg(3.5f)},
     " q   12    3.50"},
    {"(a,i5,f8.2,e10.3,es10.3,g10.3)", {fmt::Arg("q"), fmt::Arg(12), fmt::Arg(3.5), fmt::Arg(3.5), fmt::Arg(3.5), fmt::Arg(3.5)},
     "q   12    3.50 0.350E+01 3.500E+00  3.50    "},
    {"(3(A16,F8.2,3X,F8.2,4X))", {fmt::Arg("SA 1"), fmt::Arg(101.25f), fmt::Arg(-12.5f), fmt::Arg("SA two"), fmt::Arg(99.5f), fmt::Arg(12345.678f), fmt::Arg("SA 3"), fmt::Arg(0.0f), fmt::Arg(-0.001f), fmt::Arg("SA 4"), fmt::Arg(1.0f), fmt::Arg(2.0f)},
     "            SA 1  101.25     -12.50              SA two   99.50   12345.68                SA 3    0.00      -0.00\n            SA 4    1.00       2.00"},
    {"(A8,F12.3)", {fmt::Arg("123.45*"), fmt::Arg(1234567.5f)},
     " 123.45* 1234567.500"},
    {"(10F8.0)", {fmt::Arg(0.0f), fmt::Arg(1.5f), fmt::Arg(3.0f), fmt::Arg(4.5f), fmt::Arg(6.0f), fmt::Arg(7.5f), fmt::Arg(9.0f), fmt::Arg(10.5f), fmt::Arg(12.0f), fmt::Arg(13.5f), fmt::Arg(15.0f), fmt::Arg(16.5f)},
     "      0.      2.      3.      4.      6.      8.      9.     10.     12.     14.\n     15.     16."},
    {"(2I8,L4,L2)", {fmt::Arg(1), fmt::Arg(-22), fmt::Arg(true), fmt::Arg(false)},
     "       1     -22   T F"},
    {"(G0,1X,G0,1X,G0,1X,G0)", {fmt::Arg(42), fmt::Arg(1.5f), fmt::Arg(0.25), fmt::Arg("txt")},
     "42 1.50000000 0.25000000000000000 txt"},
    {"(G0,1X,G0)", {fmt::Arg(true), fmt::Arg(1e-05)},
     "T 0.10000000000000001E-4"},
    {"(F6.3,1X,G0)", {fmt::Arg(0.5f), fmt::Arg(12.25f)},
     " 0.500 12.2500000"},
    {"(E9.4,1X,E9.4)", {fmt::Arg(1e+07f), fmt::Arg(-1e+07f)},
     ".1000E+08 *********"},
    {"(8HHOLLER X,I2)", {fmt::Arg(5)},
     "HOLLER X 5"},
    {"(1X,I12,2X,A)", {fmt::Arg(2000000000), fmt::Arg("cells")},
     "   2000000000  cells"},
};
// clang-format on

// The same value written by the format interpreter as "(<desc>)", or as a list-directed record.
template <class T>
std::string through_format(const char* desc, T v) {
    if (std::string(desc) == "*") return fmt::list(v);
    return fmt::format(std::string("(") + desc + ")", v);
}

}  // namespace

// Real edit descriptors (F, E, D, ES, G, G0, list-directed) of double values; truth: gfortran.
TEST(FortranFormat, DoubleValuesMatchGfortran) {
    for (const auto& c : kDoubleCases) {
        SCOPED_TRACE(std::string(c.desc) + " of " + std::to_string(c.v));
        EXPECT_EQ(edit_real(c.desc, c.v), c.expect);
        EXPECT_EQ(through_format(c.desc, c.v), c.expect);
    }
}

// Float items are written from their exact value, and G0 / list output use REAL's 9 digits; truth: gfortran.
TEST(FortranFormat, FloatValuesMatchGfortran) {
    for (const auto& c : kFloatCases) {
        SCOPED_TRACE(std::string(c.desc) + " of " + std::to_string(c.v));
        EXPECT_EQ(edit_real(c.desc, c.v), c.expect);
        EXPECT_EQ(through_format(c.desc, c.v), c.expect);
    }
}

// Iw, Iw.m, I0, G editing of integers and list-directed integers; truth: gfortran.
TEST(FortranFormat, IntegersMatchGfortran) {
    for (const auto& c : kIntCases) {
        SCOPED_TRACE(std::string(c.desc) + " of " + std::to_string(c.v));
        const std::string desc = c.desc;
        if (desc == "*") {
            EXPECT_EQ(c.kind8 ? fmt::list_int8(c.v) : fmt::list_int(static_cast<long>(c.v)), c.expect);
            EXPECT_EQ(c.kind8 ? fmt::list(fmt::Int8{c.v}) : fmt::list(static_cast<int32_t>(c.v)), c.expect);
            continue;
        }
        const Desc p = parse_desc(desc);
        const long v = static_cast<long>(c.v);
        if (p.code == "I") {
            EXPECT_EQ(p.d < 0 ? fmt::I(v, p.w) : fmt::I(v, p.w, p.d), c.expect);
        }
        if (p.code == "G") {
            EXPECT_EQ(p.w == 0 ? fmt::G0(v) : fmt::I(v, p.w), c.expect);
        }
        EXPECT_EQ(fmt::format("(" + desc + ")", static_cast<int32_t>(c.v)), c.expect);
    }
}

// A, Aw (padding on the left, truncation keeping the leftmost characters), G of texts; truth: gfortran.
TEST(FortranFormat, TextsMatchGfortran) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(std::string(c.desc) + " of '" + c.v + "'");
        const std::string desc = c.desc;
        const Desc p = parse_desc(desc);
        if (desc == "*") {
            EXPECT_EQ(fmt::list_text(c.v), c.expect);
            EXPECT_EQ(fmt::list(c.v), c.expect);
            continue;
        }
        if (p.code == "A") {
            EXPECT_EQ(p.w < 0 ? fmt::A(c.v) : fmt::A(c.v, p.w), c.expect);
        }
        if (p.code == "G") {
            EXPECT_EQ(p.w == 0 ? fmt::G0(c.v) : fmt::A(c.v, p.w), c.expect);
        }
        EXPECT_EQ(fmt::format("(" + desc + ")", c.v), c.expect);
    }
}

// Lw, G of logicals and list-directed logicals; truth: gfortran.
TEST(FortranFormat, LogicalsMatchGfortran) {
    for (const auto& c : kLogicalCases) {
        SCOPED_TRACE(std::string(c.desc) + (c.v ? " of T" : " of F"));
        const std::string desc = c.desc;
        const Desc p = parse_desc(desc);
        if (desc == "*") {
            EXPECT_EQ(fmt::list_logical(c.v), c.expect);
            EXPECT_EQ(fmt::list(c.v), c.expect);
            continue;
        }
        if (p.code == "L") {
            EXPECT_EQ(fmt::L(c.v, p.w), c.expect);
        }
        if (p.code == "G") {
            EXPECT_EQ(p.w == 0 ? fmt::G0(c.v) : fmt::L(c.v, p.w), c.expect);
        }
        EXPECT_EQ(fmt::format("(" + desc + ")", c.v), c.expect);
    }
}

// Whole records: separators of list-directed records, repeat counts, groups, literals, X/T/TL/TR,
// '/', ':', termination when the items run out and format reversion; truth: gfortran.
TEST(FortranFormat, RecordsMatchGfortran) {
    for (const auto& c : kRecordCases) {
        SCOPED_TRACE(c.format);
        if (std::string(c.format) == "*") {
            fmt::ListRecord r;
            for (const auto& a : c.items) r.add(a);
            EXPECT_EQ(r.str(), c.expect);
        } else {
            EXPECT_EQ(fmt::format_args(c.format, c.items), c.expect);
            EXPECT_EQ(fmt::Format(c.format).write(c.items), c.expect);
        }
    }
}

// The variadic forms take the C++ types the engine passes; integers of every width are default
// INTEGER in list output unless they need 8 bytes; truth: gfortran widths (I11, I20).
TEST(FortranFormat, VariadicArgumentTypes) {
    const std::string s = "abc";
    EXPECT_EQ(fmt::format("(A,1X,A,1X,A,I3,I3,I3,F5.1,F5.1,L2)", s, "de", std::string_view("f"), 1, 2L,
                          static_cast<size_t>(3), 1.25f, 1.25, true),
              "abc de f  1  2  3  1.2  1.2 T");
    EXPECT_EQ(fmt::format("(A,A)", 'x', "y"), "xy");
    EXPECT_EQ(fmt::list(5L, static_cast<int64_t>(6)), "           5           6");
    EXPECT_EQ(fmt::list(3000000000L), "           3000000000");
    EXPECT_EQ(fmt::list(fmt::Int8{5}), "                    5");
    EXPECT_EQ(fmt::list('a', "b", 1), " ab           1");
    EXPECT_EQ(fmt::list(), "");
    EXPECT_EQ(fmt::format("('no items')"), "no items");
}

// A parsed Format is reusable and gives the same text as the one-shot interpreter; hand-checked.
TEST(FortranFormat, ParsedFormatReuse) {
    const fmt::Format row("(A16,F8.2,3X,F8.2)");
    EXPECT_EQ(row("Reach 1", 101.25f, -2.5f), "         Reach 1  101.25      -2.50");
    EXPECT_EQ(row("Reach 2", 999999.5f, 0.0f), "         Reach 2********       0.00");
    std::vector<fmt::Arg> values;
    const float ys[] = {1.0f, 2.5f, -3.25f};
    for (float y : ys) values.emplace_back(y);
    EXPECT_EQ(fmt::Format("(10F8.2)").write(values), "    1.00    2.50   -3.25");
}

// X(n) is n blanks; I(v, w) is Iw.1; A(s, w) keeps the leftmost w characters; hand-checked
// against the Fortran standard's definitions of nX, Iw and Aw.
TEST(FortranFormat, SmallDescriptors) {
    EXPECT_EQ(fmt::X(0), "");
    EXPECT_EQ(fmt::X(3), "   ");
    EXPECT_EQ(fmt::I(0, 3), "  0");
    EXPECT_EQ(fmt::I(LONG_MIN, 0), "-9223372036854775808");
    EXPECT_EQ(fmt::A("abcdef", 4), "abcd");
    EXPECT_EQ(fmt::A("ab", 4), "  ab");
    EXPECT_EQ(fmt::A("ab", 0), "");
}

// Misuse is reported, not guessed around: bad format strings, items of the wrong type for their
// descriptor, and a format without data descriptors for the items.
TEST(FortranFormat, MisuseThrows) {
    const char* bad_formats[] = {"I5", "(I5", "(F8)", "(E10)", "('abc)", "(Q5)", "(1PE12.4)", "(EN10.3)",
                                 "(SP,I3)", "(I5) x", "(T0,A)", "(0I3)", "(A,$)"};
    for (const char* f : bad_formats) {
        SCOPED_TRACE(f);
        EXPECT_THROW(fmt::format(f, 1), std::invalid_argument);
    }
    EXPECT_THROW(fmt::format("(I5)", 1.5), std::invalid_argument);
    EXPECT_THROW(fmt::format("(F8.2)", 1), std::invalid_argument);
    EXPECT_THROW(fmt::format("(A)", 1), std::invalid_argument);
    EXPECT_THROW(fmt::format("(L2)", 1), std::invalid_argument);
    EXPECT_THROW(fmt::format("(G10)", 1.5), std::invalid_argument);
    EXPECT_THROW(fmt::format("('x')", 1), std::invalid_argument);
    EXPECT_THROW(fmt::E(1.0, 10, 0), std::invalid_argument);
    EXPECT_THROW(fmt::G(1.0, 10, 0), std::invalid_argument);
    EXPECT_THROW(fmt::F(1.0, -1, 2), std::invalid_argument);
}
