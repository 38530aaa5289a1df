// Job-start set-up of lateral structures with a 2D side on a small rectangular mesh: the cells
// and faces along a connection by hand, crest faces of a structure inside the area, face
// tables of a stage-form connection, the crest checks with their exact message blocks, the
// collected-error stop, and the start-up values of every structure.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/run_stop.h"
#include "coupling/lw_jobinit.h"
#include "coupling/lw_jobinit_q2d.h"
#include "q2d_fixture.h"
#include "structures/culvert_fixture.h"
#include "solver/grid_bath_tables.h"
#include "state/mod_hdf_output.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_unsteady.h"
#include "host_lines.h"
#include "hydraulics/xs_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

// Three by two cells of 10 ft: face points 1..4 along y = 0 (x = 0, 10, 20, 30), 5..8 along
// y = 10, 9..12 along y = 20; real cells 1..3 in the bottom row, 4..6 in the top row.
test::TestMesh mesh(const std::vector<double>& bottoms) {
    test::TestMesh m = test::cartesian_mesh(3, 2, 10.0, 10.0);
    test::flat_tables(m, [&](int c) { return bottoms[static_cast<std::size_t>(c)]; }, 0.05);
    return m;
}

struct Plan {
    test::Areas areas;
    std::vector<int32_t> store_nqd{1};
    std::vector<std::string> store_names{"Mesh"};
    float si_feet = 1.0f;
    explicit Plan(const std::vector<double>& bottoms) : areas({mesh(bottoms)}) {}
    lw_q2d_areas view() { return {areas.multi, store_nqd, store_names, si_feet}; }
    solverregion2d::SolverRegion2D& r() { return areas.region(1); }
};

// A lateral weir along a reach whose tailwater is the south edge of the mesh.
lw_q2d_struct south_weir() {
    lw_q2d_struct s;
    s.river = "Creek           ";
    s.reach = "Upper           ";
    s.rs = "350     ";
    s.is_tw_q2d = true;
    s.tw.nst = 1;
    s.tw.fp = {1, 2, 3, 4};
    s.tw.sta = {0, 10, 20, 30};
    s.crest_sta = {0, 5, 15, 25, 30};
    s.crest_el = {101, 100, 100, 100, 101};
    s.sta_weir_in1 = 1000;
    return s;
}

using test::host;
using test::lines;

const std::vector<std::string> banner{"FONT= RED BOLD LARGE", "", "ERROR with Connection(s)", "FONT= RED", ""};
const std::vector<std::string> face_point_block{"", "Error with Lateral/Hydraulic Facepoints", "Creek Upper 350", "",
                                                "Check cell mesh for problems such as a cell with too many faces", ""};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LwJobinitMap, SouthEdgeCellsAndFacesByHand) {
    Plan p({100, 100, 100, 100, 100, 100});
    lw_q2d_struct s = south_weir();
    lw_q2d_flags f;
    ASSERT_TRUE(lw_q2d_map_side(s, p.r().geometry.grid, s.tw, f));
    const auto& g = p.r().geometry.grid;
    for (int i = 0; i < 3; ++i) {
        const int32_t real = i + 1;
        const int32_t v = test::virtual_cell(p.r(), real, 's');
        EXPECT_EQ(s.tw.cell[static_cast<std::size_t>(i)], v);
        EXPECT_EQ(s.tw.cell_in[static_cast<std::size_t>(i)], real);
        // The face is the one joining the segment's two face points.
        const int32_t nf = s.tw.face[static_cast<std::size_t>(i)];
        const int32_t a = g.facepointa(nf), b = g.facepointb(nf);
        EXPECT_EQ(std::min(a, b), real);
        EXPECT_EQ(std::max(a, b), real + 1);
    }
    EXPECT_TRUE(f.is_lw_ok);
}

TEST(LwJobinitMap, InteriorCellIsTheOtherSideWhicheverTheOrientation) {
    Plan p({100, 100, 100, 100, 100, 100});
    auto& g = p.r().geometry.grid;
    lw_q2d_struct s = south_weir();
    lw_q2d_flags f;
    ASSERT_TRUE(lw_q2d_map_side(s, g, s.tw, f));
    const int32_t nf = s.tw.face[1];
    std::swap(g.faceleftcell(nf), g.facerightcell(nf));  // the boundary cell now on the left
    ASSERT_TRUE(lw_q2d_map_side(s, g, s.tw, f));
    EXPECT_EQ(s.tw.cell_in[1], 2);
}

TEST(LwJobinitMap, FacePointsOffTheBoundaryOrOutsideTheMeshStopTheStructure) {
    struct Case {
        std::vector<int32_t> fp;
    };
    for (const Case& c : {Case{{5, 6, 7}}, Case{{1, 2, 99}}, Case{{1, 0}}}) {
        Plan p({100, 100, 100, 100, 100, 100});
        lw_q2d_struct s = south_weir();
        s.tw.fp = c.fp;
        s.tw.sta.resize(c.fp.size());
        lw_q2d_flags f;
        test::CaptureOutput cap;
        jobinit_lw_q2d(s, p.view(), f);
        EXPECT_EQ(host(cap.text()), lines(face_point_block)) << c.fp[0];
        EXPECT_FALSE(f.is_lw_ok);
        EXPECT_THROW(jobinit_lw_stop(f), RunStop);
    }
}

TEST(LwJobinitMap, ConnectionNamingAMissingAreaIsAnError) {
    Plan p({100, 100, 100, 100, 100, 100});
    for (int32_t nst : {2, 0}) {
        lw_q2d_struct s = south_weir();
        s.tw.nst = nst;
        lw_q2d_flags f;
        test::CaptureOutput cap;
        jobinit_lw_q2d(s, p.view(), f);
        EXPECT_NE(cap.text().find("which is not a 2D flow area of the plan"), std::string::npos);
        EXPECT_FALSE(f.is_lw_ok);
    }
    // A storage-area record that stands for no 2D area.
    p.store_nqd = {0};
    lw_q2d_struct s = south_weir();
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f);
    EXPECT_FALSE(f.is_lw_ok);
    EXPECT_THROW(
        {
            try {
                jobinit_lw_stop(f);
            } catch (const RunStop& e) {
                EXPECT_NE(e.exit_status(), 0);
                throw;
            }
        },
        RunStop);
}

// Cell 1 at 100.2 lies above the crest points at stations 5 and 15 (the second lies beyond the
// segment's end but before the next crest point, so it counts with segment 1); cell 3 lies
// 0.006 above the crest end at 101; cell 2 is at the crest.
const std::vector<std::string> south_report =
    banner + std::vector<std::string>{"FONT= BLACK BOLD LARGE", "The Lateral Structure at  Creek Upper 350", "",
                                      "FONT= RED", "", "FONT= RED",
                                      "has a weir elevation lower than the cells they are connected to",
                                      "for 2D Area Mesh", "This is not allowed in JOV-WEP:", "FONT= BOLD", "",
                                      "Riv Sta\tWeir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points", "FONT= BLACK",
                                      "Creek Upper 350\t  1005.00\t  100.000\t       0\t  100.200\t       0         1",
                                      "FONT= RED", "", "FONT= BLACK",
                                      "Creek Upper 350\t  1015.00\t  100.000\t       0\t  100.200\t       0         1",
                                      "FONT= RED", "", "FONT= BLACK",
                                      "Creek Upper 350\t  1030.00\t  101.000\t       2\t  101.006\t       2         3"};

TEST(LwJobinitCrest, LowCrestPointsAgainstTailwaterCells) {
    Plan p({100.2, 100.0, 101.006, 90, 90, 90});
    lw_q2d_struct s = south_weir();
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f);
    EXPECT_EQ(host(cap.text()), lines(south_report));
    EXPECT_FALSE(f.is_lw_ok);
    EXPECT_FALSE(f.is_header);
    EXPECT_THROW(jobinit_lw_stop(f), RunStop);
}

TEST(LwJobinitCrest, HalfAHundredthIsTheTolerance) {
    Plan p({100.004, 100.004, 101.004, 90, 90, 90});
    lw_q2d_struct s = south_weir();
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f);
    EXPECT_EQ(cap.text(), "");
    EXPECT_TRUE(f.is_lw_ok);
    EXPECT_NO_THROW(jobinit_lw_stop(f));
}

TEST(LwJobinitCrest, MetricReportAndSecondStructureWithoutBanner) {
    Plan p({100.2, 100.0, 100.0, 90, 90, 90});
    p.si_feet = 0.3048f;
    lw_q2d_flags f;
    test::CaptureOutput cap;
    lw_q2d_struct s1 = south_weir();
    s1.tw.fp = {5, 6};  // off the boundary: the face-point block, no banner after it
    s1.tw.sta = {0, 10};
    jobinit_lw_q2d(s1, p.view(), f);
    lw_q2d_struct s2 = south_weir();
    s2.is_sa2d_conn = true;
    s2.conn_name = "Link            ";
    cap.clear();
    jobinit_lw_q2d(s2, p.view(), f);
    const std::string t = host(cap.text());
    EXPECT_EQ(t.find("ERROR with Connection(s)"), std::string::npos);
    EXPECT_EQ(t.rfind("FONT= BLACK BOLD LARGE\nThe SA 2D Connection at  Link\n\n", 0), 0u);
    // 1005 ft and 100 ft shown in metres; cell 100.2 ft likewise.
    EXPECT_NE(t.find("Creek Upper 350\t   306.32\t   30.480\t       0\t   30.541\t       0         1\n"),
              std::string::npos);
    EXPECT_FALSE(f.is_lw_ok);
}

TEST(LwJobinitStage, TailwaterFacesFromTheCrestAndCellsLowered) {
    // Cell 2 lies 0.008 above the lowest crest point of its face: lowered by the face tables of
    // the stage form, and then not reported; without the stage form it is reported.
    for (bool stage : {true, false}) {
        Plan p({100.0, 100.008, 100.0, 90, 90, 90});
        lw_q2d_struct s = south_weir();
        s.crest_sta = {0, 10, 15, 20, 30};
        s.crest_el = {101, 101, 100, 101, 101};
        s.is_q2d_stage = stage;
        lw_q2d_flags f;
        test::CaptureOutput cap;
        jobinit_lw_q2d(s, p.view(), f);
        const auto& b = p.r().geometry.bath;
        if (stage) {
            EXPECT_EQ(cap.text(), "");
            EXPECT_ABS(b.cellminelev(2), 100.0, 1e-9);
            // Face of segment 2 (10..20): a V notch 10 wide and 1 deep.
            const auto& t = b.faces(s.tw.face[1]);
            ASSERT_EQ(t.npts, 3);
            EXPECT_ABS(t.elev(2), 100.5, 1e-6);
            EXPECT_ABS(t.area(2), 1.25, 1e-5);  // two triangles 2.5 long and 0.5 deep
            EXPECT_ABS(t.area(3), 5.0, 1e-4);
            EXPECT_EQ(b.faceminelev(s.tw.face[1]), 100.0);
            // Segment 1's face is flat at 101.
            EXPECT_EQ(b.faces(s.tw.face[0]).npts, 1);
            EXPECT_EQ(b.faceminelev(s.tw.face[0]), 101.0);
        } else {
            EXPECT_NE(host(cap.text()).find("\t  100.000\t       1\t  100.008\t       1         2"), std::string::npos);
            EXPECT_ABS(b.cellminelev(2), 100.008, 1e-5);
        }
    }
}

// A structure inside the area along x = 10 between face points 2 and 6: headwater cell 1,
// tailwater cell 2.
lw_q2d_struct inside_weir() {
    lw_q2d_struct s;
    s.conn_name = "Inner           ";
    s.is_internal = true;
    s.hw.nst = 1;
    s.tw.nst = 1;
    s.hw.fp = {2, 6};
    s.tw.fp = {2, 6};
    s.hw.sta = {0, 10};
    s.tw.sta = {0, 10};
    s.hw.cell = {1};
    s.tw.cell = {2};
    s.crest_sta = {0, 5, 10};
    s.crest_el = {102, 101, 102};
    return s;
}

TEST(LwJobinitInside, CrestFaceOrientationAndClosing) {
    for (bool eq2d : {false, true}) {
        Plan p({100, 100, 100, 100, 100, 100});
        lw_q2d_struct s = inside_weir();
        s.is_2d_equation = eq2d;
        lw_q2d_flags f;
        jobinit_lw_q2d(s, p.view(), f);
        const auto& g = p.r().geometry.grid;
        ASSERT_EQ(s.face_crest.size(), 1u);
        const int32_t nf = s.face_crest[0];
        EXPECT_EQ(std::min(g.facepointa(nf), g.facepointb(nf)), 2);
        EXPECT_EQ(std::max(g.facepointa(nf), g.facepointb(nf)), 6);
        EXPECT_EQ(s.num_seg_hw, 1);
        // +1 when the face's normal points out of cell 1, i.e. cell 1 is its left cell.
        EXPECT_EQ(s.orien_crest[0], g.faceleftcell(nf) == 1 ? 1 : -1);
        const auto& t = p.r().geometry.bath.faces(nf);
        if (!eq2d) {
            EXPECT_EQ(t.npts, 1);
            EXPECT_EQ(t.elev(1), 3.3999999521443642e38);
            EXPECT_EQ(p.r().geometry.bath.faceminelev(nf), 3.3999999521443642e38);
        } else {
            EXPECT_EQ(t.npts, 3);  // 101, 101.5, 102
            EXPECT_ABS(t.area(3), 5.0, 1e-4);
            EXPECT_EQ(p.r().geometry.bath.faceminelev(nf), 101.0);
        }
        EXPECT_TRUE(f.is_lw_ok);
    }
}

TEST(LwJobinitInside, BothCellsTooHighGiveTwoDataLines) {
    Plan p({101.5, 101.2, 100, 100, 100, 100});
    lw_q2d_struct s = inside_weir();
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f);
    const auto& g = p.r().geometry.grid;
    const int32_t nf = s.face_crest.at(0);
    const std::string fps = std::string(7, ' ') + std::to_string(g.facepointa(nf) - 1) + "  " + std::string(7, ' ') +
                            std::to_string(g.facepointb(nf) - 1);
    const auto want = banner + std::vector<std::string>{
                                   "FONT= BLACK BOLD LARGE", "The SA 2D Connection at  Inner", "", "FONT= RED", "",
                                   "FONT= RED", "has a weir elevation lower than the cells they are connected to",
                                   "for 2D Area Mesh", "This is not allowed in JOV-WEP:", "FONT= BOLD", "",
                                   "Weir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points", "FONT= BLACK",
                                   "     5.00\t  101.000\t       0\t  101.500\t" + fps,
                                   "     5.00\t  101.000\t       1\t  101.200\t" + fps};
    EXPECT_EQ(host(cap.text()), lines(want));
    EXPECT_TRUE(fps == "       1         5" || fps == "       5         1") << fps;
}

TEST(LwJobinitStartup, SegmentRangesAndReportingSegments) {
    // Intervals 1..6 in segments 1, 1, 3, 3, 3, 4 of a side with four segments.
    const std::vector<int32_t> iseg{1, 1, 3, 3, 3, 4};
    const auto r = lw_seg_ranges(iseg, 4);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {0, 0}, {3, 5}, {6, 6}}));
    const std::vector<float> sta{0, 50, 100};
    EXPECT_EQ(lw_report_segment(sta, 49.9f), 1);
    EXPECT_EQ(lw_report_segment(sta, 50.0f), 2);
    EXPECT_EQ(lw_report_segment(sta, 100.0f), 1);
    EXPECT_EQ(lw_report_segment(sta, -5.0f), 1);
    EXPECT_EQ(lw_report_segment(std::vector<float>{7}, 7.0f), 1);
}

TEST(LwJobinitStartup, CulvertWidthFullByHand) {
    // Box 6 wide: its width; circle of diameter 4: full area over diameter, pi 4 / 4.
    EXPECT_ABS(lw_culvert_width_full(test::make_group(2, 4.0f, 6.0f)), 6.0, 1e-5);
    EXPECT_ABS(lw_culvert_width_full(test::make_group(1, 4.0f, 4.0f)), std::numbers::pi, 1e-4);
}

TEST(LwJobinitStartup, BedSlopesByHand) {
    // Mean beds 10.0, 9.0, 7.5 with channel lengths 100 and 50.
    EXPECT_ABS(lw_bed_slope(10.0f, 9.0f, 100.0f), 0.01, 1e-7);
    EXPECT_ABS(lw_bed_slope(9.0f, 7.5f, 50.0f), 0.03, 1e-7);
    EXPECT_EQ(lw_bed_slope(9.0f, 7.5f, 1.0f), 0.0f);
    // Rectangular channel 20 wide: bank-full at the higher bank (12), 4 ft deep -> bed 8.
    const auto rect = [](float e) { return 20.0f * (e - 8.0f); };
    EXPECT_ABS(lw_mean_bed(12.0f, 11.0f, 8.0f, 20.0f, rect), 8.0, 1e-5);
    // Lowest point more than 0.1 above both banks: taken at the lowest point plus 0.1.
    EXPECT_ABS(lw_mean_bed(5.0f, 5.0f, 8.0f, 20.0f, rect), 8.0, 1e-5);
    // Coinciding bank stations: no channel depth, the bed is the bank-full level.
    EXPECT_EQ(lw_mean_bed(12.0f, 11.0f, 8.0f, 0.0f, rect), 12.0f);
}

// Slopes along the headwater sections, one per section: interval i takes the length stored with
// its upper section (its reach length to the next section); the length stored with the last
// section lies beyond the headwater and is never used. Truth: (b(i) - b(i+1)) / L by hand.
TEST(LwJobinitStartup, BedSlopesAlongSections) {
    struct Case {
        const char* what;
        std::vector<float> beds, lengths, want;  // want: 3.4e38 where no slope is computed
    };
    const Case cases[] = {
        {"three sections", {10.0f, 9.0f, 7.5f}, {100.0f, 50.0f, 400.0f}, {0.01f, 0.03f, undefined}},
        {"length exactly 1", {10.0f, 9.0f}, {1.0f, 500.0f}, {0.0f, undefined}},
        {"length just above 1", {10.0f, 9.0f}, {1.25f, 500.0f}, {0.8f, undefined}},
        {"rising bed", {9.0f, 9.5f}, {100.0f, 0.0f}, {-0.005f, undefined}},
        {"one section", {10.0f}, {100.0f}, {undefined}},
        {"none", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = lw_bed_slopes(c.beds, c.lengths);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (c.want[i] >= defined_limit)
                EXPECT_EQ(got[i], undefined) << c.what << " interval " << i + 1;
            else
                EXPECT_ABS(got[i], c.want[i], 1e-7) << c.what << " interval " << i + 1;
        }
    }
}

// A headwater point that is not a cross section leaves the lateral-weir coefficient no bed to
// take its slope from: without a given slope the job start stops the run naming the structure
// and the point; with one it leaves the slopes undefined and runs on.
TEST(LwJobinitStartup, HeadwaterPointNotASectionStopsWithoutAGivenSlope) {
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "slope given" : "slope from the reach");
        mod_data::node_a.allocate(3);
        mod_data::node_a(2).node_type = 6;  // the structure; nodes 1 and 3 have no section
        mod_data::node_a(2).river_name = "Creek";
        mod_data::node_a(2).reach_name = "Main";
        mod_data::node_a(2).rs_text = "1800";
        mod_data::l_weir_i_a.allocate(1);
        l_weir_i& rec = mod_data::l_weir_i_a(1);
        rec.nsec = 2;
        rec.is_hager = true;
        rec.is_hager_slope = given;
        mod_lw_un::rec_a.assign(1, lw_un_rec{});
        lw_un_rec& u = mod_lw_un::rec_a[0];
        u.is_set_up = true;
        u.in.hw.kind = lw_side_kind::reach;
        u.su.hw.sta = {0.0f, 200.0f};
        u.su.hw.node = {1, 3};
        test::CaptureOutput cap;
        if (given) {
            jobinit_lw_bed_slopes();
            EXPECT_EQ(u.su.hw.bed_slope, (std::vector<float>{undefined, undefined}));
        } else {
            EXPECT_THROW(jobinit_lw_bed_slopes(), RunStop);
            EXPECT_NE(cap.text().find("Lateral structure Creek Main 1800: headwater point 1 (node 1) is not a cross "
                                      "section,"),
                      std::string::npos)
                << cap.text();
        }
    }
}

// Mean bed of a trapezoidal channel (banks at stations 10 and 50, bottom 100 from 20 to 40)
// through the section's own hydraulic properties. Truth by hand: bank-full at the higher bank,
// main-channel area by trapezoids over the channel only (the right overbank at 104 lies below
// that level and is left out), depth = area / 40 ft between the banks, bed = level - depth.
TEST(LwJobinitStartup, SectionMeanBedByHand) {
    struct Case {
        const char* what;
        float el_right_bank;  // ground at the right bank station and on the right overbank
        float want;
    };
    const Case cases[] = {
        // Both banks at 106: area (20 + 40) / 2 x 6 = 180, depth 4.5.
        {"equal banks", 106.0f, 101.5f},
        // Right bank at 104: level 106, area 30 + 120 + (6 + 2) / 2 x 10 = 190, depth 4.75.
        {"lower right bank", 104.0f, 101.25f},
    };
    for (const Case& c : cases) {
        auto xs = test::make_section({{0, 110}, {10, 106}, {20, 100}, {40, 100}, {50, c.el_right_bank},
                                      {70, c.el_right_bank}, {80, 110}},
                                     {{0, 0.05f}, {10, 0.03f}, {50, 0.05f}}, 10.0f, 50.0f);
        xs_ctl xc;
        u_xs_c(xc);
        EXPECT_ABS(lw_xs_mean_bed(*xs, xc), c.want, 1e-4) << c.what;
    }
}


TEST(LwJobinitBreach, FullyFormedBreachIsAWarningOnly) {
    // A level crest at 101 over cells at 100; the final breach, 4 wide with walls down to 99 at
    // station 15, dips below cell 2 between stations 13 and 17.
    Plan p({100, 100, 100, 90, 90, 90});
    lw_q2d_struct s = south_weir();
    s.sta_weir_in1 = 0;
    s.crest_sta = {0, 30};
    s.crest_el = {101, 101};
    s.crest_in_sta = {500, 530};
    s.crest_in_el = {101, 101};
    s.is_levee_breach = true;
    s.sta_breach_cl = 15;
    s.breach_final = {4, 99, 0, 0};
    lw_q2d_flags f;
    test::CaptureOutput cap;
    jobinit_lw_q2d(s, p.view(), f);
    const std::string t = host(cap.text());
    EXPECT_EQ(t.rfind(lines({"FONT= BLACK BOLD LARGE", "The Lateral Structure at  Creek Upper 350", "", "FONT= BLUE", "",
                             "FONT= BLUE", "has a weir breach lower than the cells they are connected to",
                             "for 2D Area Mesh", "FONT= BOLD", "",
                             "Riv Sta\tWeir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points", "FONT= BLACK",
                             "Creek Upper 350\t    13.00\t   99.000\t       1\t  100.000\t       1         2"}),
                      0),
              0u)
        << t;
    EXPECT_NE(t.find("FONT= BLUE\n\nFONT= BLACK\nCreek Upper 350\t    17.00\t   99.000\t       1\t  100.000\t       1         2\n"),
              std::string::npos);
    EXPECT_EQ(t.find("ERROR"), std::string::npos);
    EXPECT_EQ(t.find("FONT= RED"), std::string::npos);
    EXPECT_TRUE(f.is_lw_ok);
    EXPECT_EQ(s.crest_el, (std::vector<float>{101, 101}));  // the structure's own crest is unchanged
}


TEST(LwJobinitRun, FaultsOfAllStructuresThenOneStop) {
    Plan p({100.2, 100.0, 100.0, 90, 90, 90});
    lw_q2d_struct bad = south_weir(), low = south_weir(), plain;
    bad.tw.fp = {5, 6};
    bad.tw.sta = {0, 10};
    plain.crest_sta = {0, 1};
    std::vector<lw_q2d_job> jobs{{&bad, nullptr}, {&plain, nullptr}, {&low, nullptr}};
    mod_hdf_output::is_hw_tw_intersection = false;
    test::CaptureOutput cap;
    EXPECT_THROW(jobinit_lw(jobs, p.view()), RunStop);
    const std::string t = host(cap.text());
    // The face-point block of the first, then the second's findings without a banner.
    EXPECT_EQ(t.rfind(lines(face_point_block + std::vector<std::string>{"FONT= BLACK BOLD LARGE",
                                                                       "The Lateral Structure at  Creek Upper 350"}),
                      0),
              0u)
        << t;
    EXPECT_EQ(t.find("ERROR with Connection(s)"), std::string::npos);
    EXPECT_TRUE(mod_hdf_output::is_hw_tw_intersection);
    EXPECT_EQ(low.tw.cell_in, (std::vector<int32_t>{1, 2, 3}));
    mod_hdf_output::is_hw_tw_intersection = false;
}

TEST(LwJobinitRun, PlanWithoutTwoDimensionalSidesIsUnchanged) {
    Plan p({100, 100, 100, 90, 90, 90});
    const auto before = p.r().geometry.bath.cellminelev(1);
    lw_q2d_struct plain;
    plain.crest_sta = {0, 10};
    plain.crest_el = {50, 50};
    std::vector<lw_q2d_job> jobs{{&plain, nullptr}};
    test::CaptureOutput cap;
    EXPECT_NO_THROW(jobinit_lw(jobs, p.view()));
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(p.r().geometry.bath.cellminelev(1), before);
    EXPECT_TRUE(plain.hw.cell.empty());
    std::vector<lw_q2d_job> none;
    EXPECT_NO_THROW(jobinit_lw(none, p.view()));
    mod_hdf_output::is_hw_tw_intersection = false;
}

// A lateral weir along a reach, set up from the geometry data with the mesh's south face
// points as its tailwater, then laid onto the mesh.
TEST(LwJobinitRun, FromTheSetUpOfAReachStructure) {
    std::vector<node> nodes(3);
    for (auto& n : nodes) {
        n.node_type = 1;
        n.len_lob = n.len_ch = n.len_rob = 100;
        n.river_name = "Creek";
        n.reach_name = "Upper";
        n.rs_text = "350";
        n.node_name = "Spill";
    }
    nodes[1].node_type = 6;
    nodes[1].len_ch = 0;
    std::vector<std::pair<int32_t, int32_t>> reaches{{1, 3}};
    std::vector<std::string> stores{"Mesh"};
    lw_setup_ctx ctx;
    ctx.lw_hw_list.resize(1);
    ctx.lw_tw_list.resize(1);
    lw_setup_in in;
    in.ns = 2;
    in.lw_pt = 1;
    in.crest_sta = {1000, 1015, 1030};
    in.crest_el = {101, 100, 101};
    in.hw.dist_us = 10;
    in.tw = {lw_side_kind::area_2d, 0, 3, 1, true, {1000, 1010, 1020, 1030}, {1, 2, 3, 4}};
    in.weir_coef = 2.6f;
    test::CaptureOutput cap;
    const lw_setup_out out = lw_setup(in, {nodes, reaches, stores}, ctx);
    ASSERT_TRUE(out.ok) << cap.text();
    lw_q2d_struct s = lw_q2d_struct_from_setup(in, out, nodes[1]);
    EXPECT_EQ(s.tw.sta, (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(s.tw.fp, (std::vector<int32_t>{1, 2, 3, 4}));
    // The tailwater face-point stations are crest points of the working crest.
    EXPECT_EQ(s.crest_sta, (std::vector<float>{0, 10, 15, 20, 30}));
    Plan p({90, 100.2, 90, 90, 90, 90});
    std::vector<lw_q2d_job> jobs{{&s, nullptr}};
    cap.clear();
    EXPECT_THROW(jobinit_lw(jobs, p.view()), RunStop);
    EXPECT_EQ(s.tw.cell_in, (std::vector<int32_t>{1, 2, 3}));
    // The crest point at 1015 (100) lies below cell 2 (100.2).
    EXPECT_NE(host(cap.text()).find("Creek Upper 350\t  1015.00\t  100.000\t       1\t  100.200\t       1         2\n"),
              std::string::npos)
        << cap.text();
    mod_hdf_output::is_hw_tw_intersection = false;
}

}  // namespace
}  // namespace wep

namespace wep {
namespace {

// Clears the custom keywords a test sets.
struct Custom {
    ~Custom() {
        for (int k : {26, 28}) mod_un_custom::custom(k) = false;
        for (int k = 24; k <= 27; ++k) mod_un_custom::r_custom(k) = 0.0f;
    }
};

TEST(LwJobinitEntry, TwoDimensionalOnlyAndCustomKeywords) {
    Custom keep;
    lw_q2d_struct s = inside_weir();
    s.is_2d_equation = true;
    lw_q2d_entry(s);
    EXPECT_TRUE(s.is_2d_only);
    s.has_culv = true;
    lw_q2d_entry(s);
    EXPECT_FALSE(s.is_2d_only);

    for (int k = 24; k <= 27; ++k) mod_un_custom::r_custom(k) = 0.1f * static_cast<float>(k - 17);  // 0.7 .. 1.0
    weir_i w{};
    struct Case {
        bool q2d_weir, simple;
        float sub_to_weir, sub_to_2d, coef;
    };
    for (const Case& c : {Case{true, false, 0.8f, 0.9f, 1.0f}, Case{false, true, 0.7f, 0.8f, 2.5f},
                          Case{true, true, 0.7f, 0.8f, 1.0f}}) {
        mod_un_custom::custom(26) = c.q2d_weir;
        mod_un_custom::custom(28) = c.simple;
        lw_q2d_struct t = inside_weir();
        t.is_2d_equation = true;
        t.weir_coef = 2.5f;
        t.weir = &w;
        w.coef = 2.5f;
        lw_q2d_entry(t);
        EXPECT_FALSE(t.is_2d_equation);
        EXPECT_FALSE(t.is_2d_only);
        EXPECT_TRUE(t.is_q2d_weir_custom);
        EXPECT_FLOAT_EQ(t.sub_to_weir, c.sub_to_weir);
        EXPECT_FLOAT_EQ(t.sub_to_2d, c.sub_to_2d);
        EXPECT_FLOAT_EQ(t.weir_coef, c.coef);
        EXPECT_FLOAT_EQ(w.coef, c.coef);
    }
    // Under "WEIR_SIMPLE" a structure inside the area gets its crest faces closed.
    mod_un_custom::custom(26) = false;
    mod_un_custom::custom(28) = true;
    Plan p({100, 100, 100, 100, 100, 100});
    lw_q2d_struct t = inside_weir();
    t.is_2d_equation = true;
    lw_q2d_flags f;
    jobinit_lw_q2d(t, p.view(), f);
    EXPECT_EQ(p.r().geometry.bath.faces(t.face_crest[0]).npts, 1);
    EXPECT_EQ(p.r().geometry.bath.faceminelev(t.face_crest[0]), 3.3999999521443642e38);
}

}  // namespace
}  // namespace wep
