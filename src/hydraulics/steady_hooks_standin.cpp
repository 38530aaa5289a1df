// Stand-ins for what the steady profile calls of later subsystems, and hooks into
// the layers above.
#include "hydraulics/steady_hooks_standin.h"

#include <memory>

#include "hydraulics/hydpar.h"
#include "hydraulics/steady_step.h"
#include "state/mod_data.h"
#include "state/topology.h"

namespace wep {

void mix_prof(int32_t nxs, float wsel, const job_c& jc, const xs_o& o, const crit_o& co, Array1<wsprof>& mix) {
    if (nxs < 1 || nxs > static_cast<int32_t>(mix.size())) return;
    wsprof& m = mix(nxs);
    const bool is_crit_answer = co.is_crit && wsel == co.wsel;
    if (!jc.is_mixflow || jc.is_subcritical) {
        m.wsel = wsel;
        m.egl = o.hp.eg;
        m.is_sub_result = true;
        if (jc.is_subcritical) {
            m.wsel_sub = wsel;
            if (jc.npr == 1) {
                m.wsel_prof1 = wsel;
                m.egl_prof1 = o.hp.eg;
            }
            m.wsel_sup = undefined;
            m.sf_sup = undefined;
        }
    } else {
        m.wsel_sup = wsel;
        m.is_crit_sup = is_crit_answer;
    }
    if (jc.is_subcritical) {
        m.sf_sub = o.sf_mom(1);
        m.is_crit_sub = is_crit_answer;
    }
    m.npr_last = jc.npr;
}

void mix_chck(const job_c& jc, int32_t nxs, const xs_o& o, Array1<wsprof>& mix) {
    if (nxs < 1 || nxs > static_cast<int32_t>(mix.size())) return;
    wsprof& m = mix(nxs);
    wsprof& first = mix(1);
    m.wsel_sup = o.hp.wsel;
    m.sf_sup = o.sf_mom(1);
    const auto sup_controls = [&] {
        m.is_sub_result = false;
        m.wsel = m.wsel_sup;
        first.is_sup_control = true;
        first.is_sup_found = true;
        if (jc.npr == 1) {
            m.wsel_prof1 = o.hp.wsel;
            m.egl_prof1 = o.hp.eg;
        }
    };
    if (m.sf_sup > m.sf_sub) {
        sup_controls();
    } else if (!m.is_crit_sub) {
        first.is_sup_control = false;
    } else if (!m.is_crit_sup) {
        sup_controls();
    }
}

bool mix_next(const job_c& /*jc*/, int32_t& /*ns*/, int32_t /*ns_end*/, int32_t /*step*/, step_recs& /*s*/,
              hyd_pr& /*known*/, hyd_pr& /*calc*/, Array1<wsprof>& /*mix*/) {
    return true;
}

void mix_bnd(int32_t /*jn*/, Array1<wsprof>& /*mix*/) {}

bool j_mom_standin(int32_t /*r*/, int32_t /*jn*/, job_c& /*jc*/) { return false; }

void intbound_standin(int32_t& /*ns*/, int32_t /*step*/, job_c& /*jc*/, step_recs& /*s*/, hyd_pr& /*known*/,
                      hyd_pr& /*calc*/) {}

bool encr_active_standin(const step_recs& /*s*/) { return false; }

void std_sed_standin(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) { std_brek(jc, s, known, calc); }

void output_standin(const job_c& /*jc*/, const step_recs& /*s*/) {}

bool split_q_standin(job_c& /*jc*/, bool /*is_reset*/) { return true; }
bool sp_conn_standin(job_c& /*jc*/) { return true; }
bool lw_q_t_standin(job_c& /*jc*/) { return true; }
bool nav_dam_standin(job_c& /*jc*/) { return true; }
bool pump_standin(job_c& /*jc*/, bool /*is_last*/) { return true; }
bool gw_optimize_standin(job_c& /*jc*/) { return true; }
void net_v_q_standin(job_c& /*jc*/) {}
void net_mann_cal_standin(job_c& /*jc*/) {}
void gw_sum_a_standin() {}
void hdf_profile_output_standin(const job_c& /*jc*/) {}
void sed_potential_standin(job_c& /*jc*/) {}

namespace steady_hooks {

// Channel flow area of section ics at water surface z from the section's own
// properties (the property tables give the same within their interpolation).
std::function<float(float, float, int32_t)> channel_area = [](float q, float z, int32_t ics) -> float {
    if (ics < 1 || ics > static_cast<int32_t>(mod_tepo::ics2node.size())) return 0.0f;
    static std::unique_ptr<xs_i> xs = std::make_unique<xs_i>();
    static std::unique_ptr<xs_o> o = std::make_unique<xs_o>();
    md_xs_i(mod_tepo::ics2node(ics), *xs);
    xs_ctl xc;
    hydpar(z, q, *xs, xc, *o);
    return is_defined(o->hp.area(3)) ? o->hp.area(3) : 0.0f;
};
std::function<void()> invert_at_nodes = [] {};
std::function<void()> copy_best = [] {};
std::function<void()> store_out = [] {};
std::function<void()> store_qvx_zero = [] {};
std::function<void()> q2d_icond = [] {};

}  // namespace steady_hooks

}  // namespace wep
