// Unsteady sediment step of the outer time loop: the hydraulics of the 1D network handed
// to the sediment core as a water-surface profile, the sediment clock, and the sediment
// step with its output counters. Two timing modes: a sediment step after every hydraulic
// step with the mean of the step's start and end values, or own computation increments
// with the hydraulics averaged in time over the hydraulic steps of each increment.

#include "run/unsteady_sed.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "network/network_properties.h"
#include "sediment/skyseddata.h"
#include "input/read_un_values.h"
#include "run/sediment_step_links.h"
#include "sediment/sed_geometry_files.h"
#include "sediment/sed_results.h"
#include "sediment/sed_run_state.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "sediment/sed_bed_roughness.h"
#include "sediment/sed_binary_file.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/skysed_switch.h"
#include "state/step_clock.h"
#include "state/topology.h"

namespace wep {

namespace {

namespace ss = sed_step_links;

int32_t num_sections() {
    return static_cast<int32_t>(std::min({mod_ccomp::z.size(), mod_ccomp::q.size(), mod_ccomp::z_prev_a.size(),
                                          mod_ccomp::q_prev_a.size(), mod_ibc::ics2node.size()}));
}

// Node and profile record of cross section i (0 when it has none).
int32_t node_of(int32_t i) {
    const int32_t n = mod_ibc::ics2node(i);
    return n >= 1 && n <= mod_data::node_a.ubound() ? n : 0;
}

// Profile records {upstream, downstream} of the internal sections of bridge node n,
// from its bridge record ({0, 0}: none).
std::pair<int32_t, int32_t> bridge_internal(int32_t n) {
    if (n < 1 || n > mod_data::node_a.ubound() || mod_data::node_a(n).node_type != node_kind::bridge) return {0, 0};
    const int32_t b = mod_data::node_a(n).type_pt;
    if (b < 1 || b > mod_data::br_i_a.ubound()) return {0, 0};
    return {mod_data::br_i_a(b).nxs, mod_data::br_i_a(b).nxs2};
}

wsprof* profile_of(int32_t x) { return x >= 1 && x <= mod_data::wsprof.ubound() ? &mod_data::wsprof(x) : nullptr; }

// Water surface, flow and energy grade of cross section i into its profile record and node.
void hand_over(int32_t i, float z, float q) {
    const int32_t n = node_of(i);
    if (n == 0) return;
    node& nd = mod_data::node_a(n);
    const float a = csarea(z, i).area;
    const float v = a > 0.0f ? q / a : 0.0f;
    const float egl = z + v * v / (2.0f * mod_data::gravity);
    if (wsprof* p = profile_of(nd.nxs)) {
        p->wsel = z;
        p->egl = egl;
    }
    nd.q = q;
}

// Every-step mode: a section next to a bridge passes its hydraulics to the bridge's
// internal section on its side (the section after a bridge to its downstream internal
// section, the section before a bridge to its upstream one, which wins).
void bridge_copy(int32_t i) {
    const int32_t n = node_of(i);
    if (n == 0) return;
    const auto is_bridge = [](int32_t k) {
        return k >= 1 && k <= mod_data::node_a.ubound() && mod_data::node_a(k).node_type == node_kind::bridge;
    };
    int32_t bridge = 0, x = 0;
    if (is_bridge(n - 1)) {
        bridge = n - 1;
        x = bridge_internal(n - 1).second;
    }
    if (is_bridge(n + 1)) {
        const int32_t up = bridge_internal(n + 1).first;
        if (up > 0) {
            bridge = n + 1;
            x = up;
        }
    }
    const wsprof* from = profile_of(mod_data::node_a(n).nxs);
    wsprof* to = profile_of(x);
    if (!from || !to) return;
    to->wsel = from->wsel;
    to->egl = from->egl;
    mod_data::node_a(bridge).q = mod_data::node_a(n).q;
}

// Start of the program's first sediment step.
void first_call(sed_step_state& sed, const sed_step_calls& calls) {
    sed_con_rec& c = mod_sed::sed_con;
    sed.step_number = 1;
    sed.time_accumulated = 0.0f;
    c.time_beg = c.time_step_beg = 0.0f;
    if (ss::is_unsteady_sed_comp_time) {
        c.dt = c.prof_inc_a.size() >= 1 ? c.prof_inc_a(1) : never;
        c.time_end = c.time_beg + c.dt;
        ss::hydro_ics_sed_a.allocate(std::max<int32_t>(num_sections(), 1));
        for (ss::hydro_ics_sed& h : ss::hydro_ics_sed_a) h.wsel_sum = h.q_sum = 0.0f;
    }
    if (skyseddata::is_adv_dif_transport) {
        calls.init_sky_sed_geom(c.class_last - c.class_first + 1);
        skyseddata::initskysedconc();
        sed_run_state_concentrations(sed.restart);  // a run continued from a bed-layer file
    }
    calls.sed_write_xsec();
    c.xsec_step_count = 0;
}

}  // namespace

sed_step_calls::sed_step_calls() {
    sed_transport_init = [] { ::wep::sed_transport_init(mod_data::job_c_sav); };
    sed_trans = [](bool is_pre_adv) { ::wep::sed_trans(mod_data::job_c_sav, is_pre_adv); };
    sed_write_xsec = [] { ::wep::sed_write_xsec(mod_data::job_c_sav, mod_sed::sed_con); };
    sed_qw_write_record = [] { ::wep::sed_qw_write_record(); };
    init_sky_sed_geom = [](int32_t num_class) { skyseddata::initskysedgeom(num_class); };
    solve_sky_sed_step = [](double seconds) { skyseddata::startskysedstep(static_cast<float>(seconds)); };
}

void us_sed(sed_step_state& sed, const sed_step_calls& calls, const step_clock& clock) {
    namespace tm = mod_time;
    sed_con_rec& c = mod_sed::sed_con;

    // 1. Warm-up: no sediment unless a warm-up option asks for it. The clock has moved on to
    // the next step before this call, so after the last warm-up step (which ends at time 0)
    // the warm-up switch is already off: a step that ended at or before 0 is a warm-up step,
    // whose hydraulics carry no sediment into the simulation window.
    if (tm::is_warmup || clock.d_t_beg <= 0.0) {
        if (!read_un_values::is_bathy_warmup && !read_un_values::is_grad_warmup) {
            ss::is_skip_bathy = ss::is_skip_grad = false;
            return;
        }
        ss::is_skip_bathy = !read_un_values::is_bathy_warmup;
        ss::is_skip_grad = !read_un_values::is_grad_warmup;
    } else {
        ss::is_skip_bathy = ss::is_skip_grad = false;
    }

    // 2. First call of the program.
    if (sed.is_first_call) {
        sed.is_first_call = false;
        first_call(sed, calls);
    }

    const int32_t ncs = num_sections();
    bool is_due = true;
    if (ss::is_unsteady_sed_comp_time) {
        // 3. Own increments: time integrals until the increment ends.
        const float delta = static_cast<float>(clock.d_t_end - clock.d_t_beg);
        sed.time_accumulated += delta;
        const int32_t n = std::min<int32_t>(ncs, static_cast<int32_t>(ss::hydro_ics_sed_a.size()));
        for (int32_t i = 1; i <= n; ++i) {
            ss::hydro_ics_sed& h = ss::hydro_ics_sed_a(i);
            h.wsel_sum += delta * (mod_ccomp::z(i) + mod_ccomp::z_prev_a(i)) / 2.0f;
            h.q_sum += delta * (mod_ccomp::q(i) + mod_ccomp::q_prev_a(i)) / 2.0f;
        }
        is_due = clock.d_t_end >= static_cast<double>(c.time_end);
        if (is_due && sed.time_accumulated > 0.0f) {
            for (int32_t i = 1; i <= n; ++i) {
                ss::hydro_ics_sed& h = ss::hydro_ics_sed_a(i);
                h.wsel_avg = h.wsel_sum / sed.time_accumulated;
                h.q_avg = h.q_sum / sed.time_accumulated;
                h.wsel_sum = h.q_sum = 0.0f;
                hand_over(i, h.wsel_avg, h.q_avg);
            }
            sed.time_accumulated = 0.0f;
        }
    } else {
        // 4. Every step: the sediment clock spans the step just computed.
        c.time_beg = c.time_step_beg = static_cast<float>(clock.d_t_beg - clock.d_dt_hours);
        c.dt = static_cast<float>(clock.d_dt_hours);
        c.time_end = static_cast<float>(clock.d_t_beg);
        c.hour_start = static_cast<float>(tm::d_hour_of_day_beg);
        c.hour_end = static_cast<float>(tm::d_hour_of_day_end);
        c.year_start = tm::year_beg;
        c.year_end = tm::year_end;
        c.month_start = tm::month_beg;
        c.month_end = tm::month_end;
        c.day_start = tm::day_of_month_beg;
        c.day_end = tm::day_of_month_end;
        for (int32_t i = 1; i <= ncs; ++i)
            hand_over(i, (mod_ccomp::z(i) + mod_ccomp::z_prev_a(i)) / 2.0f,
                      (mod_ccomp::q(i) + mod_ccomp::q_prev_a(i)) / 2.0f);
        for (int32_t i = 1; i <= ncs; ++i) bridge_copy(i);
    }

    // 5. The sediment step with its output counters.
    if (is_due) {
        if (c.is_qw_step) c.qw_step_count += 1;
        sed_results_step_begin(!ss::is_unsteady_sed_comp_time);
        us_sed_tran(calls);
        // The values of a result step are appended: by count (the count starts again) or by
        // time (the next output time follows).
        if (sed_qw_is_due_by_count(c)) {
            if (mod_sed::is_qw_sed_write_seq) calls.sed_qw_write_record();
            c.qw_step_count = 0;
        } else if (sed_qw_is_due_by_time(c)) {
            if (mod_sed::is_qw_sed_write_seq) calls.sed_qw_write_record();
            c.time_qw += c.time_qw_delta;
        }
        sed.step_number += 1;
        if (c.is_xsec_out && c.xsec_step_count >= c.xsec_step_interval) {
            calls.sed_write_xsec();
            c.xsec_step_count = 0;
        }
        if (ss::is_unsteady_sed_comp_time) {
            if (sed.step_number > mod_sed::num_un_profile || sed.step_number > static_cast<int32_t>(c.prof_inc_a.size())) {
                c.time_end = never;
            } else {
                c.time_beg += c.dt;
                c.dt = c.prof_inc_a(sed.step_number);
                c.time_step_beg = c.time_beg;
                c.time_end = c.time_beg + c.dt;
            }
        }
    }

    // 6. Bed roughness from reach averages, on every call that gets here.
    if (mod_sed::is_bed_roughness_average) {
        auto xs = std::make_unique<xs_i>();
        auto o = std::make_unique<xs_o>();
        sed_profile_us(*xs, *o);
    }
}

void us_sed_hand_over_state(const sed_run_state::held& restart) {
    // A bed-layer file that holds the profile of the earlier run's last step gives the
    // water surface and flow that run's results of this time show.
    std::vector<const sed_run_state::profile*> kept(static_cast<std::size_t>(std::max<long>(mod_data::node_a.ubound(), 0)) + 1,
                                                    nullptr);
    for (const sed_run_state::profile& p : restart.profiles)
        if (p.node >= 1 && static_cast<std::size_t>(p.node) < kept.size()) kept[static_cast<std::size_t>(p.node)] = &p;
    const int32_t ncs = num_sections();
    for (int32_t i = 1; i <= ncs; ++i) {
        const int32_t n = node_of(i);
        const sed_run_state::profile* p = n > 0 && static_cast<std::size_t>(n) < kept.size() ? kept[static_cast<std::size_t>(n)] : nullptr;
        if (p)
            hand_over(i, p->wsel, p->q);
        else
            hand_over(i, mod_ccomp::z(i), mod_ccomp::q(i));
    }
    for (int32_t i = 1; i <= ncs; ++i) bridge_copy(i);
}

void us_sed_qw_write_head() {
    // The step header is written on result steps only, the steps whose values the step packs
    // and appends, so that each time record has its block of values.
    if (sed_qw_is_due(mod_sed::sed_con)) sed_qw_write_head(mod_sed::sed_con);
}

void us_sed_tran(const sed_step_calls& calls) {
    calls.sed_transport_init();
    us_sed_qw_write_head();
    mod_sed::sed_con.xsec_step_count += 1;
    if (skyseddata::is_adv_dif_transport) skyseddata::initskysedstep();
    calls.sed_trans(true);
    if (skyseddata::is_adv_dif_transport) {
        calls.solve_sky_sed_step(mod_sed::sed_con.d_dt_sec());
        calls.sed_trans(false);
    }
}

}  // namespace wep
