// Navigation-dam control of the steady profile. See steady_nav_dam.h.
#include "steady/steady_nav_dam.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "hydraulics/steady_records.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/profile_results.h"

namespace wep {

namespace {

int32_t num_dams_listed() {
    return std::min<int32_t>({mod_iw::num_i_weir, static_cast<int32_t>(mod_iw::i_weir_c_a.size()),
                              static_cast<int32_t>(mod_data::i_weir_i_a.size())});
}

// Total opening of a dam for profile npr in gate groups: every fully open group counts 1,
// the first group that is not fully open its fraction, and the groups after it nothing.
float open_total_of_profile(const i_weir_i& rec, int32_t npr) {
    const auto& open = mod_profile::gate_open_prof_a;
    float total = 0.0f;
    for (int32_t k = 1; k <= std::min<int32_t>(rec.num_gate, gate_groups_max); ++k) {
        const gate_i& g = rec.gate(k);
        const bool known = open.allocated() && npr >= open.lbound(1) && npr <= open.ubound(1) &&
                           g.gate_no >= open.lbound(2) && g.gate_no <= open.ubound(2);
        const float op = known ? open(npr, g.gate_no) : 0.0f;
        if (op >= g.opening_max) {
            total += 1.0f;
            continue;
        }
        if (g.opening_max > 0.0f) total += op / g.opening_max;
        break;
    }
    return total;
}

// Factor on the closed fraction (too high) or the open fraction (too low) while only one side
// of the target has been seen, by pass number.
float one_side_factor(bool is_high, int32_t iter) {
    static constexpr float high[] = {0.9f, 0.8f, 0.5f};
    static constexpr float low[] = {0.9f, 0.8f, 0.5f, 0.2f, 0.05f};
    const int32_t t = std::max(iter, 1);
    if (is_high) return t <= 3 ? high[t - 1] : 0.0f;
    return t <= 5 ? low[t - 1] : 0.0f;
}

[[noreturn]] void bad_dam(int32_t k, const std::string& what) {
    mod_writ::error_stop(std::vector<std::string>{"Navigation dam of inline structure " + std::to_string(k) + ": " + what,
                                                  "The steady profile cannot control its gates."});
}

}  // namespace

// ---------------------------------------------------------------------------
void nav_dam_prof_ini(int32_t npr) {
    for (int32_t k = 1; k <= num_dams_listed(); ++k) {
        const i_weir_i& rec = mod_data::i_weir_i_a(k);
        if (!rec.is_nav_dam) continue;
        i_weir_c& c = mod_iw::i_weir_c_a(k);
        c.open_total = open_total_of_profile(rec, npr);
        c.open_lo = 0.0f;
        c.open_hi = static_cast<float>(rec.num_gate);
        c.w4 = undefined;
        c.ws_hi = undefined;
        c.ws_lo = -undefined;
        c.n_above = 0;
        c.n_below = 0;
    }
}

// ---------------------------------------------------------------------------
bool m_nav_dam(const job_c& /*jc*/, int32_t iter, bool is_last, flag_set& flags) {
    mod_iw::is_i_w_finished = true;
    for (int32_t k = 1; k <= num_dams_listed(); ++k) {
        const i_weir_i& rec = mod_data::i_weir_i_a(k);
        if (!rec.is_nav_dam || rec.num_gate < 1) continue;
        // The control section's water surface and the profile's target.
        const int32_t h = rec.nsec_hg;
        if (h < 1 || h > mod_data::node_a.ubound())
            bad_dam(k, "its control point (node " + std::to_string(h) + ") is not a node of the model.");
        const int32_t nxs = mod_data::node_a(h).nxs;
        if (nxs < 1 || nxs > static_cast<int32_t>(mod_data::wsprof.size()))
            bad_dam(k, "its control point (node " + std::to_string(h) + ") is not a cross section.");
        const auto& targets = mod_profile::iw_wsel_nav_prof_a;
        const int32_t npr = mod_data::npr;
        if (!targets.allocated() || npr < targets.lbound(1) || npr > targets.ubound(1) || rec.niw < targets.lbound(2) ||
            rec.niw > targets.ubound(2))
            bad_dam(k, "no target water surface is given for profile " + std::to_string(npr) + ".");
        const float ws = mod_data::wsprof(nxs).wsel;
        if (!is_defined(ws)) continue;  // the control section is not computed in this pass
        nav_dam_con(mod_iw::i_weir_c_a(k), ws, targets(npr, rec.niw), rec.num_gate, rec.nav_tol, iter, is_last,
                    mod_iw::is_i_w_finished, flags);
    }
    return mod_iw::is_i_w_finished;
}

// ---------------------------------------------------------------------------
void nav_dam_con(i_weir_c& c, float ws, float target, int32_t num_group, float tol, int32_t iter, bool is_last,
                 bool& finished, flag_set& flags) {
    // 1. Within the tolerance? (A pool within it still gets a new opening below.)
    if (std::fabs(ws - target) > tol) {
        finished = false;
        if (is_last) f_set(flags, 30 + 101);
    }
    // 2. Side of the target and brackets.
    const bool is_high = ws >= target;
    if (is_high) {
        c.n_below = 0;
        if (ws >= c.ws_hi) ++c.n_above;
        c.ws_hi = std::min(c.ws_hi, ws);
        c.open_lo = std::max(c.open_lo, c.open_total);
    } else {
        c.n_above = 0;
        if (ws < c.ws_lo) ++c.n_below;
        c.ws_lo = std::max(c.ws_lo, ws);
        c.open_hi = std::min(c.open_hi, c.open_total);
    }
    // 3. Fractions of the full opening.
    const float n = static_cast<float>(num_group);
    float g = c.open_total / n;
    const float g_max = c.open_lo / n, g_min = c.open_hi / n;
    const auto bracketed = [&] {
        if (iter % 2 == 0) return (g_max + g_min) / 2.0f;
        float y = 0.0f;
        intrpt(c.ws_hi, c.ws_lo, target, g_max, g_min, y);
        return y;
    };
    if (is_high) {
        // 4. Too high: open further.
        if (c.ws_lo < -1.0e38f) g = 1.0f - (1.0f - g) * one_side_factor(true, iter);
        else if (c.n_above >= 1) g = (g_max + g_min) / 2.0f;
        else g = bracketed();
    } else {
        // 5. Too low: close.
        if (c.ws_hi > 1.0e38f) g = g * one_side_factor(false, iter);
        else if (c.n_below >= 1) g = (g_max + g_min) / 2.0f;
        else g = bracketed();
    }
    // 6.
    c.open_total = g * n;
}

}  // namespace wep
