// Field-by-field coding of record images over a byte buffer, one direction per type, for
// the records whose image lists every field in order through one field list used by both
// directions (io.f(field) for each field).
//
//   image_enc      writes each field at p and moves p past it
//   image_dec      reads each field from p and moves p past it
//   image_enc_at   f(offset, field) writes one field at p + offset, for field lists that
//   image_dec_at   carry their own offsets; f(offset, field) reads it
//
// Reals and integers take 4 bytes, logicals a 4-byte word (true all bits set, read back by
// the lowest bit), doubles 8 bytes; a fixed array takes its elements in column order;
// text(s, n) takes n characters (blank-padded when written); pad(n) skips n bytes
// (zeros when written).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/binary_stream.h"
#include "core/fixed_array.h"

namespace wep {

struct image_enc {
    uint8_t* p;
    void f(float v) { encode_r4(p, v), p += 4; }
    void f(int32_t v) { encode_i4(p, v), p += 4; }
    void f(bool v) { encode_l4(p, v), p += 4; }
    void f(double v) { encode_r8(p, v), p += 8; }
    void text(std::string_view s, int n) { encode_text(p, s, static_cast<std::size_t>(n)), p += n; }
    void pad(int n) { std::fill(p, p + n, uint8_t{0}), p += n; }
    template <class T, int N>
    void f(const Fixed1<T, N>& a) {
        for (int k = 1; k <= N; ++k) f(a(k));
    }
    template <class T, int N1, int N2>
    void f(const Fixed2<T, N1, N2>& a) {
        for (int j = 1; j <= N2; ++j)
            for (int i = 1; i <= N1; ++i) f(a(i, j));
    }
};

struct image_dec {
    const uint8_t* p;
    void f(float& v) { v = decode_r4(p), p += 4; }
    void f(int32_t& v) { v = decode_i4(p), p += 4; }
    void f(bool& v) { v = decode_l4(p), p += 4; }
    void f(double& v) { v = decode_r8(p), p += 8; }
    void text(std::string& s, int n) { s = decode_text(p, static_cast<std::size_t>(n)), p += n; }
    void pad(int n) { p += n; }
    template <class T, int N>
    void f(Fixed1<T, N>& a) {
        for (int k = 1; k <= N; ++k) f(a(k));
    }
    template <class T, int N1, int N2>
    void f(Fixed2<T, N1, N2>& a) {
        for (int j = 1; j <= N2; ++j)
            for (int i = 1; i <= N1; ++i) f(a(i, j));
    }
};

// The same word formats at offsets the field list gives.
struct image_enc_at {
    uint8_t* p;
    void operator()(std::size_t o, const double& v) const { encode_r8(p + o, v); }
    void operator()(std::size_t o, const float& v) const { encode_r4(p + o, v); }
    void operator()(std::size_t o, const int32_t& v) const { encode_i4(p + o, v); }
    void operator()(std::size_t o, const bool& v) const { encode_l4(p + o, v); }
};

struct image_dec_at {
    const uint8_t* p;
    void operator()(std::size_t o, double& v) const { v = decode_r8(p + o); }
    void operator()(std::size_t o, float& v) const { v = decode_r4(p + o); }
    void operator()(std::size_t o, int32_t& v) const { v = decode_i4(p + o); }
    void operator()(std::size_t o, bool& v) const { v = decode_l4(p + o); }
};

}  // namespace wep
