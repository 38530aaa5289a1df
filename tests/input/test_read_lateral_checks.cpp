// Values of a lateral structure that cannot be right are refused where the geometry file
// is read, naming the file, the line and the structure's place; values that can be right
// are read as written. Truth: the hand-written fixture tests/fixtures/geometry/lateral.x01
// (a structure at river station 1500 of reach Main, crest 1000/100, 1050/99, 1100/100,
// its tailwater storage area 1) changed in one or two lines per case.
//   - A tailwater that is a reach takes its points as nodes of the network; when the
//     structure names a 2D area as its tailwater area as well, its points are read as face
//     points (counted from 0 in the file, from 1 in the engine): a file point -1 is node 0.
//   - Crest stations and elevations are numbers of magnitude at most 1e8 and 1e6 ft.
//   - A crest read is a line of at least two points whose stations never fall and span a
//     length; weir coefficients (the weir record's, the lateral weir's, a gate's) lie in 0 to
//     20 ft^0.5/s; a culvert barrel has a positive rise and is longer than the drop between
//     its inverts; a gate group's profile
//     opens none to all of its openings, by an opening of 0 or more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "geometry_read_fixture.h"
#include "input/read_lateral.h"
#include "services/unit_table.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"
#include "test_util.h"

namespace wep {
namespace {

const char* const header2 = "       T       1       F       0       F       F       F      0.       0       F       2       0       F";
const char* const hw_points = "       2   1000.       4   1100.";
const char* const crest = "   1000.    100.   1050.     99.   1100.    100.";

void replace_line(std::vector<std::string>& lines, const std::string& from, const std::vector<std::string>& to) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == from) {
            lines.erase(lines.begin() + static_cast<long>(i));
            lines.insert(lines.begin() + static_cast<long>(i), to.begin(), to.end());
            return;
        }
    ADD_FAILURE() << "no line '" << from << "'";
}

struct ReadResult {
    bool stopped = false;
    std::string text;                 // the lines sent to the host
    std::vector<std::string> lines;   // the geometry file as written
};

// The 1-based number of the line of `lines` equal to `text` (0 when there is none).
std::size_t line_of(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return i + 1;
    return 0;
}

// Reads the fixture with `change` applied to its lines (the unsteady file ends after the
// first lines the geometry reader needs).
template <class Change>
ReadResult read_changed(job_c& job, Change change) {
    test::reset_geometry_read(job);
    std::vector<std::string> geo = test::bar_lines(std::string(WEP_FIXTURE_DIR) + "/geometry/lateral.x01");
    std::vector<std::string> un = test::bar_lines(std::string(WEP_FIXTURE_DIR) + "/golden/small.b01.golden");
    change(geo);
    std::vector<std::string> u;
    for (const auto& l : un) {
        u.push_back(l);
        if (l == "       3      0.   0.001") break;
    }
    u.push_back("     95.");
    test::TempDir dir;
    test::CaptureOutput out;
    ReadResult r;
    try {
        test::read_geometry_files(dir, job, geo, u);
    } catch (const RunStop&) {
        r.stopped = true;
    }
    units::close_all();
    r.text = out.text();
    r.lines = geo;
    return r;
}

// The storage area becomes a 2D flow area and the tailwater is a reach too, with two
// tailwater points `tw_points` (file numbering).
auto reach_and_2d_tailwater(const std::string& tw_points) {
    return [tw_points](std::vector<std::string>& geo) {
        replace_line(geo, "     50.     90.       0       0       F", {"     50.     90.       0       0       T"});
        replace_line(geo, header2,
                     {"       T       1       T       0       F       F       F      0.       0       F       2       2       F"});
        replace_line(geo, hw_points, {hw_points, tw_points});
    };
}

TEST(ReadLateralChecks, ReachTailwaterPointsAreNodes) {
    job_c job;
    // File face point -1 is engine point 0: no node of the network.
    const ReadResult bad = read_changed(job, reach_and_2d_tailwater("      -1   1000.       3   1100."));
    ASSERT_TRUE(bad.stopped) << bad.text;
    EXPECT_NE(bad.text.find("tailwater point node of the reach tailwater 0 outside the room 1 to"), std::string::npos)
        << bad.text;
    EXPECT_NE(bad.text.find("at river station 1500"), std::string::npos) << bad.text;
    EXPECT_NE(bad.text.find("in reach Main"), std::string::npos) << bad.text;
    EXPECT_NE(bad.text.find("Unsteady flow encountered an error."), std::string::npos) << bad.text;

    // File points 1 and 3 are engine points 2 and 4, nodes of the network: read as written.
    const ReadResult good = read_changed(job, reach_and_2d_tailwater("       1   1000.       3   1100."));
    ASSERT_FALSE(good.stopped) << good.text;
    const l_weir_i& lw = mod_data::l_weir_i_a(1);
    EXPECT_TRUE(lw.is_tw_reach());
    EXPECT_TRUE(lw.is_tw_2d);
    ASSERT_EQ(lw.tw.num, 2);
    EXPECT_EQ(lw.tw.face_a(1), 2);
    EXPECT_EQ(lw.tw.face_a(2), 4);
    EXPECT_EQ(lw.tw.sta_a(2), 1100.0f);
}

// The lateral weir equation multiplies the head by the weir coefficient: a negative one
// would turn the flow against the head; 0 (no weir flow) is kept.
TEST(ReadLateralChecks, NegativeWeirCoefficientIsRefused) {
    const std::string header1 =
        "      2.       3       F       3    100.       T       1       F      0.       T       F       F"
        "       F      0.      0.      0.      0.       F       F       0";
    for (const char* coef : {"     -2.", "      0."}) {
        SCOPED_TRACE(coef);
        job_c job;
        const ReadResult r =
            read_changed(job, [&](std::vector<std::string>& geo) { replace_line(geo, header1, {coef + header1.substr(8)}); });
        if (std::string(coef) == "      0.") {
            ASSERT_FALSE(r.stopped) << r.text;
            EXPECT_EQ(mod_data::l_weir_i_a(1).coef_lw, 0.0f);
            continue;
        }
        ASSERT_TRUE(r.stopped) << r.text;
        EXPECT_NE(r.text.find("weir coefficient -2"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("header information for a lateral weir"), std::string::npos) << r.text;
    }
}

TEST(ReadLateralChecks, CrestValuesBeyondAnyElevationOrLengthAreRefused) {
    struct Case {
        const char* crest;
        const char* fault;   // "" : read as written
    };
    const Case cases[] = {
        {"   1000.    1e30   1050.     99.   1100.    100.", "crest elevation 1e+30 is not within -1e+06 to 1e+06"},
        {"   1000.    100.   1050.  -1.1e6   1100.    100.", "crest elevation -1.1e+06 is not within"},
        {"   1000.    100.   1050.     99.    1e38    100.", "crest station 1e+38 is not within -1e+08 to 1e+08"},
        {"   1000.    100.   1050.     99.   1100.   1.0e6", ""},   // at the limit: kept
        {"   1000.    100.   1050.  -1.0e6   1100.    100.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crest);
        job_c job;
        const ReadResult r = read_changed(job, [&](std::vector<std::string>& geo) { replace_line(geo, crest, {c.crest}); });
        if (*c.fault == '\0') {
            ASSERT_FALSE(r.stopped) << r.text;
            const l_weir_i& lw = mod_data::l_weir_i_a(1);
            ASSERT_EQ(lw.crest.num_pt, 3);
            EXPECT_TRUE(lw.crest.elev_a(2) == -1.0e6f || lw.crest.elev_a(3) == 1.0e6f);
            continue;
        }
        ASSERT_TRUE(r.stopped) << r.text;
        EXPECT_NE(r.text.find(c.fault), std::string::npos) << r.text;
        // the line that holds the value
        const std::string at = ".x01, line " + std::to_string(line_of(r.lines, c.crest)) + ": ";
        EXPECT_NE(r.text.find(at), std::string::npos) << at << "\n" << r.text;
        EXPECT_NE(r.text.find("at river station 1500"), std::string::npos) << r.text;
    }
}

// Values with which no flow can be computed, one per case, each refused naming its value,
// the line holding it and the structure's place; the values next to them are read.
TEST(ReadLateralChecks, ValuesNoStructureCanComputeAreRefused) {
    const std::string weir = "       F      2.      0.       F      0.      0.       F       F       F       F";
    const std::string header1 =
        "      2.       3       F       3    100.       T       1       F      0.       T       F       F"
        "       F      0.      0.      0.      0.       F       F       0";
    const std::string gate_coef = "      0.     0.6      0.      1.     0.5     2.6      0.       F       F       F";
    const std::string barrel = "   0.013     0.5      1.      3.      3.     30.     98.     97.    0.01      0.      0.";
    auto with = [](const std::string& line, std::size_t col, const std::string& field) {
        return line.substr(0, col) + field + line.substr(col + field.size());
    };
    struct Case {
        std::string from, to;
        const char* fault;   // "" : read as written
        std::string header1 = {};   // a changed header line 1 too (crest point count)
    };
    const std::vector<Case> cases = {
        {weir, with(weir, 8, "  1.E+38"), "weir coefficient 1e+38 is not within 0 to 20"},
        {weir, with(weir, 8, "     21."), "weir coefficient 21 is not within 0 to 20"},
        {weir, with(weir, 8, "     20."), ""},
        {header1, with(header1, 0, "  1.E+38"), "weir coefficient 1e+38 is not within 0 to 20"},
        {header1, with(header1, 0, "    3.09"), ""},
        {gate_coef, with(gate_coef, 40, "  1.E+38"), "gate weir coefficient 1e+38 is not within 0 to 20"},
        {crest, "   1000.    100.      0.     99.   1100.    100.",
         "crest station 0 of point 2 lies before station 1000 of point 1"},
        {crest, "   1000.    100.   1050.     99.     -1.    100.",
         "crest station -1 of point 3 lies before station 1050 of point 2"},
        {crest, "   1000.    100.   1000.     99.   1000.    100.", "the crest's 3 points all lie at station 1000"},
        {crest, "   1000.    100.   1000.     99.   1100.    100.", ""},   // a vertical step
        {crest, "   1000.    100.", "a crest of one point has no length", with(header1, 8, "       1")},
        {barrel, with(barrel, 24, "      0."), "culvert rise 0 is not within"},
        {barrel, with(barrel, 24, "     -3."), "culvert rise -3 is not within"},
        // inverts 98 and 97: a drop of 1 ft
        {barrel, with(barrel, 40, "      0."), "culvert length 0 is not greater than the drop 1 between its inverts"},
        {barrel, with(barrel, 40, "      1."), "culvert length 1 is not greater than the drop 1 between its inverts"},
        {barrel, with(barrel, 40, "     1.1"), ""},
        {barrel, with(barrel, 32, "      0."), ""},   // a circular barrel needs no span
        // the gate group's two openings: how many are open in the profile, and by how much
        {"       2      1.", "      -1      1.", "open gates of profile 1 -1 outside the room 0 to 2"},
        {"       2      1.", "       3      1.", "open gates of profile 1 3 outside the room 0 to 2"},
        {"       2      1.", "       2     -1.", "gate opening of profile 1 -1 is not within 0 to"},
        {"       2      1.", "       0      0.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        job_c job;
        const ReadResult r = read_changed(job, [&](std::vector<std::string>& geo) {
            replace_line(geo, c.from, {c.to});
            if (!c.header1.empty()) replace_line(geo, header1, {c.header1});
        });
        if (*c.fault == '\0') {
            EXPECT_FALSE(r.stopped) << r.text;
            continue;
        }
        ASSERT_TRUE(r.stopped) << r.text;
        EXPECT_NE(r.text.find(c.fault), std::string::npos) << r.text;
        const std::string at = ".x01, line " + std::to_string(line_of(r.lines, c.to)) + ": ";
        EXPECT_NE(r.text.find(at), std::string::npos) << at << "\n" << r.text;
        EXPECT_NE(r.text.find("at river station 1500"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos) << r.text;
    }
}

}  // namespace
}  // namespace wep
