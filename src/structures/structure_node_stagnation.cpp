// Stagnation points between the openings of a multiple-opening node.
#include "structures/structure_node_stagnation.h"

#include <algorithm>

namespace wep {

namespace {
// Places the stations that divide a node's faces between its flowing openings, writing c.st from
// the limits in c.lim and the flows in c.q. A lone flowing opening is handled first; otherwise one
// pass from left to right carries each dividing station on as the next opening's start. n_flow
// must equal the number of set is_flow switches. usable rejects a conveyance that is nearly zero
// or undefined.
bool usable(float k) { return k > 0.01f && k < 3.0e38f; }
}  // namespace

void place_stagnation(ib_c& c, int n_flow, const section_conveyance& us, const section_conveyance& ds) {
    const int n = c.n_open;
    if (n_flow == 1) {
        if (n == 1) {
            c.st[0] = {us.sta_first, us.sta_last, ds.sta_first, ds.sta_last};
            return;
        }
        if (c.is_st_frozen) return;
        for (int j = 0; j < n; ++j) {
            if (!c.is_flow[j]) continue;
            open_stations& s = c.st[j];
            // A lone flowing opening reaches past its own limits to those of its neighbours. Dry
            // openings keep their previous stations.
            s.us_l = j == 0 ? us.sta_first : c.lim[j - 1].us_r;
            s.us_r = j == n - 1 ? us.sta_last : c.lim[j + 1].us_l;
            s.ds_l = j == 0 ? ds.sta_first : c.lim[j - 1].ds_r;
            s.ds_r = j == n - 1 ? ds.sta_last : c.lim[j + 1].ds_l;
        }
        return;
    }
    if (n_flow < 2 || c.is_st_frozen) return;
    c.is_ds_limited = false;
    float start_us = 0.0f, start_ds = 0.0f;
    bool after_dry = true;
    int met = 0;
    for (int k = 0; k < n; ++k) {
        if (!c.is_flow[k]) {
            after_dry = true;
            continue;
        }
        const open_stations& lim = c.lim[k];
        if (after_dry) {
            start_us = lim.us_l;
            start_ds = lim.ds_l;
        }
        ++met;
        open_stations& s = c.st[k];
        if (c.type[k] == open_conveyance) {
            s = lim;
            start_us = lim.us_r;
            start_ds = lim.ds_r;
        } else if (met < n_flow && k + 1 < n && c.is_flow[k + 1] && c.type[k + 1] != open_conveyance) {
            const open_stations& next = c.lim[k + 1];
            // 300 of 1000 cfs gives 0.3 of the section's total conveyance, counted from the start
            // station. q_total must not be zero.
            const float share = c.q[k] / c.q_total;
            float r_ds = usable(ds.k_total) ? ds.station_at(start_ds, share * ds.k_total) : next.ds_l;
            // The point is held between the next opening's left limit and this one's right limit;
            // the right limit is applied last and wins if the two conflict.
            if (r_ds < next.ds_l) {
                r_ds = next.ds_l;
                c.is_ds_limited = true;
            }
            if (r_ds > lim.ds_r) {
                r_ds = lim.ds_r;
                c.is_ds_limited = true;
            }
            float r_us = usable(us.k_total) ? us.station_at(start_us, share * us.k_total) : next.us_l;
            r_us = std::min(std::max(r_us, next.us_l), lim.us_r);
            s = {start_us, r_us, start_ds, r_ds};
            start_us = r_us;
            start_ds = r_ds;
        } else {
            // The start stations need no update: what follows is dry, a conveyance opening that
            // sets its own, or the end.
            s = {start_us, lim.us_r, start_ds, lim.ds_r};
        }
        after_dry = false;
    }
}

}  // namespace wep
