// Lateral-structure records and their working-record routines.
#include "state/lateral_structure.h"

namespace wep {

l_weir_i::l_weir_i() = default;
l_weir_i::l_weir_i(const l_weir_i&) = default;
l_weir_i::l_weir_i(l_weir_i&&) noexcept = default;
l_weir_i& l_weir_i::operator=(const l_weir_i&) = default;
l_weir_i& l_weir_i::operator=(l_weir_i&&) noexcept = default;
l_weir_i::~l_weir_i() = default;

namespace mod_data {
// Records as set up for the job: md_lat_w deep-copies an entry into the caller's record before
// completing it, so profile and time values do not reach this list.
Array1<l_weir_i> l_weir_i_a;
Array1<weir_c_sta> l_weir_c_sta_a;
}  // namespace mod_data

}  // namespace wep

#include <algorithm>

#include "core/markers.h"
#include "state/gate_start_openings.h"
#include "state/lateral_state.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/structure_hooks.h"
#include "core/state_reset.h"

namespace wep {

// The dynamic components copy by the deep-copy rule through their own assignment.
void deep_copy(lw_crest& dst, const lw_crest& src) { dst = src; }

// With 5 stations and 3 elevations the profile has 3 points, and num_pt and num_alloc are both 3.
// If either list is empty, both counts are 0 and the copy loop does not run.
lw_crest crest_of(std::span<const float> sta, std::span<const float> el) {
    const std::size_t n = std::min(sta.size(), el.size());
    lw_crest p;
    p.sta_a.allocate(1, static_cast<long>(n));
    p.elev_a.allocate(1, static_cast<long>(n));
    for (std::size_t i = 0; i < n; ++i) {
        p.sta_a(static_cast<long>(i) + 1) = sta[i];
        p.elev_a(static_cast<long>(i) + 1) = el[i];
    }
    // The lists are sized to the points exactly, so there is no spare room for adding one.
    p.num_pt = p.num_alloc = static_cast<int32_t>(n);
    return p;
}
void deep_copy(lw_side& dst, const lw_side& src) { dst = src; }
void deep_copy(l_weir_i& dst, const l_weir_i& src) { dst = src; }

// Only values whose switch is set in the rule set replace the weir's own. The weir must already be
// loaded, because ge_lat_w's copy from the weir list would overwrite them.
void ge_lat_w_rule_con(l_weir_i& rec, weir_i& weir, const rule_con& rc) {
    if (rc.is_lw_weir_coef) weir.coef = rc.lw_weir_coef;
    if (rc.is_lw_weir_c_pos) weir.simple_c_pos_c = rc.lw_weir_c_pos;
    if (rc.is_lw_weir_c_neg) weir.simple_c_neg_c = rc.lw_weir_c_neg;
    ge_gate_rule_con(rec.gate, rec.num_gate, rc);
}

void ge_lat_w(int i, const Array1<weir_i>& weirs, int npr, l_weir_i& rec, weir_i& weir) {
    structure_count_check(rec.num_gate, gate_groups_max, "gate groups", "lateral structure", i);
    structure_count_check(rec.num_clv, 10, "culvert groups", "lateral structure", i);
    if (rec.breach.is_prof && !mod_data::job_c_sav.is_unsteady) breach_of_profile(rec.breach, npr);
    // Starts at the 3.4e38 marker so that the first open group wins the minimum; with no open
    // group the marker stays and means none.
    rec.elmin_gate = undefined;
    rec.ws_first = mod_profile::lw_wsel_out_first_prof_a(npr, i);
    rec.q_first = mod_profile::lw_q_out_first_prof_a(npr, i);
    if (rec.is_gate_prof) {
        // A group with at least one gate open counts as open, whatever its opening.
        for (int k = 1; k <= rec.num_gate; ++k) {
            gate_i& g = rec.gate(k);
            g.opening = mod_profile::gate_open_prof_a(npr, g.gate_no);
            g.num_open = mod_profile::gate_num_prof_a(npr, g.gate_no);
            if (g.num_open < 1) {
                g.is_open = false;
            } else if (g.is_overflow) {
                g.is_open = true;
                // An overflow gate opens from the top down: top 20 and opening 3 give a sill at
                // 17. The top elevation is left alone, so repeating the completion does not
                // accumulate.
                g.invert = g.top_elev - g.opening;
                rec.elmin_gate = std::min(rec.elmin_gate, g.top_elev - g.opening);
            } else {
                g.is_open = true;
                rec.elmin_gate = std::min(rec.elmin_gate, g.invert);
            }
        }
    }
    weir = weirs(rec.nw);
    if (rec.is_rule) ge_lat_w_rule_con(rec, weir, mod_data::rule_con_a(rec.rule_con_pt));
}

// Runs after ge_lat_w because it replaces two of its results: the lowest gate sill in unsteady
// jobs, and the first-guess water surface when a storage area is connected.
void md_lat_w2(int /*i*/, l_weir_i& rec, weir_i& /*weir*/) {
    if (mod_data::job_c_sav.is_unsteady) {
        rec.is_gate_flow = false;
        if (rec.num_gate > 0) {
            table_key key{};  // the lateral structure's own key: no gate table
            const float elmin_g = un_gate_open_start(false, 0, key, rec.gate, rec.num_gate);
            rec.elmin_gate = elmin_g;
            // The sill is still 3.4e38 when no group is open, so a value below the limit means
            // gate flow is possible.
            rec.is_gate_flow = elmin_g < defined_limit;
        }
    }
    if (rec.is_sa) {
        store st;
        md_store(rec.nsa, st);
        rec.ws_first = st.wsel;
    }
}

void md_lat_w(int i, l_weir_i& rec, weir_i& weir) {
    deep_copy(rec, mod_data::l_weir_i_a(i));
    ge_lat_w(i, mod_data::weir_i_a, mod_data::npr, rec, weir);
    md_lat_w2(i, rec, weir);
    const job_c& jc = mod_data::job_c_sav;
    // The start hook is optional and gets the completed record, so it comes last. It also needs
    // the computation-state list to hold entry i already.
    if ((jc.is_steady || jc.is_icond) && structure_hooks::lw_beg)
        structure_hooks::lw_beg(rec.nsec, mod_data::node_a(rec.nsec), rec, mod_lw::l_weir_c_a(i), mod_data::npr);
}

// Skips the deep copy and the start hook, so other changes the caller made to the record survive.
void md_lat_w_update(int i, l_weir_i& rec, weir_i& weir) {
    ge_lat_w(i, mod_data::weir_i_a, mod_data::npr, rec, weir);
    md_lat_w2(i, rec, weir);
}

void mlat_beg(const node& nd) {
    if (nd.node_type != node_kind::lateral_structure) return;
    // The weir copy is dropped on return; only the module record, overwritten at each lateral
    // node, remains for later use.
    weir_i weir;
    md_lat_w(nd.type_pt, mod_lw::l_weir_i, weir);
}

}  // namespace wep

namespace wep::mod_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(l_weir_i_a, l_weir_c_sta_a);
}  // namespace wep::mod_data
