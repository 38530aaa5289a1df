// Courant numbers of a time step: per computation node a total and a channel number,
// by the length/velocity form (default) or the residence-time form
// (mod_un_con::is_courant_residence_time). The channel numbers drive the adaptive step.

#include "network/courant.h"

#include <algorithm>
#include <cstdint>

#include "network/network_properties.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// The pointer refers into node_a itself; callers must test it for null before use.
const node* node_of(int32_t ics) {
    if (ics < 1 || ics > mod_tepo::ics2node.ubound()) return nullptr;
    const int32_t n = mod_tepo::ics2node(ics);
    return (n >= 1 && n <= mod_data::node_a.ubound()) ? &mod_data::node_a(n) : nullptr;
}

// Length across the junction at the downstream end of the reach of node record n, for
// that node record (the last matching entry of the junction's list); 0 without one.
float junction_length(const node& nd, int32_t n) {
    const int32_t r = nd.reach_pt;
    if (r < 1 || r > mod_data::reach.ubound() || !mod_data::reach(r).is_jct_ds) return 0.0f;
    const int32_t j = mod_data::reach(r).jct_ds;
    if (j < 1 || j > mod_data::junction.ubound()) return 0.0f;
    const junction& jc = mod_data::junction(j);
    float len = 0.0f;
    // The loop is capped at junction_reach_max so that a larger num_us cannot run past the
    // junction's lists.
    for (int32_t k = 1; k <= std::min(jc.num_us, junction_reach_max); ++k)
        if (jc.node_us(k) == n) len = jc.len_a(k);
    return len;
}

// dt: the step length (s).
void length_velocity_form(float dt) {
    namespace cc = mod_ccomp;
    const int32_t ncs = mod_cxs::ncs;
    // Kept outside the loop on purpose of use: at the last section of a reach that another
    // follows, lm still holds the channel length of the segment above, and the channel number
    // there is formed with it.
    float lm = 0.0f;
    for (int32_t i = 1; i <= ncs && i <= cc::courant_a.ubound(); ++i) {
        const node* nd = node_of(i);
        float v = cc::vel_total_best_a(i);
        float vc = cc::vel_ch_best_a(i);
        float l = 0.0f;
        const node* next = i < ncs ? node_of(i + 1) : nullptr;
        // Two neighbouring sections form a segment only within one reach; the very last section of
        // the network has no neighbour and uses its own velocities.
        if (nd && (i == ncs || (next && next->reach_pt == nd->reach_pt))) {
            if (i < ncs) {
                v = 0.5f * (cc::vel_total_best_a(i) + cc::vel_total_best_a(i + 1));
                vc = 0.5f * (cc::vel_ch_best_a(i) + cc::vel_ch_best_a(i + 1));
            }
            lm = nd->len_ch;
            // A weighted length of zero means none was set for the section, and the channel length
            // stands in for it.
            l = cc::length_weighted_best_a(i) != 0.0f ? cc::length_weighted_best_a(i) : lm;
        } else if (nd) {
            l = junction_length(*nd, mod_tepo::ics2node(i));
        }
        // Segment velocities of 4 and 6 ft/s average to 5; with dt 60 s and a length of 500 ft the
        // number is 0.6. A length of practically zero yields 0 instead of a division.
        cc::courant_a(i) = l > 0.0001f ? v * dt / l : 0.0f;
        cc::courant_channel_a(i) = lm > 0.0001f ? vc * dt / lm : 0.0f;
    }
}

// Walks each reach downstream in pairs of cross sections and divides the step by the time the
// outflow needs to empty the water between them. Each result is stored at the pair's upstream
// section.
void residence_time_form(float dt) {
    namespace cc = mod_ccomp;
    for (long r = 1; r <= mod_data::reach.size(); ++r) {
        const int32_t first = mod_data::reach(r).node_first;
        const int32_t last = mod_data::reach(r).node_last;
        if (first < 1 || first > mod_tepo::node2ics.ubound()) continue;
        int32_t ku = mod_tepo::node2ics(first);
        if (ku < 1 || ku > cc::q.ubound()) continue;
        float q1 = cc::q(ku) + cc::dq(ku);
        cvar_values c1 = cvar(0.0f, q1, cc::z(ku) + cc::dz(ku), ku);
        int32_t up = first;
        for (int32_t n = first + 1; n <= last && n <= mod_data::node_a.ubound(); ++n) {
            // Nodes of other kinds are passed over without moving ku or up, so a pair can span a
            // structure.
            if (mod_data::node_a(n).node_type != node_kind::cross_section) continue;
            const int32_t kd = mod_tepo::node2ics(n);
            if (kd < 1 || kd > cc::q.ubound()) continue;
            const float q2 = cc::q(kd) + cc::dq(kd);
            const cvar_values c2 = cvar(0.0f, q2, cc::z(kd) + cc::dz(kd), kd);
            float qout, s;
            // Picks the larger of the flows leaving through the two ends, q2 downstream and -q1
            // upstream. With q1 = -50 and q2 = 30 the upstream end governs at 50, and the
            // conveyance split s is taken from that same end.
            if (q2 <= -q1) {
                qout = -q1;
                s = c1.cch / (c1.cch + c1.cv);
            } else {
                qout = q2;
                s = c2.cch / (c2.cch + c2.cv);
            }
            const float qch = qout * s;
            const float vch = 0.5f * (c1.ac + c2.ac) * mod_data::node_a(up).len_ch;
            // With 200 cfs in the channel, areas of 90 and 110 sq ft and a length of 500 ft, the
            // volume is 50000 cu ft and empties in 250 s, so a 60 s step gives 0.24. When water
            // enters at both ends qout is negative and the number is 0.
            cc::courant_channel_a(ku) = qch > 0.0f ? dt / (vch / qch) : 0.0f;
            const float vt = 0.5f * (c1.av + c2.av) + vch;
            cc::courant_a(ku) = qout > 0.0f ? dt / (vt / qout) : 0.0f;
            // The downstream section becomes the next pair's upstream one, which saves a second
            // property lookup; all four values must move together.
            ku = kd;
            q1 = q2;
            c1 = c2;
            up = n;
        }
    }
}

}  // namespace

// The velocities, or the stages and flows with their changes, must hold the solved step before
// this call, since both forms only read them.
void courant_calc(const step_clock& clock) {
    if (mod_un_con::is_courant_residence_time)
        residence_time_form(clock.dt_sec_from_hours);
    else
        length_velocity_form(clock.dt_sec_from_hours);
}

bool courant_needed() {
    namespace uc = mod_un_con;
    // The two Courant output switches count only while the exchange file is being written; the
    // adaptive step is enough by itself.
    return uc::is_adapt_time_step || (uc::is_qw_write && (uc::is_qw_courant_ch || uc::is_qw_courant_total));
}

}  // namespace wep
