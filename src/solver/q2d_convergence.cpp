// Iteration measures of a solver region; see q2d_convergence.h.
#include "solver/q2d_convergence.h"

#include <cmath>

namespace wep::solverconvergence {

namespace {

struct Largest {
    int32_t cell = 0;    // 0 when no position is counted
    double value = 0.0;  // |v| at the winning position
};

// Largest absolute counted value: earliest position on a tie; a NaN never replaces the
// running maximum (a later value compares false against it, and it against a NaN).
Largest largest_counted(const Array1<double>& v, const Array1<bool>& counted, const Array1<int32_t>* cells, long n) {
    Largest r;
    long win = 0;
    double best = 0.0;
    if (n < 0 || n > v.size()) n = v.size();
    for (long k = 1; k <= n; ++k) {
        if (!counted(k)) continue;
        const double a = std::fabs(v(k));
        if (win == 0 || a > best) {
            win = k;
            best = a;
        }
    }
    if (win == 0) return r;
    r.value = best;
    r.cell = cells ? (*cells)(win) : static_cast<int32_t>(win);
    return r;
}

// max(x, z) that yields z when x is NaN or not above z
double raise_to(double x, double z) { return x > z ? x : z; }

}  // namespace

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
