// End to end: the results of an unsteady sediment run. A reach of four rectangles carries a
// flood while a rating-curve load feeds sand at its upstream section; the sediment step
// follows every 10-minute hydraulic step. The HDF5 sediment block must hold one row per
// step from time 0 to the end of the window, the first row the initial state, and bed
// changes that agree with the mass balance of each section; the binary sediment result
// file is decoded by a reader written from its record layout.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run/run_ops.h"
#include "sed_record_file.h"
#include "state/mod_sed.h"
#include "state/mod_hdf_output.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;

constexpr int num_xs = 4;
constexpr int num_steps = 18;                  // 3 hours of 10-minute steps
constexpr double step_days = 10.0 / 60.0 / 24.0;
constexpr double width = 30.0;                 // ft, the whole section is movable bed
constexpr double unit_weight = 93.0 / 2000.0;  // tons/ft3 of the sand classes (the default)
constexpr double tolerance = 0.02;             // ft, the bed adjustment's elevation tolerance

const std::string block = "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series";
const std::string sections = block + "/Cross Sections/";

// Percent finer: half class 9, half class 10.
json gradation() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 ? 50.0 : 100.0));
    return r;
}

// The inflow hydrograph (cfs) at hour t of the window.
double inflow(double t) { return t <= 1.0 ? 50.0 + 150.0 * t : 200.0 - 50.0 * (t - 1.0); }

json plan(const json& output, int movement_code = 0) {
    namespace nw = test::networks;
    const json up{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {1, 200}, {3, 100}}}};
    json r = nw::reach("Main", 100, num_xs, up, nw::normal_bc(), 50);
    json xs = json::array();
    for (int i = 0; i < num_xs; ++i)
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", gradation()}});
    json lo = json::array({1.0, 5000.0}), hi = json::array({1000.0, 5000.0});
    for (int k = 1; k <= 20; ++k) {
        lo.push_back(k == 9 ? 0.7 : (k == 10 ? 0.3 : 0.0));
        hi.push_back(k == 9 ? 0.7 : (k == 10 ? 0.3 : 0.0));
    }
    json load{{"kind", "RC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", std::to_string(1000 * num_xs)},
              {"table", {lo, hi}}};
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", json::array({load})},
             {"output", output},
             {"movement_code", movement_code},
             {"run", "unsteady"}};
    return json{{"rivers", {nw::river("Creek", {r})}},
                {"simulation", {{"start", "01MAR2001,0600"}, {"end", "01MAR2001,0900"}, {"interval", "10MIN"}}},
                {"sediment", sed}};
}

// Rows of a (times, sections) dataset.
std::vector<std::vector<double>> rows_of(const std::string& file, const std::string& path) {
    std::vector<hsize_t> dims;
    const std::vector<double> v = test::validation::h5_dataset(file, path, dims);
    std::vector<std::vector<double>> out;
    if (dims.size() != 2) return out;
    for (hsize_t r = 0; r < dims[0]; ++r)
        out.emplace_back(v.begin() + static_cast<long>(r * dims[1]), v.begin() + static_cast<long>((r + 1) * dims[1]));
    return out;
}

bool has_link(const std::string& file, const std::string& path) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return false;
    htri_t e = 0;
    H5E_BEGIN_TRY { e = H5Lexists(f, path.c_str(), H5P_DEFAULT); }
    H5E_END_TRY;
    H5Fclose(f);
    return e > 0;
}

// The datasets of a group with their four attributes, "name|Base Type|Grain Class|Units|Keywords...".
std::vector<std::string> catalogue_of(const std::string& file, const std::string& group) {
    std::vector<std::string> out;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    const hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
    if (g >= 0) {
        H5G_info_t info;
        H5Gget_info(g, &info);
        for (hsize_t k = 0; k < info.nlinks; ++k) {
            char name[256] = {};
            H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, k, name, sizeof name, H5P_DEFAULT);
            std::string row = name;
            const std::string obj = group + "/" + name;
            for (const char* a : {"Base Type", "Grain Class", "Units"})
                row += "|" + test::validation::h5_attr_text(file, obj, a);
            const hid_t d = H5Dopen2(g, name, H5P_DEFAULT);
            const hid_t a = H5Aopen(d, "Keywords", H5P_DEFAULT);
            const hid_t t = H5Aget_type(a), sp = H5Aget_space(a);
            const hssize_t n = H5Sget_simple_extent_npoints(sp);
            std::string kw(static_cast<std::size_t>(n) * H5Tget_size(t), ' ');
            H5Aread(a, t, kw.data());
            row += "|" + kw;
            H5Sclose(sp);
            H5Tclose(t);
            H5Aclose(a);
            H5Dclose(d);
            out.push_back(row);
        }
        H5Gclose(g);
    }
    H5Fclose(f);
    return out;
}

using Records = test::SedRecordFile;

// The sediment block has a row at time 0 and one after every step to the end of the window,
// whether or not the binary file is written; the first row is the initial bed and water
// surface; the invert change is the invert less its first row; each section's bed change is
// what came in less what went out, and the invert moved by that mass spread over the
// section's bed (less what the elevation tolerance still holds back). The bed-layer file is
// written at the end only when the output requests ask for it.
TEST(UnsteadySedResults, TheSedimentBlockHoldsEveryStepFromTimeZero) {
    struct variant {
        bool binary;     // binary file and bed-layer file on
        int movement;    // 2: the suspended-sediment solver carries the load
    };
    for (const variant& v : {variant{false, 0}, variant{true, 0}, variant{false, 2}}) {
        const bool binary = v.binary;
        SCOPED_TRACE(std::string(binary ? "binary file on" : "binary file off") + ", movement code " +
                     std::to_string(v.movement));
        test::TempDir dir;
        const auto run = test::validation::run_plan_in(
            dir, plan(json{{"log_level", 5}, {"binary", binary}, {"write_bed_layers", binary}}, v.movement));
        ASSERT_EQ(run.status, 0) << test::validation::tail_of(run.text);
        const std::string& h = run.hdf_path;

        std::vector<hsize_t> dims;
        const std::vector<double> time = test::validation::h5_dataset(h, block + "/Time", dims);
        ASSERT_EQ(time.size(), static_cast<std::size_t>(num_steps + 1));
        for (int k = 0; k <= num_steps; ++k) EXPECT_ABS(time[static_cast<std::size_t>(k)], k * step_days, 1e-9);

        const auto invert = rows_of(h, sections + "Invert Elevation");
        const auto change = rows_of(h, sections + "Invert Change");
        const auto wsel = rows_of(h, sections + "Water Surface");
        const auto bed = rows_of(h, sections + "Mass Bed Change Cum");
        const auto in = rows_of(h, sections + "Mass In Cum");
        const auto out = rows_of(h, sections + "Mass Out Cum");
        const auto conc = rows_of(h, sections + "Sediment Concentration");
        const auto flow = rows_of(h, sections + "Flow");
        for (const auto* d : {&invert, &change, &wsel, &bed, &in, &out, &conc, &flow}) {
            ASSERT_EQ(d->size(), static_cast<std::size_t>(num_steps + 1));
            ASSERT_EQ(d->front().size(), static_cast<std::size_t>(num_xs));
        }
        for (int i = 0; i < num_xs; ++i) {
            SCOPED_TRACE(i);
            const std::size_t c = static_cast<std::size_t>(i);
            EXPECT_ABS(invert[0][c], 100.0 - 0.5 * i, 1e-4);
            EXPECT_GT(wsel[0][c], invert[0][c] + 0.5);  // the initial water surface, not an empty row
            const double length = (i == 0 || i == num_xs - 1) ? 500.0 : 1000.0;  // half of each reach length
            for (std::size_t k = 0; k <= static_cast<std::size_t>(num_steps); ++k) {
                EXPECT_ABS(change[k][c], invert[k][c] - invert[0][c], 1e-4);
                EXPECT_ABS(bed[k][c], in[k][c] - out[k][c], 1e-3 + 1e-4 * std::fabs(in[k][c]));
                if (i < num_xs - 1) {
                    EXPECT_LE(std::fabs(bed[k][c] / (unit_weight * width * length) - change[k][c]), tolerance + 1e-3);
                }
            }
        }
        // each row carries the hydraulics of the step it ends: at the upstream section the
        // mean of the inflow hydrograph at the step's two ends (the initial flow in row 0)
        EXPECT_ABS(flow[0][0], 50.0, 1e-3);
        for (int k = 1; k <= num_steps; ++k)
            EXPECT_ABS(flow[static_cast<std::size_t>(k)][0], (inflow((k - 1) / 6.0) + inflow(k / 6.0)) / 2.0, 1e-2) << k;

        // the upstream section did fill (the test has a bed change to look at)
        EXPECT_GT(change.back()[0], tolerance);

        // the bed-layer file only when it is asked for; the binary file stays empty when it
        // is off
        bool has_layers = false;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            has_layers = has_layers || e.path().filename().string().find(".rst.HDF") != std::string::npos;
            if (e.path().extension() == ".sed01") {
                EXPECT_EQ(std::filesystem::file_size(e.path()) > 0, binary);
            }
        }
        EXPECT_EQ(has_layers, binary);

        // the station-elevation block's first output is named with the start of the window
        EXPECT_TRUE(has_link(h, "/Results/Unsteady/Output/Output Blocks/Sediment SE/Sediment Time Series/"
                                "Cross Section SE/Station Elevation (01MAR2001 06:00:00) info"));
    }
}

// The binary sediment result file, by record numbers: the header entries, the variables of
// log level 1 with Thomas sorting (rows 1, 4, 5, 6, 12 and 20 of the catalogue, one value
// each), the reach and its sections, then one block per result step from time 0, each the
// time, the iteration count 1 and the values of every section; the first block holds the
// initial bed of the HDF5 results' first row under the hydraulics of the first sediment
// step (the step initialisation writes it), which the second row carries. With the
// cross-section output every third step, the geometry index file and the station-elevation
// block follow the same steps.
TEST(UnsteadySedResults, TheBinaryFileHoldsHeaderAndOneBlockPerStep) {
    test::TempDir dir;
    const auto run = test::validation::run_plan_in(
        dir, plan(json{{"log_level", 1}, {"binary", true}, {"xs_output_code", 1}, {"xs_interval", 3}}));
    ASSERT_EQ(run.status, 0) << test::validation::tail_of(run.text);
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".sed01") path = e.path().string();
    ASSERT_FALSE(path.empty());
    const Records f(path);
    ASSERT_GT(f.count(), 352);

    EXPECT_EQ(f.text(1, 32), "FIRST TIME SERIES POINTER");
    EXPECT_EQ(f.text(10, 32), "TIME SERIES POINTER OFFSET");
    EXPECT_EQ(f.text(19, 32), "VERSION DATE");
    EXPECT_EQ(f.i(27), 2008);
    EXPECT_EQ(f.i(28), 1);
    EXPECT_EQ(f.i(29), 11);
    EXPECT_EQ(f.text(30, 32), "STARTING DATE");
    EXPECT_EQ(f.text(38, 9), "01MAR2001");
    EXPECT_EQ(f.text(41, 32), "STARTING TIME");
    EXPECT_EQ(f.text(49, 4), "0600");
    EXPECT_EQ(f.text(50, 32), "NUMBER OF STORAGE AREAS (SA)");
    EXPECT_EQ(f.i(58), 0);
    EXPECT_EQ(f.text(59, 32), "NUMBER OF REACHES");
    EXPECT_EQ(f.i(67), 1);
    EXPECT_EQ(f.text(68, 32), "NUMBER OF VARIABLE GROUPS (VG)");
    EXPECT_EQ(f.i(76), 2);
    EXPECT_EQ(f.text(77, 32), "VG TIME SERIES OVERALL");
    EXPECT_EQ(f.i(85), 2);
    EXPECT_EQ(f.text(86, 32), "TIME");
    EXPECT_EQ(f.text(94, 32), "DOUBLE PRECISION DAYS");
    EXPECT_EQ(f.text(102, 32), "NUMBER OF ITERATIONS");
    EXPECT_EQ(f.text(110, 32), "INTEGER");
    EXPECT_EQ(f.text(118, 32), "VG CROSS SECTIONS (XS)");
    constexpr int nv = 6;
    ASSERT_EQ(f.i(126), nv);
    const char* const titles[nv] = {"Ch Invert El",  "Wsel", "Observed Data", "Invert Change", "Mass Bed Change Cum: All",
                                    "Long. Cum Mass change"};
    const char* const units[nv] = {"ft", "ft", "", "ft", "tons", "tons"};
    for (int j = 0; j < nv; ++j) {
        EXPECT_EQ(f.text(127 + 16 * j, 32), titles[j]);
        EXPECT_EQ(f.text(135 + 16 * j, 32), units[j]);
    }
    const long reach = 127 + 16 * nv;
    EXPECT_EQ(f.text(reach, 32), "RIVER NAME, REACH NAME, NUM XS");
    EXPECT_EQ(f.text(reach + 8, 16), "Creek");
    EXPECT_EQ(f.text(reach + 12, 16), "Main");
    EXPECT_EQ(f.i(reach + 16), num_xs);
    for (int s = 0; s < num_xs; ++s) {
        const long e = reach + 17 + 26 * s;
        EXPECT_EQ(f.text(e, 32), "XS NODE PT, RIV. STA., CH LENGTH");
        EXPECT_EQ(f.i(e + 8), s + 1);
        EXPECT_EQ(f.text(e + 9, 32), std::to_string(1000 * (num_xs - s)));
        EXPECT_EQ(f.r(e + 25), s + 1 < num_xs ? 1000.0f : 0.0f);
    }
    const long last = reach + 17 + 26 * num_xs;
    EXPECT_EQ(f.text(last, 32), "START OF TIME SERIES DATA");
    // the results' time line starts with the window (day 1 = 1 January 1900)
    EXPECT_EQ(mod_hdf_output::hdf_julian_start, 36950);
    EXPECT_EQ(mod_hdf_output::hdf_hr_start, 6.0);

    const long p = f.i(9), d = f.i(18);
    EXPECT_EQ(p, last + 8);
    EXPECT_EQ(d, nv * num_xs + 3);

    // one block per step, time 0 first
    ASSERT_EQ(f.count(), p - 1 + (num_steps + 1) * (d - 1));
    for (int k = 0; k <= num_steps; ++k) {
        const long b = p + k * (d - 1);
        EXPECT_ABS(f.r(b), k * step_days, 1e-6);
        EXPECT_EQ(f.i(b + 1), 1);
    }
    // the initial state, section by section in the order of the sweep (downstream)
    const auto invert = rows_of(run.hdf_path, sections + "Invert Elevation");
    const auto wsel = rows_of(run.hdf_path, sections + "Water Surface");
    ASSERT_FALSE(invert.empty());
    ASSERT_FALSE(wsel.empty());
    for (int s = 0; s < num_xs; ++s) {
        SCOPED_TRACE(s);
        const long v = p + 2 + nv * s;
        EXPECT_ABS(f.r(v), invert[0][static_cast<std::size_t>(s)], 1e-4);
        EXPECT_ABS(f.r(v + 1), wsel[1][static_cast<std::size_t>(s)], 1e-3);
        EXPECT_GT(f.r(v + 2), 1e38f);  // no observed data: the undefined value, unconverted
        EXPECT_EQ(f.r(v + 3), 0.0f);
        EXPECT_EQ(f.r(v + 4), 0.0f);
    }

    // the geometry index file: a profile at the start and one every third sediment step,
    // each block linked to the next, its time the end of its step (hours)
    std::string index;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find("SedHeadXS") != std::string::npos) index = e.path().string();
    ASSERT_FALSE(index.empty());
    const Records g(index);
    ASSERT_EQ(g.i(1), num_steps / 3 + 1);
    long blk = g.i(2);
    for (int n = 0; n <= num_steps / 3; ++n) {
        ASSERT_GT(blk, 2) << n;
        EXPECT_ABS(g.r(blk + 2), 0.5 * n, 1e-5) << n;
        blk = g.i(blk);
    }
    EXPECT_EQ(blk, 0);

    // the station-elevation block writes every third sediment step, named by the output time
    const std::string se = "/Results/Unsteady/Output/Output Blocks/Sediment SE/Sediment Time Series/Cross Section SE/";
    for (int k = 0; k <= num_steps; ++k) {
        const int minutes = 360 + 10 * k;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "01MAR2001 %02d:%02d:00", minutes / 60, minutes % 60);
        EXPECT_EQ(has_link(run.hdf_path, se + "Station Elevation (" + stamp + ") info"), k % 3 == 0) << stamp;
    }
}

// The unsteady run's result datasets are those of a quasi-unsteady run of the same plan
// (its flow as one profile) at the same output level: the same names, in the same order,
// with the same four attributes.
TEST(UnsteadySedResults, TheDatasetsAreThoseOfTheQuasiUnsteadyRun) {
    const json output{{"log_level", 6}};
    test::TempDir u_dir, q_dir;
    const auto u = test::validation::run_plan_in(u_dir, plan(output));
    ASSERT_EQ(u.status, 0) << test::validation::tail_of(u.text);
    json q_plan = plan(output);
    q_plan["sediment"].erase("run");
    q_plan["sediment"]["profiles"] = json::array({json{{"duration", 3}, {"increment", 1}}});
    const auto q = test::validation::run_plan_in(q_dir, q_plan);
    ASSERT_EQ(q.status, 0) << test::validation::tail_of(q.text);
    const auto uc = catalogue_of(u.hdf_path, sections), qc = catalogue_of(q.hdf_path, sections);
    ASSERT_GT(qc.size(), 60u);
    EXPECT_EQ(uc, qc);
}

// A run whose window starts at 2400 starts its sediment at 0000 of the next day: the
// sediment record after the job initialisation, the binary file's "STARTING DATE" and
// "STARTING TIME" and the start of the results' time line. The window starts at 2400 of the
// last day of February, so the date crosses a month. Truth: the calendar.
TEST(UnsteadySedResults, AStartAt2400IsMidnightOfTheNextDay) {
    json d = plan(json{{"log_level", 1}, {"binary", true}});
    d["simulation"]["start"] = "28FEB2001,2400";
    d["simulation"]["end"] = "01MAR2001,0300";
    sed_con_rec at_start;
    run_ops ops;
    ops.op_head = [&at_start, original = ops.op_head] {
        at_start = mod_sed::sed_con;
        original();
    };
    test::TempDir dir;
    const auto run = test::validation::run_plan_in(dir, d, ops);
    ASSERT_EQ(run.status, 0) << test::validation::tail_of(run.text);
    EXPECT_EQ(at_start.year_start, 2001);
    EXPECT_EQ(at_start.month_start, 3);
    EXPECT_EQ(at_start.day_start, 1);
    EXPECT_EQ(at_start.hour_start, 0.0f);
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".sed01") path = e.path().string();
    ASSERT_FALSE(path.empty());
    const Records f(path);
    ASSERT_GT(f.count(), 50);
    EXPECT_EQ(f.text(30, 32), "STARTING DATE");
    EXPECT_EQ(f.text(38, 9), "01MAR2001");
    EXPECT_EQ(f.text(41, 32), "STARTING TIME");
    EXPECT_EQ(f.text(49, 4), "0000");
    EXPECT_EQ(mod_hdf_output::hdf_julian_start, 36950);  // 1 March 2001, day 1 = 1 January 1900
    EXPECT_EQ(mod_hdf_output::hdf_hr_start, 0.0);
}

}  // namespace
}  // namespace wep
