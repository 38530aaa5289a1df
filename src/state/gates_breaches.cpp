// Gate operations, gate series, breach and navigation-dam records of the unsteady data.
#include "state/gates_breaches.h"

namespace wep::mod_un_data {

int32_t gate_group_total = 0;
int32_t levee_breach_total = 0;
int32_t nav_dam_total = 0;
Array1<gate_con> gate_con_a;
gate_con gate_con_l;
Array1<gate_time> gate_time_a;
Array1<levee_breach_con> levee_breach_con_a;
levee_breach_con levee_breach_con_temp;
Array1<nav_dam_op> nav_dam_con_a;

}  // namespace wep::mod_un_data

#include <algorithm>

#include "core/binary_stream.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "state/image_coding.h"

namespace wep {

namespace {
// One list of every field of gate_con in image order, used by both directions.
template <class IO, class G>
void gate_con_fields(IO& io, G& g) {
    // The order of the calls fixes each field's place in the image: r0 takes 4 bytes and the 21
    // words of r4 take 84, which puts opening at 88. The comma operator runs its operands left to
    // right, so the sequence is guaranteed. A field added, dropped or moved here shifts those
    // after it and makes stored restart images unreadable.
    io.f(g.r0), io.f(g.r4), io.f(g.opening), io.f(g.opening_prev), io.f(g.opening_target), io.f(g.flow_target);
    io.f(g.r104), io.f(g.elev_open), io.f(g.elev_close), io.f(g.diff_open), io.f(g.diff_close);
    io.f(g.rate_open), io.f(g.rate_close), io.f(g.opening_max), io.f(g.opening_min), io.f(g.weight_ref);
    io.f(g.flow_tol), io.f(g.lat_struct), io.f(g.gate_time), io.f(g.r156), io.f(g.ref_node), io.f(g.ref_node2);
    io.f(g.ref_ics), io.f(g.ref_ics2), io.f(g.is_time_series), io.f(g.is_elevation), io.f(g.is_rule);
    io.f(g.is_ref), io.f(g.is_ref2), io.f(g.is_ref_area), io.f(g.is_ref2_area), io.f(g.is_ref_lat_hw);
    io.f(g.is_ref2_lat_tw), io.f(g.is_reverse), io.f(g.r216), io.f(g.is_elev_set), io.f(g.is_target_off);
    io.f(g.is_flow_target), io.f(g.r232), io.f(g.is_inline), io.f(g.is_lateral), io.f(g.r244);
}

template <class IO, class B>
void levee_breach_con_fields(IO& io, B& b) {
    // Only the stored prefix is listed. The rate tables, their point counts and node are left out
    // because they are not part of the 740-byte image, so a field placed after is_dlbreach_init in
    // the record must not be added here.
    io.f(b.trigger_wsel), io.f(b.time_start), io.f(b.time_repair), io.f(b.delay_repair), io.f(b.trigger_wsel_dur);
    io.f(b.trigger_duration), io.f(b.time_above), io.f(b.time_reached), io.f(b.formation_time2), io.f(b.station);
    io.f(b.sta_cl), io.f(b.time_full), io.f(b.formation_time), io.f(b.time_repair_end), io.f(b.duration_repair);
    io.f(b.pipe_elev), io.f(b.width_max), io.f(b.bottom_final), io.f(b.bottom), io.f(b.bottom2), io.f(b.top);
    io.f(b.pipe_top), io.f(b.pipe_top2), io.f(b.width), io.f(b.width2), io.f(b.slope_l_final), io.f(b.slope_r_final);
    io.f(b.slope_rate_l), io.f(b.slope_rate_r), io.f(b.slope_l), io.f(b.slope_r), io.f(b.slope_l2), io.f(b.slope_r2);
    io.f(b.rate_down), io.f(b.rate_wide), io.f(b.rate_down2), io.f(b.rate_wide2), io.f(b.hw_weight);
    io.f(b.coef_pipe_entr), io.f(b.pipe_width_init), io.f(b.pilot_bottom), io.f(b.pilot_width), io.f(b.r168);
    // Each curve holds 50 floats, 200 bytes, so curve_time_a runs from 184 to 384 and curve_frac_a
    // from there to 584, whatever num_curve says.
    io.f(b.cut_width_init), io.f(b.weir_coef), io.f(b.time_update), io.f(b.curve_time_a), io.f(b.curve_frac_a);
    io.f(b.r584), io.f(b.bottom_repair), io.f(b.bottom_repaired), io.f(b.vel_now), io.f(b.q_breach);
    io.f(b.area_breach), io.f(b.ref_ics), io.f(b.ref_ics2), io.f(b.ref_ics_tw), io.f(b.r620), io.f(b.num_curve);
    io.f(b.r628), io.f(b.is_trigger_time), io.f(b.is_trigger_wsel), io.f(b.is_trigger_dur), io.f(b.is_dur_cumulative);
    io.f(b.is_above), io.f(b.r652), io.f(b.is_armed), io.f(b.is_breaching), io.f(b.is_full), io.f(b.is_repair);
    io.f(b.is_repairing), io.f(b.is_repair_done), io.f(b.is_rearm), io.f(b.is_secondary), io.f(b.r688);
    io.f(b.is_piping), io.f(b.is_pipe_flow), io.f(b.is_curve), io.f(b.r708), io.f(b.is_ref_struct);
    io.f(b.is_tw_xs), io.f(b.is_velocity), io.f(b.is_method2), io.f(b.is_simple), io.f(b.is_dlbreach);
    io.f(b.is_dlbreach_init);
}

template <class IO, class D>
void nav_dam_op_fields(IO& io, D& d) {
    // Points are stored whole, one after another: 15 settings and a node make 64 bytes, and five
    // of them put tab_q at 320. All five are written even when num_point is smaller.
    for (int k = 1; k <= 5; ++k) io.f(d.point(k).setting), io.f(d.point(k).node);
    io.f(d.tab_q), io.f(d.set_max), io.f(d.set_min), io.f(d.set_now), io.f(d.tab_ws_max), io.f(d.tab_ws_min);
    io.f(d.q_upper), io.f(d.q_lower), io.f(d.q_set), io.f(d.move_open_val), io.f(d.move_close_val);
    io.f(d.set_open), io.f(d.set_close), io.f(d.set_step_start), io.f(d.ws_dam), io.f(d.q_dam);
    io.f(d.ws_target_last), io.f(d.q_target_last), io.f(d.ws_dam_last), io.f(d.q_dam_last), io.f(d.tol);
    io.f(d.time_next_set), io.f(d.time_next_check), io.f(d.hr_between_sets), io.f(d.hr_to_check);
    io.f(d.time_last_solution), io.f(d.r652), io.f(d.ws_limit), io.f(d.sum_node), io.f(d.num_sum_node);
    io.f(d.num_point), io.f(d.num_tab), io.f(d.jct_node), io.f(d.num_jct_node), io.f(d.state), io.f(d.is_pool);
    io.f(d.is_opening), io.f(d.is_closing), io.f(d.state_sw), io.f(d.is_opened_now), io.f(d.is_closed_now);
    io.f(d.r900), io.f(d.is_scheduled), io.f(d.is_checks), io.f(d.is_limit_reached), io.f(d.is_first_pending);
    io.f(d.is_set_now), io.f(d.is_pool_acted);
}

}  // namespace

// The same field list serves both directions: the record is const when encoding and writable when
// decoding, so the two cannot drift apart. The buffer at p must hold gate_con_bytes.
void encode_gate_con(uint8_t* p, const gate_con& g) { image_enc e{p}; gate_con_fields(e, g); }
gate_con decode_gate_con(const uint8_t* p) { gate_con g; image_dec d{p}; gate_con_fields(d, g); return g; }
void encode_levee_breach_con(uint8_t* p, const levee_breach_con& b) { image_enc e{p}; levee_breach_con_fields(e, b); }
// The record is filled in place rather than returned, so the rate tables already held by b survive
// the decoding.
void decode_levee_breach_con(const uint8_t* p, levee_breach_con& b) { image_dec d{p}; levee_breach_con_fields(d, b); }
void encode_nav_dam_op(uint8_t* p, const nav_dam_op& n) { image_enc e{p}; nav_dam_op_fields(e, n); }
nav_dam_op decode_nav_dam_op(const uint8_t* p) { nav_dam_op n; image_dec d{p}; nav_dam_op_fields(d, n); return n; }

// The result is also left in g.opening. num_pt, not the array sizes, decides how many points
// count, so it must not exceed what mod_gate_time_alloc allocated.
float gate_time_opening(gate_time& g, float t) {
    if (g.num_pt < 1) {
        g.opening = undefined;
        return g.opening;
    }
    if (g.num_pt == 1) {
        // A single point applies at every time, before or after its own.
        g.opening = g.opening_a(1) > defined_limit ? undefined : g.opening_a(1);
        return g.opening;
    }
    // The search position marks the later point of the bracketing pair, so it must be at least 2
    // for k - 1 to be a valid index. It stops at the last point, so later times use the final
    // pair.
    if (g.pt_now < 2) g.pt_now = 2;
    while (g.pt_now < g.num_pt && t > g.time_a(g.pt_now)) ++g.pt_now;
    const int k = g.pt_now;
    const float t1 = g.time_a(k - 1), t2 = g.time_a(k);
    const float v1 = g.opening_a(k - 1), v2 = g.opening_a(k);
    const bool miss1 = v1 > defined_limit, miss2 = v2 > defined_limit;
    float v;
    // Outside the pair the nearer end value holds, so nothing is extrapolated. Openings 2 at hour
    // 1 and 4 at hour 2 give 2 + 2 * 0.5 / 1 = 3 at hour 1.5. Two points with equal times are
    // caught by the first two branches, so the division never sees a zero interval.
    if (!miss1 && !miss2) {
        if (t <= t1) {
            v = v1;
        } else if (t >= t2) {
            v = v2;
        } else {
            v = v1 + (v2 - v1) * (t - t1) / (t2 - t1);
        }
    } else if (t == t1) {
        v = miss1 ? undefined : v1;
    } else if (t == t2) {
        v = miss2 ? undefined : v2;
    } else if (miss1 && !miss2) {
        v = v2;  // only the earlier point missing: the later value applies
    } else {
        // Reached when the later point is missing, or both are: an earlier value is not carried
        // forward into a gap.
        v = undefined;
    }
    g.opening = v;
    return v;
}

namespace mod_un_data {

void mod_gate_alloc(int n) {
    // The count keeps n as given, while a negative n yields empty arrays.
    gate_group_total = n;
    if (gate_con_a.allocated()) {
        gate_con_a.deallocate();
        if (gate_time_a.allocated()) gate_time_a.deallocate();  // frees every entry's series
    }
    gate_con_a.allocate(std::max(n, 0));
    gate_time_a.allocate(std::max(n, 0));
    for (int i = 1; i <= gate_con_a.ubound(); ++i) {
        gate_con& g = gate_con_a(i);
        g.opening = 0.0f;
        g.opening_prev = 0.0f;
        // These replace the record's default 0 with the undefined marker, so a rate or maximum not
        // filled in later differs from an entered 0.
        g.rate_open = g.rate_close = g.opening_max = undefined;
        g.opening_min = 0.0f;
        g.is_flow_target = false;
    }
}

namespace {
// Two parallel series of n points each (none for a negative n).
void alloc_series_pair(Array1<float>& a, Array1<float>& b, int n) {
    // Sizes the arrays only; the matching point count in the record is left for the caller to set.
    a.allocate(std::max(n, 0));
    b.allocate(std::max(n, 0));
}
// A table of n records in place of the one held, with its count; at least `least` records.
template <class T>
void renew_table(Array1<T>& table, int32_t& total, int n, int least) {
    // Held records are dropped, not copied, so pointers and references into the table are invalid
    // afterwards. The count can be lower than the number of records allocated.
    total = n;
    if (table.allocated()) table.deallocate();
    table.allocate(std::max(n, least));
}
}  // namespace

void mod_gate_time_alloc(int i, int n) {
    // Entry i must already exist, so mod_gate_alloc has to run first; running it again discards
    // the series.
    gate_time& g = gate_time_a(i);
    alloc_series_pair(g.time_a, g.opening_a, n);
}

// With n = 0 one default record is still allocated while levee_breach_total is 0, so loops must go
// by the total and not by the table's size.
void mod_levee_breach_alloc(int n) { renew_table(levee_breach_con_a, levee_breach_total, n, 1); }

void mod_levee_breach_num_v_alloc(int i, int n) {
    levee_breach_con& b = levee_breach_con_a(i);
    alloc_series_pair(b.vel_down_a, b.rate_down_a, n);
}

void mod_levee_breach_num_h_alloc(int i, int n) {
    levee_breach_con& b = levee_breach_con_a(i);
    alloc_series_pair(b.vel_wide_a, b.rate_wide_a, n);
}

// Unlike the breach table, this one may be empty: n = 0 leaves no record.
void mod_nav_dam_alloc(int n) { renew_table(nav_dam_con_a, nav_dam_total, n, 0); }

}  // namespace mod_un_data
}  // namespace wep

namespace wep::mod_un_data {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(gate_con_a, gate_group_total, gate_time_a, levee_breach_con_a, levee_breach_total, nav_dam_con_a,
                 nav_dam_total, levee_breach_con_temp, gate_con_l);
}  // namespace wep::mod_un_data
