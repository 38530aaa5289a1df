// Plan HDF5 reader, 2D flow areas: a plan of two areas with boundary lines of every
// kind written by the plan builder is read and compared with its description field by
// field (lines placed on the meshes through a test mesh made from the builder's own
// mesh); broken files and overlapping lines end through the failure path with the
// readers' messages; the whole run of such a plan stops before computing.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/plan_hdf_q2d.h"
#include "input/plan_reading.h"
#include "input/plan_hdf_reader.h"
#include "state/plan_hdf_values.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_writer.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"
#include "services/host_protocol.h"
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
using nlohmann::json;

json two_areas() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/plan2d/two_areas.json");
    return json::parse(in);
}

// The mesh the line placement reads, made from the builder's mesh (ids + 1); a cell's
// bottom is the first elevation of its volume table, a virtual cell's that of its face.
q2d_line_mesh line_mesh(const pb::Area2D& a) {
    q2d_line_mesh m;
    m.is_available = true;
    for (int f = 0; f < a.mesh.n_faces(); ++f) {
        const auto& p = a.mesh.face_points[static_cast<std::size_t>(f)];
        const auto& c = a.mesh.face_cells[static_cast<std::size_t>(f)];
        m.face_points.push_back({p[0] + 1, p[1] + 1});
        m.face_cells.push_back({c[0] + 1, c[1] + 1});
    }
    for (const auto& pc : a.mesh.point_cells) {
        m.point_cells.emplace_back();
        for (int c : pc) m.point_cells.back().push_back(c + 1);
    }
    for (int c = 0; c < a.mesh.n_cells(); ++c)
        m.cell_z.push_back(c < a.mesh.n_real ? a.cell_tables[static_cast<std::size_t>(c)][0][0]
                                             : a.face_tables[static_cast<std::size_t>(a.mesh.cell_faces[static_cast<std::size_t>(c)][0].first)][0][0]);
    return m;
}

class PlanHdfQ2d : public ::testing::Test {
protected:
    void SetUp() override {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        mod_hdf::mod_hdf_reset();
        mod_hdf_output::mod_hdf_output_reset();
        plan_hdf_values::reset();
        reset_host_protocol();
        mod_un_custom::is_custom_a.fill(false);
        mod_data::is_vs = mod_data::is_no_1d_xsec = mod_data::is_q2d_only = false;
        mod_data::is_q2d = true;
        mod_data::is_metric = false;
        mod_data::si_feet = mod_data::si_cfs = 1.0f;
        mod_q1d::is_q1d = false;
        mod_q2d::q2d_nthreads = 0;
        mod_q2d::is_q2d_node_x_y = false;
        mod_un_con::is_adapt_time_step = mod_un_con::is_time_ts_slice = false;
        mod_redo::redo_1d_2d_iter_max = 0;
        mod_redo::is_redo_any = mod_redo::is_redo_1d_2d_any = mod_redo::is_redo_1d_2d_iter_any =
            mod_redo::is_redo_1d_2d_dry_any = false;
        mod_un_data::total_un = total_un_rec{};
        mod_un_data::size_un = size_un_rec{};
        mod_un_data::size_un.num_hydro = 8;
        mod_un_data::mod_size_un_alloc_hydro();
    }
    void TearDown() override {
        for (hid_t* id : {&mod_hdf::bc_id, &mod_hdf::hdf_htab_id, &mod_hdf::q2d_id})
            if (*id > 0) H5Gclose(*id), *id = 0;
        if (file > 0) H5Fclose(file);
        file = 0;
        mod_un_custom::is_custom_a.fill(false);
        mod_data::is_q2d = false;
        mod_data::node_a.deallocate();
        mod_data::store_a.deallocate();
        mod_q2d::num_q2d = 0;
        mod_q2d::q2d_area_a.deallocate();
    }
    // Writes the plan of description j, opens it as the run's file, and sets up the
    // geometry's nodes and storage areas as the geometry reader leaves them (the builder
    // numbers the storage areas first).
    void build(const json& j) {
        desc = pb::parse_description(j);
        model = std::make_unique<pb::PlanModel>(pb::build_model(desc));
        path = dir.file("plan.p01.tmp.hdf");
        pb::write_plan_hdf(*model, path);
        file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GT(file, 0);
        mod_hdf::hdf_file_id = file;
        const long ns = static_cast<long>(desc.storage_areas.size());
        mod_data::node_a.allocate(ns + 1);
        mod_data::store_a.allocate(ns);
        for (long s = 1; s <= ns; ++s) {
            mod_data::node_a(s).node_type = 8;
            mod_data::store_a(s) = store{};
            mod_data::store_a(s).name = fit(desc.storage_areas[static_cast<std::size_t>(s - 1)].name, 16);
            mod_data::store_a(s).is_q2d = desc.storage_areas[static_cast<std::size_t>(s - 1)].area_2d != nullptr;
        }
        job.num_store = static_cast<int32_t>(ns);
        meshes.q2d_line_mesh_of = [this](int32_t k, hid_t) { return line_mesh(area(k)); };
        job.reading = &meshes;
    }
    // The k-th 2D area of the description.
    const pb::Area2D& area(int32_t k) const {
        int32_t seen = 0;
        for (const auto& sa : desc.storage_areas)
            if (sa.area_2d && ++seen == k) return *sa.area_2d;
        throw std::out_of_range("no such 2D area");
    }
    // Edits the written file, then runs the reader expecting the failure path; returns
    // the host text.
    std::string read_fails(const std::function<void(hid_t)>& edit = {}) {
        if (edit) edit(file);
        test::CaptureOutput out;
        try {
            read_un_hdf(job, path);
            ADD_FAILURE() << "the reader returned";
        } catch (const RunStop& e) {
            EXPECT_NE(e.exit_status(), 0);
        }
        EXPECT_NE(out.text().find("Unsteady flow encountered an error."), std::string::npos) << out.text();
        return out.text();
    }
    test::TempDir dir;
    pb::Description desc;
    std::unique_ptr<pb::PlanModel> model;
    std::string path;
    hid_t file = 0;
    job_c job;
    plan_reading meshes;  // the reader's meshes: those of the description
};

const char* bc_path = "Event Conditions/Unsteady/Boundary Conditions";

// Compares the face list of a line with the builder's placement (0-based ids + 1), the
// boundary cells with the faces' right (virtual) cells, and their elevations.
template <class Line>
void expect_faces(const Line& l, const pb::BcLine2D& want, const q2d_line_mesh& m, bool interior_z) {
    ASSERT_EQ(l.num, static_cast<int32_t>(want.faces.size()));
    for (int32_t i = 1; i <= l.num; ++i) {
        const int f = want.faces[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(l.face_a(i), f + 1);
        const auto& lr = m.face_cells[static_cast<std::size_t>(f)];
        EXPECT_EQ(l.cell_a(i), lr[1]);  // the virtual cell
        EXPECT_EQ(l.cell_z_a(i), static_cast<float>(m.cell_z[static_cast<std::size_t>((interior_z ? lr[0] : lr[1]) - 1)]));
        EXPECT_EQ(l.val_a(i), 0.0f);
    }
}

TEST_F(PlanHdfQ2d, TwoAreasReadFieldByField) {
    build(two_areas());
    read_un_hdf(job, path);
    using mod_q2d::q2d_area_a;
    ASSERT_EQ(mod_q2d::num_q2d, 2);

    // run-wide values
    EXPECT_EQ(mod_q2d::q2d_nthreads, 2);
    EXPECT_EQ(mod_redo::redo_1d_2d_iter_max, 3);
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_iter_any);
    EXPECT_EQ(mod_redo::redo_1d_2d_wsel_tol, 0.02f);
    EXPECT_EQ(mod_redo::redo_1d_2d_q_tol, 1.0f / 100.0f);
    EXPECT_EQ(mod_redo::redo_1d_2d_q_min_tol, 0.0f);  // undefined
    EXPECT_TRUE(mod_q2d::is_q2d_node_x_y);
    EXPECT_TRUE(mod_un_custom::custom(69));
    EXPECT_TRUE(mod_redo::is_redo_1d_2d_dry_any);  // Basin's volume check

    // per area
    const q2d_area& b = q2d_area_a(1);
    const q2d_area& p = q2d_area_a(2);
    EXPECT_EQ(rtrim(b.name), "Basin");
    EXPECT_EQ(b.name.size(), 64u);
    EXPECT_EQ(rtrim(p.name), "Plain");
    EXPECT_EQ(b.nqd, 1);
    EXPECT_EQ(b.nst, 1);
    EXPECT_EQ(p.nst, 2);
    EXPECT_EQ(mod_data::store_a(2).nqd, 2);
    EXPECT_TRUE(b.is_momentum);
    EXPECT_FALSE(p.is_momentum);
    EXPECT_EQ(b.max_iter, 15);
    EXPECT_EQ(p.max_iter, 20);
    EXPECT_EQ(b.theta, static_cast<double>(0.9f));
    EXPECT_EQ(b.theta_warmup, static_cast<double>(0.8f));
    EXPECT_EQ(b.num_slice, 2);
    EXPECT_TRUE(b.is_slice);
    EXPECT_FALSE(p.is_slice);
    EXPECT_EQ(b.ws_tol, static_cast<double>(0.02f));
    EXPECT_EQ(b.vol_tol, static_cast<double>(0.03f));
    EXPECT_EQ(b.icond_hours, 0.5f);
    EXPECT_TRUE(b.is_icond);
    EXPECT_EQ(p.icond_hours, 0.0f);  // undefined
    EXPECT_FALSE(p.is_icond);
    EXPECT_EQ(b.bc_ramp_frac, 0.25f);
    EXPECT_EQ(b.mix_coef, static_cast<double>(0.3f));
    EXPECT_EQ(p.mix_coef, 0.0);
    EXPECT_EQ(b.latitude, static_cast<double>(35.5f));
    EXPECT_EQ(p.latitude, 0.0);
    EXPECT_TRUE(b.is_vol_check);
    EXPECT_FALSE(p.is_vol_check);

    // solver controls
    const q2d_solver_control& cb = mod_q2d::solver_control_a(1);
    EXPECT_EQ(cb.equation_set, 2);
    EXPECT_EQ(mod_q2d::solver_control_a(2).equation_set, 1);
    EXPECT_EQ(cb.output_type, 4);  // face-point velocities asked for
    EXPECT_EQ(cb.max_iter, 16);
    EXPECT_EQ(cb.num_threads, 2);
    EXPECT_EQ(cb.theta, b.theta_warmup);
    EXPECT_EQ(cb.inner_tol, b.vol_tol);
    EXPECT_EQ(cb.outer_tol, b.ws_tol);
    EXPECT_EQ(rtrim(mod_q2d::name_a(2)), "Plain");

    // lines of Basin: flow slots in the group's name order (Culvert, Inflow), then rain
    const pb::Area2D& ab = area(1);
    const q2d_line_mesh mb = line_mesh(ab);
    ASSERT_EQ(b.num_hydro, 3);
    ASSERT_EQ(b.bc_hydro_a.ubound(), 3);
    const q2d_bc_flow& cul = b.bc_hydro_a(1);
    EXPECT_EQ(rtrim(cul.name), "Culvert");
    EXPECT_TRUE(cul.is_internal);
    ASSERT_EQ(cul.num, 3);
    const int32_t cells[] = {2, 6, 10};  // column 1 of the 4 x 3 lattice, rows 0 to 2
    const float share[] = {80.0f / 260.0f, 100.0f / 260.0f, 80.0f / 260.0f};
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(cul.cell_a(i), cells[i - 1]);
        EXPECT_REL(cul.len_frac_a(i), share[i - 1], 1e-6);
        EXPECT_EQ(cul.cell_z_a(i), static_cast<float>(mb.cell_z[static_cast<std::size_t>(cells[i - 1] - 1)]));
    }
    EXPECT_FALSE(cul.face_a.allocated());
    const q2d_bc_flow& inf = b.bc_hydro_a(2);
    EXPECT_EQ(rtrim(inf.name), "Inflow");
    EXPECT_FALSE(inf.is_internal);
    EXPECT_TRUE(inf.is_check_tw);
    EXPECT_EQ(inf.eg_slope, 0.002f);
    EXPECT_TRUE(inf.is_eg_slope);
    EXPECT_EQ(inf.wsel, -3.4e38f);
    expect_faces(inf, ab.lines[0], mb, false);
    ASSERT_EQ(inf.num, 2);  // the west edge from y = 300 to 100
    EXPECT_EQ(inf.face_frac_a(1), 1.0f);
    double lowest = 3.4e38;
    for (int32_t i = 1; i <= inf.num; ++i) lowest = std::min(lowest, mb.cell_z[static_cast<std::size_t>(inf.cell_a(i) - 1)]);
    EXPECT_EQ(inf.min_cell_z, lowest);
    const q2d_bc_flow& rain = b.bc_hydro_a(3);
    EXPECT_TRUE(rain.is_precip);
    EXPECT_EQ(rtrim(rain.name), "Basin Precipitation");
    EXPECT_EQ(rain.num, 0);

    // hydrographs: flow lines of the file (Culvert, Inflow, West), stage lines, rain
    const auto& h = mod_un_data::hydro_a;
    ASSERT_EQ(mod_un_data::total_un.n_hydro, 6);
    EXPECT_EQ(cul.nh_pt, 1);
    EXPECT_EQ(inf.nh_pt, 2);
    EXPECT_EQ(p.bc_hydro_a(1).nh_pt, 3);
    EXPECT_EQ(rain.nh_pt, 6);
    EXPECT_TRUE(h(1).is_internal);
    ASSERT_EQ(h(1).num_cell, 3);
    EXPECT_EQ(h(1).frac_a(2), cul.len_frac_a(2));
    EXPECT_EQ(h(2).num_pt, 3);
    const float t2[] = {0, 2, 6}, q2[] = {50, 80, 50};
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(h(2).time_a(i), 24.0f * static_cast<float>(t2[i - 1] / 24.0));
        EXPECT_EQ(h(2).flow_a(i), q2[i - 1]);
    }
    EXPECT_EQ(h(2).flow, 50.0f);
    EXPECT_TRUE(h(2).is_flow && h(2).is_2d && h(2).is_check_tw);
    EXPECT_EQ(h(2).area_2d, 1);
    EXPECT_EQ(h(2).bc_line, 2);
    EXPECT_EQ(h(2).node, 1);
    EXPECT_EQ(h(2).cell_a(1), inf.cell_a(1));
    EXPECT_TRUE(plan_hdf_values::hydro_is_plan_hdf_a(2));
    EXPECT_TRUE(h(6).is_precip);
    EXPECT_EQ(h(6).bc_line, 3);
    EXPECT_REL(h(6).flow_a(2), 0.5 / 12.0, 1e-6);  // 0.5 in per hour
    EXPECT_REL(h(6).flow_a(3), 0.25 / 12.0, 1e-6);
    EXPECT_EQ(h(6).flow, h(6).flow_a(2));

    // stage, normal-depth and rating-curve lines
    ASSERT_EQ(b.num_stage, 1);
    ASSERT_TRUE(b.is_bc_stage);
    const q2d_bc_stage& out = b.bc_stage_a(1);
    EXPECT_EQ(rtrim(out.name), "Outlet");
    EXPECT_TRUE(out.is_use_initial_stage);
    expect_faces(out, ab.lines[1], mb, false);
    EXPECT_EQ(out.nh_pt, 4);
    EXPECT_EQ(h(4).stage, 9.0f);
    EXPECT_EQ(h(4).stage_a(2), 9.5f);
    EXPECT_TRUE(h(4).is_stage && h(4).is_2d);
    EXPECT_FALSE(p.bc_stage_a(1).is_use_initial_stage);
    ASSERT_EQ(b.num_nd, 1);
    EXPECT_EQ(b.bc_nd_a(1).slope, 0.0015f);
    expect_faces(b.bc_nd_a(1), ab.lines[2], mb, false);
    ASSERT_EQ(b.num_rc, 1);
    const q2d_bc_rc& top = b.bc_rc_a(1);
    EXPECT_EQ(top.num_pts, 3);
    EXPECT_EQ(top.stage_a(3), 12.0f);
    EXPECT_EQ(top.flow_a(2), 40.0f);
    expect_faces(top, ab.lines[3], mb, true);  // the interior cells' elevations
    EXPECT_FALSE(p.is_bc_nd);
    EXPECT_FALSE(p.is_bc_rc);
    EXPECT_EQ(p.num_hydro, 1);
    ASSERT_EQ(p.bc_hydro_a.ubound(), 2);  // the empty precipitation slot
    expect_faces(p.bc_hydro_a(1), area(2).lines[0], line_mesh(area(2)), false);
}

// A metric plan: stages and flows to ft and cfs, rain in mm per interval to ft/h, the
// 1D/2D water-surface tolerance to ft.
TEST_F(PlanHdfQ2d, MetricPlanIsConverted) {
    json j = two_areas();
    j["units"] = "metric";
    build(j);
    mod_data::is_metric = true;
    mod_data::si_feet = 0.3048f;
    mod_data::si_cfs = 0.02831684f;
    read_un_hdf(job, path);
    EXPECT_EQ(mod_redo::redo_1d_2d_wsel_tol, 0.02f * (1.0f / 0.3048f));
    const auto& h = mod_un_data::hydro_a;
    EXPECT_EQ(h(2).flow_a(1), 50.0f * (1.0f / 0.02831684f));
    EXPECT_EQ(h(4).stage_a(1), 9.0f * (1.0f / 0.3048f));
    EXPECT_REL(h(6).flow_a(2), 0.5 / (1.0 * 1000.0 * 0.3048), 1e-6);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).ws_tol, static_cast<double>(0.02f * (1.0f / 0.3048f)));
}

void delete_attr(hid_t f, const std::string& obj, const char* name) { ASSERT_GE(H5Adelete_by_name(f, obj.c_str(), name, H5P_DEFAULT), 0); }

// Replaces dataset `name` of group g by a float table of rows x cols, with the node index.
void replace_table(hid_t f, const std::string& g, const std::string& name, const std::vector<float>& v, hsize_t rows,
                   hsize_t cols, int node, bool rank1 = false) {
    const hid_t grp = H5Gopen2(f, g.c_str(), H5P_DEFAULT);
    H5Ldelete(grp, name.c_str(), H5P_DEFAULT);
    hsize_t dims[2] = {rows, cols};
    const hid_t s = H5Screate_simple(rank1 ? 1 : 2, dims, nullptr);
    const hid_t d = H5Dcreate2(grp, name.c_str(), H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    const hid_t as = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(d, "Node Index", H5T_NATIVE_INT, as, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, H5T_NATIVE_INT, &node);
    H5Aclose(a);
    H5Sclose(as);
    H5Dclose(d);
    H5Sclose(s);
    H5Gclose(grp);
}

void replace_ints_attr(hid_t f, const std::string& obj, const char* name, const std::vector<int>& v) {
    H5Adelete_by_name(f, obj.c_str(), name, H5P_DEFAULT);
    const hid_t o = H5Oopen(f, obj.c_str(), H5P_DEFAULT);
    const hsize_t n = v.size();
    const hid_t s = H5Screate_simple(1, &n, nullptr);
    const hid_t a = H5Acreate2(o, name, H5T_NATIVE_INT, s, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, H5T_NATIVE_INT, v.data());
    H5Aclose(a);
    H5Sclose(s);
    H5Oclose(o);
}

// Sets element `index` (row-major) of a dataset of reals.
void set_dataset_value(hid_t f, const std::string& dset, std::size_t index, double value) {
    const hid_t d = H5Dopen2(f, dset.c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << dset;
    const hid_t s = H5Dget_space(d);
    std::vector<double> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
    H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    ASSERT_LT(index, v.size()) << dset;
    v[index] = value;
    H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(s);
    H5Dclose(d);
}

// Sets element `index` of a numeric attribute, converted to the attribute's own type.
void set_attr_value(hid_t f, const std::string& obj, const char* name, std::size_t index, double value) {
    const hid_t a = H5Aopen_by_name(f, obj.c_str(), name, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(a, 0) << name;
    const hid_t s = H5Aget_space(a);
    const hssize_t n = H5Sget_simple_extent_npoints(s);
    std::vector<double> v(static_cast<std::size_t>(n));
    H5Aread(a, H5T_NATIVE_DOUBLE, v.data());
    ASSERT_LT(index, v.size()) << name;
    v[index] = value;
    H5Awrite(a, H5T_NATIVE_DOUBLE, v.data());
    H5Sclose(s);
    H5Aclose(a);
}

// Sets integer member `field` of row `row` of a table of compound rows.
void set_table_int(hid_t f, const std::string& dset, const char* field, std::size_t row, int value) {
    const hid_t d = H5Dopen2(f, dset.c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << dset;
    const hid_t t = H5Tcreate(H5T_COMPOUND, sizeof(int));
    H5Tinsert(t, field, 0, H5T_NATIVE_INT);
    const hid_t s = H5Dget_space(d);
    std::vector<int> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
    H5Dread(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    ASSERT_LT(row, v.size());
    v[row] = value;
    H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(s);
    H5Tclose(t);
    H5Dclose(d);
}

// Broken plan files: each ends through the failure path with the reader's lines and a
// line naming the object.
TEST_F(PlanHdfQ2d, BrokenFilesStopWithTheReadersMessages) {
    const std::string flow = std::string(bc_path) + "/Flow Hydrographs";
    const std::string stage = std::string(bc_path) + "/Stage Hydrographs/SA: Basin BCLine: Outlet";
    struct Case {
        const char* what;
        std::function<void(hid_t)> edit;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        {"missing per-area attribute",
         [](hid_t f) { delete_attr(f, "Plan Data/Plan Parameters", "2D Theta Warmup"); },
         {"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_Q2D\n",
          "\"/Plan Data/Plan Parameters\" attribute \"2D Theta Warmup\" is missing"}},
        {"per-area attribute with one value for two areas",
         [](hid_t f) {
             replace_ints_attr(f, "Plan Data/Plan Parameters", "2D Maximum Iterations", {20});
         },
         {"Subroutine READ_UN_Q2D\n", "\"2D Maximum Iterations\" has 1 values; the plan has 2 2D flow areas"}},
        {"too few columns",
         [&](hid_t f) { replace_table(f, flow, "SA: Basin BCLine: Inflow", {0, 1, 2}, 3, 1, 1); },
         {"Subroutine READ_UN_Q2D_BC\n", "SA: Basin BCLine: Inflow\": expected reals of rank 2 with at least 2 columns",
          "Check that all of the boundary conditions appear correct"}},
        {"missing attribute of a line",
         [&](hid_t f) { delete_attr(f, stage, "Use Initial Stage"); },
         {"Subroutine READ_UN_Q2D_BC\n", "attribute \"Use Initial Stage\" is missing",
          "Check that all of the boundary conditions appear correct"}},
        {"face point out of range",
         [&](hid_t f) { replace_ints_attr(f, stage, "Face Point Indexes", {16, 9999}); },
         {"Error with 2D Boundary Condition", "2D flow area \"Basin\", boundary line \"Outlet\"",
          "face point 9999 of \"Face Point Indexes\" is not a face point of the mesh (0 to 19)"}},
        {"face points that are not a face",
         [&](hid_t f) { replace_ints_attr(f, stage, "Face Point Indexes", {0, 5}); },
         {"face points 0 and 5 (segment 1) are not the ends of a face of the mesh"}},
        {"face fractions of another count",
         [&](hid_t f) {
             H5Adelete_by_name(f, (flow + "/SA: Basin BCLine: Inflow").c_str(), "Face Fraction", H5P_DEFAULT);
             const hid_t o = H5Oopen(f, (flow + "/SA: Basin BCLine: Inflow").c_str(), H5P_DEFAULT);
             const hsize_t n = 1;
             const float one = 1.0f;
             const hid_t s = H5Screate_simple(1, &n, nullptr);
             const hid_t a = H5Acreate2(o, "Face Fraction", H5T_NATIVE_FLOAT, s, H5P_DEFAULT, H5P_DEFAULT);
             H5Awrite(a, H5T_NATIVE_FLOAT, &one);
             H5Aclose(a);
             H5Sclose(s);
             H5Oclose(o);
         },
         {"attribute \"Face Fraction\" has 1 values; the line has 2 faces"}},
        {"rating curve starting above zero flow",
         [](hid_t f) {
             replace_table(f, std::string(bc_path) + "/Rating Curves", "SA: Basin BCLine: Top", {9, 5, 10, 40}, 2, 2, 1);
         },
         // host lines lose their trailing blanks; the replaced dataset has no "BC Line"
         {"FONT= RED LARGE\nError with 2D Rating Curve\n\nFONT= RED\nFor the Rating Curve\nIn 2D area Basin\n"
          "The first point on the Rating Curve must have zero flow\n"}},
        {"rating curve of one point",
         [](hid_t f) { replace_table(f, std::string(bc_path) + "/Rating Curves", "SA: Basin BCLine: Top", {9, 0}, 1, 2, 1); },
         {"The Rating Curve must have at least two points"}},
        {"second precipitation of an area",
         [](hid_t f) {
             replace_table(f, std::string(bc_path) + "/Precipitation Hydrographs", "Second rain", {0, 0, 0.1f, 1}, 2, 2, 1);
         },
         {"2D flow area \"Basin\" has a second precipitation hydrograph"}},
        {"line missing from the line table",
         [](hid_t f) {
             H5Lmove(f, (std::string(bc_path) + "/Flow Hydrographs/SA: Basin BCLine: Inflow").c_str(), f,
                     (std::string(bc_path) + "/Flow Hydrographs/Renamed").c_str(), H5P_DEFAULT, H5P_DEFAULT);
             const hid_t d = H5Dopen2(f, (std::string(bc_path) + "/Flow Hydrographs/Renamed").c_str(), H5P_DEFAULT);
             H5Adelete(d, "BC Line");
             const hid_t t = H5Tcopy(H5T_C_S1);
             H5Tset_size(t, 5);
             const hid_t s = H5Screate(H5S_SCALAR);
             const hid_t a = H5Acreate2(d, "BC Line", t, s, H5P_DEFAULT, H5P_DEFAULT);
             H5Awrite(a, t, "Ghost");
             H5Aclose(a);
             H5Sclose(s);
             H5Tclose(t);
             H5Dclose(d);
         },
         {"2D flow area \"Basin\", boundary line \"Ghost\" is not in \"/Geometry/Boundary Condition Lines/Attributes\""}},
        {"internal-cell table missing",
         [](hid_t f) { H5Ldelete(f, "Geometry/Boundary Condition Lines/Internal Cells", H5P_DEFAULT); },
         {"Subroutine READ_UN_Q2D_BC\n", "boundary line \"Culvert\" has no rows in \"/Geometry/Boundary Condition Lines/Internal Cells\"",
          "Check that all of the boundary conditions appear correct"}},
        {"internal line cell before the first cell",
         [](hid_t f) { set_table_int(f, "Geometry/Boundary Condition Lines/Internal Cells", "Cell Index", 1, -1); },
         {"Subroutine READ_UN_Q2D_BC\n",
          "\"/Geometry/Boundary Condition Lines/Internal Cells\" row 1: \"Cell Index\" -1 is not a cell"}},
        {"internal line cell of the largest index",
         [](hid_t f) { set_table_int(f, "Geometry/Boundary Condition Lines/Internal Cells", "Cell Index", 1, 2147483647); },
         {"\"/Geometry/Boundary Condition Lines/Internal Cells\" row 1: \"Cell Index\" 2147483647 is not a cell"}},
        {"internal line cell beyond the mesh",
         [](hid_t f) { set_table_int(f, "Geometry/Boundary Condition Lines/Internal Cells", "Cell Index", 2, 1000000); },
         {"Subroutine READ_UN_Q2D_BC\n",
          "2D flow area \"Basin\", boundary line \"Culvert\": \"Internal Cells\" row 2 names cell 1000000, not a cell of "
          "the mesh (0 to 25)"}},
        {"internal line of no line",
         [](hid_t f) { set_table_int(f, "Geometry/Boundary Condition Lines/Internal Cells", "BC Line ID", 0, 2147483647); },
         {"\"/Geometry/Boundary Condition Lines/Internal Cells\" row 0: \"BC Line ID\" 2147483647 is not a line of "
          "\"Attributes\""}},
        {"area group missing",
         [](hid_t f) { H5Ldelete(f, "Geometry/2D Flow Areas/Plain", H5P_DEFAULT); },
         {"Data for 2D Area is missing.\nCheck the Geometry Associations and\nthe 2D mesh for problems.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        build(two_areas());
        const std::string text = read_fails(c.edit);
        for (const std::string& e : c.expect) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
        TearDown();
    }
}

// Run parameters that no run can use stop the run with the reader's lines, the attribute,
// the area it belongs to, its value and the range it needs. Area 1 is "Basin", area 2
// "Plain".
TEST_F(PlanHdfQ2d, RunParametersOutsideTheirRangesStop) {
    const std::string par = "Plan Data/Plan Parameters";
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* attr;
        std::size_t index;
        double value;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"2D Cores", 0, 2147483647, "attribute \"2D Cores\": value 2147483647, expected at most 256"},
        {"2D Cores", 0, 1000000, "attribute \"2D Cores\": value 1000000, expected at most 256"},
        {"1D2D MaxIter", 0, 100000000, "attribute \"1D2D MaxIter\": value 100000000, expected at most 100"},
        {"1D2D WS Tolerance", 0, nan, "attribute \"1D2D WS Tolerance\": value nan, expected a number not below 0"},
        {"1D2D Flow Tolerance", 0, -1, "attribute \"1D2D Flow Tolerance\": value -1, expected a number not below 0"},
        {"1D2D Minimum Flow Tolerance", 0, nan, "attribute \"1D2D Minimum Flow Tolerance\": value nan, expected a number not below 0"},
        {"2D Maximum Iterations", 1, 2147483647,
         "attribute \"2D Maximum Iterations\" of 2D flow area \"Plain\": value 2147483647, expected 0 to 1000"},
        {"2D Maximum Iterations", 0, -1, "attribute \"2D Maximum Iterations\" of 2D flow area \"Basin\": value -1, expected 0 to 1000"},
        {"2D Theta", 0, -1, "attribute \"2D Theta\" of 2D flow area \"Basin\": value -1, expected 0.5 to 1"},
        {"2D Theta", 1, 0.4, "attribute \"2D Theta\" of 2D flow area \"Plain\": value 0.4, expected 0.5 to 1"},
        {"2D Theta", 0, 0, "attribute \"2D Theta\" of 2D flow area \"Basin\": value 0, expected 0.5 to 1"},
        {"2D Theta", 0, 1.01, "attribute \"2D Theta\" of 2D flow area \"Basin\": value 1.01, expected 0.5 to 1"},
        {"2D Theta Warmup", 1, nan, "attribute \"2D Theta Warmup\" of 2D flow area \"Plain\": value nan, expected 0.5 to 1"},
        {"2D Number of Time Slices", 0, 2147483647,
         "attribute \"2D Number of Time Slices\" of 2D flow area \"Basin\": value 2147483647, expected at most 1000"},
        {"2D Water Surface Tolerance", 1, nan,
         "attribute \"2D Water Surface Tolerance\" of 2D flow area \"Plain\": value nan, expected 0 to 100"},
        {"2D Water Surface Tolerance", 0, -0.01, "attribute \"2D Water Surface Tolerance\" of 2D flow area \"Basin\": value -0.01, expected 0 to 100"},
        {"2D Volume Tolerance", 0, inf, "attribute \"2D Volume Tolerance\" of 2D flow area \"Basin\": value inf, expected 0 to 100"},
        {"2D Volume Tolerance", 1, 1e38, "attribute \"2D Volume Tolerance\" of 2D flow area \"Plain\": value 1e+38, expected 0 to 100"},
        {"2D Eddy Viscosity Transverse Mixing Coefficient", 1, nan,
         "attribute \"2D Eddy Viscosity Transverse Mixing Coefficient\" of 2D flow area \"Plain\": value nan, expected a finite number"},
        {"2D Latitude for Coriolis", 0, 91, "attribute \"2D Latitude for Coriolis\" of 2D flow area \"Basin\": value 91, expected -90 to 90"},
        {"2D Latitude for Coriolis", 1, nan, "attribute \"2D Latitude for Coriolis\" of 2D flow area \"Plain\": value nan, expected -90 to 90"},
        {"2D Initial Conditions Ramp Up Time (hrs)", 0, nan,
         "attribute \"2D Initial Conditions Ramp Up Time (hrs)\" of 2D flow area \"Basin\": value nan, expected a finite number"},
        {"2D Initial Conditions Ramp Up Time (hrs)", 1, inf,
         "attribute \"2D Initial Conditions Ramp Up Time (hrs)\" of 2D flow area \"Plain\": value inf, expected a finite number"},
        {"2D Boundary Condition Ramp Up Fraction", 0, -inf,
         "attribute \"2D Boundary Condition Ramp Up Fraction\" of 2D flow area \"Basin\": value -inf, expected a finite number"},
        {"2D Eddy Viscosity Transverse Mixing Coefficient", 0, inf,
         "attribute \"2D Eddy Viscosity Transverse Mixing Coefficient\" of 2D flow area \"Basin\": value inf, expected a finite number"},
        {"2D Latitude for Coriolis", 1, inf, "attribute \"2D Latitude for Coriolis\" of 2D flow area \"Plain\": value inf, expected a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.value));
        SetUp();
        build(two_areas());
        const std::string text = read_fails([&](hid_t f) { set_attr_value(f, par, c.attr, c.index, c.value); });
        EXPECT_NE(text.find("HDF_ERROR trying to use HDF output file\nSubroutine READ_UN_Q2D\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\"/Plan Data/Plan Parameters\" " + c.expect), std::string::npos) << c.expect << "\n" << text;
        TearDown();
    }
}

// Counts of 0 or less keep their documented meaning, and the ends of each range are taken:
// "2D Cores" 0 or less is the thread rule, "1D2D MaxIter" 0 or less no 1D/2D iterations,
// "2D Number of Time Slices" below 1 one slice, "2D Maximum Iterations" 0 one iteration,
// an undefined latitude 0.
TEST_F(PlanHdfQ2d, DocumentedMeaningsOfSmallCountsAndRangeEndsAreKept) {
    const std::string par = "Plan Data/Plan Parameters";
    build(two_areas());
    set_attr_value(file, par, "2D Cores", 0, -1);
    set_attr_value(file, par, "1D2D MaxIter", 0, 0);
    set_attr_value(file, par, "1D2D WS Tolerance", 0, std::nan(""));   // not used without the iterations
    set_attr_value(file, par, "2D Number of Time Slices", 0, 0);
    set_attr_value(file, par, "2D Number of Time Slices", 1, -3);
    set_attr_value(file, par, "2D Maximum Iterations", 0, 0);
    set_attr_value(file, par, "2D Maximum Iterations", 1, 1000);
    set_attr_value(file, par, "2D Theta", 0, 0.5);
    set_attr_value(file, par, "2D Theta Warmup", 1, 1.0);
    set_attr_value(file, par, "2D Water Surface Tolerance", 0, 0);
    set_attr_value(file, par, "2D Latitude for Coriolis", 0, 3.4e38);   // undefined: no Coriolis term
    set_attr_value(file, par, "2D Latitude for Coriolis", 1, -90);
    read_un_hdf(job, path);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).latitude, 0.0);
    EXPECT_EQ(mod_q2d::q2d_area_a(2).latitude, -90.0);
    EXPECT_EQ(mod_q2d::q2d_nthreads, -1);
    EXPECT_EQ(mod_q2d::solver_control_a(1).num_threads, q2d_thread_count(0, omp_get_max_threads()));
    EXPECT_EQ(mod_redo::redo_1d_2d_iter_max, 0);
    EXPECT_FALSE(mod_redo::is_redo_1d_2d_iter_any);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).num_slice, 0);
    EXPECT_FALSE(mod_q2d::q2d_area_a(1).is_slice);
    EXPECT_EQ(mod_q2d::q2d_area_a(2).num_slice, -3);
    EXPECT_EQ(mod_q2d::solver_control_a(1).max_iter, 1);
    EXPECT_EQ(mod_q2d::solver_control_a(2).max_iter, 1001);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).theta, 0.5);
    EXPECT_EQ(mod_q2d::q2d_area_a(2).theta_warmup, 1.0);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).ws_tol, 0.0);
}

// Values of the boundary lines that no step can use stop the run naming the dataset or
// attribute, the area and line, and the row: a face fraction outside 0 to 1 (beyond
// round-off) or no number, a series value or time that is no number or infinite, a
// normal-depth slope that is no number or at the marker of an undefined value. Fractions
// at the ends of the range, and a round-off above 1, are read as written.
TEST_F(PlanHdfQ2d, BoundaryLineValuesNoStepCanUseStop) {
    const std::string flow = "/" + std::string(bc_path) + "/Flow Hydrographs/SA: Basin BCLine: Inflow";
    const std::string nd = "/" + std::string(bc_path) + "/Normal Depths/SA: Basin BCLine: Bottom";
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::string frac = "\"" + flow + "\" attribute \"Face Fraction\" of 2D flow area \"Basin\", boundary line \"Inflow\"";
    struct Case {
        const char* what;
        std::function<void(hid_t)> edit;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"fraction inf", [&](hid_t f) { set_attr_value(f, flow, "Face Fraction", 1, inf); },
         frac + ", entry 1 (face 2 of the line): inf, expected 0 to 1"},
        {"fraction nan", [&](hid_t f) { set_attr_value(f, flow, "Face Fraction", 0, nan); },
         frac + ", entry 0 (face 1 of the line): nan, expected 0 to 1"},
        {"fraction above 1", [&](hid_t f) { set_attr_value(f, flow, "Face Fraction", 0, 1.5); },
         frac + ", entry 0 (face 1 of the line): 1.5, expected 0 to 1"},
        {"fraction below 0", [&](hid_t f) { set_attr_value(f, flow, "Face Fraction", 1, -0.25); },
         frac + ", entry 1 (face 2 of the line): -0.25, expected 0 to 1"},
        {"flow nan", [&](hid_t f) { set_dataset_value(f, flow, 3, nan); },
         "dataset \"" + flow + "\" row 1 column 1: nan is not a finite number"},
        {"time inf", [&](hid_t f) { set_dataset_value(f, flow, 4, -inf); },
         "dataset \"" + flow + "\" row 2 column 0: -inf is not a finite number"},
        {"slope nan", [&](hid_t f) { set_dataset_value(f, nd, 0, nan); },
         "dataset \"" + nd + "\" of 2D flow area \"Basin\", boundary line \"Bottom\": slope nan is not a defined number"},
        {"slope undefined", [&](hid_t f) { set_dataset_value(f, nd, 0, 1e38); },
         "dataset \"" + nd + "\" of 2D flow area \"Basin\", boundary line \"Bottom\": slope 1e+38 is not a defined number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        build(two_areas());
        const std::string text = read_fails(c.edit);
        EXPECT_NE(text.find("Subroutine READ_UN_Q2D_BC\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.expect), std::string::npos) << c.expect << "\n" << text;
        TearDown();
    }
    SetUp();
    build(two_areas());
    set_attr_value(file, flow, "Face Fraction", 0, 1.000004);
    set_attr_value(file, flow, "Face Fraction", 1, 0.0);
    read_un_hdf(job, path);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).bc_hydro_a(2).face_frac_a(1), 1.000004f);
    EXPECT_EQ(mod_q2d::q2d_area_a(1).bc_hydro_a(2).face_frac_a(2), 0.0f);
}

// Overlapping lines: the later line's end faces are looked for in the earlier lines only.
TEST_F(PlanHdfQ2d, OverlappingLinesStopTheRun) {
    json j = two_areas();
    auto& lines = j["storage_areas"][1]["area_2d"]["boundary_lines"];
    // stage line "East" runs up the east edge from y = 0 to 100; stage line "Corner" begins
    // on its last face. "Corner" comes first in the group's name order, so "East" is the
    // later boundary and is named first
    lines.push_back({{"name", "Corner"}, {"type", "stage"}, {"from", {1300, 50}}, {"to", {1200, 100}}, {"series", {{0, 1}, {1, 1}}}});
    build(j);
    const std::string text = read_fails();
    EXPECT_NE(text.find("FONT= RED LARGE\nError with 2D Boundary Condition\nFONT= RED\n\nThere are overlapping boundaries\n"
                        "for the 2D Area:  Plain\nfor the boundaries:\nEast\nCorner\nThis is not allowed in WEP\n"
                        "Please adjust the length of the boundary lines\nFONT= BLACK\n\n"),
              std::string::npos)
        << text;
}

// Only the ends of the later boundary are looked for: a line lying inside a later one
// without sharing its end faces passes; an internal line never takes part.
TEST_F(PlanHdfQ2d, OverlapTestLooksForTheLaterEndsOnly) {
    json j = two_areas();
    auto& lines = j["storage_areas"][1]["area_2d"]["boundary_lines"];
    lines = json::array();
    // flow line "A" (taken first) covers the south edge 1000..1300; stage line "B" (taken
    // later) is the middle of it, 1100..1200: B's ends lie in A -> overlap
    lines.push_back({{"name", "A"}, {"type", "flow"}, {"from", {1000, 0}}, {"to", {1300, 0}}, {"series", {{0, 1}, {1, 1}}}});
    lines.push_back({{"name", "B"}, {"type", "stage"}, {"from", {1100, 0}}, {"to", {1200, 0}}, {"series", {{0, 1}, {1, 1}}}});
    build(j);
    EXPECT_NE(read_fails().find("for the boundaries:\nB\nA\n"), std::string::npos);
    TearDown();
    SetUp();
    // the other way round: the long line is taken later and its ends are outside the short one
    lines[0] = {{"name", "A"}, {"type", "flow"}, {"from", {1100, 0}}, {"to", {1200, 0}}, {"series", {{0, 1}, {1, 1}}}};
    lines[1] = {{"name", "B"}, {"type", "stage"}, {"from", {1000, 0}}, {"to", {1300, 0}}, {"series", {{0, 1}, {1, 1}}}};
    lines.push_back({{"name", "C"}, {"type", "internal_flow"}, {"points", {{1010, 10}, {1090, 10}}}, {"series", {{0, 1}, {1, 1}}}});
    build(j);
    test::CaptureOutput out;
    read_un_hdf(job, path);
    EXPECT_EQ(out.text().find("overlapping"), std::string::npos);
    EXPECT_EQ(mod_q2d::q2d_area_a(2).num_stage, 1);
}

TEST(Q2dThreads, CoresZeroTakesHalfAnEvenMaximum) {
    EXPECT_EQ(q2d_thread_count(0, 8), 4);
    EXPECT_EQ(q2d_thread_count(-1, 5), 5);
    EXPECT_EQ(q2d_thread_count(3, 8), 3);
}

// A whole run of a plan with 2D areas reads them, places the boundary lines on the meshes
// the engine's mesh reader takes from the file, and stops before computing through the
// overlap test when two lines share an end face.
TEST(Q2dRun, PlanWithTwoAreasStopsBeforeComputing) {
    json overlapping = two_areas();
    overlapping["storage_areas"][1]["area_2d"]["boundary_lines"].push_back(
        {{"name", "Corner"}, {"type", "stage"}, {"from", {1300, 50}}, {"to", {1200, 100}}, {"series", {{0, 1}, {1, 1}}}});
    const struct {
        const char* what;
        json desc;
        std::string expect;
    } cases[] = {
        {"overlapping lines", overlapping, "There are overlapping boundaries\nfor the 2D Area:  Plain\nfor the boundaries:\nEast\nCorner\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(c.desc), dir.path().string());
        test::CaptureOutput out;
        units::close_all();
        reset_host_protocol();
        int status = 0;
        try {
            status = run_program({dir.file(f.table), f.run_arg});
            ADD_FAILURE() << "the run ended without stopping";
        } catch (const RunStop& e) {
            status = e.exit_status();
        }
        units::close_all();
        const std::string text = out.text();
        EXPECT_NE(status, 0);
        EXPECT_NE(text.find("LABEL= Reading 2D Area(s)"), std::string::npos) << text;
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        EXPECT_EQ(text.find("SIMTIME="), std::string::npos) << "the run computed steps";
    }
}

}  // namespace
}  // namespace wep
