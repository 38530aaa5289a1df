// What the continuity assemblies of both 2D equation sets share: entry updates that never
// insert, the flow a held boundary slope drives, and the assembly loop over the rows of
// the full mesh or of the partial grid with the internal-boundary and source flows.
//
//   coeffrows::fill_parallel(p, n, v)          p[0..n) = v in one parallel loop
//   coeffrows::put_existing(a, i, j, v, add)   set or add to entry (i, j); false when row i
//                                              does not hold column j (nothing inserted)
//   coeffrows::add_existing_after(a, i, from, j, v)   add to entry (i, j), searched from
//                                              slot from on first (the columns of one
//                                              operator row ascend)
//   coeffrows::add_gradient_row(a, cell, gradn, f, v, theta, omt, w0, r)
//                                              v times face f's gradient row into row cell
//                                              (theta share) and r (1 - theta share)
//   coeffrows::slopeflow(k, s)                 0 when |s| < 1e-10, else -(k s / sqrt|s|)
//   coeffrows::assemble(a, b, dt, setup, pg, row, routine)
//                                              A and b cleared; row(cell) for every cell of
//                                              the mesh or of the partial grid pg (parallel;
//                                              the first row lacking an entry stops the run
//                                              after the loop); then b -= dt (internal flow)
//                                              in list order and b -= dt (source flow)
//   coeffrows::boundary_flows(flows, setup, rules)   the flow through every boundary and
//                                              internal-boundary cell by kind, plus sources
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "solver/loop_chunk.h"
#include "services/mod_writ.h"
#include "solver/grid_ops_partial.h"
#include "solver/matrices.h"

namespace wep::coeffrows {

inline constexpr double slope_threshold = 1.0e-10;  // |S| below this: the slope drives no flow

// p[0..n) = v, one parallel loop (each element written by one thread).
inline void fill_parallel(double* p, long n, double v) {
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (long i = 0; i < n; ++i) p[i] = v;
}

inline bool put_existing(matrices::SparseMatrix_d& a, int32_t i, int32_t j, double v, bool add) {
    int32_t w = 0;
    const int32_t k = matrices::findentry(a, i, j, w);
    if (k == 0) return false;
    a.a(k) = add ? a.a(k) + v : v;
    return true;
}

// Adds v to entry (i, j) found from slot `from` of row i on (a row's columns ascend): the
// slot, or 0 when no slot from `from` on holds column j (nothing changed).
inline int32_t add_existing_from(matrices::SparseMatrix_d& a, int32_t i, int32_t from, int32_t j, double v) {
    const int32_t last = a.ia(i + 1) - 1;
    int32_t t = from;
    while (t <= last && a.ja(t) < j) ++t;
    if (t > last || a.ja(t) != j) return 0;
    a.a(t) = a.a(t) + v;
    return t;
}

// Adds v to entry (i, j) as put_existing does, searching from *from on first (the columns
// of one operator row ascend, so the next one lies after this one's slot), then the whole
// row; *from moves past the slot found. False when row i does not hold column j.
inline bool add_existing_after(matrices::SparseMatrix_d& a, int32_t i, int32_t& from, int32_t j, double v) {
    const int32_t k = add_existing_from(a, i, from, j, v);
    if (k != 0) {
        from = k + 1;
        return true;
    }
    return put_existing(a, i, j, v, true);
}

// Adds v times the gradient operator's row of face f to row `cell`: the implicit share theta
// into A, the explicit share (omt = 1 - theta) at the start-of-step surfaces w0 taken from r.
// Returns 0, or a column that row `cell` of A lacks. (Kept inline: it runs for every face of
// every row in every iteration.)
[[gnu::always_inline]] inline int32_t add_gradient_row(matrices::SparseMatrix_d& a, int32_t cell,
                                                       const matrices::SparseMatrix_d& gradn, int32_t f, double v,
                                                       double theta, double omt, const Array1<double>& w0,
                                                       double& r) {
    const auto cols = matrices::getrowidx_d(gradn, f);
    const auto vals = matrices::getrowval_d(gradn, f);
    int32_t from = a.ia(cell);
    for (long m = 1; m <= cols.size(); ++m) {
        const double vg = v * vals(m);
        if (!add_existing_after(a, cell, from, cols(m), theta * vg)) return cols(m);
        r = r - omt * vg * w0(cols(m));
    }
    return 0;
}

// The flow a held slope s drives through a boundary face of conveyance k along its normal.
inline double slopeflow(double k, double s) {
    if (std::fabs(s) < slope_threshold) return 0.0;
    return -(k * (s / std::sqrt(std::fabs(s))));
}

// row(cell) fills row cell of a and b(cell) and returns 0, or a column the row lacks. With
// pg (a partial grid in use) only its cells are visited, and internal and source flows
// apply to its cells only. Internal flows are taken serially in list order, so a cell
// listed twice takes both.
template <class Setup, class Row>
void assemble(matrices::SparseMatrix_d& a, Array1<double>& b, double dt, const Setup& setup,
              const gridpartialgeometry::GridPartialGeometry* pg, const Row& row, const char* routine) {
    const bool partial = pg != nullptr;
    const gridops::Members rows = partial ? gridops::cell_members(true, pg, 0)
                                          : gridops::Members{nullptr, static_cast<int32_t>(b.size())};
    int32_t bad_row = 0, bad_col = 0;
    double* av = a.a.data();
    double* bv = b.data();
    const long na = a.a.size(), nb = b.size();
    const int chunk = gridops::taken_chunk_for(rows.n);
    // One parallel region: A and b cleared (the barrier after the clears), then the rows,
    // each loop dealt by shares.
    gridops::TeamShares shares;
#pragma omp parallel
    {
        shares.deal(0, na - 1, gridops::taken_chunk_for(na), [&](long lo, long hi) {
            for (long i = lo; i <= hi; ++i) av[i] = 0.0;
        });
        shares.deal(0, nb - 1, gridops::taken_chunk_for(nb), [&](long lo, long hi) {
            for (long i = lo; i <= hi; ++i) bv[i] = 0.0;
        });
        shares.barrier();
        shares.deal(1, rows.n, chunk, [&](long lo, long hi) {
            for (long k = lo; k <= hi; ++k) {
                const int32_t cell = rows(static_cast<int32_t>(k));
                const int32_t miss = row(cell);
                if (miss != 0) {
#pragma omp critical(coeff_rows_missing)
                    if (bad_row == 0 || cell < bad_row) {
                        bad_row = cell;
                        bad_col = miss;
                    }
                }
            }
        });
    }
    if (bad_row != 0)
        mod_writ::error_stop(std::vector<std::string>{std::string("Subroutine ") + routine,
                              " Internal error: the coefficient matrix holds no entry (" + std::to_string(bad_row) +
                                  ", " + std::to_string(bad_col) + ")"});

    const long nint = setup.int_flow_cells.size();
    for (long k = 1; k <= nint; ++k) {
        const int32_t cell = setup.int_flow_cells(k);
        if (partial && pg->cellmap(cell) <= 0) continue;
        b(cell) = b(cell) - dt * setup.int_flow_val(k);
    }
    if (!setup.has_source_flow) return;
    gridops::for_each_member(rows, [&](int32_t cell) { b(cell) = b(cell) - dt * setup.source_flow(cell); });
}

// The rules of the computed kinds, each (cell, list position) -> flow.
template <class Stage, class Grad, class Fgrad, class Igrad>
struct BoundaryRules {
    Stage stage;
    Grad grad;
    Fgrad fgrad;
    Igrad igrad;
};

namespace detail {
// flows(cell_of(k)) = value(cell_of(k), k) for every list position k, a worksharing loop
// inside the caller's parallel region, without a barrier at the end: the kind lists are
// disjoint.
template <class L, class F>
void write_kind(matrices::VecView<double> flows, long n, const L& cell_of, const F& value) {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) nowait
    for (long k = 1; k <= n; ++k) {
        const int32_t cell = cell_of(k);
        flows(cell) = value(cell, static_cast<int32_t>(k));
    }
}
}  // namespace detail

// flows = 0; then by kind in the order stage, flow, rating curve, normal depth, friction
// slope, igrad, flow and velocity (each assigns its cells' flows); then the internal
// flows in list order (a cell listed twice keeps its last flow); then + source flows.
template <class Setup, class Rules>
void boundary_flows(matrices::VecView<double> flows, const Setup& s, const Rules& rules) {
    const long n = flows.size();
    const long nfv = s.flowvel_cells.allocated() ? s.flowvel_cells.extent(2) : 0;
    auto list = [](const Array1<int32_t>& l) { return [&l](long k) { return l(k); }; };
    // the clear and the kinds in one region (a team only for enough cells)
    const long listed = s.stage_cells.size() + s.flow_cells.size() + s.ratc_cells.size() + s.grad_cells.size() +
                        s.fgrad_cells.size() + s.igrad_cells.size() + nfv;
#pragma omp parallel if (n >= 4096 || listed >= 4096)
    {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n))
        for (long i = 1; i <= n; ++i) flows(i) = 0.0;
        detail::write_kind(flows, s.stage_cells.size(), list(s.stage_cells), rules.stage);
        detail::write_kind(flows, s.flow_cells.size(), list(s.flow_cells),
                           [&](int32_t, int32_t k) { return s.flow_val(k); });
        detail::write_kind(flows, s.ratc_cells.size(), list(s.ratc_cells),
                           [&](int32_t, int32_t k) { return s.ratc_val(k); });
        detail::write_kind(flows, s.grad_cells.size(), list(s.grad_cells), rules.grad);
        detail::write_kind(flows, s.fgrad_cells.size(), list(s.fgrad_cells), rules.fgrad);
        detail::write_kind(flows, s.igrad_cells.size(), list(s.igrad_cells), rules.igrad);
        detail::write_kind(flows, nfv, [&](long k) { return s.flowvel_cells(1, k); },
                           [&](int32_t, int32_t k) { return s.flowvel_val(1, k); });
    }
    for (long k = 1; k <= s.int_flow_cells.size(); ++k) flows(s.int_flow_cells(k)) = s.int_flow_val(k);
    if (!s.has_source_flow) return;
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (long i = 1; i <= n; ++i) flows(i) = flows(i) + s.source_flow(i);
}

}  // namespace wep::coeffrows
