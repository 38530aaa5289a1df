#include "structures/structure_node_unsteady_start.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_mixed.h"
#include "hydraulics/steady_reach.h"
#include "hydraulics/steady_records.h"
#include "network/rating_families.h"
#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/topology.h"

namespace wep {
namespace {

// The family of rating curves of the interior boundary at node n, or null when it has none
// the look-ups can use.
fam_rc* crossing_family(int32_t n, int32_t& ibc) {
    ibc = 0;
    const auto& map = mod_tepo::node2ibc;
    if (n < 1 || n > static_cast<int32_t>(map.size())) return nullptr;
    ibc = map(n);
    if (ibc < 1 || ibc > static_cast<int32_t>(varo_ibc::ibc_con.size())) return nullptr;
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    if (con.ibc_kind != 5) return nullptr;
    const int32_t k = con.table_pt;
    if (k < 1 || k > static_cast<int32_t>(mod_data::fam_rc_a.size())) return nullptr;
    fam_rc& f = mod_data::fam_rc_a(k);
    if (f.num_free < 2 || f.num_free > fam_free_max) return nullptr;
    return &f;
}

}  // namespace

bool family_start_headwater(int32_t node, float q, float tw, float& hw) {
    int32_t ibc = 0;
    fam_rc* f = crossing_family(node, ibc);
    if (!f) return false;
    const float qa = std::fabs(q);
    int k = 2, iend = 0;
    float slope = 0.0f;
    float hw_free = yiint(qa, &f->free_flow(1), &f->free_elev(1), f->num_free, k, slope, iend);
    hw_free = std::max(hw_free, f->free_elev(1) + 0.01f);
    float h = hw_free;
    float dq_dzh = slope != 0.0f ? 1.0f / slope : 0.0f, dq_dzt = 0.0f;
    if (f->num_curves >= 1) {
        const rc_wsel r = rating_curve_get_wsel(qa, tw, *f, hw_free);
        if (!r.is_extrapolated_tw && !r.is_extrapolated_q && r.zh > hw_free) {
            h = r.zh;
            dq_dzh = r.dq_dzh;
            dq_dzt = r.dq_dzt;
        }
    }
    hw = std::max(h, tw);
    if (ibc <= static_cast<int32_t>(mod_qvx_best::ibc_qvx_a.size())) {
        ibc_qvx& v = mod_qvx_best::ibc_qvx_a(ibc);
        v.stage_hw = hw;
        v.stage_tw = tw;
        v.flow = q;
        v.dflow_dstage_hw = dq_dzh;
        v.reserved1 = dq_dzt;
    }
    return true;
}

bool crossing_start(int32_t& ns, job_c& jc, hyd_pr& known, hyd_pr& calc) {
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    if (!jc.is_subcritical || ns <= 1 || ns > nn) return false;
    node nd;  // the structure node with the flow of the current profile
    md_node(ns, nd);
    float hw = 0.0f;
    if (!family_start_headwater(ns, nd.q, known.wsel, hw)) return false;
    step_recs us;
    load_section(ns - 1, us);
    // A water surface set at the upstream section wins over the family.
    if (us.ss.chg_kind == 3) hw = us.ss.wsel_chg;
    hydpar(hw, us.nd.q, *us.xs, us.xc, *us.o);
    known = calc = us.o->hp;
    mix_prof(us.nd.nxs, hw, jc, *us.o, us.co, mod_data::wsprof);
    bckwtr_log(ns - 1, *us.o, undefined, undefined, -1.0f);
    ns -= 1;
    return true;
}

}  // namespace wep
