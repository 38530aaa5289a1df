// Timing of the 1D finite-volume engine on regions of about 100,000 cells: a long prismatic
// reach (100,000 cells of 100 ft on slope 1e-4) and a tree of 1,023 reaches of 98 cells
// joined at 511 three-branch junctions (100,765 cells); rectangular channels 20 ft wide,
// n 0.03, inflow at the upstream ends, normal depth at the outlet.
//
//   BM_fv1d_step       one time step of 60 s (outer and Newton iterations); range(0) the
//                      network (0 reach, 1 tree, 2 the reach cut to 25,000 cells: cost per
//                      cell against size), range(1) the equation set, range(2) threads.
//                      Counters: cell-steps per second, Newton steps of the step.
//   BM_fv1d_assembly   the outer iteration's coefficients and cell equations plus one Newton
//                      matrix and residual (same ranges)
//   BM_fv1d_solve      one direct solve of that Newton system (same ranges)
// The time split of a step: assembly x outer iterations and solve x Newton steps, the rest
// (cell-state updates, convergence measures, face velocities) the remainder.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <map>
#include <memory>
#include <tuple>

#include "solver/fv1d_region_fixture.h"

namespace {

using namespace wep;

struct Case {
    std::unique_ptr<solverregion1d::SolverRegion1D> r;
    test::fv1d_network net;
};

Case make_case(int network, int set) {
    Case c;
    test::fv1d_channel ch;
    ch.depth_max = 12.0;
    ch.depth_step = 0.5;
    if (network == 0 || network == 2) {
        test::fv1d_reach rc;
        rc.cell_length.assign(network == 0 ? 100000 : 25000, 100.0);
        c.net.reaches = {rc};
        ch.z_up = {1000.0};
        ch.slope = {1e-4};
    } else {
        const int nr = 1023, nj = 511;
        c.net.njunctions = nj;
        c.net.branch_length.assign(nj, 50.0);
        for (int i = 1; i <= nr; ++i) {
            test::fv1d_reach rc;
            rc.cell_length.assign(98, 100.0);
            rc.ds_junction = i >= 2 ? i / 2 : 0;
            rc.us_junction = i <= nj ? i : 0;
            c.net.reaches.push_back(rc);
            int level = 0;
            for (int k = i; k > 1; k /= 2) ++level;
            ch.z_up.push_back(4.9 * (level + 1));
            ch.slope.push_back(5e-4);
        }
    }
    c.r = test::make_dw_region(c.net, ch, 60.0, nullptr, set);
    solverregion1d::SolverRegion1D& r = *c.r;
    r.control.tol_inner = 1e-3;
    r.control.tol_outer = 1e-3;
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    std::vector<int32_t> inflow, outflow;
    for (size_t k = 0; k < c.net.reaches.size(); ++k)
        if (c.net.reaches[k].us_junction == 0) inflow.push_back(g.facecell_us(c.net.first_xs[k]));
    outflow.push_back(g.facecell_ds(c.net.last_xs[0]));
    hydraulicsetup::sethydraulicsextbdryflow(r.hydraulics, hydraulicsetup::list_of(inflow));
    hydraulicsetup::gethydraulicsextbdryflowval(r.hydraulics).fill(network != 1 ? 200.0 : 2.0);
    hydraulicsetup::sethydraulicsextbdrygrad(r.hydraulics, hydraulicsetup::list_of(outflow));
    hydraulicsetup::gethydraulicsextbdrygradval(r.hydraulics)(1) = network != 1 ? -1e-4 : -5e-4;
    for (int cc = 1; cc <= g.ncells; ++cc) r.hydraulics.wsel_start(cc) = r.geometry.bath.cellminelev(cc) + 3.0;
    if (set == 2) r.hydraulics.face_vel_start.fill(0.0);
    // a few steps to put the flow in motion
    for (int k = 0; k < 3; ++k) {
        r.control.init_type = k == 0 ? 1 : 2;
        solverregion1d::solveregion(r);
    }
    r.control.init_type = 2;
    return c;
}

Case& shared_case(int network, int set) {
    static std::map<std::pair<int, int>, Case> cases;
    auto it = cases.find({network, set});
    if (it == cases.end()) it = cases.emplace(std::make_pair(network, set), make_case(network, set)).first;
    return it->second;
}

void set_threads(solverregion1d::SolverRegion1D& r, int n) {
    r.control.num_threads = n;
    omp_set_num_threads(n);
}

void BM_fv1d_step(benchmark::State& state) {
    Case& c = shared_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    solverregion1d::SolverRegion1D& r = *c.r;
    set_threads(r, static_cast<int>(state.range(2)));
    for (auto _ : state) solverregion1d::solveregion(r);
    state.counters["cells"] = r.geometry.gridgeom.ncells;
    state.counters["newton_steps"] = r.convergence.num_iter;
    state.counters["cell_steps_per_s"] =
        benchmark::Counter(static_cast<double>(r.geometry.gridgeom.ncells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_fv1d_assembly(benchmark::State& state) {
    Case& c = shared_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    solverregion1d::SolverRegion1D& r = *c.r;
    set_threads(r, static_cast<int>(state.range(2)));
    solverengine1d::SolverEngine1D& e = r.engine;
    for (auto _ : state) {
        if (r.control.solver_type == 1) {
            solvercoeffdw1d::precoeffdw(e.coeffdw, r.control, r.hydraulics, r.hydraulics.wsel_start, e.cellwsel,
                                        *e.cellminelev, e.cellstate.cellvolume, e.facevel, true);
            solvercoeffdw1d::computecoeffdw(e.coeffdw, e.coefmat, e.rhs, e.cellwsel, r.control, r.hydraulics);
        } else {
            solvercoeffsv1d::precoeffsv(e.coeffsv, r.control, r.hydraulics, r.hydraulics.wsel_start, e.cellwsel,
                                        r.hydraulics.face_vel_start, e.faceflow, e.facevel, e.faceflow, nullptr, true);
            solvercoeffsv1d::computecoeffsv(e.coeffsv, e.coefmat, e.rhs, e.cellwsel, r.control, r.hydraulics);
        }
        solverengine1d::computecoeffnewton(e);
    }
}

void BM_fv1d_solve(benchmark::State& state) {
    Case& c = shared_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    solverregion1d::SolverRegion1D& r = *c.r;
    set_threads(r, static_cast<int>(state.range(2)));
    solverengine1d::SolverEngine1D& e = r.engine;
    solverengine1d::computecoeffnewton(e);
    const Array1<double> keep = e.cellwsel;
    for (auto _ : state) {
        matrixsolver::solvematrix(e.matsolver, e.newtonmat, matrices::VecView<const double>(e.residual),
                                  matrices::VecView<double>(e.correction));
    }
    e.cellwsel = keep;
}

#define WEP_FV1D_ARGS ArgsProduct({{0, 1}, {1, 2}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime()

BENCHMARK(BM_fv1d_step)->WEP_FV1D_ARGS->Iterations(5);
BENCHMARK(BM_fv1d_step)->ArgsProduct({{2}, {1, 2}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_fv1d_assembly)->WEP_FV1D_ARGS->Iterations(5);
BENCHMARK(BM_fv1d_solve)->WEP_FV1D_ARGS->Iterations(5);

}  // namespace
