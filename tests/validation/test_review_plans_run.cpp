// End-to-end runs of valid plans that a review found answered wrongly or refused.
//
// 1. An upstream flow hydrograph that ends before the window (the plan builder refuses such a
//    series, so the description's series is cut short after it was read): 1000 cfs falling to
//    600 cfs over its 4 hours, a 12-hour window; along its last interval it reaches 0 cfs at
//    10 h and -200 cfs at 12 h. A reach of 11 rectangles 50 ft wide 500 ft apart (n 0.035,
//    slope 0.001) with a normal-depth end and a 100 cfs lateral inflow at its head that keeps
//    it wet. Truth: the series, held at zero from 10 h on.
//    Norms: the upstream end's flow at every step end within 0.5 cfs of max(0, the series'
//    line) (0 from 10 h on); the upstream inflow the volume accounting books within 0.1 % of
//    the integral of that flow over the steps (with the rows' time weighting); the run's volume accounting error
//    below 0.05 % (the review measured 13.5 % on its plan when the inflow went below zero).
// 2. A storage area at the upstream end of a reach that is also the headwater of a connection
//    into the same reach (crest 96 ft, 2 ft above the area's lowest elevation): the area's row
//    is added to the reach's upstream row, so that row takes every element the area's row
//    holds. The run finishes (it stopped on "The matrix profile of the binary table file holds
//    no element at row 1, column 6"); with iteration tolerances of 1e-5 ft its volume
//    accounting error is below 0.05 % (0.006 % measured; 0.008 % since the water the weir
//    draws back out of the reach passes over the bed of the section, 99.5 ft, not the crest).
// 2b. The same area with a second weir, 80 ft out of the model with its crest at 95 to 99 ft,
//    below or at the reach head's bed (100 ft), starting at 101 or 105 ft: the spill drains
//    the area below the head's bed while the reach's water runs back out over its head. The
//    head's row tied its stage to the area's, which the head cannot follow below its bed, and
//    the steps ended unsettled; the head now passes critical depth as over a free overfall.
//    Norm: the run's volume accounting error below 0.05 % on each (measured before -> after,
//    spill/outlet crests and start: 95/101 from 101 ft 135.6 % -> 0.0086 %; 95/101 from 105 ft
//    9.68 % -> 0.0011 %; 97/101 from 101 ft 48.2 % -> 0.012 %; 99/99 from 101 ft 0.0009 % ->
//    0.0004 %).
// 3. Two weir connections from "West" to "East", two closed 2D areas of 1000 x 500 ft in 100 ft
//    cells on flat ground at 0 ft, West holding 3 ft and East 0.5 ft of water, their crests at
//    the ground: A along West's east side from y = 0 to 200, B from 200 to 500 (the lines meet
//    at a face point; the cells behind one are beside the other), or B from 300 to 500 (apart).
//    No boundary: the water of the two areas stays what it was. Norm: the run's volume
//    accounting error below 1e-4 % either way (1e-13 % measured; 9,800 % when each connection
//    counted the cells behind the other as water within its reach).
// 4. Two or three connections drawing on one small storage area, at least one into a reach:
//    "Pond" (lowest elevation 98 ft, 0.6 to 3 acre-ft at 102 ft), weirs 20 to 400 ft long with
//    crests 1 ft above its lowest elevation into "Creek"/"Main" (6 rectangles 40 ft wide
//    1000 ft apart, slope 0.0005, 300 cfs with a 900 cfs peak at 1 h) or out of the model, some
//    of them a 10 x 4 ft gate at 99 ft under a crest at 105 ft; iteration tolerances 1e-5 ft.
//    Norm: the run's volume accounting error below 0.05 % on each (measured before -> after the
//    area's draw was bounded by the water above the level it drains to, with the bound's
//    derivatives kept: two weirs into the reach 2.80 % -> 0.023 %; one weir into the reach and
//    one out 1.22 % -> 0.0001 %; two into the reach and one out 3.95 % -> 0.005 %; a weir into
//    the reach, gates out and into the reach 6.48 % -> 0.00001 %; two weirs into the reach and
//    a gate out 511 %, or unstable, -> 0.041 %; with the water drawn back out of the reach over
//    the beds of its sections above the crest, 0.019, 0.0002, 0.005, 0.0015 and 0.041 %). A weir into the reach's head section, whose
//    bed (100 ft) stands above its crest, beside a weir into the reach's fifth section and one
//    out of the model, from 103.84 ft in a 1 acre-ft pond: the reach's water flowed back into
//    the pond over the crest below its bed while the head section ran dry; drawn over that bed
//    it passes 0.0087 % (0.63 % before). A 10 x 4 ft gate at 99 ft into that head section
//    beside a weir into the fifth: the water the gate drew back out of the head section passed
//    under its sill below the section's bed, 0.35 %; drawn over that bed, 0.00002 %.
// 5. A split whose outgoing reaches both start lower than the end of the reach above (Main/Upper
//    ending at 100 ft, Main/Left and Side/Right; the mutation seed split_low_branch with the
//    reaches moved and the flows scaled): the lower of the two takes the pool below the drop,
//    the other's head stands on a sill above that pool. Tied to Upper's stage, Left stood a
//    drop deep and drew more than Upper brought; Right's head then ran back into the junction
//    and Upper flowed uphill. Truth: mass balance (the run's accounting and the water the
//    reaches hold by their own tables), and the flows a network of reaches that only drain
//    can have. Norms: the run finishes, its volume accounting error and the balance of the
//    reaches' tables below 0.1 %; no stage above a section's walls (14 ft) at any step end,
//    and no flow below -1 cfs from 0.25 h on (the initial profile leaves Left's head a foot
//    above the pool it shares at the junction, and its water runs back into the pool over
//    the first minutes: -53 cfs at 2 minutes, -6 cfs at 4). Measured before -> after (Left, Right first beds; base and peak
//    flow): 97, 95 ft, 160/1,000 cfs: 317.8 % -> 0.011 %; 96, 94 ft, 160/800: 480.8 % ->
//    0.0097 %; 97, 95 ft, 160/320: 549.5 % -> 0.012 %. A reach on a sill that conveys less
//    than Upper brings takes its water from Upper as before (97, 99 ft, 80/160: 0.0004 %), and
//    the seed's one low branch (100, 94 ft) is unchanged. At low flows the reach on the sill is
//    shut with its head gone dry: held at its floor in place of the first segment's momentum
//    row it drains as a dry front (left to that row, the section below passed about half the
//    reach's first flow for hours, every step at the iteration limit), and it stays shut until
//    the pool rises over its bed (opened from dry once Upper's flow outgrew its conveyance, its
//    head was tied to Upper's stage a drop above it within a step). Measured before -> after:
//    98.5, 97.5 ft, 20/80 cfs: 9.47 % (198 of 360 steps at the limit) -> 0.084 %; 97.5, 99 ft,
//    20/40: 10.7 % -> 0.00002 %; 99, 95 ft, 40/240: 7.92 %, Upper at -360 cfs -> 0.063 %. A
//    reach counts as below the drop only where the pool stands over its bed by more than the
//    depth a dry head keeps: falling to within it, the reach was tied to a pool under the floor
//    its head is held at, every iteration drew the head under that floor and the step's end
//    lifted it back (97.5, 95.5 ft, 40/160: 2.89 %, exit 4 -> 0.0002 %).
// 6. A tiny creek: the golden small plan (three rectangles 20 ft wide, 1,000 ft apart, slope
//    0.001, n 0.035, a normal-depth end; 100 cfs rising to 200 and back by 4 h) with its flows
//    x 0.01 and x 0.001, at the default water-surface tolerance of 0.02 ft. The sections' table
//    depths at 1 and 0.1 cfs are of the order of the tolerance, under the floor a step's end
//    leaves a dry section at (1.1 tolerances above the invert); lifted to it every step, the head
//    made water no boundary brought and the creek passed 1.4 cfs for hours while 1.0 entered
//    (12.6 %, and 846 % at x 0.001). Truth: mass balance (the run's accounting and the water
//    the reach holds by its own tables) and the steady inflow leaving the creek once the rise
//    has passed. Norms: exit 0; x 0.01: volume accounting error and table balance below 0.1 %,
//    the last section's flow over the last hour within 2 % of the 1 cfs entering; x 0.001:
//    accounting below 1 %, table balance below 1.5 %, flow within 5 % (0.77 % and 1.14 %
//    measured: the creek drains its starting water at depths a tenth of the tolerance, where
//    the convergence test passes changes of the depth's own size). A section the rows settle
//    under the floor carrying the creek's water downstream keeps its stage; one whose flow
//    runs back up the reach, or is none, is still lifted (a natural river's tributary draining
//    from its starting profile, kept at such depths, ended a tenth of its steps at the
//    iteration limit).
// 7. A reach whose inflow stops: the mutation seed inflow_stops (13 trapezoids 50 ft wide, a
//    mild stretch from 181 ft, a steep one at 0.03, a mild one to a normal-depth end; 500 cfs
//    stopping at 1 h within a minute, 1-minute steps), and the same with the 500 cfs back from
//    2 h to 2.1 h (to the end at 4 h). The head runs dry with nothing entering it; held to its momentum row, it was
//    drawn under the step end's floor every step while its segment drained and lifted back:
//    about 3 cfs kept running out of the second section for hours below the dry head, 0.375 %
//    of the water made, 31 of 150 steps at the iteration limit at the head. Truth: mass
//    balance (the run's accounting and the water the reach holds by its own tables); a reach
//    with no inflow drains, so the second section's flow falls off; with the inflow back, the
//    reach carries it again. Norms: exit 0; volume accounting error and table balance below
//    0.1 %; with the inflow stopped, the second section's flow below 1 cfs from 2 h on (0.6 cfs
//    at 2 h measured, falling to 0.1 cfs by 2.5 h; about 3 cfs before); with the inflow back,
//    the last section's flow over the last hour within 1 % of the 500 cfs entering.
//    Measured before -> after: stopped 0.375 % -> 0.0006 %; back at 2 h 0.098 % -> 0.045 % (it
//    made 0.10 acre-ft by 2 h, none now; held to its momentum row on the first step with water,
//    the head stood a foot under the section below it at the iteration limit). Not held to a
//    norm: the returning front stalls for six steps at the dry top of the steep stretch and
//    then passes 1,019 cfs at once (496 cfs at most before, over the film the floor made).
//    The same with the steep stretch moved up to start at the second section: the sections
//    of the steep stretch, dry under the dry head, passed about 1 cfs each for the whole last
//    hour (the film the floor keeps on them, lifted back at every step's end): exit 4, 0.22 %,
//    9 steps at the iteration limit and one unstable; held at the floor with the head, down
//    to the first section wet at the step's start, they pass none: 0.070 %, one step at the
//    limit. Norms: the flows of the four sections below the head under 1 cfs from 2 h on; the
//    table balance under 0.2 % there (0.10 % measured: the steep sections, drained under the
//    floor's depth as they join the held run, are lifted to it once, 0.04 acre-ft).
// 8. A steady flow down a fall into a backed-up section: the mutation seed inflow_stops with
//    its inflow held (50 cfs and 20 cfs, 2-minute steps, an hour) over trapezoids of alternating
//    widths (9-78 ft, n 0.026-0.069) that fall 10-26 ft a segment to a normal-depth end on a
//    slope of 0.0013, whose stage stands feet under the bed of the section above. The
//    segments' momentum rows, averaging a nearly dry upper end's conveyance with the deep lower
//    end's, let the upper end sit at its floor passing the flow (Froude numbers of 20-50), and
//    the segment above it drained under its bed at every iteration to the iteration limit:
//    exit 4, 4.8 % and 49 % of the water made. Truth: a steady inflow, so every section passes
//    it once the starting profile has settled; mass balance (the run's accounting and the
//    water the reach holds by its own tables). Norms: exit 0; volume accounting error below
//    0.01 % (0.0002 % and 0.0004 % measured); table balance below 0.1 %; every section's flow
//    over the last quarter hour within 5 % of the inflow (2.2 % measured: the head's row settles
//    at half an hour and sends an 8 % swell down the fall). The same film at the foot of a
//    steep stretch three and five sections above the end (500 and 300 cfs, two reaches of the
//    inflow-stop family with their inflows held): the upper section at its floor over a pool,
//    exit 4 with 10.1 % and 14.0 % of the water made, 12 of 30 steps at the iteration limit;
//    the same norms.
// 9. A split whose outgoing reaches both start below the incoming reach's end (natural
//    sections, 80 cfs, 1-minute steps, 4 hours): Left's bed 0.5 ft and Right's 3 ft under it.
//    The starting profile stands Left's head at the incoming end's level, above that end's bed
//    and under its critical stage, and Right's head, the pool, under that bed. Tied to the pool
//    2.3 ft under it, Left's head fell the whole drop within the first step and ran back into
//    the junction at -73 cfs; the step ended at the iteration limit: exit 4, 1.47 % of the water
//    lost. Truth: the water Left's head stands in is the incoming reach's, and no outgoing reach
//    returns water uphill into a split fed at 80 cfs; mass balance. Norms: exit 0; volume
//    accounting error below 0.1 % (0.057 % measured); no outgoing head's flow below -1 cfs at
//    any step's end (17 cfs least measured).
// 10. An inflow that stops within one step over a wet head: three reaches of the inflow-stop
//    family (8-12 trapezoids 9-78 ft wide on mild beds, normal-depth ends; 50, 100 and 1,200
//    cfs falling to nothing over a minute or half an hour, 1-, 2- and 5-minute steps, to 4 h).
//    The head stood wet at the step's start and drained within the step; held to the first
//    segment's momentum row, the solve asked it to stand a foot under its bed at every
//    iteration, the floor lifted it back, and one or two steps ended at the iteration limit
//    with their continuity unmet: 0.53-0.58 % of the water made. Truth: mass balance (the run's
//    accounting and the water the reach holds by its own tables). Norms: exit 0; volume
//    accounting error below 0.01 % (0.00001-0.00004 % measured); table balance below 0.1 %.
// 11. A step at the iteration limit in a reach that keeps the owed water's books: two reaches
//    of the inflow-stop family (10 and 11 trapezoids 16-67 ft wide, 5-minute steps; 500 cfs
//    stopping over 6 minutes at 0.5 h and back at 2.6 h, 100 cfs stopping over half an hour at
//    1.5 h). Their sloping banks' curvature made the reach keep the books; one and six steps
//    ended at the iteration limit with their continuity rows unmet, and those steps owed
//    nothing: 0.60 % and 0.26 % of the water lost. Truth: mass balance (the run's accounting).
//    Norms: exit 0; at least one step at the iteration limit (the case meets the rule);
//    volume accounting error below 0.01 % (0.0000005 % and 0.00014 % measured).
// 12. A reach whose inflow stops above the brink of a fall milder than critical there: two
//    reaches of the inflow-stop family (7 trapezoids 10-78 ft wide, n 0.03-0.07; 300 cfs
//    stopping over half an hour at 1 h at 1-minute steps, 500 cfs stopping within a minute at
//    0.5 h at 2-minute steps). The top of the fall stood at critical depth in the starting
//    profile over a bed a little milder than its critical slope, so no control held it; the
//    segment above, next to critical flow, kept none of its inertia, and its row let the
//    section run 0.3 ft deep at Froude 11 carrying 526 cfs, its energy 7.6 ft above the
//    section above's: exit 4, 2.5 % and 12.6 % of the water lost or made (with the sections
//    as the case gives them, rounded: exit 4 and 12.0 % in the first, an energy rise of 377 ft;
//    exit 0 in the second, but an energy rise of 2,742 ft at a step's end). Truth: the energy
//    of a flow cannot rise along it (E = z + V^2/2g, V from the trapezoid's own area, at every
//    step's end, wherever both ends carry water); mass balance. Norms: exit 0; volume
//    accounting error below 0.1 % (0.000001 % measured in both); no segment whose energy
//    rises by more than 0.5 ft from its upstream section to its downstream one. With them,
//    two reaches of the family whose starting transients ended at the iteration limit over
//    such a brink (500 cfs and 300 cfs at 1-minute steps; they converge at every step now):
//    exit 0 and the volume norm; their energy is held to no norm (a rise of 1.25 ft remains
//    at a step's end in the first, where no floor starts; 3.9 ft and 31 ft before).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace review_plans {

json falling_plan() {
    const Channel ch{50.0, 0.0, 0.035, manning_us, g_us};
    json reach{{"name", "Reach"},
               {"initial_flow", 1100.0},
               {"cross_sections", prismatic_sections(ch, 11, 500.0, 100.0, 0.001, 20.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 1000}, {12, 600}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    const std::string top = reach["cross_sections"][0]["station"].get<std::string>();
    return json{{"units", "us"},
                {"stem", "falling"},
                {"rivers", json::array({json{{"name", "Channel"}, {"reaches", {reach}}}})},
                {"lateral_inflows", json::array({json{{"river", "Channel"},
                                                      {"reach", "Reach"},
                                                      {"station", top},
                                                      {"series", {{0, 100}, {12, 100}}}}})},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", "5MIN"}}}};
}

// The series' line through (0, 1000) and (4, 600), not below zero.
double falling_flow(double t) { return std::max(0.0, 1000.0 - 100.0 * t); }

// The mutation seed inflow_stops (null when the fixture cannot be read).
json inflow_stops_seed() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/inflow_stops.json");
    return in.good() ? json::parse(in) : json();
}

// A trapezoid 14 ft high of one roughness across it, its lengths to the next section the same
// in the channel and both overbanks.
struct Trapezoid {
    const char* station;
    double width, side, invert, n, length;
};

json trapezoid_sections(const std::vector<Trapezoid>& xs) {
    json a = json::array();
    for (const Trapezoid& x : xs)
        a.push_back({{"station", x.station},
                     {"shape", {{"type", "trapezoid"}, {"bottom_width", x.width}, {"side_slope", x.side},
                                {"height", 14}, {"invert", x.invert}}},
                     {"n", {x.n, x.n, x.n}},
                     {"lengths", {x.length, x.length, x.length}}});
    return a;
}

// The mutation seed inflow_stops over the trapezoids xs: q cfs at the start, the upstream
// series, a normal-depth end on end_slope, steps of the interval to the end time.
json inflow_stop_plan(const json& seed, const std::vector<Trapezoid>& xs, double q, const json& series,
                      double end_slope, const char* interval, const char* end) {
    json d = seed;
    json& reach = d["rivers"][0]["reaches"][0];
    reach["cross_sections"] = trapezoid_sections(xs);
    reach["initial_flow"] = q;
    reach["upstream"]["series"] = series;
    reach["downstream"] = {{"type", "normal_depth"}, {"slope", end_slope}};
    d["simulation"]["end"] = end;
    d["simulation"]["interval"] = interval;
    return d;
}

}  // namespace review_plans

TEST(ReviewPlans, AnInflowExtrapolatedPastItsLastPointStopsAtZero) {
    namespace pb = ::wep::planbuilder;
    using namespace review_plans;
    pb::Description d = pb::parse_description(falling_plan());
    d.reaches[0].upstream.series = {{0, 1000}, {4, 600}};
    TempDir dir;
    const pb::PlanFileNames files = pb::build_plan(d, dir.path().string());
    double worst = 0.0, v_trap = 0.0, q_prev = 1000.0, t_prev = 0.0;
    int steps = 0;
    run_ops ops;
    ops.update_unknowns = [original = ops.update_unknowns, &worst, &v_trap, &q_prev, &t_prev, &steps](
                              network_work& net, const q1d_step_state& fv, const step_clock& clock) {
        original(net, fv, clock);
        const double t = clock.d_t_end;
        if (t <= 0.0) return;
        const double q = mod_ccomp::q(mod_cbnd::nodeu(1));
        worst = std::max(worst, std::fabs(q - falling_flow(t)));
        // the rows' time weighting of the step's flows
        v_trap += (q_prev + c_job_cont.theta * (q - q_prev)) * (t - t_prev) * 3600.0;
        q_prev = q;
        t_prev = t;
        ++steps;
    };
    const RunResult r = run_built_plan(dir, files, false, ops);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps, 100);
    EXPECT_LT(worst, 0.5);
    EXPECT_NEAR(cvol_act.tqus * sqft_per_acre, v_trap, 1e-3 * v_trap);
    EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")), 0.05);
}

namespace review_plans {

// "Pond" at the head of "Creek"/"Main" (6 rectangles 40 ft wide 1000 ft apart from 100 ft at
// slope 0.0005, 300 cfs), starting at `initial`, fed 300 cfs with a 900 cfs peak at 1 h, the
// headwater of a 60 ft weir connection into the reach's second section with its crest at
// `outlet` and, with a spill crest, of an 80 ft weir out of the model at `spill`.
json pond_head_plan(double outlet, double initial, double spill = 0.0) {
    const Channel ch{40.0, 0.0, 0.035, manning_us, g_us};
    json reach{{"name", "Main"},
               {"initial_flow", 300.0},
               {"cross_sections", prismatic_sections(ch, 6, 1000.0, 100.0, 0.0005, 12.0)},
               {"upstream", {{"type", "storage_area"}, {"name", "Pond"}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.0005}}}};
    const std::string at = reach["cross_sections"][1]["station"].get<std::string>();
    json structures = json::array({json{{"type", "connection"},
                                        {"name", "Pond outlet"},
                                        {"from", "Pond"},
                                        {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", at}}},
                                        {"weir", {{"coefficient", 2.6}, {"crest", {{0, outlet}, {60, outlet}}}}}}});
    if (spill > 0.0)
        structures.push_back(json{{"type", "connection"},
                                  {"name", "Pond spill"},
                                  {"from", "Pond"},
                                  {"weir", {{"coefficient", 2.6}, {"crest", {{0, spill}, {80, spill}}}}}});
    return json{{"stem", "pondhead"},
                {"storage_areas", json::array({json{{"name", "Pond"},
                                                    {"curve", {{94, 0}, {102, 300}, {106, 1200}, {110, 3000}}},
                                                    {"initial_elevation", initial}}})},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"lateral_inflows",
                 json::array({json{{"storage_area", "Pond"}, {"series", {{0, 300}, {1, 900}, {2, 300}, {3, 300}}}}})},
                {"structures", structures},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "2MIN"},
                  {"tolerance_storage", 0.00001}, {"tolerance_wsel", 0.00001}, {"max_iterations", 30}}}};
}

}  // namespace review_plans

TEST(ReviewPlans, AStorageAreaAtAReachHeadThatAlsoDrainsIntoTheReach) {
    TempDir dir;
    const RunResult r = run_plan_in(dir, review_plans::pond_head_plan(96.0, 105.0));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_EQ(r.text.find("matrix profile"), std::string::npos) << tail_of(r.text);
    EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")), 0.05);
}

TEST(ReviewPlans, APondHeadingAReachDrainedBelowTheHeadBySpillOutOfTheModel) {
    struct Case {
        double spill, outlet, initial;
    } cases[] = {{95.0, 101.0, 101.0}, {95.0, 101.0, 105.0}, {97.0, 101.0, 101.0}, {99.0, 99.0, 101.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE("spill " + std::to_string(k.spill) + ", outlet " + std::to_string(k.outlet) + ", from " +
                     std::to_string(k.initial));
        TempDir dir;
        const RunResult r = run_plan_in(dir, review_plans::pond_head_plan(k.outlet, k.initial, k.spill));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.05);
    }
}

// The fed pond heading the rectangular reach keeps its books at the tolerances the plan builder
// accepts: its default ones (0.02 ft of water surface, 0.05 ft of storage), where most steps
// stop after one solve, and 0.01 ft; and with the pond starting 4 ft under the head's bed at
// 0.001 and 1e-5 ft, where half the steps end at the iteration limit.
// Its pond curve and the reach's rectangles store linearly, so whatever the books lose is water
// the steps let through unstored.
TEST(ReviewPlans, AFedPondHeadingAReachKeepsItsBooksAtEveryToleranceTheBuilderAccepts) {
    struct Case {
        double outlet, initial, tolerance;  // tolerance 0: the builder's defaults
    } cases[] = {{96.0, 102.0, 0.0},  {99.0, 102.0, 0.0},  {96.0, 105.0, 0.0},  {99.0, 100.1, 0.0},
                 {100.5, 100.1, 0.0}, {96.0, 102.0, 0.01}, {99.0, 102.0, 0.01}, {99.0, 96.0, 0.001},
                 {96.0, 96.0, 0.00001}};
    for (const Case& k : cases) {
        SCOPED_TRACE("outlet " + std::to_string(k.outlet) + ", from " + std::to_string(k.initial) + ", tolerance " +
                     std::to_string(k.tolerance));
        json d = review_plans::pond_head_plan(k.outlet, k.initial);
        json& sim = d["simulation"];
        sim.erase("max_iterations");
        if (k.tolerance > 0.0) {
            sim["tolerance_wsel"] = k.tolerance;
            sim["tolerance_storage"] = k.tolerance;
        } else {
            sim.erase("tolerance_wsel");
            sim.erase("tolerance_storage");
        }
        TempDir dir;
        const RunResult r = run_plan_in(dir, d);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.05);
    }
}

TEST(ReviewPlans, TwoConnectionsBetweenTwoAreasWhoseLinesMeetAtAFacePoint) {
    auto area = [](double x0, double z) {
        return json{{"name", x0 == 0.0 ? "West" : "East"},
                    {"initial_elevation", z},
                    {"area_2d",
                     {{"rectangle", {x0, 0, x0 + 1000.0, 500}},
                      {"cell_size", 100},
                      {"mannings_n", 0.04},
                      {"terrain", {{"plane", {{"elevation", 0.0}}}}},
                      {"parameters", {{"volume_tolerance", 0.001}, {"ws_tolerance", 0.001}}}}}};
    };
    auto weir = [](const std::string& name, double y0, double y1) {
        return json{{"type", "connection"},
                    {"name", name},
                    {"from", "West"},
                    {"to", "East"},
                    {"headwater_2d", {{"from", {1000, y0}}, {"to", {1000, y1}}}},
                    {"tailwater_2d", {{"from", {1100, y1}}, {"to", {1100, y0}}}},
                    {"weir", {{"coefficient", 2.6}, {"crest", {{0, 0.0}, {y1 - y0, 0.0}}}}}};
    };
    for (const double b_from : {200.0, 300.0}) {
        SCOPED_TRACE(b_from == 200.0 ? "lines meeting at a face point" : "lines apart");
        const json d{{"stem", "twoweirs"},
                     {"rivers", side_river(10.0)},
                     {"settings_2d", {{"cores", 1}, {"only_2d", true}}},
                     {"storage_areas", json::array({area(0.0, 3.0), area(1100.0, 0.5)})},
                     {"structures", json::array({weir("A", 0, 200), weir("B", b_from, 500)})},
                     {"simulation", {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0200"}, {"interval", "1MIN"}}}};
        TempDir dir;
        const RunResult r = run_plan_in(dir, d);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  1e-4);
    }
}

namespace review_plans {

// One structure drawing on "Pond": a weir of len ft at 99 ft into the reach at section `into`
// (-1: out of the model), or with a gate, a 10 x 4 ft gate at 99 ft under a crest at 105 ft.
struct PondTaker {
    double len = 60.0;
    int into = -1;
    bool gate = false;
};

struct PondPlan {
    const char* name;
    double volume_102;  // acre-ft at 102 ft
    double initial;     // ft
    std::vector<PondTaker> takers;
    std::vector<std::vector<double>> inflow;  // into the pond (hours, cfs); empty: none
    const char* interval;
};

json pond_plan(const PondPlan& p) {
    const Channel ch{40.0, 0.0, 0.035, manning_us, g_us};
    json reach{{"name", "Main"},
               {"initial_flow", 300.0},
               {"cross_sections", prismatic_sections(ch, 6, 1000.0, 100.0, 0.0005, 12.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 900}, {2, 300}, {12, 300}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.0005}}}};
    const double v = p.volume_102;
    json structures = json::array();
    for (std::size_t i = 0; i < p.takers.size(); ++i) {
        const PondTaker& t = p.takers[i];
        const double crest = t.gate ? 105.0 : 99.0;
        json c{{"type", "connection"},
               {"name", "C" + std::to_string(i)},
               {"from", "Pond"},
               {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest}, {t.len, crest}}}}}};
        if (t.into >= 0) {
            const std::string at = reach["cross_sections"][static_cast<std::size_t>(t.into)]["station"];
            c["tailwater"] = {{"river", "Creek"}, {"reach", "Main"}, {"station", at}};
        }
        if (t.gate)
            c["gates"] = json::array({json{{"name", "G"}, {"width", 10}, {"height", 4}, {"sill", 99.0},
                                           {"stations", {t.len / 2.0}}, {"initial_opening", 4}}});
        structures.push_back(c);
    }
    json d{{"stem", "pondtakers"},
           {"storage_areas", json::array({json{{"name", "Pond"},
                                               {"curve", {{98, 0}, {102, v}, {106, 4.0 * v}, {110, 10.0 * v}, {120, 40.0 * v}}},
                                               {"initial_elevation", p.initial}}})},
           {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
           {"structures", structures},
           {"simulation",
            {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1200"}, {"interval", p.interval},
             {"tolerance_storage", 0.00001}, {"tolerance_wsel", 0.00001}, {"max_iterations", 40}}}};
    if (!p.inflow.empty()) d["lateral_inflows"] = json::array({json{{"storage_area", "Pond"}, {"series", p.inflow}}});
    return d;
}

}  // namespace review_plans

TEST(ReviewPlans, SeveralStructuresDrawingOnOneSmallPondShareItsWater) {
    using namespace review_plans;
    const std::vector<PondPlan> plans{
        {"two weirs into the reach", 3.0, 100.0, {{400, 1}, {400, 2}}, {}, "1MIN"},
        {"one weir into the reach, one out", 3.0, 107.0, {{150, 1}, {60, -1}}, {}, "5MIN"},
        {"two into the reach, one out", 0.6, 103.0, {{60, 1}, {150, -1}, {400, 3}}, {}, "2MIN"},
        {"a weir into the reach, gates out and into the reach", 3.0, 105.0,
         {{150, 1}, {60, -1, true}, {20, 3, true}}, {{0, 1000}, {3, 500}, {12, 0}}, "2MIN"},
        {"two weirs into the reach and a gate out", 3.0, 103.0, {{400, 1}, {400, 2}, {20, -1, true}},
         {{0, 100}, {3, 3000}, {12, 0}}, "2MIN"},
        {"a weir into the reach head below its bed, one into the reach and one out", 1.0, 103.84,
         {{400, -1}, {20, 0}, {400, 4}}, {}, "5MIN"},
        {"a gate into the reach head below its bed and a weir into the reach", 1.0, 103.84, {{20, 0, true}, {400, 4}},
         {}, "5MIN"},
    };
    for (const PondPlan& p : plans) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const RunResult r = run_plan_in(dir, pond_plan(p));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.05);
    }
}

// Random plans of two or three structures on the small pond above (at least one into the
// reach), for looking for faults by hand; not run by default (about two minutes for 400 plans
// on one core):
//   validation_tests --gtest_also_run_disabled_tests --gtest_filter='*RandomPlansOnOneSmallPond'
// with WEP_POND_SEED (default 1), WEP_POND_FIRST and WEP_POND_COUNT (default 0 and 400) to run
// a part of them, WEP_POND_INITIAL (ft) to start every pond at one stage, and WEP_POND_TEXT to
// print the runs' messages. Prints each plan with its volume accounting error and the steps
// that ended at the iteration limit; fails on none.
TEST(ReviewPlans, DISABLED_RandomPlansOnOneSmallPond) {
    using namespace review_plans;
    auto env_int = [](const char* name, int fallback) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::atoi(v) : fallback;
    };
    const int seed = env_int("WEP_POND_SEED", 1), first = env_int("WEP_POND_FIRST", 0),
              count = env_int("WEP_POND_COUNT", 400);
    std::mt19937 gen(static_cast<unsigned>(seed));
    auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    auto real = [&gen](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
    const double lens[] = {20.0, 60.0, 150.0, 400.0};
    const char* intervals[] = {"1MIN", "2MIN", "5MIN"};
    for (int n = 0; n < first + count; ++n) {
        PondPlan p{"random", 0.0, 0.0, {}, {}, ""};
        p.volume_102 = std::round(real(0.6, 3.0) * 10.0) / 10.0;
        p.initial = std::round(real(98.5, 108.0) * 100.0) / 100.0;
        const int m = pick(2, 3);
        // (into the reach's first five sections, or out of the model)
        for (int j = 0; j < m; ++j) p.takers.push_back({lens[pick(0, 3)], pick(-1, 4), pick(0, 3) == 0});
        if (std::none_of(p.takers.begin(), p.takers.end(), [](const PondTaker& t) { return t.into >= 0; }))
            p.takers[0].into = pick(0, 4);
        if (pick(0, 1) == 1) p.inflow = {{0.0, real(0.0, 1000.0)}, {3.0, real(0.0, 3000.0)}, {12.0, 0.0}};
        p.interval = intervals[pick(0, 2)];
        if (n < first) continue;
        if (std::getenv("WEP_POND_INITIAL") != nullptr) p.initial = std::atof(std::getenv("WEP_POND_INITIAL"));
        std::string what = "plan " + std::to_string(n) + ": " + std::to_string(p.volume_102) + " acre-ft from " +
                           std::to_string(p.initial) + " ft, " + p.interval;
        for (const PondTaker& t : p.takers)
            what += "; " + std::to_string(static_cast<int>(t.len)) + " ft " + (t.gate ? "gate " : "weir ") +
                    (t.into >= 0 ? "into " + std::to_string(t.into) : std::string("out"));
        if (!p.inflow.empty()) what += "; inflow " + std::to_string(p.inflow[0][1]) + "/" + std::to_string(p.inflow[1][1]);
        TempDir dir;
        const RunResult r = run_plan_in(dir, pond_plan(p));
        const std::string limits = steps_at_limit_text(r.text);
        const double err = r.status == 0 ? h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary",
                                                          "Vol Accounting Error Percentage")
                                         : std::nan("");
        std::printf("POND %d status %d error %.6g limits %s | %s\n", n, r.status, err, limits.c_str(), what.c_str());
        if (r.status != 0 || std::getenv("WEP_POND_TEXT") != nullptr) std::printf("%s\n", r.text.c_str());
        std::fflush(stdout);
    }
}

// Runs split plan d and holds it to the split norms: finished; no stage above a section's
// walls (14 ft over its lowest point) at any step end; no flow below -1 cfs from 0.25 h on;
// and, where is_volume_held, the volume accounting error and the reaches' table balance under
// 0.1 %.
namespace review_plans {
void expect_split_runs_right(const json& d, bool is_volume_held) {
    double q_least = 0.0, over_walls = -1e30;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        const int32_t nn = mod_cbnd::noded(mod_cbnd::nrch);
        for (int32_t n = 1; n <= nn; ++n) {
            if (mod_ccomp::t > 0.25f) q_least = std::min(q_least, static_cast<double>(mod_ccomp::q(n)));
            over_walls = std::max(over_walls, static_cast<double>(mod_ccomp::z(n) - mod_data::cvar_xs_a(n).z_min) - 14.0);
        }
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    if (is_volume_held) {
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.1);
        EXPECT_LT(std::fabs(whole_run_balance(0.0)), 1e-3);
    }
    EXPECT_GT(q_least, -1.0);
    EXPECT_LT(over_walls, 0.0);
}
}  // namespace review_plans

TEST(ReviewPlans, ASplitWhoseOutgoingReachesBothStartBelowTheReachAbove) {
    struct Case {
        double left_drop, right_drop, base, peak;
    } cases[] = {{-3.0, -5.0, 160.0, 1000.0}, {-4.0, -6.0, 160.0, 800.0}, {-3.0, -5.0, 160.0, 320.0},
                 {-3.0, -1.0, 80.0, 160.0},   {0.0, -6.0, 800.0, 5000.0},  {-1.5, -2.5, 20.0, 80.0},
                 {-2.5, -1.0, 20.0, 40.0},    {-1.0, -5.0, 40.0, 240.0},   {-2.5, -4.5, 40.0, 160.0}};
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/split_low_branch.json");
    ASSERT_TRUE(in.good());
    const json seed = json::parse(in);
    for (const Case& k : cases) {
        SCOPED_TRACE("Left from " + std::to_string(100.0 + k.left_drop) + " ft, Right from " +
                     std::to_string(100.0 + k.right_drop) + " ft, " + std::to_string(k.base) + "/" +
                     std::to_string(k.peak) + " cfs");
        json d = seed;
        json& upper = d["rivers"][0]["reaches"][0];
        json& left = d["rivers"][0]["reaches"][1];
        json& right = d["rivers"][1]["reaches"][0];
        // the seed's Left starts at 100 ft and Right at 94 ft
        for (json& x : left["cross_sections"]) x["shape"]["invert"] = x["shape"]["invert"].get<double>() + k.left_drop;
        for (json& x : right["cross_sections"])
            x["shape"]["invert"] = x["shape"]["invert"].get<double>() + k.right_drop + 6.0;
        upper["upstream"]["series"] = {{0, k.base}, {1, k.base}, {3, k.peak}, {5, k.base}, {6, k.base}};
        upper["initial_flow"] = k.base;
        left["initial_flow"] = 0.5 * k.base;
        right["initial_flow"] = 0.5 * k.base;
        review_plans::expect_split_runs_right(d, true);
    }
}

// The split of natural sections (split_sill_natural): Left's head, 1 ft under Upper's end and
// above the pool Right holds 6 ft under it, is shut from the first step and keeps a few tenths
// of a foot of water in its channel's lowest notch. Opened once Upper's flow outgrew Left's
// conveyance at Upper's critical stage (1.5 h), its head was tied to Upper's stage 2.2 ft above
// it within a step: 468 cfs out of Upper at 1.8 h under a 160 cfs peak, Left's head at -65 cfs,
// exit 4 (6.8 %). A head that carried nothing at the step's start and stood under Upper's bed
// stays shut. Its volume is not held to the norm: 0.42 %, lost within the first ten minutes,
// while Left's starting flow (35 cfs) is cut at its shut head.
TEST(ReviewPlans, ASplitReachShutOnItsSillStaysShutWhileItsHeadStandsUnderTheReachAbove) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/split_sill_natural.json");
    ASSERT_TRUE(in.good());
    review_plans::expect_split_runs_right(json::parse(in), false);
}


TEST(ReviewPlans, ATinyCreekPassesTheWaterThatEntersIt) {
    struct Case {
        double scale, volume_norm, balance_norm, flow_norm;
    } cases[] = {{0.01, 0.1, 1e-3, 0.02}, {0.001, 1.0, 0.015, 0.05}};
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
    ASSERT_TRUE(in.good());
    const json golden = json::parse(in);
    for (const Case& k : cases) {
        SCOPED_TRACE("flows x " + std::to_string(k.scale));
        json d = golden;
        json& reach = d["rivers"][0]["reaches"][0];
        reach["initial_flow"] = reach["initial_flow"].get<double>() * k.scale;
        for (json& p : reach["upstream"]["series"]) p[1] = p[1].get<double>() * k.scale;
        const double q_in = 100.0 * k.scale;  // the series' last value, held from 4 h
        double worst = 0.0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            if (mod_ccomp::t < 5.0f) return;
            const double q = mod_ccomp::q(mod_cbnd::noded(mod_cbnd::nrch));
            worst = std::max(worst, std::fabs(q - q_in) / q_in);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  k.volume_norm);
        EXPECT_LT(std::fabs(whole_run_balance(0.0)), k.balance_norm);
        EXPECT_LT(worst, k.flow_norm);
    }
}

// The seed's own steep stretch at 30-second and 5-minute steps too: as its flow fell through a
// few hundred cfs after the stop, the solve broke down at the stretch's top (exit 3 at 5 minutes;
// at 30 seconds a step taken from its least-error iteration, 1.09 ft off; at 5 minutes and a
// hundredth of a foot 1.1 % of the water made).
TEST(ReviewPlans, AReachWhoseInflowStopsDrainsBelowItsDryHead) {
    struct Case {
        const char* name;
        bool is_back;
        int dry_below;  // the sections below the head whose flow is held to the norm
        bool is_steep_from_second;
        double balance_norm;
        const char* interval;  // the computation interval (nullptr: the seed's, a minute)
        double tolerance;      // the water-surface and storage tolerances (0: the builder's)
    } cases[] = {{"stopped", false, 1, false, 1e-3, nullptr, 0.0},
                 {"back at 2 h", true, 1, false, 1e-3, nullptr, 0.0},  // (back: from 2 h to 2.1 h, to the end at 4 h)
                 {"stopped, steep from the second section", false, 4, true, 2e-3, nullptr, 0.0},
                 {"stopped, 30-second steps", false, 1, false, 1e-3, "30SEC", 0.0},
                 {"stopped, 5-minute steps", false, 1, false, 1e-3, "5MIN", 0.0},
                 {"stopped, 5-minute steps at 0.01 ft", false, 1, false, 1e-3, "5MIN", 0.01}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        json d = seed;
        if (k.is_steep_from_second) {
            // the seed's steep stretch (five intervals at 0.03) moved up to start at the second
            // section, its mild stretches after it
            const double inverts[] = {181.0, 180.5, 165.5, 150.5, 135.5, 120.5, 105.5,
                                      105.0, 104.5, 104.0, 103.5, 103.0, 102.5};
            json& xs = d["rivers"][0]["reaches"][0]["cross_sections"];
            ASSERT_EQ(xs.size(), 13u);
            for (std::size_t i = 0; i < xs.size(); ++i) xs[i]["shape"]["invert"] = inverts[i];
        }
        if (k.is_back) {
            d["rivers"][0]["reaches"][0]["upstream"]["series"] = {{0, 500}, {1, 500}, {1.0167, 0},
                                                                    {2, 0}, {2.1, 500}, {4, 500}};
            d["simulation"]["end"] = "01JAN2001,0400";
        }
        if (k.interval != nullptr) d["simulation"]["interval"] = k.interval;
        if (k.tolerance > 0.0) {
            d["simulation"]["tolerance_wsel"] = k.tolerance;
            d["simulation"]["tolerance_storage"] = k.tolerance;
        }
        double q_below_head = 0.0, q_out = 0.0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            const int32_t nu = mod_cbnd::nodeu(1), nd = mod_cbnd::noded(1);
            if (!k.is_back && mod_ccomp::t >= 2.0f)
                for (int32_t n = nu + 1; n <= nu + k.dry_below; ++n)
                    q_below_head = std::max(q_below_head, std::fabs(static_cast<double>(mod_ccomp::q(n))));
            if (k.is_back && mod_ccomp::t >= 3.0f)
                q_out = std::max(q_out, std::fabs(static_cast<double>(mod_ccomp::q(nd)) - 500.0));
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.1);
        EXPECT_LT(std::fabs(whole_run_balance(0.0)), k.balance_norm);
        if (k.is_back) {
            EXPECT_LT(q_out, 5.0);
        } else {
            EXPECT_LT(q_below_head, 1.0);
        }
    }
}

// A one-reach plan fed by an inflow series: its sections, the series (hours, cfs), the slope of
// its normal-depth end and its computation interval.
struct InflowSeriesCase {
    const char* name;
    double q;
    std::vector<std::vector<double>> series;
    double end_slope;
    const char* interval;
    std::vector<review_plans::Trapezoid> xs;
};

// Reaches with a steep stretch whose head drains after the inflow stops: every step converges,
// but the rows' linearised storage lets water through unstored in the draining banks, 500-2,300
// ft3 a step while the head falls feet in a step. The reach takes the books once its inflow
// falls, a control down its stretch or not.
TEST(ReviewPlans, AReachWithAControlKeepsTheBooksWhileItsHeadDrains) {
    const InflowSeriesCase cases[] = {{"500 cfs stopping at 1.5 h in a minute, its steep stretch below the fifth section",
                  500.0,
                  {{0, 500}, {1.5, 500}, {1.5167, 0}, {4, 0}},
                  0.0019,
                  "2MIN",
                  {{"4011", 34.7, 1.76, 180.000, 0.028, 626},
                   {"3385", 24.7, 0.70, 179.805, 0.027, 509},
                   {"2876", 61.2, 2.63, 178.156, 0.053, 312},
                   {"2564", 31.7, 1.49, 176.911, 0.030, 744},
                   {"1819", 19.1, 2.45, 176.594, 0.031, 756},
                   {"1063", 47.7, 1.03, 157.895, 0.047, 534},
                   {"529", 70.3, 0.70, 142.866, 0.060, 529},
                   {"0", 77.8, 2.68, 136.792, 0.059, 0}}},
                 {"100 cfs stopping over six minutes at 0.5 h, minute steps, the fall two sections above the end",
                  100.0,
                  {{0, 100}, {0.5, 100}, {0.6, 0}, {4, 0}},
                  0.00056,
                  "1MIN",
                  {{"5310", 9.9, 0.49, 180.000, 0.040, 794},
                   {"4516", 24.4, 0.44, 179.729, 0.037, 557},
                   {"3959", 66.8, 1.73, 179.161, 0.068, 575},
                   {"3384", 18.4, 2.39, 177.119, 0.036, 284},
                   {"3100", 50.3, 1.46, 176.436, 0.044, 314},
                   {"2786", 20.6, 0.01, 176.157, 0.068, 541},
                   {"2245", 38.3, 2.68, 175.459, 0.062, 561},
                   {"1685", 25.5, 2.71, 173.257, 0.054, 375},
                   {"1309", 70.3, 0.15, 172.661, 0.044, 572},
                   {"738", 57.9, 0.24, 171.356, 0.046, 491},
                   {"246", 17.7, 0.55, 149.385, 0.058, 246},
                   {"0", 50.8, 0.73, 146.498, 0.028, 0}}},
                 {"300 cfs stopping over six minutes at 1.5 h, 5-minute steps",
                  300.0,
                  {{0, 300}, {1.5, 300}, {1.6, 0}, {4, 0}},
                  0.00146,
                  "5MIN",
                  {{"4547", 63.9, 2.37, 180.000, 0.025, 414},
                   {"4133", 11.3, 2.24, 179.322, 0.064, 194},
                   {"3939", 46.9, 1.21, 175.018, 0.051, 505},
                   {"3434", 45.0, 0.38, 153.179, 0.049, 696},
                   {"2738", 37.5, 0.31, 138.740, 0.065, 659},
                   {"2079", 67.5, 0.47, 136.857, 0.070, 198},
                   {"1880", 20.8, 0.89, 136.231, 0.028, 523},
                   {"1358", 76.2, 2.73, 135.119, 0.057, 297},
                   {"1061", 34.8, 1.99, 134.142, 0.026, 176},
                   {"885", 46.4, 0.98, 133.746, 0.070, 885},
                   {"0", 11.1, 1.82, 133.281, 0.027, 0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const InflowSeriesCase& k : cases) {
        SCOPED_TRACE(k.name);
        json series = json::array();
        for (const std::vector<double>& p : k.series) series.push_back(p);
        const json d = review_plans::inflow_stop_plan(seed, k.xs, k.q, series, k.end_slope, k.interval, "01JAN2001,0400");
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        // norm: a hundredth of a per cent of what entered (before: 0.2-0.5 %)
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
    }
}

TEST(ReviewPlans, ASteadyFlowDownAFallIntoABackedUpSectionPassesWhatEnters) {
    struct Case {
        const char* name;
        double q;
        std::vector<review_plans::Trapezoid> xs;
    } cases[] = {{"50 cfs over a wide rough brink",
                  50.0,
                  {{"1872", 41.2, 0.3, 170.463, 0.069, 171},
                   {"1700", 74.9, 0.86, 169.878, 0.049, 822},
                   {"878", 13.0, 0.11, 150.746, 0.032, 247},
                   {"631", 60.1, 0.32, 140.449, 0.058, 631},
                   {"0", 9.4, 1.44, 114.041, 0.066, 0}}},
                 {"20 cfs into a wide section above the fall",
                  20.0,
                  {{"1587", 17.4, 2.64, 176.243, 0.026, 754},
                   {"833", 15.2, 1.5, 175.667, 0.055, 345},
                   {"488", 78.1, 1.75, 162.931, 0.031, 488},
                   {"0", 22.3, 0.68, 139.582, 0.053, 0}}},
                 {"500 cfs down a steep stretch into a pool three sections above the end",
                  500.0,
                  {{"4879", 72.0, 2.65, 180.0, 0.05, 560},
                   {"4318", 12.7, 0.52, 179.485, 0.06, 226},
                   {"4092", 52.8, 0.41, 178.986, 0.058, 527},
                   {"3566", 70.8, 2.0, 177.407, 0.045, 867},
                   {"2698", 10.9, 2.9, 173.973, 0.043, 572},
                   {"2126", 78.8, 2.74, 164.744, 0.056, 539},
                   {"1587", 54.7, 2.39, 148.913, 0.055, 742},
                   {"845", 41.5, 1.76, 125.865, 0.055, 488},
                   {"356", 64.3, 1.26, 125.63, 0.047, 356},
                   {"0", 62.5, 1.08, 124.294, 0.043, 0}}},
                 {"300 cfs over a brink into a pool five sections above the end",
                  300.0,
                  {{"3557", 28.9, 1.12, 180.0, 0.066, 251},
                   {"3307", 39.8, 0.5, 179.821, 0.043, 172},
                   {"3135", 68.5, 0.97, 179.314, 0.039, 266},
                   {"2869", 68.7, 0.59, 178.332, 0.05, 628},
                   {"2241", 12.8, 1.73, 154.992, 0.037, 339},
                   {"1902", 61.1, 1.7, 143.98, 0.04, 651},
                   {"1251", 37.0, 0.42, 127.632, 0.025, 685},
                   {"566", 27.7, 0.95, 125.396, 0.061, 566},
                   {"0", 75.4, 1.24, 124.287, 0.062, 0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const json d = review_plans::inflow_stop_plan(seed, k.xs, k.q, {{0, k.q}, {1, k.q}}, 0.0013, "2MIN",
                                                      "01JAN2001,0100");
        double worst = 0.0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            if (mod_ccomp::t < 0.75f) return;
            for (int32_t n = mod_cbnd::nodeu(1); n <= mod_cbnd::noded(1); ++n)
                worst = std::max(worst, std::fabs(static_cast<double>(mod_ccomp::q(n)) - k.q));
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
        EXPECT_LT(std::fabs(whole_run_balance(0.0)), 1e-3);
        EXPECT_LT(worst, 0.05 * k.q);
    }
}

TEST(ReviewPlans, AWetHeadWhoseInflowStopsWithinAStepDrainsWithItsBooksKept) {
    struct Case {
        const char* name;
        double q, t_stop, t_dry, end_slope;
        const char* interval;
        std::vector<review_plans::Trapezoid> xs;
    } cases[] = {
                 {"50 cfs stopping within a minute at 2-minute steps",
                  50.0, 1.5, 1.5167, 0.00271, "2MIN",
                  {
                   {"5953", 22.2, 2.89, 180.0, 0.068, 783},
                   {"5171", 74.1, 1.65, 177.654, 0.048, 162},
                   {"5009", 71.6, 2.5, 177.417, 0.056, 848},
                   {"4161", 33.7, 1.06, 175.516, 0.055, 379},
                   {"3782", 13.2, 1.21, 174.561, 0.028, 505},
                   {"3277", 60.5, 2.9, 173.254, 0.049, 794},
                   {"2484", 49.9, 2.32, 171.149, 0.064, 718},
                   {"1766", 65.9, 1.83, 170.728, 0.054, 176},
                   {"1590", 67.0, 1.48, 170.384, 0.033, 574},
                   {"1016", 67.8, 1.13, 169.273, 0.069, 222},
                   {"794", 75.5, 1.29, 168.396, 0.051, 794},
                   {"0", 68.4, 0.37, 168.103, 0.036, 0}}},
                 {"100 cfs stopping over half an hour at 1-minute steps",
                  100.0, 0.5, 1.0, 0.00289, "1MIN",
                  {
                   {"4632", 9.1, 1.16, 180.0, 0.029, 806},
                   {"3825", 52.3, 2.1, 177.086, 0.059, 760},
                   {"3065", 75.9, 2.1, 175.461, 0.068, 227},
                   {"2839", 58.2, 1.26, 175.225, 0.058, 716},
                   {"2123", 39.2, 2.96, 174.201, 0.058, 634},
                   {"1490", 40.5, 2.05, 171.87, 0.063, 679},
                   {"811", 56.4, 2.44, 170.013, 0.051, 811},
                   {"0", 29.7, 0.86, 167.271, 0.068, 0}}},
                 {"1,200 cfs stopping within a minute at 5-minute steps",
                  1200.0, 0.5, 0.5167, 0.00289, "5MIN",
                  {
                   {"4557", 59.0, 2.29, 180.0, 0.049, 743},
                   {"3814", 62.7, 2.23, 177.878, 0.043, 515},
                   {"3299", 73.2, 0.22, 176.047, 0.063, 306},
                   {"2993", 10.4, 2.02, 175.446, 0.039, 531},
                   {"2462", 62.2, 0.54, 174.961, 0.065, 814},
                   {"1648", 24.1, 0.5, 172.682, 0.051, 345},
                   {"1303", 15.0, 1.36, 172.238, 0.052, 448},
                   {"855", 29.9, 0.05, 170.583, 0.058, 855},
                   {"0", 78.0, 0.05, 169.056, 0.066, 0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const json d = review_plans::inflow_stop_plan(seed, k.xs, k.q, {{0, k.q}, {k.t_stop, k.q}, {k.t_dry, 0}, {4, 0}},
                                                      k.end_slope, k.interval, "01JAN2001,0400");
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
        EXPECT_LT(std::fabs(whole_run_balance(0.0)), 1e-3);
    }
}

// A reach drained below its head whose inflow comes back onto a steep stretch: the sections at the
// stretch's top carried a few cfs at the step's start while the returning water brought hundreds
// down to them. The share of each iteration's changes that keeps the stretch's control from moving
// far was taken from the control's own starting flow alone, so the iterations crept toward the
// front's flow by a few percent each and every step of the front's arrival ended at the iteration
// limit, the head standing at its floor depth while carrying 165-350 cfs (5.7-14 % of the water
// made). Each case: exit 0 and the books within 0.01 %.
TEST(ReviewPlans, AnInflowReturningOntoADrainedSteepStretchKeepsItsWater) {
    struct Case {
        const char* name;
        double q, t_stop, t_dry, end_slope;
        std::vector<review_plans::Trapezoid> xs;
    } cases[] = {
                 {"495 cfs back over a 0.05 fall two sections below the head",
                  495.0, 0.5, 1.0, 0.00157,
                  {
                   {"2991", 22.26369825413367, 2.617521854058052, 180.0, 0.06597577135431569, 177.61705778791594},
                   {"2814", 14.783135040811526, 1.6902542387012054, 179.625, 0.056478567207087445, 259.18351260657545},
                   {"2555", 55.72880531729983, 1.8301410977324073, 179.031, 0.02896490736300278, 589.8633156172236},
                   {"1965", 34.0741222621527, 1.2298346043701809, 177.263, 0.03627190005059956, 874.1383293256013},
                   {"1091", 58.45379815782723, 2.3892325824018616, 133.897, 0.029389791770367213, 701.1272011687627},
                   {"390", 67.60910182587122, 2.7380275136317214, 105.696, 0.04690159311125558, 389.53925130966957},
                   {"0", 21.948057391158365, 1.7276483918258205, 87.734, 0.06865146466647062, 0.0}}},
                 {"1,200 cfs back over a fall at the reach's foot",
                  1200.0, 0.5, 0.5167, 0.00298,
                  {
                   {"2427", 17.855902587019763, 1.1569728945743838, 180.0, 0.03208813664625911, 254.04559300505414},
                   {"2173", 42.08344978668445, 2.925938381139648, 179.747, 0.043501234810127964, 191.22022178860257},
                   {"1982", 18.551392660400282, 0.851904698341375, 179.403, 0.04122796625332564, 752.4273699764253},
                   {"1230", 21.852441928035212, 0.5835386919933273, 177.402, 0.04128667781208292, 583.5039968003971},
                   {"646", 19.754839548600458, 2.023268931797991, 175.134, 0.040616599405214386, 450.06679173756345},
                   {"196", 28.821071351000324, 0.49131916216407434, 160.312, 0.029829511830824287, 195.93163524809307},
                   {"0", 53.51171645617858, 0.7130746665628523, 155.045, 0.06276850492196095, 0.0}}},
                 {"300 cfs back over a fall below the second section",
                  300.0, 1.5, 1.5167, 0.00231,
                  {
                   {"2776", 21.143672209947628, 1.2196560395534575, 180.0, 0.04633119411372261, 613.8557691025303},
                   {"2162", 16.632407154289048, 0.9992530352133249, 179.564, 0.06021394171213977, 241.50474849626144},
                   {"1920", 52.548098885074765, 2.6649480330044413, 169.808, 0.06049823659452241, 529.6358319908418},
                   {"1391", 38.86340337617288, 0.9043114543177573, 163.867, 0.028604649201283888, 334.9925961324582},
                   {"1056", 23.85300017674798, 1.0434617633645513, 152.97, 0.06110457785153457, 177.587213381739},
                   {"878", 25.08070234546708, 2.913492035218263, 152.679, 0.026448877419645765, 239.914418789454},
                   {"638", 56.31972580202204, 2.7402650582347006, 151.985, 0.04286450176109688, 638.1558494464657},
                   {"0", 35.0011994228259, 0.9278749018258551, 150.159, 0.039299397172271426, 0.0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const json series = {{0, k.q}, {k.t_stop, k.q}, {k.t_dry, 0}, {2.5, 0}, {2.6, k.q}, {4, k.q}};
        const json d = review_plans::inflow_stop_plan(seed, k.xs, k.q, series, k.end_slope, "2MIN", "01JAN2001,0400");
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
    }
}

// A step at the iteration limit in a plan of one reach owes its rows' residual to the next: after
// a converged step, and so on through a run of such steps until one converges (where only the
// first owed, the next dropped what it owed); a first step at the limit, the starting transient
// over a steep stretch with a section at its foot drawn down, as after the starting profile; and
// so in a reach points of which crossed elevations within such steps (the starting transient, a
// front returning into a drained reach). Truth: mass balance (the run's accounting). Norms: exit
// 0, the steps at the limit each case names at least (each meets the rule), the volume
// accounting error within 0.01 % of what entered.
TEST(ReviewPlans, AStepAtTheIterationLimitOwesItsRowsResidualToTheNext) {
    struct Case {
        const char* name;
        double q;
        std::vector<std::vector<double>> series;
        double end_slope;
        const char* interval;
        int least_limit_steps;  // the run's steps at the limit, at least
        bool is_first_at_limit;  // the first step among them
        std::vector<review_plans::Trapezoid> xs;
    } cases[] = {{"500 cfs stopping at 0.5 h and back at 2.6 h",
                  500.0,
                  {{0, 500}, {0.5, 500}, {0.6, 0}, {2.5, 0}, {2.6, 500}, {4, 500}},
                  0.00246,
                  "5MIN",
                  1,
                  false,
                  {{"3654", 59.1, 1.26, 180.0, 0.048, 213},
                   {"3442", 33.8, 0.17, 179.869, 0.060, 594},
                   {"2848", 55.4, 1.86, 178.077, 0.069, 468},
                   {"2380", 62.7, 1.11, 176.917, 0.051, 548},
                   {"1832", 30.6, 0.26, 176.017, 0.046, 248},
                   {"1584", 50.5, 1.34, 175.338, 0.054, 294},
                   {"1290", 20.9, 0.97, 174.469, 0.062, 483},
                   {"807", 16.2, 0.30, 173.998, 0.027, 316},
                   {"491", 49.2, 2.46, 173.675, 0.040, 491},
                   {"0", 28.8, 0.91, 173.026, 0.060, 0}}},
                 {"100 cfs stopping over half an hour at 1.5 h",
                  100.0,
                  {{0, 100}, {1.5, 100}, {2.0, 0}, {4, 0}},
                  0.00295,
                  "5MIN",
                  1,
                  false,
                  {{"5983", 66.7, 0.95, 180.0, 0.044, 578},
                   {"5405", 45.0, 1.33, 179.807, 0.036, 343},
                   {"5062", 59.6, 1.06, 179.402, 0.040, 440},
                   {"4622", 22.1, 2.37, 178.357, 0.058, 612},
                   {"4010", 17.0, 0.29, 176.872, 0.051, 746},
                   {"3264", 66.5, 0.29, 174.065, 0.064, 644},
                   {"2620", 58.3, 1.00, 172.661, 0.046, 868},
                   {"1752", 38.0, 1.06, 171.671, 0.064, 150},
                   {"1601", 66.3, 2.77, 171.565, 0.041, 857},
                   {"744", 48.5, 1.19, 135.230, 0.068, 744},
                   {"0", 16.2, 2.52, 113.382, 0.042, 0}}},
                 {"1,200 cfs stopping at 0.5 h over a steep stretch, 5-minute steps",  // before 0.18 %
                  1200.0,
                  {{0, 1200}, {0.5, 1200}, {0.6, 0}, {4, 0}},
                  0.00132,
                  "5MIN",
                  2,
                  false,
                  {{"3457", 68.2, 1.43, 180.000, 0.054, 427},
                   {"3030", 53.7, 2.60, 179.128, 0.049, 603},
                   {"2427", 12.6, 2.27, 178.611, 0.052, 619},
                   {"1807", 70.3, 1.42, 155.786, 0.057, 199},
                   {"1608", 74.3, 1.18, 153.548, 0.061, 160},
                   {"1448", 75.4, 2.64, 147.382, 0.029, 778},
                   {"670", 23.6, 2.90, 145.869, 0.045, 345},
                   {"326", 29.7, 1.52, 145.592, 0.042, 326},
                   {"0", 50.1, 1.75, 144.739, 0.066, 0}}},
                 {"50 cfs falling to 0.5 cfs at 1.5 h on a mild bed, 2-minute steps",  // before 0.13 %
                  50.0,
                  {{0, 50}, {1.5, 50}, {1.6, 0.5}, {4, 0.5}},
                  0.00216,
                  "2MIN",
                  2,
                  false,
                  {{"2814", 32.1, 1.71, 180.000, 0.033, 677},
                   {"2137", 24.1, 1.75, 178.058, 0.063, 344},
                   {"1793", 31.3, 2.18, 177.166, 0.028, 408},
                   {"1385", 37.2, 0.83, 176.963, 0.040, 199},
                   {"1186", 9.5, 2.92, 176.554, 0.048, 785},
                   {"401", 18.5, 0.02, 175.919, 0.054, 401},
                   {"0", 19.5, 2.03, 174.757, 0.039, 0}}},
                 {"50 cfs falling to 0.5 cfs within a minute over a steep stretch",  // before exit 4, 16.9 %
                  50.0,
                  {{0, 50}, {1.0, 50}, {1.0167, 0.5}, {4, 0.5}},
                  0.00147,
                  "2MIN",
                  2,
                  false,
                  {{"2925", 10.2, 1.41, 180.000, 0.026, 819},
                   {"2105", 76.5, 1.94, 177.132, 0.056, 382},
                   {"1723", 40.2, 0.06, 175.788, 0.043, 653},
                   {"1070", 34.1, 2.70, 160.732, 0.026, 278},
                   {"792", 25.0, 1.83, 147.958, 0.034, 290},
                   {"501", 10.2, 1.71, 138.000, 0.034, 156},
                   {"345", 18.0, 1.94, 137.609, 0.045, 345},
                   {"0", 29.8, 0.61, 137.316, 0.068, 0}}},
                 {"500 cfs falling to 0.5 cfs within a minute on a mild bed, 5-minute steps",  // before exit 4, 2.7 %
                  500.0,
                  {{0, 500}, {0.5, 500}, {0.5167, 0.5}, {4, 0.5}},
                  0.00222,
                  "5MIN",
                  2,
                  false,
                  {{"5158", 75.2, 0.84, 180.000, 0.037, 587},
                   {"4571", 28.4, 0.76, 178.005, 0.049, 516},
                   {"4055", 29.3, 2.16, 177.790, 0.041, 766},
                   {"3290", 24.5, 2.53, 174.787, 0.069, 241},
                   {"3049", 59.7, 2.15, 174.410, 0.056, 362},
                   {"2687", 16.5, 2.16, 174.002, 0.046, 595},
                   {"2092", 65.2, 0.48, 172.967, 0.036, 264},
                   {"1828", 79.4, 1.45, 172.473, 0.049, 627},
                   {"1200", 31.7, 0.24, 171.581, 0.038, 421},
                   {"780", 61.0, 2.44, 170.213, 0.043, 780},
                   {"0", 14.1, 0.37, 169.747, 0.033, 0}}},
                 // a step at the limit whose last iteration still moved a stage by 0.5-2 ft
                 // (before exit 4, 2.0 %; with a bound of half a foot the same)
                 {"1,200 cfs stopping over half an hour at 1 h and back at 2.6 h, 5-minute steps",
                  1200.0,
                  {{0, 1200}, {1.0, 1200}, {1.5, 0}, {2.5, 0}, {2.6, 1200}, {4, 1200}},
                  0.00261,
                  "5MIN",
                  2,
                  false,
                  {{"4378", 26.4, 0.48, 180.000, 0.045, 554},
                   {"3824", 21.8, 2.36, 178.935, 0.036, 419},
                   {"3405", 38.4, 0.19, 177.976, 0.046, 186},
                   {"3219", 55.0, 1.87, 177.375, 0.040, 528},
                   {"2691", 27.2, 2.35, 176.803, 0.035, 602},
                   {"2090", 61.6, 1.26, 174.711, 0.064, 838},
                   {"1251", 14.8, 2.39, 174.221, 0.042, 514},
                   {"737", 26.9, 2.46, 173.655, 0.069, 737},
                   {"0", 28.0, 2.29, 172.453, 0.043, 0}}},
                 {"500 cfs over a steep stretch at 2-minute steps",  // before 0.26 %
                  500.0,
                  {{0, 500}, {1.5, 500}, {1.5167, 0.5}, {4, 0.5}},
                  0.00219,
                  "2MIN",
                  1,
                  true,
                  {{"4420", 13.3, 2.52, 180.000, 0.053, 282},
                   {"4137", 13.0, 0.28, 179.574, 0.068, 319},
                   {"3819", 77.8, 0.11, 179.347, 0.042, 172},
                   {"3647", 21.6, 0.78, 173.331, 0.036, 237},
                   {"3409", 66.8, 1.31, 162.246, 0.027, 157},
                   {"3253", 61.1, 1.96, 156.459, 0.040, 268},
                   {"2985", 53.4, 1.77, 155.673, 0.049, 535},
                   {"2450", 40.8, 2.38, 153.867, 0.056, 892},
                   {"1558", 67.0, 2.52, 152.830, 0.027, 670},
                   {"888", 24.1, 0.04, 151.771, 0.059, 434},
                   {"454", 47.1, 2.98, 151.389, 0.041, 454},
                   {"0", 16.0, 1.02, 150.166, 0.063, 0}}},
                 // the family's seed 234 (the generator's exact values): its first step, from
                 // the starting profile over the steep stretch, ends at the limit. (The reach this
                 // case held first, 0.085 % before, now converges from its first step: the top of
                 // its fall, milder than critical, holds its critical stage as the flow gains
                 // energy into it; it is kept in AnInflowStoppingAboveABrinkMilderThanCritical...)
                 {"500 cfs over a steep stretch at 1-minute steps",
                  500.0,
                  {{0, 500}, {1.5, 500}, {1.5167, 0}, {4, 0}},
                  0.00183,
                  "1MIN",
                  1,
                  true,
                  {{"6982", 57.29066593883643, 1.1662677253419278, 180.0, 0.04248542070293698, 793.4370013724435},
                   {"6188", 9.299164765700663, 1.1373460583028216, 178.618, 0.03000033233392742, 842.4998056772707},
                   {"5346", 61.931743843747, 0.7344437756044254, 160.616, 0.035499094271264034, 529.1299073545832},
                   {"4817", 67.88512586734561, 1.288136064595578, 142.896, 0.0678711337240223, 510.37852356328773},
                   {"4306", 78.38312161618111, 1.750786618166574, 125.205, 0.05420972041291382, 828.9744726701708},
                   {"3477", 52.77677701847887, 0.9196811863874188, 124.085, 0.05238528092872084, 863.4333228461662},
                   {"2614", 33.44124918603946, 2.6954056414983874, 120.956, 0.029529763916746735, 876.0787874153508},
                   {"1738", 49.12295905432123, 0.4341600474952606, 120.684, 0.027308134166387707, 410.01899331665186},
                   {"1328", 55.002040185572675, 0.3557469711890551, 119.474, 0.0325821227778305, 519.1273347218047},
                   {"809", 37.048666841019426, 2.063780525526578, 119.17, 0.028105775207626766, 808.6844683309859},
                   {"0", 37.504105372029244, 2.995742913744595, 118.755, 0.04811086124288384, 0}}},
                 // the reach took the books from its first step at the limit, after converged
                 // steps of the starting flow over its steep stretch that let water through
                 // unstored (the generator's exact values: the runs are near a turn)
                 {"1200 cfs down a steep stretch at 5-minute steps, the fourth step at the limit",  // before 0.15 %
                  1200.0,
                  {{0, 1200}, {1.0, 1200}, {1.0167, 0}, {4, 0}},
                  0.00102,
                  "5MIN",
                  1,
                  false,
                  {{"6105", 67.56856336653743, 2.9446406898638315, 180.0, 0.040549651041881074, 869.4356516080095},
                   {"5236", 36.22909984045825, 0.3703718598367063, 177.886, 0.04738244940766707, 838.7433300319294},
                   {"4397", 21.281465674965713, 2.116410291045093, 139.664, 0.039603927262853264, 742.4292241287169},
                   {"3655", 50.75958406767652, 1.156403211519818, 116.672, 0.06932256502849288, 806.2999677579536},
                   {"2848", 71.36809789886931, 1.252916333756513, 103.175, 0.04173482333237723, 150.30208101040787},
                   {"2698", 43.610615634925026, 2.788095535201723, 103.053, 0.06996970369566219, 620.2417897607509},
                   {"2078", 52.010134537743276, 0.7082773363603903, 102.389, 0.04782541748736269, 335.7319843177571},
                   {"1742", 29.309279148227365, 2.9607292129252776, 101.121, 0.02880325833764104, 697.8333438878225},
                   {"1044", 22.631783611187522, 0.5026111940478782, 99.234, 0.02786604954030554, 474.2920918269851},
                   {"570", 34.91601436757666, 2.817834929688301, 98.68, 0.04952267528123785, 570.0661253263461},
                   {"0", 33.063411021207024, 0.5104348034328741, 98.003, 0.05036643987347158, 0}}},
                 {"50 cfs down a steep stretch two sections above the end at 2-minute steps",  // before 0.74 %
                  50.0,
                  {{0, 50}, {0.5, 50}, {1.0, 0}, {4, 0}},
                  0.00214,
                  "2MIN",
                  1,
                  false,
                  {{"4849", 71.42298905146038, 0.1682337411322533, 180.0, 0.027109649376650682, 512.0218686963317},
                   {"4337", 22.27083641644317, 0.3795908273353833, 179.596, 0.04080405010163267, 688.4288589687635},
                   {"3648", 69.34133606340504, 1.5346991716385814, 178.806, 0.043145596267198896, 420.5292984871576},
                   {"3228", 31.924738079603713, 0.459662253197494, 177.489, 0.06035041902570096, 490.98155830818655},
                   {"2737", 35.87107926337894, 2.968293992738361, 175.631, 0.05456514667694181, 173.41178352862562},
                   {"2563", 11.729133369122426, 1.9391579216330759, 175.224, 0.0466000217229246, 846.8139747350984},
                   {"1717", 68.39331192094173, 2.6802840190533503, 174.484, 0.028572612899884775, 833.4886158031906},
                   {"883", 74.76463755759659, 2.3188066514922463, 146.406, 0.06630069477735562, 883.1588901410394},
                   {"0", 12.034509268952522, 1.2509687425481966, 134.2, 0.06191651703030536, 0}}},
                 // a point of the reach crossed an elevation within its step at the limit (at
                 // 10 minutes), after converged steps of the starting flow over its steep stretch
                 // that let water through unstored (the first: the point at its foot drawn down
                 // while the point above rose a foot in its sloping banks); they are owed there
                 // the family's seed 18 (the generator's exact values): steps at the limit as the
                 // inflow falls. (The reach this case held first, 0.11 % before, now converges at
                 // every step: the top of its fall holds its critical stage as the flow gains
                 // energy into it; it is kept in AnInflowStoppingAboveABrinkMilderThanCritical...)
                 {"300 cfs down a steep stretch at 1-minute steps, steps at the limit as the inflow falls",
                  300.0,
                  {{0, 300}, {0.5, 300}, {0.6, 0.5}, {4, 0.5}},
                  0.00278,
                  "1MIN",
                  1,
                  false,
                  {{"3089", 31.35954634540994, 2.0244617111037253, 180.0, 0.06042283917102921, 400.919777375625},
                   {"2688", 75.97004576323778, 0.7036736049285859, 178.853, 0.03568285300590215, 298.45470312189036},
                   {"2390", 49.43910870371302, 0.605608503755487, 177.808, 0.05549222577459542, 517.1365042860866},
                   {"1873", 68.17662229794209, 0.6482885491018842, 176.246, 0.038452725015020464, 520.5260093303814},
                   {"1352", 23.871718522676925, 2.181312793625764, 174.408, 0.0492053781119452, 509.8294051111074},
                   {"842", 67.4380834356651, 1.7997904503806537, 149.413, 0.03864349856848455, 493.7483360256076},
                   {"348", 74.45264378230634, 0.4356068930633308, 134.072, 0.055777028059467104, 348.3977269164358},
                   {"0", 19.538816613473912, 0.6205132897328192, 123.935, 0.05588107698633209, 0}}},
                 // the starting transient: steps at the limit while the inflow still stands at
                 // the starting flow, points of the reach crossing elevations within them (the
                 // section above the steep stretch drawn down in the second step); each owes its
                 // residual, and the run of such steps goes on owing
                 // (its first step, and one of the two after it that ended at the limit, converge
                 // now that the top of its fall holds its critical stage as the flow gains energy
                 // into it: two steps at the limit, the first at the start of the transient)
                 {"500 cfs over a steep stretch at 2-minute steps, points crossing in the first steps",  // before 0.34 %
                  500.0,
                  {{0, 500}, {1.0, 500}, {1.5, 0}, {2.5, 0}, {2.6, 500}, {4, 500}},
                  0.00158,
                  "2MIN",
                  2,
                  false,
                  {{"2536", 10.384325919121498, 0.18185189671617408, 180.0, 0.03540261457938536, 255.64142661465854},
                   {"2280", 45.876996142454786, 0.614786982454591, 178.995, 0.051688665704354736, 182.45115916444502},
                   {"2098", 71.91217122235966, 1.0245997130535012, 178.446, 0.03426674593138638, 862.7006153340091},
                   {"1235", 25.752559357463745, 2.1719231355993305, 143.239, 0.04373519965500043, 551.4091094870251},
                   {"684", 11.712570938357448, 0.5396707435437466, 124.56, 0.031063326330286276, 683.6327520623383},
                   {"0", 65.31643288736348, 1.129236214541712, 116.082, 0.02887507679370836, 0}}},
                 // (one of its three steps at the limit converges with the critical floor)
                 {"20 cfs down a steep stretch at 1-minute steps, points crossing in the starting transient",  // before 11.5 %
                  20.0,
                  {{0, 20}, {1.5, 20}, {1.6, 0}, {4, 0}},
                  0.00249,
                  "1MIN",
                  2,
                  false,
                  {{"5083", 42.82392633048785, 2.45605620683848, 180.0, 0.06122371915475013, 408.9972840130108},
                   {"4674", 17.683134341179322, 2.8258833500514027, 178.506, 0.025213824628230234, 775.2630862947344},
                   {"3898", 65.38508338066268, 0.7257411342501161, 177.93, 0.05918689675347755, 346.423229046178},
                   {"3552", 68.57338839761134, 0.8845847248222625, 177.26, 0.03707055838403033, 223.46424251457995},
                   {"3328", 10.215781447116179, 0.06560736335426176, 176.463, 0.035618358385851756, 278.81017982643255},
                   {"3050", 32.11123023618439, 0.16558289183778052, 176.02, 0.03863756678015935, 568.1340460121967},
                   {"2481", 51.20352356824949, 0.7229075831459212, 153.58, 0.03705170992294696, 801.3274289934589},
                   {"1680", 65.04010087173859, 2.8141128758789553, 144.844, 0.0664533269927661, 552.852258877113},
                   {"1127", 52.628251179840575, 0.8581128969715808, 125.875, 0.030708543460020152, 179.20290534481444},
                   {"948", 75.20643448619307, 1.0371556876465715, 125.665, 0.04797098086991876, 337.27982380815945},
                   {"611", 13.990733544623021, 0.016756041074922456, 124.953, 0.06420362044240335, 224.64250003026444},
                   {"386", 53.162622020978915, 2.4042425878337994, 124.247, 0.06508430167429181, 386.10997304758496},
                   {"0", 77.36132447052358, 2.483562905127112, 122.878, 0.06924062467428874, 0}}},
                 // the inflow's return as a front into the drained reach: its steps at the limit
                 // cross elevations and each owes its residual (before, the run broke at the
                 // first of them and the steps after it made water)
                 {"20 cfs back at 2.6 h into a drained mild reach, 1-minute steps",  // before 1.18 %
                  20.0,
                  {{0, 20}, {0.5, 20}, {0.6, 0}, {2.5, 0}, {2.6, 20}, {4, 20}},
                  0.00068,
                  "1MIN",
                  3,
                  false,
                  {{"3351", 79.28753807105066, 2.0859263541436857, 180.0, 0.03546332096381261, 703.7721253341825},
                   {"2647", 9.947678937205254, 2.4227840204983115, 179.453, 0.045486486415610594, 289.70003655544},
                   {"2358", 12.969078537917955, 0.8861219977827177, 179.212, 0.047756739477008106, 674.1902966646903},
                   {"1683", 70.84891460850662, 2.649070238784374, 178.977, 0.03712228466280615, 614.8421967830906},
                   {"1069", 34.90804253011602, 1.4638466082931116, 177.141, 0.036194913579081785, 380.19873205350234},
                   {"688", 58.20151738302872, 0.9002748044347743, 176.506, 0.04336660456467534, 688.3213591880937},
                   {"0", 32.16020055893328, 1.360465428675536, 174.788, 0.06436587184480952, 0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const json d =
            review_plans::inflow_stop_plan(seed, k.xs, k.q, k.series, k.end_slope, k.interval, "01JAN2001,0400");
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.text, m, std::regex(R"((\d+) of (\d+) time steps ended at the iteration limit)")))
            << tail_of(r.text);
        EXPECT_GE(std::stoi(m[1].str()), k.least_limit_steps);
        if (k.is_first_at_limit) {
            // the iterations of each step (the first row: the start), against the plan's limit of 20
            std::vector<hsize_t> dims;
            const std::vector<double> iters = h5_dataset(
                r.hdf_path, "/Results/Unsteady/Output/Output Blocks/Computation Block/Global/1D Iterations", dims);
            ASSERT_GE(dims.size(), 2u);
            ASSERT_GE(dims[0], 2u);
            EXPECT_GE(iters[dims[1]], 20.0);
        }
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
    }
}

// A run that ends while its reach owes water to the next step (what its rows took in beyond
// the change of the water its sections' tables hold: steps at the iteration limit owing on as
// the reach drains below a steep stretch, or a reach that took the books late) counts that
// water as the reach's: the balance of the water that entered and left at the ends against
// the change of the reaches' water closes. Truth: mass balance of the run. Norm: the
// accounting's error in the results file and in the text output's table within 0.01 % of what
// entered, the water owed at the end more than 0.01 % of it (before: 0.030 % and 0.044 %).
TEST(ReviewPlans, ARunEndingWhileItsReachOwesWaterCountsItInTheBalance) {
    const InflowSeriesCase cases[] = {{"20 cfs stopping over half an hour at 0.5 h below a steep stretch, 1-minute steps",
                  20.0,
                  {{0, 20}, {0.5, 20}, {1.0, 0}, {4, 0}},
                  0.00296,
                  "1MIN",
                  {{"2673", 24.8, 1.81, 180.000, 0.050, 334},
                   {"2339", 58.5, 1.26, 179.784, 0.045, 255},
                   {"2084", 70.6, 2.28, 179.033, 0.032, 227},
                   {"1857", 23.5, 2.29, 178.732, 0.030, 706},
                   {"1152", 32.8, 0.79, 163.835, 0.027, 559},
                   {"593", 74.4, 0.24, 150.218, 0.038, 593},
                   {"0", 71.8, 1.08, 141.329, 0.034, 0}}},
                 {"300 cfs stopping over half an hour at 1.5 h down two steep stretches, 5-minute steps",
                  300.0,
                  {{0, 300}, {1.5, 300}, {2.0, 0}, {4, 0}},
                  0.00092,
                  "5MIN",
                  {{"8367", 8.8, 2.17, 180.000, 0.042, 710},
                   {"7656", 56.6, 0.15, 177.276, 0.036, 799},
                   {"6858", 19.3, 0.49, 176.962, 0.028, 364},
                   {"6493", 19.6, 0.23, 176.414, 0.066, 874},
                   {"5619", 78.0, 1.49, 164.768, 0.043, 575},
                   {"5044", 50.8, 2.90, 140.098, 0.048, 711},
                   {"4333", 72.0, 2.49, 125.471, 0.055, 716},
                   {"3617", 15.0, 1.13, 123.252, 0.063, 847},
                   {"2770", 57.0, 0.78, 121.279, 0.051, 356},
                   {"2415", 64.6, 2.44, 120.591, 0.026, 425},
                   {"1990", 14.8, 2.85, 120.119, 0.033, 688},
                   {"1302", 72.3, 1.84, 118.219, 0.025, 589},
                   {"713", 67.7, 0.50, 117.761, 0.059, 713},
                   {"0", 39.8, 1.19, 116.319, 0.027, 0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const InflowSeriesCase& k : cases) {
        SCOPED_TRACE(k.name);
        const json d =
            review_plans::inflow_stop_plan(seed, k.xs, k.q, k.series, k.end_slope, k.interval, "01JAN2001,0400");
        TempDir dir;
        double owed = 0.0;  // the water the reach owes after the step (ft3)
        const RunResult r = run_with_steps(dir, d, [&] {
            owed = 0.0;
            const Array1<float>& a = mod_ccomp::storage_owed_a;
            if (a.allocated())
                for (long n = a.lbound(); n <= a.ubound(); ++n) owed += a(n);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const double entered = cvol_act.tqus * 43560.0;
        ASSERT_GT(entered, 0.0);
        EXPECT_GT(std::fabs(owed) / entered, 1e-4);  // the case ends owing
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
        // the text output's table: the percentage three lines below its header
        std::ifstream text(dir.file(d["stem"].get<std::string>() + ".bco01"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(text, l);) lines.push_back(l);
        std::size_t e = 0;
        while (e < lines.size() && lines[e].find("Percent Error") == std::string::npos) ++e;
        ASSERT_LT(e + 3, lines.size()) << "no volume accounting table in the text output";
        EXPECT_LT(std::fabs(std::stod(lines[e + 3].substr(34, 16))), 0.01);
    }
}

TEST(ReviewPlans, ASplitHeadStandingAtTheUpperEndsLevelDoesNotFallIntoThePool) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/validation/split_head_above_pool.json");
    ASSERT_TRUE(in.good());
    const json d = json::parse(in);
    double least = 1e30;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        // the outgoing reaches' heads (the incoming reach is the first)
        for (int32_t nr = 2; nr <= mod_cbnd::nrch; ++nr)
            least = std::min(least, static_cast<double>(mod_ccomp::q(mod_cbnd::nodeu(nr))));
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
              0.1);
    EXPECT_GT(least, -1.0);
}

// A flood (160 cfs rising to 640 at 1.5 h and back at 2.5 h) down one reach of 7 trapezoids
// 22 ft wide at the bed, 1000 ft apart on a 0.001 slope (n 0.035), to a normal-depth end, at
// 5-minute steps. Between the rows of their tables the continuity rows store the widths at
// the step's end times the change, which in sloping banks is more than the areas' change:
// the rows passed down less water than the sections lost. Truth: the trapezoids' own areas,
// b d + m d^2, integrated over the reach at the first step's start and the last step's end,
// against the flows that entered and left at the ends over the steps (theta 1). Norms: that
// balance and the run's accounting within 0.01 % of what entered (before: side slope 2.74
// 0.14 %, 1 0.08 %; the rectangles were exact before and stay so).
TEST(ReviewPlans, AFloodInSlopingBanksAtLongStepsKeepsItsWater) {
    constexpr int32_t n_xs = 7;
    constexpr double width = 22.0, bed_top = 106.0, spacing = 1000.0, slope = 0.001;
    for (const double side : {2.74, 1.0, 0.0}) {
        SCOPED_TRACE(side);
        json xs = json::array();
        for (int32_t k = 0; k < n_xs; ++k)
            xs.push_back({{"station", std::to_string(static_cast<int>(17000 - spacing * k))},
                          {"shape", {{"type", "trapezoid"}, {"bottom_width", width}, {"side_slope", side},
                                     {"height", 14}, {"invert", bed_top - spacing * slope * k}}},
                          {"n", {0.035, 0.035, 0.035}},
                          {"lengths", {spacing, spacing, spacing}}});
        json reach{{"name", "Upper"},
                   {"initial_flow", 160},
                   {"cross_sections", xs},
                   {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 160}, {0.5, 160}, {1.5, 640}, {2.5, 160}, {4, 160}}}}},
                   {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
        const json d{{"units", "us"},
                     {"stem", "banks"},
                     {"rivers", json::array({json{{"name", "Main"}, {"reaches", {reach}}}})},
                     {"simulation", {{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0400"}, {"interval", "5MIN"}}}};
        // the water the trapezoids hold at the stages of the given array
        const auto held = [&](const auto& stage) {
            double v = 0.0, a_prev = 0.0;
            for (int32_t k = 0; k < n_xs; ++k) {
                const double depth = std::max(0.0, static_cast<double>(stage(mod_cbnd::nodeu(1) + k)) - (bed_top - spacing * slope * k));
                const double a = width * depth + side * depth * depth;
                if (k > 0) v += 0.5 * (a + a_prev) * spacing;
                a_prev = a;
            }
            return v;
        };
        double v_start = -1.0, v_end = 0.0, passed_in = 0.0, passed_out = 0.0, t_prev = 0.0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            const double t = mod_ccomp::t;
            if (v_start < 0.0) {
                v_start = held([](int32_t n) { return mod_ccomp::z_prev_a(n); });
                t_prev = t - 5.0 / 60.0;
            }
            const double dt = (t - t_prev) * 3600.0;
            t_prev = t;
            passed_in += mod_ccomp::q(mod_cbnd::nodeu(1)) * dt;
            passed_out += mod_ccomp::q(mod_cbnd::noded(1)) * dt;
            v_end = held([](int32_t n) { return mod_ccomp::z(n); });
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.01);
        EXPECT_LT(std::fabs((passed_in - passed_out) - (v_end - v_start)) / passed_in, 1e-4);
    }
}

TEST(ReviewPlans, AnInflowStoppingAboveABrinkMilderThanCriticalGainsNoEnergyAlongTheReach) {
    struct Case {
        const char* name;
        double q;
        json series;
        double end_slope;
        const char* interval;
        double rise_norm;  // ft (infinity: the energy held to no norm)
        std::vector<review_plans::Trapezoid> xs;
    } cases[] = {{"300 cfs stopping over half an hour at 1-minute steps",
                  300.0,
                  {{0, 300}, {1.0, 300}, {1.5, 0}, {4, 0}},
                  0.00087,
                  "1MIN",
                  0.5,
                  {{"3450", 47.319, 0.6575, 180.0, 0.06512, 392.6},
                   {"3057", 10.194, 2.1794, 179.816, 0.02931, 565.8},
                   {"2491", 33.802, 1.9661, 165.758, 0.06828, 755.8},
                   {"1736", 37.726, 1.6328, 148.328, 0.05263, 659.9},
                   {"1076", 73.463, 1.6897, 140.348, 0.04933, 718.8},
                   {"357", 17.765, 2.8126, 138.405, 0.03968, 356.9},
                   {"0", 77.131, 1.4691, 137.594, 0.0566, 0}}},
                 {"500 cfs stopping within a minute at 2-minute steps",
                  500.0,
                  {{0, 500}, {0.5, 500}, {0.5167, 0.5}, {4, 0.5}},
                  0.00231,
                  "2MIN",
                  0.5,
                  {{"2998", 65.611, 0.6533, 180.0, 0.06062, 451.7},
                   {"2546", 14.532, 2.4885, 178.46, 0.06103, 494.2},
                   {"2052", 54.349, 1.1584, 177.605, 0.0603, 736.7},
                   {"1315", 78.444, 1.9585, 149.665, 0.05956, 480.1},
                   {"835", 20.907, 2.0111, 137.647, 0.05825, 493.6},
                   {"342", 66.691, 2.7217, 129.288, 0.06021, 341.7},
                   {"0", 72.152, 2.6962, 128.474, 0.04422, 0}}},
                 {"500 cfs stopping over half an hour at 0.5 h at 1-minute steps",
                  500.0,
                  {{0, 500}, {0.5, 500}, {1.0, 0}, {4, 0}},
                  0.00092,
                  "1MIN",
                  std::numeric_limits<double>::infinity(),
                  {{"2847", 65.2, 2.21, 180.000, 0.034, 211},
                   {"2635", 59.6, 0.22, 179.831, 0.043, 404},
                   {"2231", 74.5, 0.52, 178.442, 0.036, 204},
                   {"2027", 14.8, 0.27, 177.851, 0.059, 158},
                   {"1869", 71.1, 2.24, 170.174, 0.055, 363},
                   {"1506", 66.3, 1.93, 160.931, 0.052, 238},
                   {"1268", 73.5, 2.74, 151.571, 0.041, 383},
                   {"884", 9.2, 1.50, 151.371, 0.053, 708},
                   {"177", 37.8, 2.51, 149.519, 0.031, 177},
                   {"0", 14.2, 1.15, 149.273, 0.065, 0}}},
                 {"300 cfs falling to 0.5 cfs over 6 minutes at 1 h at 1-minute steps",
                  300.0,
                  {{0, 300}, {1.0, 300}, {1.1, 0.5}, {4, 0.5}},
                  0.00141,
                  "1MIN",
                  std::numeric_limits<double>::infinity(),
                  {{"4155", 12.032507327853516, 2.9692634895366123, 180.0, 0.04970044955892876, 512.2668658746616},
                   {"3643", 47.03239357834864, 1.54726240694383, 178.475, 0.06688198110957938, 869.235311192648},
                   {"2774", 18.253843717027515, 2.9990035067249767, 176.292, 0.03675192410177045, 435.2923137266275},
                   {"2338", 72.62881328663903, 1.1279469581813895, 175.721, 0.025568616362643223, 484.87530609632773},
                   {"1854", 9.481141122029756, 2.6772903555666123, 162.382, 0.058012731445455004, 583.0404143666503},
                   {"1271", 78.60605008798369, 2.101346035481207, 151.204, 0.045109111533471496, 436.5727983953882},
                   {"834", 78.76788514570268, 0.7172923217232998, 142.6, 0.05342794330315846, 833.9285696574483},
                   {"0", 42.91908991413196, 0.7057011011214099, 140.562, 0.04030092417068494, 0}}}};
    const json seed = review_plans::inflow_stops_seed();
    ASSERT_FALSE(seed.is_null());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const json d = review_plans::inflow_stop_plan(seed, k.xs, k.q, k.series, k.end_slope, k.interval,
                                                      "01JAN2001,0400");
        // the energy of section j at the step's end: its stage and velocity head from its own trapezoid
        const auto energy = [&](std::size_t j, double z, double q, double& depth) {
            const review_plans::Trapezoid& x = k.xs[j];
            depth = z - x.invert;
            const double area = depth * (x.width + x.side * depth);
            const double v = area > 0.0 ? q / area : 0.0;
            return z + 0.5 * v * v / 32.174;
        };
        double rise = 0.0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            const int32_t nu = mod_cbnd::nodeu(1);
            for (std::size_t j = 0; j + 1 < k.xs.size(); ++j) {
                const int32_t n = nu + static_cast<int32_t>(j);
                const double q1 = mod_ccomp::q(n), q2 = mod_ccomp::q(n + 1);
                double y1 = 0.0, y2 = 0.0;
                const double e1 = energy(j, mod_ccomp::z(n), q1, y1), e2 = energy(j + 1, mod_ccomp::z(n + 1), q2, y2);
                if (q1 > 1.0 && q2 > 1.0 && y1 > 0.05 && y2 > 0.05) rise = std::max(rise, e2 - e1);
            }
        });
        EXPECT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                  0.1);
        EXPECT_LT(rise, k.rise_norm);
    }
}
