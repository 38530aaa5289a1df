// The step of the finite-volume network: the start-up loading of the network's unknowns into
// the region, the hand-back of the region's result as changes and diagnostics, the
// initialisation types of a run (repeated steps included), and the step-start boundary values.
// Truth: values worked by hand from the loaded unknowns (means of two sections, q / A of a
// rectangle, the crossing rule), sign conventions stated by the network (inflows negative
// out of a cell), straight-line rating-curve families (flow (zh - zt)/a), and a repeated step
// that must reproduce the result of its first attempt.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "coupling/q1d_compute.h"
#include "coupling/q1d_restart.h"
#include "coupling/q1d_solve.h"
#include "output/hdf_un_hooks.h"
#include "output/restart_file.h"
#include "network/rating_family_fixture.h"
#include "network/update_unknowns.h"
#include "solver/fv1d_bathymetry.h"
#include "solver/fv1d_coeff_sv.h"
#include "solver/fv1d_region_fixture.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

using namespace wep;
namespace hs = wep::hydraulicsetup;

namespace {

constexpr double dx = 200.0;     // cross-section spacing (ft)
constexpr double width = 20.0;   // rectangular channel (ft)

// Property table of the rectangle for the network's section properties: rows every 0.05 ft
// above the invert, channel only (area w y, Manning conveyance with n = 0.03).
void rect_table(cvar_xs& t, float zmin) {
    const int np = 600;
    const float dz = 0.05f;
    t.np = np;
    t.alloc_points(np);
    for (int k = 1; k <= np; ++k) {
        const double y = k * static_cast<double>(dz), area = width * y;
        t.area_ch(k) = static_cast<float>(area);
        t.conv_ch(k) = static_cast<float>(1.486 / 0.03 * area * std::pow(area / (width + 2.0 * y), 2.0 / 3.0));
        t.top_width(k) = static_cast<float>(width);
        t.alpha(k) = 1.0f;
    }
    t.z_min = zmin;
    t.z_start = zmin + dz;
    t.dz = dz;
    t.z_pt = 3.4e38f;
    t.z_slot = 3.4e38f;
    t.w_slot = 0.0f;
    t.elv = 3.4e38f;
    t.z_stor = 3.4e38f;
}

// Reaches of cross sections 200 ft apart in a 20 ft rectangle on slope 0.001, every end
// external, optionally with isolated storage-area cells; the network's model state numbered
// as the region (cross section i is face i, node i unless a map is given).
struct q1d_net {
    test::fv1d_network net;
    test::fv1d_channel ch;
    std::vector<double> zf;  // face inverts (ft)
    std::unique_ptr<solverregion1d::SolverRegion1D> r;
    int nxs = 0;

    q1d_net(std::vector<int> xs_per_reach, int nstorage = 0, double dt = 10.0, double slope = 0.001) {
        for (int n : xs_per_reach) {
            test::fv1d_reach rc;
            rc.cell_length.assign(n - 1, dx);
            net.reaches.push_back(rc);
            ch.z_up.push_back(20.0);
            ch.slope.push_back(slope);
            nxs += n;
        }
        net.nstorage = nstorage;
        ch.width = width;
        r = test::make_sw_region(net, ch, dt, &zf);
        const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
        mod_q1d::pt_first_q1d_sa_cell = nstorage > 0 ? 1 : 0;
        mod_q1d::pt_first_q1d_linear_cell = 1 + nstorage;
        mod_q1d::pt_first_q1d_bdry_cell = 1 + nstorage + (nxs - static_cast<int>(xs_per_reach.size()));
        mod_q1d::num_of_q1d_cells = g.ncells;
        mod_q1d::ncsa2nsa.allocate_fill(1, g.ncells, 0);
        mod_q1d::nsa2ncsa.allocate_fill(1, std::max(nstorage, 1), 0);
        for (int k = 1; k <= nstorage; ++k) {
            mod_q1d::ncsa2nsa(k) = k;
            mod_q1d::nsa2ncsa(k) = k;
        }
        mod_q1d::q1d_tol = r->control.tol_outer;
        std::vector<int> node_of(nxs + 1);
        for (int i = 1; i <= nxs; ++i) node_of[i] = i;
        set_nodes(node_of, nxs);
        mod_ccomp::z.allocate_fill(1, nxs, 0.0f);
        mod_ccomp::q.allocate_fill(1, nxs, 0.0f);
        mod_ccomp::dz.allocate_fill(1, nxs, 0.0f);
        mod_ccomp::dq.allocate_fill(1, nxs, 0.0f);
        mod_data::cvar_xs_a.allocate(nxs);
        for (int i = 1; i <= nxs; ++i) rect_table(mod_data::cvar_xs_a(i), static_cast<float>(zf[i]));
        mod_storage::storage_alloc(nstorage);
        mod_data::store_a.allocate(std::max(nstorage, 1));
        mod_data::job_c_sav.num_reach = static_cast<int32_t>(xs_per_reach.size());
        mod_data::job_c_sav.num_junction = 0;
        mod_time::d_time_delta = dt / 3600.0;
    }

    // Nodes of the cross sections (node_of[i] for section i) among num_node nodes; the
    // nodes between sections get the given types (default cross sections).
    static void set_nodes(const std::vector<int>& node_of, int num_node) {
        const int nxs = static_cast<int>(node_of.size()) - 1;
        mod_ibc::num_of_ics = nxs;
        mod_ibc::ics2node.allocate_fill(1, nxs, 0);
        mod_ibc::node2ics.allocate_fill(1, num_node, 0);
        mod_data::node_a.allocate(num_node);
        for (int n = 1; n <= num_node; ++n) mod_data::node_a(n).node_type = 1;
        int last = 0;
        for (int n = 1, i = 1; n <= num_node; ++n) {
            if (i <= nxs && node_of[i] == n) last = i++;
            mod_ibc::node2ics(n) = last;  // a structure node: the section before it
        }
        for (int i = 1; i <= nxs; ++i) mod_ibc::ics2node(i) = node_of[i];
        // the section properties read the map of the network's tables
        mod_tepo::alloc_node2ics(std::max(num_node, nxs));
        for (int i = 1; i <= nxs; ++i) mod_tepo::ics2node(i) = node_of[i];
        for (int n = 1; n <= num_node; ++n) mod_tepo::node2ics(n) = mod_ibc::node2ics(n);
        mod_cxs::cxs_alloc(num_node);
        mod_q1d::is_node_dry_a.allocate_fill(1, num_node, false);
        mod_data::job_c_sav.num_node = num_node;
    }

    double invert(int cell) const { return r->geometry.bath.cellminelev(cell); }
    const gridgeometry1d::GridGeometry1D& grid() const { return r->geometry.gridgeom; }
};


}  // namespace

// The first call's loading: face flows and start velocities q / A (no flow gives 0 and a
// negative flow a negative velocity, where the preset +HUGE would make the first face flows
// infinite), interior cells at the mean of their sections or at their invert when both
// sections are dry (one dry section is not enough), no cell below its invert, storage-area
// cells at their stage, reach-end cells as the cell inside (then raised to their own
// invert), the changes cleared, the search hints restarted.
TEST(Q1dSolveLoad, CellsAndFacesFromTheUnknowns) {
    q1d_net t({8}, 1);
    namespace cc = mod_ccomp;
    for (int i = 1; i <= 8; ++i) {
        cc::z(i) = static_cast<float>(t.zf[i] + 2.0);
        cc::q(i) = 100.0f;
        cc::dz(i) = 5.0f;
        cc::dq(i) = 5.0f;
    }
    cc::q(3) = 0.0f;
    cc::q(4) = -50.0f;
    cc::z(1) = static_cast<float>(t.zf[1] - 1.0);  // below the invert
    cc::z(2) = static_cast<float>(t.zf[2] - 1.0);
    mod_q1d::is_node_dry_a(6) = true;
    mod_q1d::is_node_dry_a(7) = true;
    mod_storage::zsa(1) = 15.25f;
    const int lin = mod_q1d::pt_first_q1d_linear_cell;  // reach cell j (sections j, j+1) is lin + j - 1
    for (int k = lin; k < mod_q1d::pt_first_q1d_bdry_cell; ++k) t.r->geometry.bath.bathcells(k).lastidx = 2;
    solvercontrol::initsolvercontrolinittype(t.r->control, 2);

    q1d_solve_load_start(mod_data::job_c_sav, *t.r);

    const hs::HydraulicSetup& s = t.r->hydraulics;
    // the section properties add an overbank area floor of 0.001 ft^2
    for (int i : {5, 6, 7, 8}) EXPECT_REL(s.face_vel_start(i), 100.0 / (width * 2.0), 1e-4) << i;
    EXPECT_EQ(s.face_vel_start(3), 0.0);
    EXPECT_REL(s.face_vel_start(4), -50.0 / (width * 2.0), 1e-4);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(t.r->engine.faceflow(i), static_cast<double>(cc::q(i))) << i;

    const auto cell = [&](int j) { return lin + j - 1; };
    EXPECT_EQ(s.wsel_start(cell(1)), t.invert(cell(1)));  // mean below the invert
    // the mean in single precision, whatever the direction of flow (cell 3 carries -50 + 0)
    for (int j : {2, 3, 4, 5, 7})
        EXPECT_EQ(s.wsel_start(cell(j)), static_cast<double>((cc::z(j) + cc::z(j + 1)) * 0.5f)) << j;
    EXPECT_EQ(s.wsel_start(cell(6)), t.invert(cell(6)));  // both sections dry
    EXPECT_GT(s.wsel_start(cell(5)), t.invert(cell(5)) + 0.5);
    EXPECT_EQ(s.wsel_start(1), 15.25);  // the storage-area cell
    const gridgeometry1d::GridGeometry1D& g = t.grid();
    const int us_end = g.facecell_us(1), ds_end = g.facecell_ds(8);
    EXPECT_EQ(s.wsel_start(us_end), std::max(s.wsel_start(cell(1)), t.invert(us_end)));
    EXPECT_EQ(s.wsel_start(ds_end), std::max(s.wsel_start(cell(7)), t.invert(ds_end)));
    EXPECT_GT(s.wsel_start(ds_end), t.invert(ds_end));
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(cc::dz(i), 0.0f);
        EXPECT_EQ(cc::dq(i), 0.0f);
    }
    for (int k = lin; k < mod_q1d::pt_first_q1d_bdry_cell; ++k) EXPECT_EQ(t.r->geometry.bath.bathcells(k).lastidx, 1);
    EXPECT_EQ(t.r->control.init_type, 1);
}

// On a steep bed (sections 200 ft apart falling 10 ft, 1 ft deep) a cell's mean level does not
// reach its upper section's invert: a level pool there would hold water the sections do not
// have. Such a cell starts where its downstream face, from the cell's level by the face rule,
// stands at the downstream section's stage (the last cell with the end cell below following
// it), so under the mean.
TEST(Q1dSolveLoad, CellsInTheirFallStartAtTheStageOfTheirLowerSection) {
    q1d_net t({6}, 0, 10.0, 0.05);
    // as the network run fills them: each reach cell's bottom (and its table's first point) at
    // its lower section's invert, the end cells at their face's
    gridbathymetry1d::GridBathymetry1D& bath = t.r->geometry.bath;
    const gridgeometry1d::GridGeometry1D& grid = t.grid();
    for (int c = 1; c <= grid.ncells; ++c) {
        if (grid.celltype(c) != -4) continue;
        const double shift = t.zf[grid.cellface_ds(c)] - bath.cellminelev(c);
        bath.cellminelev(c) += shift;
        for (int k = 1; k <= bath.bathcells(c).npts; ++k) bath.bathcells(c).elev(k) += shift;
    }
    for (int f = 1; f <= grid.nxsfaces; ++f)
        bath.faceminelevdiff(f) = bath.cellminelev(grid.facecell_us(f)) - bath.cellminelev(grid.facecell_ds(f));
    namespace cc = mod_ccomp;
    for (int i = 1; i <= 6; ++i) {
        cc::z(i) = static_cast<float>(t.zf[i] + 1.0);
        cc::q(i) = 40.0f;
    }
    q1d_solve_load_start(mod_data::job_c_sav, *t.r);
    const hs::HydraulicSetup& s = t.r->hydraulics;
    const gridgeometry1d::GridGeometry1D& g = t.grid();
    const int lin = mod_q1d::pt_first_q1d_linear_cell;
    for (int j = 1; j <= 5; ++j) {
        const int c = lin + j - 1;
        SCOPED_TRACE("cell " + std::to_string(c));
        EXPECT_NEAR(gridbathymetry1d::facewaterlevel(t.r->geometry.bath, s.wsel_start, g.cellface_ds(c)),
                    static_cast<double>(cc::z(j + 1)), 1e-5);
        EXPECT_LT(s.wsel_start(c), static_cast<double>((cc::z(j) + cc::z(j + 1)) * 0.5f) - 1.0);
        // by hand: a level h over the cell's bottom gives its lower face h^2 / (2 x 10); the last
        // cell's face, level with the end cell, stands at the cell's level
        EXPECT_NEAR(s.wsel_start(c) - t.invert(c), j < 5 ? std::sqrt(20.0) : 1.0, 1e-5);
    }
    EXPECT_EQ(s.wsel_start(g.facecell_ds(6)), s.wsel_start(lin + 4));  // the end cell follows the last
}

// Downstream of a bridge, culvert or multiple opening the cell that spans the crossing starts
// above the section after the node by as much as that section stands above the next cell;
// with a surface rising downstream exactly at that section; an inline structure (type 5) is
// no crossing and keeps the mean of its sections.
TEST(Q1dSolveLoad, CellSpanningACrossing) {
    struct Case {
        const char* what;
        int node_type;
        double rise;  // z(5) - z(4)
    };
    const Case cases[] = {{"culvert, falling", 2, -2.0},
                          {"bridge, falling", 3, -0.5},
                          {"multiple opening, rising", 4, 1.0},
                          {"inline structure", 5, -2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q1d_net t({6});
        // sections 1..3 are nodes 1..3, node 4 the structure, sections 4..6 nodes 5..7
        q1d_net::set_nodes({0, 1, 2, 3, 5, 6, 7}, 7);
        mod_data::node_a(4).node_type = c.node_type;
        namespace cc = mod_ccomp;
        for (int i = 1; i <= 6; ++i) cc::z(i) = static_cast<float>(t.zf[i] + 3.0);
        cc::z(5) = static_cast<float>(cc::z(4) + c.rise);
        q1d_solve_load_start(mod_data::job_c_sav, *t.r);
        const Array1<double>& ws = t.r->hydraulics.wsel_start;
        const int spanning = t.grid().facecell_us(4), below = t.grid().facecell_ds(4);
        const float wd = (cc::z(4) + cc::z(5)) * 0.5f;  // the cell below: the mean of its sections
        EXPECT_EQ(ws(below), static_cast<double>(wd));
        if (c.node_type == 5)
            EXPECT_EQ(ws(spanning), static_cast<double>((cc::z(3) + cc::z(4)) * 0.5f));
        else if (c.rise < 0.0)
            EXPECT_EQ(ws(spanning), static_cast<double>(cc::z(4) + (cc::z(4) - wd)));
        else
            EXPECT_EQ(ws(spanning), static_cast<double>(cc::z(4)));
    }
}

// The hand-back: changes from the face water surfaces and flows rounded to single, the
// storage-area change subtracted in double, the iteration count and the error ratio, and
// nz_max from the cell of the largest correction (cell 0 read as cell 1; a cell without a
// downstream face gives 1).
TEST(Q1dSolveChanges, ChangesAndDiagnostics) {
    struct Case {
        const char* what;
        int nstorage;
        int outer_cell;  // -1: the downstream end cell; -2: reach cell 2
        int nz_max;
    };
    const Case cases[] = {{"no correction, cell 1 a reach cell", 0, 0, 2},
                          {"no correction, cell 1 a storage-area cell", 1, 0, 1},
                          {"reach cell 2", 1, -2, 3},
                          {"downstream end cell", 0, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q1d_net t({4}, c.nstorage);
        namespace cc = mod_ccomp;
        solverregion1d::SolverRegion1D& r = *t.r;
        for (int i = 1; i <= 4; ++i) {
            cc::z(i) = 10.0f + static_cast<float>(i);
            cc::q(i) = 50.0f;
            r.engine.coeffsv.facestate.facewsel(i) = 10.123456789 + i;
            r.engine.faceflow(i) = 61.000000123 - i;
        }
        if (c.nstorage > 0) {
            mod_storage::zsa(1) = 12.0f;
            r.engine.cellwsel(1) = 12.25000001;
        }
        r.convergence.num_iter = 7;
        r.convergence.outer_correction_trimmed = 0.003;
        const int lin = mod_q1d::pt_first_q1d_linear_cell;
        r.convergence.outer_cell = c.outer_cell == -1 ? t.grid().facecell_ds(4) : c.outer_cell == -2 ? lin + 1 : 0;
        mod_q1d::q1d_tol = 0.002;
        cc::nq_max = cc::nzsa_max = 9;
        cc::dq_max = cc::dzsa_max = 9.0f;

        q1d_solve_changes(r);

        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(cc::dz(i), static_cast<float>(10.123456789 + i) - cc::z(i));
            EXPECT_EQ(cc::dq(i), static_cast<float>(61.000000123 - i) - 50.0f);
        }
        if (c.nstorage > 0) {
            EXPECT_EQ(mod_storage::dzsa(1), static_cast<float>(12.25000001 - 12.0));
        }
        EXPECT_EQ(mod_q1d::q1d_iter, 7);
        EXPECT_EQ(mod_q1d::q1d_err, 0.003);
        EXPECT_EQ(mod_q1d::q1d_err_ratio, static_cast<float>(0.003 / 0.002));
        EXPECT_EQ(cc::dz_max, 0.003f);
        EXPECT_EQ(cc::nz_max, c.nz_max);
        EXPECT_EQ(cc::nq_max, 1);
        EXPECT_EQ(cc::dq_max, 0.0f);
        EXPECT_EQ(cc::nzsa_max, 1);
        EXPECT_EQ(cc::dzsa_max, 0.0f);
    }
}

namespace {

// One reach of 11 sections with a flow hydrograph of 100 ft^3/s upstream and normal depth
// downstream, started 2 ft deep with no flow (so the state changes from step to step).
struct q1d_run_reach : q1d_net {
    int builds = 0;
    q1d_step_state st;  // the run's step record, the hooks bound to it as at job start
    q1d_run_reach() : q1d_net({11}) {
        q1d_solve_install_hooks(st);
        const gridgeometry1d::GridGeometry1D& g = grid();
        const int32_t up[] = {g.facecell_us(1)};
        const int32_t dn[] = {g.facecell_ds(11)};
        hs::sethydraulicsextbdryflow(r->hydraulics, hs::list_of(up, 1));
        hs::sethydraulicsextbdryfgrad(r->hydraulics, hs::list_of(dn, 1));
        r->control.tol_outer = 1e-6;
        r->control.tol_inner = 1e-6;
        mod_q1d::q1d_tol = 1e-6;
        namespace ud = mod_un_data;
        ud::reach_un_a.allocate(1);
        reach_un& ru = ud::reach_un_a(1);
        ru.nc_us = up[0];
        ru.nc_ds = dn[0];
        ru.is_us_hydro = true;
        ru.hydro_us = 1;
        ru.is_ds_normal = true;
        ru.friction_slope = 0.001f;
        ud::hydro_a.allocate(1);
        ud::hydro_a(1).is_flow = true;
        ud::hydro_a(1).flow = 100.0f;
        for (int i = 1; i <= 11; ++i) mod_ccomp::z(i) = static_cast<float>(zf[i] + 2.0);
    }
    void step() {
        q1d_solve(st, *r, step_clock_of_step(), 1.0f, [this](int32_t iter, float time) {
            EXPECT_EQ(iter, 0);
            EXPECT_EQ(time, 1.0f);
            ++builds;
        });
    }
};

}  // namespace

// Initialisation types over a run: 1 at the first call, 2 after; a step repeated after the
// run driver restored its saved state uses 3 and reproduces its first attempt from the kept
// region state (continuing from the attempt's end would not); the next step is type 2 again.
// The matrix assembly runs once per call at iteration 0; the changes bring the unknowns to
// the region's faces; the copy-back reaches the region through the step record it is bound to.
TEST(Q1dSolveRun, InitialisationTypesAndRepeatedStep) {
    q1d_run_reach t;
    t.step();
    EXPECT_EQ(t.r->control.init_type, 1);
    EXPECT_EQ(t.builds, 1);
    EXPECT_TRUE(t.r->structureflows1d == &q1d_compute);
    t.step();
    EXPECT_EQ(t.r->control.init_type, 2);
    EXPECT_EQ(t.r->control.dt, 10.0);

    // the unknowns follow the region (update_unknowns adds the changes, then copies back)
    namespace cc = mod_ccomp;
    for (int i = 1; i <= 11; ++i) {
        EXPECT_EQ(cc::z(i) + cc::dz(i), static_cast<float>(t.r->engine.coeffsv.facestate.facewsel(i))) << i;
        cc::z(i) += cc::dz(i);
        cc::q(i) += cc::dq(i);
    }
    q1d_solve_copy_back(t.st);
    for (int i = 1; i <= 11; ++i) {
        EXPECT_EQ(cc::z(i), static_cast<float>(t.r->engine.coeffsv.facestate.facewsel(i)));
        EXPECT_EQ(cc::q(i), static_cast<float>(t.r->engine.faceflow(i)));
    }

    q1d_solve_keep_step(t.st);
    t.step();
    const Array1<double> first_attempt = t.r->engine.cellwsel;
    t.step();  // a second step continues: its result differs
    double moved = 0.0;
    for (long k = 1; k <= first_attempt.size(); ++k)
        moved = std::max(moved, std::fabs(t.r->engine.cellwsel(k) - first_attempt(k)));
    EXPECT_GT(moved, 1e-4);

    q1d_solve_repeat_step(t.st);
    t.step();
    EXPECT_EQ(t.r->control.init_type, 3);
    for (long k = 1; k <= first_attempt.size(); ++k) EXPECT_REL(t.r->engine.cellwsel(k), first_attempt(k), 1e-12) << k;
    t.step();
    EXPECT_EQ(t.r->control.init_type, 2);
    EXPECT_EQ(t.builds, 6);
}

// A step repeated from the run driver's saved state starts from the water its cells were owed
// at the save as well (the residuals of the step before, which the region's converged steps
// leave in its cells): the repeat reproduces its first attempt, and so does the step after it,
// whatever the attempt that was thrown away left owed.
TEST(Q1dSolveRun, RepeatedStepTakesInTheWaterTheStepBeforeOwed) {
    q1d_run_reach t;
    t.step();
    t.step();
    const Array1<double> owed = t.r->engine.cellvolowed;
    double most = 0.0;
    for (long k = 1; k <= owed.size(); ++k) most = std::max(most, std::fabs(owed(k)));
    EXPECT_GT(most, 0.0) << "no cell owes water after two steps";
    q1d_solve_keep_step(t.st);
    t.step();
    const Array1<double> first_attempt = t.r->engine.cellwsel, owed_after = t.r->engine.cellvolowed;
    t.step();
    q1d_solve_repeat_step(t.st);
    t.step();
    EXPECT_EQ(t.r->control.init_type, 3);
    for (long k = 1; k <= first_attempt.size(); ++k) {
        EXPECT_REL(t.r->engine.cellwsel(k), first_attempt(k), 1e-12) << k;
        EXPECT_NEAR(t.r->engine.cellvolowed(k), owed_after(k), 1e-6 * std::max(1.0, most)) << k;
    }
}

// The results' cell water surfaces bound to a step record are the cells of the region it last
// solved while its binding lives, and none once the binding has ended (no hook outlives the
// record); a copy of the binding binds nothing.
TEST(Q1dSolveRun, HooksEndWithTheirBinding) {
    {
        q1d_run_reach t;
        t.step();
        q1d_hooks_binding b;
        b.bind(t.st);
        const q1d_hooks_binding copy = b;
        (void)copy;
        const std::vector<double> ws = hdf_un_hooks::q1d_cell_wsel();
        ASSERT_EQ(static_cast<long>(ws.size()), t.r->engine.cellwsel.size());
        EXPECT_GT(ws.size(), 0u);
        EXPECT_EQ(ws.front(), t.r->engine.cellwsel(1));
    }
    EXPECT_TRUE(hdf_un_hooks::q1d_cell_wsel().empty());
}

// A state saved before the first step (the region not loaded yet) is repeated by loading
// the region again from the restored unknowns (type 1), not from the region's own state.
TEST(Q1dSolveRun, RepeatOfTheFirstStepLoadsAgain) {
    q1d_run_reach t;
    q1d_solve_keep_step(t.st);
    t.step();
    const Array1<double> loaded = t.r->hydraulics.wsel_start;
    t.step();
    q1d_solve_repeat_step(t.st);
    t.step();
    EXPECT_EQ(t.r->control.init_type, 1);
    for (long k = 1; k <= loaded.size(); ++k) EXPECT_EQ(t.r->hydraulics.wsel_start(k), loaded(k)) << k;
}

// The state of a region after two steps written as the restart file's block (cells, face
// velocities, face flows) and read into a fresh region of the same network: its first step
// continues it (type 2) and gives the uninterrupted run's third step bit for bit. Kept by the
// run driver before that step and repeated, the step starts again from the state read.
TEST(Q1dSolveRun, StateFromARestartFileContinuesTheRun) {
    BinaryWriter w;
    Array1<double> third;
    {
        q1d_run_reach t;
        t.step();
        t.step();
        q1d_restart_write(t.st, *t.r, w);
        t.step();
        third = t.r->engine.cellwsel;
    }
    q1d_run_reach t;
    BinaryReader r(w.buffer(), "plan.rst");
    ASSERT_EQ(r.text(restart_block_name_bytes), restart_block_fv_network);
    ASSERT_EQ(static_cast<std::size_t>(r.i4()), w.size() - restart_block_head_bytes);
    q1d_restart_read(*t.r, r, w.size());
    EXPECT_TRUE(r.at_end());
    q1d_solve_keep_step(t.st);  // the run driver saves its state before the first step
    t.step();
    EXPECT_EQ(t.r->control.init_type, 2);
    ASSERT_EQ(t.r->engine.cellwsel.size(), third.size());
    for (long k = 1; k <= third.size(); ++k) EXPECT_EQ(t.r->engine.cellwsel(k), third(k)) << k;
    t.step();
    q1d_solve_repeat_step(t.st);
    t.step();
    EXPECT_EQ(t.r->control.init_type, 3);
    for (long k = 1; k <= third.size(); ++k) EXPECT_REL(t.r->engine.cellwsel(k), third(k), 1e-12) << k;
}

namespace {

// Three one-cell reaches: cells 1..3, ends 4 (reach 1 up), 5 (reach 1 down), 6, 7 (reach 2),
// 8, 9 (reach 3); the kinds declared as a network set-up would.
struct q1d_bc_net : q1d_net {
    q1d_bc_net() : q1d_net({2, 2, 2}) {
        hs::HydraulicSetup& s = r->hydraulics;
        const int32_t flow[] = {4, 6}, stage[] = {5, 9}, fgrad[] = {7}, source[] = {1, 2, 3};
        hs::sethydraulicsextbdryflow(s, hs::list_of(flow, 2));
        hs::sethydraulicsextbdryh(s, hs::list_of(stage, 2));
        hs::sethydraulicsextbdryfgrad(s, hs::list_of(fgrad, 1));
        hs::sethydraulicsintbdryflow(s, hs::list_of(source, 3));
        const int32_t sides[] = {2, 3}, conns[] = {1, 2};
        hs::sethydraulicsfacebdrylatr(s, hs::list_of(sides, 2), hs::list_of(conns, 2));
        namespace ud = mod_un_data;
        ud::hydro_a.allocate(4);
        ud::hydro_a(1).is_flow = true;
        ud::hydro_a(1).flow = 250.0f;
        ud::hydro_a(2).is_stage = true;
        ud::hydro_a(2).stage = 31.5f;
        ud::hydro_a(3).is_stage = true;  // a stage hydrograph at an upstream end
        ud::hydro_a(3).stage = 9.0f;
        ud::hydro_a(4).is_flow = true;   // a flow hydrograph at a downstream end
        ud::hydro_a(4).flow = 77.0f;
        ud::reach_un_a.allocate(3);
        reach_un* ru = &ud::reach_un_a(1);
        ru->nc_us = 4, ru->nc_ds = 5, ru->is_us_hydro = true, ru->hydro_us = 1, ru->is_ds_hydro = true, ru->hydro_ds = 2;
        ru = &ud::reach_un_a(2);
        ru->nc_us = 6, ru->nc_ds = 7, ru->is_us_hydro = true, ru->hydro_us = 3, ru->is_ds_normal = true;
        ru->friction_slope = 0.0004f;
        ru = &ud::reach_un_a(3);
        ru->nc_us = 8, ru->nc_ds = 9, ru->is_ds_hydro = true, ru->hydro_ds = 4;
    }
    double value(const Array1<double>& vals, int cell) const { return vals(r->hydraulics.cell_pos(cell)); }
};

}  // namespace

// Reach ends: the flow of a flow hydrograph upstream, the stage of a stage hydrograph
// downstream, minus the friction slope of a normal-depth end; a stage hydrograph upstream
// gives no flow (the flows start from 0 every step), a flow hydrograph downstream no stage
// (the stages and slopes keep what was written before).
TEST(Q1dSolveAreaBeg, ReachEnds) {
    q1d_bc_net t;
    hs::HydraulicSetup& s = t.r->hydraulics;
    s.flow_val.fill(5.0);
    s.stage_val.fill(7.5);
    s.fgrad_val.fill(3.0);
    q1d_solve_area_beg(mod_data::job_c_sav, *t.r);
    EXPECT_EQ(t.value(s.flow_val, 4), 250.0);
    EXPECT_EQ(t.value(s.flow_val, 6), 0.0);
    EXPECT_EQ(t.value(s.stage_val, 5), 31.5);
    EXPECT_EQ(t.value(s.stage_val, 9), 7.5);
    EXPECT_EQ(t.value(s.fgrad_val, 7), -static_cast<double>(0.0004f));
    // a later step without the normal-depth flag and with another stage keeps the slope
    mod_un_data::reach_un_a(2).is_ds_normal = false;
    mod_un_data::hydro_a(2).stage = 32.0f;
    q1d_solve_area_beg(mod_data::job_c_sav, *t.r);
    EXPECT_EQ(t.value(s.fgrad_val, 7), -static_cast<double>(0.0004f));
    EXPECT_EQ(t.value(s.stage_val, 5), 32.0);
}

// Lateral inflows leave the cells they enter as negative source flows: two point inflows
// into one cell give the negated sum, a uniform inflow its shares 2..n in the cells of its
// range, an inflow into a storage area the area's cell; without inflows every source is 0.
TEST(Q1dSolveAreaBeg, LateralInflows) {
    q1d_bc_net t;
    hs::HydraulicSetup& s = t.r->hydraulics;
    namespace ud = mod_un_data;
    ud::lat_total = 4;
    ud::hydro_lat_a.allocate(4);
    ud::hydro_lat_a(1).q1d_cell = 1;
    ud::hydro_lat_a(1).flow = 10.0f;
    ud::hydro_lat_a(2).q1d_cell = 1;
    ud::hydro_lat_a(2).flow = 2.5f;
    hydro_lat& u = ud::hydro_lat_a(3);
    u.is_uniform = true;
    u.num_ics_span = 3;
    u.length_a.allocate(3);
    u.length_a(1) = 0.0f, u.length_a(2) = 0.25f, u.length_a(3) = 0.75f;
    u.q1d_cell_a.allocate(2);
    u.q1d_cell_a(1) = 2, u.q1d_cell_a(2) = 3;
    u.flow = 8.0f;
    ud::hydro_lat_a(4).is_store = true;
    ud::hydro_lat_a(4).node = 2;
    ud::hydro_lat_a(4).flow = 4.0f;
    mod_data::node_a(2).type_pt = 1;  // storage area 1
    mod_q1d::nsa2ncsa(1) = 3;
    s.int_flow_val.fill(100.0);

    q1d_solve_area_beg(mod_data::job_c_sav, *t.r);
    EXPECT_EQ(t.value(s.int_flow_val, 1), -12.5);
    EXPECT_EQ(t.value(s.int_flow_val, 2), -2.0);
    EXPECT_EQ(t.value(s.int_flow_val, 3), -10.0);

    ud::lat_total = 0;
    q1d_solve_area_beg(mod_data::job_c_sav, *t.r);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(t.value(s.int_flow_val, c), 0.0) << c;
}

namespace {
const std::array<float, 2> piece_q{3.0f, 4.0f}, piece_hw{0.5f, 0.25f}, piece_tw{-0.5f, -0.25f};
q1d_piece_flows pieces_of(int32_t k) {
    if (k != 1) return {};
    return {piece_q, piece_hw, piece_tw};
}
}  // namespace

// Lateral-structure and pump sides start each step from 0 plus their own contributions:
// each piece into its side's entry, the pump's total flow and derivatives into its entry; a
// structure without pieces adds nothing.
TEST(Q1dSolveAreaBeg, LateralStructureAndPumpSides) {
    q1d_bc_net t;
    hs::HydraulicSetup& s = t.r->hydraulics;
    mod_data::job_c_sav.num_l_weir = 2;
    mod_data::l_weir_i_a.allocate(2);
    l_weir_i& lw = mod_data::l_weir_i_a(1);
    lw.q1d_num_piece = 2;
    lw.q1d_piece_bdry_a.allocate(2);
    lw.q1d_piece_bdry_a(1) = 2;
    lw.q1d_piece_bdry_a(2) = 1;
    mod_data::l_weir_i_a(2).q1d_num_piece = 0;
    mod_pump::num_pump = 1;
    mod_data::pump_i_a.allocate(1);
    mod_pump::pump_c_a.allocate(1);
    mod_data::pump_i_a(1).q1d_bdry = 1;
    mod_pump::pump_c_a(1).q = 20.0f;
    mod_pump::pump_c_a(1).dq_dzin = -1.0f;
    mod_pump::pump_c_a(1).dq_dzout = 2.0f;
    for (Array1<double>* a : {&s.latr_face.val, &s.latr_face.dup, &s.latr_face.ddn}) a->fill(50.0);

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        q1d_solve_area_beg(mod_data::job_c_sav, *t.r, pieces_of);
        EXPECT_EQ(s.latr_face.val(1), 4.0 + 20.0);
        EXPECT_EQ(s.latr_face.dup(1), 0.25 - 1.0);
        EXPECT_EQ(s.latr_face.ddn(1), -0.25 + 2.0);
        EXPECT_EQ(s.latr_face.val(2), 3.0);
        EXPECT_EQ(s.latr_face.dup(2), 0.5);
        EXPECT_EQ(s.latr_face.ddn(2), -0.5);
    }
}

using test::line_family;

// A structure given by a family of rating curves (kind 5) at cross section 2: its face gets
// the family's flow between the cell above the structure and the cell that spans it, set
// (not added), 0 or more also when the downstream cell stands higher (the first derivative
// then belongs to the downstream cell's stage), 0 with the headwater below the family; an
// internal boundary of another kind leaves its arrays at the reset 0.
TEST(Q1dSolveAreaBeg, RatingCurveFamilyFace) {
    q1d_net t({4});
    hs::HydraulicSetup& s = t.r->hydraulics;
    const int32_t faces[] = {2, 3};
    hs::sethydraulicsfacebdryfmrc(s, hs::list_of(faces, 2));
    mod_ibc::nibc = 2;
    varo_ibc::alloc_ibc();
    varo_ibc::ibc_con(1).ibc_kind = 5;
    varo_ibc::ibc_con(1).ics_up = 2;
    varo_ibc::ibc_con(1).table_pt = 1;
    varo_ibc::ibc_con(2).ibc_kind = 3;
    varo_ibc::ibc_con(2).ics_up = 3;
    varo_ibc::ibc_q1d_fmrc_pt_a.allocate_fill(1, 2, 0);
    varo_ibc::ibc_q1d_fmrc_pt_a(1) = 1;
    varo_ibc::ibc_q1d_fmrc_pt_a(2) = 2;
    mod_qvx_best::ibc_qvx_a.allocate(2);
    mod_data::fam_rc_a.allocate(1);
    const float a = 0.01f;
    mod_data::fam_rc_a(1) = line_family({102.0f, 104.0f, 106.0f}, a);
    const gridgeometry1d::GridGeometry1D& g = t.grid();
    const int above = g.facecell_us(2), spanning = g.facecell_us(3);
    ASSERT_EQ(spanning, g.facecell_ds(2));

    struct Case {
        const char* what;
        double z_above, z_spanning, q, d_hw, d_tw;
    };
    const Case cases[] = {{"downstream lower", 105.2, 103.0, 2.2 / a, 1.0 / a, -1.0 / a},
                          {"downstream higher", 103.0, 105.2, 2.2 / a, 1.0 / a, -1.0 / a},
                          {"below the family", 99.0, 99.0, 0.0, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Array1<double>* v : {&s.fmrc_face.val, &s.fmrc_face.dup, &s.fmrc_face.ddn}) v->fill(9.0);
        t.r->engine.cellwsel(above) = c.z_above;
        t.r->engine.cellwsel(spanning) = c.z_spanning;
        q1d_solve_area_beg(mod_data::job_c_sav, *t.r);
        EXPECT_REL(s.fmrc_face.val(1), c.q, 1e-3);
        EXPECT_GE(s.fmrc_face.val(1), 0.0);
        EXPECT_REL(s.fmrc_face.dup(1), c.d_hw, 1e-3);
        EXPECT_REL(s.fmrc_face.ddn(1), c.d_tw, 1e-3);
        EXPECT_EQ(s.fmrc_face.val(2), 0.0);
        EXPECT_EQ(s.fmrc_face.dup(2), 0.0);
        EXPECT_EQ(s.fmrc_face.ddn(2), 0.0);
    }
}
