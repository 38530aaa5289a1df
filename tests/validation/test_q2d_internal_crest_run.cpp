// Whole-program runs of structures between 2D cells whose crest lies below the cells it
// connects (flat ground at 0 ft, so every cell bottom is 0): the basins "West" and "East"
// joined by "Link" (side lines one face long, crest stations 100 to 120), and "Basin" split
// by a crest along x = 1000 ft (q2d_basins.h). Truth by hand: a crest point more than
// 0.005 ft below a cell bottom is reported with its station and elevation, the cell and the
// face points (counted from 0), and the run stops after the set-up with the failure ending
// and exit status 1; a point 0.005 ft below is not reported and the run goes on.
//
// Face points of the builder's lattice (numbered as first used, cell rows from the south):
// in West (10 x 5 cells) (1000, 200) is point 32 and (1000, 300) point 43; in East (1100,
// 200) is 23 and (1100, 300) 34; in Basin (20 x 5 cells) the crest face at x = 1000, y 0 to
// 100, runs from point 20 to point 21. Cells: West 29 and East 20 behind the side lines;
// Basin 9 (west) and 10 (east) on the first crest face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q2d_basins.h"
#include "validation/child_run.h"

using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

const std::vector<std::string> failure_end{"FONT= RED LARGE", "Unsteady flow encountered an error."};

// The connection between the two basins with its crest at elevation el, stations 100 to 120.
json between_plan(double el) {
    json d = plan(10.0, 6.0, el, false, "01JAN2000,0005");
    d["structures"][0]["weir"]["crest"] = {{100, el}, {120, el}};
    // The side lines run counter-clockwise along each area's perimeter: one face each.
    d["structures"][0]["headwater_2d"] = {{"from", {1000, 200}}, {"to", {1000, 300}}};
    d["structures"][0]["tailwater_2d"] = {{"from", {1100, 300}}, {"to", {1100, 200}}};
    return d;
}

// How often `what` appears in the report, before the failure ending (which opens by sending
// the message buffer's first line, here the last data line, once more).
std::size_t count(const std::string& text, const std::string& what) {
    const std::size_t ending = text.find(failure_end.front());
    const std::size_t end = ending == std::string::npos || ending < 2 ? text.size() : text.rfind('\n', ending - 2);
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at < end; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Between two areas: each side's cell against both crest points; the tailwater block repeats
// its colour line before its sub-heading, the banner and heading come once.
TEST(ValidationQ2dInternalCrest, CrestBelowTheCellsOfTwoAreasStopsTheRun) {
    TempDir dir;
    const ChildRun r = run_child(dir, between_plan(-1.0));
    EXPECT_EQ(r.status, 1) << r.text;
    const std::string head = "Riv Sta\tWeir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points";
    std::vector<std::string> lines{"FONT= RED BOLD LARGE", "ERROR with Connection(s)", "FONT= BLACK BOLD LARGE",
                                   "The SA 2D Connection at  Link", "FONT= RED",
                                   "has a weir elevation lower than the cells they are connected to",
                                   "for 2D Area West", "This is not allowed in JOV-WEP:", "FONT= BOLD", head,
                                   "FONT= BLACK",
                                   "\t   100.00\t   -1.000\t      29\t    0.000\t      32        43",
                                   "FONT= RED", "FONT= BLACK",
                                   "\t   120.00\t   -1.000\t      29\t    0.000\t      32        43",
                                   "FONT= RED", "FONT= RED",
                                   "has a weir elevation lower than the cells they are connected to",
                                   "for 2D Area East", "This is not allowed in JOV-WEP:", head,
                                   "\t   100.00\t   -1.000\t      20\t    0.000\t      34        23",
                                   "\t   120.00\t   -1.000\t      20\t    0.000\t      34        23"};
    lines.insert(lines.end(), failure_end.begin(), failure_end.end());
    expect_lines(r.text, lines);
    EXPECT_EQ(count(r.text, "ERROR with Connection(s)"), 1u);
    EXPECT_EQ(count(r.text, "The SA 2D Connection at  Link"), 1u);
    EXPECT_EQ(count(r.text, "   -1.000\t"), 4u);
}

// The tolerance: a crest 0.005 ft below the cells passes, one 0.006 ft below is reported.
TEST(ValidationQ2dInternalCrest, CrestToleranceIsFiveThousandthsOfAFoot) {
    struct Case {
        double el;
        bool reported;
    } cases[] = {{-0.005, false}, {-0.006, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.el);
        TempDir dir;
        const ChildRun r = run_child(dir, between_plan(c.el));
        EXPECT_EQ(r.status, c.reported ? 1 : 0) << r.text;
        EXPECT_EQ(r.text.find("has a weir elevation lower") != std::string::npos, c.reported) << r.text;
        if (c.reported) expect_lines(r.text, {"\t   100.00\t   -0.006\t      29\t    0.000\t      32        43"});
    }
}

// Inside one area: both cells of a crest face are too high, cell 1 (headwater) first and cell
// 2 at once after it; the crest's two points (stations 0 and 500) both fall to the first
// crest face (a point beyond a segment's end before the next crest point counts with it).
TEST(ValidationQ2dInternalCrest, CrestBelowBothCellsOfAFaceInsideOneArea) {
    TempDir dir;
    const ChildRun r = run_child(dir, inside_plan(5.0, -0.5, "01JAN2000,0005"));
    EXPECT_EQ(r.status, 1) << r.text;
    std::vector<std::string> lines{"ERROR with Connection(s)", "The SA 2D Connection at  Link", "FONT= RED",
                                   "has a weir elevation lower than the cells they are connected to",
                                   "for 2D Area Basin", "This is not allowed in JOV-WEP:", "FONT= BOLD",
                                   "Weir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points", "FONT= BLACK",
                                   "     0.00\t   -0.500\t       9\t    0.000\t      20        21\n"
                                   "     0.00\t   -0.500\t      10\t    0.000\t      20        21",
                                   "FONT= BLACK",
                                   "   500.00\t   -0.500\t       9\t    0.000\t      20        21\n"
                                   "   500.00\t   -0.500\t      10\t    0.000\t      20        21"};
    lines.insert(lines.end(), failure_end.begin(), failure_end.end());
    expect_lines(r.text, lines);
    EXPECT_EQ(r.text.find("Riv Sta"), std::string::npos);
    EXPECT_EQ(count(r.text, "   -0.500\t"), 4u);
}
