// Inline-structure records and their working-record routines.
#include "state/inline_structure.h"

namespace wep {

namespace mod_data {
// Holds the stored structures. md_in_w copies an entry into a caller's working record, so the gate
// openings, flags and elevations completed there do not change this list.
Array1<i_weir_i> i_weir_i_a;
}

namespace mod_iw {
Array1<i_weir_c> i_weir_c_a;
// Can be smaller than the length of i_weir_c_a, because m_i_weir_init grows that list but does not
// shrink it.
int32_t num_i_weir = 0;
bool is_i_w_finished = false;
}  // namespace mod_iw

namespace mod_spec {
Array1<sp_i> spec_a;
int32_t num_sp = 0;
bool is_sp_finished = false;
}  // namespace mod_spec

}  // namespace wep

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "state/gate_start_openings.h"
#include "state/image_coding.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/rule_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace {
// Every field of breach_i in image order, used by both directions.
template <class IO, class B>
void breach_i_fields(IO& io, B& b) {
    // The sequence of these calls is the stored layout: 22 fields of 4 bytes make the 88 bytes of
    // breach_i_bytes. Moving, adding or retyping a field here changes both directions at once, and
    // images already written would be read wrongly.
    io.f(b.sta_cl_in), io.f(b.sta_cl);
    io.f(b.width), io.f(b.elev), io.f(b.elev_pipe_top), io.f(b.ss_left), io.f(b.ss_right);
    io.f(b.width_2), io.f(b.elev_2), io.f(b.elev_pipe_top_2), io.f(b.ss_left_2), io.f(b.ss_right_2);
    io.f(b.coef_pipe_entr), io.f(b.coef), io.f(b.w15), io.f(b.breach_pt);
    io.f(b.is_prof), io.f(b.is_active), io.f(b.is_second), io.f(b.is_piping), io.f(b.w21), io.f(b.w22);
}
}  // namespace

// p must have room for breach_i_bytes. The coder advances its own copy of the pointer, so the
// caller has to step past the image itself.
void encode_breach_i(uint8_t* p, const breach_i& b) { image_enc e{p}; breach_i_fields(e, b); }
breach_i decode_breach_i(const uint8_t* p) { breach_i b; image_dec d{p}; breach_i_fields(d, b); return b; }

// The dynamic components copy by the deep-copy rule through their own assignment.
void deep_copy(iw_ext& dst, const iw_ext& src) { dst = src; }
void deep_copy(i_weir_i& dst, const i_weir_i& src) { dst = src; }

// Breach values of profile npr from the per-profile breach table (shared with lateral structures).
void breach_of_profile(breach_i& b, int npr) {
    // breach_pt must already index a valid breach record, since it is not checked here. The
    // secondary values and is_second are left as they were.
    const levee_breach_prof& p = mod_profile::levee_breach_prof_a(b.breach_pt);
    b.width = p.width_prof_a(npr);
    b.elev = p.bottom_prof_a(npr);
    b.elev_pipe_top = p.pipe_top_prof_a(npr);
    b.ss_left = p.ss_left_prof_a(npr);
    b.ss_right = p.ss_right_prof_a(npr);
    b.is_active = p.is_active_prof_a(npr);
    b.is_piping = p.is_pipe_prof_a(npr);
}

namespace {

// Open flags of the gate groups and the lowest sill among the open ones.
void gate_group_loop(i_weir_i& rec) {
    // elmin_gate is only ever lowered here, so the caller must preset it: ge_in_w2 with undefined,
    // gate_refresh with the elevation from un_gate_open_start.
    for (int k = 1; k <= rec.num_gate; ++k) {
        gate_i& g = rec.gate(k);
        // A group with no open gates is closed whatever its opening height says.
        if (g.num_open < 1) {
            g.is_open = false;
        } else if (g.is_overflow) {
            if (g.opening > 0.0f || g.is_open_top) {
                g.is_open = true;
                // The sill of an overflow gate moves with its opening: top_elev 10 and opening 2
                // give invert 8. With an open top and opening 0 the group still counts as open,
                // with its sill at top_elev.
                g.invert = g.top_elev - g.opening;
                rec.elmin_gate = std::min(rec.elmin_gate, g.invert);
            } else {
                g.is_open = false;
            }
        } else if (g.opening > 0.0f) {
            g.is_open = true;
            rec.elmin_gate = std::min(rec.elmin_gate, g.invert);
        } else {
            g.is_open = false;
        }
    }
}

// The gate refresh for the current time of an unsteady run.
void gate_refresh(i_weir_i& rec) {
    const job_c& jc = mod_data::job_c_sav;
    // Outside this case the flags and elevations set by ge_in_w2 stand unchanged.
    if (!(jc.is_unsteady && jc.w65)) return;
    rec.is_gate_flow = false;
    if (rec.num_gate > 0) {
        const float elmin_g = un_gate_open_start(rec.is_gate_table, rec.gate_con_pt, rec.gate_key, rec.gate,
                                                 rec.num_gate);
        rec.elmin_gate = elmin_g;
        rec.elmin = elmin_g;
        // A start elevation at or beyond defined_limit means that no gate group is open.
        rec.is_gate_flow = elmin_g < defined_limit;
        if (rec.is_gate_flow) gate_group_loop(rec);
    }
    rec.is_gate_and_clv = rec.is_gate_flow && rec.is_clv;
    rec.is_gate_or_clv = rec.is_gate_flow || rec.is_clv;
    // elmin was overwritten with the gate value above, so the culverts have to be brought in
    // again.
    if (rec.is_clv) rec.elmin = std::min(rec.elmin, rec.elmin_clv);
}

}  // namespace

// Expects the openings and num_open to be final. Returns whether the structure has any open gate
// or culvert path, the same value as is_gate_or_clv.
bool ge_in_w2(i_weir_i& rec) {
    rec.elmin_gate = undefined;
    rec.elmin = undefined;
    if (rec.is_gate_flow) {
        for (int k = 1; k <= rec.num_gate; ++k)
            if (rec.gate(k).is_closed) rec.gate(k).opening = 0.0f;
        gate_group_loop(rec);
        rec.elmin = rec.elmin_gate;
    }
    rec.elmin_clv = undefined;
    if (rec.is_clv) {
        // Water must pass the higher end of a culvert, so that end counts: inverts 5.0 upstream
        // and 5.4 downstream give 5.4. The lowest such value over the groups is kept.
        for (int k = 1; k <= rec.num_clv; ++k)
            rec.elmin_clv = std::min(rec.elmin_clv, std::max(rec.clvrt(k).inv_us_eff2, rec.clvrt(k).inv_ds_eff2));
        rec.elmin = std::min(rec.elmin, rec.elmin_clv);
    }
    rec.is_gate_and_clv = rec.is_gate_flow && rec.is_clv;
    rec.is_gate_or_clv = rec.is_gate_flow || rec.is_clv;
    return rec.is_gate_flow || rec.is_clv;
}

// Only coefficients flagged in the rule set are replaced; the others keep their geometry values.
// The rule set needs an entry for each of the num_gate groups.
void ge_gate_rule_con(Fixed1<gate_i, gate_groups_max>& gates, int num_gate, const rule_con& rc) {
    for (int k = 1; k <= num_gate; ++k) {
        const gate_group_rule_t& r = rc.gate_group_rule(k);
        gate_i& g = gates(k);
        if (r.is_coef_discharge) g.coef_discharge = r.coef_discharge;
        if (r.is_coef_orifice) g.coef_orifice = r.coef_orifice;
        if (r.is_coef_weir) g.coef_weir = r.coef_weir;
        if (r.is_trunnion_exp) g.trunnion_exp = r.trunnion_exp;
        if (r.is_trunnion_height) g.trunnion_height = r.trunnion_height;
        if (r.is_opening_exp) g.opening_exp = r.opening_exp;
        if (r.is_head_exp) g.head_exp = r.head_exp;
    }
}

void ge_in_w_rule_con(i_weir_i& rec, weir_i& weir, const rule_con& rc) {
    if (rc.is_weir_coef) weir.coef = rc.weir_coef;
    if (rc.is_weir_elev_min) weir.el_min_weir = rc.weir_elev_min;
    if (rc.is_weir_c_pos) weir.simple_c_pos_c = rc.weir_c_pos;
    if (rc.is_weir_c_neg) weir.simple_c_neg_c = rc.weir_c_neg;
    ge_gate_rule_con(rec.gate, rec.num_gate, rc);
}

void ge_in_w(int i, const Array1<i_weir_c>& iwc, const Array1<weir_i>& weirs, int npr, i_weir_i& rec, weir_i& weir) {
    structure_count_check(rec.num_gate, gate_groups_max, "gate groups", "inline structure", i);
    structure_count_check(rec.num_clv, 10, "culvert groups", "inline structure", i);
    if (rec.breach.is_prof) breach_of_profile(rec.breach, npr);
    // Set before the test below, so that a navigation dam with gates always gets its openings
    // distributed.
    if (rec.is_nav_dam && rec.is_gate) rec.is_gate_flow = true;
    if (rec.is_gate_flow && rec.num_gate > 0) {
        const auto& open_prof = mod_profile::gate_open_prof_a;
        const auto& num_prof = mod_profile::gate_num_prof_a;
        if (rec.is_gate_table) {
            // One total opening of the profile, turned into group openings by the user table.
            const int g1 = rec.gate(1).gate_no;
            const float total = open_prof(npr, g1);
            rec.gate_key.in1 = total;
            const int count = std::min(num_prof(npr, g1), gate_groups_max);  // no more values than groups can take
            Fixed1<float, 20> out{};
            // Preloaded with the present openings, so an element the look-up leaves alone gives
            // its group the opening it already had.
            for (int k = 1; k <= rec.num_gate; ++k) out(k) = rec.gate(k).opening;
            r_table_get(rec.gate_key, out, count);
            // The whole part of the total becomes the open count of every group: 2.7 gives 2,
            // while 0.6 gives 0 and gate_group_loop then closes the groups.
            const int n_open = static_cast<int>(std::trunc(total));
            for (int k = 1; k <= rec.num_gate; ++k) {
                rec.gate(k).num_open = n_open;
                rec.gate(k).opening = out(k);
            }
        } else if (!rec.is_nav_dam) {
            for (int k = 1; k <= rec.num_gate; ++k) {
                gate_i& g = rec.gate(k);
                g.opening = open_prof(npr, g.gate_no);
                g.num_open = num_prof(npr, g.gate_no);
            }
        } else {
            // Navigation dam: the total opening counts in gate groups, filled in group order.
            float t = iwc(i).open_total;
            for (int k = 1; k <= rec.num_gate; ++k) {
                gate_i& g = rec.gate(k);
                // Example with a total of 2.4: groups 1 and 2 open fully, group 3 opens to 0.4 of
                // opening_max, and later groups get num_open 0, which closes them even though
                // their old opening value remains.
                if (t > 0.0f) {
                    g.num_open = num_prof(npr, g.gate_no);
                    if (t >= 1.0f) {
                        g.opening = g.opening_max;
                        t -= 1.0f;
                    } else {
                        g.opening = t * g.opening_max;
                        t = 0.0f;
                    }
                } else {
                    g.num_open = 0;
                }
            }
        }
    }
    // Must follow the opening assignments above, because the open flags and lowest elevations are
    // derived from them.
    ge_in_w2(rec);
    rec.q_first = mod_profile::iw_sc_q_out_first_prof_a(npr, rec.niw);
    // The fresh copy comes before the rule set; in the reverse order it would wipe out the weir
    // values the rules put in.
    weir = weirs(rec.nw);
    if (rec.is_rule) ge_in_w_rule_con(rec, weir, mod_data::rule_con_a(rec.rule_con_pt));
}

void md_in_w2(int /*i*/, i_weir_i& rec, weir_i& /*weir*/) { gate_refresh(rec); }

void md_in_w(int i, i_weir_i& rec, weir_i& weir) {
    deep_copy(rec, mod_data::i_weir_i_a(i));
    ge_in_w(i, mod_iw::i_weir_c_a, mod_data::weir_i_a, mod_data::npr, rec, weir);
    md_in_w2(i, rec, weir);
}

// Skips the copy from i_weir_i_a, so whatever ge_in_w and gate_refresh do not replace keeps its
// value from earlier use of the record.
void md_in_w_update(int i, i_weir_i& rec, weir_i& weir) {
    ge_in_w(i, mod_iw::i_weir_c_a, mod_data::weir_i_a, mod_data::npr, rec, weir);
    gate_refresh(rec);
}

// Builds a complete temporary working record just to obtain the first-guess flow. The split-flow
// entry is changed only for a positive, defined flow with per-profile values given; otherwise the
// value from msp_init stays.
void msp_beg(const node& nd) {
    if (nd.node_type == node_kind::culvert_connection) {
        cuv_i cuv;
        Fixed1<clvrt_i, 10> clv;
        md_cuv(nd.type_pt, cuv, clv);
        const float q = cuv.sc.q_first;
        if (q > 0.0f && q < defined_limit && cuv.sc.is_q_first_prof) mod_spec::spec_a(cuv.sc.nsp).q = q;
    } else if (nd.node_type == node_kind::inline_connection || nd.node_type == node_kind::inline_htab) {
        i_weir_i rec;
        weir_i weir;
        md_in_w(nd.type_pt, rec, weir);
        const float q = rec.q_first;
        if (q > 0.0f && q < defined_limit && rec.is_q_first_prof) mod_spec::spec_a(rec.nsp).q = q;
    }
}

namespace mod_iw {
void m_i_weir_init(int n) {
    num_i_weir = n;
    const long old = i_weir_c_a.allocated() ? i_weir_c_a.ubound() : 0;
    if (!i_weir_c_a.allocated()) {
        i_weir_c_a.allocate(std::max(n, 0));
    } else if (n > old) {
        // A later call with a larger count grows the list, keeping the existing entries.
        i_weir_c_a.reallocate(1, n);
    }
    for (int k = 1; k <= n; ++k) {
        // Word k is ctrl(k - 8), so words 44 and 45 are ctrl(36) and ctrl(37). The loop covers
        // 1..n, including entries kept from an earlier call.
        i_weir_c_a(k).ctrl(44 - 8) = undefined;
        i_weir_c_a(k).ctrl(45 - 8) = undefined;
    }
}
}  // namespace mod_iw

namespace mod_spec {
// Discards all earlier entries, unlike m_i_weir_init, so it has to run before msp_beg stores any
// flow.
void msp_init(int n) {
    num_sp = n;
    if (spec_a.allocated()) spec_a.deallocate();
    spec_a.allocate(std::max(n, 0));
    for (int k = 1; k <= n; ++k) spec_a(k).q = undefined;
}
}  // namespace mod_spec

}  // namespace wep

namespace wep::mod_iw {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(i_weir_c_a, mod_spec::spec_a, mod_spec::num_sp, num_i_weir, mod_data::i_weir_i_a,
                 mod_spec::is_sp_finished, is_i_w_finished);
}  // namespace wep::mod_iw
