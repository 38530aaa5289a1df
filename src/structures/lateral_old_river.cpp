// The old-river structure's flow from the split between two rivers.
#include "structures/lateral_old_river.h"

#include <algorithm>
#include <string>
#include <vector>

#include "services/mod_writ.h"
#include "state/network_unknowns.h"
#include "state/topology.h"

namespace wep {

float old_river_node_flow(int32_t node, float theta) {
    const auto& n2i = mod_tepo::node2ics;
    // A node outside the map gets index 0, and an index outside either flow array makes the
    // function return zero flow.
    const int32_t i = node >= n2i.lbound() && node <= n2i.ubound() ? n2i(node) : 0;
    if (i < mod_ccomp::q.lbound() || i > mod_ccomp::q.ubound() || i < mod_ccomp::dq.lbound() ||
        i > mod_ccomp::dq.ubound())
        return 0.0f;
    // Flow at the weighted time level: q = 1000, dq = 50 and theta = 0.6 give 1030.
    return theta * mod_ccomp::dq(i) + mod_ccomp::q(i);
}

old_river_split old_river_split_of(const old_river_rec& rec, float q_fixed, float theta) {
    old_river_split s;
    s.is_split = rec.is_active;
    s.div_fraction = rec.frac;
    s.q_fixed = q_fixed;
    s.q_div_desired = rec.q_div_desired;
    s.q_div_act = rec.q_div_act;
    // The node flows are read just for an active split; otherwise old_river_flow uses q_fixed.
    if (s.is_split) {
        s.q_miss_us = old_river_node_flow(rec.node_div_us, theta);
        s.q_atch_us = old_river_node_flow(rec.node_out_us, theta);
    }
    return s;
}

float old_river_flow(const old_river_split& s, int32_t iter, float q_riv) {
    float flow = s.q_fixed;
    if (s.is_split) {
        const float q_div = s.div_fraction * (s.q_miss_us + s.q_atch_us);
        // The diversion is the wanted share of both rivers less what the second already carries,
        // at most 70% of the first. A fraction of 0.3 with 900 and 100 gives 300 - 100 = 200,
        // under the cap of 630.
        flow = std::min(q_div - s.q_atch_us, 0.7f * s.q_miss_us);
        const float d = s.q_div_desired;
        const float q_diff = s.q_div_desired - s.q_div_act;
        // The first iterations use the raw split. Later ones lean towards the desired flow, some
        // adding the shortfall q_diff, to steady the result.
        if (iter >= 2) {
            if (iter <= 3) {
                flow = 0.5f * flow + 0.5f * d;
            } else if (iter == 4) {
                flow = 0.5f * flow + 0.5f * d + 0.5f * q_diff;
            } else if (iter <= 6) {
                flow = 0.3f * flow + 0.7f * d;
            } else if (iter == 7) {
                flow = 0.3f * flow + 0.7f * d;
                flow = flow + 0.5f * q_diff;
            } else {
                flow = 0.3f * flow + 0.7f * d;
                flow = flow + q_diff;
                // Both tests hold at iteration 10, and the later one wins: the flow is then
                // exactly the desired one.
                if (iter % 2 == 0) flow = 0.5f * flow + 0.5f * d;
                if (iter % 5 == 0) flow = d;
            }
            // Applied after the corrections, so they can't carry the flow more than 20% from the
            // desired value.
            flow = std::min(flow, 1.2f * d);
            flow = std::max(flow, 0.8f * d);
        }
    }
    flow = std::max(flow, 0.0f);
    // The river limit comes last and can push the flow below that band.
    return std::min(flow, 0.9f * q_riv);
}

float wl_un_old_river(const old_river_split& s, int32_t iter, float q_riv, lw_calc& c) {
    const float flow = old_river_flow(s, iter, q_riv);
    constexpr std::size_t k = 1;  // the second segment carries the whole flow
    // Without a second segment just the total is set. The values are assigned, not added, and zero
    // derivatives make the flow independent of the water levels.
    if (c.q_sta.size() > k) {
        c.q_sta[k] = flow;
        c.q_sta_hw[k] = flow;
        c.q_sta_tw[k] = -flow;
        c.q_weir_sta[k] = 0.0f;
        c.dqdz_hw_sta[k] = 0.0f;
        c.dqdz_tw_sta[k] = 0.0f;
    }
    c.q_total = flow;
    return flow;
}

void lw_old_river_check(const lw_layout& l, std::string_view name) {
    // Three headwater points bound two cells.
    if (l.n_seg() >= 2 && l.hw_n() >= 3) return;
    mod_writ::error_stop(std::vector<std::string>{"Lateral structure " + std::string(name) + " is the old-river structure but has " +
                              std::to_string(std::max(l.n_seg(), 0)) + " segment(s) and " +
                              std::to_string(std::max(l.hw_n() - 1, 0)) + " headwater cell(s);",
                          "it needs at least two of each."});
}

}  // namespace wep
