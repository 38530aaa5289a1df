// Iteration measures of a solver region; see q2d_convergence.h.
#include "solver/q2d_convergence.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace wep::solverconvergence {

namespace {

struct Largest {
    int32_t cell = 0;    // 0 when no position is counted
    double value = 0.0;  // |v| at the winning position
};

// Largest absolute counted value: earliest position on a tie; a NaN never replaces the
// running maximum (a later value compares false against it, and it against a NaN). The
// scan runs in parallel ranges: each range's largest value that is a number (earliest on a
// tie) and its first counted position, joined in range order by the rule of one scan from
// the first position on (a first counted NaN stays; a later range's largest replaces the
// running one only when above it), so the winner is that of the serial scan.
Largest joined(const LargestScan& s, const Array1<double>& v, const Array1<int32_t>* cells) {
    long win = 0;
    double best = 0.0;
    for (int t = 0; t < s.used; ++t) {
        const LargestScan::Part& p = s.parts[t];
        if (p.first == 0) continue;
        if (win == 0) {
            // the scan starts at this range's first counted position
            win = p.first;
            best = std::fabs(v(p.first));
            if (std::isnan(best)) break;  // nothing replaces a NaN start
            win = p.win;
            best = p.best;
        } else if (p.win != 0 && p.best > best) {
            win = p.win;
            best = p.best;
        }
    }
    Largest r;
    if (win == 0) return r;
    r.value = best;
    r.cell = cells ? (*cells)(win) : static_cast<int32_t>(win);
    return r;
}

Largest largest_counted(const Array1<double>& v, const Array1<bool>& counted, const Array1<int32_t>* cells, long n) {
    if (n < 0 || n > v.size()) n = v.size();
    LargestScan s;
    const int want = std::min(omp_get_max_threads(), LargestScan::max_parts);
#pragma omp parallel num_threads(want) if (n >= 4096)
    {
        long lo = 1, hi = 0;
        scanrange(s, n, lo, hi);
        scanpart(s, v, counted, lo, hi);
    }
    return joined(s, v, cells);
}

// max(x, z) that yields z when x is NaN or not above z
double raise_to(double x, double z) { return x > z ? x : z; }

}  // namespace

void scanrange(LargestScan& s, long n, long& lo, long& hi) {
    const int nt = std::min(omp_get_num_threads(), LargestScan::max_parts), t = omp_get_thread_num();
    if (t == 0) s.used = nt;
    if (t >= nt) {
        lo = 1;
        hi = 0;
        return;
    }
    lo = 1 + n * t / nt;
    hi = n * (t + 1) / nt;
}

void scanpart(LargestScan& s, const Array1<double>& v, const Array1<bool>& counted, long lo, long hi) {
    const int t = omp_get_thread_num();
    if (t >= LargestScan::max_parts) return;
    LargestScan::Part p;
    for (long k = lo; k <= hi; ++k) {
        if (!counted(k)) continue;
        const double a = std::fabs(v(k));
        if (p.first == 0) p.first = k;
        if (a > p.best || (p.win == 0 && !std::isnan(a))) {
            p.win = k;
            p.best = a;
        }
    }
    s.parts[t] = p;
}

void computeinnerresidual(SolverConvergence& r, const LargestScan& s, const Array1<double>& residual,
                          const Array1<int32_t>* cell_numbers) {
    const Largest l = joined(s, residual, cell_numbers);
    r.inner_cell = l.cell;
    r.inner_residual = l.value;
}

void computeoutercorrection(SolverConvergence& r, const LargestScan& s, const Array1<double>& change,
                            const Array1<int32_t>* cell_numbers) {
    const Largest l = joined(s, change, cell_numbers);
    r.outer_cell = l.cell;
    r.outer_correction = l.value;
    if (l.cell == 0) r.outer_correction_trimmed = 0.0;
}

void initsolverconvergence(SolverConvergence& r) { r = SolverConvergence{}; }

void copysolverconvergence(const SolverConvergence& src, SolverConvergence& dst) { dst = src; }

void computeoutercorrection(SolverConvergence& r, const Array1<double>& change, const Array1<bool>& counted,
                            const Array1<int32_t>* cell_numbers, long n) {
    const Largest l = largest_counted(change, counted, cell_numbers, n);
    r.outer_cell = l.cell;
    r.outer_correction = l.value;
    if (l.cell == 0) r.outer_correction_trimmed = 0.0;
}

void computeoutercorrectiontrimmed(SolverConvergence& r, const Array1<double>& wsel_new,
                                   const Array1<double>& wsel_old, const Array1<double>& bottom) {
    const int32_t j = r.outer_cell;
    if (j == 0) {
        r.outer_correction_trimmed = r.outer_correction;
        r.trimmed_differs = false;
        return;
    }
    const double z = bottom(j);
    const double a = raise_to(wsel_new(j), z);
    const double b = raise_to(wsel_old(j), z);
    r.outer_correction_trimmed = std::fabs(a - b);
    r.trimmed_differs = r.outer_correction_trimmed != r.outer_correction || std::isnan(r.outer_correction_trimmed) ||
                        std::isnan(r.outer_correction);
}

void computeinnerresidual(SolverConvergence& r, const Array1<double>& residual, const Array1<bool>& counted,
                          const Array1<int32_t>* cell_numbers, long n) {
    const Largest l = largest_counted(residual, counted, cell_numbers, n);
    r.inner_cell = l.cell;
    r.inner_residual = l.value;
}

}  // namespace wep::solverconvergence
