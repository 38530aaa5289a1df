#include "network/skyline.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "services/mod_writ.h"
#include "state/topology.h"

namespace wep {

namespace cc = mod_ccomp;

namespace {

// Positions in icsp of the far columns of row m: [first, last].
struct far_range {
    int32_t first = 1;
    int32_t last = 0;
};
inline far_range far_columns(int32_t m) {
    far_range r;
    const int32_t k = cc::icsprw(m);
    if (k >= 1 && k + 1 <= cc::icidx.ubound()) {
        r.first = cc::icidx(k);
        r.last = cc::icidx(k + 1) - 1;
    }
    return r;
}

// Position of (i, j) inside the profile (validated when the table file is read).
inline int32_t pos(int32_t i, int32_t j) { return j < i ? cc::idia(i) + (i - j) : cc::idia(j) - (j - i); }

// Rows that held no non-zero element (left part, diagonal or right part) when the
// elimination started: the elimination leaves its multipliers in place (the left part is
// never cleared), so an empty row is still empty and a non-empty one still holds one.
void mark_empty_rows(std::vector<unsigned char>& row_empty, int32_t nrow) {
    if (row_empty.size() < static_cast<std::size_t>(nrow) + 1) row_empty.resize(static_cast<std::size_t>(nrow) + 1);
    std::fill(row_empty.begin(), row_empty.begin() + nrow + 1, static_cast<unsigned char>(1));
    for (int32_t k = 1; k <= nrow; ++k) {
        // Block k: column k from row k-ihigh(k) to the diagonal, then row k leftwards.
        const int32_t top = k - cc::ihigh(k);
        for (int32_t r = top; r <= k; ++r)
            if (cc::asky(cc::idia(k) - (k - r)) != 0.0f) row_empty[static_cast<std::size_t>(r)] = 0;
        for (int32_t c = 1; c <= cc::ileft(k); ++c)
            if (cc::asky(cc::idia(k) + c) != 0.0f) row_empty[static_cast<std::size_t>(k)] = 0;
    }
}

bool fail_solution() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (long r = 1; r <= cc::dd.ubound(); ++r) cc::dd(r) = nan;
    return false;
}

// Row m alone, by the rule of mark_empty_rows: its diagonal and left part, and its element in
// every later column whose block reaches up to row m.
bool row_is_empty(int32_t m, int32_t nrow) {
    if (cc::asky(cc::idia(m)) != 0.0f) return false;
    for (int32_t c = 1; c <= cc::ileft(m); ++c)
        if (cc::asky(cc::idia(m) + c) != 0.0f) return false;
    for (int32_t k = m + 1; k <= nrow; ++k)
        if (k - cc::ihigh(k) <= m && cc::asky(cc::idia(k) - (k - m)) != 0.0f) return false;
    return true;
}

constexpr int32_t rows_asked_alone = 16;  // rows looked at one by one before the whole scan

bool is_empty_row(skyline_work& w, int32_t m) {
    if (!w.eliminated) return false;
    const int32_t nrow = mod_cbnd::nrow;
    if (!w.empties_known && w.rows_asked < rows_asked_alone && m >= 1 && m <= nrow) {
        const auto k = static_cast<std::size_t>(m);
        if (w.row_asked.size() < static_cast<std::size_t>(nrow) + 1) {
            w.row_asked.assign(static_cast<std::size_t>(nrow) + 1, 0);
            w.row_answer.assign(static_cast<std::size_t>(nrow) + 1, 0);
        }
        if (w.row_asked[k] != w.elimination) {
            w.row_asked[k] = w.elimination;
            w.row_answer[k] = row_is_empty(m, nrow) ? 1 : 0;
            ++w.rows_asked;
        }
        return w.row_answer[k] != 0;
    }
    if (!w.empties_known) {
        mark_empty_rows(w.row_empty, nrow);
        w.empties_known = true;
    }
    return static_cast<std::size_t>(m) < w.row_empty.size() && w.row_empty[static_cast<std::size_t>(m)] != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Element operations

void sky0(Array1<float>& values, int32_t nsky, Array1<float>& rhs, int32_t n) {
    for (int32_t p = 1; p <= nsky; ++p) values(p) = 0.0f;
    for (int32_t r = 1; r <= n; ++r) rhs(r) = 0.0f;
}

int32_t nskyindex(int32_t i, int32_t j) {
    const int32_t p = cc::sky_position(i, j);
    if (p == 0) mod_writ::error_stop({"NSKYINDEX", "ERROR"});
    return p;
}

void skycpt(int32_t i, float a, float b_, float c, float d) {
    skyput(a, i, i - 1);
    skyput(b_, i, i);
    skyput(c, i, i + 1);
    skyput(d, i, i + 2);
}

void skympt(int32_t i, float a, float b_, float c, float d) {
    skyput(a, i, i - 2);
    skyput(b_, i, i - 1);
    skyput(c, i, i);
    skyput(d, i, i + 1);
}

sky_row4 skycgt(int32_t i) { return {skyget(i, i - 1), skyget(i, i), skyget(i, i + 1), skyget(i, i + 2)}; }
sky_row4 skymgt(int32_t i) { return {skyget(i, i - 2), skyget(i, i - 1), skyget(i, i), skyget(i, i + 1)}; }

void add_row(int32_t i, int32_t j) {
    for (int32_t c = j - cc::ileft(j); c <= j - 1; ++c) {
        const float x = skyget(j, c);
        if (x != 0.0f) skyadd(x, i, c);
    }
    for (int32_t c = j; c <= j + cc::iright(j); ++c) {
        const float x = skyget(j, c);
        if (x != 0.0f) skyadd(x, i, c);
    }
    const far_range fr = far_columns(j);
    for (int32_t p = fr.first; p <= fr.last; ++p) {
        const int32_t c = cc::icsp(p);
        skyput(skyget(j, c) + skyget(i, c), i, c);
    }
    cc::b(i) = cc::b(i) + cc::b(j);
}

siint_result siint(float x, const Array1<float>& xtab, const Array1<float>& ytab, int32_t n, int32_t& k) {
    siint_result r;
    if (n < 2) {
        if (n == 1) r.y = ytab(1);
        k = 1;
        return r;
    }
    int32_t kk = std::clamp(k, 1, n);
    int32_t K;
    if (xtab(kk) > x) {
        K = 2;
        for (int32_t c = kk; c >= 2; --c) {
            if (xtab(c - 1) <= x) {
                K = c;
                break;
            }
        }
    } else {
        K = n;
        for (int32_t c = kk + 1; c <= n; ++c) {
            if (xtab(c) > x) {
                K = c;
                break;
            }
        }
        if (kk >= n) K = n;
    }
    r.slope = (ytab(K) - ytab(K - 1)) / (xtab(K) - xtab(K - 1));
    r.y = ytab(K - 1) + r.slope * (x - xtab(K - 1));
    k = K;
    return r;
}

// ---------------------------------------------------------------------------
// Elimination

bool skyred(skyline_work& w, int32_t first, int32_t last) {
    w.empties_known = false;
    w.eliminated = true;
    // a new number for the answers kept row by row (0 is never one: a fresh record holds 0)
    if (++w.elimination == 0) {
        std::fill(w.row_asked.begin(), w.row_asked.end(), 0u);
        w.elimination = 1;
    }
    w.rows_asked = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (cc::ileft(i) == 0) continue;
        for (int32_t m = i - cc::ileft(i); m <= i - 1; ++m) {
            const float e = cc::asky(pos(i, m));
            if (e == 0.0f) continue;
            const float p = cc::asky(cc::idia(m));
            if (p == 0.0f) {
                // An empty row reduces nothing (multiplier 0); any other zero pivot fails.
                if (is_empty_row(w, m)) continue;
                return fail_solution();
            }
            const float r = e / p;
            const int32_t kend = std::min(m + cc::iright(m), last);
            for (int32_t k = m + 1; k <= kend; ++k) {
                const float amk = cc::asky(pos(m, k));
                if (amk != 0.0f) {
                    float& aik = cc::asky(pos(i, k));
                    aik = aik - r * amk;
                }
            }
            const far_range fr = far_columns(m);
            for (int32_t q = fr.first; q <= fr.last; ++q) {
                const int32_t k = cc::icsp(q);
                const float amk = cc::asky(pos(m, k));
                if (amk != 0.0f) {
                    float& aik = cc::asky(pos(i, k));
                    aik = aik - r * amk;
                }
            }
            cc::b(i) = cc::b(i) - r * cc::b(m);
        }
    }
    return true;
}

bool skysol(skyline_work& w, int32_t n) {
    for (int32_t i = n; i >= 1; --i) {
        float s = cc::b(i);
        const int32_t kend = std::min(i + cc::iright(i), n);
        for (int32_t k = i + 1; k <= kend; ++k) s = s - cc::asky(pos(i, k)) * cc::dd(k);
        const far_range fr = far_columns(i);
        for (int32_t q = fr.first; q <= fr.last; ++q) {
            const int32_t k = cc::icsp(q);
            s = s - cc::asky(pos(i, k)) * cc::dd(k);
        }
        const float diag = cc::asky(cc::idia(i));
        if (diag != 0.0f) {
            cc::dd(i) = s != 0.0f ? s / diag : 0.0f;
        } else if (is_empty_row(w, i)) {
            cc::dd(i) = 0.0f;
        } else {
            return fail_solution();
        }
    }
    return true;
}

bool gaussian_elimination(skyline_work& w) {
    const int32_t nrow = mod_cbnd::nrow;
    if (!skyred(w, 1, nrow)) return false;
    return skysol(w, nrow);
}

}  // namespace wep
