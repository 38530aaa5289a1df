// Set-up of a structure node with openings and the checks of its openings.
#include "structures/structure_node_setup.h"

#include <algorithm>

#include "services/mod_writ.h"

namespace wep {

namespace {
// Rules applied around the computation of a structure node, each working only from its arguments.
// opening_tables settles the limit stations in ib_c, which can then serve the conveyance blocking
// test and the barrel and edge checks. The is_blocked functions answer with a flag, while the
// check functions end the run through mod_writ::error_stop. Both ends of a range count as inside
// it.
bool inside(float x, float lo, float hi) { return x >= lo && x <= hi; }
}  // namespace

void opening_tables(ib_c& c, const face_extent& ext) {
    const int n = c.n_open;
    if (n < 1) return;
    if (n == 1) {
        c.lim[0] = {ext.us_first, ext.us_last, ext.ds_first, ext.ds_last};
        return;
    }
    // An outer limit still at -undefined or undefined becomes the section's end station; one
    // already within the section stays.
    c.lim[0].us_l = std::max(c.lim[0].us_l, ext.us_first);
    c.lim[0].ds_l = std::max(c.lim[0].ds_l, ext.ds_first);
    c.lim[n - 1].us_r = std::min(c.lim[n - 1].us_r, ext.us_last);
    c.lim[n - 1].ds_r = std::min(c.lim[n - 1].ds_r, ext.ds_last);
    for (int k = 0; k + 1 < n; ++k) {
        // The match is exact, and the flags are only cleared here, so they must be true on entry.
        // A right limit of 120 beside a left limit of 110 clears both.
        if (c.lim[k].us_r != c.lim[k + 1].us_l || c.lim[k].ds_r != c.lim[k + 1].ds_l) {
            c.is_st_frozen = false;
            c.is_st_fixed = false;
        }
    }
}

encr_pair transfer_encroachment(float first, float last, float chst_l, float chst_r, float ds_chst_l, float ds_chst_r,
                                const encr_pair& ds, bool is_l, bool is_r) {
    const float centre_ds = 0.5f * (ds_chst_l + ds_chst_r);
    const float centre = 0.5f * (chst_l + chst_r);
    encr_pair us;
    // With a downstream centre of 150 and ds.sta_l 120 the offset is 30, so an upstream channel 90
    // to 130 (centre 110) gets 80. An offset of 10 would give 100, inside the channel, and is held
    // at 90.
    if (is_l) us.sta_l = std::max(first, std::min(chst_l, centre - (centre_ds - ds.sta_l)));
    if (is_r) us.sta_r = std::min(last, std::max(chst_r, centre + (ds.sta_r - centre_ds)));
    return us;
}

bool is_blocked_conveyance(const open_stations& lim, const encr_pair& us, const encr_pair& ds) {
    // An opening that only touches an encroachment station counts as outside, and being outside on
    // one face is enough to block it.
    const bool out_us = lim.us_r <= us.sta_l || lim.us_l >= us.sta_r;
    const bool out_ds = lim.ds_r <= ds.sta_l || lim.ds_l >= ds.sta_r;
    return out_us || out_ds;
}

bool is_blocked_culvert(const std::vector<barrel_stations>& barrels, const encr_pair& us, const encr_pair& ds) {
    // One barrel within the encroachments on both faces keeps the opening flowing; an empty list
    // counts as blocked.
    for (const barrel_stations& b : barrels)
        if (inside(b.us, us.sta_l, us.sta_r) && inside(b.ds, ds.sta_l, ds.sta_r)) return false;
    return true;
}

bool is_blocked_bridge(float lid_mid_us, float lid_mid_ds, bool is_us, bool is_ds, const encr_pair& us,
                       const encr_pair& ds) {
    // Only an encroached face is tested, and a lid centre exactly on an encroachment station is
    // not blocked.
    if (is_us && (lid_mid_us < us.sta_l || lid_mid_us > us.sta_r)) return true;
    return is_ds && (lid_mid_ds < ds.sta_l || lid_mid_ds > ds.sta_r);
}

known_upstream upstream_known(int type, float value, float eg_ds, float ws_ds) {
    known_upstream k;
    switch (type) {
    case 2:
        k.is_eg = true;
        k.value = eg_ds + value;
        break;
    case 3:
        k.is_ws = true;
        k.value = value;
        break;
    case 4:
        k.is_ws = true;
        k.value = ws_ds + value;
        break;
    default:
        break;
    }
    return k;
}

int node_step(int node_type, bool is_sub, bool is_contracted, bool is_extra_approach) {
    if (!is_sub) return 1;
    // Upstream nodes have lower indices: from node 10 a contracted bridge leads to node 8, or to 7
    // with the extra approach section.
    if (node_type == node_kind::bridge && is_contracted) return is_extra_approach ? -3 : -2;
    return -1;
}

void check_culvert_barrels(const std::vector<barrel_stations>& barrels, const open_stations& lim) {
    for (const barrel_stations& b : barrels)
        if (!inside(b.us, lim.us_l, lim.us_r) || !inside(b.ds, lim.ds_l, lim.ds_r))
            mod_writ::error_stop({"STAGNATION POINTS PAST CULVERT CENTERLINE", "PROGRAM ABORTED IN I_CLVRT"});
}

void check_bridge_edges(const bridge_edges& e, bool has_prev, const open_stations& prev, bool has_next,
                        const open_stations& next) {
    // The 0.01 ft tolerance absorbs small differences: against a previous limit of 100, an edge at
    // 99.995 passes and one at 99.98 stops the run.
    const bool left = has_prev && (e.us_left < prev.us_r - 0.01f || e.ds_left < prev.ds_r - 0.01f);
    const bool right = has_next && (e.us_right > next.us_l + 0.01f || e.ds_right > next.ds_l + 0.01f);
    if (left || right)
        mod_writ::error_stop({"STAGNATION POINTS INSIDE BRIDGE OPENING", "PROGRAM ABORTED IN I_UNIT"});
}

}  // namespace wep
