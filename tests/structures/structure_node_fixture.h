// Structure nodes of steady profiles in tests: the last node of a type, and a structure node
// computed again from the profile's state of the section after it.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "hydraulics/hydpar.h"
#include "hydraulics/steady_records.h"
#include "steady/steady_test_plans.h"
#include "state/mod_data.h"
#include "structures/structure_node_open.h"

namespace wep::test {

// The last node of the given type (0: none).
inline int32_t last_node_of_type(int type) {
    int32_t n = 0;
    for (int32_t k = 1; k <= static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == type) n = k;
    return n;
}

// What a structure node computed again gives back.
struct node_answer {
    int32_t ns = 0;   // the node index moved onto the computed section
    hyd_pr known, calc;
    flag_set flags;
    ib_c c;           // the split of a multiple-opening node
};

// Node n again, the section after it at the water surface ws_ds of the profile; a node of
// several openings through i_open_multiple, else i_open.
// jc_in: the run-control record to compute with (nullptr: the run's own).
inline node_answer node_again(int32_t n, float ws_ds, bool is_multiple, job_c* jc_in = nullptr) {
    node_answer a;
    step_recs s4;
    load_section(n + 1, s4);
    hydpar(ws_ds, s4.nd.q, *s4.xs, s4.xc, *s4.o);
    a.known = s4.o->hp;
    job_c own = mod_data::job_c_sav;
    job_c& jc = jc_in ? *jc_in : own;
    node nd;
    md_node(n, nd);
    a.ns = n;
    if (is_multiple) a.c = i_open_multiple(a.ns, jc, nd, a.known, a.calc, a.flags);
    else i_open(a.ns, jc, nd, a.known, a.calc, a.flags);
    return a;
}

// A 50 ft rectangular channel (bed 101 at the top, n 0.03, slope 0.001, 300 cfs, normal depth
// about 2.2 ft) with a bench at 112 from station 50 to 70, crossed at station 1800 by a node of
// two openings: the channel as a conveyance opening (0-50) and `bench_opening` over the bench
// (its stagnation stations 50-70 added here); road crest 120.
inline nlohmann::json bench_node_plan(nlohmann::json bench_opening) {
    using nlohmann::json;
    constexpr double q = 300.0, bench = 112.0;
    json xs = steady_test::rect_sections(6, 400, 0.001, 101, 50, 0.03, 2400);
    for (json& x : xs) {
        const double inv = x["shape"]["invert"].get<double>();
        x.erase("shape");
        x["points"] = {{0, inv + 30}, {0, inv}, {50, inv}, {50, bench}, {70, bench}, {70, inv + 30}};
        x["banks"] = {0, 50};
    }
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches", {steady_test::reach_json("Main", q, steady_test::flow_end(q), steady_test::normal_end(0.001), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    bench_opening["stagnation"] = {50, 70, 50, 70};
    plan["structures"] = {{{"type", "multiple_opening"},
                           {"name", "Road"},
                           {"river", "Creek"},
                           {"reach", "Main"},
                           {"station", "1800"},
                           {"weir", {{"coefficient", 2.6}, {"crest", {{0, 120.0}, {70, 120.0}}}}},
                           {"openings",
                            {{{"type", "conveyance"}, {"stagnation", {0, 50, 0, 50}}, {"lengths", {20, 30, 20}}},
                             bench_opening}}}};
    return plan;
}

}  // namespace wep::test
