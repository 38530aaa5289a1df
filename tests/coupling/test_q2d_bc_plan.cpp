// Boundary mapping of a plan written by the plan builder: two areas with lines of every
// kind (flow with and without a distributing slope, stage with "Use Initial Stage",
// normal depth, rating curve, internal flow, precipitation), read by the engine's plan and
// mesh readers. Truth: each line's cells under the kind's code in its area's store, and
// starting face flows that add up to each flow line's first flow.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "coupling/q2d_bc_mapping.h"
#include "coupling/q2d_setup.h"
#include "input/plan_hdf_q2d.h"
#include "input/plan_hdf_reader.h"
#include "input/plan_reading.h"
#include "state/plan_hdf_values.h"
#include "planbuilder/plan_writer.h"
#include "services/host_protocol.h"
#include "solver/grid_line_mesh.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;

// Writes the two-area plan, reads its 2D part as a run does, and builds one region per
// area from the meshes in the file.
class BuilderPlan : public ::testing::Test {
protected:
    void SetUp() override {
        test::CaptureOutput out;  // the reader's progress lines
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        mod_hdf::mod_hdf_reset();
        mod_hdf_output::mod_hdf_output_reset();
        plan_hdf_values::reset();
        reset_host_protocol();
        mod_data::is_q2d = true;
        mod_un_data::size_un.num_hydro = 8;
        mod_un_data::mod_size_un_alloc_hydro();
        std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/plan2d/two_areas.json");
        const pb::Description desc = pb::parse_description(nlohmann::json::parse(in));
        const std::string path = dir.file("plan.p01.tmp.hdf");
        pb::write_plan_hdf(pb::build_model(desc), path);
        file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GT(file, 0);
        mod_hdf::hdf_file_id = file;
        const long ns = static_cast<long>(desc.storage_areas.size());
        mod_data::node_a.allocate(ns + 1);
        mod_data::store_a.allocate(ns);
        for (long s = 1; s <= ns; ++s) {
            mod_data::node_a(s).node_type = 8;
            mod_data::store_a(s).name = fit(desc.storage_areas[static_cast<std::size_t>(s - 1)].name, 16);
            mod_data::store_a(s).is_q2d = desc.storage_areas[static_cast<std::size_t>(s - 1)].area_2d != nullptr;
        }
        job.num_store = static_cast<int32_t>(ns);
        meshes.q2d_line_mesh_of = [](int32_t area, hid_t group) { return grid_line_mesh(area, group); };
        job.reading = &meshes;  // the plan reader places the boundary lines on the meshes it reads
        read_un_hdf(job, path);
        const int32_t n = mod_q2d::num_q2d;
        multi.regions.allocate(n);
        multi.num_regions = n;
        states.allocate(n);
        const hid_t bc = H5Gopen2(file, "Geometry/2D Flow Areas", H5P_DEFAULT);
        for (int32_t k = 1; k <= n; ++k) {
            solverregion2d::SolverRegion2D& r = multi.regions(k);
            const std::string name = rtrim(mod_q2d::name_a(k));
            const hid_t g = H5Gopen2(bc, name.c_str(), H5P_DEFAULT);
            geometry2d::readgeometry2d(r.geometry, g, bc, name);
            H5Gclose(g);
            solverregion2d::initregionsolver(r);
        }
        H5Gclose(bc);
        q2d_wsel_list list;
        jobinit_q2d(multi, states, links.stores, settings, list);
        jobinit_q2d_bc(multi, mod_q2d::q2d_area_a, states, mod_un_data::hydro_a, links, settings);
    }
    void TearDown() override {
        for (hid_t* id : {&mod_hdf::bc_id, &mod_hdf::hdf_htab_id, &mod_hdf::q2d_id})
            if (*id > 0) H5Gclose(*id), *id = 0;
        if (file > 0) H5Fclose(file);
    }
    test::TempDir dir;
    hid_t file = 0;
    job_c job;
    plan_reading meshes;  // the plan reader's calls: the meshes of the solver
    solvermultiple2d::SolverMultiple2D multi;
    Array1<q2d_area_state> states;
    q2d_links links;
    q2d_run_settings settings;
};

template <class Line>
void expect_registered(const hydraulicsetup::HydraulicSetup& s, const Line& l, int code, const char* what) {
    ASSERT_GT(l.num, 0) << what;
    for (int32_t j = 1; j <= l.num; ++j) {
        EXPECT_EQ(s.cell_type(l.cell_a(j)), code) << what << " " << j;
        EXPECT_GT(s.cell_pos(l.cell_a(j)), 0) << what << " " << j;
    }
}

TEST_F(BuilderPlan, EveryLineKindIsRegisteredOnItsCells) {
    ASSERT_EQ(mod_q2d::num_q2d, 2);
    const q2d_area& basin = mod_q2d::q2d_area_a(1);
    const hydraulicsetup::HydraulicSetup& sb = multi.regions(1).setup;
    ASSERT_TRUE(basin.is_bc_hydro && basin.is_bc_stage && basin.is_bc_nd && basin.is_bc_rc);
    for (int32_t k = 1; k <= basin.num_hydro; ++k) {
        const q2d_bc_flow& l = basin.bc_hydro_a(k);
        if (!l.is_internal && !l.is_precip) expect_registered(sb, l, 107, "Inflow");
    }
    expect_registered(sb, basin.bc_stage_a(1), 2, "Outlet");
    expect_registered(sb, basin.bc_nd_a(1), 5, "Bottom");
    expect_registered(sb, basin.bc_rc_a(1), 8, "Top");
    // precipitation: every real cell is an internal-flow cell, in ascending order
    const int32_t real = states(1).num_cell_interior;
    ASSERT_EQ(sb.int_flow_cells.size(), real);
    for (int32_t c = 1; c <= real; ++c) EXPECT_EQ(sb.int_flow_cells(c), c);
    EXPECT_EQ(states(1).num_int_cell, real);
    EXPECT_TRUE(states(1).is_wet);  // the outlet's first stage lies above the channel bottom

    const q2d_area& plain = mod_q2d::q2d_area_a(2);
    const hydraulicsetup::HydraulicSetup& sp = multi.regions(2).setup;
    expect_registered(sp, plain.bc_hydro_a(1), 107, "West");
    expect_registered(sp, plain.bc_stage_a(1), 2, "East");
    EXPECT_EQ(sp.int_flow_cells.size(), 0);
    EXPECT_EQ(sp.fgrad_cells.size(), 0);

    // starting face flows: the shares of every flow line add up to one and its face flows
    // to its first flow
    for (int32_t a = 1; a <= 2; ++a) {
        const q2d_area& area = mod_q2d::q2d_area_a(a);
        for (int32_t k = 1; k <= area.num_hydro; ++k) {
            const q2d_bc_flow& l = area.bc_hydro_a(k);
            if (l.is_precip || l.is_internal) continue;
            const hydro& h = mod_un_data::hydro_a(l.nh_pt);
            double share = 0.0, q = 0.0;
            for (int32_t j = 1; j <= l.num; ++j) {
                share += h.frac_a(j);
                q += l.val_a(j);
            }
            EXPECT_REL(share, 1.0, 1e-5) << a << " " << k;
            EXPECT_REL(q, h.flow, 1e-5) << a << " " << k;
            EXPECT_GT(h.flow, 0.0f);
        }
    }
}

}  // namespace
}  // namespace wep
