// End to end: the sediment output files of a quasi-unsteady run. The geometry index and
// data files are decoded by a reader written from their record layouts and compared with
// the closed-form start geometry and with the run's own final ground; the bed-layer file
// is written at the end and a run restarted from it (with the ground line at the halfway
// point) ends with the bed of the uninterrupted run.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/mod_sed.h"
#include "sediment/sed_bed_restart.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/xs_clip.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

constexpr int num_xs = 6;
constexpr double flow = 50.0;  // cfs, steady

// Two classes, half class 8 and half class 9 (percent finer at the upper bounds).
json two_classes() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 8 ? 0.0 : (k == 8 ? 50.0 : 100.0));
    return r;
}

// Sections of the plan: the rectangles of the builder (or given ground lines with the
// banks at the walls), bottom of the movable bed `max_depth` below the lowest point.
struct section_in {
    std::vector<std::pair<float, float>> points;  // empty: the rectangle
    double max_depth = 3.0;
};

// The plan: 6 rectangles 30 ft wide, 1000 ft apart, slope 0.0005; the upstream section
// receives 300 tons/day of class 9; one profile of `hours` in increments of 12 h, the
// hydraulics recomputed at every increment (so that a restart at a profile start, which
// recomputes them, meets the same hydraulics as the uninterrupted run).
json plan(double hours, const json& output, const std::vector<section_in>& given = {}) {
    json r = test::networks::reach("Main", 100, num_xs, json{{"type", "flow_hydrograph"}, {"series", {{0, flow}, {48, flow}}}},
                   normal_bc(), flow);
    json xs = json::array();
    for (int i = 0; i < num_xs; ++i) {
        json bottom{{"max_depth", 3.0}};
        if (!given.empty()) {
            const section_in& g = given[static_cast<std::size_t>(i)];
            json pts = json::array();
            for (const auto& p : g.points) pts.push_back(json::array({p.first, p.second}));
            json& c = r["cross_sections"][static_cast<std::size_t>(i)];
            c.erase("shape");
            c["points"] = pts;
            c["banks"] = json::array({0.0, 30.0});
            bottom["max_depth"] = g.max_depth;
        }
        xs.push_back(json{{"river", "Creek"},
                          {"reach", "Main"},
                          {"station", std::to_string(1000 * (num_xs - i))},
                          {"bottom", bottom},
                          {"base_gradation", two_classes()}});
    }
    json row_lo = json::array({1.0, 300.0}), row_hi = json::array({1000.0, 300.0});
    for (int k = 1; k <= 20; ++k) {
        row_lo.push_back(k == 9 ? 1.0 : 0.0);
        row_hi.push_back(k == 9 ? 1.0 : 0.0);
    }
    json loads = json::array({json{{"kind", "RC"},
                                   {"river", "Creek"},
                                   {"reach", "Main"},
                                   {"station", std::to_string(1000 * num_xs)},
                                   {"table", {row_lo, row_hi}}}});
    json prof = json::array({json{{"duration", hours}, {"increment", 12}}});
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", loads},
             {"profiles", prof},
             {"hydraulics_update_change", 0.0},
             {"output", output}};
    return json{{"rivers", {test::networks::river("Creek", {r})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "03MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// Test-side reader of 4-byte little-endian words numbered from 1.
struct Words {
    std::vector<unsigned char> b;
    explicit Words(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(f), {});
    }
    int32_t i(long n) const {
        const std::size_t at = static_cast<std::size_t>(4 * (n - 1));
        b.at(at + 3);
        return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                    (static_cast<uint32_t>(b[at + 3]) << 24));
    }
    float r(long n) const {
        const int32_t v = i(n);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

std::string file_with(const test::TempDir& dir, const std::string& part) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find(part) != std::string::npos) return e.path().string();
    return {};
}

// One profile block of the geometry files: its time (h) and per section the points.
struct profile_block {
    float time = 0.0f;
    std::vector<std::vector<std::pair<float, float>>> points;
};

// The chain of profile blocks from index record 2: a block holds the next block's record,
// the record of its section entries, the time, then per section the word of its first
// station in the data file and the point count (stations, then elevations).
std::vector<profile_block> read_geometry(const std::string& index, const std::string& data) {
    const Words idx(index), dat(data);
    std::vector<profile_block> out;
    for (long b = idx.i(2); b != 0 && out.size() < 50; b = idx.i(b)) {
        profile_block p;
        const long e = idx.i(b + 1);
        p.time = idx.r(b + 2);
        for (int s = 0; s < num_xs; ++s) {
            const long w = idx.i(e + 2 * s);
            const int32_t n = idx.i(e + 1 + 2 * s);
            std::vector<std::pair<float, float>> pts;
            for (int32_t j = 0; j < n; ++j) pts.emplace_back(dat.r(w + j), dat.r(w + n + j));
            p.points.push_back(pts);
        }
        out.push_back(p);
    }
    return out;
}

float lowest(const std::vector<std::pair<float, float>>& pts) {
    float z = 1e30f;
    for (const auto& p : pts) z = std::min(z, p.second);
    return z;
}

// The ground line of section k of the model as the run left it.
std::vector<std::pair<float, float>> ground(int k) {
    const se_data_line& l = mod_data::se_data_a(k).line_a(1);
    std::vector<std::pair<float, float>> pts;
    for (int32_t j = 1; j <= l.num; ++j) pts.emplace_back(l.sta_a(j), l.el_a(j));
    return pts;
}

// 21 reals of a dataset of the bed-layer file (empty when missing).
std::vector<float> read_layer(const std::string& file, const std::string& path) {
    std::vector<float> v;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        v.resize(21);
        if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

// Geometry output at every output step: one block at the start and one per increment
// (0, 12, 24, 36, 48 h). Truth: the first block is the builder's rectangles (bed at
// 100 - 0.5 (k-1) ft), the last the model's final ground lines point for point.
TEST(SedOutputRunPlan, GeometryFilesHoldEveryOutputStep) {
    test::TempDir dir;
    const auto r = test::validation::run_plan_in(dir, plan(48, json{{"xs_output_code", 1}, {"xs_interval", 1}}));
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    const std::string index = file_with(dir, "SedHeadXS"), data = file_with(dir, "SedXS");
    ASSERT_FALSE(index.empty());
    ASSERT_FALSE(data.empty());
    const std::vector<profile_block> blocks = read_geometry(index, data);
    ASSERT_EQ(blocks.size(), 5u);
    for (std::size_t p = 0; p < blocks.size(); ++p) EXPECT_EQ(blocks[p].time, 12.0f * static_cast<float>(p));
    for (int k = 1; k <= num_xs; ++k) {
        SCOPED_TRACE(k);
        EXPECT_ABS(lowest(blocks.front().points[static_cast<std::size_t>(k - 1)]), 100.0 - 0.5 * (k - 1), 1e-4);
        const auto want = ground(k);
        const auto& got = blocks.back().points[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t j = 0; j < got.size(); ++j) {
            EXPECT_EQ(got[j].first, want[j].first);
            EXPECT_EQ(got[j].second, want[j].second);
        }
    }
    // The head of the reach aggrades between the first and the last block.
    EXPECT_GT(lowest(blocks.back().points[0]) - lowest(blocks.front().points[0]), 0.1);
}

// Links in a group of an HDF5 file (-1 when the group is missing).
long links_in(const std::string& file, const std::string& group) {
    long n = -1;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return n;
    const hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
    if (g >= 0) {
        H5G_info_t info;
        if (H5Gget_info(g, &info) >= 0) n = static_cast<long>(info.nlinks);
        H5Gclose(g);
    }
    H5Fclose(f);
    return n;
}

// The job set-up turns the log level into the output switches that the result writer
// reads: level 5 switches on, among others, the mass in and out and the bed change by
// class, so its results hold more datasets than level 0; the binary file is not opened
// in this run type (nothing of it is written).
TEST(SedOutputRunPlan, LogLevelChoosesTheResultDatasets) {
    const std::string group = "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections";
    long count[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        test::TempDir dir;
        const auto r = test::validation::run_plan_in(dir, plan(24, json{{"log_level", i == 0 ? 0 : 5}}));
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        EXPECT_EQ(mod_sed::sed_con.out_a.is_hdf_mass_out, i == 1);
        EXPECT_EQ(mod_sed::sed_con.out_a.is_hdf_mass_bed_change_gr, i == 1);
        count[i] = links_in(r.hdf_path, group);
        EXPECT_TRUE(file_with(dir, ".sed0").empty());
    }
    EXPECT_GT(count[0], 0);
    EXPECT_GT(count[1], count[0]);
}

struct bed_state {
    std::vector<std::vector<std::pair<float, float>>> ground;
    std::vector<float> inactive8, inactive9, cover8, cover9, el_bed_min;
};
bed_state bed_now() {
    bed_state s;
    for (int k = 1; k <= num_xs; ++k) {
        const sed_xs& x = mod_sed::sed_xs_a(k);
        s.ground.push_back(ground(k));
        s.inactive8.push_back(x.inactive.mass_a(8));
        s.inactive9.push_back(x.inactive.mass_a(9));
        s.cover8.push_back(x.cover.mass_a(8));
        s.cover9.push_back(x.cover.mass_a(9));
        s.el_bed_min.push_back(x.el_bed_min);
    }
    return s;
}

// The bed-layer file holds each section's layers as the run left them (fractions and
// thickness over the bed area); a run of the second 24 h started from it, on the ground
// lines at 24 h with the same bottom of the movable bed, starts from the state of one
// uninterrupted 48 h run at 24 h and ends with its bed. The three runs take no elevation
// tolerance: with one, a bed change below it waits in the pending mass in the middle of a
// profile but is applied at a profile's end, so the first run (whose profile ends at 24 h)
// would end on another ground than the uninterrupted run has at 24 h (measured 2.8e-4 ft),
// and the pending mass is no part of the bed-layer file.
// Truth: the uninterrupted run. At the restart: the ground 5e-5 ft (the plan's 8-column
// ground fields; measured 7.6e-6 ft), the layers' class masses 1e-5 relative (the single-
// precision fractions and thickness of the file). At the end: the inactive masses 1e-4
// relative; the ground 5e-4 ft (measured 1.7e-4 ft of a 0.8 ft rise) and the cover masses
// 1 % (measured 0.4 %): the restarted run computes its first steady profile afresh, which
// on the same ground converges within the profile's water-surface tolerance to another
// water surface than the uninterrupted run's (measured 2.1e-3 ft at section 1), and the
// transport of the second half follows that water surface.
TEST(SedOutputRunPlan, RestartFromTheBedLayerFileContinuesTheRun) {
    test::TempDir whole_dir, first_dir, second_dir;
    auto no_tolerance = [](json p) {
        p["sediment"]["elevation_tolerance"] = 0.0;
        return p;
    };
    // The state at the start of a sediment step (the snapshot poll opens each step).
    int polls = 0, poll_wanted = 0;
    bed_state at_poll;
    run_ops ops;
    ops.stdin_line_waiting = [&](std::string&) {
        if (++polls == poll_wanted) at_poll = bed_now();
        return false;
    };
    poll_wanted = 3;  // the third increment starts at 24 h
    const auto whole = test::validation::run_plan_in(whole_dir, no_tolerance(plan(48, json::object())), ops);
    ASSERT_EQ(whole.status, 0) << test::validation::tail_of(whole.text);
    const bed_state want = bed_now(), want_24 = at_poll;

    const auto first = test::validation::run_plan_in(first_dir, no_tolerance(plan(24, json{{"write_bed_layers", true}})));
    ASSERT_EQ(first.status, 0) << test::validation::tail_of(first.text);
    const bed_state half = bed_now();
    const std::string rst = sed_ly_restart_name(first.hdf_path);
    ASSERT_TRUE(std::filesystem::exists(rst)) << rst;
    // The file against the model's layers at the end of the first run.
    for (int k = 1; k <= num_xs; ++k) {
        SCOPED_TRACE(k);
        const sed_xs& x = mod_sed::sed_xs_a(k);
        const std::string g = "/Sediment Bed Gradations/Creek Main " + std::to_string(1000 * (num_xs + 1 - k)) + "/";
        for (const auto& [name, ly] : {std::pair<std::string, const sed_ly*>{"Inactive Layer", &x.inactive},
                                       {"Cover Layer", &x.cover}}) {
            const std::vector<float> v = read_layer(rst, g + name);
            ASSERT_EQ(v.size(), 21u) << name;
            const double m = ly->mass_a(8) + ly->mass_a(9);
            ASSERT_GT(m, 0.0) << name;
            EXPECT_ABS(v[7] + v[8], 1.0, 1e-6);
            EXPECT_REL(v[8], ly->mass_a(9) / m, 1e-5);
            const double t = ly->mass_a(8) / (x.bed_area * mod_sed::unit_weight_tons_a(8)) +
                             ly->mass_a(9) / (x.bed_area * mod_sed::unit_weight_tons_a(9));
            EXPECT_REL(v[20], t, 1e-5);
        }
    }

    std::vector<section_in> given;
    for (int k = 0; k < num_xs; ++k)
        given.push_back(section_in{half.ground[static_cast<std::size_t>(k)],
                                   lowest(half.ground[static_cast<std::size_t>(k)]) - half.el_bed_min[static_cast<std::size_t>(k)]});
    json second_plan = no_tolerance(plan(24, json{{"read_bed_layers", rst}}, given));
    second_plan["simulation"]["start"] = "02MAR2001,0000";
    polls = 0;
    poll_wanted = 1;
    const auto second = test::validation::run_plan_in(second_dir, second_plan, ops);
    ASSERT_EQ(second.status, 0) << test::validation::tail_of(second.text);
    const bed_state got = bed_now(), got_0 = at_poll;
    // The restarted run starts where the uninterrupted run stood at 24 h.
    for (int k = 0; k < num_xs; ++k) {
        SCOPED_TRACE(k + 1);
        const std::size_t i = static_cast<std::size_t>(k);
        ASSERT_EQ(got_0.ground[i].size(), want_24.ground[i].size());
        for (std::size_t j = 0; j < got_0.ground[i].size(); ++j)
            EXPECT_ABS(got_0.ground[i][j].second, want_24.ground[i][j].second, 5e-5);
        EXPECT_REL(got_0.inactive8[i], want_24.inactive8[i], 1e-5);
        EXPECT_REL(got_0.inactive9[i], want_24.inactive9[i], 1e-5);
        if (want_24.cover8[i] > 0) {
            EXPECT_REL(got_0.cover8[i], want_24.cover8[i], 1e-5);
        }
        EXPECT_REL(got_0.cover9[i], want_24.cover9[i], 1e-5);
    }
    for (int k = 0; k < num_xs; ++k) {
        SCOPED_TRACE(k + 1);
        const std::size_t i = static_cast<std::size_t>(k);
        EXPECT_TRUE(mod_sed::sed_xs_a(k + 1).is_ly_restart);
        ASSERT_EQ(got.ground[i].size(), want.ground[i].size());
        for (std::size_t j = 0; j < got.ground[i].size(); ++j) EXPECT_ABS(got.ground[i][j].second, want.ground[i][j].second, 5e-4);
        EXPECT_REL(got.inactive8[i], want.inactive8[i], 1e-4);
        EXPECT_REL(got.inactive9[i], want.inactive9[i], 1e-4);
        EXPECT_REL(got.cover8[i], want.cover8[i], 1e-2);
        EXPECT_REL(got.cover9[i], want.cover9[i], 1e-2);
    }
}

}  // namespace
}  // namespace wep
