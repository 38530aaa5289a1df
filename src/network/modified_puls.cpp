// Modified Puls sections: routing by the storage equation and the section rows of the
// network matrix. See modified_puls.h.
#include "network/modified_puls.h"

#include <algorithm>
#include <cmath>

#include "network/boundary_rows.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/network_segment_rows.h"
#include "network/skyline.h"
#include "services/array_tables.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

namespace ud = mod_un_data;

// Routes flow through Modified Puls sections, subreach by subreach, and ties the routed result
// into the matrix of the surrounding network. matrix_modpuls walks a reach, alternating normal
// stretches with sections; modpuls_route routes one section through modpuls_route_reach,
// modpuls_rt and modpuls_rt3 and writes its rows. The node tables hold the start-of-step flow and
// stage plus the changes dflow and dwsel, so every iteration routes again from the same start. The
// accepted changes enter flow and stage only at the step end, in modpuls_update_node, from the
// best copies that modpuls_copy_best must have made before.
constexpr float no_limit = -undefined;   // tailwater stage of a section without tailwater node
constexpr float q_floor = 0.01f;       // least outflow of a trial (cfs)

bool is_undefined(float v) { return v > 1.0e38f; }

// No bounds check: only for nodes that have a table. Use tab_index where a node may have none; it
// gives 0 then.
modpuls_tab& tab_of(int32_t ics) { return ud::modpuls_tab_a(ud::modpuls_ics_pt_a(ics)); }

int32_t tab_index(int32_t ics) {
    const auto& pt = ud::modpuls_ics_pt_a;
    return ics >= pt.lbound() && ics <= pt.ubound() ? pt(ics) : 0;
}

// Channel, overbank and storage areas of node ics at (q, z).
struct areas {
    float ac = 0.0f, av = 0.0f, s = 0.0f;
};
areas areas_at(int32_t ics, float q, float z) {
    const cvar_values c = cvar(0.0f, q, z, ics);
    return {c.ac, c.av, c.s};
}

// The storage area s is left out of the divisor, since it holds water but carries no flow.
void set_vavg(int32_t ics, float q, const areas& a) {
    if (ics >= 1 && ics <= mod_ccomp::vavg.ubound()) mod_ccomp::vavg(ics) = q / (a.ac + a.av);
}

// Subreach storage from the areas at its two ends (ft3).
float storage(const areas& a1, const areas& a2, float lch, float lov) {
    // Mean end area times length; the storage areas go with the overbank length. Channel areas of
    // 100 and 120 over 500 ft give 110 * 500 = 55000 ft3.
    return (a1.ac + a2.ac) * lch / 2.0f + (a1.av + a1.s + a2.av + a2.s) * lov / 2.0f;
}

// Reach lengths of the subreach starting at node ics: channel, mean of the overbanks.
struct lengths {
    float lch = 0.0f, lov = 0.0f;
};
lengths lengths_of(int32_t ics) {
    const node& nd = mod_data::node_a(mod_ibc::ics2node(ics));
    return {nd.len_ch, 0.5f * (nd.len_lob + nd.len_rob)};
}

// Nodes outside the array count as having no lateral flow.
float lateral_at(int32_t ics) {
    const auto& a = ud::q_lat_ics_prev_a;
    return ics >= a.lbound() && ics <= a.ubound() ? a(ics) : 0.0f;
}

// Section whose first node is ics (0: none).
int32_t section_starting_at(int32_t ics) {
    // matrix_modpuls indexes with the result unchecked, so a reach whose first node has a table
    // must also have a section starting at that node.
    for (long i = 1; i <= ud::modpuls_reach_a.ubound(); ++i)
        if (ud::modpuls_reach_a(i).ics_up == ics) return static_cast<int32_t>(i);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table look-ups

float modpuls_stage(const modpuls_tab& r, float q) {
    int pos = 2;
    float y = 0.0f;
    aray_int(&r.flow_a(1), &r.wsel_a(1), r.num_pt, q, pos, y);
    return y;
}

// Pairs the flows of the downstream node's table with the stages of the upstream node's table, so
// entry i of both must belong to the same profile. The shorter table sets the number of points.
float modpuls_stage_up(const modpuls_tab& up, const modpuls_tab& r, float q) {
    int pos = 2;
    float y = 0.0f;
    aray_int(&r.flow_a(1), &up.wsel_a(1), std::min(r.num_pt, up.num_pt), q, pos, y);
    return y;
}

// ---------------------------------------------------------------------------
// Routing

modpuls_rt3_out modpuls_rt3(const modpuls_rt3_in& in, const modpuls_tab& r1, modpuls_tab& r2) {
    // Solves continuity over one subreach for the outflow q2. Storage depends on the stages, which
    // depend on q2, so the outflow is found by trial; if the resulting stage lies below the
    // tailwater, a second solution with the downstream stage fixed replaces it.
    const float dt = in.dt;
    const float ql = lateral_at(in.ics1);
    const float q1a = 0.5f * (in.q1 + in.q1p);
    modpuls_rt3_out out;

    // One trial outflow: stages, storage, residual and the corrected flow.
    float z1 = 0.0f, qd = 0.0f, qc = 0.0f, zc = 0.0f, err = 0.0f;
    areas a1, a2;
    auto trial = [&](float q2) {
        out.q2 = std::max(q2, q_floor);
        // The upstream stage is raised to the tailwater here, but the downstream one is left as
        // rated, because the comparison after the bisection decides from it whether the tailwater
        // governs.
        z1 = std::max(modpuls_stage_up(r1, r2, out.q2), in.ztw);
        a1 = areas_at(in.ics1, in.q1, z1);
        out.z2 = modpuls_stage(r2, out.q2);
        a2 = areas_at(in.ics2, out.q2, out.z2);
        set_vavg(in.ics2, out.q2, a2);
        const float v = storage(a1, a2, in.lch, in.lov);
        const float q2a = 0.5f * (out.q2 + in.q2p);
        // The flow by which the trial misses continuity. With mean inflow 100, mean outflow 80, no
        // lateral flow, dt = 60 and a storage gain of 600 ft3 it is (1200 - 600) / 60 = 10 cfs, so
        // the outflow should be larger.
        qd = ((q1a - q2a + ql) * dt - (v - in.v0)) / dt;
        qc = std::max(out.q2 + qd, q_floor);
        zc = modpuls_stage(r2, qc);
        err = std::fabs(zc - out.z2);
    };

    // Bisection on the outflow.
    trial(in.q2p);
    // The trial and its corrected flow bracket the solution: too small an outflow yields a larger
    // corrected one, and the reverse. A bracket of 80 to 120 is tried at 100; a corrected flow of
    // 104 moves the lower end to 100.
    float qmax = std::max(out.q2, qc), qmin = std::min(out.q2, qc);
    // Steady flow ends here at once, with the outflow equal to the inflow.
    bool done = (out.q2 == in.q1 && err < 1.0e-5f) || qmax == qmin || err == 0.0f;
    for (int32_t j = 2; !done; ++j) {
        if (qc > out.q2)
            qmin = out.q2;
        else
            qmax = out.q2;
        trial(0.5f * (qmax + qmin));
        const float rel = std::fabs(qd / qc);
        // Up to pass 20 only a closed bracket or an exact stage match ends the search; then the
        // tolerances widen in two stages, and pass 61 ends it in any case.
        if (j <= 20)
            done = qmax == qmin || err == 0.0f;
        else if (j <= 40)
            done = err < 2.0e-4f && rel < 1.0e-4f;
        else if (j <= 60)
            done = err < 0.002f && rel < 0.001f;
        else
            done = true;
    }
    // Half of the remaining imbalance is applied, matching the mean of trial and corrected stage
    // below. An outflow equal to the inflow is left untouched, so steady flow does not drift.
    if (out.q2 != in.q1) out.q2 += 0.5f * qd;
    out.z2 = 0.5f * (out.z2 + zc);

    // Tailwater above the routed stage: the tailwater governs the subreach.
    if (out.z2 < in.ztw) {
        out.is_tw_control = true;
        // Keeps the upstream stage just above the lowest stage of its table.
        const float zmin = std::max(r1.wsel_a(1) + 0.001f, in.ztw);
        a1 = areas_at(in.ics1, in.q1, zmin);
        a2 = areas_at(in.ics2, out.q2, in.ztw);
        out.z2 = in.ztw;
        // Continuity solved for the mean outflow over the step, with the downstream areas fixed at
        // the tailwater stage. The end-of-step flow follows as twice the mean less the start flow:
        // a mean of 90 after 100 gives 80.
        auto q2a_of = [&](const areas& up) { return q1a + ql - (storage(up, a2, in.lch, in.lov) - in.v0) / dt; };
        out.q2 = std::max(2.0f * q2a_of(a1) - in.q2p, q_floor);
        z1 = modpuls_stage_up(r1, r2, out.q2);
        // The rated upstream stage is above the pool, so storage depends on the outflow again. The
        // lower stage gave the least storage and thus the largest outflow, tmax; the higher stage
        // gives tmin.
        if (z1 > zmin) {
            a1 = areas_at(in.ics1, in.q1, z1);
            float tmax = out.q2;
            float tmin = 2.0f * q2a_of(a1) - in.q2p;
            for (int32_t k = 1;; ++k) {
                const float q2 = 0.5f * (tmax + tmin);
                z1 = modpuls_stage_up(r1, r2, q2);
                a1 = areas_at(in.ics1, in.q1, z1);
                const float qt = 2.0f * q2a_of(a1) - in.q2p;
                const float z1c = modpuls_stage_up(r1, r2, qt);
                // Ends when the assumed and the resulting flow give the same upstream stage, or
                // after 100 halvings.
                if (z1c == z1 || k == 100) break;
                if (z1c > z1)
                    tmin = q2;
                else
                    tmax = q2;
            }
            out.q2 = 0.5f * (tmax + tmin);
            set_vavg(in.ics2, out.q2, a2);
        } else {
            z1 = zmin;
        }
    }
    out.ac2 = a2.ac;
    out.av2 = a2.av;
    out.s2 = a2.s;
    // Stored with the downstream node, as the stage at the upper end of the subreach ending there.
    // Its best copy becomes wsel_up, from which the next step computes the starting storage.
    r2.wsel_up_rt = z1;
    return out;
}

modpuls_route_result modpuls_rt(float q, float dt, int32_t first, int32_t last, float ztw, float ztw0) {
    modpuls_route_result res;
    modpuls_tab& r0 = tab_of(first);
    const float z = std::max(modpuls_stage(r0, q), ztw);
    // Changes are measured from the start-of-step values, which stay as they are during the
    // iterations.
    r0.dflow = q - r0.flow;
    r0.dwsel = z - r0.wsel;
    set_vavg(first, q, areas_at(first, q, z));
    float q1 = q;
    for (int32_t n = first + 1; n <= last; ++n) {
        const modpuls_tab& r1 = tab_of(n - 1);
        modpuls_tab& r2 = tab_of(n);
        modpuls_rt3_in in;
        in.dt = dt;
        in.ics1 = n - 1;
        in.ics2 = n;
        in.ztw = ztw;
        in.q1p = r1.flow;
        in.q2p = r2.flow;
        // The starting storage uses the stages of the step's start, raised to the old tailwater
        // ztw0, while the new storage is held against ztw.
        const float z1p = std::max(r2.wsel_up, ztw0);
        const float z2p = std::max(r2.wsel, ztw0);
        const lengths len = lengths_of(n - 1);
        in.lch = len.lch;
        in.lov = len.lov;
        in.v0 = storage(areas_at(n - 1, in.q1p, z1p), areas_at(n, in.q2p, z2p), len.lch, len.lov);
        in.q1 = q1;
        const modpuls_rt3_out o = modpuls_rt3(in, r1, r2);
        r2.dwsel = o.z2 - r2.wsel;
        r2.dflow = o.q2 - in.q2p;
        res.is_tw_control = res.is_tw_control || o.is_tw_control;
        // The outflow of one subreach is the inflow of the next. A section of a single node
        // returns its inflow unchanged.
        q1 = o.q2;
    }
    res.q = q1;
    return res;
}

modpuls_route_result modpuls_route_reach(modpuls_reach& m, float q, float dt, float ztw, float ztw0) {
    const int32_t first = m.ics_up, last = m.ics_dn;
    // An undefined stage at the first node marks tables never routed; they are filled before
    // modpuls_rt takes differences from them.
    if (is_undefined(tab_of(first).wsel)) {
        // First use in the run: the tables start from the network's flows.
        for (int32_t n = first; n <= last; ++n) {
            q = mod_ccomp::q(n);
            modpuls_tab& r = tab_of(n);
            if (n > first) {
                r.wsel_up = std::max(modpuls_stage(tab_of(n - 1), q), ztw);
                r.wsel_up_rt = r.wsel_up;
            }
            r.dwsel = r.dflow = 0.0f;
            r.wsel = std::max(modpuls_stage(r, q), ztw);
            r.flow = q;
            set_vavg(n, q, areas_at(n, q, r.wsel));
        }
    }
    return modpuls_rt(q, dt, first, last, ztw, ztw0);
}

// ---------------------------------------------------------------------------
// Rows

void modpuls_route(const rows_context& cx, int32_t section, float& q, int32_t s, int32_t e) {
    modpuls_reach& m = ud::modpuls_reach_a(section);
    const int32_t f = m.ics_up, l = m.ics_dn, k = m.tw_ics;
    const float th = cx.theta;
    const float qorg = q;
    float ztw = no_limit, ztw0 = no_limit;
    bool first = false;
    // After a step governed by the tailwater, the last node starts from the section's accepted
    // outflow instead of its table flow.
    if (m.is_tw_control_prev) tab_of(l).flow = m.q_out_prev;
    if (k >= 1) {
        // The tailwater includes the current iteration's change, so the routing follows the
        // network as it converges. Without a tailwater node no_limit loses every comparison and
        // the rating governs alone.
        ztw = cx.z(k) + cx.dz(k);
        ztw0 = m.z_tw_prev;
        if (is_undefined(ztw0)) {
            ztw0 = cx.z(k);
            first = true;
        }
    }
    const float dt = cx.clock.dt_sec_from_hours;
    const modpuls_route_result r = modpuls_route_reach(m, q, dt, ztw, ztw0);
    q = r.q;
    m.q_out = q;
    m.z_tw = ztw;
    m.is_tw_control = r.is_tw_control && k >= 1;  // only a tailwater node can govern

    if (m.is_tw_control) {
        // Sensitivity of the outflow to the tailwater, by a perturbed routing whose
        // tables are then thrown away.
        const int32_t nt = l - f + 1;
        if (ud::modpuls_tab_tw_a.ubound() < nt) ud::mod_modpuls_tab_tw_alloc(nt);
        // Only the routing state changes; the profile arrays are read only and stay.
        for (int32_t n = f; n <= l; ++n) ud::modpuls_tab_tw_a(n - f + 1) = tab_of(n);
        // The step is the size of the current stage change, or of the change over the time step
        // when that is 0, held between 0.01 and 0.5 ft. It goes the way the tailwater is moving.
        float d = std::fabs(cx.dz(k));
        if (d == 0.0f) d = std::fabs(ztw - ztw0);
        d = std::clamp(d, 0.01f, 0.5f);
        const float ztw_p = ztw >= ztw0 ? ztw + d : ztw - d;
        // Takes qorg, since q already holds the outflow. If 0.2 ft of tailwater changes the
        // outflow from 1000 to 990 cfs, dq_dztw is 50 cfs per ft.
        const modpuls_route_result rp = modpuls_route_reach(m, qorg, dt, ztw_p, ztw0);
        m.dq_dztw = std::fabs(q - rp.q) / d;
        for (int32_t n = f; n <= l; ++n)
            static_cast<modpuls_node_state&>(tab_of(n)) = ud::modpuls_tab_tw_a(n - f + 1);
    }

    // Rows inside the section: they only couple the section to its neighbours.
    const int32_t mstart = f <= s ? f : f + 1;
    for (int32_t n = mstart; n <= l - 1; ++n) {
        const int32_t row = cx.irowz(n);
        skycpt(row, 0.0f, 1.0f, 0.0f, 0.0f);
        cx.b(row) = 0.0f;
        skympt(row + 1, 0.0f, 0.0f, 1.0f, 0.0f);
        cx.b(row + 1) = th * (q - (cx.q(n + 1) + cx.dq(n + 1)));
    }

    // Link to the normal stretch below.
    if (l + 1 <= e) {
        // The right-hand side is the routed outflow less the iterate's flow at the next node: 500
        // against 480 asks for 20 cfs more. Under tailwater control the positive dq_dztw beside
        // the flow term makes the flow fall as that node's stage rises. A section ending the reach
        // has no such row.
        const int32_t n = l + 1;
        const int32_t row = cx.irowz(n) - 1;
        if (m.is_tw_control && !first) {
            skyput(th, row, row);
            skyput(th * m.dq_dztw, row, row + 1);
        } else {
            skyput(1.0f, row, row);
        }
        cx.b(row) = q - (cx.q(n) + cx.dq(n));
    }
}

// Only reads the boundary and writes no row, unlike upbnd. A combining junction gives the sum of
// the connected flows; otherwise a junction passes on the stage of its first connected node, and
// is_flow stays false.
upbnd_value matrix_upbnd(const rows_context& cx, int32_t reach) {
    upbnd_value v;
    const float th = cx.theta;
    const reach_un& ru = ud::reach_un_a(reach);
    if (ru.is_us_store) {
        const int32_t sa = mod_cbnd::nucon(1, reach);
        v.z = mod_storage::zsa(sa) + th * mod_storage::dzsa(sa);
    } else if (ru.is_us_hydro) {
        const hydro& h = ud::hydro_a(ru.hydro_us);
        if (h.is_stage_now) {
            v.z = h.stage;
        } else {
            v.q = h.flow;
            v.is_flow = true;
        }
    } else {
        const int32_t j = mod_data::reach(reach).jct_us;
        const bool is_flow_jct = j >= 1 && j <= jct_un::is_combining_a.ubound() && jct_un::is_combining_a(j);
        if (is_flow_jct) {
            for (int32_t i = 1; i <= mod_cbnd::nnucon(reach); ++i) {
                const int32_t n = mod_cbnd::nucon(i, reach);
                v.q += cx.qe(n);
            }
            v.is_flow = true;
        } else if (mod_cbnd::nnucon(reach) >= 1) {
            const int32_t n = mod_cbnd::nucon(1, reach);
            v.z = cx.ze(n);
        }
    }
    return v;
}

void matrix_modpuls(const rows_context& cx, boundary_work& w, int32_t reach) {
    const int32_t s = mod_cbnd::icsu(reach), e = mod_cbnd::icsd(reach);
    const float th = cx.theta;
    float qin = 0.0f;
    int32_t a = s;   // start of the next normal stretch
    int32_t bsec = 0;  // first node of the next section (0: normal mode)
    if (tab_index(s) != 0) {
        bsec = s;
        const upbnd_value u = matrix_upbnd(cx, reach);
        // Without an inflow at the upstream end the section takes the reach's first flow.
        qin = u.is_flow ? u.q : cx.q(s) + th * cx.dq(s);
    } else {
        upbnd(cx, w, cx.irowz(mod_cbnd::nodeu(reach)) - 1, reach);
    }
    for (;;) {
        if (bsec == 0) {
            int32_t found = 0;
            for (long i = 1; i <= ud::modpuls_reach_a.ubound() && found == 0; ++i) {
                const modpuls_reach& m = ud::modpuls_reach_a(i);
                // Takes the first match in array order, not the nearest, so the sections of a
                // reach must be stored from upstream to downstream. A section beginning exactly at
                // a is not matched; one at the reach's first node is detected before the loop.
                if (m.ics_up > a && m.ics_dn <= e) found = static_cast<int32_t>(i);
            }
            if (found == 0) {
                matrix_reach_seg(cx, a, e);
                return;
            }
            bsec = ud::modpuls_reach_a(found).ics_up;
            qin = cx.q(bsec) + th * cx.dq(bsec);
            matrix_reach_seg(cx, a, bsec);
        }
        const int32_t sec = section_starting_at(bsec);
        const modpuls_reach& m = ud::modpuls_reach_a(sec);
        a = m.ics_dn + 1;
        // Where the section has an inline structure, that structure's computed total flow replaces
        // the node's flow as inflow.
        if (m.inline_ >= 1 && m.inline_ <= mod_qvx_best::i_weir_qvx_a.ubound())
            qin = mod_qvx_best::i_weir_qvx_a(m.inline_).flow_total;
        modpuls_route(cx, sec, qin, s, e);
        // Closes the normal stretch above with a stage condition at the section's first node: a
        // table stage of 101.0 against an iterate of 100.8 gives a right-hand side of 0.2. At the
        // head of the reach no stretch lies above.
        if (bsec > s) {
            const int32_t row = cx.irowz(bsec);
            skyput(1.0f, row, row);
            cx.b(row) = tab_of(bsec).wsel - (cx.z(bsec) + cx.dz(bsec));
        }
        if (a > e) return;
        bsec = 0;
    }
}

// ---------------------------------------------------------------------------
// Bookkeeping around the iteration

void modpuls_changes_to_nodes() {
    for (long n = 1; n <= ud::modpuls_ics_pt_a.ubound() && n <= mod_ccomp::dq.ubound(); ++n) {
        const int32_t t = ud::modpuls_ics_pt_a(n);
        // Entry nodes keep the changes the matrix gave them; other section nodes take the routed
        // ones, whatever their rows solved to.
        if (t < 1 || ud::modpuls_tab_a(t).is_entry) continue;
        mod_ccomp::dq(n) = ud::modpuls_tab_a(t).dflow;
        mod_ccomp::dz(n) = ud::modpuls_tab_a(t).dwsel;
    }
}

void modpuls_copy_best() {
    if (!ud::is_modpuls) return;
    for (long i = 1; i <= ud::modpuls_reach_a.ubound(); ++i) {
        modpuls_reach& m = ud::modpuls_reach_a(i);
        m.q_out_best = m.q_out;
        m.z_tw_best = m.z_tw;
        m.is_tw_control_best = m.is_tw_control;
    }
    for (long t = 1; t <= ud::modpuls_tab_a.ubound(); ++t) {
        modpuls_tab& r = ud::modpuls_tab_a(t);
        r.dwsel_best = r.dwsel;
        r.dflow_best = r.dflow;
        r.wsel_up_rt_best = r.wsel_up_rt;
    }
}

// Puts back only the two changes. The upstream stage and the section values need no restoring,
// because the step-end updates read their best copies directly.
void modpuls_use_best() {
    if (!ud::is_modpuls) return;
    for (long t = 1; t <= ud::modpuls_tab_a.ubound(); ++t) {
        modpuls_tab& r = ud::modpuls_tab_a(t);
        r.dwsel = r.dwsel_best;
        r.dflow = r.dflow_best;
    }
}

// Returns false for a node without a table, leaving its update to the caller. The best changes are
// added but not cleared, so a second call in one step would add them twice.
bool modpuls_update_node(int32_t n) {
    namespace cc = mod_ccomp;
    const int32_t t = tab_index(n);
    if (t < 1) return false;
    modpuls_tab& r = ud::modpuls_tab_a(t);
    // The node's own changes are zeroed because the new flow and stage are copied whole from the
    // table.
    cc::dz(n) = 0.0f;
    cc::dq(n) = 0.0f;
    r.wsel_up = r.wsel_up_rt_best;
    r.dwsel = 0.0f;
    r.dflow = 0.0f;
    r.wsel += r.dwsel_best;
    r.flow += r.dflow_best;
    cc::z_d_a(n) = static_cast<double>(r.wsel);
    cc::z(n) = r.wsel;
    cc::q(n) = r.flow;
    return true;
}

void modpuls_update_reaches() {
    if (!ud::is_modpuls) return;
    for (long i = 1; i <= ud::modpuls_reach_a.ubound(); ++i) {
        modpuls_reach& m = ud::modpuls_reach_a(i);
        // The previous values set here are what modpuls_route starts from in the next step: the
        // tailwater ztw0 and, after tailwater control, the last node's flow.
        m.q_out = m.q_out_prev = m.q_out_best;
        m.z_tw = m.z_tw_prev = m.z_tw_best;
        m.is_tw_control_prev = m.is_tw_control_best;
    }
}

}  // namespace wep
