// The structure-node dispatcher of the steady profile; nodes with one opening.
#include "structures/structure_node_open.h"

#include <memory>

#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_energy_ws.h"
#include "hydraulics/steady_hooks.h"
#include "hydraulics/steady_mixed.h"
#include "hydraulics/steady_standin.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "structures/crossing_standin.h"
#include "structures/structure_node_records.h"
#include "structures/structure_node_setup.h"

namespace wep {

namespace {

// Working records of one node computation (large records on the heap).
struct node_work {
    step_recs sec_us;  // section 1, the cross section before the structure node
    step_recs sec_ds;  // section 4, the cross section after it
    std::unique_ptr<xs_i> in_us = std::make_unique<xs_i>();  // upstream internal section as read
    std::unique_ptr<xs_i> in_ds = std::make_unique<xs_i>();  // downstream internal section as read
    std::unique_ptr<xs_o> o_ds = std::make_unique<xs_o>();   // section 4 at the known water surface
    ib_c c;
};

bool is_valid_header(int32_t ib_pt) { return ib_pt >= 1 && ib_pt <= static_cast<int32_t>(mod_data::ib_i_a.size()); }

// Barrel types of the node's first culvert structure.
int barrel_types(const ib_i& ib) {
    cuv_i cuv;
    Fixed1<clvrt_i, 10> clv;
    weir_i weir;
    md_cuv_w(ib.cuv_slot(1), cuv, clv, weir);
    return cuv.num_clv;
}

// The section's block at its water surface for the energy e (found on the profile's branch).
void section_at_energy(bool is_sub, float e, step_recs& s, hyd_pr& known, hyd_pr& calc, flag_set& flags) {
    const float q = s.nd.q;
    hydpar(e, q, *s.xs, s.xc, *s.o);
    known = s.o->hp;
    wsafib(is_sub, q, e, *s.xs, known, s.cc, false, -undefined, s.eb, *s.o, calc, s.co, flags);
    known = calc = s.o->hp;
}

}  // namespace

void i_open(int32_t& ns, job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc, flag_set& flags) {
    auto w = std::make_unique<node_work>();
    ib_i ib;
    md_ib(nd.ib_pt, ib);
    const bool is_sub = jc.is_subcritical;
    const float qt = nd.q;
    f_reset(flags);

    // Set-up: the sections on either side, the internal sections, the known downstream values.
    load_section(ns - 1, w->sec_us);
    load_section(ns + 1, w->sec_ds);
    md_nxs_i(ns, nd.nxs, *w->in_us);
    md_nxs_i(ns, nd.nxs + 1, *w->in_ds);
    const int known_type = w->sec_us.ss.chg_kind;
    const float known_value = w->sec_us.ss.wsel_chg;
    ib_c& c = w->c;
    c.n_open = 1;
    c.type[0] = nd.node_type;
    c.q_total = qt;
    c.eg_ds = known.eg;
    c.ws_ds = known.wsel;
    const se_line& up = w->in_us->se;
    const se_line& dn = w->in_ds->se;
    if (up.num >= 1 && dn.num >= 1) opening_tables(c, {up.sta(1), up.sta(up.num), dn.sta(1), dn.sta(dn.num)});

    // A culvert crossing of several barrel types is not computed against the flow direction:
    // critical depth in section 4 carries on.
    if (!is_sub && nd.node_type == open_culvert && barrel_types(ib) > 1) {
        flags.set_warn(23);
        step_recs& s4 = w->sec_ds;
        critws(jc, qt, s4.cc, *s4.xs, s4.co, *s4.o, flags);
        known = calc = s4.o->hp;
        ns += node_step(nd.node_type, is_sub, false, false);
        return;
    }
    hydpar(c.ws_ds, qt, *w->sec_ds.xs, w->sec_ds.xc, *w->o_ds);

    // The crossing's answer.
    crossing_call call{qt, &jc, &nd, &w->sec_us, &w->sec_ds, &known};
    const crossing_answer a = nd.node_type == open_bridge ? bridge_standin(call) : culvert_standin(call);

    if (!is_sub) {
        // Supercritical: section 4 at the crossing's energy.
        step_recs& s4 = w->sec_ds;
        if (is_defined(a.wsel)) {
            hydpar(a.wsel, s4.nd.q, *s4.xs, s4.xc, *s4.o);
            known = calc = s4.o->hp;
        } else {
            section_at_energy(false, a.eg, s4, known, calc, flags);
        }
        ns += node_step(nd.node_type, is_sub, a.is_contracted, false);
        return;
    }
    // Subcritical: section 1 at the known value of the node or at the crossing's answer.
    step_recs& s1 = w->sec_us;
    const known_upstream k = upstream_known(known_type, known_value, c.eg_ds, c.ws_ds);
    if (k.is_ws || (!k.is_eg && is_defined(a.wsel))) {
        hydpar(k.is_ws ? k.value : a.wsel, s1.nd.q, *s1.xs, s1.xc, *s1.o);
        known = calc = s1.o->hp;
    } else {
        section_at_energy(true, k.is_eg ? k.value : a.eg, s1, known, calc, flags);
    }
    mix_prof(s1.nd.nxs, s1.o->hp.wsel, jc, *s1.o, s1.co, mod_data::wsprof);
    ns += node_step(nd.node_type, is_sub, a.is_contracted, false);
}

void intbound(int32_t& ns, int32_t step, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    const int32_t type = s.nd.node_type;
    const bool is_single = type == open_culvert || type == open_bridge;
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    if (jc.is_steady && !jc.is_unsteady && is_single && is_valid_header(s.nd.ib_pt) && ns > 1 && ns < nn) {
        const node nd = s.nd;
        // ns comes back on the computed section; the reach walk steps on past it.
        i_open(ns, jc, nd, known, calc, s.flags);
        return;
    }
    intbound_standin(ns, step, jc, s, known, calc);
}

void connect_structure_nodes() { steady_hooks::intbound = intbound; }

}  // namespace wep
