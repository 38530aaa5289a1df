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
    const int threads = omp_get_max_threads();  // the region's set-up sets the count for the process
    test::CaptureOutput cap;
    units::close_all();
    try {
        run_program({dir.file(f.table), f.run_arg}, ops);
        ADD_FAILURE() << "the run went past job initialisation";
    } catch (const region_built&) {
        out.built = true;
    } catch (const RunStop& e) {
        out.status = e.exit_status();
    }
    units::close_all();
    omp_set_num_threads(threads);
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
    for (const auto& [max, expected] : {std::pair{8, 4}, std::pair{7, 7}}) {
        SCOPED_TRACE(max);
        const setup_run run = build_region(one_reach(3, "Finite Volume", 0), [max] { omp_set_num_threads(max); });
        ASSERT_TRUE(run.built) << test::tail(run.text);
        EXPECT_EQ(mod_q1d::q1d_nthreads, 0);
        EXPECT_EQ(mod_q1d::solverregion.control.num_threads, expected);
    }
}

}  // namespace q1d_jobinit_test
}  // namespace wep

namespace wep {
namespace q1d_jobinit_test {

json reach_of(const std::string& name, const std::vector<json>& xs, const json& us, const json& ds) {
    return json{{"name", name}, {"initial_flow", 200}, {"cross_sections", xs}, {"upstream", us}, {"downstream", ds}};
}

json network() {
    const json junction{{"type", "junction"}, {"name", "J"}};
    const json inflow{{"type", "flow_hydrograph"}, {"series", {{0, 200}, {2, 200}}}};
    json upper = reach_of("Upper", {section(3000, 500, 110), section(2500, 500, 109.5, 50), section(2000, 0, 109)},
                          inflow, junction);
    json trib = reach_of("Trib", {section(800, 400, 111), section(400, 0, 110.6)}, inflow, junction);
    json lower = reach_of("Lower",
                          {section(1500, 300, 108.5), section(1200, 300, 108.2), section(900, 300, 107.9),
                           section(600, 0, 107.6)},
                          junction, {{"type", "normal_depth"}, {"slope", 0.001}});
    json solo = reach_of("Solo", {section(900, 450, 105), section(450, 450, 104.5), section(0, 0, 104)},
                         {{"type", "stage_hydrograph"}, {"series", {{0, 110}, {2, 110}}}},
                         {{"type", "rating_curve"},
                          {"points", {{104, 0}, {105, 50}, {106, 150}, {107, 300}, {108, 500}}}});
    json d = one_reach(2);
    d["rivers"] = {{{"name", "North"}, {"reaches", {upper, lower}}},
                   {{"name", "East"}, {"reaches", {trib}}},
                   {{"name", "West"}, {"reaches", {solo}}}};
    d["junctions"] = {{{"name", "J"}, {"lengths", {{"North/Upper", 200}, {"East/Trib", 100}}}}};
    d["storage_areas"] = {{{"name", "Pond"}, {"curve", {{100, 0}, {105, 50}}}, {"initial_elevation", 101}},
                          {{"name", "Basin"}, {"area", 20}, {"min_elevation", 100}, {"initial_elevation", 101}}};
    d["lateral_inflows"] = {{{"storage_area", "Basin"}, {"series", {{0, 10}, {2, 10}}}}};
    d["structures"] = {{{"type", "inline"},
                        {"name", "Weir"},
                        {"river", "North"},
                        {"reach", "Lower"},
                        {"station", "1100"},
                        {"weir", {{"coefficient", 3.0}, {"crest", {{0, 115}, {90, 115}}}}}}};
    return d;
}

// Reaches in file order: 1 Upper (3 sections) and 3 Trib (2) join at junction 1 into 2 Lower
// (4 sections, an inline weir between the second and the third), 4 Solo has both ends
// external; storage areas Pond (made a 2D flow area here: no cell) and Basin. Cells: 1 the
// junction, 2 Basin, reach cells 3-4 Upper, 5-7 Lower (6 spans the weir), 8 Trib, 9-10 Solo;
// end cells from the last down: 15 Solo downstream, 14 Solo upstream, 13 Trib upstream,
// 12 Lower downstream, 11 Upper upstream.
TEST(Q1dJobinit, NetworkGridNumbersJunctionStorageAreaAndReachCells) {
    const setup_run run = build_region(network(), [] {
        mod_data::store_a(1).is_q2d = true;
        junction& jn = mod_data::junction(1);
        ASSERT_EQ(jn.reach_us(1), 1);  // Upper is branch 1, Trib branch 2
        jn.branch_angle(1) = 30.0f;
        jn.branch_angle(2) = 0.0f;
    });
    ASSERT_TRUE(run.built) << test::tail(run.text);
    ASSERT_EQ(reach_number("Upper"), 1);
    ASSERT_EQ(reach_number("Lower"), 2);
    ASSERT_EQ(reach_number("Trib"), 3);
    ASSERT_EQ(reach_number("Solo"), 4);

    const GridGeometry1D& g = grid();
    ASSERT_EQ(g.ncells, 15);
    EXPECT_EQ(g.nxsfaces, 12);
    EXPECT_EQ(g.njunctions, 1);
    EXPECT_EQ(mod_q1d::num_store, 1);
    EXPECT_EQ(mod_q1d::pt_first_q1d_sa_cell, 2);
    EXPECT_EQ(mod_q1d::pt_first_q1d_linear_cell, 3);
    EXPECT_EQ(mod_q1d::pt_first_q1d_bdry_cell, 11);
    EXPECT_EQ(as_vector(mod_q1d::nsa2ncsa), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(as_vector(mod_q1d::ncsa2nsa), (std::vector<int32_t>{0, 2}));

    const std::vector<int32_t> type{1, -1, -4, -4, -4, -4, -4, -4, -4, -4, -3, -2, -3, -3, -2};
    // the junction's faces as the reaches leave them, in reach order: Upper ends there
    // (up 3), Lower starts there (down 4), Trib ends there (up 9, down cleared)
    const std::vector<int32_t> face_us{9, 0, 1, 2, 4, 5, 6, 8, 10, 11, 0, 7, 0, 0, 12};
    const std::vector<int32_t> face_ds{0, 0, 2, 3, 5, 6, 7, 9, 11, 12, 1, 0, 8, 10, 0};
    for (int i = 1; i <= 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.celltype(i), type[i - 1]);
        EXPECT_EQ(g.cellface_us(i), face_us[i - 1]);
        EXPECT_EQ(g.cellface_ds(i), face_ds[i - 1]);
        EXPECT_EQ(g.cellsides(i).count, 0);
    }
    const std::vector<int32_t> cell_us{11, 3, 4, 1, 5, 6, 7, 13, 8, 14, 9, 10};
    const std::vector<int32_t> cell_ds{3, 4, 1, 5, 6, 7, 12, 8, 1, 9, 10, 15};
    for (int f = 1; f <= 12; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(g.facecell_us(f), cell_us[f - 1]);
        EXPECT_EQ(g.facecell_ds(f), cell_ds[f - 1]);
    }
    // end cells of the reaches: a reach-end cell, or the junction's cell
    const int32_t nc_us[] = {11, 1, 13, 14}, nc_ds[] = {1, 12, 1, 15};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(mod_un_data::reach_un_a(r).nc_us, nc_us[r - 1]) << r;
        EXPECT_EQ(mod_un_data::reach_un_a(r).nc_ds, nc_ds[r - 1]) << r;
    }

    // the second section of Upper has a 50-ft left floodplain: mean left width 40 ft over
    // the 400-ft left length in both of its cells; the cell across the weir takes the
    // lengths of the section above it (240, 300, 360 ft)
    EXPECT_EQ(g.facelength_left(2), 50.0);
    EXPECT_REL(g.cellarea(3), 400.0 * 40.0 + 500.0 * 40.0 + 600.0 * 20.0, 1e-6);
    EXPECT_REL(g.cellarea(4), 400.0 * 40.0 + 500.0 * 40.0 + 600.0 * 20.0, 1e-6);
    EXPECT_EQ(g.celllength_chan(6), 300.0);
    EXPECT_EQ(g.celllength_left(6), 240.0);
    EXPECT_EQ(g.celllength_right(6), 360.0);
    EXPECT_REL(g.cellarea(6), 240.0 * 30.0 + 300.0 * 40.0 + 360.0 * 20.0, 1e-6);

    // two upstream branches at 30 and 0 degrees, 200 and 100 ft: the shortest halved (50)
    // is the downstream branch's length and comes off the upstream ones
    const gridjunctiondata1d::GridJunctionData1D& jd = g.junctions(1);
    ASSERT_EQ(jd.nbranches, 3);
    EXPECT_EQ(as_vector(jd.branchface), (std::vector<int32_t>{3, 9, 4}));
    EXPECT_EQ(as_vector(jd.branchorien), (std::vector<int32_t>{-1, -1, 1}));
    const double nx[] = {0.5, 0.0, 0.0}, ny[] = {0.8660254, 1.0, -1.0}, len[] = {150.0, 50.0, 50.0};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_ABS(jd.branchnormal_x(k), nx[k - 1], 1e-6);
        EXPECT_ABS(jd.branchnormal_y(k), ny[k - 1], 1e-6);
        EXPECT_EQ(jd.branchlength_chan(k), len[k - 1]);
        EXPECT_EQ(jd.branchlength_left(k), len[k - 1]);
        EXPECT_EQ(jd.branchlength_right(k), len[k - 1]);
    }
    const bdrygeometry1d::BdryGeometry1D& b = mod_q1d::solverregion.geometry.bdrygeom;
    EXPECT_EQ(b.nbdrycells, 5);
    EXPECT_EQ(b.bdrycellinner(13), 8);
    EXPECT_EQ(b.bdrycellinner(15), 10);
}

// Boundaries of the same network: inflows at the upstream ends of Upper and Trib, the
// storage-area inflow at Basin's cell, the normal depth at Lower's end, the 5-point rating
// curve at Solo's end; Solo's upstream stage hydrograph is not declared and gets one warning.
TEST(Q1dJobinit, NetworkBoundariesRatingCurveAndUndeclaredEnd) {
    const setup_run run = build_region(network(), [] { mod_data::store_a(1).is_q2d = true; });
    ASSERT_TRUE(run.built) << test::tail(run.text);
    const hydraulicsetup::HydraulicSetup& h = setup();
    EXPECT_EQ(as_vector(h.flow_cells), (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(as_vector(h.int_flow_cells), (std::vector<int32_t>{2}));
    EXPECT_TRUE(h.stage_cells.empty());
    EXPECT_EQ(as_vector(h.fgrad_cells), (std::vector<int32_t>{12}));
    EXPECT_EQ(as_vector(h.ratc_cells), (std::vector<int32_t>{15}));
    EXPECT_EQ(as_vector(h.ratc_curve), (std::vector<int32_t>{1}));
    const ratingcurves::RatingCurves& rc = mod_q1d::solverregion.geometry.ratcurves;
    ASSERT_EQ(rc.num_curves, 1);
    const ratingcurves::RatingCurve& c = rc.curves(1);
    ASSERT_EQ(c.num_points, 5);
    const double stage[] = {104, 105, 106, 107, 108}, flow[] = {0, 50, 150, 300, 500};
    for (int p = 1; p <= 5; ++p) {
        EXPECT_EQ(c.stage(p), stage[p - 1]);
        EXPECT_EQ(c.flow(p), flow[p - 1]);
    }
    const std::string warning = "Warning! Finite-volume 1D network: the upstream end of River West, Reach Solo has a "
                                "stage hydrograph, which the finite-volume network does not take as a boundary; that "
                                "end is a closed wall.";
    const std::size_t at = run.text.find(warning);
    EXPECT_NE(at, std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("Warning!", at + 1), std::string::npos) << run.text;  // one line, for that end only
}

// One reach of 21 sections and the storage area Basin (cell 1, so the cell below face f is
// f + 1): a uniform inflow over sections 10 to 13, a point inflow at section 20 and an inflow
// into Basin give the internal-flow cells 11, 12, 13, 14, 21 and 1, in that order (a uniform
// inflow's stretch ends at the section before its "to" section). The
// downstream stage-and-flow hydrograph is not declared and gets one warning.
TEST(Q1dJobinit, LateralInflowCellsInOrder) {
    json d = one_reach(21);
    d["storage_areas"] = {{{"name", "Basin"}, {"area", 20}, {"min_elevation", 100}, {"initial_elevation", 101}}};
    const json series{{0, 10}, {2, 10}};
    d["lateral_inflows"] = {
        {{"river", "Channel"}, {"reach", "Reach"}, {"station", "5500"}, {"to_station", "3500"}, {"series", series}},
        {{"river", "Channel"}, {"reach", "Reach"}, {"station", "500"}, {"series", series}},
        {{"storage_area", "Basin"}, {"series", series}}};
    d["rivers"][0]["reaches"][0]["downstream"] = {{"type", "stage_and_flow"}, {"series", {{0, 95, 500}, {2, 95, 500}}}};
    const setup_run run = build_region(d);
    ASSERT_TRUE(run.built) << test::tail(run.text);
    ASSERT_EQ(mod_un_data::lat_total, 3);
    const hydro_lat& uniform = mod_un_data::hydro_lat_a(1);
    ASSERT_TRUE(uniform.is_uniform);
    ASSERT_EQ(uniform.ics, 10);
    ASSERT_EQ(uniform.ics_ds, 13);
    EXPECT_EQ(as_vector(uniform.q1d_cell_a), (std::vector<int32_t>{11, 12, 13, 14}));
    EXPECT_EQ(mod_un_data::hydro_lat_a(2).ics, 20);
    EXPECT_EQ(mod_un_data::hydro_lat_a(2).q1d_cell, 21);
    EXPECT_EQ(as_vector(setup().int_flow_cells), (std::vector<int32_t>{11, 12, 13, 14, 21, 1}));
    EXPECT_EQ(as_vector(setup().flow_cells), std::vector<int32_t>{22});
    EXPECT_TRUE(setup().stage_cells.empty());
    EXPECT_TRUE(setup().fgrad_cells.empty());
    const std::string warning = "Warning! Finite-volume 1D network: the downstream end of River Channel, Reach Reach "
                                "has a stage and flow hydrograph, which the finite-volume network does not take as a "
                                "boundary; that end is a closed wall.";
    const std::size_t at = run.text.find(warning);
    EXPECT_NE(at, std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("Warning!", at + 1), std::string::npos) << run.text;
}

// One reach in and one out of a junction of length 80 ft: the upstream branch points up,
// the downstream one down, and each is half the junction long.
TEST(Q1dJobinit, OneInOneOutJunctionIsStraight) {
    json d = one_reach(2);
    const json junction{{"type", "junction"}, {"name", "K"}};
    d["rivers"] = {{{"name", "Channel"},
                    {"reaches",
                     {reach_of("Up", {section(1500, 500, 102), section(1000, 0, 101.5)},
                               {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {2, 200}}}}, junction),
                      reach_of("Down", {section(900, 500, 101.4), section(400, 0, 101)}, junction,
                               {{"type", "normal_depth"}, {"slope", 0.001}})}}}};
    d["junctions"] = {{{"name", "K"}, {"length", 80}}};
    const setup_run run = build_region(d);
    ASSERT_TRUE(run.built) << test::tail(run.text);
    ASSERT_FALSE(mod_data::junction(1).is_multi_us);
    ASSERT_FALSE(mod_data::junction(1).is_multi_ds);
    const gridjunctiondata1d::GridJunctionData1D& jd = grid().junctions(1);
    ASSERT_EQ(jd.nbranches, 2);
    EXPECT_EQ(as_vector(jd.branchface), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(as_vector(jd.branchorien), (std::vector<int32_t>{-1, 1}));
    EXPECT_EQ(jd.branchnormal_x(1), 0.0);
    EXPECT_EQ(jd.branchnormal_y(1), 1.0);
    EXPECT_EQ(jd.branchnormal_x(2), 0.0);
    EXPECT_EQ(jd.branchnormal_y(2), -1.0);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(jd.branchlength_chan(k), 40.0) << k;
        EXPECT_EQ(jd.branchlength_left(k), 40.0) << k;
        EXPECT_EQ(jd.branchlength_right(k), 40.0) << k;
    }
}

// Networks the region cannot hold stop the set-up through the failure path with a message
// naming the place: a reach end joined to a storage area, a lateral inflow into a storage area
// without a cell, a junction of more than 8 branches.
TEST(Q1dJobinit, UnjoinableNetworksStopTheSetUp) {
    json pond = test::pond_plan(2, "10MIN");
    pond["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
    const struct {
        const char* what;
        json desc;
        std::function<void()> edit;
        std::string expect;
    } cases[] = {
        {"reach into a storage area", pond, {},
         "Finite-volume 1D network: the downstream end of River Creek, Reach Lower is joined to storage area Pond; a "
         "reach end joined to a storage area is not part of the finite-volume network."},
        {"lateral inflow into a 2D flow area", network(),
         [] {
             mod_data::store_a(2).is_q2d = true;  // Basin, which takes the plan's lateral inflow
         },
         "Finite-volume 1D network: lateral inflow 1 enters storage area Basin, which is no cell of the network (a 2D "
         "flow area or none)."},
        {"junction of nine branches", network(),
         [] {
             mod_data::junction(1).num_us = 5;
             mod_data::junction(1).num_ds = 4;
         },
         "Finite-volume 1D network: junction 1 joins 9 reaches; a junction of the finite-volume network joins at "
         "most 8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const setup_run run = build_region(c.desc, c.edit);
        EXPECT_FALSE(run.built);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.text.find(c.expect), std::string::npos) << test::tail(run.text);
        EXPECT_NE(run.text.find("Unsteady flow encountered an error."), std::string::npos) << test::tail(run.text);
    }
}

// Sides: one per pump station and one per piece (merged stations - 1) of every lateral
// structure whose headwater is a reach.
TEST(Q1dJobinit, SideCountFromPumpsAndReachLateralStructures) {
    job_c job;
    mod_pump::num_pump = 2;
    EXPECT_EQ(jobinit_q1d_f_num(job), 2);
    job.num_l_weir = 3;
    mod_data::l_weir_i_a.allocate(3);
    mod_lw_un::rec_a.assign(3, lw_un_rec{});
    const bool hw_river[] = {true, false, true};
    const int stations[] = {4, 5, 2};
    for (int k = 1; k <= 3; ++k) {
        mod_data::l_weir_i_a(k).is_hw_river = hw_river[k - 1];
        lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        s.is_set_up = true;
        s.hw = hw_river[k - 1] ? lw_un_side::reach : lw_un_side::storage_area;
        s.su.sta_new.assign(static_cast<std::size_t>(stations[k - 1]), 0.0f);
    }
    EXPECT_EQ(jobinit_q1d_f_num(job), 2 + 3 + 1);
}

}  // namespace q1d_jobinit_test
}  // namespace wep
