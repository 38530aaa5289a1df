// Iteration measures of one time step of a solver region, and the three measures that
// decide when its iterations stop.
//
//   solverconvergence::SolverConvergence   the record (flags, counters, measures)
//   initsolverconvergence(r)               reset: counters and flags 0, measures +HUGE
//   copysolverconvergence(src, dst)        field-by-field copy
//   computeoutercorrection(r, change, counted[, cells, n])   largest counted |change|
//   computeoutercorrectiontrimmed(r, wsel_new, wsel_old, bottom)   the change at
//                                          outer_cell with both surfaces raised to the bottom
//   computeinnerresidual(r, residual, counted[, cells, n])   largest counted |residual|
//
// The measures read positions 1..n of their arrays (n < 0: every position of the value
// array), so that work arrays kept at one size serve grids of any size.
// The largest counted value keeps the earliest position on a tie and is never replaced
// by a NaN (a NaN at the first counted position stays). With no counted position the
// cell is 0 and the measure 0. Cell numbers are those of the full grid: the optional
// cells array translates positions of a partial grid.
// Symbols: corrections in ft; the inner residual in the engine's unit (ft for 2D).
#pragma once

#include <cstdint>
#include <limits>

#include "core/array.h"

namespace wep::solverconvergence {

inline constexpr double not_measured = std::numeric_limits<double>::max();  // +HUGE

struct SolverConvergence {
    bool not_converged = false;     // outer checking on and outer_correction not below the tolerance
    bool restored = false;          // a better earlier iterate was put back
    int32_t restored_iter = 0;      // num_iter recorded with the restore
    bool trimmed_differs = false;   // outer_correction_trimmed differs from outer_correction (or NaN)
    int32_t num_iter = 0;           // Newton iterations of the step so far
    int32_t num_inner_iter = 0;     // Newton iterations of the current outer iteration
    int32_t inner_cell = 0;         // cell of the largest inner residual, 0 when none counted
    double inner_residual = not_measured;  // largest absolute inner residual
    int32_t outer_cell = 0;         // cell of the largest outer correction, 0 when none counted
    double outer_correction = not_measured;          // largest absolute water-surface change (ft)
    double outer_correction_trimmed = not_measured;  // the change at outer_cell above the bottom (ft)
};

// A largest-counted scan made in ranges by the threads of a team, for a caller that fills
// the values and flags of its range in the same parallel region: thread t of nt (at most
// max_parts) takes positions 1 + n t / nt .. n (t + 1) / nt (all of 1..n outside a parallel
// region), records its range's part, and the parts are joined in range order after the
// region, so that the winner is that of one scan from the first position on.
struct LargestScan {
    static constexpr int max_parts = 256;
    struct Part {
        long first = 0, win = 0;  // first counted position; position of the largest number
        double best = 0.0;
    };
    Part parts[max_parts];
    int used = 1;
};
// The calling thread's range lo..hi of positions 1..n (empty beyond max_parts threads).
void scanrange(LargestScan& s, long n, long& lo, long& hi);
// Records the calling thread's part of positions lo..hi of v and counted.
void scanpart(LargestScan& s, const Array1<double>& v, const Array1<bool>& counted, long lo, long hi);
// The measures from the joined parts (v the values scanned; cells as below).
void computeinnerresidual(SolverConvergence& r, const LargestScan& s, const Array1<double>& residual,
                          const Array1<int32_t>* cell_numbers);
void computeoutercorrection(SolverConvergence& r, const LargestScan& s, const Array1<double>& change,
                            const Array1<int32_t>* cell_numbers);

void initsolverconvergence(SolverConvergence& r);
void copysolverconvergence(const SolverConvergence& src, SolverConvergence& dst);
void computeoutercorrection(SolverConvergence& r, const Array1<double>& change, const Array1<bool>& counted,
                            const Array1<int32_t>* cell_numbers = nullptr, long n = -1);
void computeoutercorrectiontrimmed(SolverConvergence& r, const Array1<double>& wsel_new,
                                   const Array1<double>& wsel_old, const Array1<double>& bottom);
void computeinnerresidual(SolverConvergence& r, const Array1<double>& residual, const Array1<bool>& counted,
                          const Array1<int32_t>* cell_numbers = nullptr, long n = -1);

}  // namespace wep::solverconvergence
