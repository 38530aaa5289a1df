// End-to-end runs of a weir inside one 2D area that switches between its own equation and the
// area's faces by its submergence: "Basin" (q2d_basins.h: 2000 x 500 ft, flat ground at 0 ft,
// 4 ft of water) split along x = 1000 ft by a crest of 500 ft at 5 ft, 200 cfs flowing in
// along its west side for three hours: with no flow over the crest the submergence is
// undefined (the faces take over), the west half rises over the crest while the east half
// stands below it (free flow: back to the equation), and the weir drowns as the east half
// rises to the west's level (the faces again). Built by the plan builder, run through the program's run sequence.
// A third run rains on the basin while the weir passes water from the west half to the east.
// Truth: the switching rule (to the faces at or above the upper switching submergence, back to
// the equation at or below the lower one, no change between), the mode-change lines' layout,
// the state of the crest faces in each mode (closed in the equation's mode; in the faces' mode
// tables built from the crest, bottom at the crest), and the water of the two halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_lateral_inside.h"
#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "q2d_basins.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;

namespace {

struct mode_line {
    std::string date, time, mode;
    double sub = 0.0;
};

// The lines after each "FONT= GREEN" in the run's messages, up to its "FONT= BLACK".
std::vector<mode_line> mode_lines(const std::string& text) {
    std::vector<mode_line> out;
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
        if (lines[k] != "FONT= GREEN") continue;
        const std::string& l = lines[k + 1];
        EXPECT_EQ(lines[k + 2], "FONT= BLACK");
        mode_line m;
        const std::size_t at = l.find_first_not_of(' ');
        if (at == std::string::npos || l.size() < at + 35) continue;
        m.date = l.substr(at, 9);
        m.time = l.substr(at + 10, 8);
        m.mode = l.substr(at + 20, 2);
        m.sub = std::stod(l.substr(at + 24, 12));
        out.push_back(m);
    }
    return out;
}

// After each step: the weir's mode, the bottom of its first crest face, and the water of the
// east half (a cell holds its depth times 1e4 ft2).
struct step {
    double t = 0.0;
    bool is_2d = false;
    double face_bottom = 0.0;
    double east = 0.0, basin = 0.0;
    float coef = 0.0f;
};

std::vector<step> run_switching(const json& flags, RunResult& r, TempDir& dir) {
    json d = inside_plan(4.0, 5.0, "01JAN2000,0300");
    d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 200}, {48, 200}}}}});
    d["custom_flags"] = flags;
    std::vector<step> steps;
    Areas2D areas;
    r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        if (!run || run->links.internals.size() != 1) return;
        const q2d_internal_link& l = run->links.internals[0];
        const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
        step s;
        s.t = mod_time::d_time_step_end;
        s.is_2d = mod_lw_un::rec_a[static_cast<std::size_t>(l.nlw - 1)].is_2d_domain;
        s.face_bottom = l.hyd.face_crest.empty() ? 0.0 : reg.geometry.bath.faceminelev(l.hyd.face_crest[0]);
        s.east = east_half_volume(reg);
        s.basin = volume(*run, 1);
        s.coef = mod_qvx_best::l_weir_qvx_a(l.nlw).conn2d_coef;
        steps.push_back(s);
    }, &areas);
    return steps;
}

}  // namespace

// "WEIR_SIMPLE" 0.7 0.9: every mode change sends its line (the step's date and time, the new
// mode, the submergence with 3 decimals), a change to the faces at a submergence of at least
// 0.9 (0 for an undefined one), back to the equation at no more than 0.7; the crest faces are
// closed (bottom 3.4e38) while the equation carries the weir and carry the crest (bottom at
// the 5 ft crest) while the faces do; the structure's own coefficient stays 2.6 (the keyword
// alone gives no coefficient table); the basin keeps its water and its inflow.
// Norms: the face bottoms exact; |ΔV_basin - 200 t| < 1e-4 of 200 t.
TEST(ValidationQ2dInsideWeir, WeirSwitchesToTheFacesWhenItDrowns) {
    TempDir dir;
    RunResult r;
    const std::vector<step> steps =
        run_switching(json::array({json{{"keyword", "WEIR_SIMPLE"}, {"values", {0.7, 0.9}}}}), r, dir);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);
    const std::vector<mode_line> lines = mode_lines(r.text);
    int changes = 0;
    bool mode = false;
    std::size_t next_line = 0;
    double worst_face = 0.0;
    for (const step& s : steps) {
        const double closed = static_cast<double>(3.4e38f);
        worst_face = std::max(worst_face, std::fabs(s.face_bottom - (s.is_2d ? 5.0 : closed)) / (s.is_2d ? 1.0 : closed));
        EXPECT_EQ(s.coef, 2.6f) << "at " << s.t << " h";
        if (s.is_2d == mode) continue;
        ++changes;
        mode = s.is_2d;
        ASSERT_LT(next_line, lines.size()) << "a change without its line at " << s.t << " h";
        const mode_line& m = lines[next_line++];
        EXPECT_EQ(m.mode, mode ? "2D" : "1D");
        EXPECT_EQ(m.date, "01JAN2000");
        // the line names the step's end, hh:mm:ss
        const int secs = static_cast<int>(std::lround(s.t * 3600.0));
        char hms[16];
        std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
        EXPECT_EQ(m.time, hms);
        if (mode) {
            EXPECT_TRUE(m.sub >= 0.9 || m.sub == 0.0) << m.sub;
        }
        else EXPECT_LE(m.sub, 0.7) << m.sub;
    }
    std::printf("switching weir: %d mode changes, %zu mode lines\n", changes, lines.size());
    EXPECT_GE(changes, 3) << "to the faces, back to the equation, and to the faces as it drowns";
    EXPECT_EQ(next_line, lines.size()) << "one line per change";
    EXPECT_LT(worst_face, 1e-12) << "crest faces against the mode";
    const double t = steps.back().t * 3600.0;
    EXPECT_LT(std::fabs(steps.back().basin - steps.front().basin - 200.0 * (t - steps.front().t * 3600.0)), 1e-4 * 200.0 * t);
}

// "Q2D_WEIR_CALIBR" (with "WEIR_SIMPLE" to switch): the weir goes to the faces at its first
// evaluation, with one mode-change line, and never returns to its equation.
TEST(ValidationQ2dInsideWeir, CalibrationKeepsTheFacesFromTheStart) {
    TempDir dir;
    RunResult r;
    const std::vector<step> steps = run_switching(
        json::array({json{{"keyword", "WEIR_SIMPLE"}, {"values", {0.7, 0.9}}}, "Q2D_WEIR_CALIBR"}), r, dir);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);
    for (const step& s : steps) {
        EXPECT_TRUE(s.is_2d) << "at " << s.t << " h";
        EXPECT_EQ(s.face_bottom, 5.0);
    }
    const std::vector<mode_line> lines = mode_lines(r.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mode, "2D");
}

// Rain on "Basin" (0.5 in per hour) while 200 cfs flow in along its west side and the weir
// inside it passes water from the west half to the east half: the area's outer iterations
// recompute the weir and put its flow in anew, and the rain and the inflow stay as the step
// gave them. Truth: the basin's water grows by the inflow and the rain over its 1e6 ft2,
// ΔV = (200 + 1e6 * 0.5 / 12 / 3600) t; the weir passes water (the east half gains more
// than the rain on its 5e5 ft2).
// The area's iterations go on while the weir's flow still changes: a step whose last
// recomputation found it changing ends only after the area's 20 call-backs ("2D Maximum
// Iterations"), or when its last iteration needed no solve; each step counts its call-backs
// from the first.
// Norm: |ΔV - that| < 1e-4 of it.
TEST(ValidationQ2dInsideWeir, RainAndInflowStayWhileTheIterationsRecomputeTheWeir) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = inside_plan(4.0, 3.5, "01JAN2000,0100");
    json& area = d["storage_areas"][0]["area_2d"];
    area["boundary_lines"] = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 200}, {48, 200}}}}});
    area["precipitation"] = json::array({json::array({0, 0.5}), json::array({1, 0.5}), json::array({2, 0.5})});
    double t0 = -1.0, t1 = 0.0, v0 = 0.0, v1 = 0.0, east0 = 0.0, east1 = 0.0;
    int steps = 0, iterated = 0, ended_changing = 0, max_calls = 0, min_calls = 1 << 30;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        if (!run || run->links.internals.size() != 1) return;
        const double t = mod_time::d_time_step_end * 3600.0;
        const double v = volume(*run, 1), east = east_half_volume(run->multi.regions(1));
        if (t0 < 0.0) t0 = t, v0 = v, east0 = east;
        t1 = t, v1 = v, east1 = east;
        const int32_t calls = q2d_compute1d_calls(1);
        ++steps;
        max_calls = std::max(max_calls, calls);
        min_calls = std::min(min_calls, calls);
        if (calls > 2) ++iterated;
        // (a step whose last iteration needed no solve ends there: nothing moves any more)
        const solverconvergence::SolverConvergence& cv = run->multi.regions(1).convergence;
        if (run->links.internals[0].hyd.is_changing && calls < 20 && cv.num_inner_iter != 0) ++ended_changing;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(t1 - t0, 3000.0);
    const double rate = 200.0 + 1.0e6 * 0.5 / 12.0 / 3600.0;
    const double expect = rate * (t1 - t0);
    std::printf("basin gain %.1f ft3, inflow and rain %.1f ft3, east half gain %.1f ft3\n", v1 - v0, expect, east1 - east0);
    EXPECT_LT(std::fabs(v1 - v0 - expect), 1e-4 * expect);
    const double east_rain = 5.0e5 * 0.5 / 12.0 / 3600.0 * (t1 - t0);
    EXPECT_GT(east1 - east0 - east_rain, 0.1 * (t1 - t0) * 200.0) << "the weir passes water to the east half";
    std::printf("%d steps, %d with more than two call-backs, %d ended with the flow changing\n", steps, iterated,
                ended_changing);
    EXPECT_EQ(ended_changing, 0);
    // each step counts its own call-backs: one per outer iteration, at most one more than
    // the 20 solves a step may make
    EXPECT_GE(min_calls, 1);
    EXPECT_LE(max_calls, 21);
}

// Long steps: "Basin" at 5 ft with its crest at or below the water, 200 cfs flowing in along
// its west side for three hours, at steps of 10 to 30 minutes (the crest's flow over one step
// would move several times the water its headwater cells hold). The area's iterations must
// keep the weir from overshooting: the run finishes, the basin gains exactly its inflow, and
// the weir never passes more than the inflow that feeds its headwater half (the two halves
// rise together, so it passes about half of it). Truth: ΔV_basin = 200 t; |Q_weir| <= 200.
// Norms: |ΔV - 200 t| < 1e-3 of 200 t; the run's own volume accounting within 0.1 %;
// max |Q_weir| <= 1.05 x 200 cfs.
TEST(ValidationQ2dInsideWeir, LongStepsKeepTheWeirWithinItsInflowAndTheBasinsWater) {
    struct long_step {
        const char* interval;
        double crest;
    };
    for (const long_step& c : {long_step{"10MIN", 5.0}, long_step{"15MIN", 5.0}, long_step{"15MIN", 4.0},
                               long_step{"30MIN", 5.5}}) {
        SCOPED_TRACE(std::string(c.interval) + " steps, crest " + std::to_string(c.crest));
        Areas2D areas;
        json d = inside_plan(5.0, c.crest, "01JAN2000,0300");
        d["simulation"]["interval"] = c.interval;
        d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array({json{
            {"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 200}, {48, 200}}}}});
        double t0 = -1.0, t1 = 0.0, v0 = 0.0, v1 = 0.0, worst_q = 0.0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            q2d_run* run = areas.get();
            if (!run || run->links.internals.size() != 1) return;
            const double t = mod_time::d_time_step_end * 3600.0, v = volume(*run, 1);
            if (t0 < 0.0) t0 = t, v0 = v;
            t1 = t, v1 = v;
            worst_q = std::max(worst_q, std::fabs(static_cast<double>(
                                            mod_qvx_best::l_weir_qvx_a(run->links.internals[0].nlw).flow_total)));
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_GT(t1 - t0, 7000.0);
        const double expect = 200.0 * (t1 - t0);
        EXPECT_LT(std::fabs(v1 - v0 - expect), 1e-3 * expect) << "basin gain " << v1 - v0;
        EXPECT_LT(std::fabs(mod_un_data::vol_acc_err_per_d), 0.1) << "the run's own volume accounting (percent)";
        EXPECT_LE(worst_q, 1.05 * 200.0) << "the weir's largest flow (cfs)";
        EXPECT_GT(worst_q, 20.0) << "the weir passes water to the east half";
    }
}
