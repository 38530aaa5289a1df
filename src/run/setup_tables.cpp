// Look-back windows, property tables and pump-rule links of the unsteady set-up.

#include "run/setup_tables.h"

#include <algorithm>
#include <cstdint>

#include "core/markers.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/rules.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/xs_tables.h"

namespace wep {

// Estimates the steps in a window of t hours, then adds 30 percent and 10 more entries as reserve.
// The step lengths are divisors, so they must be set before this is called. A window of 0 still
// gives 10 entries.
int32_t lookback_count(float t) {
    using namespace mod_time;
    int32_t m;
    if (d_time_delta_norm > d_time_delta_warmup) {
        // Hours covered by the warm-up. A window that fits inside it is counted in warm-up steps
        // alone.
        const float w = static_cast<float>(time_number_of_warmup) * static_cast<float>(d_time_delta_warmup);
        if (w >= t) {
            m = static_cast<int32_t>(t / d_time_delta_warmup);
        } else {
            // A longer window takes all warm-up steps plus the remainder in normal steps. With 8
            // warm-up steps of 0.25 h, a normal step of 0.5 h and t = 5, w is 2 h and m = 8 + 3 /
            // 0.5 = 14; the return value is then 18 + 10 = 28.
            m = static_cast<int32_t>(static_cast<double>(static_cast<int32_t>(w / d_time_delta_warmup)) +
                                     (t - w) / d_time_delta_norm);
        }
    } else {
        m = static_cast<int32_t>(t / d_time_delta_norm);
    }
    return static_cast<int32_t>(static_cast<float>(m) * 1.3f) + 10;
}

// Sizes one value history per variable from its own window, and one list of times, shared by them,
// from the longest window. Needs the time steps that lookback_count divides by.
void varo_init_lookback() {
    lookback_time_rec& lt = mod_un_data::lookback_time;
    lt.time_span = 0.0f;
    for (long i = 1; i <= std::min<long>(lt.num_var, mod_un_data::lookback_var_a.size()); ++i) {
        lookback_var& v = mod_un_data::lookback_var_a(i);
        // A variable whose var_ref lies outside the table keeps a window of 0 and so gets the
        // minimum history.
        float window = 0.0f;
        if (v.var_ref >= 1 && v.var_ref <= mod_data::var_get_misc_a.ubound())
            window = mod_data::var_get_misc_a(v.var_ref).lookback_start_hr;
        v.time_back = window;
        lt.time_span = std::max(lt.time_span, window);
        // Stored before the allocation call, which is passed only the index of the variable.
        v.num_value_max = lookback_count(window);
        mod_un_data::mod_lookback_var_val_alloc(static_cast<int32_t>(i));
        v.num_value = 0;
    }
    lt.num_time_max = lookback_count(lt.time_span);
    mod_un_data::mod_lookback_time_alloc();
    lt.num_time = 0;
}

// Fills the elevation column from the bottom up: z_min, then the pilot elevation if there is one,
// then rows spaced by dz from z_start. With z_min 100, pilot 102, z_start 103 and dz 0.5 the rows
// are 100, 102, 103, 103.5; without the pilot they are 100, 103, 103.5.
void varo_init_xs_tab() {
    mod_cxs::xs_tab_alloc();
    for (int32_t c = 1; c <= mod_cxs::ncs; ++c) {
        if (c > mod_data::cvar_xs_a.ubound() || c > mod_cxs::xs_tab_a.ubound()) break;
        const cvar_xs& cv = mod_data::cvar_xs_a(c);
        // Two rows beyond np leave room for the minimum and the pilot elevation.
        mod_cxs::xs_tab_var_alloc(c, cv.np + 2);
        xs_tab& tab = mod_cxs::xs_tab_a(c);
        tab.clear_rows();
        tab.z_min = cv.z_min;
        // A z_pt of 1.0e38 or more, or one not above z_min, means no pilot row; z_pilot then
        // equals z_min.
        tab.is_pilot = cv.z_pt < 1.0e38f && cv.z_pt > cv.z_min;
        tab.z_pilot = tab.is_pilot ? cv.z_pt : cv.z_min;
        tab.row_last = 0;
        // Limited to the allocated size, so the writes below stay inside wsel_a even if num_row is
        // larger.
        const int32_t rows = std::min<int32_t>(tab.num_row > 0 ? tab.num_row : cv.np + 2,
                                               static_cast<int32_t>(tab.wsel_a.size()));
        if (rows >= 1) tab.wsel_a(1) = tab.z_min;
        int32_t first_regular = 2;
        if (tab.is_pilot && rows >= 2) {
            tab.wsel_a(2) = tab.z_pilot;
            first_regular = 3;
        }
        for (int32_t r = first_regular; r <= rows; ++r)
            tab.wsel_a(r) = cv.z_start + static_cast<float>(r - first_regular) * cv.dz;
        if (tab.len_a.size() < 4) tab.len_a.allocate(4);
        // Node 0 stands for a section without a node; its reach lengths are not written here.
        const int32_t n = c <= mod_tepo::ics2node.ubound() ? mod_tepo::ics2node(c) : 0;
        if (n >= 1 && n <= mod_data::node_a.ubound()) {
            const node& nd = mod_data::node_a(n);
            tab.len_a(1) = nd.len_ch;
            tab.len_a(2) = nd.len_lob;
            tab.len_a(3) = nd.len_ch;
            tab.len_a(4) = nd.len_rob;
        }
    }
}

void varo_init_pump_rule(const pump_i& p, rule_con& rc) {
    // Each pump's switch-on and switch-off elevations become the rule set's own, so that a
    // rule that hands a pump back to its trigger elevations finds them.
    const int32_t groups = std::clamp<int32_t>(p.num_grp, 0, pump_groups_max);
    for (int32_t g = 1; g <= groups; ++g) {
        const pump_grp& gi = p.grp(g);
        pump_group_con_t& pg = rc.pump_group_con(g);
        // The clamps keep both indices within the fixed group and pump limits, whatever counts the
        // input record holds.
        for (int32_t j = 1; j <= std::clamp<int32_t>(gi.num_pump, 0, pumps_of_group_max); ++j) {
            pg.wsel_on(j) = gi.pump(j).el_on;
            pg.wsel_off(j) = gi.pump(j).el_off;
        }
    }
}

void varo_init_pump_rules() {
    if (mod_data::rule_con_a.size() < 1) return;
    // Pump stations that have their run-time state.
    const long n = std::min<long>(mod_data::pump_i_a.size(), mod_pump::pump_c_a.size());
    for (long k = 1; k <= n; ++k) {
        const pump_i& p = mod_data::pump_i_a(k);
        // nrule_con is a 1-based index into rule_con_a. If two stations name the same rule set,
        // the later one overwrites the elevations of the pumps they have in common.
        if (!p.is_rule_con || p.nrule_con < 1 || p.nrule_con > mod_data::rule_con_a.ubound()) continue;
        varo_init_pump_rule(p, mod_data::rule_con_a(p.nrule_con));
    }
}

}  // namespace wep
