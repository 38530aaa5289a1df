// Lateral-weir diversion of sediment in quasi-unsteady mobile-bed runs, end to end (plans from
// the plan builder, run by the engine, read back from the model state). A weir along Main/Up
// takes part of the river's water (its flow taken out of the reach by the steady profile's
// trials); with it leaves the same share of every diverted class of the load leaving the
// section that starts each of its headwater intervals. Two classes, 9 diverted and 10 above
// the weir's class limit.
//  - reach to reach (one and two headwater intervals): the tailwater is Side/S; what Main
//    loses at the weir enters Side, interval by interval;
//  - tailwater outside the model: what Main loses at the weir leaves the model.
// Each case states its independent truth, its norm and its threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/mod_data.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

constexpr double hours = 48.0, q_main = 100.0, q_side = 50.0;

// Percent finer: classes 9 (0.25-0.5 mm) and 10 (0.5-1 mm), half each.
json gradation() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 ? 50.0 : 100.0));
    return r;
}

json sediment_sections(const std::string& rv, const std::string& rc, int n) {
    json xs = json::array();
    for (int i = 0; i < n; ++i)
        xs.push_back(json{{"river", rv},
                          {"reach", rc},
                          {"station", std::to_string(1000 * (n - i))},
                          {"bottom", {{"max_depth", 3}}},
                          {"base_gradation", gradation()}});
    return xs;
}

// 300 tons/day at the head of Main, 60 % class 9 and 40 % class 10, at every flow.
json head_load() {
    json lo = json::array({1.0, 300.0}), hi = json::array({1000.0, 300.0});
    for (int k = 1; k <= 20; ++k) {
        const double f = k == 9 ? 0.6 : (k == 10 ? 0.4 : 0.0);
        lo.push_back(f);
        hi.push_back(f);
    }
    return json{{"kind", "RC"}, {"river", "Main"}, {"reach", "Up"}, {"station", "6000"}, {"table", {lo, hi}}};
}

json steady(double q) { return json{{"type", "flow_hydrograph"}, {"series", {{0, q}, {hours, q}}}}; }

// Where the weir stands and how its headwater and tailwater are laid out.
struct Layout {
    const char* name;
    bool to_side;                               // tailwater Side/S from its section at 3000 (else outside)
    std::vector<double> hw_stations;            // crest stations of the headwater sections (empty: the two around the weir)
    std::vector<std::vector<double>> crest;     // crest points
    std::vector<std::string> diverting;         // stations of Main's sections that divert
};

// One headwater interval: the sections at 4000 and 3000 around the weir, a level crest 40 ft
// long at 112.5 ft, about half a foot under the river's normal-depth surface.
Layout one_interval(bool to_side) {
    return {"one interval", to_side, {}, {{0, 112.5}, {40, 112.5}}, {"4000"}};
}
// Two headwater intervals: the sections at 4000, 3000 and 2000 at crest stations 0, 20 and 40,
// the crest falling with the river's surface from 112.5 to 111.5 ft; its tailwater Side's
// sections at 3000, 2000 and 1000 at the same stations.
Layout two_intervals() {
    return {"two intervals", true, {0, 20, 40}, {{0, 112.5}, {20, 112.0}, {40, 111.5}}, {"4000", "3000"}};
}

// Main/Up: 6 rectangles 30 ft wide, 1000 ft apart (stations 6000 .. 1000, invert 112 ft at the
// head, slope 0.0005), 100 cfs. Side/S: 4 of them (stations 4000 .. 1000, invert 100 ft), 50
// cfs, its water surface well below the crest. The weir "Spill" stands at Main 3500, between
// the sections at 4000 and 3000. The weir's class limit 10 diverts classes 1..9. Side is swept
// after Main, so what Main diverts in a step enters Side in the same step.
json plan(const Layout& lay) {
    json weir{{"type", "lateral"},
              {"name", "Spill"},
              {"river", "Main"},
              {"reach", "Up"},
              {"station", "3500"},
              {"split_flow", true},
              {"weir", {{"coefficient", 2.6}, {"crest", lay.crest}}}};
    if (!lay.hw_stations.empty()) weir["headwater_stations"] = lay.hw_stations;
    if (lay.to_side) weir["tailwater"] = json{{"river", "Side"}, {"reach", "S"}, {"station", "3000"}};
    json xs = sediment_sections("Main", "Up", 6);
    for (const json& x : sediment_sections("Side", "S", 4)) xs.push_back(x);
    json sed{{"transport_function", "Engelund-Hansen"},
             {"cross_sections", xs},
             {"loads", {head_load()}},
             {"lateral_structures", {{{"structure", "Spill"}, {"class_limit", 10}}}},
             {"profiles", {{{"duration", hours}, {"increment", 12}}}},
             {"output", {{"log_level", 5}}}};  // level 5 writes the sections' books
    return json{{"rivers",
                 {river("Main", {test::networks::reach("Up", 112, 6, steady(q_main), normal_bc(), q_main)}),
                  river("Side", {test::networks::reach("S", 100, 4, steady(q_side), normal_bc(), q_side)})}},
                {"structures", {weir}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "03MAR2001,0000"}, {"interval", "1HOUR"}}},
                {"sediment", sed}};
}

// The node of a cross section by reach and station.
int node_of(const std::string& reach, const std::string& station) {
    for (int n = 1; n <= mod_data::node_a.ubound(); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type == 1 && rtrim(nd.reach_name) == reach && trim(nd.rs_text) == station) return n;
    }
    return 0;
}
const sed_xs& section(const std::string& reach, const std::string& station) {
    const int n = node_of(reach, station);
    EXPECT_GE(n, 1) << reach << " " << station;
    return mod_sed::sed_xs_a(mod_data::node_a(std::max(n, 1)).nxs);
}
double flow_at(const std::string& reach, const std::string& station) { return mod_data::node_a(node_of(reach, station)).q; }
std::string next_station(const std::string& st) { return std::to_string(std::stoi(st) - 1000); }

// The sediment sections of every reach.
std::vector<const sed_xs*> all_sections() {
    std::vector<const sed_xs*> v;
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k)
        if (mod_sed::sed_xs_a(k).node >= 1) v.push_back(&mod_sed::sed_xs_a(k));
    return v;
}

// Mass of class k still waiting to enter a receiving section.
double waiting(int k) {
    double w = 0.0;
    for (int p = 1; p <= mod_sed::sed_lat_extra_a.ubound(2); ++p) w += mod_sed::sed_lat_extra_a(k, p);
    return w;
}

// At one diverting section of Main: the share of the river's flow taken there, and per class
// the load leaving the section and what is lost on the way to the next section.
struct Diversion {
    std::string station;
    double share = 0.0;
    std::map<int, double> out, lost;
};

// The books of every section in the results at the end of the run (the last rows of the
// cumulative datasets). A section's mass in holds what the weir takes there or gives there
// (the diversion is a lateral load of the section, negative where the weir takes), so what
// entered less what left and its bed change is nothing at every section; the cumulative
// diversion is that lateral load itself: minus what the section passing it on lost at the weir
// (Out of the section above less In), plus what a receiving section got beyond what came from
// above, nothing elsewhere. Norm: within 1e-4 of what passed the section (single-precision
// cumulative sums, two kinds of rounding).
void expect_section_books(const std::string& hdf, const Layout& lay) {
    const std::string at = "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/";
    auto last_row = [&](const std::string& name) {
        std::vector<hsize_t> dims;
        const std::vector<double> v = test::validation::h5_dataset(hdf, at + name, dims);
        EXPECT_EQ(dims.size(), 2u) << name;
        return dims.size() == 2 ? std::vector<double>(v.end() - static_cast<long>(dims[1]), v.end()) : std::vector<double>{};
    };
    const auto in = last_row("Mass In Cum"), out = last_row("Mass Out Cum"), bed = last_row("Mass Bed Change Cum"),
               div = last_row("Lat Struc Mass Div Cum");
    ASSERT_EQ(in.size(), all_sections().size());
    ASSERT_EQ(out.size(), in.size());
    ASSERT_EQ(bed.size(), in.size());
    ASSERT_EQ(div.size(), in.size());
    double lost = 0.0, got = 0.0;
    for (std::size_t j = 0; j < in.size(); ++j) {
        const double tol = 1e-4 * std::max(out[j], 1.0);
        EXPECT_ABS(in[j] - out[j] - bed[j], 0.0, tol) << "section " << j + 1;
        // from above: the section before it in the same reach (the first of a reach takes none)
        const double above = j == 0 || j == 6 ? in[j] : out[j - 1];
        EXPECT_ABS(div[j], in[j] - above, tol) << "section " << j + 1;
        (div[j] < 0.0 ? lost : got) += div[j];
    }
    EXPECT_LT(lost, -0.5);
    EXPECT_ABS(got, lay.to_side ? -lost : 0.0, 1e-4 * -lost);
}

// Runs the plan and checks, at each diverting section c of Main, the share. Truth:
//  - the share of the flow taken at c, from the steady flows: 1 - Q(c) / Q(section above c)
//    (the flow distribution takes the weir's flow out of the reach at the section that starts
//    the interval); the flow is steady and the bed changes little, so it holds over the run;
//  - class 9 leaves at c in that share of the load leaving the section: lost = Out(c) -
//    In(next section) against share x Out(c), relative 1 %;
//  - class 10 (above the class limit) is not diverted: lost below 1e-6 of the load.
// Also the water: Main's flow falls by what the weir takes and no more (sum of the shares).
std::vector<Diversion> run_and_check_the_shares(const test::TempDir& dir, const Layout& lay) {
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan(lay));
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    std::vector<Diversion> dv;
    if (r.status != 0) return dv;
    EXPECT_NEAR(flow_at("Up", "6000"), q_main, 1e-3);
    double taken = 0.0;
    for (const std::string& st : lay.diverting) {
        Diversion d;
        d.station = st;
        const double q_above = flow_at("Up", std::to_string(std::stoi(st) + 1000)), q_c = flow_at("Up", st);
        d.share = 1.0 - q_c / q_above;
        taken += q_above - q_c;
        std::printf("%s: river %.3f cfs above %s, %.3f at it: share %.4f\n", lay.name, q_above, st.c_str(), q_c, d.share);
        EXPECT_GT(d.share, 0.01) << st;
        EXPECT_LT(d.share, 0.5) << st;
        const sed_xs &c = section("Up", st), &below = section("Up", next_station(st));
        for (int k : {9, 10}) {
            d.out[k] = c.mass_out_cum_a(k);
            d.lost[k] = c.mass_out_cum_a(k) - below.mass_in_cum_a(k);
            std::printf("  class %d: leaves the section %.4f tons, lost at the weir %.4f (share x load %.4f)\n", k, d.out[k],
                        d.lost[k], d.share * d.out[k]);
            EXPECT_GT(d.out[k], 1.0);
        }
        EXPECT_REL(d.lost[9], d.share * d.out[9], 0.01) << st;
        EXPECT_LT(std::abs(d.lost[10]), 1e-6 * d.out[10]) << st;
        dv.push_back(d);
    }
    EXPECT_NEAR(flow_at("Up", "1000"), q_main - taken, 1e-3);
    expect_section_books(r.hdf_path, lay);
    return dv;
}

// Whole-network balance per class over the run: loads in minus the mass leaving at the outlets
// minus the change of bed mass of every section minus what `removed` takes out (the
// diversion out of the model) minus what still waits to enter a section is zero. Norm: as in
// the other whole-run balances, |error| / load in per section-increment (10 sections x 4
// increments) below 1e-5.
void expect_network_balance(int k, double removed) {
    const double in = section("Up", "6000").mass_in_cum_a(k);
    const double out = section("Up", "1000").mass_out_cum_a(k) + section("S", "1000").mass_out_cum_a(k);
    double bed = 0.0;
    for (const sed_xs* x : all_sections()) bed += x->mass_bed_change_cum_a(k);
    const double err = std::abs(in - out - bed - removed - waiting(k)) / in / (10.0 * 4.0);
    std::printf("  class %d: in %.4f out %.4f bed %.4f removed %.4f waiting %.4g: error per section-increment %.3g\n", k,
                in, out, bed, removed, waiting(k), err);
    EXPECT_REL(in, 600.0 * (k == 9 ? 0.6 : 0.4), 1e-4);  // 300 tons/day x 2 days x the class share
    EXPECT_LT(err, 1e-5);
}

// Reach to reach, with one and with two headwater intervals: the tailwater is Side/S from its
// section at 3000 on, interval by interval at the same crest stations. Truth:
//  - the water Main loses enters Side: Q(S 1000) = 50 cfs + what Main lost, within 1e-3 cfs;
//  - what Main's section c loses of the sediment enters Side at the downstream end of the
//    tailwater interval fed by c's headwater interval (the first interval's at S 2000, the
//    second's at S 1000) as extra mass: In(receiving) - Out(section above it) equals the mass
//    lost at c, per class, within 1e-5 of the load leaving c (single-precision sums of the
//    same amounts); nothing of class 10; nothing left waiting at the end;
//  - the whole network balances with nothing removed.
TEST(SedRunDiversion, ReachToReachWeirPassesItsShareOfEachClassToTheOtherReach) {
    for (const Layout& lay : {one_interval(true), two_intervals()}) {
        SCOPED_TRACE(lay.name);
        test::TempDir dir;
        const std::vector<Diversion> dv = run_and_check_the_shares(dir, lay);
        ASSERT_EQ(dv.size(), lay.diverting.size());
        EXPECT_NEAR(flow_at("S", "4000"), q_side, 1e-3);
        EXPECT_NEAR(flow_at("S", "1000"), q_side + q_main - flow_at("Up", "1000"), 1e-3);
        const std::string recv_at[2] = {"2000", "1000"};
        for (std::size_t j = 0; j < dv.size(); ++j) {
            const sed_xs &recv = section("S", recv_at[j]), &above = section("S", std::to_string(std::stoi(recv_at[j]) + 1000));
            for (int k : {9, 10}) {
                SCOPED_TRACE(k);
                const double received = recv.mass_in_cum_a(k) - above.mass_out_cum_a(k);
                std::printf("  class %d: Side at %s receives %.4f of %.4f lost at %s\n", k, recv_at[j].c_str(), received,
                            dv[j].lost.at(k), dv[j].station.c_str());
                EXPECT_ABS(received, dv[j].lost.at(k), 1e-5 * dv[j].out.at(k));
            }
            EXPECT_GT(recv.mass_in_cum_a(9) - above.mass_out_cum_a(9), 0.5);
        }
        for (int k : {9, 10}) {
            EXPECT_EQ(waiting(k), 0.0);
            expect_network_balance(k, 0.0);
        }
    }
}

// Tailwater outside the model: the same share leaves Main at the weir, and it leaves the
// model, water and sediment. Side keeps its 50 cfs and receives nothing (its sections pass on
// only what comes from above: In(S 2000) = Out(S 3000)); the whole network balances with the
// mass lost at the weir removed.
TEST(SedRunDiversion, WeirOutOfTheModelRemovesItsShareOfEachClass) {
    test::TempDir dir;
    const std::vector<Diversion> dv = run_and_check_the_shares(dir, one_interval(false));
    ASSERT_EQ(dv.size(), 1u);
    EXPECT_NEAR(flow_at("S", "1000"), q_side, 1e-3);
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(waiting(k), 0.0);
        EXPECT_ABS(section("S", "2000").mass_in_cum_a(k), section("S", "3000").mass_out_cum_a(k),
                   1e-6 * (1.0 + section("S", "3000").mass_out_cum_a(k)));
        expect_network_balance(k, dv[0].lost.at(k));
    }
}

}  // namespace
}  // namespace wep
