// The binary table file against the geometry file at the job start: the tables of every
// cross section must be those of its ground line. Truth: the uniform channel of the run
// fixture (rectangles 50 ft wide; section 2, station 4500, invert 99.5, 500 ft to the next
// section), whose files are written by the plan builder (which computes its tables by its
// own code) and then changed in one place: the changed file no longer fits the other,
// while the files as written fit (the run goes on and ends normally).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/xs_fixture.h"
#include "run/table_geometry_check.h"
#include "run_fixture.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/topology.h"
#include "state/xs_tables.h"

using namespace wep;

namespace {

namespace pb = ::wep::planbuilder;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void spill(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Offset of the block of cross section i (1-based) in the table file: a 24-byte header,
// the count, then blocks of 100 + 28 NP bytes.
std::size_t block_of(const std::string& t, int i) {
    std::size_t at = 28;
    for (int k = 1; k < i; ++k) {
        int32_t np = 0;
        std::memcpy(&np, t.data() + at, 4);
        at += 100 + 28 * static_cast<std::size_t>(np);
    }
    return at;
}
void set_r4(std::string& t, std::size_t at, float v) { std::memcpy(t.data() + at, &v, 4); }

struct Case {
    const char* what;
    std::function<void(std::string& geometry, std::string& table)> change;
    const char* fault;   // "" : the files fit
};

// Builds the run fixture's plan in dir and runs it, which leaves its sections loaded.
void run_uniform_fixture(const test::TempDir& dir) {
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(test::uniform::plan()), dir.path().string());
    test::CaptureOutput out;
    units::close_all();
    ASSERT_EQ(run_program({dir.file(f.table), f.run_arg}), 0) << test::tail(out.text());
    units::close_all();
}

}  // namespace

TEST(TableGeometryCheck, TablesThatDoNotFitTheGroundLinesAreRefused) {
    const std::string ground = "      0.   119.5      0.    99.5     50.    99.5     50.   119.5";
    const std::vector<Case> cases = {
        {"the files as written", [](std::string&, std::string&) {}, ""},
        {"a ground point raised in the geometry file only (a sloping bed: less water at every surface)",
         [&](std::string& g, std::string&) {
             const std::size_t p = g.find(ground);
             ASSERT_NE(p, std::string::npos);
             g.replace(p, ground.size(), "      0.   119.5      0.   100.5     50.    99.5     50.   119.5");
         },
         "cross section 2 (river Channel, reach Reach, station 4500): at table point 1, water surface 99.9: the "
         "table's wetted area 20 is not the 4.0000"},
        {"the channel conveyance of a table point set to 0",
         [](std::string&, std::string& t) { set_r4(t, block_of(t, 2) + 80 + 28 * 10 + 12, 0.0f); },
         "cross section 2 (river Channel, reach Reach, station 4500): at table point 11, water surface 103.9: the "
         "table's conveyance 0 is not the"},
        {"the invert of a table lowered",
         [](std::string&, std::string& t) { set_r4(t, block_of(t, 2) + 48, 98.5f); },
         "its table's invert 98.5 is not the lowest ground elevation 99.5 of the section"},
        {"the channel length of a table doubled",
         [](std::string&, std::string& t) { set_r4(t, block_of(t, 2) + 72, 1000.0f); },
         "its table's channel length 1000 to the next section is not the 500 of the geometry file"},
        {"the overbank length of a table beyond both overbanks",
         [](std::string&, std::string& t) { set_r4(t, block_of(t, 2) + 76, 0.0f); },
         "its table's overbank length 0 to the next section lies outside the 500 to 500 of its two overbanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(test::uniform::plan()), dir.path().string());
        std::string geometry = slurp(dir.file(f.geometry)), table = slurp(dir.file(f.table));
        c.change(geometry, table);
        spill(dir.file(f.geometry), geometry);
        spill(dir.file(f.table), table);
        test::run_result r;
        {
            test::CaptureOutput out;
            units::close_all();
            try {
                r.status = run_program({dir.file(f.table), f.run_arg});
            } catch (const RunStop& e) {
                r.status = e.exit_status();
            }
            units::close_all();
            r.text = out.text();
        }
        if (*c.fault == '\0') {
            EXPECT_EQ(r.status, 0) << test::tail(r.text);
            EXPECT_EQ(r.text.find("does not fit the geometry file"), std::string::npos) << test::tail(r.text);
            continue;
        }
        EXPECT_NE(r.status, 0) << test::tail(r.text);
        EXPECT_NE(r.text.find("The binary table file " + dir.file(f.table) + " does not fit the geometry file " +
                              dir.file(f.geometry) + ":"),
                  std::string::npos)
            << test::tail(r.text);
        EXPECT_NE(r.text.find(c.fault), std::string::npos) << test::tail(r.text);
        EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos) << test::tail(r.text);
    }
}

// The check computes every section in one result record, made fresh through its counts for
// each section: after a wider compound section with its flow distribution has filled the
// record, each section of the run fixture compares as it does in a record of its own.
// Truth: the comparison in a fresh record, point by point and bit for bit.
TEST(TableGeometryCheck, ReusedRecordComparesAsAFreshOne) {
    test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(run_uniform_fixture(dir));
    auto used = test::make_result();
    {
        auto wide = test::make_section({{0, 12}, {40, 6}, {50, 0}, {60, 0}, {70, 6}, {110, 12}},
                                       {{0, 0.05f}, {40, 0.03f}, {70, 0.05f}}, 40, 70);
        wide->q_dist.num = 6;
        for (int i = 1; i <= 7; ++i) wide->q_dist.sta(i) = 18.0f * static_cast<float>(i - 1);
        xs_ctl with_dist;
        with_dist.is_q_dist = true;
        hydpar(11.0f, 3000.0f, *wide, with_dist, *used);
        ASSERT_GT(used->sl.num, 0);
    }
    auto xs = std::make_unique<xs_i>();
    int compared = 0;
    for (int32_t ics = 1; ics <= mod_cxs::ncs; ++ics) {
        const int32_t n = mod_tepo::ics2node(ics);
        if (mod_data::node_a(n).node_type != node_kind::cross_section) continue;
        md_xs_i(n, *xs);
        const table_geometry_fit a = table_geometry_compare(ics, *xs);
        const table_geometry_fit b = table_geometry_compare(ics, *xs, *used);
        ASSERT_EQ(a.points.size(), b.points.size()) << ics;
        ASSERT_FALSE(a.points.empty()) << ics;
        EXPECT_EQ(a.invert, b.invert) << ics;
        EXPECT_EQ(a.area_ref, b.area_ref) << ics;
        EXPECT_EQ(a.conv_ref, b.conv_ref) << ics;
        for (std::size_t j = 0; j < a.points.size(); ++j) {
            EXPECT_EQ(a.points[j].point, b.points[j].point) << ics;
            EXPECT_EQ(a.points[j].area_geo, b.points[j].area_geo) << ics << " " << j;
            EXPECT_EQ(a.points[j].conv_geo, b.points[j].conv_geo) << ics << " " << j;
        }
        ++compared;
    }
    EXPECT_GT(compared, 1);
}

// The areas the check keeps for the finite-volume network's check of its face tables: at
// every surface it computed, the flowing area of the section's ground line, with the
// section marked as computed by the record-keeping property computation. Truth: the run
// fixture's rectangles, width times the depth below the surface (to single precision).
TEST(TableGeometryCheck, KeptAreasAreTheGroundLinesAreas) {
    test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(run_uniform_fixture(dir));
    auto xs = std::make_unique<xs_i>();
    auto o = test::make_result();
    int compared = 0;
    for (int32_t ics = 1; ics <= mod_cxs::ncs; ++ics) {
        const int32_t n = mod_tepo::ics2node(ics);
        if (mod_data::node_a(n).node_type != node_kind::cross_section) continue;
        md_xs_i(n, *xs);
        float invert = xs->se.el(1);
        for (int32_t k = 2; k <= xs->se.num; ++k) invert = std::min(invert, xs->se.el(k));
        mod_q1d::ground_areas keep;
        keep.node.push_back(n);
        keep.kept.push_back(0);
        const table_geometry_fit fit = table_geometry_compare(ics, *xs, *o, &keep);
        ASSERT_FALSE(fit.points.empty()) << ics;
        ASSERT_EQ(keep.ws.size(), fit.points.size()) << ics;
        ASSERT_EQ(keep.area.size(), keep.ws.size()) << ics;
        EXPECT_EQ(keep.kept[0], 1) << ics;
        for (std::size_t j = 0; j < keep.ws.size(); ++j) {
            EXPECT_EQ(keep.ws[j], static_cast<float>(fit.points[j].elevation)) << ics << " " << j;
            const double area = test::uniform::width * (static_cast<double>(keep.ws[j]) - invert);
            EXPECT_NEAR(keep.area[j], area, 1.0e-5 * area + 1.0e-3) << ics << " " << j;
        }
        ++compared;
    }
    EXPECT_GT(compared, 1);
}
