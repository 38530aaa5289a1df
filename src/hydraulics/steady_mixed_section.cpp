// Mixed flow regime at one cross section.
#include "hydraulics/steady_mixed_section.h"

#include "core/fortran_format.h"
#include "core/markers.h"
#include "hydraulics/steady_output.h"
#include "state/mod_data.h"

namespace wep {

namespace {

bool in_mix(int32_t nxs, const Array1<wsprof>& mix) { return nxs >= 1 && nxs <= static_cast<int32_t>(mix.size()); }

}  // namespace

// Bounds are checked twice, on the node number and then on its section number, so a node without a
// section record yields nullptr. Otherwise the pointer refers to the stored record itself, and
// writes through it persist.
wsprof* mix_of_node(int32_t ns) {
    if (ns < 1 || ns > static_cast<int32_t>(mod_data::node_a.size())) return nullptr;
    const int32_t nxs = mod_data::node_a(ns).nxs;
    return in_mix(nxs, mod_data::wsprof) ? &mod_data::wsprof(nxs) : nullptr;
}

void mix_prof(int32_t nxs, float wsel, const job_c& jc, const xs_o& o, const crit_o& co, Array1<wsprof>& mix) {
    steady_trace(jc, 4, std::string(8, ' ') + "**** MIX_PROF ****");
    steady_trace(jc, 4, "MIXED PROFILE CHECKS");
    if (!in_mix(nxs, mix)) return;
    wsprof& m = mix(nxs);
    // Exact equality: the answer counts as critical only when wsel is the very value held in
    // co.wsel, not one merely close to it.
    const bool is_crit_answer = co.is_crit && wsel == co.wsel;
    // In the supercritical pass of a mixed run m.wsel keeps the subcritical answer, until mix_chck
    // finds that supercritical flow controls.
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
        if (!jc.is_mixflow) m.sf_sup = o.sf_mom(1);
        else m.is_crit_sup = is_crit_answer;
    }
    if (jc.is_subcritical) {
        m.sf_sub = o.sf_mom(1);
        if (jc.log_level > 3)
            steady_trace(jc, 3, "SUBCRITICAL MOMENTUM AT THIS CROSS SECTION IS " + fmt::F(m.sf_sub, 12, 2));
        m.is_crit_sub = is_crit_answer;
    }
    // std_sed takes the stored wsel as first trial only when this stamp matches its profile.
    m.npr_last = jc.npr;
}

// Needs sf_sub and is_crit_sub from the subcritical pass, and is_crit_sup from mix_prof in this
// pass.
void mix_chck(const job_c& jc, int32_t nxs, const xs_o& o, Array1<wsprof>& mix) {
    steady_trace(jc, 3, std::string(8, ' ') + "**** MIX_CHCK ****");
    steady_trace(jc, 3, "MIXED FLOW CHECK");
    if (!in_mix(nxs, mix)) return;
    wsprof& m = mix(nxs);
    // Record 1 also carries the switches shared by all sections; for nxs = 1 both references name
    // the same record.
    wsprof& first = mix(1);
    m.wsel_sup = o.hp.wsel;
    m.sf_sup = o.sf_mom(1);
    if (jc.log_level > 3) {
        steady_trace(jc, 3, "SUPERCRITICAL MOMENTUM AT THIS CROSS SECTION IS");
        steady_trace(jc, 3, fmt::F(m.sf_sup, 12, 2));
    }
    const auto sup_controls = [&] {
        m.is_sub_result = false;
        m.wsel = m.wsel_sup;
        first.is_sup_control = true;
        first.is_sup_found = true;
        if (jc.npr == 1) {
            m.wsel_prof1 = o.hp.wsel;
            m.egl_prof1 = o.hp.eg;
        }
        if (jc.log_level >= 3) steady_trace(jc, 0, " SUPERCRITICAL FLOW CONTROLS");
    };
    if (m.sf_sup > m.sf_sub) {
        sup_controls();
        return;
    }
    // On a tie or smaller supercritical force, say 480 against 480, a true subcritical answer wins
    // and switches supercritical control off. If only the subcritical answer is critical depth,
    // supercritical flow controls; if both are, the switch keeps its earlier value.
    if (!m.is_crit_sub) {
        first.is_sup_control = false;
    } else if (!m.is_crit_sup) {
        sup_controls();
        return;
    }
    if (jc.log_level >= 3) steady_trace(jc, 0, " SUBCRITICAL FLOW CONTROLS");
}

}  // namespace wep
