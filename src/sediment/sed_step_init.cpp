// Initialisation of one sediment step.
#include "sediment/sed_step_init.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/state_reset.h"
#include "output/hdf_output.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"
#include "sediment/exner_setup.h"
#include "sediment/sed_results.h"
#include "sediment/sed_section_hydraulics.h"
#include "services/sim_time_text.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/mod_time.h"
#include "state/topology.h"

namespace wep {

namespace {

bool is_first_call = true;  // the first call of the run is still to come
WEP_KEEP_INITIAL(is_first_call);

constexpr float hours_per_year = 8766.0f;

// The time-0 results of a quasi-unsteady run: one output time at hour 0, stamped with the
// start date of the run.
void write_time_zero() {
    hdf_c_rec& hc = mod_hdf_output::hdf_c;
    const double saved = hc.time;
    hc.time = 0.0;
    hdf_call_is_ob_write(hc, true);
    const sed_con_rec& c = mod_sed::sed_con;
    hours_date_to_timestamp(c.year_start, c.month_start, c.day_start, c.hour_start, hc.ch_stamp);
    hdf_call_output(false);
    hc.time = saved;
}

// The initial results of every section of every segment: its hydraulics at the
// current flow, its initial record of the binary result file (with is_binary) and its
// values packed into the result buffers at its computational index (one further when its
// bridge upstream is passed over).
void first_results(job_c& job, bool is_binary) {
    using namespace mod_sed;
    auto xs = std::make_unique<xs_i>();
    auto xc = std::make_unique<xs_ctl>();
    auto o = std::make_unique<xs_o>();
    sed_c hyd;
    sed_o res;
    sed_work& w = sed_run_work();
    for (int32_t n = 1; n <= sed_con.num_sed_tran; ++n) {
        sed_con.i_sed_tran = n;
        const sed_tran& tran = sed_con.tran_a(n);
        if (tran.num_sec < 1) continue;
        sed_t_ct ct;
        sed_tran_init(tran, ct);
        while (!ct.is_end) {
            sed_t_ct at = ct;
            sed_hyd_q(w, sed_con, job, at, *xs, *xc, *o, sed_i_a, tran, hyd, sed_sta_a, mod_data::wsprof);
            if (is_binary) sed_qw_write_xsec(sed_con, sed_i_a(ct.nsi), sed_xs_a(ct.nxs), hyd, res);
            if (mod_hdf_output::is_use_hdf5_sed) {
                const sed_xs& sx = sed_xs_a(ct.nxs);
                int32_t ics = sx.ics >= mod_ibc::node2ics.lbound() && sx.ics <= mod_ibc::node2ics.ubound()
                                  ? mod_ibc::node2ics(sx.ics)
                                  : 0;
                if (sx.is_br_pass_us) ics += 1;
                sed_exner_hdf_pack(sed_con, sed_i_a(ct.nsi), ics, hyd, res, sed_xs_a(ct.nxs), sed_sta_a(ct.nxs),
                                   sed_t_mass);
            }
            sed_tran_inc_computed(tran, ct, sed_i_a);
        }
    }
}

// The entry of event e at node n, when the node has one.
sed_node_dredge_ev* dredge_entry(int32_t n, int32_t e) {
    using namespace mod_sed;
    if (n < 1 || !sed_node_dredge_a.allocated() || n > sed_node_dredge_a.ubound()) return nullptr;
    sed_node_dredge& nd = sed_node_dredge_a(n);
    if (!nd.ev_a.allocated() || e < 1 || e > nd.ev_a.ubound()) return nullptr;
    return &nd.ev_a(e);
}

// Sets entry ev of node k of event d dredged now with the event's region (a start).
void dredge_start_entry(const sed_dredge& d, int32_t k, sed_node_dredge_ev& ev) {
    ev.sta_l = d.sta_l_a(k);
    ev.sta_r = d.sta_r_a(k);
    if (ev.sta_l < ev.sta_r && !ev.is_finished) {
        ev.is_now = true;
        ev.amount_step = d.amount_a(k);
    }
    ev.el_target = d.el_target_a(k);
}

}  // namespace

void sed_dredge_schedule(float t, float time_beg, float dt) {
    using namespace mod_sed;
    is_dredge_this_timestep = false;
    if (!is_dredge || num_of_dredge < 1 || !sed_dredge_a.allocated()) return;
    const int32_t num = std::min<int32_t>(num_of_dredge, static_cast<int32_t>(sed_dredge_a.ubound()));
    // Events that act in this call: their entries keep is_now through the clearing of
    // done events below, so an event's last (or only) step is dredged.
    std::vector<bool> is_acting(static_cast<std::size_t>(num) + 1, false);
    bool is_first_start = true;
    for (int32_t e = 1; e <= num; ++e) {
        sed_dredge& d = sed_dredge_a(e);
        if (!d.is_dredge) continue;  // the block record is no event
        const int32_t nn = std::min<int32_t>(d.num_time, static_cast<int32_t>(d.node_a.allocated() ? d.node_a.ubound() : 0));
        // 1. A done event is inactive.
        if (d.is_done) d.is_active = false;
        // 2. Start of a waiting event, or the trigger of an undated one.
        if (!d.is_active || !d.is_time_end) {
            if (!d.is_no_dates) {
                if (!d.is_done && d.time_start <= t) {
                    if (is_first_start) {
                        is_first_start = false;
                        for (long n = 1; n <= sed_node_dredge_a.ubound(); ++n)
                            if (sed_node_dredge_ev* ev = dredge_entry(static_cast<int32_t>(n), e)) ev->is_now = false;
                    }
                    if (d.is_time_end)
                        d.is_active = true;
                    else
                        d.is_done = true;  // one removal
                    for (int32_t k = 1; k <= nn; ++k)
                        if (sed_node_dredge_ev* ev = dredge_entry(d.node_a(k), e)) dredge_start_entry(d, k, *ev);
                    is_acting[static_cast<std::size_t>(e)] = true;
                }
            } else {
                // An undated event fires once per trigger: the bed change marks its entries
                // when the ground reaches the trigger elevation, and the firing consumes the
                // marks, so the event dredges again only after the ground reaches the
                // trigger again (nothing else clears them). An event not marked now does not
                // dredge in this step.
                bool is_due = false;
                for (int32_t k = 1; k <= nn && !is_due; ++k)
                    if (const sed_node_dredge_ev* ev = dredge_entry(d.node_a(k), e)) is_due = ev->is_trigger;
                if (is_due && is_first_start) {
                    is_first_start = false;
                    for (long n = 1; n <= sed_node_dredge_a.ubound(); ++n)
                        if (sed_node_dredge_ev* ev = dredge_entry(static_cast<int32_t>(n), e)) ev->is_now = false;
                }
                for (int32_t k = 1; k <= nn; ++k)
                    if (sed_node_dredge_ev* ev = dredge_entry(d.node_a(k), e)) {
                        ev->is_now = is_due;
                        ev->is_trigger = false;
                    }
                if (is_due) is_acting[static_cast<std::size_t>(e)] = true;
            }
        }
        // 3. An active event with an end date: the share of its window in this step. An end
        // at or before the start makes the whole event one step.
        if (d.is_active && d.is_time_end) {
            const float span = d.time_end - d.time_start;
            d.frac_step = span > 0.0f ? dt / span : 1.0f;
            d.frac_done += d.frac_step;
            if (time_beg >= d.time_end || d.frac_done >= 1.0f) {
                d.frac_done = 1.0f;
                d.is_done = true;
            }
            for (int32_t k = 1; k <= nn; ++k) {
                sed_node_dredge_ev* ev = dredge_entry(d.node_a(k), e);
                if (!ev) continue;
                if (d.is_amount_target) {
                    if (ev->amount_step != 0.0f) {
                        ev->is_now = true;
                        ev->amount_step = d.frac_done * d.amount_a(k) - ev->amount_done;
                    } else {
                        ev->is_now = false;
                    }
                } else {
                    ev->is_now = true;
                }
            }
            is_acting[static_cast<std::size_t>(e)] = true;
        }
        // 4. The event's first visit.
        if (!d.is_init) {
            d.is_init = true;
            for (int32_t k = 1; k <= nn; ++k)
                if (sed_node_dredge_ev* ev = dredge_entry(d.node_a(k), e)) {
                    ev->amount_done = 0.0f;
                    ev->is_finished = false;
                }
        }
        if (is_acting[static_cast<std::size_t>(e)]) is_dredge_this_timestep = true;
    }
    // Per node: the entry of every event that was done before this call is finished, the
    // node's current event and any event a later one overrode at the node alike (an
    // overridden entry would otherwise keep is_now and fire once more when the node's
    // current event ends); then the node dredges with its last event whose entry is dredged
    // now.
    for (long n = 1; n <= sed_node_dredge_a.ubound(); ++n) {
        sed_node_dredge& nd = sed_node_dredge_a(n);
        nd.is_dredge_now = false;
        for (int32_t i = 1; i <= std::min(nd.num_event, num); ++i)
            if (!is_acting[static_cast<std::size_t>(i)] && sed_dredge_a(i).is_done)
                if (sed_node_dredge_ev* ev = dredge_entry(static_cast<int32_t>(n), i)) {
                    if (i != nd.i_event_now && !ev->is_now) continue;
                    ev->is_now = false;
                    ev->is_finished = true;
                }
    }
    for (int32_t e = 1; e <= num; ++e) {
        const sed_dredge& d = sed_dredge_a(e);
        if (!d.is_dredge) continue;
        const int32_t nn = std::min<int32_t>(d.num_time, static_cast<int32_t>(d.node_a.allocated() ? d.node_a.ubound() : 0));
        for (int32_t k = 1; k <= nn; ++k) {
            const int32_t n = d.node_a(k);
            const sed_node_dredge_ev* ev = dredge_entry(n, e);
            if (!ev || !ev->is_now) continue;
            sed_node_dredge& nd = sed_node_dredge_a(n);
            nd.is_dredge_now = true;
            nd.i_event_now = e;
        }
    }
}

void sed_step_init_reset() { is_first_call = true; }

void sed_initial_results_pack(job_c& job) {
    if (!is_first_call || !mod_hdf_output::is_use_hdf5_sed) return;
    first_results(job, false);
}

void sed_step_init_clear(const job_c& job) {
    using namespace mod_sed;
    for (int32_t k = 1; k <= num_class_all; ++k) {
        sed_t_mass.mass_in_a(k) = 0.0f;
        sed_t_mass.mass_extra_a(k) = 0.0f;
    }
    const int32_t nj = std::min<int32_t>(job.num_junction, static_cast<int32_t>(sed_junction_a.size()));
    for (int32_t j = 1; j <= nj; ++j) {
        sed_junction& r = sed_junction_a(j);
        for (int32_t k = 1; k <= num_class_all; ++k) r.mass_a(k) = 0.0f;
        r.is_solved = false;
    }
    const int32_t ns = std::min<int32_t>(job.num_store, static_cast<int32_t>(sed_store_a.size()));
    for (int32_t s = 1; s <= ns; ++s)
        for (int32_t k = 1; k <= num_class_all; ++k) sed_store_a(s).mass_a(k) = 0.0f;
}

float sed_sea_level_rise(float time_beg, float a, float b, float c) {
    const float t = std::max(time_beg, 0.0f) / hours_per_year;
    return a * t + b * t * t + c;
}

void sed_flow_change_flags() {
    sed_work& w = sed_run_work();
    for (long r = mod_data::reach.lbound(); r <= mod_data::reach.ubound(); ++r) {
        const int32_t first = mod_data::reach(r).node_first, last = mod_data::reach(r).node_last;
        bool is_started = false;
        float qp = 0.0f;
        for (int32_t n = first; n <= last; ++n) {
            if (n < 1 || n > mod_data::node_a.ubound() || mod_data::node_a(n).node_type != node_kind::cross_section)
                continue;
            const int32_t nxs = mod_data::node_a(n).nxs;
            const float q = sed_node_type_and_flow(w, n).q;
            if (!is_started) {
                qp = q;
                is_started = true;
            }
            if (nxs >= 1 && nxs <= mod_sed::sed_xs_a.ubound())
                mod_sed::sed_xs_a(nxs).is_flow_change = std::fabs(q - qp) > 0.05f * std::fabs(qp);
            qp = q;
        }
    }
}

void sed_transport_init(job_c& job) {
    using namespace mod_sed;
    // 1. Accumulators of the step.
    sed_step_init_clear(job);

    // 2. Sea-level rise.
    if (is_sea_level_rise)
        sea_level_rise_delta = sed_sea_level_rise(sed_con.time_beg, sea_level_rise_coef_a, sea_level_rise_coef_b,
                                                  sea_level_rise_coef_c);

    // 3. The binary result buffer starts empty.
    sed_qw_real_n = 0;

    // 4. First call of the run: the initial results of every section.
    if (is_first_call) {
        is_first_call = false;
        // The time-0 block of the binary result file (written only while the file is on,
        // in an unsteady sediment run): its time record, then each section's record.
        sed_qw_write_head(sed_con);
        first_results(job, true);
        if (mod_hdf_output::is_use_hdf5_sed && !is_unsteady_sed) write_time_zero();
    }

    // 5. Subsidence.
    if (is_subsidence)
        for (long k = sed_subsidence_adj_a.lbound(); k <= sed_subsidence_adj_a.ubound(); ++k)
            if (k <= sed_subsidence_rate_a.ubound()) sed_subsidence_adj_a(k) += sed_subsidence_rate_a(k) * sed_con.dt;

    // 6. Dredging of the step. Its clock is the increment's start in a quasi-unsteady run and
    // the start of the current unsteady time step in an unsteady sediment run: the time loop
    // has moved its clock on before this step, so that is the end of the hydraulic step just
    // computed, and an event dated at a step's end is in the bed from that time on.
    const float t_dredge = is_unsteady_sed ? static_cast<float>(mod_time::d_time_step_beg) : sed_con.time_beg;
    sed_dredge_schedule(t_dredge, sed_con.time_beg, sed_con.dt);

    // 7. Flow changes along each reach.
    sed_flow_change_flags();
}

}  // namespace wep
