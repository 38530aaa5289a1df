// The unsteady set-up of a run (once, after job initialisation).

#include "run/unsteady_setup.h"
#include "sediment/sed_run_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "hydraulics/mann_cal.h"
#include "hydraulics/roughness_adjust.h"
#include "input/read_un_values.h"
#include "network/boundary_series.h"
#include "network/storage_area.h"
#include "output/exchange_file.h"
#include "run/modpuls_setup.h"
#include "run/node_setup.h"
#include "run/setup_tables.h"
#include "run/ungaged.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/q2d_area.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// 2^n for 0 <= n <= 31, else 0.
double pow2(int32_t n) { return (n < 0 || n > 31) ? 0.0 : std::ldexp(1.0, n); }

void clear(Array1<float>& a) {
    if (a.allocated()) a.fill(0.0f);
}

// The storage area of a node of type 8, else 0.
int32_t store_of_node(int32_t node) {
    if (node < 1 || node > mod_data::node_a.ubound()) return 0;
    const ::wep::node& nd = mod_data::node_a(node);
    return nd.node_type == node_kind::storage_area ? nd.type_pt : 0;
}

// Manning's n table k of one kind covers the nodes ns_beg..ns_end; a later table
// overwrites an earlier one.
template <class Tab>
void table_pointers(const Array1<Tab>& tabs, int32_t count, Array1<int32_t>& pt) {
    if (!pt.allocated()) return;
    for (int32_t k = 1; k <= std::min<int32_t>(count, static_cast<int32_t>(tabs.size())); ++k) {
        const Tab& t = tabs(k);
        for (int32_t n = std::max(t.ns_beg, 1); n <= std::min<int32_t>(t.ns_end, static_cast<int32_t>(pt.ubound())); ++n)
            pt(n) = k;
    }
}

void hydrograph_connections() {
    namespace ud = mod_un_data;
    for (long i = 1; i <= std::min<long>(ud::lat_total, ud::hydro_lat_a.size()); ++i) {
        hydro_lat& h = ud::hydro_lat_a(i);
        if (!h.is_store) continue;
        const int32_t sa = store_of_node(h.node);
        if (sa > 0) h.slot = store_con_register(sa, -1, static_cast<int32_t>(i), -1, true, "LATERAL HYDRO");
    }
    for (long i = 1; i <= ud::hydro_a.size(); ++i) {
        hydro& h = ud::hydro_a(i);
        if (!(h.is_precip && h.is_area)) continue;
        if (h.node >= 1 && h.node <= mod_data::store_a.ubound())
            h.slot = store_con_register(h.node, -2, static_cast<int32_t>(i), -1, true, "PRECIP");
    }
    if (mod_storage::is_store_gw) {
        for (long i = 1; i <= std::min<long>(ud::ground_total, ud::hydro_ground_a.size()); ++i) {
            const hydro_ground& h = ud::hydro_ground_a(i);
            if (!h.is_store) continue;
            const int32_t sa = store_of_node(h.store_node);
            if (sa > 0) store_con_register(sa, -3, static_cast<int32_t>(i), -1, true, "GROUND HYDRO");
        }
    }
}

void send_lines(int n) { mod_writ::mwr_l_all(n); }

// Warning lines to the host (in blocks of the message buffer's size); the run then ends
// with the warnings banner.
void send_warnings(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    mod_misc::is_write_warning_msg = true;
    mod_writ::send_in_blocks(lines);
}

}  // namespace

std::string adaptive_step_text(double v, double norm) {
    std::string text;
    if (v > 0.99) {
        hours_to_ch_h_m_s(v, text);
        text = fit(text, 8) + " ";
    } else {
        hours_to_ch_m_s_ms(v, text);
        text = fit(text, 9);
        if (text.compare(7, 2, "00") == 0)
            text.replace(7, 2, "  ");
        else if (text[8] == '0')
            text[8] = ' ';
    }
    if (norm < 0.016659999266266823) text = text.substr(3) + "   ";
    return text;
}

adaptive_bounds adaptive_step_setup(double dt, double h_out) {
    namespace uc = mod_un_con;
    adaptive_bounds b;
    double h = h_out;
    if (h <= 0.0 || h > 24.0) h = 24.0;
    const double d_tol = static_cast<double>(1.0e-4f) / 3600.0;
    const double p_double = pow2(uc::adapt_time_step_slice_double);
    const double p_halve = pow2(uc::adapt_time_step_slice_max);
    if (!(dt > 0.0) || p_double == 0.0 || p_halve == 0.0)
        mod_writ::error_stop({"The adaptive time step needs a computation interval above 0 and",
                              "doubling and halving counts of 0 to 31 (plan HDF file, \"Computation Time Step\").",
                              "PROGRAM TERMINATED IN VARO_INIT"});
    b.step_max = p_double * dt;
    b.step_min = dt / p_halve;
    if (b.step_max >= h) {
        b.step_max = h;
    } else {
        const double k = std::trunc(h / b.step_max + d_tol);
        b.step_max = h / k;
    }
    mod_time::d_time_delta_norm = b.step_max;
    double s = b.step_max;
    int32_t n = 0;
    while (b.step_min <= s - d_tol && n < 62) {
        s /= 2.0;
        ++n;
    }
    uc::adapt_time_step_slice_max = static_cast<int32_t>(pow2(std::min(n, 31)));
    s = dt;
    n = 0;
    while (s + d_tol <= b.step_max && n < 62) {
        s *= 2.0;
        ++n;
    }
    uc::adapt_time_step_slice = static_cast<int32_t>(pow2(std::min(n, 31)));
    mod_time::d_time_delta = b.step_max / pow2(std::min(n, 31));
    b.step = mod_time::d_time_delta;
    uc::d_adapt_time_step_delta_next = (uc::adapt_time_step_nsteps_min <= 1 && uc::adapt_time_step_slice > 1)
                                           ? static_cast<float>(2.0 * mod_time::d_time_delta)
                                           : static_cast<float>(mod_time::d_time_delta);
    return b;
}

void varo_init(const sed_run_state::held& restart) {
    namespace uc = mod_un_con;
    namespace ud = mod_un_data;
    namespace tm = mod_time;
    const int32_t ncs = mod_cxs::ncs;
    clear(mod_ccomp::dq_error_best_a);

    // Time step and the adaptive bounds.
    const double dt = c_job_cont.dt_hr;
    tm::d_time_delta_norm = dt;
    tm::d_time_delta = dt;
    if (uc::is_adapt_time_step) {
        const adaptive_bounds b = adaptive_step_setup(dt, read_un_values::hdf_hydro_output);
        const double norm = tm::d_time_delta_norm;
        mod_writ::line_a.clear();
        mod_writ::line_a(2) = "Maximum adaptive timestep = " + trim(adaptive_step_text(b.step_max, norm)) +
                              "    Minimum adaptive timestep = " +
                              trim(adaptive_step_text(norm / uc::adapt_time_step_slice_max, norm));
        send_lines(2);
        if (tm::d_time_delta != dt) {
            mod_writ::line_a(1) = "FONT= GREEN";
            send_lines(1);
        }
        mod_writ::line_a.clear();
        mod_writ::line_a(1) = "Initial adaptive timestep = " + adaptive_step_text(tm::d_time_delta, norm);
        send_lines(3);
        if (tm::d_time_delta != dt) {
            mod_writ::line_a(1) = "FONT= BLACK";
            send_lines(1);
        }
    }

    // Warm-up.
    const bool needs_one = ud::size_un.num_unga > 0 || mod_cal::is_mann_cal_un;
    tm::warmup_setup(static_cast<double>(c_job_cont.dt_warmup), c_job_cont.n_warmup, uc::is_initial_restart, needs_one);
    if (needs_one) c_job_cont.n_warmup = tm::time_number_of_warmup;
    if (!tm::is_warmup) mod_misc::tlast_us_flow_time = 0.0f;

    // Per-section arrays.
    uc::mod_prev_alloc(ncs);
    ud::mod_q_lat_ics_a_alloc(ncs);
    clear(ud::q_lat_ics_prev_a);
    clear(ud::q_lat_ics_a);
    clear(ud::q_lat_ics_best_a);
    ud::q_cum_ics_a.allocate(std::max(ncs, 0));
    ud::q_lat_cum_ics_a.allocate(std::max(ncs, 0));
    ud::q_cum_ics_a.fill(0.0);
    ud::q_lat_cum_ics_a.fill(0.0);
    ud::is_q_cum = true;

    // Save slots of whole steps.
    if (uc::is_time_slicing || mod_cal::is_mann_cal_un || ud::size_un.num_unga > 0 || mod_redo::is_redo_any) {
        mod_tss::mod_tss_alloc(ncs, mod_storage::nsa, hy_tepo::num_hy, ud::is_q_cum, false);
        if (uc::is_time_slicing) {
            if (!(uc::time_slice_delta_min > 0.0f))
                mod_writ::error_stop({"Time slicing needs a smallest time slice above 0 (unsteady flow file).",
                                      "PROGRAM TERMINATED IN VARO_INIT"});
            // At least one slice: a count of 0 would divide the step by zero.
            uc::nsteps_time_slice_max = uc::slice_max_setup(static_cast<float>(tm::d_time_delta_warmup));
        }
    }

    // Divisions by the slicing window's step and the series divisors need them positive.
    if (uc::is_time_slice_window && !(uc::time_slice_window_delta > 0.0f))
        mod_writ::error_stop({"The time-slicing window needs a time step above 0 (unsteady flow file).",
                              "PROGRAM TERMINATED IN VARO_INIT"});
    if (uc::is_time_ts_slice)
        for (int32_t i = 1; i <= std::min<int32_t>(uc::time_ts_slice_num, static_cast<int32_t>(uc::time_ts_slice_int_a.size())); ++i)
            if (uc::time_ts_slice_int_a(i) < 1)
                mod_writ::error_stop({"A time step divisor below 1 (plan HDF file, \"Computation Time Step Series\").",
                                      "PROGRAM TERMINATED IN VARO_INIT"});

    // Station texts of the cross sections.
    if (mod_ccomp::ch_rmile.size() < ncs) mod_ccomp::ch_rmile.allocate(std::max(ncs, 1));
    for (int32_t i = 1; i <= ncs; ++i) {
        const int32_t n = i <= mod_tepo::ics2node.ubound() ? mod_tepo::ics2node(i) : 0;
        if (n >= 1 && n <= mod_data::node_a.ubound()) mod_ccomp::ch_rmile(i) = fit(mod_data::node_a(n).rs_text, 8);
    }
    mann_jul_init(c_job_cont.year);

    // Manning's n table pointers, in the order flow/seasonal of the geometry, then of the plan.
    const job_c& js = mod_data::job_c_sav;
    table_pointers(mod_data::mann_tab_flow_geo_a, js.num_mann_tab_flow_geo, mod_cxs::un_mann_tab_flow_geo_pt_a);
    table_pointers(mod_data::mann_tab_seasonal_geo_a, js.num_mann_tab_seasonal_geo,
                   mod_cxs::un_mann_tab_seasonal_geo_pt_a);
    table_pointers(mod_data::mann_tab_flow_plan_a, js.num_mann_tab_flow_plan, mod_cxs::un_mann_tab_flow_plan_pt_a);
    table_pointers(mod_data::mann_tab_seasonal_plan_a, js.num_mann_tab_seasonal_plan,
                   mod_cxs::un_mann_tab_seasonal_plan_pt_a);
    // the sections no table adjusts, marked once for the conveyance lookups of the steps
    cvar_k_adj_mark_sections();

    // The computation-level exchange file header (when the file is on) and the buffer of
    // one time record's values.
    qw_write_header();

    // Ungaged-inflow estimation: intervals, switches, recording arrays, estimated series.
    varo_init_ungaged();

    // Cross sections that carry a rating curve, in node order.
    if (mod_data::size.num_in_rc > 0) {
        mod_misc::nsec_rating_alloc(mod_data::size.num_in_rc);
        int32_t count = 0;
        const int32_t nn = std::min<int32_t>(mod_data::job_c_sav.num_node, static_cast<int32_t>(mod_data::node_a.size()));
        for (int32_t n = 1; n <= nn; ++n) {
            const ::wep::node& nd = mod_data::node_a(n);
            if (nd.node_type != node_kind::cross_section || nd.nxs < 1 || nd.nxs > mod_data::in_rc_pt_a.ubound())
                continue;
            if (mod_data::in_rc_pt_a(nd.nxs) == 0 || count >= mod_misc::nsec_rating_pt_a.ubound()) continue;
            mod_misc::nsec_rating_pt_a(++count) = n;
            mod_misc::is_rating_xsec = true;
        }
        mod_misc::num_nsec_rating = count;
    }

    // Lateral, precipitation and groundwater hydrographs into storage areas.
    hydrograph_connections();

    // Starting states a run cannot get on from, and series that stop short of the window.
    send_warnings(storage_below_reach_end_warnings());
    send_warnings(series_short_of_window_warnings(tm::d_time_stop));

    if (ud::lookback_time.is_active) varo_init_lookback();
    if (mod_tepo::job_c.is_sed) mod_cxs::is_xs_tab = true;
    if (mod_cxs::is_xs_tab) {
        varo_init_xs_tab();
        sed_run_state_tables(restart);  // the sections a bed-layer file restored
    }

    ud::mod_modpuls_pt_alloc(ncs);
    ud::modpuls_ics_pt_a.fill(0);
    if (ud::is_modpuls) {
        varo_init_modpuls();
        if (mod_un_custom::custom(custom_slot::modpuls)) jobinit_modpuls_write();  // "MODPULS"
    }

    // Pumps of rule-controlled pump stations are linked into their rule sets.
    varo_init_pump_rules();

    // Connection flows of the storage areas' result records start at 0; a run continued from a
    // restart file starts from the accepted flows the file gave (read before this set-up), so that
    // its first result row shows the connections' flows at the restart time.
    namespace qb = mod_qvx_best;
    for (Array1<store_qvx>* a : {&qb::store_qvx_a, &qb::store_qvx_best_a, &qb::store_qvx_prev_a})
        for (long s = 1; s <= a->size(); ++s)
            for (int k = 1; k <= 200; ++k)
                (*a)(s).slot_flow(k) = uc::is_initial_restart && s <= qb::store_qvx_best_a.size()
                                           ? qb::store_qvx_best_a(s).slot_flow(k)
                                           : 0.0f;
}

}  // namespace wep
