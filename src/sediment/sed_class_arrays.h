// Whole-array operations on the per-class arrays of the sediment records, four classes at a
// time: the same single-precision stores and additions as one class after another, in fewer
// instructions (a loop of 21 floats is otherwise taken one float at a time).
//
//   sed_fill(a, x)     a(k) = x for every k (what Fixed1::fill stores)
//   sed_add_each(d, s) d(k) += s(k) for every k, each sum its class's own
#pragma once

#include <cstring>

#include "core/fixed_array.h"

namespace wep {

namespace sed_four_detail {
using four = float __attribute__((vector_size(16)));
}  // namespace sed_four_detail

template <int N>
inline void sed_fill(Fixed1<float, N>& a, float x) {
    using sed_four_detail::four;
    const four v = {x, x, x, x};
    float* p = a.data();
    int i = 0;
    for (; i + 4 <= N; i += 4) std::memcpy(p + i, &v, sizeof v);
    for (; i < N; ++i) p[i] = x;
}

template <int N>
inline void sed_add_each(Fixed1<float, N>& d, const Fixed1<float, N>& s) {
    using sed_four_detail::four;
    float* p = d.data();
    const float* q = s.data();
    int i = 0;
    for (; i + 4 <= N; i += 4) {
        four a, b;
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, q + i, sizeof b);
        a += b;
        std::memcpy(p + i, &a, sizeof a);
    }
    for (; i < N; ++i) p[i] += q[i];
}

}  // namespace wep
