// Compressed-row solution path of the network matrix: the elements the network
// equations write, gathered into a compressed-row matrix and solved by the sparse
// direct solver (chosen for the whole run by custom switch 15, its thread count in
// slot 15).

#include "network/skytoyale.h"

#include <algorithm>
#include <vector>

#include "services/mod_writ.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "core/state_reset.h"

namespace wep::skytoyale {

matrices::SparseMatrix_r yalecoeff;
Array1<float> yaleb;
Array1<float> yalex;
pardiso_handle pt;
pardiso_iparm iparm{};
int32_t mtype = 11, phase = 13, maxfct = 1, mnum = 1, nrhs = 1, msglvl = 0, error = 0;

namespace {
std::vector<int32_t> sky_pos;   // (nnz) position in asky of each compressed-row value
std::vector<int32_t> diag_pos;  // (n) position in a of each row's diagonal (1-based)

// Rows and stored values of the compressed-row matrix (0 before it is made).
int32_t rows() { return static_cast<int32_t>(std::max(yalecoeff.ia.size() - 1, 0L)); }
int32_t slots() { return static_cast<int32_t>(yalecoeff.ja.size()); }

struct element {
    int32_t i = 0;  // row
    int32_t j = 0;  // column
    int32_t p = 0;  // position in asky
};

// Row and column of the element stored at position p of asky. Block k holds the
// positions idia(k)-ihigh(k) .. idia(k)+ileft(k): column k above the diagonal, the
// diagonal, then row k leftwards; blocks follow each other in k.
element element_at(int32_t p, int32_t n) {
    namespace cc = mod_ccomp;
    int32_t lo = 1, hi = n;  // first block whose end reaches p
    while (lo < hi) {
        const int32_t k = lo + (hi - lo) / 2;
        if (cc::idia(k) + cc::ileft(k) >= p) hi = k;
        else lo = k + 1;
    }
    const int32_t k = lo;
    if (p <= cc::idia(k)) return {k - (cc::idia(k) - p), k, p};
    return {k, k - (p - cc::idia(k)), p};
}

// The compressed rows of the current pattern widened by the positions written for the
// first time; the next solution analyses the new pattern.
void take_pattern() {
    const int32_t n = static_cast<int32_t>(mod_ccomp::idia.ubound());
    std::vector<element> e;
    e.reserve(sky_pos.size() + mod_ccomp::sky_fresh.size());
    for (int32_t p : sky_pos) e.push_back(element_at(p, n));
    for (int32_t p : mod_ccomp::sky_fresh) e.push_back(element_at(p, n));
    mod_ccomp::sky_fresh.clear();
    std::sort(e.begin(), e.end(), [](const element& a, const element& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
    const int32_t nnz = static_cast<int32_t>(e.size());
    matrices::hardnewmatrix_r(yalecoeff, n, nnz);
    sky_pos.resize(e.size());
    diag_pos.assign(static_cast<std::size_t>(n), 0);
    yalecoeff.ia(1) = 1;
    int32_t row = 1;
    for (int32_t q = 1; q <= nnz; ++q) {
        const element& x = e[static_cast<std::size_t>(q - 1)];
        while (row < x.i) yalecoeff.ia(++row) = q;
        yalecoeff.ja(q) = x.j;
        sky_pos[static_cast<std::size_t>(q - 1)] = x.p;
        if (x.i == x.j) diag_pos[static_cast<std::size_t>(x.i - 1)] = q;
    }
    while (row <= n) yalecoeff.ia(++row) = nnz + 1;
    phase = 13;
}
}  // namespace

void inityaledata() {
    namespace cc = mod_ccomp;
    const int32_t n = static_cast<int32_t>(cc::idia.ubound());
    const int32_t nsky = static_cast<int32_t>(cc::asky.ubound());
    long stored = 0;
    for (int32_t i = 1; i <= n; ++i) stored += 1 + cc::ileft(i) + cc::ihigh(i);
    if (stored != nsky) mod_writ::error_stop({"Error: Inconsistent matrix non-zero element sizes."});

    // The record of written positions starts with every diagonal and every element
    // that already holds a value.
    sky_pos.clear();
    cc::sky_fresh.clear();
    cc::sky_seen.allocate_fill(1, nsky, 0);
    for (int32_t i = 1; i <= n; ++i) {
        cc::sky_seen(cc::idia(i)) = 1;
        cc::sky_fresh.push_back(cc::idia(i));
    }
    for (int32_t p = 1; p <= nsky; ++p) {
        if (cc::asky(p) != 0.0f && cc::sky_seen(p) == 0) {
            cc::sky_seen(p) = 1;
            cc::sky_fresh.push_back(p);
        }
    }
    take_pattern();
    for (int32_t q = 1, nnz = slots(); q <= nnz; ++q) yalecoeff.a(q) = cc::asky(sky_pos[static_cast<std::size_t>(q - 1)]);
    yaleb.allocate_fill(1, n, 0.0f);
    yalex.allocate_fill(1, n, 0.0f);
    for (int32_t i = 1; i <= std::min<int32_t>(n, static_cast<int32_t>(cc::b.ubound())); ++i) yaleb(i) = cc::b(i);
}

void pardisoinitialize(int32_t threads) {
    threads = std::max(threads, 1);
    mtype = 11;
    iparm[0] = 0;
    pardisoinit(pt, mtype, iparm);
    iparm[2] = threads;  // iparm(3)
    iparm[23] = 1;       // iparm(24): parallel factorisation
    iparm[27] = 1;       // iparm(28): single precision
    maxfct = 1;
    mnum = 1;
    nrhs = 1;
    msglvl = 0;
    phase = 13;
}

void clear_written() {
    namespace cc = mod_ccomp;
    for (int32_t p : sky_pos) cc::asky(p) = 0.0f;
    for (int32_t p : cc::sky_fresh) cc::asky(p) = 0.0f;
    const int32_t nrow = std::min<int32_t>(mod_cbnd::nrow, static_cast<int32_t>(cc::b.ubound()));
    for (int32_t r = 1; r <= nrow; ++r) cc::b(r) = 0.0f;
}

void updateyaledata() {
    if (!mod_ccomp::sky_fresh.empty()) take_pattern();
    const int32_t n = rows();
    for (int32_t i = 1; i <= n; ++i) {
        bool empty = true;
        for (int32_t p = yalecoeff.ia(i); p < yalecoeff.ia(i + 1); ++p) {
            const float v = mod_ccomp::asky(sky_pos[static_cast<std::size_t>(p - 1)]);
            yalecoeff.a(p) = v;
            if (v != 0.0f) empty = false;
        }
        if (empty) {
            // No equation in this row: a zero correction, as the skyline path gives.
            yalecoeff.a(diag_pos[static_cast<std::size_t>(i - 1)]) = 1.0f;
            yaleb(i) = 0.0f;
        } else {
            yaleb(i) = mod_ccomp::b(i);
        }
    }
}

void pardisosolve() {
    const int32_t n = matrices::numrows_r(yalecoeff);
    int32_t perm_dummy = 0;  // placeholder of the permutation argument (not read)
    pardiso(pt, maxfct, mnum, mtype, phase, n, yalecoeff.a.data(), yalecoeff.ia.data(), yalecoeff.ja.data(),
            &perm_dummy, nrhs, iparm, msglvl, yaleb.data(), yalex.data(), error);
    phase = 23;
}

void getpardisosolution() {
    const int32_t n = static_cast<int32_t>(std::min(yalex.ubound(), mod_ccomp::dd.ubound()));
    for (int32_t i = 1; i <= n; ++i) mod_ccomp::dd(i) = yalex(i);
}

void pardisoend() {
    phase = -1;
    int32_t perm_dummy = 0;  // placeholder of the permutation argument (not read)
    pardiso(pt, maxfct, mnum, mtype, phase, rows(), nullptr, nullptr, nullptr, &perm_dummy, nrhs, iparm,
            msglvl, nullptr, nullptr, error);
}

void endyaledata() {
    matrices::harddeallocatematrix_r(yalecoeff);
    yaleb.deallocate();
    yalex.deallocate();
    sky_pos.clear();
    diag_pos.clear();
    mod_ccomp::sky_seen.deallocate();
    mod_ccomp::sky_fresh.clear();
}

}  // namespace wep::skytoyale

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(skytoyale::sky_pos, skytoyale::diag_pos, skytoyale::yalecoeff,
                 skytoyale::yaleb, skytoyale::yalex, skytoyale::iparm, skytoyale::mtype,
                 skytoyale::maxfct, skytoyale::mnum, skytoyale::nrhs, skytoyale::msglvl, skytoyale::phase,
                 skytoyale::error);
WEP_KEEP_WITH(skytoyale::pt, [] { skytoyale::pt.solver.release(); });
}  // namespace wep
