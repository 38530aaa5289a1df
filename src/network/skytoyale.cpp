#include "network/skytoyale.h"

#include <algorithm>

#include "services/mod_writ.h"
#include "state/network_unknowns.h"
#include "core/state_reset.h"

namespace wep::skytoyale {

matrices::SparseMatrix_r yalecoeff;
Array1<float> yaleb;
Array1<float> yalex;
pardiso_handle pt;
pardiso_iparm iparm{};
int32_t mtype = 11, phase = 13, maxfct = 1, mnum = 1, nrhs = 1, msglvl = 0, error = 0;

namespace {
Array1<int32_t> sky_pos;   // (nnz) position in asky of each compressed-row value
Array1<int32_t> diag_pos;  // (n) position in a of each row's diagonal
int32_t perm_dummy = 0;    // placeholder of the permutation argument
}  // namespace

void inityaledata() {
    using namespace mod_ccomp;
    const int32_t n = static_cast<int32_t>(idia.ubound());
    const int32_t nnz = static_cast<int32_t>(asky.ubound());
    Array1<int32_t> count;
    count.allocate(n);
    for (int32_t i = 1; i <= n; ++i) count(i) = 1 + ileft(i);
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t r = j - ihigh(j); r <= j - 1; ++r)
            if (r >= 1) count(r) += 1;
    matrices::hardnewmatrix_r(yalecoeff, n, nnz);
    yalecoeff.ia(1) = 1;
    for (int32_t i = 1; i <= n; ++i) yalecoeff.ia(i + 1) = yalecoeff.ia(i) + count(i);
    if (yalecoeff.ia(n + 1) != nnz + 1)
        mod_writ::error_stop({"Error: Inconsistent matrix non-zero element sizes."});

    sky_pos.allocate(nnz);
    diag_pos.allocate(n);
    // Left part and diagonal of each row, then its columns to the right in rising order:
    // walking the columns j in order appends (r, j) to every row r that column j reaches.
    Array1<int32_t> next;
    next.allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        int32_t p = yalecoeff.ia(i);
        for (int32_t c = i - ileft(i); c <= i; ++c) {
            yalecoeff.ja(p) = c;
            sky_pos(p) = idia(i) + (i - c);
            ++p;
        }
        diag_pos(i) = p - 1;
        next(i) = p;
    }
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t r = std::max(j - ihigh(j), 1); r <= j - 1; ++r) {
            const int32_t p = next(r)++;
            yalecoeff.ja(p) = j;
            sky_pos(p) = idia(j) - (j - r);
        }
    }
    for (int32_t p = 1; p <= nnz; ++p) yalecoeff.a(p) = asky(sky_pos(p));
    yaleb.allocate_fill(1, n, 0.0f);
    yalex.allocate_fill(1, n, 0.0f);
    for (int32_t i = 1; i <= std::min<int32_t>(n, static_cast<int32_t>(b.ubound())); ++i) yaleb(i) = b(i);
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

void updateyaledata() {
    using namespace mod_ccomp;
    const int32_t n = yalecoeff.n;
    for (int32_t i = 1; i <= n; ++i) {
        bool empty = true;
        for (int32_t p = yalecoeff.ia(i); p < yalecoeff.ia(i + 1); ++p) {
            const float v = asky(sky_pos(p));
            yalecoeff.a(p) = v;
            if (v != 0.0f) empty = false;
        }
        if (empty) {
            // No equation in this row: a zero correction, as the skyline path gives.
            yalecoeff.a(diag_pos(i)) = 1.0f;
            yaleb(i) = 0.0f;
        } else {
            yaleb(i) = b(i);
        }
    }
}

void pardisosolve() {
    const int32_t n = matrices::numrows_r(yalecoeff);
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
    pardiso(pt, maxfct, mnum, mtype, phase, yalecoeff.n, nullptr, nullptr, nullptr, &perm_dummy, nrhs, iparm,
            msglvl, nullptr, nullptr, error);
}

void endyaledata() {
    matrices::harddeallocatematrix_r(yalecoeff);
    yaleb.deallocate();
    yalex.deallocate();
    sky_pos.deallocate();
    diag_pos.deallocate();
}

}  // namespace wep::skytoyale

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(skytoyale::sky_pos, skytoyale::diag_pos, skytoyale::perm_dummy, skytoyale::yalecoeff,
                 skytoyale::yaleb, skytoyale::yalex, skytoyale::iparm, skytoyale::mtype,
                 skytoyale::maxfct, skytoyale::mnum, skytoyale::nrhs, skytoyale::msglvl, skytoyale::phase,
                 skytoyale::error);
WEP_KEEP_WITH(skytoyale::pt, [] { skytoyale::pt.solver.release(); });
}  // namespace wep
