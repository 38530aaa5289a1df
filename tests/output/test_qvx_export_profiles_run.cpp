// End to end: a plan-builder plan (one reach of eleven sections, fixed 5-minute steps,
// profiles every hour over two hours) run through the engine; its store file read back by
// the independent decoder of the layout tables and its result file through the HDF5 C API.
// Truth and norm: every time profile equals the row of "QVX Profile Output" of its store
// time and every maximum/minimum profile the summary rows of "Base Output", value by value
// (exact: the export copies 4-byte reals; times in hours are the stored days times 24),
// over the stations of the plan.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "../run/run_fixture.h"
#include "qvxdump/store_decode.h"

namespace wep {
namespace {

namespace qf = wep::qvxdecode::file;
namespace qs = wep::qvxdecode::series;

struct table {
    std::vector<hsize_t> dims;
    std::vector<float> v;
};

table read_floats(hid_t file, const std::string& path) {
    table t;
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    EXPECT_GE(ds, 0) << path;
    if (ds < 0) return t;
    const hid_t sp = H5Dget_space(ds);
    t.dims.resize(static_cast<std::size_t>(H5Sget_simple_extent_ndims(sp)));
    H5Sget_simple_extent_dims(sp, t.dims.data(), nullptr);
    std::size_t n = 1;
    for (hsize_t k : t.dims) n *= k;
    t.v.resize(n);
    H5Dread(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, t.v.data());
    H5Sclose(sp);
    H5Dclose(ds);
    return t;
}

std::vector<std::string> stamps(hid_t file, const std::string& path) {
    std::vector<std::string> out;
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    if (ds < 0) return out;
    const hid_t t = H5Dget_type(ds);
    const std::size_t w = H5Tget_size(t);
    const hid_t sp = H5Dget_space(ds);
    hsize_t n = 0;
    H5Sget_simple_extent_dims(sp, &n, nullptr);
    std::string raw(n * w, ' ');
    H5Dread(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data());
    for (hsize_t k = 0; k < n; ++k) out.push_back(raw.substr(k * w, w));
    H5Sclose(sp);
    H5Tclose(t);
    H5Dclose(ds);
    return out;
}

void expect_curve(const std::vector<unsigned char>& img, const std::string& path, const std::vector<float>& stations,
                  const std::vector<float>& values) {
    SCOPED_TRACE(path);
    const qs::Paired p = qs::paired(img, path);
    ASSERT_EQ(p.nord, static_cast<int32_t>(stations.size()));
    ASSERT_EQ(p.values.size(), 2 * stations.size());
    for (std::size_t k = 0; k < stations.size(); ++k) {
        EXPECT_EQ(p.values[k], stations[k]);
        EXPECT_EQ(p.values[stations.size() + k], values[k]) << "point " << k + 1;
    }
}

TEST(ProfileExportRun, StoredProfilesAreTheResultRows) {
    test::TempDir dir;
    nlohmann::json plan = test::uniform::plan();
    plan["short_id"] = "Profiles";
    plan["simulation"]["end"] = "01JAN2001,0200";
    plan["simulation"]["detailed_output"] = "1HOUR";
    plan["simulation"]["store_file"] = dir.file("results.qvx");
    planbuilder::PlanFileNames names;
    const test::run_result r = test::run_plan_in(dir, plan, &names);
    ASSERT_EQ(r.status, 0) << test::tail(r.text);

    const std::vector<unsigned char> img = qf::read_bytes(dir.file("results.qvx"));
    ASSERT_FALSE(img.empty());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(dir.file(names.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const std::string blocks = "/Results/Unsteady/Output/Output Blocks/";
    const std::string ts = blocks + "QVX Profile Output/Unsteady Time Series/";
    const table ws = read_floats(f, ts + "Cross Sections/Water Surface");
    const table q = read_floats(f, ts + "Cross Sections/Flow");
    const std::vector<std::string> st = stamps(f, ts + "Time Date Stamp");
    std::vector<float> stations;
    for (int i = 0; i < test::uniform::sections; ++i)
        stations.push_back(static_cast<float>(test::uniform::spacing * (test::uniform::sections - 1 - i)));
    const std::size_t cols = stations.size();
    ASSERT_EQ(ws.dims, (std::vector<hsize_t>{3, cols}));  // rows at 0, 1 and 2 h
    ASSERT_EQ(st.size(), 3u);
    for (std::size_t row = 0; row < 3; ++row) {
        const std::string e = st[row].substr(0, 12) + st[row].substr(13, 2);  // ddMMMyyyy hhmm
        const std::vector<float> z(ws.v.begin() + static_cast<long>(row * cols), ws.v.begin() + static_cast<long>((row + 1) * cols));
        const std::vector<float> fl(q.v.begin() + static_cast<long>(row * cols), q.v.begin() + static_cast<long>((row + 1) * cols));
        expect_curve(img, "/CHANNEL REACH//LOCATION-ELEV//" + e + "/PROFILES/", stations, z);
        expect_curve(img, "/CHANNEL REACH//LOCATION-FLOW//" + e + "/PROFILES/", stations, fl);
    }
    // maximum and minimum profiles: value 1 and 2 as stored, value 3 (days) in hours
    const std::string sum = blocks + "Base Output/Summary Output/Cross Sections/";
    const struct {
        const char* dataset;
        const char* e;
        const char* c[3];
    } kinds[] = {{"Maximum Water Surface", "MAX STAGE", {"LOCATION-ELEV", "LOCATION-FLOW", "LOCATION-TIME"}},
                 {"Minimum Flow", "MIN FLOW", {"LOCATION-FLOW", "LOCATION-ELEV", "LOCATION-TIME"}}};
    for (const auto& k : kinds) {
        const table t = read_floats(f, sum + k.dataset);
        ASSERT_EQ(t.dims, (std::vector<hsize_t>{3, cols}));
        for (std::size_t v = 0; v < 3; ++v) {
            std::vector<float> x(t.v.begin() + static_cast<long>(v * cols), t.v.begin() + static_cast<long>((v + 1) * cols));
            if (v == 2)
                for (float& y : x) y *= 24.0f;
            expect_curve(img, "/CHANNEL REACH//" + std::string(k.c[v]) + "//" + k.e + "/PROFILES/", stations, x);
        }
    }
    const table vel = read_floats(f, sum + "Maximum Channel Velocity");
    ASSERT_EQ(vel.dims, (std::vector<hsize_t>{4, cols}));
    expect_curve(img, "/CHANNEL REACH//LOCATION-VEL//MAX CH VEL/PROFILES/", stations,
                 std::vector<float>(vel.v.begin(), vel.v.begin() + static_cast<long>(cols)));
    H5Fclose(f);
}

std::vector<double> read_doubles(hid_t file, const std::string& path) {
    std::vector<double> v;
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    if (ds < 0) return v;
    const hid_t sp = H5Dget_space(ds);
    hsize_t n = 0;
    H5Sget_simple_extent_dims(sp, &n, nullptr);
    v.resize(n);
    if (n > 0) H5Dread(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(sp);
    H5Dclose(ds);
    return v;
}

TEST(ProfileExportRun, AdaptiveStepProfilesAreTheRowsAtTheRegularTimes) {
    // A rising inflow under adaptive steps: the profile block's rows lie near the hourly
    // grid. Truth: the row of each regular time (0, 1, 2 h) chosen as the test works it out
    // from the stored times (a row within 1e-7 days is taken; otherwise the two rows around
    // the time are weighted linearly), compared within 1e-4 ft (rounding of the weights).
    test::TempDir dir;
    nlohmann::json plan = test::uniform::plan();
    plan["short_id"] = "Adaptive";
    auto& reach = plan["rivers"][0]["reaches"][0];
    reach["upstream"]["series"] = {{0, 1000.0}, {2, 1600.0}};
    plan["simulation"]["end"] = "01JAN2001,0200";
    plan["simulation"]["interval"] = "10MIN";
    plan["simulation"]["detailed_output"] = "1HOUR";
    plan["simulation"]["adaptive"] = {{"max_halving", 3}, {"max_doubling", 1}, {"max_courant", 0.5}, {"min_courant", 0.2}};
    plan["simulation"]["store_file"] = dir.file("results.qvx");
    planbuilder::PlanFileNames names;
    const test::run_result r = test::run_plan_in(dir, plan, &names);
    ASSERT_EQ(r.status, 0) << test::tail(r.text);
    const std::vector<unsigned char> img = qf::read_bytes(dir.file("results.qvx"));
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t f = H5Fopen(dir.file(names.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/QVX Profile Output/Unsteady Time Series/";
    const table ws = read_floats(f, ts + "Cross Sections/Water Surface");
    const std::vector<double> T = read_doubles(f, ts + "Time");
    H5Fclose(f);
    const std::size_t cols = static_cast<std::size_t>(test::uniform::sections);
    ASSERT_EQ(ws.dims.size(), 2u);
    ASSERT_EQ(ws.dims[0], T.size());
    ASSERT_GE(T.size(), 2u);
    std::vector<float> stations;
    for (std::size_t i = 0; i < cols; ++i) stations.push_back(static_cast<float>(test::uniform::spacing * (cols - 1 - i)));
    auto row = [&](std::size_t k) {  // 0-based row k
        return std::vector<float>(ws.v.begin() + static_cast<long>(k * cols), ws.v.begin() + static_cast<long>((k + 1) * cols));
    };
    const char* e[3] = {"01JAN2001 0000", "01JAN2001 0100", "01JAN2001 0200"};
    for (int i = 0; i < 3; ++i) {
        const double t = i / 24.0;
        std::vector<float> expected;
        std::size_t k = 0;
        while (k + 1 < T.size() && T[k + 1] < t) ++k;  // T[k] < t <= T[k+1] (or the last pair)
        if (t <= T.front() || std::abs(t - T.front()) < 1e-7) {
            expected = row(0);
        } else if (t > T.back()) {
            expected = row(T.size() - 1);
        } else if (std::abs(t - T[k]) < 1e-7) {
            expected = row(k);
        } else if (std::abs(t - T[k + 1]) < 1e-7) {
            expected = row(k + 1);
        } else {
            const double w = (T[k + 1] - t) / (T[k + 1] - T[k]);
            const std::vector<float> a = row(k), b = row(k + 1);
            for (std::size_t c = 0; c < cols; ++c) expected.push_back(static_cast<float>(w * a[c] + (1.0 - w) * b[c]));
        }
        const qs::Paired p = qs::paired(img, std::string("/CHANNEL REACH//LOCATION-ELEV//") + e[i] + "/ADAPTIVE/");
        ASSERT_EQ(p.nord, static_cast<int32_t>(cols)) << e[i];
        for (std::size_t c = 0; c < cols; ++c) {
            EXPECT_EQ(p.values[c], stations[c]);
            EXPECT_ABS(p.values[cols + c], expected[c], 1.0e-4);
        }
    }
}

}  // namespace
}  // namespace wep
