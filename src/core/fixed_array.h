// Fixed-size arrays held by value inside records (no heap), 1-based.
//
//   Fixed1<T, N>        a(1:N)
//   Fixed2<T, N1, N2>   a(1:N1, 1:N2), column-major (first index fastest)
//
// Bounds are checked in the checked build, like the dynamic arrays of array.h.
#pragma once

#include "core/array.h"

namespace wep {

// Fixed-size array with 1-based indices, held by value inside a record.
template <class T, int N>
struct Fixed1 {
    T v[N] = {};
    static constexpr int n = N;
    static constexpr int size() { return N; }
    T& operator()(long k) {
        WEP_ARRAY_CHECK("Fixed1", k, 1L, static_cast<long>(N));
        return v[k - 1];
    }
    const T& operator()(long k) const {
        WEP_ARRAY_CHECK("Fixed1", k, 1L, static_cast<long>(N));
        return v[k - 1];
    }
    T& operator[](long k) { return (*this)(k); }
    const T& operator[](long k) const { return (*this)(k); }
    T* data() { return v; }
    const T* data() const { return v; }
    void fill(const T& x) {
        for (auto& e : v) e = x;
    }
    bool operator==(const Fixed1&) const = default;
};

// Fixed-size column-major array a(1:N1, 1:N2).
template <class T, int N1, int N2>
struct Fixed2 {
    T v[N1 * N2] = {};
    T& operator()(long i, long j) {
        WEP_ARRAY_CHECK("Fixed2 dim 1", i, 1L, static_cast<long>(N1));
        WEP_ARRAY_CHECK("Fixed2 dim 2", j, 1L, static_cast<long>(N2));
        return v[(i - 1) + (j - 1) * N1];
    }
    const T& operator()(long i, long j) const {
        WEP_ARRAY_CHECK("Fixed2 dim 1", i, 1L, static_cast<long>(N1));
        WEP_ARRAY_CHECK("Fixed2 dim 2", j, 1L, static_cast<long>(N2));
        return v[(i - 1) + (j - 1) * N1];
    }
    T* column(long j) { return &(*this)(1, j); }
    const T* column(long j) const { return &(*this)(1, j); }
    void fill(const T& x) {
        for (auto& e : v) e = x;
    }
    bool operator==(const Fixed2&) const = default;
};

}  // namespace wep
