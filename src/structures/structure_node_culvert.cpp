// A culvert crossing computed at a structure node of the steady profile.
#include "structures/structure_node_culvert.h"

#include <algorithm>
#include <array>
#include <memory>

#include "hydraulics/hydpar.h"
#include "model_services/xs_elev_summary.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "structures/culvert_entry.h"

namespace wep {

namespace {

// Lowest flowing ground of a section between two stations (ft).
float lowest_flowing(xs_i& xs, float sta_l = -1.0e38f, float sta_r = 1.0e38f) {
    elmin e;
    se_elmin(xs, sta_l, sta_r, e);
    return e.w(elpos::el_min_q);
}

}  // namespace

ib_cuv culvert_slot(const ib_i& ib) {
    ib_cuv key = ib.cuv_slot(1);
    key.nweir = mod_data::cuv_i_a(key.ncuv).nweir;
    return key;
}

crossing_answer culvert_node(const crossing_call& call, xs_i& in_us, xs_i& in_ds, const xs_o& o_ds,
                             culvert_node_recs& wr, const culvert_opening* op) {
    const job_c& jc = *call.jc;
    const node& nd = *call.nd;
    step_recs& s1 = *call.sec_us;
    step_recs& s4 = *call.sec_ds;
    culvert_node_recs* w = &wr;

    ib_i ib;
    md_ib(nd.ib_pt, ib);
    Fixed1<clvrt_i, 10> groups;
    md_cuv_w(op ? op->key : culvert_slot(ib), w->ci, groups, w->w);
    for (int k = 1; k <= 10; ++k) w->gi[static_cast<std::size_t>(k - 1)] = groups(k);

    // The opening's lowest flowing elevation: the higher of the two internal sections'; for
    // the road weir at least the weir's own lowest elevation when it has one.
    const float el_low = op ? std::max(lowest_flowing(in_us, op->us_l, op->us_r), lowest_flowing(in_ds, op->ds_l, op->ds_r))
                            : std::max(lowest_flowing(in_us), lowest_flowing(in_ds));
    w->ci.el_flow_min = el_low;
    w->ci.el_weir_min = w->w.is_el_min_weir ? std::max(el_low, w->w.el_min_weir) : el_low;

    cuv_c& x = w->x;
    x.is_subcrt = jc.is_subcritical;
    x.is_reverse = false;
    // A dry opening: both skip switches on, so the culvert computation only sets up its
    // records (no flow split, no iterations; the end values of a crossing without flow).
    const bool is_dry = op && !op->is_flowing;
    x.is_skip = x.is_no_flow = is_dry;
    if (s4.ss.w3 > 0.0f) x.eg_tol = 3.0f * s4.ss.w3;
    if (s4.ss.num_trials > 0) x.n_split_max = s4.ss.num_trials;

    *w->o_ds = o_ds;
    // Supercritical pass of a mixed profile: the downstream section stands at the water
    // surface the profile holds for it (the subcritical answer), against which the
    // crossing's supercritical answer is checked.
    if (jc.is_mixflow && !jc.is_subcritical) {
        const int32_t nxs = s4.nd.nxs;
        if (nxs >= 1 && nxs <= static_cast<int32_t>(mod_data::wsprof.size()) && is_defined(mod_data::wsprof(nxs).wsel)) {
            xs_ctl xc{};
            hydpar(mod_data::wsprof(nxs).wsel, call.q, *s4.xs, xc, *w->o_ds);
        }
    }
    hyd_pr known = *call.known;
    float q = is_dry ? 0.0f : call.q;
    float eg = undefined;
    bool is_ws = false;
    flag_set flags;
    culvert(q, jc, nd, known, w->ci, x, w->out, w->gi, w->gc, w->go, *s1.xs, *s4.xs, in_us, *s1.o, *w->o_ds,
            *w->o_ds_saved, s1.cc, s1.co, w->co_2, w->w, w->wc, w->wo, w->mix, eg, is_ws, flags);

    crossing_answer a;
    a.eg = eg;
    if (jc.is_subcritical) {
        a.ws_floor = el_low;
    } else if (is_defined(w->o_ds->hp.wsel)) {
        // Supercritical: the crossing leaves its answer in section 4's block.
        a.wsel = w->o_ds->hp.wsel;
    }
    return a;
}

}  // namespace wep
