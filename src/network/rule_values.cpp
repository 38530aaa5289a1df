// Values of rule variables: clock, solution, cross sections, structures, pump stations and
// storage areas, in the user's units.
#include "network/rule_values.h"

#include <cmath>

#include "core/markers.h"
#include "services/store_wrappers.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/scratch.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"

namespace wep {

// Maps a position in the inline list to the matching fields of rc. The returned pointers lead into
// rc itself, so a caller can read or assign through them, and they hold only as long as rc does.
// The fields are in internal units; multiplying by factor gives the user's. A position with no
// case returns a slot whose pointers are null, so test a.value before use unless the position is
// known to have a case.
action_slot structure_action(rule_con& rc, bool lateral, int k) {
    const float cfs = mod_data::si_cfs;
    // Takes v and is by reference so that the addresses stored are those of the fields in rc, not
    // of copies that end with the call.
    auto slot = [](float& v, bool& is, float f) { return action_slot{&v, &is, f}; };
    if (!lateral) {
        switch (k) {
            case 2: return slot(rc.q_total_fixed, rc.is_q_total_fixed, cfs);
            case 3: return slot(rc.q_total_desired, rc.is_q_total_desired, cfs);
            case 4: return slot(rc.wsel_target, rc.is_wsel_target, mod_data::si_feet);
            case 5: return slot(rc.q_additional, rc.is_q_additional, cfs);
            case 6: return slot(rc.q_max, rc.is_q_max, cfs);
            case 7: return slot(rc.q_min, rc.is_q_min, cfs);
            case 8: return slot(rc.q_gate_total, rc.is_q_gate_total, cfs);
            case 9: return slot(rc.q_gate_total_max, rc.is_q_gate_total_max, cfs);
            case 10: return slot(rc.q_gate_total_min, rc.is_q_gate_total_min, cfs);
            case 11: return slot(rc.q_weir, rc.is_q_weir, cfs);
            case 12: return slot(rc.q_weir_max, rc.is_q_weir_max, cfs);
            case 13: return slot(rc.q_weir_min, rc.is_q_weir_min, cfs);
            // A weir coefficient in Q = C L H^1.5 has the dimension of the square root of a length
            // over time, so it scales with the root of the length factor. With 0.3048 m per ft the
            // factor is about 0.552, and a coefficient of 3.0 reads as about 1.66.
            case 14: return slot(rc.weir_coef, rc.is_weir_coef, std::sqrt(mod_data::si_feet));
            case 15: return slot(rc.weir_elev_min, rc.is_weir_elev_min, mod_data::si_feet);
            default: return {};
        }
    }
    // The lateral structure has its own set of fields. Positions 4 and 15, the water surface
    // target and the minimum weir elevation, have no lateral counterpart and fall to the empty
    // slot.
    switch (k) {
        case 2: return slot(rc.lw_q_total_fixed, rc.is_lw_q_total_fixed, cfs);
        case 3: return slot(rc.lw_q_total_desired, rc.is_lw_q_total_desired, cfs);
        case 5: return slot(rc.lw_q_additional, rc.is_lw_q_additional, cfs);
        case 6: return slot(rc.lw_q_max, rc.is_lw_q_max, cfs);
        case 7: return slot(rc.lw_q_min, rc.is_lw_q_min, cfs);
        case 8: return slot(rc.lw_q_gate_total, rc.is_lw_q_gate_total, cfs);
        case 9: return slot(rc.lw_q_gate_total_max, rc.is_lw_q_gate_total_max, cfs);
        case 10: return slot(rc.lw_q_gate_total_min, rc.is_lw_q_gate_total_min, cfs);
        case 11: return slot(rc.lw_q_weir, rc.is_lw_q_weir, cfs);
        case 12: return slot(rc.lw_q_weir_max, rc.is_lw_q_weir_max, cfs);
        case 13: return slot(rc.lw_q_weir_min, rc.is_lw_q_weir_min, cfs);
        case 14: return slot(rc.lw_weir_coef, rc.is_lw_weir_coef, 1.0f);  // kept in the user's units
        default: return {};
    }
}

// The lateral list lacks the inline positions 4, 15, 17 and 18, so the shift grows at each gap: 3
// stays 3, 4 becomes 5, 13 becomes 14, 14 becomes 16, 15 becomes 19 and 21 becomes 25. Zero,
// meaning no switch set, stays 0. The case numbers in get_structure and structure_action rest on
// this mapping, so the lists must change together.
int lateral_to_inline_var(int k) {
    if (k <= 3) return k;
    if (k <= 13) return k + 1;
    if (k == 14) return 16;
    return k + 4;
}

namespace {

using mod_data::si_area;
using mod_data::si_cfs;
using mod_data::si_feet;

// Marks the result as real and clears the other two kinds, so that a later getter for the same
// entry replaces the kind an earlier one set. int_value and logical_value are left as they were;
// read them only under their own flag.
void set_real(var_result& r, float v) {
    r.real_value = v;
    r.value = v;
    r.is_real = true;
    r.is_int = r.is_logical = false;
}

// Also fills value, so that a caller can compare numbers without asking for the kind. A float
// holds whole numbers exactly up to 16,777,216; beyond that value may round while int_value stays
// exact.
void set_int(var_result& r, int32_t v) {
    r.int_value = v;
    r.value = static_cast<float>(v);
    r.is_int = true;
    r.is_real = r.is_logical = false;
}

// Must be applied before the unit factor. The marker 3.4e38 times a metric flow factor of about
// 0.0283 is about 9.6e36, which would pass under the limit and come out as a real flow.
float rec(float v) { return v > 1.0e38f ? 0.0f : v; }

// Which result generation a structure value comes from: 1 current, 2 best iteration,
// 3 previous step, 0 none.
int generation(const var_modes& m) {
    // Current is tested first and so wins over the other modes. Outside the iterations a request
    // for the current value falls through to the best iteration's record.
    if (m.is_current && mod_un_data::is_iterating) return 1;
    if (m.is_current || m.is_best) return 2;
    if (m.is_prev) return 3;
    return 0;
}

// Finds record i (counted from 1) in the array of the chosen generation. The pointer leads into
// the array passed in, so it owns nothing and must not outlive a change of that array's storage.
// It is null for generation 0 or an index outside the array, which callers must test.
template <class T>
const T* record_of(const Array1<T>& cur, const Array1<T>& best, const Array1<T>& prev, int gen, int32_t i) {
    const Array1<T>& a = gen == 1 ? cur : gen == 2 ? best : prev;
    // For generation 0 the selection above has fallen to prev, so this test has to come before the
    // element is read.
    if (gen == 0 || i < 1 || i > a.ubound()) return nullptr;
    return &a(i);
}

// Gives the index of a node in the unknowns' arrays, or 0 for a node outside the table. The 0 can
// be passed straight on to at(), which reads it as 0.0.
int32_t ics_of(int32_t node) {
    return node >= 1 && node <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(node) : 0;
}

// Bounds-checked read. An index of 0 or past the end gives 0.0, which lets get_node and r_var_get
// work out their sums without testing the node first.
float at(const Array1<float>& a, int32_t i) { return i >= 1 && i <= a.ubound() ? a(i) : 0.0f; }

// Chooses one of three time stamps (step begin, step end, previous step) once, then takes every
// calendar quantity from that same stamp so that year, month and day agree. With no stamp chosen,
// r is left as it came in.
void get_time(const var_get_misc& e, var_result& r) {
    using namespace mod_time;
    // If more than one flag is set, the begin of the step wins, then its end.
    const int which = e.is_at_step_begin ? 1 : e.is_at_step_end ? 2 : e.is_at_step_prev ? 3 : 0;
    if (which == 0) return;
    auto pick = [which](auto b, auto n, auto p) { return which == 1 ? b : which == 2 ? n : p; };
    const int32_t julian = pick(ms_julian_beg, ms_julian_end, ms_julian_prev);
    const int32_t year = pick(ms_year_beg, ms_year_end, ms_year_prev);
    const int32_t month = pick(ms_month_beg, ms_month_end, ms_month_prev);
    const int32_t doy = pick(ms_day_of_year_beg, ms_day_of_year_end, ms_day_of_year_prev);
    const int32_t dow = pick(ms_day_of_week_beg, ms_day_of_week_end, ms_day_of_week_prev);
    switch (var_index(e.time_sw)) {
        case 1: set_int(r, julian); break;
        case 2: set_int(r, year); break;
        case 3: set_int(r, month); break;
        case 4: set_int(r, doy); break;
        // Day of the year counted from October 1. From October on it is the distance from that
        // date plus 1, so October 1 gives 1 and December 31 gives 92. Before October the 92 days
        // of October to December are added to the day of the year, so January 1 gives 93.
        case 5: set_int(r, month >= 10 ? julian - ijov_iymdjl(year, 10, 1) + 1 : doy + 92); break;
        case 6: set_int(r, pick(ms_day_of_month_beg, ms_day_of_month_end, ms_day_of_month_prev)); break;
        case 7: set_int(r, dow); break;
        case 8:
            // The day number goes in first, then the kind is switched to logical. value and
            // int_value therefore keep the day number (7 on day 7), and the truth is found in
            // logical_value alone.
            set_int(r, dow);
            r.is_int = false;
            r.is_logical = true;
            r.logical_value = dow == 1 || dow == 7;
            break;
        case 9: set_int(r, pick(ms_hour_of_day_beg, ms_hour_of_day_end, ms_hour_of_day_prev)); break;
        case 10: set_int(r, pick(minute_beg, minute_end, minute_prev)); break;
        case 11: set_int(r, pick(second_beg, second_end, second_prev)); break;
        case 12:
            set_real(r, static_cast<float>(pick(ms_d_hour_of_day_beg, ms_d_hour_of_day_end, ms_d_hour_of_day_prev)));
            break;
        case 13: set_real(r, pick(time_step_beg, time_step_end, time_step_prev)); break;
        default: break;
    }
}

// Only the previous-step flag is looked at here; any other mode reads this step's figures. The
// step lengths come from the clock handed in, the rest from the shared solution state.
void get_solution(const var_get_misc& e, const step_clock& clock, var_result& r) {
    const bool prev = e.solution_mode.is_prev;
    switch (var_index(e.solution_sw)) {
        case 1: set_real(r, prev ? clock.dt_hours_prev : clock.dt_hours); break;
        case 2: set_int(r, prev ? mod_debug::num_iter_prev : mod_debug::num_iter); break;
        case 3: set_real(r, prev ? mod_ccomp::dz_max_prev : mod_ccomp::dz_max); break;
        case 4: set_real(r, prev ? mod_ccomp::dq_max_prev : mod_ccomp::dq_max); break;
        case 5: set_real(r, prev ? mod_ccomp::dzsa_max_prev : mod_ccomp::dzsa_max); break;
        default: break;
    }
}

// Value of a cross section's stage, flow, their changes or their errors. Each case lays out its
// modes in a small table indexed by col; the whole table is worked out before one entry is taken,
// which is harmless because at() accepts any index.
void get_node(const var_get_misc& e, var_result& r) {
    namespace cc = mod_ccomp;
    const int32_t i = ics_of(e.node_pt);
    const var_modes& m = e.xs_mode;
    // Column 0 holds 0.0, so an entry with no mode set reads as 0 here, where a structure entry
    // would read as undefined.
    const int col = m.is_current ? 1 : m.is_best ? 2 : m.is_prev ? 3 : 0;
    const bool it = mod_un_data::is_iterating;
    float v = 0.0f;
    switch (var_index(e.xs_sw)) {
        case 1: {
            // The unknowns are kept as a base value and a change, so the level is their sum: with
            // z = 10, dz = 0.2 and dz_best = 0.15, current reads 10.2 and best 10.15 before the
            // unit factor. The previous step's level is stored whole and needs no change added.
            const float vals[] = {0.0f, (at(cc::z, i) + at(cc::dz, i)) * si_feet, (at(cc::z, i) + at(cc::dz_best, i)) * si_feet,
                                  at(cc::z_prev_a, i) * si_feet};
            v = vals[col];
            break;
        }
        case 2: {
            const float vals[] = {0.0f, (at(cc::q, i) + at(cc::dq, i)) * si_cfs, (at(cc::q, i) + at(cc::dq_best, i)) * si_cfs,
                                  at(cc::q_prev_a, i) * si_cfs};
            v = vals[col];
            break;
        }
        case 3: {
            // Outside the iterations the current change is taken from the best iteration, the same
            // fallback that generation() makes for structures.
            const float vals[] = {0.0f, (it ? at(cc::dz, i) : at(cc::dz_best, i)) * si_feet, at(cc::dz_best, i) * si_feet,
                                  at(cc::dz_prev, i) * si_feet};
            v = vals[col];
            break;
        }
        case 4: {
            const float vals[] = {0.0f, (it ? at(cc::dq, i) : at(cc::dq_best, i)) * si_cfs, at(cc::dq_best, i) * si_cfs,
                                  at(cc::dq_prev, i) * si_cfs};
            v = vals[col];
            break;
        }
        case 5: {
            const float vals[] = {0.0f, at(cc::dz_error_a, i) * si_feet, at(cc::dz_error_best_a, i) * si_feet,
                                  at(cc::dz_error_prev_a, i) * si_feet};
            v = vals[col];
            break;
        }
        case 6: {
            const float vals[] = {0.0f, at(cc::dq_error_a, i) * si_cfs, at(cc::dq_error_best_a, i) * si_cfs,
                                  at(cc::dq_error_prev_a, i) * si_cfs};
            v = vals[col];
            break;
        }
        default: break;  // the sediment state is not part of this build: 0
    }
    set_real(r, v);
}

// An action value in user units when its flag is set; no value otherwise.
float flagged(bool is, float v, float factor) { return is ? v * factor : undefined; }

// Inline and lateral structures; k is the variable's position in the inline list.
void get_structure(const var_get_misc& e, const rule_con& rc, bool lateral, var_result& r) {
    // Lateral positions are moved into the inline list first, so that the switches below serve
    // both kinds. Lateral structures never arrive as 4, 15, 17 or 18.
    const int k = lateral ? lateral_to_inline_var(var_index(e.lateral_sw)) : var_index(e.inline_sw);
    const var_modes& m = lateral ? e.lateral_mode : e.inline_mode;
    // An entry that names no gate group may carry 0; clamping makes it group 1, so the group's
    // rule state can be bound here even for variables that do not use it.
    const int g = std::clamp(lateral ? e.lw_gate_group_pt : e.iw_gate_group_pt, 1, gate_groups_max);
    const gate_group_rule_t& b = rc.gate_group_rule(g);
    // An entry may refer to a structure other than the one its set controls. The set's assigned
    // flow, coefficient, elevation or opening stands in for the present value only when the nodes
    // match and the current mode is asked for.
    const bool own = e.node_pt == rc.node_pt;
    const bool now_own = m.is_current && own;
    const float sq = std::sqrt(si_feet);
    r.value = r.real_value = undefined;
    r.is_real = true;
    float v = undefined;
    bool from_records = false;
    // The first switch settles the structure-wide actions and sends everything else to the result
    // records. The second, which must run after it, takes back the positions that have another
    // source by clearing from_records.
    switch (k) {
        case 8:   // total gate flow and weir flow: the set's value for its own structure
        case 11:
            from_records = true;
            // Positions 8 and 11 have a slot in both lists, so a.is can be followed without a null
            // test. The const_cast only meets the signature of structure_action; nothing is
            // written through the slot here.
            if (const action_slot a = structure_action(const_cast<rule_con&>(rc), lateral, k); *a.is && now_own) {
                from_records = false;
                v = *a.value * a.factor;
            }
            break;
        // Limits and requested flows exist only as assignments, with no counterpart read from the
        // result records, so they are undefined until the set assigns them. Mode and node are not
        // consulted.
        case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 12: case 13:
            if (const action_slot a = structure_action(const_cast<rule_con&>(rc), lateral, k); a.value)
                v = flagged(*a.is, *a.value, a.factor);
            break;
        default: from_records = true; break;
    }
    switch (k) {
        case 14:  // weir coefficient: the set's value, else the structure's own
            from_records = false;
            if (const action_slot a = structure_action(const_cast<rule_con&>(rc), lateral, k); *a.is && now_own) {
                v = *a.value * a.factor;
            } else if (!lateral && e.iw_pt >= 1 && e.iw_pt <= mod_data::i_weir_i_a.ubound()) {
                i_weir_i s;
                weir_i w;
                md_in_w(e.iw_pt, s, w);
                v = w.coef * sq;
            } else if (lateral && e.lw_pt >= 1 && e.lw_pt <= mod_data::l_weir_i_a.ubound()) {
                l_weir_i s;
                weir_i w;
                md_lat_w(e.lw_pt, s, w);
                // Not scaled, in step with the factor of 1 that structure_action gives the lateral
                // coefficient. The inline branch uses the root of the length factor in both
                // places.
                v = w.coef;
            }
            break;
        case 15:  // minimum elevation for weir flow (inline only)
            from_records = false;
            // No test for a lateral structure is needed, since lateral_to_inline_var never yields
            // 15.
            if (rc.is_weir_elev_min && now_own) {
                v = rc.weir_elev_min * si_feet;
            } else if (e.iw_pt >= 1 && e.iw_pt <= mod_data::i_weir_i_a.ubound()) {
                i_weir_i s;
                weir_i w;
                md_in_w(e.iw_pt, s, w);
                v = w.el_min_weir * si_feet;
            }
            break;
        // Positions 20 to 35 listed here are the gate group's own actions, read from group g of
        // the set's rule state. As with the structure's limits, an unset flag gives undefined and
        // not 0.
        case 20: from_records = false; v = flagged(b.is_q_gate, b.q_gate, si_cfs); break;
        case 21: from_records = false; v = flagged(b.is_q_gate_desired, b.q_gate_desired, si_cfs); break;
        case 22: from_records = false; v = flagged(b.is_q_gate_max, b.q_gate_max, si_cfs); break;
        case 23: from_records = false; v = flagged(b.is_q_gate_min, b.q_gate_min, si_cfs); break;
        case 25:  // target opening: the set's command, else a gate moving toward its target
            if (b.is_opening && now_own) {
                from_records = false;
                v = b.opening * si_feet;
            } else {
                // Three sources are tried in order: the set's opening command, the target held in
                // the gate record, and last the opening in the result record. from_records is
                // still true from the first switch, so it is cleared only once one of the first
                // two answers.
                const int32_t idx = lateral ? e.lw_pt : e.iw_pt;
                const Fixed1<gate_i, gate_groups_max>* gates = nullptr;
                if (!lateral && idx >= 1 && idx <= mod_data::i_weir_i_a.ubound()) gates = &mod_data::i_weir_i_a(idx).gate;
                if (lateral && idx >= 1 && idx <= mod_data::l_weir_i_a.ubound()) gates = &mod_data::l_weir_i_a(idx).gate;
                // With no valid structure the gate record index becomes 0, which fails the range
                // test below and leaves the value to the records.
                const int32_t gc = gates ? (*gates)(g).gate_con_pt : 0;
                if (gc >= 1 && gc <= mod_un_data::gate_con_a.ubound() && mod_un_data::gate_con_a(gc).is_target_off) {
                    from_records = false;
                    v = mod_un_data::gate_con_a(gc).opening_target * si_feet;
                }
            }
            break;
        case 26: from_records = false; v = flagged(b.is_opening_rate, b.opening_rate, si_feet); break;
        case 27: from_records = false; v = flagged(b.is_closing_rate, b.closing_rate, si_feet); break;
        case 29: from_records = false; v = flagged(b.is_coef_discharge, b.coef_discharge, 1.0f); break;
        case 30: from_records = false; v = flagged(b.is_coef_orifice, b.coef_orifice, 1.0f); break;
        case 31: from_records = false; v = flagged(b.is_coef_weir, b.coef_weir, sq); break;
        case 32: from_records = false; v = flagged(b.is_trunnion_exp, b.trunnion_exp, 1.0f); break;
        case 33: from_records = false; v = flagged(b.is_trunnion_height, b.trunnion_height, si_feet); break;
        case 34: from_records = false; v = flagged(b.is_opening_exp, b.opening_exp, 1.0f); break;
        case 35: from_records = false; v = flagged(b.is_head_exp, b.head_exp, 1.0f); break;
        default: break;
    }
    if (from_records) {
        const int gen = generation(m);
        // Two kinds of absence are kept apart: no mode chosen gives undefined, while a chosen mode
        // without a record for this structure gives 0.
        if (gen == 0) {
            v = undefined;
        } else {
            // the values both result records carry, as the structure's kind lays them out
            namespace q = mod_qvx_best;
            // Common layout for the two record types, so that one switch can serve both. The
            // members are all floats filled by position, so a changed order here must be repeated
            // in both assignments; the compiler would not notice a swap. The gate submergence sits
            // in row 4 of the lateral gate table but in a separate array inline.
            struct { float total, gate, weir, weir_sub, g_flow, g_open, g_sub; } rv{};
            bool found = false;
            if (!lateral) {
                if (const i_weir_qvx* p = record_of(q::i_weir_qvx_a, q::i_weir_qvx_best_a, q::i_weir_qvx_prev_a, gen, e.iw_pt)) {
                    rv = {p->flow_total, p->flow_gate, p->flow_weir, p->submergence, p->gate(1, g), p->gate(2, g),
                          p->gate_submergence(g)};
                    found = true;
                }
            } else if (const l_weir_qvx* p = record_of(q::l_weir_qvx_a, q::l_weir_qvx_best_a, q::l_weir_qvx_prev_a, gen, e.lw_pt)) {
                rv = {p->flow_total, p->flow_gate, p->flow_weir, p->weir_submergence, p->gate(1, g), p->gate(2, g), p->gate(4, g)};
                found = true;
            }
            v = 0.0f;
            if (found) {
                // Flows and openings take a unit factor; submergence has none. A position without
                // a case, including 0 for no switch set, keeps the 0 set above.
                switch (k) {
                    case 1: v = rec(rv.total) * si_cfs; break;
                    case 8: v = rec(rv.gate) * si_cfs; break;
                    case 11: v = rec(rv.weir) * si_cfs; break;
                    case 16: v = rec(rv.weir_sub); break;
                    case 19: v = rec(rv.g_flow) * si_cfs; break;
                    case 24: v = rec(rv.g_open) * si_feet; break;
                    case 25: v = lateral ? 0.0f : rec(rv.g_open) * si_feet; break;  // no lateral record value
                    case 28: v = rec(rv.g_sub); break;
                    default: break;
                }
            }
        }
    }
    r.value = r.real_value = v;
}

// Works like get_structure in one pass: positions the set can assign are read from its rule state
// and are undefined when unset, the others come from the pump station's result record. An assigned
// value is returned whatever the mode or node of the entry.
void get_pump(const var_get_misc& e, const rule_con& rc, var_result& r) {
    const int k = var_index(e.pump_sw);
    // Group and pump numbers count from 1; clamping keeps the lookups in range when the entry
    // names neither.
    const int g = std::clamp(e.pump_group_pt, 1, pump_groups_max), j = std::clamp(e.pump_in_group_pt, 1, pumps_of_group_max);
    const pump_group_con_t& b = rc.pump_group_con(g);
    r.value = r.real_value = undefined;
    r.is_real = true;
    float v = undefined;
    bool from_records = false;
    switch (k) {
        case 3: v = flagged(rc.is_ps_q_max, rc.ps_q_max, si_cfs); break;
        case 4: v = flagged(rc.is_ps_q_min, rc.ps_q_min, si_cfs); break;
        case 12: v = flagged(b.is_pg_q_max, b.pg_q_max, si_cfs); break;
        case 13: v = flagged(b.is_pg_q_min, b.pg_q_min, si_cfs); break;
        case 14: v = flagged(b.is_pg_flow_factor, b.pg_flow_factor, 1.0f); break;
        case 15: v = flagged(b.is_pg_head_max, b.pg_head_max, si_feet); break;
        case 16: v = flagged(b.is_pg_head_min, b.pg_head_min, si_feet); break;
        case 17: v = flagged(b.is_pg_head_add, b.pg_head_add, si_feet); break;
        case 20: v = flagged(b.is_pg_startup_time, b.pg_startup_time, 1.0f); break;
        case 21: v = flagged(b.is_pg_shutdown_time, b.pg_shutdown_time, 1.0f); break;
        case 24: v = flagged(b.is_wsel_on(j), b.wsel_on(j), si_feet); break;
        case 25: v = flagged(b.is_wsel_off(j), b.wsel_off(j), si_feet); break;
        case 31: v = flagged(b.is_pump_q_max(j), b.pump_q_max(j), si_cfs); break;
        case 32: v = flagged(b.is_pump_q_min(j), b.pump_q_min(j), si_cfs); break;
        default: from_records = true; break;
    }
    if (from_records) {
        namespace q = mod_qvx_best;
        const int gen = generation(e.pump_mode);
        const pump_qvx* p = record_of(q::pump_qvx_a, q::pump_qvx_best_a, q::pump_qvx_prev_a, gen, e.pump_pt);
        // generation 0 makes p null as well, so undefined survives to the end. Otherwise 0 stands
        // unless the record exists and the position has a case below.
        v = gen == 0 ? undefined : 0.0f;
        if (p) {
            switch (k) {
                case 1: v = rec(p->flow) * si_cfs; break;
                case 2: v = rec(p->flow_transition) * si_cfs; break;
                case 5: v = rec(p->stage_inlet) * si_feet; break;
                case 6: v = rec(p->stage_outlet) * si_feet; break;
                case 7: v = rec(p->stage_reference) * si_feet; break;
                case 10: v = rec(p->group_flow(g)) * si_cfs; break;
                case 11: v = rec(p->group_flow_transition(g)) * si_cfs; break;
                case 22: v = static_cast<float>(p->group_pumps_on(g)); break;
                case 23: v = rec(p->pump_on(g, j)); break;
                case 29: v = rec(p->pump_flow(g, j)) * si_cfs; break;
                case 30: v = rec(p->pump_flow_transition(g, j)) * si_cfs; break;
                default: break;
            }
        }
    }
    r.value = r.real_value = v;
}

// Storage areas have no rule actions here, so the records are the sole source. Without a mode or a
// record r is returned untouched, which for a fresh result is 0 and not undefined.
void get_store(const var_get_misc& e, var_result& r) {
    namespace q = mod_qvx_best;
    const int gen = generation(e.storage_mode);
    const store_qvx* p = record_of(q::store_qvx_a, q::store_qvx_best_a, q::store_qvx_prev_a, gen, e.store_pt);
    if (!p) return;
    float v = 0.0f;
    switch (var_index(e.storage_sw)) {
        case 1: v = p->stage * si_feet; break;
        case 2: v = p->flow_net * si_cfs; break;
        case 3: v = p->flow_in * si_cfs; break;
        case 4: v = p->flow_out * si_cfs; break;
        case 5: v = p->area * si_area; break;
        // The area and length factors together turn cubic feet into cubic metres, and the division
        // gives thousands of them: 100,000 cubic feet reads as about 2.83. In the other unit
        // system the stored volume is returned unchanged.
        case 6: v = mod_data::is_metric ? p->volume * si_area * si_feet / 1000.0f : p->volume; break;
        default: break;
    }
    r.value = r.real_value = v;
    // Unlike the other getters this one marks neither real nor integer; the number is found in
    // value and real_value.
    r.is_real = r.is_int = false;
}

}  // namespace

// Runs a getter for each source flagged in entry k. The flags are tested one by one, so with
// several set the later getter overwrites the earlier. An index outside the catalogue returns the
// default result, 0 with no kind marked.
var_result r_var_get_entry(int32_t k, const step_clock& clock) {
    var_result r;
    if (k < 1 || k > mod_data::var_get_misc_a.ubound()) return r;
    const var_get_misc& e = mod_data::var_get_misc_a(k);
    // Time, solution, cross section and storage values do not need the owning set, so a missing
    // one is held as null and refused only for the structure and pump entries below.
    const rule_con* rc = e.rule_set_pt >= 1 && e.rule_set_pt <= mod_data::rule_con_a.ubound()
                             ? &mod_data::rule_con_a(e.rule_set_pt)
                             : nullptr;
    if (e.is_time) get_time(e, r);
    if (e.is_solution) get_solution(e, clock, r);
    if (e.is_xs) get_node(e, r);
    if ((e.is_inline || e.is_lateral || e.is_pump) && !rc) {
        r.value = r.real_value = undefined;  // an entry without its set has no structure values
        return r;
    }
    if (e.is_inline) get_structure(e, *rc, false, r);
    if (e.is_lateral) get_structure(e, *rc, true, r);
    if (e.is_pump) get_pump(e, *rc, r);
    if (e.is_storage) get_store(e, r);
    return r;
}

// An operation either points to a catalogue entry or names a cross section directly. The direct
// form gives the current level or flow, base plus change, with no choice of mode; if both flags
// are set the flow replaces the level, and a node without an index reads as 0.
var_result r_var_get(const rule_op& op, const step_clock& clock) {
    if (op.is_vgm) return r_var_get_entry(op.vgm_pt, clock);
    var_result r;
    const int32_t i = ics_of(op.ns);
    if (op.is_xs_ws) set_real(r, (at(mod_ccomp::z, i) + at(mod_ccomp::dz, i)) * si_feet);
    if (op.is_xs_q) set_real(r, (at(mod_ccomp::q, i) + at(mod_ccomp::dq, i)) * si_cfs);
    return r;
}

}  // namespace wep
