// End to end: a plan-builder plan of steady uniform flow (a prismatic channel, constant
// inflow, normal depth downstream) run through the engine, its result file read back
// through the HDF5 C API. Truth: continuity (every flow row equals the inflow within
// 0.5%) and Manning's normal depth (every depth within 1%); the run summary of a stable
// run; one diagnostics row per computed step.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "../run/run_fixture.h"

namespace wep {
namespace {

namespace u = test::uniform;

struct dataset {
    std::vector<hsize_t> dims;
    std::vector<float> f;
    std::vector<double> d;
};

dataset read(hid_t file, const std::string& path, hid_t type) {
    dataset r;
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    EXPECT_GE(ds, 0) << path;
    if (ds < 0) return r;
    const hid_t sp = H5Dget_space(ds);
    r.dims.resize(static_cast<std::size_t>(H5Sget_simple_extent_ndims(sp)));
    H5Sget_simple_extent_dims(sp, r.dims.data(), nullptr);
    std::size_t n = 1;
    for (hsize_t k : r.dims) n *= k;
    if (type == H5T_NATIVE_FLOAT) {
        r.f.resize(n);
        H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.f.data());
    } else {
        r.d.resize(n);
        H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.d.data());
    }
    H5Sclose(sp);
    H5Dclose(ds);
    return r;
}

std::string attr_text(hid_t file, const std::string& obj, const std::string& name) {
    const hid_t a = H5Aopen_by_name(file, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    if (a < 0) return "<absent>";
    const hid_t t = H5Aget_type(a);
    std::string s(H5Tget_size(t), '\0');
    H5Aread(a, t, s.data());
    H5Tclose(t);
    H5Aclose(a);
    return s;
}

// Builds the plan into dir, runs it through the program entry (exit status 0 expected)
// and opens its result file read-only; -1 when the run or the opening failed.
hid_t run_and_open(const nlohmann::json& desc, const test::TempDir& dir) {
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames names = pb::build_plan(pb::parse_description(desc), dir.path().string());
    int status = -1;
    {
        test::CaptureOutput out;
        units::close_all();
        try {
            status = run_program({dir.file(names.table), names.run_arg});
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << test::tail(out.text());
        }
        units::close_all();
        EXPECT_EQ(status, 0) << test::tail(out.text());
    }
    if (status != 0) return -1;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    return H5Fopen(dir.file(names.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
}

float attr_real(hid_t file, const std::string& obj, const std::string& name) {
    const hid_t a = H5Aopen_by_name(file, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    float x = std::numeric_limits<float>::quiet_NaN();
    if (a >= 0) H5Aread(a, H5T_NATIVE_FLOAT, &x);
    if (a >= 0) H5Aclose(a);
    return x;
}

TEST(ResultsOfARun, UniformFlowSeriesSummaryAndDiagnostics) {
    test::TempDir dir;
    const hid_t f = run_and_open(u::plan(), dir);
    ASSERT_GE(f, 0);
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    const dataset ws = read(f, ts + "Cross Sections/Water Surface", H5T_NATIVE_FLOAT);
    const dataset fl = read(f, ts + "Cross Sections/Flow", H5T_NATIVE_FLOAT);
    const dataset time = read(f, ts + "Time", H5T_NATIVE_DOUBLE);
    ASSERT_EQ(ws.dims.size(), 2u);
    const std::size_t rows = ws.dims[0], cols = ws.dims[1];
    EXPECT_EQ(cols, static_cast<std::size_t>(u::sections));
    EXPECT_EQ(fl.dims, ws.dims);
    EXPECT_EQ(time.dims[0], rows);
    ASSERT_GE(rows, 2u);
    EXPECT_EQ(time.d.front(), 0.0);
    EXPECT_NEAR(time.d.back(), 6.0 / 24.0, 1e-9);  // the window's end, in days
    // continuity and normal depth at every written time and section
    const double yn = u::normal_depth();
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t j = 0; j < cols; ++j) {
            SCOPED_TRACE(testing::Message() << "row " << r << " section " << j);
            EXPECT_REL(fl.f[r * cols + j], u::flow, 0.005);
            const double invert = u::invert_top - u::slope * u::spacing * static_cast<double>(j);
            EXPECT_REL(ws.f[r * cols + j] - invert, yn, 0.01);
        }
    // maxima of the base block and the summary of a stable run
    const dataset mx = read(f, "/Results/Unsteady/Output/Output Blocks/Base Output/Summary Output/Cross Sections/"
                               "Maximum Flow",
                            H5T_NATIVE_FLOAT);
    ASSERT_EQ(mx.dims, (std::vector<hsize_t>{3, cols}));
    for (std::size_t j = 0; j < cols; ++j) EXPECT_REL(mx.f[j], u::flow, 0.005);
    EXPECT_EQ(attr_text(f, "/Results/Unsteady/Summary", "Solution"), "Unsteady Finished Successfully");
    // 1000 cfs for 6 h in acre-feet
    EXPECT_REL(attr_real(f, "/Results/Unsteady/Summary", "Vol Accounting US Inflow"), 1000.0 * 6.0 * 3600.0 / 43560.0,
               0.005);
    // diagnostics: one row per computed step of the window (6 h of 5-minute steps)
    const dataset diag = read(f, "/Results/Unsteady/Output/Output Blocks/Computation Block/Global/Time",
                              H5T_NATIVE_DOUBLE);
    ASSERT_FALSE(diag.d.empty());
    EXPECT_EQ(diag.d.size(), 72u + (diag.d.front() == 0.0 ? 1u : 0u));
    EXPECT_NEAR(diag.d.back(), 6.0 / 24.0, 1e-9);
    H5Fclose(f);
}

// The uniform-flow plan written in metric units: the result file holds metres and cubic
// metres per second (the US values times 0.3048 and 0.02831684) and the volumes in
// thousands of cubic metres. Truth: Manning's normal depth in US units, the inflow of
// 1000 cfs for 6 h (495.868 acre-ft).
TEST(ResultsOfARun, MetricPlanResultsInMetricUnits) {
    constexpr double m = 0.3048;
    constexpr double cms = 0.028316846592;
    nlohmann::json plan = u::plan();
    plan["units"] = "metric";
    auto& reach = plan["rivers"][0]["reaches"][0];
    reach["initial_flow"] = u::flow * cms;
    reach["upstream"]["series"] = {{0, u::flow * cms}, {6, u::flow * cms}};
    for (auto& x : reach["cross_sections"]) {
        x["shape"]["width"] = x["shape"]["width"].get<double>() * m;
        x["shape"]["height"] = x["shape"]["height"].get<double>() * m;
        x["shape"]["invert"] = x["shape"]["invert"].get<double>() * m;
        for (auto& l : x["lengths"]) l = l.get<double>() * m;
    }
    test::TempDir dir;
    const hid_t f = run_and_open(plan, dir);
    ASSERT_GE(f, 0);
    const std::string c = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";
    const dataset ws = read(f, c + "Water Surface", H5T_NATIVE_FLOAT);
    const dataset fl = read(f, c + "Flow", H5T_NATIVE_FLOAT);
    ASSERT_EQ(ws.dims.size(), 2u);
    const std::size_t cols = ws.dims[1], last = (ws.dims[0] - 1) * cols;
    const double yn = u::normal_depth();
    for (std::size_t j = 0; j < cols; ++j) {
        SCOPED_TRACE(j);
        EXPECT_REL(fl.f[last + j], u::flow * cms, 0.005);
        const double invert = (u::invert_top - u::slope * u::spacing * static_cast<double>(j)) * m;
        EXPECT_REL(ws.f[last + j] - invert, yn * m, 0.01);
    }
    EXPECT_EQ(attr_text(f, c + "Water Surface", "Variable Units"), std::string("Meters") + std::string(26, ' '));
    const std::string s = "/Results/Unsteady/Summary";
    EXPECT_EQ(attr_text(f, s, "Vol Accounting"), "Volume Accounting in 1000 m^3");
    // steady flow: what comes in goes out
    EXPECT_REL(attr_real(f, s, "Vol Accounting US Inflow"), attr_real(f, s, "Vol Accounting DS Outflow"), 0.005);
    H5Fclose(f);
}

// Two ponds filled by a lateral hydrograph with no outflow (the level pool of the
// storage-run tests): the storage-area maxima of the result file hold the stage of the
// elevation-volume relation at the inflowed volume (within 0.01 ft), reached when the
// inflow ends at 5 h.
TEST(ResultsOfARun, StorageAreaMaximaOfALevelPool) {
    using nlohmann::json;
    json p = u::plan();
    p["storage_areas"] = json::array(
        {json{{"name", "Curve pond"}, {"curve", {{100, 0}, {102, 20}, {104, 100}, {110, 700}}}},
         json{{"name", "Flat pond"}, {"area", 40.0}, {"min_elevation", 95.0}}});
    const json series = {{0, 100}, {2, 100}, {4, 300}, {5, 0}, {6, 0}};
    p["lateral_inflows"] = json::array({json{{"storage_area", "Curve pond"}, {"name", "Curve inflow"}, {"series", series}},
                                        json{{"storage_area", "Flat pond"}, {"name", "Flat inflow"}, {"series", series}}});
    // 100 cfs for 2 h, rising to 300 over 2 h, falling to 0 over 1 h (cfs-hours to acre-ft)
    const double v = (100.0 * 2 + 200.0 * 2 + 150.0 * 1) * 3600.0 / 43560.0;
    ASSERT_GT(v, 20.0);  // between the curve's points (102, 20) and (104, 100)
    ASSERT_LT(v, 100.0);
    const double curve = 102.0 + (v - 20.0) / 80.0 * 2.0;
    test::TempDir dir;
    const hid_t f = run_and_open(p, dir);
    ASSERT_GE(f, 0);
    const std::string s = "/Results/Unsteady/Output/Output Blocks/Base Output/Summary Output/Storage Areas/";
    const dataset mx = read(f, s + "Maximum Water Surface", H5T_NATIVE_FLOAT);
    const dataset mn = read(f, s + "Minimum Water Surface", H5T_NATIVE_FLOAT);
    ASSERT_EQ(mx.dims, (std::vector<hsize_t>{2, 2}));
    EXPECT_NEAR(mx.f[0], curve, 0.01);
    EXPECT_NEAR(mx.f[1], 95.0 + v / 40.0, 0.01);
    for (int k = 2; k < 4; ++k) {
        EXPECT_GE(mx.f[k], 4.9 / 24.0);  // the time of the maximum, in days
        EXPECT_LE(mx.f[k], 6.0 / 24.0);
    }
    EXPECT_LT(mn.f[1], mx.f[1]);
    EXPECT_EQ(attr_text(f, s + "Maximum Water Surface", "Row 1:  Time"), "Days");
    H5Fclose(f);
}

}  // namespace
}  // namespace wep
