// The engine record and the control flow of a step: coefficient structure, release,
// initial velocities, iteration limits, the bottom clamp, a repeated step, the unstable
// stop, the set of areas and the thread count.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/run_stop.h"
#include "state/network_unknowns.h"
#include "state/xs_tables.h"
#include "input/hdf_read.h"
#include "solver/grid_hdf_writer.h"
#include "solver/grid_test_stop.h"
#include "test_q2d_engine_fixture.h"

namespace wep {
namespace {

using test::DwRegion;
using test::sloped;
using test::uneven;

// Row i of the coefficient matrix holds, once and ascending, every cell of the gradient
// rows of the faces of cell i; the Newton matrix shares the structure.
TEST(Q2dEngineRecord, CoefficientStructureIsTheUnionOfTheFaceGradientRows) {
    const test::NamedMesh cases[] = {{"rectangles, rotated lists", test::cartesian_mesh(4, 3, 10.0, 10.0, 0.0, 0.0, 2)},
                 {"triangles", test::triangle_mesh(3, 3, 10.0, 1)},
                 {"fan", test::fan_mesh(7)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwRegion a(k.mesh, [](int) { return 0.0; });
        const solverengine::SolverEngine& e = a.r->engine;
        const auto& gradn = e.coeff_dw.facegrad.gradn;
        const int32_t nc = a.g().ncells;
        for (int32_t i = 1; i <= nc; ++i) {
            std::set<int32_t> want;
            for (int32_t f : gridgeometry::getccwfacesaroundcell(a.g(), i))
                for (int32_t c : matrices::getrowidx_d(gradn, f)) want.insert(c);
            const auto cols = matrices::getrowidx_d(e.coeff_matrix, i);
            EXPECT_EQ(std::vector<int32_t>(cols.begin(), cols.end()), std::vector<int32_t>(want.begin(), want.end()))
                << "row " << i;
            EXPECT_TRUE(want.count(i)) << "row " << i;
        }
        EXPECT_EQ(e.coeff_matrix.ia(nc + 1) - 1, e.coeff_matrix.ja.size());  // packed
        EXPECT_LE(e.coeff_matrix.ja.size(), solverengine::getmatrixsolvernzbound(a.g(), a.r->geometry.bdry.nbdryfacepoints));
        EXPECT_EQ(e.newton_matrix.ia.data(), e.coeff_matrix.ia.data());
        EXPECT_EQ(e.newton_matrix.ja.data(), e.coeff_matrix.ja.data());
        EXPECT_EQ(e.newton_matrix.a.size(), e.coeff_matrix.a.size());
    }
}

TEST(Q2dEngineRecord, ReleaseKeepsTheMatricesOnlyWhenAsked) {
    for (bool release : {false, true}) {
        SCOPED_TRACE(release);
        DwRegion a(test::cartesian_mesh(3, 2, 10.0, 10.0), uneven);
        solverengine::SolverEngine& e = a.e();
        e.coeff_matrix.a(1) = 7.0;
        const long nz = e.coeff_matrix.ja.size();
        solverengine::deallocatesolverengine(e, release);
        EXPECT_FALSE(e.wsel.allocated());
        EXPECT_EQ(e.cell_bottom, nullptr);
        EXPECT_EQ(e.coeff_matrix.ia.present(), !release);
        EXPECT_EQ(e.newton_matrix.ia.present(), !release);
        if (!release) {
            EXPECT_EQ(e.coeff_matrix.ja.size(), nz);
            EXPECT_EQ(e.coeff_matrix.a(1), 7.0);
        }
    }
}

// Initial velocities by equation set and output type (the arrays start at 9).
TEST(Q2dEngineRecord, InitialVelocitiesByEquationSetAndOutputType) {
    const struct {
        int32_t type, output;
        bool vn, faces, points;
    } cases[] = {{0, 4, false, false, false}, {1, 1, false, false, false}, {1, 2, true, false, false},
                 {1, 3, true, true, false},   {1, 4, true, true, true}};
    DwRegion a(test::cartesian_mesh(3, 2, 10.0, 10.0), uneven);
    solverengine::SolverEngine& e = a.e();
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.output));
        e.face_vel.fill(9.0);
        for (auto* v : {&e.face_vel_x, &e.face_vel_y, &e.point_vel_x, &e.point_vel_y}) v->fill(9.0);
        a.r->control.solver_type = k.type;
        a.r->control.output_type = k.output;
        solverregion2d::getinivelregion(*a.r);
        EXPECT_EQ(e.face_vel(1), k.vn ? 0.0 : 9.0);
        EXPECT_EQ(e.face_vel_y(2, 1), k.faces ? 0.0 : 9.0);
        EXPECT_EQ(e.point_vel_x(1, 1), k.points ? 0.0 : 9.0);
    }
}

// What the iteration settings make of one step of a sloped closed basin (and of a lake at
// rest): the solve count, the report and the restore flags. The diffusion-wave
// coefficients of a step are those of its starting surfaces, and the cells' storage is
// linear (flat cells, all wet), so the first solve meets the storage relation: the second
// outer iteration finds its first residual below the inner tolerance, makes no solve and
// sets the outer correction to 0, and the step ends converged after one solve.
TEST(Q2dEngineStep, IterationLimitsAndConvergenceReport) {
    constexpr double huge = std::numeric_limits<double>::max();
    const struct {
        const char* name;
        int32_t max_iter;
        bool at_rest;
        int32_t num_iter;
        bool not_converged;
        double outer;  // expected outer_correction, or -1: any value at or above tol_outer
        double outer_tol;
    } cases[] = {
        {"no iteration allowed", 0, false, 0, true, huge, 0.0},
        {"one solve allowed", 1, false, 1, true, -1.0, 0.0},
        {"moving water: the second outer iteration needs no solve", 20, false, 1, false, 0.0, 0.0},
        // the first solve of the level pool moves its surface by round-off only
        {"at rest: the first solve only", 20, true, 1, false, 0.0, 1e-9},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwRegion a(test::cartesian_mesh(20, 2, 100.0, 100.0), uneven);
        a.r->control.max_iter = k.max_iter;
        a.r->control.tol_outer = 1e-6;
        a.r->control.dt = 600.0;
        a.start([&](double x, double y) { return k.at_rest ? 4.0 : 2.0 + sloped(x, y); });
        const Array1<double> w0 = a.r->wsel;
        a.step();
        const solverconvergence::SolverConvergence& cv = a.r->convergence;
        EXPECT_EQ(cv.num_iter, k.num_iter);
        EXPECT_EQ(cv.not_converged, k.not_converged);
        EXPECT_FALSE(cv.restored);
        if (k.outer >= 0.0) {
            EXPECT_ABS(cv.outer_correction, k.outer, k.outer_tol);
        } else {
            EXPECT_GE(cv.outer_correction, a.r->control.tol_outer);
        }
        if (k.max_iter == 0) {
            EXPECT_TRUE(a.r->wsel == w0);
        }
    }
}

// The region's call-up into the run's 1D/2D coupling is made once by the coefficient step
// of every outer iteration (counts of the moving-water cases above: no outer iteration, one,
// two), with the area, the region's control and set-up and, for the diffusion wave, the
// engine's iterate; the shallow-water first outer iteration hands the start-of-step
// surfaces, the later ones the iterate.
TEST(Q2dEngineStep, EachOuterIterationCallsUpThroughTheRegion) {
    const struct {
        const char* name;
        int32_t solver_type;
        int32_t max_iter;
        int expected_calls;  // -1: any number from one up
    } cases[] = {
        {"diffusion wave, no iteration allowed", 1, 0, 0},
        {"diffusion wave, one solve allowed", 1, 1, 1},
        {"diffusion wave, the second outer iteration needs no solve", 1, 20, 2},
        {"shallow water", 2, 20, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwRegion a(test::cartesian_mesh(20, 2, 100.0, 100.0), uneven, 0.035, false, k.solver_type);
        a.r->control.max_iter = k.max_iter;
        a.r->control.tol_outer = 1e-6;
        a.r->control.dt = 600.0;
        a.r->nqd = 3;
        a.start([&](double x, double y) { return 2.0 + sloped(x, y); });
        std::vector<const Array1<double>*> surfaces;
        int wrong = 0;
        a.r->compute1d = [&](int32_t area, solvercontrol::SolverControl& control, gridbathstate::GridBathState& fs,
                             hydraulicsetup::HydraulicSetup& setup, const Array1<double>& ws, const Array1<double>& zb,
                             int32_t ncells, const Array1<double>& vn, int32_t nfaces) {
            surfaces.push_back(&ws);
            const bool right = area == 3 && &control == &a.r->control && &setup == &a.r->setup &&
                               &fs == &solverregion2d::activefacestate(*a.r) && &zb == a.e().cell_bottom &&
                               ncells == a.g().ncells && &vn == &a.r->face_vel && nfaces == a.g().nfaces;
            if (!right) ++wrong;
        };
        a.step();
        EXPECT_EQ(wrong, 0);
        if (k.expected_calls >= 0) {
            EXPECT_EQ(static_cast<int>(surfaces.size()), k.expected_calls);
        } else {
            ASSERT_GE(surfaces.size(), 2u);
        }
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            const bool start_of_step = k.solver_type == 2 && i == 0;
            EXPECT_EQ(surfaces[i], start_of_step ? &a.r->setup.wsel_start : &a.r->wsel) << "call " << i + 1;
        }
    }
}

TEST(Q2dEngineStep, EquationSetZeroTouchesNothing) {
    DwRegion a(test::cartesian_mesh(4, 2, 50.0, 50.0), uneven);
    a.start(sloped);
    a.r->convergence.num_iter = 42;
    a.r->wsel(1) = 123.0;
    a.r->control.solver_type = 0;
    const Array1<double> w = a.r->wsel, w0 = a.r->setup.wsel_start;
    a.step();
    EXPECT_TRUE(a.r->wsel == w);
    EXPECT_TRUE(a.r->setup.wsel_start == w0);
    EXPECT_EQ(a.r->convergence.num_iter, 42);
}

// A cell whose bottom lies above the starting level ends the step exactly at its bottom;
// the others keep their level.
TEST(Q2dEngineStep, SurfacesBelowTheBottomEndAtTheBottom) {
    DwRegion a(test::cartesian_mesh(4, 3, 50.0, 50.0), [](int c) { return c == 5 ? 3.0 : 0.0; });
    a.start([](double, double) { return 2.0; });
    int32_t high = 0;
    for (int32_t c = 1; c <= a.g().ncells; ++c)
        if (a.bottom(c) == 3.0) high = c;
    ASSERT_NE(high, 0);
    a.step();
    EXPECT_EQ(a.r->wsel(high), 3.0);
    for (int32_t c = 1; c <= a.g().ncells; ++c)
        if (!a.is_virtual(c) && c != high) {
            EXPECT_ABS(a.r->wsel(c), 2.0, 1e-9) << "cell " << c;
        }
}

// A repeated step starts again from the surfaces and volumes the first attempt saved,
// skips the per-step refresh of the store (a source flow set in between stays unseen) and
// reaches the same result.
TEST(Q2dEngineStep, RepeatedStepStartsFromTheSavedState) {
    DwRegion a(test::cartesian_mesh(20, 2, 100.0, 100.0), uneven);
    a.r->control.dt = 30.0;
    a.start(sloped);
    a.step();
    a.step();
    const Array1<double> first = a.r->wsel, start = a.r->setup.wsel_start, vstart = a.e().volume_start;
    a.r->control.init_type = 3;
    a.r->setup.source_flow(1) = 1.0;
    a.step();
    EXPECT_FALSE(a.r->setup.has_source_flow);
    a.r->setup.source_flow(1) = 0.0;
    EXPECT_TRUE(a.r->setup.wsel_start == start);
    EXPECT_TRUE(a.e().volume_start == vstart);
    for (int32_t c = 1; c <= a.g().ncells; ++c) EXPECT_ABS(a.r->wsel(c), first(c), 1e-10) << "cell " << c;
}

// A water surface that becomes NaN marks the run unstable (at the time of the step's end,
// as a breakdown of the 1D solution does) and ends the step at once: seven records naming
// the step's date and time, once per run; no stop of the run (its time loop ends it with
// the shut-down of an unstable run). The step keeps the NaN surfaces (no raise to the
// cell bottoms hides them from the checks after the step).
TEST(Q2dEngineStep, NaNSurfaceMarksTheRunUnstableAndEndsTheStep) {
    DwRegion a(test::cartesian_mesh(3, 2, 50.0, 50.0), uneven);
    a.start(sloped);
    solverengine::ch_date_time_2d = "01JAN2000 12:30:00";
    solverengine::ch_date_time_2d.resize(32, ' ');
    mod_ccomp::t = 12.5f;
    solverengine::computecoeffnewton(a.e());
    a.e().newton_rhs(2) = std::numeric_limits<double>::quiet_NaN();
    {
        test::CaptureOutput out;
        solverengine::computeinnersolutiondynamic(a.e());  // returns: no RunStop
        const std::string t = out.text();
        const std::vector<std::string> want = {"FONT= RED LARGE", "2D Solution went unstable", "FONT= BLUE",
                                               "At time:  01JAN2000 12:30:00", "FONT= BLACK"};
        std::size_t at = 0;
        for (const std::string& w : want) {
            const std::size_t p = t.find(" " + w, at);
            ASSERT_NE(p, std::string::npos) << w << " in\n" << t;
            at = p;
        }
        EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 7);
    }
    EXPECT_TRUE(a.e().is_unstable);
    EXPECT_TRUE(mod_misc::is_unstable);
    EXPECT_EQ(mod_misc::time_unstable, 12.5f);

    // a whole step from a NaN starting surface: it ends after the first Newton solution,
    // with the NaN left in place and no second report; the time of the first instability
    // stays
    mod_ccomp::t = 13.0f;
    a.start(sloped);
    a.r->wsel(2) = std::numeric_limits<double>::quiet_NaN();  // the step continues from the engine's surfaces
    solverconvergence::SolverConvergence conv;
    {
        test::CaptureOutput out;
        solverengine::solvetimestep(a.e(), a.r->control, a.r->setup, conv, a.r->compute1d);
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_TRUE(a.e().is_unstable);
    EXPECT_EQ(conv.num_iter, 1);
    EXPECT_TRUE(std::isnan(a.r->wsel(2)));
    EXPECT_EQ(mod_misc::time_unstable, 12.5f);
    solverengine::ch_date_time_2d = std::string(32, ' ');

    // the next step from finite surfaces clears the engine's flag
    a.start(sloped);
    solverengine::solvetimestep(a.e(), a.r->control, a.r->setup, conv, a.r->compute1d);
    EXPECT_FALSE(a.e().is_unstable);
}

// The volume imbalance collects the negative right-hand sides of dry cells: per cell with
// source flows, else at the flow boundary next to a dry cell with an outflow; only
// boundary cells enter the total. Cell 1 is a real cell, v its virtual neighbour.
TEST(Q2dEngineStep, VolumeImbalanceOfDryCells) {
    const struct {
        const char* name;
        bool sources;
        double flow;       // outflow of v's flow boundary
        double w1, rhs1;   // surface (bottom 0) and Newton right-hand side of cell 1
        double wv, rhsv;   // the same of v (bottom 0)
        double work1, workv, total;
    } cases[] = {
        {"sources: dry real cell", true, 0.0, -0.5, -5.0, 0.0, 0.0, -5.0, 0.0, 0.0},
        {"sources: dry boundary cell", true, 0.0, 1.0, -5.0, -0.5, -2.0, 0.0, -2.0, -2.0},
        {"sources: at the bottom is wet", true, 0.0, 0.0, -5.0, 0.0, -2.0, 0.0, 0.0, 0.0},
        {"sources: zero right-hand side", true, 0.0, -0.5, 0.0, -0.5, 0.0, 0.0, 0.0, 0.0},
        {"outflow next to a dry cell", false, 4.0, -0.5, -3.0, 0.0, 0.0, 0.0, -3.0, -3.0},
        {"inflow next to a dry cell", false, -4.0, -0.5, -3.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {"outflow next to a wet cell", false, 4.0, 0.5, -3.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwRegion a(test::cartesian_mesh(3, 1, 10.0, 10.0), [](int) { return 0.0; });
        const int32_t v = a.virtual_cells('w').front();
        ASSERT_EQ(a.interior(v), 1);
        a.declare_flow({v}, k.flow);
        solverengine::SolverEngine& e = a.e();
        e.wsel.fill(1.0);
        e.newton_rhs.fill(0.0);
        e.wsel(1) = k.w1;
        e.newton_rhs(1) = k.rhs1;
        e.wsel(v) = k.wv;
        e.newton_rhs(v) = k.rhsv;
        a.r->setup.has_source_flow = k.sources;
        solverengine::computecellvolimbalance(e, a.r->setup);
        EXPECT_EQ(e.cell_work(1), k.work1);
        EXPECT_EQ(e.cell_work(v), k.workv);
        EXPECT_EQ(e.vol_imbalance, k.total);
    }
}

// Two areas stepped through the set, one after the other and side by side, end where
// each area stepped alone ends.
TEST(Q2dEngineMultiple, SetOfTwoAreasMatchesEachAreaAlone) {
    std::vector<test::TestMesh> meshes = {test::cartesian_mesh(10, 2, 80.0, 80.0), test::triangle_mesh(6, 3, 60.0)};
    auto run_alone = [&](std::size_t k) {
        DwRegion a(meshes[k], uneven);
        a.r->control.dt = 30.0;
        a.start(sloped);
        for (int s = 0; s < 4; ++s) a.step();
        return Array1<double>(a.r->wsel);
    };
    const Array1<double> alone[2] = {run_alone(0), run_alone(1)};
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "side by side" : "in order");
        solvermultiple2d::SolverMultiple2D m;
        solvermultiple2d::allocatemultiplegeometries(m, 2);
        std::vector<test::TestMesh> own = meshes;
        double v0[2];
        for (int32_t i = 1; i <= 2; ++i) {
            solverregion2d::SolverRegion2D& r = m.regions(i);
            test::build_dw_region(r, own[static_cast<std::size_t>(i - 1)], uneven);
            r.control.dt = 30.0;
            test::start_region(r, sloped);
            v0[i - 1] = solvermultiple2d::getoneregionvolume(m, i);
        }
        solvermultiple2d::initmultiple2dparallel(m, parallel);
        solvermultiple2d::initmultiple2dnumthreads(m, 2);
        for (int s = 0; s < 4; ++s) solvermultiple2d::solvemultiple2d(m);
        for (int32_t i = 1; i <= 2; ++i) {
            EXPECT_TRUE(m.regions(i).wsel == alone[i - 1]) << "area " << i;
            EXPECT_REL(solvermultiple2d::getoneregionvolume(m, i), v0[i - 1], 1e-11);
        }
    }
}

// Norm: max |W(n threads) - W(1 thread)| (n 3 and 4) over all cells after ten steps of the
// inclined channel; threshold 1e-12 ft.
TEST(Q2dEngineThreads, OneAndFourThreadsAgree) {
    auto run = [](int32_t threads) {
        const double slope = 1e-3, dx = 50.0;
        DwRegion a(test::cartesian_mesh(30, 3, dx, dx), [&](int c) { return 10.0 - slope * dx * (c % 30 + 0.5); });
        a.declare_flow(a.virtual_cells('w'), -50.0);
        a.declare_grad(a.virtual_cells('e'), -slope);
        a.r->control.num_threads = threads;
        a.start([&](double x, double) { return 10.5 - slope * x; });
        for (int s = 0; s < 10; ++s) a.step();
        return std::pair(Array1<double>(a.r->wsel), a.r->convergence.num_iter);
    };
    const int saved = omp_get_max_threads();
    const auto [w1, n1] = run(1);
    for (const int threads : {3, 4}) {  // 3: an uneven split
        const auto [wn, nn] = run(threads);
        EXPECT_EQ(n1, nn) << threads;
        for (long c = 1; c <= w1.size(); ++c) EXPECT_ABS(wn(c), w1(c), 1e-12) << "cell " << c << ", threads " << threads;
    }
    omp_set_num_threads(saved);
}

// The set reads its areas by name from the plan file, each region named as listed; a
// name without a group stops the run with the missing-area report after the areas
// before it were read.
TEST(Q2dEngineMultiple, ReadsAreasByNameAndStopsOnAMissingOne) {
    hdf_quiet_errors();
    test::TempDir dir;
    const std::string path = dir.file("plan.p01.hdf");
    test::TestMesh north = test::cartesian_mesh(3, 2, 10.0, 10.0), south = test::triangle_mesh(2, 2, 10.0);
    test::flat_tables(north, uneven, 0.035);
    test::flat_tables(south, uneven, 0.035);
    {
        test::TestPlanHdf f(path);
        f.write_area("North", north);
        f.write_area("South", south);
    }
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t areas = H5Gopen2(file, "/Geometry/2D Flow Areas", H5P_DEFAULT);
    const hid_t bc = H5Gopen2(file, "/Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT);
    solvermultiple2d::SolverMultiple2D m;
    solvermultiple2d::readmultiplegeometries(m, areas, bc, {"South           ", "North"});
    ASSERT_EQ(m.num_regions, 2);
    EXPECT_EQ(m.regions(1).name, "South           ");
    EXPECT_EQ(m.regions(2).name, "North           ");
    EXPECT_EQ(m.regions(1).geometry.grid.ncells, south.ncells());
    EXPECT_EQ(m.regions(2).geometry.grid.ncells, north.ncells());

    const std::string lines = test::stop_lines(
        [&] { solvermultiple2d::readmultiplegeometries(m, areas, bc, {"North", "West"}); });
    EXPECT_NE(lines.find("Data for 2D Area is missing.\nCheck the Geometry Associations and\nthe 2D mesh for problems."),
              std::string::npos)
        << lines;
    EXPECT_EQ(m.regions(1).geometry.grid.ncells, north.ncells());
    H5Gclose(bc);
    H5Gclose(areas);
    H5Fclose(file);
}

TEST(Q2dEngineMultiple, ThreadCountOfTheSetAndLookupByName) {
    const int saved = omp_get_max_threads();
    const struct {
        int32_t requested, available, expected;
    } cases[] = {{3, 8, 3}, {0, 8, 4}, {-1, 6, 3}, {0, 5, 5}, {0, 1, 1}, {0, 2, 1}};
    solvermultiple2d::SolverMultiple2D m;
    for (const auto& k : cases) {
        omp_set_num_threads(k.available);
        solvermultiple2d::initmultiple2dnumthreads(m, k.requested);
        EXPECT_EQ(m.num_threads, k.expected) << k.requested << " of " << k.available;
    }
    omp_set_num_threads(saved);

    solvermultiple2d::allocatemultiplegeometries(m, 5);
    const char* names[] = {"North", "South", "Pond", "East", "Pond"};
    for (int32_t i = 1; i <= 5; ++i) {
        m.regions(i).name = names[i - 1];
        m.regions(i).name.resize(16, ' ');
    }
    EXPECT_EQ(solvermultiple2d::getregbyname(m, "Pond"), &m.regions(3));
    EXPECT_EQ(solvermultiple2d::getregbyname(m, "West"), nullptr);
    solvermultiple2d::allocatemultiplegeometries(m, 0);
    EXPECT_EQ(m.num_regions, 0);
    EXPECT_EQ(solvermultiple2d::getregbyname(m, "Pond"), nullptr);
}

// Boundary volumes are the boundary flows times dt: zero with dt 0, and with no equation
// set the caller's values only scaled.
TEST(Q2dEnginePost, BoundaryVolumesAndAreaVolume) {
    DwRegion a(test::cartesian_mesh(6, 2, 40.0, 40.0), uneven);
    a.declare_flow(a.virtual_cells('w'), -5.0);
    a.start([](double, double) { return 3.0; });
    a.step();
    const int32_t v = a.virtual_cells('w').front();
    Array1<double> flows(a.g().ncells), vols(a.g().ncells);
    solverregion2d::postprocessregionbcflow(*a.r, flows);
    EXPECT_EQ(flows(v), -5.0);
    a.r->control.dt = 0.0;
    solverregion2d::postprocessregionbcvol(*a.r, vols);
    for (double x : vols) EXPECT_EQ(x, 0.0);
    a.r->control.dt = 2.0;
    a.r->control.solver_type = 0;
    vols.fill(3.0);
    solverregion2d::postprocessregionbcvol(*a.r, vols);
    for (double x : vols) EXPECT_EQ(x, 6.0);
    // Two volume requests in a row agree; the second finds the cell state current.
    const double v1 = a.volume();
    EXPECT_TRUE(a.e().cell_state_current);
    EXPECT_EQ(a.volume(), v1);
}

}  // namespace
}  // namespace wep
