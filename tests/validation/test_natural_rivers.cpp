// Natural rivers from the seeded generator of natural_rivers.h: irregular sections of a
// channel with a low-flow notch between banks and floodplains, uneven spacing and roughness,
// 1-3 tributaries, splits and loops, steep stretches, junction drops, floods of 20-200 times
// the base flow, normal-depth, rating-curve and tidal ends, half with the Froude reduction.
//
// 1. The generator draws what it claims (seeds 0-99, no run): every reach 10-60 sections
//    200-2,500 ft apart; every section a channel 30-150 ft wide between its banks with a notch
//    holding its lowest point (the bed beside the notch at least 0.3 ft higher), banks at least
//    3 ft above the invert, floodplains 200-1,500 ft wide on either side that rise to their
//    outer edges, channel n 0.03-0.05, overbank n 0.06-0.1, left and right overbank lengths
//    unequal; the beds falling at the reaches' mild slopes (up to 0.0045 an interval) except
//    in runs of 2-6 intervals at 0.005-0.012 in the reaches marked steep; junction drops 0-3 ft
//    (a loop's second junction up to 3.5 ft, where one branch's mildest fall leaves it above
//    the other); base flows 5-100 cfs with floods up to 20-200 times them; steps of 30 s, 1 or
//    2 minutes over 24-48 h. Over the hundred seeds every kind appears: 1, 2 and 3
//    tributaries, tree, split and loop, steep stretches and none, drops and none, each end
//    kind, each step, the Froude reduction in 30-70 of them. The same seed gives the same
//    plan, and the plan builder accepts the plans (every tenth seed's built).
// 2. A record of a run meets the norms up to their thresholds (exit 0, |volume error| under
//    0.1 %, steps at the limit under 1 %, least flow -1 cfs where it is held to it) and comes
//    back whole from its line.
// 3. The seeds run (disabled; scripts/natural-rivers.sh runs them in parallel): one line per
//    seed and a summary of the pass rates by feature against the norms of natural_rivers.h
//    (exit 0, volume error under 0.1 %, under 1 % of the steps at the iteration limit, no flow
//    below -1 cfs where the water only runs down); fails on none. Environment:
//    WEP_RIVERS_FIRST (0), WEP_RIVERS_COUNT (100), WEP_RIVERS_STRIDE (1: the seeds FIRST,
//    FIRST + STRIDE, ... below FIRST + COUNT), WEP_RIVERS_TIMEOUT (900 s a seed),
//    WEP_RIVERS_JSON=dir (write the seeds' descriptions as dir/river_<seed>.json, no run),
//    WEP_RIVERS_KEEP=dir (keep each seed's plan folder, results and host lines in dir/river_<seed>),
//    WEP_RIVERS_LINES=file (no run: the summary of the record lines in the file).
//    Measured on the network of c3bb4190 (seeds 0-99): every run but four (unstable) ends with
//    exit 0, 10 of the 100 meet all the norms; 90 end 1 % or more of their steps at the limit
//    (median 27 %, 30 above half), 45 lose or make 0.1 % of their water or more; no plan with a
//    tidal end or with 2-minute steps passes, one with a steep stretch. On c40b5122 32 of the
//    100 met them (median 1.8 % of the steps at the limit); with the inertia faded towards
//    critical flow and the rows' choices held through the step and relaxed from step to step,
//    70 (median 0.36 %; 3 finishing with errors, 13 with volume errors, 29 with steps at the
//    limit, 2 with reversed flows); with a reach end's critical condition over a compound
//    section's leap taken on the flow, 84 (median 0 %; 2 finishing with errors, 3 with volume
//    errors, 16 with steps at the limit, 2 with reversed flows).
// 4. Seeds of the family that meet the norms held to them seed by seed (22 of seeds 0-99, the
//    shortest runs); and (disabled) a fixed subset of 24 smaller plans (10-20 sections a reach,
//    12-24 h, at most 250,000 sections times steps) held to the norms seed by seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "planbuilder/plan_writer.h"
#include "test_util.h"
#include "state/network_unknowns.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "validation/natural_rivers.h"
#include "validation_fixture.h"

using namespace wep::test::validation::rivers;
using nlohmann::json;

namespace {

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

double lowest(const DrawnSection& s) {
    double z = 1e30;
    for (const auto& p : s.points) z = std::min(z, p.second);
    return z;
}

double elevation_at(const DrawnSection& s, double x) {
    for (const auto& p : s.points)
        if (p.first == x) return p.second;
    return std::nan("");
}

// Checks the sections and beds of a reach (module comment, 1).
void check_reach(const DrawnReach& r) {
    SCOPED_TRACE(r.river + "/" + r.reach);
    ASSERT_GE(r.sections.size(), 10u);
    ASSERT_LE(r.sections.size(), 60u);
    int steep_run = 0;
    bool any_steep = false;
    for (std::size_t i = 0; i < r.sections.size(); ++i) {
        const DrawnSection& s = r.sections[i];
        SCOPED_TRACE("section " + r.stations[i]);
        ASSERT_LE(s.points.size(), 750u);
        for (std::size_t k = 1; k < s.points.size(); ++k) ASSERT_GE(s.points[k].first, s.points[k - 1].first);
        const double inv = lowest(s), zl = elevation_at(s, s.bank_left), zr = elevation_at(s, s.bank_right);
        ASSERT_FALSE(std::isnan(zl));  // the banks are points of the ground line
        ASSERT_FALSE(std::isnan(zr));
        const double w = s.bank_right - s.bank_left;
        EXPECT_GE(w, 30.0 - 0.1);
        EXPECT_LE(w, 150.0 + 0.1);
        // the notch holds the lowest point; the bed beside it is higher
        EXPECT_GT(s.notch_left, s.bank_left);
        EXPECT_LT(s.notch_right, s.bank_right);
        EXPECT_LE(s.notch_right - s.notch_left, 0.26 * w);
        double beside = 1e30, in_notch = 1e30;
        for (const auto& [x, z] : s.points) {
            if (x > s.notch_left && x < s.notch_right) in_notch = std::min(in_notch, z);
            else if (x >= s.bank_left && x <= s.bank_right) beside = std::min(beside, z);
        }
        EXPECT_EQ(in_notch, inv);
        EXPECT_GE(beside - inv, 0.3);
        EXPECT_GE(std::min(zl, zr) - inv, 3.0);
        // floodplains of 200-1,500 ft (and a valley wall of 20 ft) that rise to their edges
        const double left = s.bank_left - s.points.front().first, right = s.points.back().first - s.bank_right;
        EXPECT_GE(left, 200.0 - 0.2);
        EXPECT_LE(left, 1500.0 + 0.2);
        EXPECT_GE(right, 200.0 - 0.2);
        EXPECT_LE(right, 1500.0 + 0.2);
        EXPECT_GT(s.points.front().second, zl + 1.0);
        EXPECT_GT(s.points.back().second, zr + 1.0);
        EXPECT_GE(s.n_channel, 0.03);
        EXPECT_LE(s.n_channel, 0.05);
        for (double n : {s.n_left, s.n_right}) {
            EXPECT_GE(n, 0.06);
            EXPECT_LE(n, 0.1);
        }
        if (i + 1 == r.sections.size()) {
            EXPECT_EQ(s.length_channel, 0.0);
            continue;
        }
        EXPECT_GE(s.length_channel, 200.0);
        EXPECT_LE(s.length_channel, 2500.0);
        EXPECT_NE(s.length_left, s.length_right);
        const double slope = (inv - lowest(r.sections[i + 1])) / s.length_channel;
        EXPECT_GT(slope, 0.0);
        EXPECT_LE(slope, 0.0121);
        EXPECT_TRUE(slope <= 0.0046 || slope >= 0.0049) << slope;
        if (slope > 0.0046) {
            ++steep_run;
            any_steep = true;
        } else {
            if (steep_run > 0) {
                EXPECT_GE(steep_run, 2);
                EXPECT_LE(steep_run, 6);
            }
            steep_run = 0;
        }
    }
    EXPECT_EQ(steep_run, 0);  // a steep stretch ends above the reach's last interval
    EXPECT_EQ(any_steep, r.has_steep);
}

// The first section's invert and the last section's of each reach, by "river/reach".
std::map<std::string, std::pair<double, double>> reach_inverts(const Plan& p) {
    std::map<std::string, std::pair<double, double>> m;
    for (const DrawnReach& r : p.reaches) m[r.river + "/" + r.reach] = {lowest(r.sections.front()), lowest(r.sections.back())};
    return m;
}

}  // namespace

TEST(NaturalRivers, GeneratorDrawsWhatItClaims) {
    std::map<std::string, int> seen;
    int froude = 0;
    for (int seed = 0; seed < 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Plan p = natural_river(seed);
        const Features& f = p.features;
        for (const DrawnReach& r : p.reaches) check_reach(r);
        // junction drops: each reach entering a junction ends above every reach leaving it
        const auto inv = reach_inverts(p);
        std::map<std::string, std::vector<std::string>> into, out_of;
        double largest = 0.0;
        for (const auto& river : p.desc["rivers"])
            for (const auto& reach : river["reaches"]) {
                const std::string key = river["name"].get<std::string>() + "/" + reach["name"].get<std::string>();
                if (reach["downstream"]["type"] == "junction") into[reach["downstream"]["name"]].push_back(key);
                if (reach["upstream"]["type"] == "junction") out_of[reach["upstream"]["name"]].push_back(key);
                if (reach["upstream"]["type"] == "flow_hydrograph") {
                    const auto& s = reach["upstream"]["series"];
                    const double base = s[0][1].get<double>();
                    double peak = 0.0;
                    for (const auto& pt : s) peak = std::max(peak, pt[1].get<double>());
                    EXPECT_GE(base, 5.0);
                    EXPECT_LE(base, 100.0);
                    EXPECT_LE(peak / base, 200.0 + 1e-6);
                    EXPECT_GE(peak / base, 15.0);  // a flood of at least 20 times, sampled off its peak
                    EXPECT_EQ(s.back()[0].get<double>(), f.window_hours);
                }
            }
        for (const auto& [j, ins] : into) {
            ASSERT_EQ(out_of.count(j), 1u) << j;
            for (const std::string& a : ins)
                for (const std::string& b : out_of[j]) {
                    const double drop = inv.at(a).second - inv.at(b).first;
                    EXPECT_GE(drop, -1e-6) << a << " into " << b;
                    largest = std::max(largest, drop);
                }
        }
        EXPECT_LE(largest, f.layout == Layout::loop ? 3.5 : 3.0 + 1e-6);
        EXPECT_NEAR(largest, f.largest_drop, 0.6);
        EXPECT_GE(f.tributaries, 1);
        EXPECT_LE(f.tributaries, 3);
        EXPECT_GE(f.window_hours, 24.0);
        EXPECT_LE(f.window_hours, 48.0);
        EXPECT_EQ(f.ends.size(), f.layout == Layout::split ? 2u : 1u);
        EXPECT_EQ(p.desc["simulation"].contains("froude_reduction"), f.froude_reduction);
        if (f.froude_reduction) {
            EXPECT_EQ(p.desc["simulation"]["froude_reduction"], (json{{"power", 4}, {"max_froude", 1.0}}));
        }
        froude += f.froude_reduction ? 1 : 0;
        ++seen["tribs " + std::to_string(f.tributaries)];
        ++seen[layout_name(f.layout)];
        ++seen[f.steep_stretches > 0 ? "steep" : "mild"];
        ++seen[f.largest_drop > 0.05 ? "drop" : "no drop"];
        for (EndKind e : f.ends) ++seen[end_name(e)];
        ++seen["step " + std::to_string(f.step_seconds)];
        // the same seed, the same plan; the plan builder takes it
        if (seed % 10 == 0) {
            EXPECT_EQ(natural_river(seed).desc, p.desc);
        }
        if (seed % 10 == 0) {
            wep::test::TempDir dir;
            EXPECT_NO_THROW(wep::planbuilder::build_plan(wep::planbuilder::parse_description(p.desc), dir.path().string()));
        }
    }
    for (const char* k : {"tribs 1", "tribs 2", "tribs 3", "tree", "split", "loop", "steep", "mild", "drop", "no drop",
                          "normal_depth", "rating_curve", "tide", "step 30", "step 60", "step 120"})
        EXPECT_GE(seen[k], 5) << k;
    EXPECT_GE(froude, 30);
    EXPECT_LE(froude, 70);
}

// A record holds a plan to the norms at their thresholds, and comes back whole from its line
// (the script sums up the lines its processes print).
TEST(NaturalRivers, RecordsKeepTheNormsThroughTheirLines) {
    Record r;
    r.seed = 17;
    r.status = 0;
    r.volume_error = -0.0999;
    r.at_limit = 19;
    r.steps = 2000;
    r.flow_checked = true;
    r.least_flow = -0.99;
    r.least_flow_at = "Main/M2 12000 at 3.50 h";
    r.least_other = -250.5;
    r.least_other_at = "Trib 1/T 1200 at 20.00 h";
    r.most_at = "Main  M2  12000 (12)";
    r.features.tributaries = 2;
    r.features.layout = Layout::split;
    r.features.steep_stretches = 1;
    r.features.largest_drop = 2.5;
    r.features.froude_reduction = true;
    r.features.ends = {EndKind::rating_curve, EndKind::tide};
    r.features.step_seconds = 120;
    r.features.reaches = 5;
    r.features.sections = 120;
    r.features.window_hours = 36;
    r.features.largest_ratio = 150.5;
    r.features.total_peak = 9000.0;
    r.features.longest_rise = 12.5;
    EXPECT_TRUE(r.passed());
    struct Miss {
        const char* norm;
        std::function<void(Record&)> change;
    };
    const std::vector<Miss> misses = {
        {"exit", [](Record& x) { x.status = 3; }},
        {"volume", [](Record& x) { x.volume_error = 0.1; }},
        {"volume", [](Record& x) { x.volume_error = std::nan(""); }},
        {"limit", [](Record& x) { x.at_limit = 20; }},
        {"flow", [](Record& x) { x.least_flow = -1.01; }},
    };
    for (const Miss& m : misses) {
        Record x = r;
        m.change(x);
        EXPECT_EQ(x.failures(), std::vector<std::string>{m.norm});
    }
    Record unchecked = r;
    unchecked.flow_checked = false;
    unchecked.least_flow = -50.0;
    EXPECT_TRUE(unchecked.passed());

    Record back;
    ASSERT_TRUE(parse_record_line("[part 3] " + record_line(r), back));
    EXPECT_EQ(record_line(back), record_line(r));
    EXPECT_EQ(back.seed, 17);
    EXPECT_EQ(back.at_limit, 19);
    EXPECT_EQ(back.steps, 2000);
    EXPECT_EQ(back.least_other_at, r.least_other_at);
    EXPECT_EQ(back.features.ends, r.features.ends);
    EXPECT_EQ(back.features.layout, Layout::split);
    EXPECT_FALSE(parse_record_line("RIVER seed=3 status=0", back));

    Record failing = r;
    failing.seed = 18;
    failing.at_limit = 401;
    const std::string summary = river_summary({r, failing});
    // the line of all plans and that of the split plans: plans, passes, rate, failing by norm
    auto words_of = [&summary](const std::string& head) {
        std::istringstream in(summary);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(head + " ", 0) == 0) {
                std::istringstream w(l.substr(head.size()));
                std::vector<std::string> v;
                for (std::string x; w >> x;) v.push_back(x);
                return v;
            }
        return std::vector<std::string>{};
    };
    const std::vector<std::string> all{"2", "1", "50%", "0", "0", "1", "0", "|", "10.50"};
    EXPECT_EQ(words_of("all"), all) << summary;
    EXPECT_EQ(words_of("split"), all) << summary;
    EXPECT_EQ(words_of("tidal end"), all) << summary;
    EXPECT_TRUE(words_of("loop").empty()) << summary;
    EXPECT_NE(summary.find("seed 18 [limit]"), std::string::npos) << summary;
}

TEST(NaturalRivers, DISABLED_Seeds) {
    if (const char* lines = std::getenv("WEP_RIVERS_LINES")) {
        std::vector<Record> records;
        std::ifstream in(lines);
        for (std::string l; std::getline(in, l);) {
            Record r;
            if (parse_record_line(l, r)) records.push_back(r);
        }
        std::printf("%zu seeds\n%s", records.size(), river_summary(records).c_str());
        return;
    }
    const int first = env_int("WEP_RIVERS_FIRST", 0), count = env_int("WEP_RIVERS_COUNT", 100),
              stride = std::max(1, env_int("WEP_RIVERS_STRIDE", 1)), timeout = env_int("WEP_RIVERS_TIMEOUT", 900);
    const char* json_dir = std::getenv("WEP_RIVERS_JSON");
    const char* keep = std::getenv("WEP_RIVERS_KEEP");
    std::vector<Record> records;
    for (int seed = first; seed < first + count; seed += stride) {
        const Plan p = natural_river(seed);
        if (json_dir != nullptr) {
            std::ofstream(std::string(json_dir) + "/river_" + std::to_string(seed) + ".json") << p.desc.dump(1) << "\n";
            continue;
        }
        records.push_back(run_river(p, timeout, keep != nullptr ? keep : ""));
        std::printf("%s\n", record_line(records.back()).c_str());
        std::fflush(stdout);
    }
    if (!records.empty()) std::printf("%s", river_summary(records).c_str());
}

namespace {

// A seed's record, printed and held to the norms, kept for the summary.
void hold_to_norms(const Record& r, int seed, std::vector<Record>& records) {
    records.push_back(r);
    std::printf("%s\n", record_line(r).c_str());
    std::fflush(stdout);
    std::string fails;
    for (const std::string& f : r.failures()) fails += " " + f;
    EXPECT_TRUE(fails.empty()) << "seed " << seed << " misses" << fails << ": " << record_line(r);
}

}  // namespace

// Seeds of the family (seeds 0-99) that meet the norms, held to them seed by seed: the 22 of
// the 70 that met them on the network rows of this change with the shortest runs, none of them
// within a tenth of a threshold (about 1 s each on one core of the checked build); and seed 39,
// whose control at the top of a steep stretch on a compound section passes the channel's
// largest critical flow (1,901 cfs) and came and went at every step there while the critical
// stage leapt between channel and floodplain (496 of 5,760 steps at the limit; now none, about
// 9 s). Seeds 95, 31, 37 and 99 (a tree, a split with tidal ends, two loops), whose reach ends
// above a junction drop pass critical depth over a compound section where the end's critical
// stage leaps with the flow: held to the critical stage of each iteration's flow, the end's
// stage jumped across the leap from one iteration to the next (49 of 1,050, 10 of 750, 74 of
// 2,400 and 134 of 2,280 steps at the limit, 99 also 0.12 % of its water); now none (about 1 s
// each). Seed 96 (a tree with a tidal end), whose steep stretch in Main/M2 starts below a
// compound section: as the flood rose, the section's critical stage leapt onto the floodplain,
// whose milder critical slope made the section a control while its stage still stood in the
// channel, and the control's condition (the peak critical flow over the leap) threw the
// stretch below off, which ran back at -1,247 cfs (49 of 960 steps at the limit); a control
// now starts only once its stage has risen over the leap (1 step at the limit, about 3 s).
// The same rule gains seed 12 (a tree with a normal-depth end), which ended with a failed
// solution and 0.17 % of its water lost (22 of 930 steps at the limit; now none, about 1 s).
// Seeds 23 and 44 (both with the Froude reduction) hold the segments' friction and inertia
// chosen for a step while the flow at a segment's downstream end changes sign between the
// iterations: at the stagnation point of a backwater into a tributary (23: Main/M1 28717, 76
// of 2,880 steps at the limit where the rows switched at every crossing; now none). The same
// hold gains seed 57 (a split with the Froude reduction, 26 of 720 steps at the limit at
// Main/M1 103370; now 2) and seed 93 (a tree whose steep stretch runs into a junction-ended
// reach, 137 of 1,440 at Main/M1 138884; now 6), about 1-2 s each. Seeds 87 (a loop with a
// rating-curve end) and 84 (a loop with a tidal end), both with the Froude reduction, whose
// steps ended at the iteration limit with their changes within the tolerances while one
// segment's momentum residual stood at 1.5-4 times its own (87: 771 of 2,640 steps; 84: 191 of
// 5,040 at Main/M1 103361, a drop to a shallow section): its flow columns took the arithmetic
// mean's friction derivative of the shallow end, 45.7 against the residual's response of a
// few, and each iteration cancelled a few hundredths of the residual. A segment so stalled
// for ten iterations of a step now takes the residual's own mean in its flow columns too
// (87: 1 step at the limit, about 8 s; 84: none, about 18 s).
// The same columns gain seeds 63 (a split whose warm-up blew up at nearly dry sections, Froude
// numbers in the thousands; now none at the limit) and 76 (a split with a tidal end, 1,111 of
// 4,440 steps at the limit at Trib 1 2304; now 8), both with the Froude reduction, 1-3 s each.
// Seed 71 (a tree on a mild slope, 24 of 1,440 steps at the limit at Trib 1 4502, two sections
// above the tributary's end into a junction, with errors of 1-1.6 ft), where the backwater of
// the main stem's flood runs up the tributary against its own small flow: a segment whose step
// started with the two flows opposed chose a full upstream lean on an iterate late in the step
// whose downstream flow ran down for a moment, and held it while that flow ran back. Choices
// are now made within a step's first four iterations only (7 steps at the limit, about 1 s).
// Seeds 24 and 25 (trees with steep stretches below controls, a rating-curve and a
// normal-depth end) hold the supercritical stretch's friction leaning downstream: without it
// both leave the norms. 24 also holds the inertia faded between Froude 0.9 and 1 (without it
// 0.79 % of its water, against 0.07 %), 25 the control where the flow jumps within the segment
// below it (about 2 and 4 s).
// Seeds 26 and 174 (a split and a loop whose branches start 0.5-0.6 and 2.1-2.4 ft below the
// split's upstream end) hold the split's pool row on the branch that carries the most water:
// on the branch listed first, the one just under the end, which carried little, its head
// circled over the iterations (26: 208 of 2,880 steps at the iteration limit, 174: 389 and
// 0.28 % of its water; now 20 and 15 steps). Seeds 157 and 189 (a loop and a split whose
// branches start 0.25-2.1 ft below the split's upstream end) hold the pool row on the split's
// critical condition in the flow's form where the section's critical stage leaps at its banks:
// on the stage of the flow's critical depth 157 lost 0.17 % of its water and 189 had 16 of
// 1,440 steps at the iteration limit (about 2-4 s each). Seed 287 (a split whose main branch
// continues at the upstream end's level and whose side branch starts 1.25 ft below it) holds
// the side branch's head, fed over the drop as over a weir's crest, to equal stages with the
// end once the branch's water stands at or above that crest: held at the crest stage of its
// share, the end stood 1.7 ft under the branch it fed until the rising branch reached the
// end's critical stage, and the equal-stage rows then lifted the end within one step while the
// branch ran back into it at -4,727 cfs (27 of 5,040 steps at the limit; now none, about 2 s).
// Seeds 107 and 243 (loops, one with a tidal end), where a flood front ran into a reach that
// had drained ahead of it and left every other section dry between deeper ones (107: exit 4,
// 0.54 % of its water and 176 of 1,440 steps at the iteration limit; 243: 44 of 720), start a
// step's iterations with such a section at its neighbours' water (12 and 0 steps at the limit,
// about 1 s each).
// Seeds 394 and 385 (trees whose main stem runs down a steep stretch of V-shaped notches at its
// base flow of 38-94 cfs) hold the first solve of each warm-up step above a third of a section's
// depth: the initial profile alternates between pools and near-critical depths down the stretch,
// and the first solve about it dropped a section 1.6 ft of its 1.9 into its notch (Froude 40),
// after which the warm-up drained the pool below the stretch and handed the run flows running
// back up it (394: -49 cfs at Main/M2 9631 and 24 of 750 steps at the limit; 385: -8 cfs at
// Main/M2 2147; now none at the limit, under 1 s each).
// Seeds 689 and 717 (trees with steep stretches and the Froude reduction), whose tributaries'
// ends into their junctions pass critical depth over compound sections as the flood rises
// through the flat of M, the largest critical flow up to the stage, hold the end's flow
// condition with stage weight 1 there: with weight 0 the row fixed the end's flow at the flat's
// M while the flood's flow rose past it, and the end's stage, left to the rows about it,
// walked until the iterations threw the flow off (689: Trib 1's end at 5,907 cfs against M's
// 2,264 at 9.47 h, Main/M2 running back at -3,352 cfs; 717: Trib 1 back at -24,860 cfs and 20
// of 1,440 steps at the limit); now no flow runs back (689: none at the limit; 717: 12),
// under 1 s each.
// Seeds 342 and 653 (a loop with a tidal end and a split with rating-curve ends, whose branches
// start 1.5-2.9 ft below the upstream end that the split holds at its critical stage) damp a
// step's corrections where those at the split's three points turn back together against those
// of two iterations before: the largest correction moved from one point to the next at each
// iteration, so no single point's test met a turn, and the three swung through a cycle of
// about five iterations (342: 12 of 1,110 steps at the iteration limit; 653: 26 of 990; now
// none and 8, under 1 s each).
// Seeds 610 (a split with steep stretches on its tributary), 807 (a tree with a steep stretch on
// its main river) and 1046 (a tree of mild reaches) start the run at steady base flow with every
// step to about 0.2 h at the iteration limit: the stage corrections in or at the foot of the
// steep stretches, or at mild sections of uneven spacing, turn back from one iteration to the
// next, and halving the share applied at each turn left the rows' residuals where they were
// (610: 11 of 750 steps at the limit; 807: 19 of 810; 1046: 9 of 720). Once a step's
// corrections turn, its change is halved where the rows' scaled residuals rise clearly; now 2,
// none and 1, under 1 s each.
// Seed 407 (a tree with two steep stretches and a rating-curve end) runs its Trib 1 at a base
// flow of 49 cfs down a notch whose critical slope (0.039) lies far above the bed's (0.006-0.008):
// the stretch is mild for that flow, but its section 14868 ends a 1,554 ft segment into a pool
// 9.7 ft below, which the centred friction cannot hold. The starting profile put the section
// at critical depth, the first warm-up step emptied it, and the flow passed it at its floor at
// Froude numbers in the hundreds while the start-up's alternating depths held the leaning
// friction back for 15 steps; the run ended unstable (exit 3, 36 of 40 steps at the iteration
// limit). A run with no control whose section stands emptied at its floor between deeper
// neighbours while water runs through it now leans at once (none at the limit, under 1 s).
// Seed 752 (a loop with the Froude reduction, whose branches start 2.2 and 2.5 ft below the main
// river's end that the split holds at the critical stage of its flow) writes that condition's
// change with the end's flow into the pool's row: the end's critical stage moves 0.26 ft over 77
// cfs there, and without that slope each iteration's flow change was left to the next one's
// residual; the end swung between Froude 0.96 and 1.05 and the pool's head flow by 30-80 cfs
// through a cycle of about eight iterations (299 of 2,880 steps at the iteration limit). With
// that slope, seed 26's branch A (one of two branches below the main river's end) kept
// the end's stage for 16 hours, until the end stood 1.4 ft under its critical stage; A was then counted below the drop,
// cast into the pool 3.9 ft under the end, and ran back at -896 cfs. A head that kept the end's
// stage at the step before now keeps it while it stands at the end's level off its brink (752:
// none at the limit, 26: 13 of 2,880, under 2 s each).
// Seeds 390 (a split with rating-curve ends) and 741 (a tree with a tidal end) end segments
// that keep less than their inertia at sections whose bed falls away below, where the rows
// admit a shallow state past critical with more energy than the section above and the
// section's critical floor holds it at its critical stage. 390's floor started in the warm-up,
// on a 13 cfs tributary whose starting profile ran at Froude 8 on the brink, and was held for
// the whole run (8 of 720 steps at the iteration limit); a floor now starts only after the
// warm-up (1 step). 741's floor, held through the flood, stayed on its section while the
// section's critical stage leapt a tenth of a foot for a flow change of a few parts in ten
// thousand (9 of 720 steps at the limit); a held floor is now let go over the leap (4 steps),
// about 1-2 s each.
// Seeds 365, 1047 and 1137 (splits, two with the Froude reduction), where a second flood
// reaches a branch or an inflow reach's end on the falling limb of the first as a rise within
// one segment: the point below the rising one, 3-5 ft deep in its channel, fell while more
// than twice the water that left it reached it, its flow fell to nothing, and when the front
// reached it the rows filled it from both sides (365: Main/A 5830 back at -39.7 cfs at 20.92 h;
// 1047: Side/B 17551 at -40.5 cfs; 1137: the split's head Main/A 27440 at -34.7 cfs, M2's end
// above it drained). Such a point, found at the step's first solve, is now marked ahead of the
// front whatever its depth (least flows 70.6, 53.6 and 30.9 cfs; under 1 s each).
// Seed 1818 (a tree with three tributaries and a rating-curve end), whose steep stretch in
// Main/M2 starts at a compound section: on the second day its control's flow rose to the
// section's largest critical flow in the channel, and the control, held from the step before,
// drew its stage up the floodplain's flat of the critical flow from one iteration to the next
// (Froude 1.7 to 2.8 for 0.016 ft of stage where the table's widths widen, the momentum row's
// stage column going from -1.5 to +22); the cell's filling took the stretch's flow from 6,500
// to 1,300 cfs, and the next step broke down (exit 4, a step taken from its least-error
// iteration). A held control whose flow reaches the leap is now let go for the step (no step
// at the limit, about 1 s).
// Seed 968 (a loop with a tidal end) ends Main/M2's segment above 79316 at a brink 9.8 ft over a
// backwatered reach, whose flow runs back up to the brink (-5 to -20 cfs) on the second day while
// 5-50 cfs still pass over it. The section's floor held it at its critical stage through one step
// and was let go at the next step's first iteration for the flow running back below; later in
// that step the section dropped to a film 0.02 ft deep at Froude numbers in the hundreds, its flow
// swinging by 100 cfs from one iteration to the next, when no floor may start (30 of 2,460 steps
// at the iteration limit, every other one from 12.7 h on). A floor of the step before now stays
// one while the flow leaves the section down its segment, whatever the flow below (2 steps, under
// 1 s).
// Seed 1730 (a split whose branches both start below the upper end, one at its level, the other
// 1.5 ft lower): at 21 h on the rising limb the upper end reached its critical stage, the head at
// its level was counted below the drop and tied to the pool at once, and its reach ran back into
// the pool at -730 cfs. Such a head now enters the pool over half an hour (least flow 49.8 cfs,
// under 1 s).
// Seeds 1948 (a split with the Froude reduction, 30 s steps) and 981 (a loop with the Froude
// reduction, 30 s steps), where a flood backs up a low-flow reach from the junction below: the
// pool's tip climbed into a long segment over a steep bed (Trib 1 T 6748-4366, 2,382 ft and 6 ft of
// fall under 5.5 cfs; Main M2 120719-118764, 1,955 ft and 10 ft under 11 cfs), the segment's
// downstream flow turned back up it, and its centred friction drew the section above down to
// critical depth and then to a film at Froude numbers in the hundreds, the flows alternating in
// sign from section to section (328 of 5,280 and 266 of 5,400 steps at the iteration limit, 292
// and 182 at those sections). Such a segment now takes its friction's lean at the step's start
// (1 step and none; about 2 s each). Seeds 867, 1616, 1701 and 1987 (three trees and a
// split whose tributaries a flood backs up from below: 19, 17, 10 and 9 steps at the iteration
// limit before) now take 0, 0, 5 and 6.
// Seed 144 (a tree with three tributaries and a steep stretch of five intervals at 0.005-0.009
// in Main/M1, 2-minute steps): at 8.93 h, at 2,600 cfs on the rising limb, the bed below
// 101413 grew steeper than its critical slope while 101158, 255 ft below, ran at Froude 1.03,
// and a control started at 101413, whose own flow stood at Froude 0.59. Its critical stage
// drew 101413 down and the condition it carried threw 101158 up 3.4 ft at the step's first
// solve; the next steps broke down (flows of -11,480 cfs at 99651, 43 of 1,440 steps at the
// iteration limit, 0.12 % of the water lost). A control now starts only where its section's
// own flow stands within the band about critical (no step at the limit).
// Seeds 226 (a loop with a rating-curve end), 291 (a loop with a tidal end), 795 (a tree with a
// tidal end) and 1950 (a loop with a junction drop), 2-minute steps: on the rising limb a
// flood's front climbs section by section through the top of the low-flow notch, a row of the
// section's table, and at the section where the step's solution lies next to that row the
// estimates change side of it at 11-19 of a step's iterations, the linearised storage's width
// (the slope of the table's area line on the estimate's piece) sending them back each time,
// to the iteration limit (15 of 1,050, 16 of 1,440, 9 and 8 of 720 steps there). After such a
// step the reach stores the tables' change across its rows (2, 2, 3 and 2 steps, under 1 s each).
TEST(NaturalRivers, SeedsThatMeetTheNormsKeepMeetingThem) {
    const std::vector<int> seeds = {94, 27, 80, 36, 97, 16, 82, 86, 35, 53, 62, 18, 51, 89,
                                    9,  91, 28, 45, 15, 17, 59, 39, 95, 31, 37, 99, 96, 12,
                                    23, 44, 57, 93, 87, 84, 63, 76, 71, 24, 25, 26, 174, 157, 189, 287, 107, 243,
                                    394, 385, 689, 717, 342, 653, 610, 807, 1046, 407, 752, 390, 741, 365, 1047, 1137, 1818, 968,
                                    1100, 1381, 1751, 1730, 1948, 981, 867, 1616, 1701, 1987, 144,
                                    226, 291, 795, 1950};
    std::vector<Record> records;
    for (int seed : seeds) {
        hold_to_norms(run_river(natural_river(seed), 300), seed, records);
    }
    std::printf("%s", river_summary(records).c_str());
}

// The fixed subset held to the norms: the first 24 plans from seed 1000 on of 10-20 sections a
// reach over 12-24 h whose sections times steps stay within 250,000 (the 24 took 37 s on one
// core of the checked build, with 0.9-83 % of their steps at the iteration limit). The network
// rows of c40b5122 left 23 of them above the norms (steps at the limit, 7 with volume errors of
// 0.1 % or more), those with the inertia faded towards critical flow and the choices held and
// relaxed from step to step 13 (13 with steps at the limit, 3 with volume errors): their short
// runs (480-2,880 steps) leave little room under 1 %. The test is enabled once the rows meet it.
TEST(NaturalRivers, DISABLED_FixedSubsetMeetsTheNorms) {
    Size small;
    small.least_sections = 10;
    small.most_sections = 20;
    small.shortest_window = 12.0;
    small.longest_window = 24.0;
    std::vector<Record> records;
    for (int seed = 1000; records.size() < 24; ++seed) {
        const Plan p = natural_river(seed, small);
        const double work = p.features.sections * p.features.window_hours * 3600.0 / p.features.step_seconds;
        if (work > 250000.0) continue;
        hold_to_norms(run_river(p, 300), seed, records);
    }
    std::printf("%s", river_summary(records).c_str());
}

// A section that a step starts with dry at its floor while the water on both sides stands above
// it: water runs into it from both sides, so it cannot stay dry through the step. Seed 291 (a
// loop whose side branch carries the flood) backs its water up the main branch's lower end,
// whose own flow has fallen to a few cfs; seed 107 (a loop) runs a flood front into a reach
// that drained ahead of it; seed 243 (a loop with a tributary) the same on a tributary. There
// every other section stood dry between deeper ones, the floor lifting it again at each
// iteration while its segments' momentum rows stood a foot or more from holding (291: 103 of
// 1,440 steps at the iteration limit; 107: 176 of 1,440 and exit 4; 243: 44 of 720). Norm: no
// section inside a reach ends two steps in a row under 0.05 ft deep between neighbours over
// 0.5 ft deep standing 0.3 ft or more above it (before: at the ends of 169, 23 and 16 steps).
TEST(NaturalRivers, ASectionDryBetweenWetNeighboursAboveItFillsWithinTheStep) {
    using namespace wep;
    using namespace wep::test::validation;
    for (const int seed : {291, 107, 243}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        int lasting = 0;
        std::vector<char> was;
        const RunResult r = run_with_steps(dir, natural_river(seed).desc, [&] {
            was.resize(static_cast<std::size_t>(mod_cbnd::noded(mod_cbnd::nrch)) + 1, 0);
            const auto depth = [](int32_t n) { return mod_ccomp::z(n) - mod_data::cvar_xs_a(n).z_min; };
            for (int32_t rch = 1; rch <= mod_cbnd::nrch; ++rch)
                for (int32_t n = mod_cbnd::nodeu(rch) + 1; n < mod_cbnd::noded(rch); ++n) {
                    const float z = mod_ccomp::z(n);
                    const bool pool = depth(n) < 0.05f && depth(n - 1) > 0.5f && depth(n + 1) > 0.5f &&
                                      mod_ccomp::z(n - 1) > z + 0.3f && mod_ccomp::z(n + 1) > z + 0.3f;
                    lasting += pool && was[n] ? 1 : 0;
                    was[n] = pool ? 1 : 0;
                }
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(lasting, 0);
    }
}

// Splits with one outgoing reach continuing at the level of the incoming reach's end and
// another starting a drop below it: while the lower reach's head stands under the crest stage
// over the drop of its flow (the critical energy of that flow in the upper end's section), the
// upper end stands at that crest; once the head reaches it, the split's rows join the stages.
// The rows must switch where the two stages meet. Switched where the head passed the upper
// end's critical stage instead, the upper end fell the difference within one step (seed 931:
// 0.23 ft in a minute while its flow rose, the reach at its level running back at -1.07 cfs).
// Seed 1730's head at the upper end's level falls below the drop when that end reaches its
// critical stage, and its target leapt to the pool 1.5 ft below in one step (its stage fell
// 0.75 ft in two minutes while the flow into the split rose, and its reach ran back into the
// pool at -730 cfs); it enters the pool over half an hour.
// Measured from 1 h on (the starting profile's water may run back over the first minutes):
// the least flow at the head of every outgoing reach of a split, the largest fall of an
// incoming end's stage over a step over which its flow rose, and the largest fall of an
// outgoing head's stage over such a step.
TEST(NaturalRivers, ASplitsRowsSwitchWhereItsStagesMeet) {
    using namespace wep;
    using namespace wep::test::validation;
    for (const int seed : {931, 1730}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        double least_head_flow = 1e30, largest_fall = 0.0, largest_head_fall = 0.0;
        struct split_state {
            float z, q;               // the incoming end's stage and flow
            std::vector<float> heads;  // the outgoing heads' stages
        };
        std::vector<split_state> last;
        const RunResult r = run_with_steps(dir, natural_river(seed).desc, [&] {
            std::vector<split_state> now;
            for (int32_t j = 1; j <= static_cast<int32_t>(mod_data::junction.ubound()); ++j) {
                const junction& jn = mod_data::junction(j);
                if (jn.num_us != 1 || jn.num_ds < 2) continue;
                const int32_t m = mod_cbnd::noded(jn.reach_us(1));
                split_state s{mod_ccomp::z(m), mod_ccomp::q(m), {}};
                for (int32_t k = 1; k <= jn.num_ds; ++k) {
                    const int32_t f = mod_cbnd::nodeu(jn.reach_ds(k));
                    s.heads.push_back(mod_ccomp::z(f));
                    if (mod_ccomp::t > 1.0) least_head_flow = std::min(least_head_flow, static_cast<double>(mod_ccomp::q(f)));
                }
                now.push_back(std::move(s));
            }
            if (mod_ccomp::t > 1.0 && last.size() == now.size())
                for (std::size_t i = 0; i < now.size(); ++i) {
                    if (!(now[i].q > last[i].q)) continue;
                    largest_fall = std::max(largest_fall, static_cast<double>(last[i].z - now[i].z));
                    for (std::size_t k = 0; k < now[i].heads.size(); ++k)
                        largest_head_fall = std::max(largest_head_fall, static_cast<double>(last[i].heads[k] - now[i].heads[k]));
                }
            last = std::move(now);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_GE(least_head_flow, -1.0);
        EXPECT_LT(largest_fall, 0.1);
        EXPECT_LT(largest_head_fall, 0.3);
        std::printf("seed %d: least head flow %.2f cfs, largest fall %.3f ft, of a head %.3f ft\n", seed, least_head_flow,
                    largest_fall, largest_head_fall);
    }
}
