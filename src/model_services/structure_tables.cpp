// Structure property tables (see structure_tables.h).
#include "model_services/structure_tables.h"

#include <algorithm>

#include "services/table_search.h"

namespace wep {

// Reads pier and deck-weir values from precomputed tables of at most 20 rows by linear
// interpolation between the two rows around a given level. The pier look-up holds the last row
// above its table, while the weir look-up reports through its valid flag whether the table could
// be used.
pier_values t_p_get(float ws, int isec) {
    using namespace mod_pier;
    pier_values v;
    const int c = isec - 2;  // table of the section (sections 2 and 3)
    if (c < 0 || c > 1) return v;
    const int n = std::clamp<int>(num_a[c], 0, 20);
    const float* wl = wsel_a[c];
    const float* ar = area_a[c];
    const float* st = p_static_a[c];
    if (n < 1) return v;
    if (ws >= wl[n - 1]) return {ar[n - 1], st[n - 1]};
    int k = 1;
    bool exact = false;
    findct(wl, n, ws, k, exact);
    k = std::min(k, n);
    if (k < 2) return v;
    if (exact) return {ar[k - 1], st[k - 1]};
    intrpt(wl[k - 2], wl[k - 1], ws, ar[k - 2], ar[k - 1], v.area);
    intrpt(wl[k - 2], wl[k - 1], ws, st[k - 2], st[k - 1], v.p_static);
    return v;
}

void t_w_get(float egel, const weir_i& /*w*/, float ws_down, deck_weir_flows& wo, bool& valid) {
    using namespace mod_weir;
    wo = deck_weir_flows{};
    valid = false;
    const int n = std::clamp<int>(num, 0, 20);
    if (n < 2 || !(egel >= egel_a(2))) return;
    const float subm = (ws_down - t_w_elmin) / (egel - t_w_elmin);
    // The table serves only low submergence: with t_w_elmin 100 and egel 110, a downstream level
    // of 107 gives 0.7 and passes, 108 gives 0.8 and leaves valid false.
    if (!(subm < 0.76f)) return;
    int k = 1;
    bool exact = false;
    findct(&egel_a(1), n, egel, k, exact);
    if (k > n) return;
    valid = true;
    wo.submergence = subm;
    if (k < 2) {
        wo.q_l = wo.q_ch = wo.q_r = wo.q_total = 0.0f;
        return;
    }
    float q[3];
    for (int part = 2; part <= 4; ++part)
        intrpt(egel_a(k - 1), egel_a(k), egel, qtlmr_a(part, k - 1), qtlmr_a(part, k), q[part - 2]);
    wo.q_l = q[0];
    wo.q_ch = q[1];
    wo.q_r = q[2];
    // The total is the sum of the interpolated parts, so it agrees with them.
    wo.q_total = q[0] + q[1] + q[2];
}

}  // namespace wep
