// Mixed flow regime of the steady profile.
#include "steady/steady_mixed.h"


#include "core/fortran_format.h"
#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_step.h"
#include "state/mod_data.h"
#include "steady/profile_records.h"

namespace wep {

namespace {

bool in_mix(int32_t nxs, const Array1<wsprof>& mix) { return nxs >= 1 && nxs <= static_cast<int32_t>(mix.size()); }

}  // namespace

// Scans from ns towards ns_end for a section where supercritical flow may start, and moves ns to
// where the computation resumes. True means nothing is left to compute in the reach. known and
// calc are set only when a start is found without a given water surface; s is overwritten by each
// section scanned.
bool mix_next(steady_work& w, const job_c& jc, int32_t& ns, int32_t ns_end, int32_t step, step_recs& s,
              hyd_pr& known, hyd_pr& calc, Array1<wsprof>& mix) {
    steady_trace(jc, 4, std::string(8, ' ') + "**** MIX_NEXT ****");
    steady_trace(jc, 4, "SEARCH FOR NEXT CROSS SECTION THAT MAY HAVE SUPERCRITICAL FLOW");
    if (ns == ns_end || step == 0 || mix.size() < 1) return true;
    const int32_t num_node = static_cast<int32_t>(mod_data::node_a.size());
    for (int32_t n = ns; step > 0 ? n <= ns_end : n >= ns_end; n += step) {
        if (n < 1 || n > num_node) break;
        load_section(n, s);
        if (s.nd.node_type != node_kind::cross_section) continue;
        const int32_t nxs = s.nd.nxs;
        if (!in_mix(nxs, mix)) continue;
        const wsprof& m = mix(nxs);
        // A start needs a section that is not internal and is either critical in the subcritical
        // profile or already supercritical.
        if (m.is_internal || !(m.is_crit_sub || !m.is_sub_result)) continue;
        mix(1).is_sup_control = true;
        ns = n;
        // With a given water surface, ns stays on this section so that the caller computes it.
        // Otherwise its result is set here and ns moves past it: with ns_end = 9 and step 1, a hit
        // at 6 gives ns = 7 and false, a hit at 9 gives ns = 10 and true.
        if (!ws_given(s)) {
            if (!m.is_sub_result) {
                hydpar(m.wsel, s.nd.q, *s.xs, s.xc, *s.o);
            } else {
                s.cc.is_req = true;
                s.ci.nxs = nxs;
                steady_critws(s, w.mix_crit);
                // If the search finds no critical depth, the recorded water surface serves as the
                // start.
                if (s.co.is_crit) hydpar(s.co.wsel, s.nd.q, *s.xs, s.xc, *s.o);
                else hydpar(m.wsel, s.nd.q, *s.xs, s.xc, *s.o);
            }
            known = s.o->hp;
            calc = s.o->hp;
            ns = n + step;
        }
        if (jc.log_level > 1) {
            steady_trace(jc, 0, "Downstream check found a critical water surface at");
            steady_trace(jc, 0, " cross section" + s.nd.rs_text);
            steady_trace(jc, 0, "critical flow is possible at the" + std::string("next cross section."));
        }
        // a start at the reach end leaves nothing more to compute in this reach
        return step > 0 ? ns > ns_end : ns < ns_end;
    }
    if (jc.log_level > 1) {
        steady_trace(jc, 0, "Downstream cross sections have subcritical flow");
        steady_trace(jc, 0, "There will not be any supercritical flow in the rest " + std::string("of this reach."));
    }
    return true;
}

// Withdraws the supercritical marks of upstream reaches whose section at the junction is
// subcritical and not critical. j_energy calls it once a mixed supercritical pass has changed the
// section below.
void mix_bnd(int32_t jn, Array1<wsprof>& mix) {
    const int32_t nj = static_cast<int32_t>(mod_data::junction.size());
    if (jn < 1 || jn > nj) return;
    const junction& j = mod_data::junction(jn);
    const int32_t nr = static_cast<int32_t>(mod_data::reach.size());
    for (int32_t k = 1; k <= j.num_us && k <= junction_reach_max; ++k) {
        const int32_t node = j.node_us(k), r = j.reach_us(k);
        if (node < 1 || node > static_cast<int32_t>(mod_data::node_a.size()) || r < 1 || r > nr) continue;
        const int32_t nxs = mod_data::node_a(node).nxs;
        if (!in_mix(nxs, mix)) continue;
        const wsprof& m = mix(nxs);
        if (!m.is_sub_result || m.is_crit_sub) continue;
        // One such reach is enough to clear the mark of the whole junction; the two marks below
        // belong to that reach alone.
        if (jn <= static_cast<int32_t>(mod_steady::junction_a.size())) mod_steady::junction_a(jn).is_sup_cross = false;
        if (r <= static_cast<int32_t>(mod_steady::reach_a.size())) mod_steady::reach_a(r).is_sup_ctrl = false;
        mod_data::reach(r).is_sup_found = false;
    }
}

}  // namespace wep
