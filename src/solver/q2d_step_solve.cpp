// One time step of a 2D area: pre-step, outer iterations of the equation set with inner
// Newton iterations, best-iterate restores, outer correction, volume balance and the
// raise to the cell bottoms; see q2d_engine.h.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/output_sink.h"
#include "core/state_reset.h"
#include "services/mod_writ.h"
#include "solver/grid_bathymetry.h"
#include "solver/q2d_engine.h"
#include "solver/loop_chunk.h"
#include "solver/q2d_partial_matrices.h"
#include "solver/step_iteration.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"

namespace wep::solverengine {

namespace {

using gridpartialgeometry::GridPartialGeometry;
using solverconvergence::SolverConvergence;

inline constexpr double huge_value = solverconvergence::not_measured;

// Adds the wall time of its scope to one phase of the engine's timing record, when one is
// attached.
class PhaseTimer {
public:
    PhaseTimer(StepTimes* times, double StepTimes::*phase) : times_(times), phase_(phase) {
        if (times_ != nullptr) start_ = std::chrono::steady_clock::now();
    }
    ~PhaseTimer() {
        if (times_ != nullptr)
            times_->*phase_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    StepTimes* times_;
    double StepTimes::*phase_;
    std::chrono::steady_clock::time_point start_{};
};

const GridPartialGeometry* active_grid(const SolverEngine& e) {
    return solverpartialgrid::hasprtgrid(e.partial_grid) ? solverpartialgrid::getcurrentprtgrid(e.partial_grid)
                                                         : nullptr;
}

void bring_cell_state(SolverEngine& e) {
    if (e.cell_state_current) return;
    gridbathstate::updatecellstate(e.bath_state, e.wsel);
    e.cell_state_current = true;
}

// The Newton row of one cell: rhs(rrow) = -F and the plan area added to the diagonal slot
// of row mrow of m. Returns false when the row holds no diagonal entry (nothing is inserted).
bool newton_row(SolverEngine& e, SparseMatrix_d& m, int32_t mrow, Array1<double>& rhs, int32_t rrow, int32_t cell) {
    const double p = matrices::prodentry_mv_d(e.coeff_matrix, matrices::VecView<const double>(e.wsel), cell);
    if ((*e.is_bdry_cell)(cell)) {
        rhs(rrow) = e.coeff_rhs(cell) - p;
        return true;
    }
    rhs(rrow) = ((e.coeff_rhs(cell) + e.volume_start(cell)) - e.bath_state.cellvol(cell)) - p;
    int32_t w = 0;
    const int32_t k = matrices::findentry(m, mrow, mrow, w);
    if (k == 0) return false;
    m.a(k) += e.bath_state.cellarea(cell);
    return true;
}

[[noreturn]] void no_diagonal(int32_t cell) {
    mod_writ::error_stop({"Subroutine COMPUTECOEFFNEWTON",
                          " Internal error: the Newton matrix holds no diagonal entry of cell " + std::to_string(cell)});
}

// Newton rows of positions 1..n (cell c_k of the list, or k itself), one parallel loop;
// the matrix row of a grid's cell is its position in the span. A row without a
// diagonal entry stops the run after the loop.
void newton_rows(SolverEngine& e, SparseMatrix_d& m, Array1<double>& rhs, const GridPartialGeometry* pg,
                 const GridPartialGeometry* span) {
    const int32_t n = pg != nullptr ? pg->ncells : static_cast<int32_t>(rhs.size());
    int32_t bad = 0;
    gridops::TeamShares shares;
#pragma omp parallel reduction(max : bad)
    shares.deal_each(1, n, [&](long pos) {
        const auto k = static_cast<int32_t>(pos);
        const int32_t cell = pg != nullptr ? pg->cells(k) : k;
        const int32_t row = span != nullptr ? span->cellmap(cell) : k;
        if (!newton_row(e, m, row, rhs, k, cell)) bad = std::max(bad, cell);
    });
    if (bad != 0) no_diagonal(bad);
}

bool is_first_unstable_report = true;  // no area has reported an unstable solution yet in this run
WEP_KEEP_INITIAL(is_first_unstable_report);

// A water surface became NaN: the report (once per run), the run marked unstable as a
// breakdown of the 1D solution marks it, and the engine's flag that ends the step with
// the surfaces as they are. The run's time loop then ends the run as unstable (its own exit status)
// with its shut-down in full: the last output, the volume accounting and the run summary
// that records the instability, so the results written so far stay intact and the result
// file tells what happened.
void unstable_end(SolverEngine& e) {
    e.is_unstable = true;
    if (is_first_unstable_report) {
        is_first_unstable_report = false;
        host_line(fmt::list_text(""));
        host_line(fmt::list_text("FONT= RED LARGE"));
        host_line(fmt::list_text("2D Solution went unstable"));
        host_line(fmt::list_text(""));
        host_line(fmt::list_text("FONT= BLUE"));
        std::string when = ch_date_time_2d;
        when.resize(32, ' ');
        host_line(fmt::list_text("At time:  " + when));
        host_line(fmt::list_text("FONT= BLACK"));
    }
    if (!mod_misc::is_unstable) {
        mod_misc::is_unstable = true;
        mod_misc::time_unstable = mod_ccomp::t;
    }
}

// The work array a holding positions 1..n: its storage, sized to the cells when the engine
// is allocated, is kept (allocated anew only when shorter); the values are left to the
// caller to fill, and positions above n are not read.
template <class T>
Array1<T>& sized(Array1<T>& a, int32_t n) {
    if (a.size() < n || a.lbound() != 1) a.allocate(n);
    return a;
}

// to[0..n) = from[0..n) and p[0..n) = v in parallel loops (the per-step copies and
// clears of cell and face arrays).
void par_copy(const double* from, double* to, long n) {
    gridops::each_by_shares(0, n - 1, [&](long i) { to[i] = from[i]; });
}

void par_fill(double* p, long n, double v) {
    gridops::each_by_shares(0, n - 1, [&](long i) { p[i] = v; });
}

// dst = src, within dst's storage when the extents agree.
void copy_into(Array1<double>& dst, const Array1<double>& src) {
    if (dst.size() != src.size() || dst.lbound() != src.lbound()) {
        dst = src;
        return;
    }
    par_copy(src.data(), dst.data(), src.size());
}

// The cells the residual and correction measures count: a cell whose bottom lies above its
// water surface is not measured for the residual, one at its bottom is; only cells strictly
// above their bottom count for the correction. Boundary cells never count.
constexpr auto residual_counted = [](const SolverEngine& e, int32_t c) {
    return !(*e.is_bdry_cell)(c) && !((*e.cell_bottom)(c) > e.wsel(c));
};
constexpr auto correction_counted = [](const SolverEngine& e, int32_t c) {
    return !(*e.is_bdry_cell)(c) && !((*e.cell_bottom)(c) >= e.wsel(c));
};

// The work arrays of a measure over the computed cells (n of them), sized before the
// parallel region that fills them.
void size_measure(SolverEngine& e, const GridPartialGeometry* pg, int32_t n) {
    sized(e.counted_work, n);
    if (pg == nullptr) return;
    sized(e.measure_work, n);
    sized(e.cells_work, n);
}

// The calling thread's part of a largest-value scan over the computed cells, inside a
// parallel region (the work arrays sized by size_measure): per position k of the thread's
// contiguous range, with cell c (the partial grid's k-th cell, or k), value(k, c) into
// cell_work(c) and the counted flag; on a partial grid also the value and the cell by
// position, which the measure then reads; each(k, c) at every position; then the range's
// part of the scan.
template <class Value, class Counted, class Each>
void scan_cells(SolverEngine& e, solverconvergence::LargestScan& scan, const GridPartialGeometry* pg, int32_t n,
                Value value, Counted counted, Each each) {
    long lo = 1, hi = 0;
    solverconvergence::scanrange(scan, n, lo, hi);
    if (pg == nullptr) {
        for (long i = lo; i <= hi; ++i) {
            const int32_t c = static_cast<int32_t>(i);
            e.cell_work(c) = value(c, c);
            e.counted_work(c) = counted(e, c);
            each(c, c);
        }
        solverconvergence::scanpart(scan, e.cell_work, e.counted_work, lo, hi);
        return;
    }
    for (long k = lo; k <= hi; ++k) {
        const int32_t c = pg->cells(k);
        e.cell_work(c) = value(static_cast<int32_t>(k), c);
        e.cells_work(k) = c;
        e.measure_work(k) = e.cell_work(c);
        e.counted_work(k) = counted(e, c);
        each(static_cast<int32_t>(k), c);
    }
    solverconvergence::scanpart(scan, e.measure_work, e.counted_work, lo, hi);
}

// The values and cells the measure of a scan by scan_cells reads.
const Array1<double>& scanned(const SolverEngine& e, const GridPartialGeometry* pg) {
    return pg != nullptr ? e.measure_work : e.cell_work;
}
const Array1<int32_t>* scanned_cells(const SolverEngine& e, const GridPartialGeometry* pg) {
    return pg != nullptr ? &e.cells_work : nullptr;
}

constexpr auto no_more = [](int32_t, int32_t) {};

// The scaled residual of position k and cell c: the residual by position over the cell's
// plan area.
auto scaled_residual(const SolverEngine& e, const Array1<double>& rhs) {
    return [&e, &rhs](int32_t k, int32_t c) { return rhs(k) / e.bath_state.cellarea(c); };
}

// Equation-set hooks of the time step.
void pre_step_hook(SolverEngine& e, const solvercontrol::SolverControl& control,
                   const hydraulicsetup::HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave) solvercoeffdw::preprocessdw(e.coeff_dw, control);
    else if (control.solver_type == equations::shallow_water)
        solvercoeffsv::preprocesssv(e.coeff_sv, control, setup.wsel_start, setup.face_vel_start, e.face_vel_x,
                                    e.face_vel_y, e.point_vel_x, e.point_vel_y);
}

void coefficient_hooks(SolverEngine& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup,
                       const compute1d_fn& compute1d, bool later) {
    if (control.solver_type == equations::diffusion_wave) {
        solvercoeffdw::precoeffdw(e.coeff_dw, control, setup, setup.wsel_start, e.wsel, *e.cell_bottom,
                                  e.bath_state.cellvol, e.face_vel, e.partial_grid, e.area_index, compute1d, later);
        solvercoeffdw::computecoeffdw(e.coeff_dw, e.coeff_matrix, e.coeff_rhs, control, setup, e.partial_grid);
    } else {
        solvercoeffsv::precoeffsv(e.coeff_sv, control, setup, e.wsel, *e.cell_bottom, e.bath_state.cellvol,
                                  e.face_vel, e.face_vel_x, e.face_vel_y, e.partial_grid, e.area_index, compute1d,
                                  later);
        solvercoeffsv::computecoeffsv(e.coeff_sv, e.coeff_matrix, e.coeff_rhs, control, setup, e.partial_grid);
    }
}

void post_coefficient_hook(SolverEngine& e, const solvercontrol::SolverControl& control,
                           const hydraulicsetup::HydraulicSetup& setup) {
    if (control.solver_type == equations::diffusion_wave)
        solvercoeffdw::postcoeffdw(e.coeff_dw, setup, solverpartialgrid::hasprtgrid(e.partial_grid),
                                   solverpartialgrid::getcurrentprtgrid(e.partial_grid));
    else
        solvercoeffsv::postcoeffsv(e.coeff_sv, control, setup, e.face_vel, e.face_vel_x, e.face_vel_y,
                                   e.point_vel_x, e.point_vel_y, setup.wsel_start, e.wsel,
                                   solverpartialgrid::hasprtgrid(e.partial_grid),
                                   solverpartialgrid::getcurrentprtgrid(e.partial_grid));
}

// The partial-grid selection of an outer iteration; true when a new grid was adopted.
bool evaluate_partial_grid(SolverEngine& e, const solvercontrol::SolverControl& control,
                           const hydraulicsetup::HydraulicSetup& setup, bool first) {
    const bool sw = control.solver_type == equations::shallow_water;
    const gridgeometry::GridGeometry& mesh = sw ? *e.coeff_sv.grid : *e.coeff_dw.grid;
    return solverpartialgrid::evaluateprtgrid(e.partial_grid, mesh, *e.is_bdry_cell, setup, e, *e.cell_bottom,
                                              e.cell_work, control.tol_outer,
                                              solverpartialgrid::selection_ratio(control.solver_type), first);
}

// The span row of cell c of partial grid pg in sm: the columns of its row of cm inside the
// span, in that row's order, 0 outside the grid.
inline void span_row(SparseMatrix_d& sm, const SparseMatrix_d& cm, const GridPartialGeometry& pg,
                     const GridPartialGeometry& span, int32_t c) {
    const auto cols = matrices::getrowidx_d(cm, c);
    const auto vals = matrices::getrowval_d(cm, c);
    int32_t v = sm.ia(span.cellmap(c));
    for (long s = 1; s <= cols.size(); ++s)
        if (span.cellmap(cols(s)) > 0) sm.a(v++) = pg.cellmap(cols(s)) > 0 ? vals(s) : 0.0;
}

// One Newton iteration's assembly and measure in one parallel region, with the results of
// computecoeffnewtondynamic and then computeinnerresidualdynamic (and, with save_start, of
// copycellsdynamic(wsel, wsel_outer_start)): the cell state at wsel where it is not
// current (every cell), the Newton matrix values (the full mesh: a copy of the
// coefficient values; a partial grid: its span rows) and each row's -F and plan area,
// then per position of the contiguous range of each thread the scaled residual, the
// counted flag and that range's part of the largest-residual scan. Each element is
// written by one thread, from the values the separate passes read.
void newton_iteration(SolverEngine& e, SolverConvergence& conv, bool save_start) {
    const GridPartialGeometry* pg = active_grid(e);
    const bool state = !e.cell_state_current;
    gridbathstate::GridBathState& bs = e.bath_state;
    const int32_t nstate = state ? static_cast<int32_t>(bs.bath->cells.size()) : 0;
    solverconvergence::LargestScan scan;
    int32_t bad = 0;
    const int32_t n = pg != nullptr ? pg->ncells : static_cast<int32_t>(e.newton_rhs.size());
    size_measure(e, pg, n);
    if (pg == nullptr) {
        const double* from = e.coeff_matrix.a.data();
        double* to = e.newton_matrix.a.data();
        const long nv = e.coeff_matrix.a.size();
        const long nsave = save_start ? e.wsel_outer_start.size() : 0;
        // A Newton row reads its own cell's state and its own row of values: when the cell
        // state covers the rows (one cell a row) and the rows their slots, each row's cell
        // state, the copy of its values and the row itself are one element of one loop, and
        // the slots outside the rows are copied beside it; else the three passes in turn.
        const SparseMatrix_d& nm = e.newton_matrix;
        const bool by_row = (nstate == 0 || nstate == n) && nm.ia.size() > n &&
                            nm.ia(1) >= 1 && nm.ia(n + 1) - 1 <= nv;
        const long row_lo = by_row ? nm.ia(1) - 1 : 0, row_hi = by_row ? nm.ia(n + 1) - 1 : 0;
        gridops::TeamShares shares;
#pragma omp parallel reduction(max : bad)
        {
            shares.deal(0, nsave - 1, gridops::taken_chunk_for(nsave), [&](long lo, long hi) {
                for (long i = lo; i <= hi; ++i) e.wsel_outer_start.data()[i] = e.wsel.data()[i];
            });
            if (by_row) {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(row_lo)) nowait
                for (long k = 0; k < row_lo; ++k) to[k] = from[k];
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nv - row_hi)) nowait
                for (long k = row_hi; k < nv; ++k) to[k] = from[k];
                // each row's cell state and values, then the chunk's Newton rows, the rows dealt
                // by shares: a row adds to the diagonal slot its copy has just stored, and the
                // stores of a whole chunk go out before the first of those additions reads one
                // back (one at a time, each waits for its line, which the solve's reads on the
                // other threads left shared)
                shares.deal(1, n, gridops::taken_chunk_for(n), [&](long lo, long hi) {
                    for (auto k = static_cast<int32_t>(lo); k <= hi; ++k) {
                        if (nstate != 0)
                            gridbathymetry::updatecellwsel(*bs.bath, e.wsel, bs.cellwsel, bs.cellarea, bs.cellvol,
                                                           k);
                        for (long v = nm.ia(k) - 1, end = nm.ia(k + 1) - 1; v < end; ++v) to[v] = from[v];
                    }
                    for (auto k = static_cast<int32_t>(lo); k <= hi; ++k)
                        if (!newton_row(e, e.newton_matrix, k, e.newton_rhs, k, k)) bad = std::max(bad, k);
                });
                shares.barrier();
            } else {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nstate)) nowait
                for (int32_t i = 1; i <= nstate; ++i)
                    gridbathymetry::updatecellwsel(*bs.bath, e.wsel, bs.cellwsel, bs.cellarea, bs.cellvol, i);
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nv))
                for (long k = 0; k < nv; ++k) to[k] = from[k];
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n))
                for (int32_t k = 1; k <= n; ++k)
                    if (!newton_row(e, e.newton_matrix, k, e.newton_rhs, k, k)) bad = std::max(bad, k);
            }
            scan_cells(e, scan, nullptr, n, scaled_residual(e, e.newton_rhs), residual_counted, no_more);
        }
        e.cell_state_current = true;
        if (bad != 0) no_diagonal(bad);
        solverconvergence::computeinnerresidual(conv, scan, e.cell_work, nullptr);
        return;
    }
    const GridPartialGeometry& span = e.partial_span;
    // the loops dealt by shares, so that a thread forms the rows its share of the solve's
    // rows reads next
    gridops::TeamShares shares;
#pragma omp parallel reduction(max : bad)
    {
        shares.deal_each(1, nstate, [&](long i) {
            gridbathymetry::updatecellwsel(*bs.bath, e.wsel, bs.cellwsel, bs.cellarea, bs.cellvol,
                                           static_cast<int32_t>(i));
        });
        shares.barrier();
        // The span rows of a chunk of grid cells, then their Newton rows (which add to the
        // diagonal slots the span rows have just stored, as on the full mesh).
        shares.deal(1, n, gridops::taken_chunk_for(n), [&](long lo, long hi) {
            for (auto k = static_cast<int32_t>(lo); k <= hi; ++k)
                span_row(e.span_matrix, e.coeff_matrix, *pg, span, pg->cells(k));
            for (auto k = static_cast<int32_t>(lo); k <= hi; ++k) {
                const int32_t c = pg->cells(k);
                if (!newton_row(e, e.span_matrix, span.cellmap(c), e.partial_rhs, k, c)) bad = std::max(bad, c);
                // The volume balance of the step reads the residuals per cell: those of this
                // step's cells, not those a full-grid pass of an earlier step left.
                e.newton_rhs(c) = e.partial_rhs(k);
            }
        });
        shares.barrier();
        scan_cells(e, scan, pg, n, scaled_residual(e, e.partial_rhs), residual_counted, [&](int32_t, int32_t c) {
            if (save_start) e.wsel_outer_start(c) = e.wsel(c);
        });
    }
    e.cell_state_current = true;
    if (bad != 0) no_diagonal(bad);
    solverconvergence::computeinnerresidual(conv, scan, e.measure_work, &e.cells_work);
}

// computeoutercorrectiondynamic in one parallel region: per position of each thread's
// contiguous range the change of its cell, the counted flag and the range's part of the
// largest-change scan; with copy, beside it, the copy of every surface into copy (which
// keep_best_outer then takes by exchange instead of a pass of its own).
void outer_correction(SolverEngine& e, SolverConvergence& conv, Array1<double>* copy = nullptr) {
    const GridPartialGeometry* pg = active_grid(e);
    const int32_t n = pg != nullptr ? pg->ncells : static_cast<int32_t>(e.wsel.size());
    size_measure(e, pg, n);
    solverconvergence::LargestScan scan;
    auto change = [&e](int32_t, int32_t c) { return e.wsel(c) - e.wsel_outer_start(c); };
    if (copy != nullptr && (copy->lbound() != e.wsel.lbound() || copy->size() != e.wsel.size()))
        copy->allocate(e.wsel.lbound(), e.wsel.ubound());
    const long ncopy = copy != nullptr ? e.wsel.size() : 0;
    const double* from = e.wsel.data();
    double* to = copy != nullptr ? copy->data() : nullptr;
    gridops::TeamShares shares;
#pragma omp parallel
    {
        shares.deal_each(0, ncopy - 1, [&](long i) { to[i] = from[i]; });
        scan_cells(e, scan, pg, n, change, correction_counted, no_more);
    }
    solverconvergence::computeoutercorrection(conv, scan, scanned(e, pg), scanned_cells(e, pg));
    solverconvergence::computeoutercorrectiontrimmed(conv, e.wsel, e.wsel_outer_start, *e.cell_bottom);
}

// computeinnersolutiondynamic, and with keep_best copycellsdynamic(wsel, wsel_best_inner)
// in the same loop over the cells updated.
void inner_solution(SolverEngine& e, bool keep_best) {
    bool unstable = false;
    if (const GridPartialGeometry* pg = active_grid(e)) {
        const int32_t n = pg->ncells;
        solveprtsystem(e, *pg);
        // by shares, as the solve's rows were dealt
        gridops::TeamShares shares;
#pragma omp parallel reduction(|| : unstable)
        shares.deal_each(1, n, [&](long pos) {
            const int32_t c = pg->cells(static_cast<int32_t>(pos));
            double& w = e.wsel(c);
            w += e.partial_update(pos);
            if (std::isnan(w)) unstable = true;
            if (keep_best) e.wsel_best_inner(c) = w;
        });
    } else {
        matrixsolver::solvematrix(e.solver_full, e.newton_matrix, e.newton_rhs, e.newton_update);
        const int32_t n = static_cast<int32_t>(e.wsel.size());
        const bool best = keep_best && e.wsel_best_inner.size() == n && e.wsel_best_inner.lbound() == e.wsel.lbound();
        const long nb = keep_best && !best ? e.wsel_best_inner.size() : 0;
        gridops::TeamShares shares;
#pragma omp parallel reduction(|| : unstable)
        {
            // each cell's update (and its copy) by the share that solved its row
            shares.deal_each(1, n, [&](long i) {
                double& w = e.wsel(i);
                w += e.newton_update(i);
                if (std::isnan(w)) unstable = true;
                if (best) e.wsel_best_inner(i) = w;
            });
            if (nb != 0) {
                shares.barrier();
                shares.deal_each(0, nb - 1, [&](long i) { e.wsel_best_inner.data()[i] = e.wsel.data()[i]; });
            }
        }
    }
    e.cell_state_current = false;
    if (unstable) unstable_end(e);
}

// computecellvolimbalance, then the raise of every surface below its cell's bottom to
// the bottom, in one parallel region: the raise follows the imbalances of the cells
// (which read the surfaces), the ordered sum of the boundary cells' imbalances runs on
// one thread beside it (it reads neither the surfaces nor what the raise writes).
void balance_and_raise(SolverEngine& e, const hydraulicsetup::HydraulicSetup& setup) {
    double* work = e.cell_work.data();
    const long nw = e.cell_work.size();
    const int32_t nsource = setup.has_source_flow ? static_cast<int32_t>(setup.source_flow.size()) : 0;
    const int32_t nflow = setup.has_source_flow ? 0 : static_cast<int32_t>(setup.flow_cells.size());
    const Array1<bool>& bdry = *e.is_bdry_cell;
    const Array1<double>& bottom = *e.cell_bottom;
    const long n = e.cell_work.size();
    const long nc = e.wsel.size();
    long lo = n + 1, hi = 0;
    // the waits between the passes through the record's barrier (a spin before sleeping),
    // but for the reduction's, which the runtime ends
    gridops::TeamShares shares;
#pragma omp parallel
    {
        shares.deal_each(0, nw - 1, [&](long i) { work[i] = 0.0; });
        shares.barrier();
        shares.deal_each(1, nsource, [&](long i) {
            const auto c = static_cast<int32_t>(i);
            computecellvolimbalancecell(e, c, c);
        });
        // A cell is listed once (one code per cell), so every entry writes its own element.
        shares.deal_each(1, nflow, [&](long k) { computecellvolimbalanceextbdryflow(e, setup, static_cast<int32_t>(k)); });
        shares.barrier();
        // The first and last boundary cell holding an imbalance; the ordered sum between
        // them (the cells left out hold 0, whose addition changes no sum that starts at +0).
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) reduction(min : lo) reduction(max : hi)
        for (long i = 1; i <= n; ++i)
            if (bdry(i) && !(e.cell_work(i) == 0.0)) {
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
#pragma omp single nowait
        {
            double sum = 0.0;
            for (long i = lo; i <= hi; ++i)
                if (bdry(i)) sum += e.cell_work(i);
            e.vol_imbalance = sum;
        }
        shares.deal_each(1, nc, [&](long i) {
            if (!(e.wsel(i) >= bottom(i))) e.wsel(i) = bottom(i);
        });
    }
}

}  // namespace

// ---- Newton iteration

void computecoeffnewtoncell(SolverEngine& e, int32_t i) {
    if (!newton_row(e, e.newton_matrix, i, e.newton_rhs, i, i)) no_diagonal(i);
}

void computecoeffnewton(SolverEngine& e) {
    bring_cell_state(e);
    const double* from = e.coeff_matrix.a.data();
    double* to = e.newton_matrix.a.data();
    const long nv = e.coeff_matrix.a.size();
    par_copy(from, to, nv);
    newton_rows(e, e.newton_matrix, e.newton_rhs, nullptr, nullptr);
}

void computeprtmatrixsolvercoefficients(SparseMatrix_d& sm, const SparseMatrix_d& cm, const GridPartialGeometry& pg,
                                        const GridPartialGeometry& span) {
    // Each row is written by the thread that visits its cell.
    const int32_t n = pg.ncells;
    gridops::each_by_shares(1, n, [&](long k) { span_row(sm, cm, pg, span, pg.cells(static_cast<int32_t>(k))); });
}

void computeprtcoeffnewtoncell(SolverEngine& e, int32_t k, int32_t m) {
    if (!newton_row(e, e.span_matrix, e.partial_span.cellmap(m), e.partial_rhs, k, m)) no_diagonal(m);
}

void computeprtcoeffnewton(SolverEngine& e, const GridPartialGeometry& pg) {
    bring_cell_state(e);
    computeprtmatrixsolvercoefficients(e.span_matrix, e.coeff_matrix, pg, e.partial_span);
    newton_rows(e, e.span_matrix, e.partial_rhs, &pg, &e.partial_span);
    // The volume balance of the step reads the residuals per cell: those of this step's cells,
    // not those a full-grid pass of an earlier step left (the pre-step clears the rest).
    for (int32_t k = 1; k <= pg.ncells; ++k) e.newton_rhs(pg.cells(k)) = e.partial_rhs(k);
}

void computecoeffnewtondynamic(SolverEngine& e) {
    if (const GridPartialGeometry* pg = active_grid(e)) computeprtcoeffnewton(e, *pg);
    else computecoeffnewton(e);
}

void computeinnerresidualdynamic(SolverEngine& e, SolverConvergence& conv) {
    const GridPartialGeometry* pg = active_grid(e);
    const int32_t n = pg != nullptr ? pg->ncells : static_cast<int32_t>(e.newton_rhs.size());
    size_measure(e, pg, n);
    solverconvergence::LargestScan scan;
    const auto residual = scaled_residual(e, pg != nullptr ? e.partial_rhs : e.newton_rhs);
#pragma omp parallel
    scan_cells(e, scan, pg, n, residual, residual_counted, no_more);
    solverconvergence::computeinnerresidual(conv, scan, scanned(e, pg), scanned_cells(e, pg));
}

void computeinnersolutiondynamic(SolverEngine& e) { inner_solution(e, false); }

// ---- outer correction and volume balance

void copycellsdynamic(const SolverEngine& e, const Array1<double>& source, Array1<double>& target) {
    if (const GridPartialGeometry* pg = active_grid(e)) {
        const int32_t n = pg->ncells;
        gridops::each_by_shares(1, n, [&](long pos) {
            const int32_t c = pg->cells(static_cast<int32_t>(pos));
            target(c) = source(c);
        });
        return;
    }
    par_copy(source.data(), target.data(), target.size());
}

// The same measures as the outer correction of the step's iterations.
void computeoutercorrectiondynamic(SolverEngine& e, SolverConvergence& conv) { outer_correction(e, conv); }

void computecellvolimbalancecell(SolverEngine& e, int32_t i, int32_t j) {
    if ((*e.cell_bottom)(i) > e.wsel(i) && e.newton_rhs(i) < 0.0) e.cell_work(j) += e.newton_rhs(i);
}

void computecellvolimbalanceextbdryflow(SolverEngine& e, const hydraulicsetup::HydraulicSetup& setup, int32_t k) {
    if (!(setup.flow_val(k) > 0.0)) return;
    const int32_t b = setup.flow_cells(k);
    computecellvolimbalancecell(e, (*e.bdry_inner_cell)(b), b);
}

void computecellvolimbalance(SolverEngine& e, const hydraulicsetup::HydraulicSetup& setup) {
    par_fill(e.cell_work.data(), e.cell_work.size(), 0.0);
    if (setup.has_source_flow) {
        const int32_t n = static_cast<int32_t>(setup.source_flow.size());
        gridops::each_by_shares(1, n, [&](long i) {
            const auto c = static_cast<int32_t>(i);
            computecellvolimbalancecell(e, c, c);
        });
    } else {
        // A cell is listed once (one code per cell), so every entry writes its own element.
        const int32_t n = static_cast<int32_t>(setup.flow_cells.size());
        gridops::each_by_shares(1, n, [&](long k) { computecellvolimbalanceextbdryflow(e, setup, static_cast<int32_t>(k)); });
    }
    // The boundary cells' imbalances added in cell order. Few cells hold one: the first and
    // last cell that does are found in parallel, and the ordered sum runs between them
    // (the cells left out hold 0, whose addition changes no sum that starts at +0).
    const Array1<bool>& bdry = *e.is_bdry_cell;
    const long n = e.cell_work.size();
    long lo = n + 1, hi = 0;
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n)) reduction(min : lo) reduction(max : hi)
    for (long i = 1; i <= n; ++i)
        if (bdry(i) && !(e.cell_work(i) == 0.0)) {
            lo = std::min(lo, i);
            hi = std::max(hi, i);
        }
    double sum = 0.0;
    for (long i = lo; i <= hi; ++i)
        if (bdry(i)) sum += e.cell_work(i);
    e.vol_imbalance = sum;
}

// ---- the step

void presolvetimestep(SolverEngine& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup) {
    e.is_unstable = false;
    e.is_best_outer_restored = false;
    solvercontrol::updatesolvercontrol(control);
    const bool sw = control.solver_type == equations::shallow_water;
    // The step starts from the iterate (init type 2) or from the start-of-step surfaces,
    // the held stage cells first (a short list: written on this thread).
    const bool from_iterate = control.init_type == init_kind::from_engine;
    hydraulicsetup::overridehydraulicscellextbdryh(setup, from_iterate ? e.wsel : setup.wsel_start);
    const double* ws_from = from_iterate ? e.wsel.data() : setup.wsel_start.data();
    double* ws_to = from_iterate ? setup.wsel_start.data() : e.wsel.data();
    const long nws = from_iterate ? e.wsel.size() : setup.wsel_start.size();
    const double* fv_from = from_iterate ? e.face_vel.data() : setup.face_vel_start.data();
    double* fv_to = from_iterate ? setup.face_vel_start.data() : e.face_vel.data();
    const long nfv = !sw ? 0 : from_iterate ? e.face_vel.size() : setup.face_vel_start.size();
    if (!from_iterate) e.cell_state_current = false;
    // The partial-grid state of a new step: level 0, every held flow not computed yet.
    e.partial_grid.level = 0;
    double* held = e.partial_grid.face_flows.data();
    const long nheld = e.partial_grid.face_flows.allocated() ? e.partial_grid.face_flows.size() : 0;
    // Residuals of this step only: a cell no Newton iteration of the step computes (outside
    // every partial grid) leaves no imbalance.
    double* rhs = e.newton_rhs.data();
    const long nrhs = e.newton_rhs.size();
    gridbathstate::GridBathState& bs = e.bath_state;
    const int32_t nstate = e.cell_state_current ? 0 : static_cast<int32_t>(bs.bath->cells.size());
    const bool volumes = control.init_type != init_kind::repeat_step;
    const long nvol = volumes ? bs.cellvol.size() : 0;
    const double* q = setup.source_flow.data();
    const long nq = volumes ? setup.source_flow.size() : 0;
    bool any_source = false;
    // One parallel region: the clears and copies side by side; the cell state at the step's
    // surfaces after the copy that writes them (from the start-of-step surfaces); the
    // start-of-step volumes after the cell state. Every element is written by one thread
    // with the values the separate passes gave. The waits between them spin a while before
    // they sleep (the record's barrier), as most of them end within a few microseconds.
    gridops::TeamShares shares;
#pragma omp parallel reduction(|| : any_source)
    {
        shares.deal_each(0, nheld - 1, [&](long i) { held[i] = solverpartialgrid::unset_flow; });
        shares.deal_each(0, nrhs - 1, [&](long i) { rhs[i] = 0.0; });
        shares.deal_each(0, nfv - 1, [&](long i) { fv_to[i] = fv_from[i]; });
        // whether any cell has a source flow (a NaN differs from 0, a negative zero does not)
        shares.deal_each(0, nq - 1, [&](long i) { any_source = any_source || q[i] != 0.0; });
        shares.deal_each(0, nws - 1, [&](long i) { ws_to[i] = ws_from[i]; });
        shares.barrier();
        shares.deal_each(1, nstate, [&](long i) {
            gridbathymetry::updatecellwsel(*bs.bath, e.wsel, bs.cellwsel, bs.cellarea, bs.cellvol,
                                           static_cast<int32_t>(i));
        });
        shares.barrier();
        shares.deal_each(0, nvol - 1, [&](long i) { e.volume_start.data()[i] = bs.cellvol.data()[i]; });
    }
    e.cell_state_current = true;
    if (volumes) setup.has_source_flow = any_source;
    pre_step_hook(e, control, setup);
}

namespace {

using solveriteration::SolveStatus;

// The steps of the 2D engine in the shared outer and inner iterations: on the full grid or
// on the partial grid of the outer iteration; the coefficient step calls up into the run's
// 1D/2D coupling through compute1d.
struct Steps2D {
    SolverEngine& e;
    solvercontrol::SolverControl& control;
    hydraulicsetup::HydraulicSetup& setup;
    const compute1d_fn& compute1d;

    void coefficients(bool later) {
        e.is_outer_copy_current = false;
        // A newly adopted partial grid gets its own Newton structure and a fresh analysis.
        if (control.use_partial_grid && evaluate_partial_grid(e, control, setup, !later))
            initprtsolverenginedynamic(e);
        const PhaseTimer t(e.step_times, &StepTimes::assembly);
        coefficient_hooks(e, control, setup, compute1d, later);
    }
    void newton(SolverConvergence& conv, bool save_start) {
        const PhaseTimer t(e.step_times, &StepTimes::assembly);
        newton_iteration(e, conv, save_start);
    }
    void save_outer_start() { copycellsdynamic(e, e.wsel, e.wsel_outer_start); }
    SolveStatus solve(bool keep_best) {
        {
            const PhaseTimer t(e.step_times, &StepTimes::solve);
            inner_solution(e, keep_best);
        }
        // an unstable solution ends the step at once: no restore, balance or raise to the
        // bottoms hides its surfaces from the checks after the step
        if (e.is_unstable) return SolveStatus::unstable;
        if (e.step_times != nullptr) ++e.step_times->solves;
        return SolveStatus::done;
    }
    void restore_best_inner() {
        copycellsdynamic(e, e.wsel_best_inner, e.wsel);
        e.cell_state_current = false;
    }
    void restore_best_outer() {
        copy_into(e.wsel, e.wsel_best_outer);
        e.cell_state_current = false;
        e.is_outer_copy_current = false;
        e.is_best_outer_restored = true;
    }
    // (a failed solve gives NaN surfaces, which end the step as unstable: never called)
    void restore_outer_start() {
        copycellsdynamic(e, e.wsel_outer_start, e.wsel);
        e.cell_state_current = false;
        e.is_outer_copy_current = false;
    }
    // the surfaces the outer correction copied, as they still are, are taken by exchange
    void keep_best_outer() {
        if (e.is_outer_copy_current) std::swap(e.wsel_best_outer, e.wsel_outer_copy);
        else copy_into(e.wsel_best_outer, e.wsel);
        e.is_outer_copy_current = false;
        if (e.bc_flow_best_outer.size() != e.wsel.size()) e.bc_flow_best_outer.allocate(e.wsel.size());
        postprocessbcflow(e, control, setup, e.bc_flow_best_outer);
    }
    // on one thread the copy saves no wake-up and is made only when the iterate is kept
    void outer_correction(SolverConvergence& conv) {
        e.is_outer_copy_current = omp_get_max_threads() > 1;
        ::wep::solverengine::outer_correction(e, conv, e.is_outer_copy_current ? &e.wsel_outer_copy : nullptr);
    }
    void post_coefficients() {
        const PhaseTimer t(e.step_times, &StepTimes::assembly);
        post_coefficient_hook(e, control, setup);
    }
    static bool missed_outer(double correction, double tol) { return correction >= tol; }
    void finish() { balance_and_raise(e, setup); }
};

}  // namespace

void solvetimestep(SolverEngine& e, solvercontrol::SolverControl& control, hydraulicsetup::HydraulicSetup& setup,
                   SolverConvergence& conv, const compute1d_fn& compute1d) {
    if (control.solver_type == equations::none) return;
    const PhaseTimer step_timer(e.step_times, &StepTimes::steps);
    presolvetimestep(e, control, setup);
    Steps2D steps{e, control, setup, compute1d};
    solveriteration::iteratetimestep(steps, control, conv);
}

}  // namespace wep::solverengine
