// The region of the finite-volume 1D network as job initialisation builds it: plans of the
// plan builder run through the program's readers and job initialisation up to the step that
// builds the region; there the grid is laid out, test tables stand in for the plan's property
// tables, the region is set up and the run ends. Truth: the numbering, lengths, widths, plan
// areas, junction geometry and boundary lists worked out by hand from each description.
#include <gtest/gtest.h>

#include <omp.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "coupling/q1d_jobinit.h"
#include "coupling/q1d_region.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_fixture.h"
#include "run/run_ops.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"
#include "solver/q2d_settings.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"

namespace wep {
namespace q1d_jobinit_test {

using nlohmann::json;
namespace pb = planbuilder;
using gridgeometry1d::GridGeometry1D;

// Ends the run right after the region is built.
struct region_built {};

struct setup_run {
    bool built = false;  // the region was built
    int status = 0;      // exit status of a run that stopped
    std::string text;    // the host lines
};

// Flat tables of one elevation range for every face and cell, enough for the solver's set-up:
// a 10-ft rectangle of the face's channel width, cells as prisms of their plan area.
void fill_test_tables(solverregion1d::SolverRegion1D& r) {
    geometry1d::Geometry1D& geo = r.geometry;
    GridGeometry1D& g = geo.gridgeom;
    gridbathymetry1d::allocatebathymetry(geo.bath, g, g.nxsfaces);
    gridbathymetry1d::bindviews(geo.bath, g, geo.bdrygeom);
    for (int f = 1; f <= g.nxsfaces; ++f) {
        gridbathface1d::GridBathFace1D& t = geo.bath.bathfaces(f);
        gridbathface1d::allocatebathface(t, 2);
        const double w = std::max(g.facelength_chan(f), 1.0);
        for (int k = 1; k <= 2; ++k) {
            const double d = 10.0 * (k - 1);
            t.elev(k) = d;
            t.area_chan(k) = w * d;
            t.hydrad_chan(k) = w * d / (w + 2.0 * d);
            t.mann_chan(k) = 0.03;
            t.area_left(k) = t.hydrad_left(k) = t.mann_left(k) = 0.0;
            t.area_right(k) = t.hydrad_right(k) = t.mann_right(k) = 0.0;
        }
        geo.bath.faceminelev(f) = 0.0;
    }
    for (int c = 1; c <= g.ncells; ++c) {
        geo.bath.cellminelev(c) = 0.0;
        const int t = g.celltype(c);
        if (t == -2 || t == -3) continue;
        const double plan = g.cellarea(c) > 0.0 ? g.cellarea(c) : 1000.0;
        gridbathcell1d::GridBathCell1D& cell = geo.bath.bathcells(c);
        gridbathcell1d::allocatebathcell(cell, 2);
        cell.elev(1) = 0.0;
        cell.elev(2) = 10.0;
        cell.surfarea(1) = cell.surfarea(2) = plan;
        cell.volume(1) = 0.0;
        cell.volume(2) = 10.0 * plan;
    }
    for (int f = 1; f <= g.nxsfaces; ++f) geo.bath.faceminelevdiff(f) = 0.0;
}

// Runs the description as the program does; at the job-initialisation step of the
// finite-volume network `edit` may change the model records, then the region is built and
// the run ends there.
setup_run build_region(const json& desc, const std::function<void()>& edit = {}) {
    run_ops ops;
    ops.jobinit_later = [&edit](int32_t step) {
        if (step != 34) return;
        if (edit) edit();
        jobinit_q1d_grid(mod_tepo::job_c, mod_q1d::solverregion);
        fill_test_tables(mod_q1d::solverregion);
        jobinit_q1d_region(mod_tepo::job_c, mod_q1d::solverregion);
        throw region_built{};
    };
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    setup_run out;
    test::CaptureOutput cap;
    units::close_all();
    file_set_hooks::read_sizes = read_siz;
    try {
        run_program({dir.file(f.table), f.run_arg}, ops);
        ADD_FAILURE() << "the run went past job initialisation";
    } catch (const region_built&) {
        out.built = true;
    } catch (const RunStop& e) {
        out.status = e.exit_status();
    }
    units::close_all();
    out.text = cap.text();
    return out;
}

json section(double station, double len, double invert, double wl = 30.0, double wr = 20.0) {
    return json{{"station", std::to_string(static_cast<int>(station))},
                {"shape",
                 {{"type", "compound"},
                  {"invert", invert},
                  {"channel_width", 40},
                  {"channel_depth", 5},
                  {"floodplain_left", wl},
                  {"floodplain_right", wr},
                  {"floodplain_height", 5}}},
                {"n", {0.05, 0.035, 0.05}},
                {"lengths", {len * 0.8, len, len * 1.2}}};
}

// One reach of n sections 500 ft apart falling 0.5 ft each, a steady inflow and a normal-depth end.
json one_reach(int n, const std::string& methodology = "Finite Volume", int cores = 3) {
    json xs = json::array();
    for (int i = 0; i < n; ++i) xs.push_back(section(500.0 * (n - 1 - i), i + 1 < n ? 500.0 : 0.0, 100.0 - 0.5 * i));
    json reach{{"name", "Reach"},
               {"initial_flow", 500},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 500}, {2, 500}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "fvgrid"},
                {"rivers", {{{"name", "Channel"}, {"reaches", {reach}}}}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,0200"},
                  {"interval", "10MIN"},
                  {"max_iterations", 17},
                  {"tolerance_wsel", 0.03},
                  {"plan_hdf", {{"methodology", methodology}, {"solver_cores", cores}}}}}};
}

int reach_number(const std::string& name) {
    for (int r = 1; r <= mod_tepo::job_c.num_reach; ++r)
        if (rtrim(mod_data::reach(r).reach_name) == name) return r;
    ADD_FAILURE() << "no reach " << name;
    return 0;
}

const GridGeometry1D& grid() { return mod_q1d::solverregion.geometry.gridgeom; }
const hydraulicsetup::HydraulicSetup& setup() { return mod_q1d::solverregion.hydraulics; }

std::vector<int32_t> as_vector(const Array1<int32_t>& a) { return std::vector<int32_t>(a.begin(), a.end()); }

// One reach of 11 sections: 10 reach cells, the upstream-end cell 11 and the downstream-end
// cell 12; face k joins cell k-1 to cell k; cell lengths those of the upstream section;
// widths from the banks (30, 40, 20 ft); plan areas by the mean widths.
TEST(Q1dJobinit, OneReachPlanSelectsTheMethodAndBuildsItsRegion) {
    const setup_run run = build_region(one_reach(11));
    ASSERT_TRUE(run.built) << test::tail(run.text);
    EXPECT_TRUE(mod_q1d::is_q1d);
    EXPECT_TRUE(mod_data::is_q1d);
    EXPECT_EQ(run.text.find("Warning!"), std::string::npos) << run.text;

    const solvercontrol::SolverControl& c = mod_q1d::solverregion.control;
    EXPECT_EQ(c.num_threads, 3);
    EXPECT_EQ(c.max_iter, 17);
    EXPECT_EQ(c.tol_inner, static_cast<double>(0.03f));
    EXPECT_EQ(c.tol_outer, static_cast<double>(0.03f));
    EXPECT_EQ(mod_q1d::q1d_tol, static_cast<double>(0.03f));
    EXPECT_EQ(c.solver_type, 2);

    const GridGeometry1D& g = grid();
    ASSERT_EQ(g.ncells, 12);
    EXPECT_EQ(g.nxsfaces, 11);
    EXPECT_EQ(g.nsides, 0);
    EXPECT_EQ(g.njunctions, 0);
    EXPECT_EQ(mod_q1d::num_of_q1d_cells, 12);
    EXPECT_EQ(mod_q1d::num_store, 0);
    EXPECT_EQ(mod_q1d::pt_first_q1d_sa_cell, 0);
    EXPECT_EQ(mod_q1d::pt_first_q1d_linear_cell, 1);
    EXPECT_EQ(mod_q1d::pt_first_q1d_bdry_cell, 11);
    EXPECT_EQ(mod_un_data::reach_un_a(1).nc_us, 11);
    EXPECT_EQ(mod_un_data::reach_un_a(1).nc_ds, 12);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.celltype(i), -4);
        EXPECT_EQ(g.cellface_us(i), i);
        EXPECT_EQ(g.cellface_ds(i), i + 1);
        EXPECT_EQ(g.celllength_chan(i), 500.0);
        EXPECT_EQ(g.celllength_left(i), static_cast<double>(400.0f));
        EXPECT_EQ(g.celllength_right(i), static_cast<double>(600.0f));
        // 400 x 30 + 500 x 40 + 600 x 20
        EXPECT_REL(g.cellarea(i), 44000.0, 1e-6);
        EXPECT_EQ(g.cellsides(i).count, 0);
    }
    EXPECT_EQ(g.celltype(11), -3);
    EXPECT_EQ(g.cellface_ds(11), 1);
    EXPECT_EQ(g.cellface_us(11), 0);
    EXPECT_EQ(g.celltype(12), -2);
    EXPECT_EQ(g.cellface_us(12), 11);
    EXPECT_EQ(g.cellface_ds(12), 0);
    EXPECT_EQ(g.cellarea(11), 0.0);
    EXPECT_EQ(g.cellarea(12), 0.0);
    for (int f = 1; f <= 11; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(g.facecell_us(f), f == 1 ? 11 : f - 1);
        EXPECT_EQ(g.facecell_ds(f), f == 11 ? 12 : f);
        EXPECT_EQ(g.facelength_left(f), 30.0);
        EXPECT_EQ(g.facelength_chan(f), 40.0);
        EXPECT_EQ(g.facelength_right(f), 20.0);
    }
    const bdrygeometry1d::BdryGeometry1D& b = mod_q1d::solverregion.geometry.bdrygeom;
    EXPECT_EQ(b.nbdrycells, 2);
    EXPECT_EQ(b.bdrycellinner(11), 1);
    EXPECT_EQ(b.bdrycellinner(12), 10);

    // boundaries: the inflow at the upstream-end cell, the friction slope at the downstream one
    EXPECT_EQ(as_vector(setup().flow_cells), std::vector<int32_t>{11});
    EXPECT_EQ(as_vector(setup().fgrad_cells), std::vector<int32_t>{12});
    EXPECT_TRUE(setup().stage_cells.empty());
    EXPECT_TRUE(setup().int_flow_cells.empty());
    EXPECT_TRUE(setup().ratc_cells.empty());
    EXPECT_EQ(mod_q1d::solverregion.geometry.ratcurves.num_curves, 0);
}

// A thread count of 0 takes the machine's maximum, halved when it is even.
TEST(Q1dJobinit, ThreadCountZeroTakesHalfAnEvenMaximum) {
    const int saved = omp_get_max_threads();
    for (const auto& [max, expected] : {std::pair{8, 4}, std::pair{7, 7}}) {
        SCOPED_TRACE(max);
        const setup_run run = build_region(one_reach(3, "Finite Volume", 0), [max] { omp_set_num_threads(max); });
        ASSERT_TRUE(run.built) << test::tail(run.text);
        EXPECT_EQ(mod_q1d::q1d_nthreads, 0);
        EXPECT_EQ(mod_q1d::solverregion.control.num_threads, expected);
    }
    omp_set_num_threads(saved);
}

}  // namespace q1d_jobinit_test
}  // namespace wep
