// Energy method through a bridge.
#include "structures/bridge_energy.h"

#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_mixed_section.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "hydraulics/steady_step.h"
#include "structures/bridge_method_names.h"
#include "structures/bridge_momentum.h"

namespace wep {

// Computes the water surfaces of the four bridge sections by stepping from the known end, and
// keeps them by section and method column in ws. b_d_ss and b_d_sup put the starting water surface
// into a column, let b_stdstp fill the rest and store the energies. In a mixed-flow run b_d_mx
// then retries a subcritical answer as supercritical from the section that went critical. The
// routines share br_run: bc.method selects the flag slot and the logged column, and s.out hands
// one section's properties to the next step, so the known section's entry must be filled before
// b_stdstp starts.
std::array<float, 4> br_column(const ws_sec& ws, int m) {
    return {ws(1, m), ws(2, m), ws(3, m), ws(4, m)};
}

// Sections count from 1 and the array from 0, so v[0] goes to section 1; the other columns are
// untouched.
void br_set_column(ws_sec& ws, int m, const std::array<float, 4>& v) {
    for (int i = 1; i <= 4; ++i) ws(i, m) = v[static_cast<std::size_t>(i - 1)];
}

namespace {

void set_lengths(node& n, float len) { n.len_lob = n.len_ch = n.len_rob = len; }

std::string pad_energy() { return std::string(8, ' '); }

// Entry line of a routine: its name in stars, ten blanks, what it does.
void energy_banner(const job_c& jc, int threshold, const std::string& name, const std::string& what) {
    steady_trace(jc, threshold, pad_energy() + name + std::string(10, ' ') + what);
}

// The mixed-profile record of section i (nullptr when the bridge has none).
wsprof* mix_rec(br_run& r, int i) {
    // nsec gives the section's place in the shared profile records. A number below 1 or past the
    // upper bound, or an unallocated array, yields nullptr, which callers must test before use.
    const int32_t n = r.bc.nsec[static_cast<std::size_t>(i - 1)];
    if (n < 1 || !(*r.s.mix).allocated() || n > (*r.s.mix).ubound()) return nullptr;
    return &(*r.s.mix)(n);
}

// Section 2 at its critical water surface (section 3 critical and controlling).
float crit_at_2(br_run& r) {
    // The properties at critical depth must be in s.out(2) on return, because b_stdstp takes them
    // from there as the known end for the step to section 1.
    const float ws = br_crit_ws(r, 2);
    br_hydpar(ws, r.bc.q_total, r.s.sec(2), r.s.out(2));
    r.bc.set_crit(2, 0, true);
    return ws;
}

}  // namespace

void b_stdstp(br_run& r, int i1, int i2, std::array<float, 4>& ws) {
    br_c& bc = r.bc;
    const br_in& bi = r.bi;
    energy_banner(r.jc, 4, "**** B_STDSTP ****", "BRIDGE STANDARD STEP");
    node& n2 = r.s.nd[1];
    node& n3 = r.s.nd[2];
    const node save2 = n2, save3 = n3;
    bc.set_crit(1, 0, false);
    const bool is_sub = r.is_sub();
    // The profile starts at k and moves away from it: a call with 1 and 4 visits 3, 2, 1 when
    // subcritical and 2, 3, 4 when supercritical. The loop does not write ws at k, so the caller
    // sets that value.
    const int k = is_sub ? i2 : i1;
    const int step = is_sub ? -1 : 1;
    hyd_pr known = r.s.out(k).hp;
    const float q = bc.q_total;
    const int slot = bc.method;
    for (int i = k + step; is_sub ? i >= i1 : i <= i2; i += step) {
        node& nd = r.s.node_of(i);
        ss_i step_in = bc.step_in[static_cast<std::size_t>(i - 1)];
        // The change is made on a copy of the step input, so the caller's step_in keeps its kind
        // for later methods.
        if (step_in.chg_kind > 1) step_in.chg_kind = 0;
        float q_step = q;
        int method = 0;
        if (!is_sub && i == 4) set_lengths(nd, bi.length_ds);
        if (i == 2 || i == 3) {
            // The length is that of the reach just crossed. Going upstream, section 3 is reached
            // over length_ds and section 2 over length_bridge; going downstream, section 2 is
            // reached over length_us and section 3 over length_bridge.
            set_lengths(nd, is_sub ? (i == 2 ? bi.length_bridge : bi.length_ds) : (i == 2 ? bi.length_us : bi.length_bridge));
            if (bc.is_split) {
                q_step = bc.q_bridge;
                method = 4;
            }
        }
        // The extra loss enters once per profile, as a water surface change at the far end:
        // section 1 going upstream, section 4 going downstream. In the second case it is left out
        // while the momentum answer is required.
        if (is_defined(bc.loss_extra) && ((is_sub && i == 1) || (!is_sub && i == 4 && !bc.is_m_required))) {
            step_in.chg_kind = 1;
            step_in.wsel_chg = bc.loss_extra;
        }
        nd.q = q_step;
        // Flags start empty at each section, so what is added to flag_m at the end of the pass
        // belongs to this section alone.
        f_reset(bc.flags);
        hyd_pr calc = known;
        // With section 3 critical and isec_ctrl at 2, no step is made to section 2: it takes its
        // critical water surface, and the step to section 1 starts from there.
        if (is_sub && r.jc.is_mixflow && i == 2 && bc.crit(3, 0) && bc.isec_ctrl == 2) {
            ws[1] = crit_at_2(r);
            known = calc = r.s.out(2).hp;
        } else {
            // The step works on copies. The node is copied after its flow and lengths are set, and
            // encroachment is switched off in the copied section, so the section itself keeps its
            // own setting.
            step_recs sr;
            sr.nd = nd;
            sr.ss = step_in;
            sr.cc = r.s.ci;
            *sr.xs = r.s.sec(i);
            sr.xs->encr_opt.method = 0;
            sr.xs->encr_opt.is_encr = false;
            u_xs_c(sr.xc);
            sr.xc.method = method;
            *sr.o = r.s.out(i);
            sr.co = r.s.crit(i);
            // A step inside the bridge traces one level quieter when the run asks for it.
            const int32_t level = r.jc.log_level;
            if (r.jc.log_level_2 > 0) r.jc.log_level = level - 1;
            stdstp(r.jc, sr, known, calc);
            r.jc.log_level = level;
            wscheck(r.jc, is_sub, sr, known, calc);
            ws[static_cast<std::size_t>(i - 1)] = sr.w.wsel_acc;
            // The accepted water surface can differ from the one the properties were computed for.
            // They are recomputed here, since calc becomes the known end of the next step and must
            // match ws.
            if (sr.o->hp.wsel != sr.w.wsel_acc) {
                xs_ctl xc;
                u_xs_c(xc);
                xc.method = method;
                hydpar(sr.w.wsel_acc, q_step, *sr.xs, xc, *sr.o);
                calc = sr.o->hp;
            }
            r.s.out(i) = *sr.o;
            r.s.crit(i) = sr.co;
            // The flow is kept with the critical depth because sections 2 and 3 may have been
            // computed for q_bridge instead of the total flow.
            if (sr.co.is_crit) r.s.q_crit[static_cast<std::size_t>(i - 1)] = q_step;
            if (slot == br_method::energy) r.bo.ss_m5[static_cast<std::size_t>(i - 1)] = sr.so;
            f_add(sr.flags, bc.flags);
            // Exact equality is meant: the section counts as critical when the accepted water
            // surface is the critical value itself, not merely close to it.
            if (sr.co.is_crit && sr.w.wsel_acc == sr.co.wsel) bc.set_crit(i, 0, true);
        }
        if (slot >= 0 && slot <= 7) f_add(bc.flags, r.bo.flag_m[static_cast<std::size_t>(slot)][static_cast<std::size_t>(i - 1)]);
        known = calc;
        // The node gets the total flow back before the next section, which may use the same node
        // with another flow.
        nd.q = q;
    }
    n2.len_lob = save2.len_lob, n2.len_ch = save2.len_ch, n2.len_rob = save2.len_rob;
    n3.len_lob = save3.len_lob, n3.len_ch = save3.len_ch, n3.len_rob = save3.len_rob;
    steady_trace(r.jc, 4, pad_energy() + "**** EXIT B_STDSTP ****");
}

void b_d_ss(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    energy_banner(r.jc, 2, "**** B_D_SS ****", "BRIDGE DRIVER STANDARD STEP");
    bc.is_m5_done = r.bo.is_m5_done = true;
    bc.is_split = false;
    bc.method = br_method::energy;
    std::array<float, 4> col = br_column(ws, br_method::energy);
    // Section 4 is the known end here, and b_stdstp leaves its entry alone, so the starting value
    // has to be placed in the column first.
    col[3] = bc.ws_start;
    b_stdstp(r, 1, 4, col);
    br_set_column(ws, br_method::energy, col);
    // Method 1 starts with the energy of method 5, so it has a value even when b_d_ss_w finds no
    // reason to run.
    r.bo.eg(br_method::energy) = r.bo.eg(br_method::ss_weir) = r.s.out(1).hp.eg;
    if (r.jc.is_mixflow) {
        std::array<float, 4> eg{};
        float eg_ds = undefined;
        b_d_mx(r, br_method::energy, ws, eg, eg_ds);
    }
    // Taken after the mixed-flow check, so the saved copy includes supercritical values that the
    // check put into the column.
    bc.ws_m5 = br_column(ws, br_method::energy);
    if (r.jc.log_level > 1) b_d_log(r, false, ws);
    steady_trace(r.jc, 2, pad_energy() + "**** EXIT B_D_SS ****");
}

void b_d_sup(br_run& r, ws_sec& ws) {
    br_c& bc = r.bc;
    energy_banner(r.jc, 2, "**** B_D_SUP ****", "BRIDGE DRIVER SUPERCRITICAL PROFILE");
    bc.method = br_method::energy;
    bc.is_split = false;
    std::array<float, 4> col = br_column(ws, br_method::energy);
    col[0] = bc.ws_start;
    b_stdstp(r, 1, 4, col);
    br_set_column(ws, br_method::energy, col);
    bc.eg_ds_m5 = r.s.out(4).hp.eg;
    r.bo.eg(br_method::energy) = r.s.out(1).hp.eg;
    // Saved before the jump test below, so this copy stays the unbroken supercritical profile even
    // if ws later takes subcritical values.
    bc.ws_m5 = col;
    if (r.jc.log_level > 1) b_d_log(r, false, ws);
    if (r.jc.is_mixflow) {
        for (int i = 1; i <= 4; ++i)
            if (wsprof* m = mix_rec(r, i)) m->wsel_sup = ws(i, br_method::energy);
        for (int i = 2; i <= 4; ++i) {
            wsprof* m = mix_rec(r, i);
            if (!m) break;
            // The subcritical surface is evaluated first and the supercritical one second, so
            // s.out(i) is left holding the supercritical properties.
            br_hydpar(m->wsel, bc.q_total, r.s.sec(i), r.s.out(i));
            const float sf_sub = r.s.out(i).sf_mom(1);
            br_hydpar(ws(i, br_method::energy), bc.q_total, r.s.sec(i), r.s.out(i));
            const float sf_sup = r.s.out(i).sf_mom(1);
            m->sf_sup = sf_sup;
            // The larger specific force wins. With 120 subcritical against 150 supercritical the
            // flow stays supercritical and the next section is tested; with 150 against 150 the
            // jump is placed here, and this section and those downstream take their subcritical
            // surfaces.
            if (sf_sub < sf_sup) {
                m->wsel = m->wsel_sup;
                m->is_sub_result = false;
                continue;
            }
            // The flow jumps to subcritical at section i.
            for (int j = 4; j >= i; --j)
                if (wsprof* mj = mix_rec(r, j)) ws(j, br_method::energy) = mj->wsel;
            bc.eg_ds_m5 = bc.eg_known;
            break;
        }
    }
    if ((bc.is_m_required || r.bi.is_momentum) && !bc.is_m_bad) {
        bc.method = br_method::momentum;
        std::array<float, 4> m6 = br_column(ws, br_method::momentum);
        b_moment(r, 1, 4, bc.ws_start, m6);
        br_set_column(ws, br_method::momentum, m6);
        // Must be set before the log call, since b_d_log prints nothing for momentum until this
        // mark is true.
        r.bo.is_m6_done = true;
        r.bo.eg(br_method::momentum) = r.s.out(1).hp.eg;
        bc.eg_ds_m6 = r.s.out(4).hp.eg;
        if (r.jc.log_level > 1) b_d_log(r, false, ws);
        xs_i& s2 = r.s.sec(2);
        xs_i& s3 = r.s.sec(3);
        // Momentum is rejected when the water reaches the deck. The limits differ at equality:
        // section 1 may stand exactly at br_el_min_hc, while section 2 or 3 exactly at
        // br_el_max_lc already fails.
        if (ws(1, 6) > br_el_min_hc(s2) || ws(2, 6) >= br_el_max_lc(s2) || ws(3, 6) >= br_el_max_lc(s3)) {
            bc.is_m_bad = true;
            bc.node_flags.set_note(8);
        }
        if (bc.is_m_bad && bc.is_sup_crit) bc.node_flags.set_warn(80);
    }
    steady_trace(r.jc, 2, pad_energy() + "**** EXIT B_D_SUP ****");
}

void b_d_mx(br_run& r, int col, ws_sec& ws, std::array<float, 4>& eg, float& eg_ds_sup) {
    br_c& bc = r.bc;
    energy_banner(r.jc, 2, "**** B_D_S_MX ****", "BRIDGE DRIVER STANDARD STEP MIXED FLOW PROFILE");
    eg_ds_sup = undefined;
    const int m = bc.method;
    std::array<float, 4> ws_sup{};
    int start = 0;
    for (int i = 4; i >= 1; --i) {
        const float w = ws(i, col);
        ws_sup[static_cast<std::size_t>(i - 1)] = w;
        const float q = bc.is_split && (i == 2 || i == 3) ? bc.q_bridge : bc.q_total;
        br_hydpar(w, q, r.s.sec(i), r.s.out(i), bc.is_split && (i == 2 || i == 3) ? 4 : 0);
        eg[static_cast<std::size_t>(i - 1)] = r.s.out(i).hp.eg;
        if (wsprof* rec = mix_rec(r, i)) {
            rec->is_sub_result = true;
            rec->wsel_sub = rec->wsel = w;
            rec->sf_sub = r.s.out(i).sf_mom(1);
        }
        // The loop runs upstream and overwrites start, so the most upstream critical section
        // remains: marks at 3 and 2 give 2. Section 4 does not count, as no bridge reach lies
        // below it.
        if (bc.crit(i, 0) && i < 4) start = i;
    }
    if (start == 0 || !mix_rec(r, 1)) {
        steady_trace(r.jc, 2, pad_energy() + "**** EXIT B_D_S_MX ****");
        return;
    }
    // Supercritical attempt from the most upstream critical section.
    steady_trace(r.jc, 2,
                 "METHOD" + fmt::I(m, 2) + " WENT CRITICAL IN THE BRIDGE, ATTEMPTING" + " SUPERCRITICAL FLOW");
    // The run is switched to supercritical for the downstream steps; the old setting must be put
    // back before leaving, or later methods would run in the wrong direction.
    const bool was_sub = r.jc.is_subcritical;
    r.jc.is_subcritical = false;
    for (int s = start; s <= 3;) {
        const int d = s + 1;
        f_reset(bc.flags);
        if (m == br_method::momentum) {
            b_moment(r, s, d, ws_sup[static_cast<std::size_t>(s - 1)], ws_sup);
        } else {
            // b_stdstp reads its known end from s.out(s), so the properties are refreshed for the
            // supercritical surface before the step.
            br_hydpar(ws_sup[static_cast<std::size_t>(s - 1)], bc.q_total, r.s.sec(s), r.s.out(s));
            b_stdstp(r, s, d, ws_sup);
        }
        if (wsprof* rec = mix_rec(r, d)) {
            const int32_t nx = bc.nsec[static_cast<std::size_t>(d - 1)];
            mix_prof(nx, ws_sup[static_cast<std::size_t>(d - 1)], r.jc, r.s.out(d), r.s.crit(d), (*r.s.mix));
            mix_chck(r.jc, nx, r.s.out(d), (*r.s.mix));
            // The supercritical energy and flags are taken over when the profile check has cleared
            // is_sub_result for section d; otherwise the subcritical energy from the first loop
            // stands.
            if (!rec->is_sub_result) {
                const float e = r.s.out(d).hp.eg;
                eg[static_cast<std::size_t>(d - 1)] = e;
                if (m == br_method::momentum) {
                    eg_ds_sup = e;
                    bc.is_m_required = true;
                    f_add(bc.flags, r.bo.flag_m[6][static_cast<std::size_t>(d - 1)]);
                } else {
                    bc.flags.set_note(19);
                    f_add(bc.flags, r.bo.flag_m[5][static_cast<std::size_t>(d - 1)]);
                }
                if (d == 4) (m == br_method::momentum ? bc.eg_ds_m6 : bc.eg_ds_m5) = e;
            }
        }
        ++s;
        if (s > 3) break;
        // The attempt goes on downstream if the first mixed record is under supercritical control
        // or the next section is itself critical. Starting at 2, section 3 is computed in any case
        // and section 4 on this condition.
        if (!((*r.s.mix)(1).is_sup_control || bc.crit(s, 0))) break;
    }
    for (int i = 1; i <= 4; ++i) {
        wsprof* rec = mix_rec(r, i);
        const bool sup = rec && !rec->is_sub_result;
        // The mark in slot m is written for all four sections, so one left by an earlier pass is
        // cleared where the flow stayed subcritical.
        bc.set_crit(i, m, sup);
        if (sup) ws(i, col) = ws_sup[static_cast<std::size_t>(i - 1)];
    }
    r.jc.is_subcritical = was_sub;
    steady_trace(r.jc, 2, pad_energy() + "**** EXIT B_D_S_MX ****");
}

namespace {

// The weir flow shown with method n: that of the road weir when n has flow over the road.
float br_log_weir_flow(const br_run& r, int n) {
    return n == br_method::ss_weir || (n == br_method::pressure && r.bo.is_m4_weir) ? r.s.weir_o.q : 0.0f;
}

std::vector<int> br_log_sections(bool is_sub, int n) {
    if (n != br_method::ss_weir && n != br_method::energy && n != br_method::momentum) return {1};
    if (is_sub) return {4, 3, 2, 1};
    return {1, 2, 3, 4};
}

}  // namespace

std::string br_log_heading() {
    return " RIVER STA  METHOD              WSEL        EG    Q-BRIDGE      Q-WEIR";
}

std::string br_log_row(const std::string& rs, int n, float ws, float eg, float q_br, float q_weir) {
    // Blank, station and gap fill 12 columns, which places the method names under METHOD in the
    // heading.
    return " " + fmt::A(rs, 8) + "   " + std::string(br_method_name(n)) + fmt::F(ws, 10, 2) + fmt::F(eg, 10, 2) +
           fmt::F(q_br, 12, 2) + fmt::F(q_weir, 12, 2);
}

void b_d_log(br_run& r, bool is_final, const ws_sec& ws) {
    if (is_final) {
        const int mf = r.bo.method_f;
        const std::string& rs = r.s.nd[1].rs_text;
        steady_trace(r.jc, 0, "");
        steady_trace(r.jc, 0, "final bridge method at " + rs + " is " + std::string(br_method_name(mf)));
        const float eg = mf >= 1 && mf <= br_n_methods ? r.bo.eg(mf) : undefined;
        steady_trace(r.jc, 0, "final upstream WSEL and EG for bridge is " + fmt::F(r.bo.wsel_f[0], 10, 2) +
                                  fmt::F(eg, 10, 2));
        return;
    }
    const int n = r.bc.method;
    if (n < 1 || n > 6 || (n == br_method::momentum && !r.bo.is_m6_done)) return;
    const std::vector<int> secs = br_log_sections(r.is_sub(), n);
    // The last section listed is the last one computed: 1 going upstream, 4 going downstream. The
    // negated comparison also refuses NaN.
    if (!(ws(secs.back(), n) < 3.0e38f)) return;
    const float q_weir = br_log_weir_flow(r, n);
    steady_trace(r.jc, 0, "");
    steady_trace(r.jc, 0, br_log_heading());
    for (int i : secs)
        steady_trace(r.jc, 0,
                     br_log_row(r.s.node_of(i).rs_text, n, ws(i, n), r.s.out(i).hp.eg, r.bo.q_br(n), q_weir));
}

}  // namespace wep
