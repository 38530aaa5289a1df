// Save slots of the whole unsteady model state.
#include "state/saved_step.h"

namespace wep::mod_tss {

// Keeps copies of the unsteady model state in numbered slots so that a step can be taken back to a
// stored point. The allocation routines size the tables, save_slot copies the live values of the
// other modules into column k, and restore_slot copies them back. Both directions run through the
// same pairing lists and move helpers, so a value added to a list is saved and restored alike.
// mod_tss_alloc has to come first, because it settles the slot count that the other allocation
// routines read. Slots count from 1, and a number outside a table's columns ends the program.
int32_t num_tss = 2;
// Set by mod_tss_alloc; save_prof_output_clocks does nothing while it is false.
bool is_tss_any = false;
// In the two-dimensional tables the first index is the section, storage area or structure and the
// second is the slot. The one-dimensional tables hold one value per slot.
Array2<double> z_d_tss_a;
Array2<float> q_tss_a;
Array2<double> zsa_d_tss_a;
Array2<float> zmax_tss_a, qmax_tss_a, time_at_zmax_tss_a, flow_at_zmax_tss_a, time_at_qmax_tss_a,
    stage_at_qmax_tss_a, zmin_tss_a, qmin_tss_a, time_at_zmin_tss_a, flow_at_zmin_tss_a, time_at_qmin_tss_a,
    stage_at_qmin_tss_a;
Array2<double> cumulative_vol_tss_a;
Array2<double> q_cum_ics_tss_a, q_lat_cum_ics_tss_a;
Array1<double> t_tss_a, hr_tss_a;
Array1<int32_t> iday_tss_a, mo_tss_a, iyr_tss_a, nyday_tss_a;
// The 8-byte step end is the reference value: restore_slot derives the 4-byte clock from it, and
// save_prof_output_clocks finds slots by it.
Array1<double> d_time_step_beg_tss_a, d_time_step_end_tss_a, d_hour_of_day_end_tss_a;
Array1<float> time_step_end_tss_a;
Array1<int32_t> hour_of_day_end_tss_a, minute_end_tss_a, second_end_tss_a, julian_end_tss_a, year_end_tss_a,
    month_end_tss_a, day_of_year_end_tss_a, day_of_month_end_tss_a, day_of_week_end_tss_a;
Array1<double> qvx_output_time_tss_a, qvx_output_time_old_tss_a;
Array1<double> qgw_total_tss_d_a;
Array1<double> tqus_tss_d_a, tqds_tss_d_a, tqlat_tss_d_a, tqlost_tss_d_a;
Array1<double> d_vol_reach_hydro_lat_tss_a, d_vol_sa_hydro_tss_a;
Array1<int32_t> if1b_rec_tss_a, if23b_rec_tss_a, if4b_rec_tss_a;
Array2<gate_con> gate_con_tss_a;
Array2<gate_time> gate_time_tss_a;
Array2<levee_breach_con> levee_bc_tss_a;
Array2<nav_dam_op> nav_dam_con_tss_a;
Array2<ibc_qvx> ibc_qvx_tss_a;
Array2<i_weir_qvx> i_weir_qvx_tss_a;
Array2<l_weir_qvx> l_weir_qvx_tss_a;
Array2<store_qvx> store_qvx_tss_a;
Array2<pump_qvx> pump_qvx_tss_a;

}  // namespace wep::mod_tss

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/markers.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "core/state_reset.h"

namespace wep::mod_tss {

// Sizes the tables for sections, storage areas, per-slot scalars and cumulative volumes. Counts
// below 1 are raised to 1, so a model without storage areas still gets a one-row table; the copy
// helpers cope with that because they stop at the shorter of table and live array. Structure,
// gate, breach and navigation-dam tables have their own routines, to be called after this one.
void mod_tss_alloc(int ncs, int nsa, int nhy, bool is_q_cum, bool is_dll) {
    is_tss_any = true;
    ncs = std::max(ncs, 1);
    nhy = std::max(nhy, 1);
    nsa = std::max(nsa, 1);
    // This raises the slot count to 10, so k may then run from 1 to 10. Without the flag num_tss
    // keeps the value it already has, which is 2 initially.
    if (is_dll) num_tss = 10;
    // A negative slot count becomes zero columns, and check_slot then refuses every k.
    const int ns = std::max(0, num_tss);
    // Allocating afresh releases what a previous call held.
    z_d_tss_a.allocate(ncs, ns);
    q_tss_a.allocate(ncs, ns);
    for (auto* a : {&zmax_tss_a, &qmax_tss_a, &time_at_zmax_tss_a, &flow_at_zmax_tss_a, &time_at_qmax_tss_a,
                    &stage_at_qmax_tss_a, &zmin_tss_a, &qmin_tss_a, &time_at_zmin_tss_a, &flow_at_zmin_tss_a,
                    &time_at_qmin_tss_a, &stage_at_qmin_tss_a})
        a->allocate(ncs, ns);
    zsa_d_tss_a.allocate(nsa, ns);
    for (auto* a : {&t_tss_a, &hr_tss_a, &d_time_step_beg_tss_a, &d_time_step_end_tss_a, &d_hour_of_day_end_tss_a,
                    &qvx_output_time_tss_a, &qvx_output_time_old_tss_a, &qgw_total_tss_d_a, &tqus_tss_d_a,
                    &tqds_tss_d_a, &tqlat_tss_d_a, &tqlost_tss_d_a, &d_vol_reach_hydro_lat_tss_a,
                    &d_vol_sa_hydro_tss_a})
        a->allocate(ns);
    time_step_end_tss_a.allocate(ns);
    for (auto* a : {&iday_tss_a, &mo_tss_a, &iyr_tss_a, &nyday_tss_a, &hour_of_day_end_tss_a, &minute_end_tss_a,
                    &second_end_tss_a, &julian_end_tss_a, &year_end_tss_a, &month_end_tss_a, &day_of_year_end_tss_a,
                    &day_of_month_end_tss_a, &day_of_week_end_tss_a, &if1b_rec_tss_a, &if23b_rec_tss_a,
                    &if4b_rec_tss_a})
        a->allocate(ns);
    cumulative_vol_tss_a.allocate(nhy, ns);
    // These two tables stay unallocated without the flag; col_save and col_restore skip an
    // unallocated table, so later calls remain valid.
    if (is_q_cum) {
        q_cum_ics_tss_a.allocate(ncs, ns);
        q_lat_cum_ics_tss_a.allocate(ncs, ns);
    }
    // Marks the slots as not yet filled. Without it a fresh slot could be mistaken for one whose
    // step ended at a real time when save_prof_output_clocks compares step ends.
    d_time_step_end_tss_a.fill(undefined_d);
}

// The five result tables are allocated together with the same number of columns.
// move_result_records relies on this, as it tests allocation and slot range on the first table
// alone.
void mod_qvx_time_alloc(int nibc, int n_i_weir, int n_l_weir, int /*unused*/, int nsa, int npump) {
    const int ns = std::max(0, num_tss);
    ibc_qvx_tss_a.allocate(std::max(nibc, 1), ns);
    i_weir_qvx_tss_a.allocate(std::max(n_i_weir, 1), ns);
    l_weir_qvx_tss_a.allocate(std::max(n_l_weir, 1), ns);
    store_qvx_tss_a.allocate(std::max(nsa, 1), ns);
    pump_qvx_tss_a.allocate(std::max(npump, 1), ns);
}

void mod_tss_gate_alloc(int n) {
    const int ns = std::max(0, num_tss);
    gate_con_tss_a.allocate(std::max(n, 1), ns);
    gate_time_tss_a.allocate(std::max(n, 1), ns);
}

// Gives gate i room for n times and n openings in each slot. The gate table must exist already,
// from mod_tss_gate_alloc, and i must be one of its rows. A negative n gives empty arrays.
void mod_tss_gate_time_tss_alloc(int i, int n) {
    for (int k = 1; k <= gate_time_tss_a.ubound(2); ++k) {
        gate_time_tss_a(i, k).time_a.allocate(std::max(0, n));
        gate_time_tss_a(i, k).opening_a.allocate(std::max(0, n));
    }
}

void mod_tss_levee_breach_alloc(int n) { levee_bc_tss_a.allocate(std::max(n, 1), std::max(0, num_tss)); }
void mod_tss_nav_dam_alloc(int n) { nav_dam_con_tss_a.allocate(std::max(n, 1), std::max(0, num_tss)); }

namespace {

// Stops the program rather than returning an error, so callers can index column k right after it.
// With 10 slots, k = 0 and k = 11 both end here. Call it before the first write, so that a wrong
// number leaves no half-copied state.
void check_slot(int k, long slots, const char* what) {
    if (k < 1 || k > slots) {
        std::fprintf(stderr, "save slot %d outside 1..%ld of %s\n", k, slots, what);
        std::abort();
    }
}

// Copies the stored prefix of a breach record (every field up to is_dlbreach_init).
void copy_breach_prefix(levee_breach_con& to, const levee_breach_con& from) {
    // Going through the byte image limits the copy to the encoded fields. A plain assignment would
    // also carry over the source's later fields.
    uint8_t buf[levee_breach_con_bytes];
    encode_levee_breach_con(buf, from);
    decode_levee_breach_con(buf, to);
}

// Copies row by row up to the shorter of the two extents; an unallocated source counts as length
// 0. With a 1-row table and no live records nothing is copied, and with 5 rows against 3 records
// rows 4 and 5 keep their old content. The slot number is not checked here.
template <class T>
void to_slot(Array2<T>& slot, const Array1<T>& from, int k) {
    const long n = std::min<long>(slot.ubound(1), from.allocated() ? from.ubound() : 0);
    for (long i = 1; i <= n; ++i) slot(i, k) = from(i);
}
// Mirror of to_slot with the same length rule: live entries beyond the table's rows keep their
// current values.
template <class T>
void from_slot(Array1<T>& to, const Array2<T>& slot, int k) {
    const long n = std::min<long>(slot.ubound(1), to.allocated() ? to.ubound() : 0);
    for (long i = 1; i <= n; ++i) to(i) = slot(i, k);
}
// The records into slot k (save) or back from it.
template <class T>
void move_slot(Array2<T>& slot, Array1<T>& records, int k, bool save) {
    if (save) to_slot(slot, records, k);
    else from_slot(records, slot, k);
}

}  // namespace

namespace {
// Gate, navigation-dam and breach state into slot k (save) or back from it.
void move_operation_state(int k, bool save) {
    using namespace mod_un_data;
    // Each kind of record is optional. A table that was never allocated is passed over without a
    // slot check, so models lacking that kind of structure can use the same call.
    if (gate_con_tss_a.allocated()) {
        check_slot(k, gate_con_tss_a.ubound(2), "the gate records");
        move_slot(gate_con_tss_a, gate_con_a, k, save);
    }
    if (nav_dam_con_tss_a.allocated()) {
        check_slot(k, nav_dam_con_tss_a.ubound(2), "the navigation-dam records");
        move_slot(nav_dam_con_tss_a, nav_dam_con_a, k, save);
    }
    // The live array is tested here as well, because its upper bound is read directly below,
    // whereas to_slot and from_slot make that test themselves.
    if (levee_bc_tss_a.allocated() && levee_breach_con_a.allocated()) {
        check_slot(k, levee_bc_tss_a.ubound(2), "the breach records");
        const long n = std::min<long>(levee_bc_tss_a.ubound(1), levee_breach_con_a.ubound());
        for (long i = 1; i <= n; ++i) {
            if (save) copy_breach_prefix(levee_bc_tss_a(i, k), levee_breach_con_a(i));
            else copy_breach_prefix(levee_breach_con_a(i), levee_bc_tss_a(i, k));
        }
    }
}
}  // namespace

void save_operation_state(int k) { move_operation_state(k, true); }

void restore_operation_state(int k) { move_operation_state(k, false); }

namespace {
// The per-step structure and storage results into slot k (save) or back from it.
void move_result_records(int k, bool save) {
    using namespace mod_qvx_best;
    // Returns before the range check, so any k is accepted while no result tables exist.
    if (!ibc_qvx_tss_a.allocated()) return;
    check_slot(k, ibc_qvx_tss_a.ubound(2), "the result records");
    move_slot(ibc_qvx_tss_a, ibc_qvx_best_a, k, save);
    move_slot(i_weir_qvx_tss_a, i_weir_qvx_best_a, k, save);
    move_slot(l_weir_qvx_tss_a, l_weir_qvx_best_a, k, save);
    move_slot(store_qvx_tss_a, store_qvx_best_a, k, save);
    move_slot(pump_qvx_tss_a, pump_qvx_best_a, k, save);
}
}  // namespace

void save_result_records(int k) { move_result_records(k, true); }

void restore_result_records(int k) { move_result_records(k, false); }

namespace {
// Skips an unallocated slot table. It leaves the range of k to the caller, which save_slot has
// checked against t_tss_a, allocated with the same number of columns.
template <class T>
void col_save(Array2<T>& slot, const Array1<T>& from, int k) {
    if (slot.allocated()) to_slot(slot, from, k);
}
template <class T>
void col_restore(Array1<T>& to, const Array2<T>& slot, int k) {
    if (slot.allocated()) from_slot(to, slot, k);
}
}  // namespace

namespace {
// The per-section stages, flows and their extremes with their slot tables, in one list for
// both directions: move(slot table, column).
template <class Move>
void each_step_column(Move&& move) {
    namespace cc = mod_ccomp;
    // The table and its column must share one element type, since col_save and col_restore deduce
    // a single T from both; pairing an 8-byte table with a 4-byte column does not compile.
    move(z_d_tss_a, cc::z_d_a);
    move(q_tss_a, cc::q);
    move(zsa_d_tss_a, mod_storage::zsa_d_a);
    move(zmax_tss_a, cc::zmax);
    move(qmax_tss_a, cc::qmax);
    move(time_at_zmax_tss_a, cc::time_at_zmax);
    move(flow_at_zmax_tss_a, cc::flow_at_zmax);
    move(time_at_qmax_tss_a, cc::time_at_qmax);
    move(stage_at_qmax_tss_a, cc::stage_at_qmax);
    move(zmin_tss_a, cc::zmin_a);
    move(qmin_tss_a, cc::qmin_a);
    move(time_at_zmin_tss_a, cc::time_at_zmin);
    move(flow_at_zmin_tss_a, cc::flow_at_zmin);
    move(time_at_qmin_tss_a, cc::time_at_qmin);
    move(stage_at_qmin_tss_a, cc::stage_at_qmin);
}
}  // namespace

namespace {
// The boundary-volume totals of the volume accounting with their slot tables, in one list
// for both directions: move(slot table, value).
template <class Move>
void each_volume_total(Move&& move) {
    move(tqus_tss_d_a, cvol_act.tqus);
    move(tqds_tss_d_a, cvol_act.tqds);
    move(tqlat_tss_d_a, cvol_act.tqlat);
    move(tqlost_tss_d_a, cvol_act.tqlost);
    move(qgw_total_tss_d_a, mod_un_data::qgw_total_d);
    move(d_vol_reach_hydro_lat_tss_a, mod_un_data::d_vol_reach_hydro_lat);
    move(d_vol_sa_hydro_tss_a, mod_un_data::d_vol_sa_hydro);
}

// The date and the clock of the step end with their slot tables, both directions alike
// (the step time and the 4-byte step end are not in the list: a restore derives them).
template <class Move>
void each_clock_value(Move&& move) {
    namespace tm = mod_time;
    move(iday_tss_a, c_job_cont.day);
    move(mo_tss_a, c_job_cont.month);
    move(iyr_tss_a, c_job_cont.year);
    move(nyday_tss_a, c_job_cont.day_of_year);
    move(hr_tss_a, c_job_cont.hour);
    move(d_time_step_beg_tss_a, tm::d_time_step_beg);
    move(d_time_step_end_tss_a, tm::d_time_step_end);
    move(d_hour_of_day_end_tss_a, tm::d_hour_of_day_end);
    move(hour_of_day_end_tss_a, tm::hour_of_day_end);
    move(minute_end_tss_a, tm::minute_end);
    move(second_end_tss_a, tm::second_end);
    move(julian_end_tss_a, tm::julian_end);
    move(year_end_tss_a, tm::year_end);
    move(month_end_tss_a, tm::month_end);
    move(day_of_year_end_tss_a, tm::day_of_year_end);
    move(day_of_month_end_tss_a, tm::day_of_month_end);
    move(day_of_week_end_tss_a, tm::day_of_week_end);
    // The output clocks travel with the step, so a restore also takes the output schedule back to
    // where it stood at the save.
    move(qvx_output_time_tss_a, tm::qvx_output_time);
    move(qvx_output_time_old_tss_a, tm::qvx_output_time_old);
}

// The value into slot k, and back.
auto value_save(int k) {
    // The slot number is captured by value and the lambda is generic, so one mover serves integer,
    // 4-byte and 8-byte columns. It does no range check; check_slot has to run first.
    return [k](auto& slot, const auto& value) { slot(k) = value; };
}
auto value_restore(int k) {
    return [k](const auto& slot, auto& value) { value = slot(k); };
}

// The boundary-volume totals into slot k.
void save_totals(int k) { each_volume_total(value_save(k)); }
}  // namespace

// Rewrites just the boundary-volume totals of slot k; its stages, flows, clocks and records stay
// as they were saved.
void save_volume_totals(int k) {
    check_slot(k, tqus_tss_d_a.ubound(), "the save slots");
    save_totals(k);
}

// Overwrites what slot k held and leaves the live state unchanged. The range check precedes the
// first write, and the operation and result tables check k again against their own columns.
void save_slot(int k) {
    namespace cc = mod_ccomp;
    namespace tm = mod_time;
    check_slot(k, t_tss_a.ubound(), "the save slots");
    each_clock_value(value_save(k));
    t_tss_a(k) = cc::t;
    time_step_end_tss_a(k) = tm::time_step_end;
    each_step_column([k](auto& slot, auto& column) { col_save(slot, column, k); });
    save_operation_state(k);
    save_result_records(k);
    save_totals(k);
    col_save(cumulative_vol_tss_a, hy_tepo::cumulative_vol_a, k);
    // The live switch decides here, while the allocation followed the is_q_cum argument. If the
    // tables were not allocated, col_save skips them.
    if (mod_un_data::is_q_cum) {
        col_save(q_cum_ics_tss_a, mod_un_data::q_cum_ics_a, k);
        col_save(q_lat_cum_ics_tss_a, mod_un_data::q_lat_cum_ics_a, k);
    }
}

// Puts the live state back to what save_slot stored in k. There is no test that the slot was ever
// filled, so the caller must have saved it: an unfilled slot would bring in the undefined marker
// as the step end. The slot itself is not altered and can be restored again.
void restore_slot(int k) {
    namespace cc = mod_ccomp;
    namespace tm = mod_time;
    check_slot(k, t_tss_a.ubound(), "the save slots");
    each_clock_value(value_restore(k));
    each_step_column([k](auto& slot, auto& column) { col_restore(column, slot, k); });
    restore_operation_state(k);
    restore_result_records(k);
    each_volume_total(value_restore(k));
    col_restore(hy_tepo::cumulative_vol_a, cumulative_vol_tss_a, k);
    if (mod_un_data::is_q_cum) {
        col_restore(mod_un_data::q_cum_ics_a, q_cum_ics_tss_a, k);
        col_restore(mod_un_data::q_lat_cum_ics_a, q_lat_cum_ics_tss_a, k);
    }
    // The 4-byte stages follow the restored 8-byte ones; the step time and clock end likewise.
    for (long i = 1; i <= std::min(cc::z.ubound(), cc::z_d_a.ubound()); ++i) cc::z(i) = static_cast<float>(cc::z_d_a(i));
    // The 4-byte storage-area stages are rebuilt only if that array exists. This must follow the
    // column restore above, otherwise they would be derived from the stages of the abandoned step.
    if (mod_storage::zsa.allocated())
        for (long i = 1; i <= std::min(mod_storage::zsa.ubound(), mod_storage::zsa_d_a.ubound()); ++i)
            mod_storage::zsa(i) = static_cast<float>(mod_storage::zsa_d_a(i));
    cc::t = static_cast<float>(t_tss_a(k));
    // Uses the step end that each_clock_value has just restored, so it cannot move ahead of that
    // call. Narrowing rounds: 1000.1 h becomes about 1000.09998 h, which is why the 8-byte value
    // is the one kept as reference.
    tm::time_step_end = static_cast<float>(tm::d_time_step_end);
}

// Brings the output clocks of already saved slots up to date. With qvx_output_time_old = 12 and
// qvx_output_time = 13, a slot whose step ended at 12 receives 13 and 12, while one that ended at
// 12.5 keeps its own pair. Restoring the first slot then yields the current clocks instead of
// those stored at the save.
void save_prof_output_clocks() {
    if (!is_tss_any || num_tss < 1) return;
    for (long k = 1; k <= d_time_step_end_tss_a.ubound(); ++k) {
        const double d = d_time_step_end_tss_a(k);
        // The match is exact, without a tolerance, so a step end that differs in the last bit is
        // not updated. The upper limit leaves out huge marker values that are no real time.
        if (d < 1.0e38 && d == mod_time::qvx_output_time_old) {
            qvx_output_time_tss_a(k) = mod_time::qvx_output_time;
            qvx_output_time_old_tss_a(k) = mod_time::qvx_output_time_old;
        }
    }
}

}  // namespace wep::mod_tss

namespace wep::mod_tss {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(is_tss_any, num_tss, z_d_tss_a, q_tss_a, qmax_tss_a, zmax_tss_a, time_at_zmax_tss_a,
                 flow_at_zmax_tss_a, stage_at_qmax_tss_a, time_at_qmax_tss_a, qmin_tss_a, zmin_tss_a,
                 flow_at_zmin_tss_a, time_at_zmin_tss_a, stage_at_qmin_tss_a, time_at_qmin_tss_a, zsa_d_tss_a, hr_tss_a,
                 t_tss_a, d_time_step_beg_tss_a, d_time_step_end_tss_a, qvx_output_time_tss_a, d_hour_of_day_end_tss_a,
                 qgw_total_tss_d_a, qvx_output_time_old_tss_a, tqds_tss_d_a, tqus_tss_d_a, tqlost_tss_d_a,
                 tqlat_tss_d_a, d_vol_sa_hydro_tss_a, d_vol_reach_hydro_lat_tss_a, time_step_end_tss_a, mo_tss_a,
                 iday_tss_a, nyday_tss_a, iyr_tss_a, minute_end_tss_a, hour_of_day_end_tss_a, julian_end_tss_a,
                 second_end_tss_a, month_end_tss_a, year_end_tss_a, day_of_month_end_tss_a, day_of_year_end_tss_a,
                 if1b_rec_tss_a, day_of_week_end_tss_a, if4b_rec_tss_a, if23b_rec_tss_a, cumulative_vol_tss_a,
                 q_cum_ics_tss_a, q_lat_cum_ics_tss_a, gate_con_tss_a, gate_time_tss_a, nav_dam_con_tss_a,
                 levee_bc_tss_a, ibc_qvx_tss_a, i_weir_qvx_tss_a, l_weir_qvx_tss_a, store_qvx_tss_a, pump_qvx_tss_a);
}  // namespace wep::mod_tss
