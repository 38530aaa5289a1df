// Contracted-opening method through a bridge.
#include "structures/bridge_contracted_method.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_output.h"
#include "hydraulics/steady_records.h"
#include "hydraulics/steady_step.h"
#include "state/mod_data.h"
#include "structures/bridge_contracted_geom.h"
#include "structures/bridge_energy.h"

namespace wep {

co_run::co_run() {
    for (auto& o : app_o) o = std::make_unique<xs_o>();
    for (auto& c : app_co) u_crit_o(c);
}

namespace {

constexpr int slot_co = br_method::contracted;

// Positions in the six trial water surfaces.
constexpr std::size_t i_app1 = 0, i_app2 = 1;
constexpr std::size_t i_sec(int i) { return static_cast<std::size_t>(i + 1); }

// What one standard step of the method changes in the step data.
struct step_opt {
    bool keep_loss = true;        // keep the contraction and expansion coefficients
    bool is_gm = false;           // friction slope by the geometric mean
    float loss = undefined;       // given extra loss (ft)
    bool is_fixed_ab = false;     // fixed velocity-distribution coefficients
    float alpha = 1.0f, beta = 1.0f;
    bool is_brek = false;         // the step checks for several solutions
    bool is_encr_off = true;      // encroachments off for the step
};

// One standard step from known into the section xs with the node nd and the step input ss;
// the result goes to o (and co), the accepted water surface is returned and known becomes the
// computed block. Flags go to flags.
float co_step(br_run& r, const node& nd, ss_i ss, xs_i& xs, xs_o& o, crit_o& co, const step_opt& opt, hyd_pr& known,
              ss_o& so, flag_set& flags) {
    const float q = r.bc.q_total;
    if (ss.chg_kind > 1) ss.chg_kind = 0;  // given water surfaces belong to the plain profile
    if (!opt.keep_loss) ss.coef_c = ss.coef_e = 0.0f;
    if (opt.is_gm) ss.sftype = 3;
    if (is_defined(opt.loss)) {
        ss.chg_kind = 1;
        ss.wsel_chg = opt.loss;
    }
    step_recs sr;
    sr.nd = nd;
    sr.nd.q = q;
    sr.ss = ss;
    sr.cc = r.s.ci;
    *sr.xs = xs;
    if (opt.is_encr_off) {
        sr.xs->encr_opt.method = 0;
        sr.xs->encr_opt.is_encr = false;
    }
    u_xs_c(sr.xc);
    if (opt.is_fixed_ab) {
        sr.xc.is_alpha_in = true;
        sr.xc.alpha_in() = opt.alpha;
        sr.xc.beta_in() = opt.beta;
    }
    *sr.o = o;
    sr.co = co;
    hyd_pr calc = known;
    if (opt.is_brek)
        std_brek(r.jc, sr, known, calc);
    else
        stdstp(r.jc, sr, known, calc);
    wscheck(r.jc, true, sr, known, calc);
    const float ws = sr.w.wsel_acc;
    if (sr.o->hp.wsel != ws) {
        hydpar(ws, q, *sr.xs, sr.xc, *sr.o);
        calc = sr.o->hp;
    }
    o = *sr.o;
    co = sr.co;
    so = sr.so;
    f_add(sr.flags, flags);
    known = calc;
    return ws;
}

const co_in& input(const co_run& cr) { return cr.ci; }

// Section 1 stands for the second approach record without guide banks.
xs_i& app_xs(br_run& r, co_run& cr, int k) {
    if (k == 2 && !input(cr).is_guide) return r.s.sec(1);
    return *cr.app[static_cast<std::size_t>(k - 1)];
}

// Lowest ground of the section each trial value belongs to.
std::array<float, 6> lowest_grounds(br_run& r, co_run& cr) {
    std::array<float, 6> z{};
    z[i_app1] = el_min_se(app_xs(r, cr, 1), 1);
    z[i_app2] = el_min_se(app_xs(r, cr, 2), 1);
    for (int i = 1; i <= 4; ++i) z[i_sec(i)] = el_min_se(r.s.sec(i), 1);
    return z;
}

// Whether the records the method needs are there.
bool has_records(const co_run& cr) {
    if (cr.exit == nullptr || !is_defined(cr.ws_exit) || cr.app[0] == nullptr) return false;
    if (cr.ci.is_guide && cr.app[1] == nullptr) return false;  // guide banks: a second record
    return true;
}

}  // namespace

void b_d_c_ss(br_run& r, co_run& cr) {
    br_c& bc = r.bc;
    const float q = bc.q_total;
    const int n = cr.ci.is_guide ? 2 : 1;
    if (n == 1) cr.ws_app[1] = r.bo.wsel_f[0];
    xs_o& w = r.s.work();
    br_hydpar(r.bo.wsel_f[0], q, r.s.sec(1), w);
    hyd_pr known = w.hp;
    for (int k = n; k >= 1; --k) {
        const std::size_t a = static_cast<std::size_t>(k - 1);
        xs_i& xs = *cr.app[a];
        f_reset(bc.flags);
        crit_ctl cc = r.s.ci;
        cc.is_req = true;
        cr.app_co[a].is_crit = false;
        critws(r.jc, q, cc, xs, cr.app_co[a], w, bc.flags);
        step_opt opt;
        opt.is_encr_off = false;  // the plain profile's own step
        ss_o so;
        cr.ws_app[a] = co_step(r, cr.app_nd[a], cr.app_step[a], xs, *cr.app_o[a], cr.app_co[a], opt, known, so, bc.flags);
        cr.ss[a] = cr.ss_plain[a] = so;
        cr.flags_app[a] = cr.flags_plain[a] = bc.flags;
    }
}

float b_co_he(br_run& r, co_run& cr, const hyd_pr& exit_known, const std::array<float, 6>& trial) {
    const float q = r.bc.q_total;
    co_calc& c = cr.c;
    c.ws_1 = trial[i_app1];
    c.ws_3 = trial[i_sec(3)];
    b_co_c(q, cr.ci, c, r, *cr.app[0]);
    if (!(c.cd > 0.0f && c.cd <= 1.0f)) {
        // No coefficient for these ratios: finish the trial with C = 1 and drop the answer.
        cr.is_cd_bad = true;
        c.cd = 1.0f;
    }
    br_hydpar(trial[i_sec(4)], q, r.s.sec(4), r.s.out(4));
    br_hydpar(trial[i_sec(3)], q, r.s.sec(3), r.s.out(3));
    const float area_b = r.s.out(3).hp.area(1);
    cr.he = b_co_he2(q, c.cd, exit_known.alpha, exit_known.beta, exit_known.area(1), area_b, mod_data::grav_2);
    if (!std::isfinite(cr.he)) cr.he = 0.0f;  // no opening area at the trial water surface
    steady_trace(r.jc, 2, " HE = " + fmt::F(cr.he, 10, 4));
    return cr.he;
}

std::array<float, 21> b_co_l_b(xs_i& xs, const xs_o& at, float sta_mid, xs_o& scratch, bool is_own_mid) {
    const co_slices sl = co_slices_at(at.hp.wsel, at.hp.q(1), xs, scratch);
    std::array<float, 21> s{};
    s[0] = sl.sta_l;
    s[20] = sl.sta_r;
    for (int j = 1; j <= 9; ++j) {
        const float target = sl.k * static_cast<float>(j) / 20.0f;
        s[static_cast<std::size_t>(j)] = sl.find(sl.sta_l, target, +1);
        s[static_cast<std::size_t>(20 - j)] = sl.find(sl.sta_r, target, -1);
    }
    s[10] = is_own_mid ? 0.5f * (sl.find(sl.sta_l, 0.5f * sl.k, +1) + sl.find(sl.sta_r, 0.5f * sl.k, -1)) : sta_mid;
    return s;
}

float b_co_l(br_run& r, co_run& cr) {
    xs_o& scratch = r.s.work();
    const std::array<float, 21> a = b_co_l_b(*cr.app[0], *cr.app_o[0], cr.c.sta_as, scratch, false);
    const std::array<float, 21> b = b_co_l_b(app_xs(r, cr, 2), *cr.app_o[1], 0.0f, scratch, true);
    return b_co_l_a(a, b, cr.app_nd[0].len_ch);
}

namespace {

// One trial: the six water surfaces computed from the trial ones.
void co_trial(br_run& r, co_run& cr, const hyd_pr& exit_known, co_iter& it) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    const br_in& bi = r.bi;
    const co_in& ci = cr.ci;
    const float q = bc.q_total;
    auto flags_of = [&](int i) -> flag_set& { return bo.flag_m[slot_co][static_cast<std::size_t>(i - 1)]; };

    // Exit section to section 4 with the expansion loss.
    const float he = b_co_he(r, cr, exit_known, it.ws_trial);
    const float beta_b = 1.0f / cr.c.cd, alpha_b = beta_b * beta_b;
    hyd_pr known = exit_known;
    {
        const step_opt opt{.keep_loss = false, .is_gm = ci.is_fslope_gm, .loss = he, .is_fixed_ab = true,
                           .alpha = alpha_b, .beta = beta_b, .is_brek = true};
        f_reset(bc.flags);
        it.ws_calc[i_sec(4)] = co_step(r, r.s.node_of(4), bc.step_in[3], r.s.sec(4), r.s.out(4), r.s.crit(4), opt, known,
                                       cr.ss[i_sec(4)], bc.flags);
        f_add(bc.flags, flags_of(4));
        cr.eg_ds_m3 = known.eg;
    }
    // Up through sections 3, 2 and 1.
    for (int i = 3; i >= 1; --i) {
        node nd = r.s.node_of(i);
        if (i == 3) nd.len_lob = nd.len_ch = nd.len_rob = bi.length_ds;
        if (i == 2) nd.len_lob = nd.len_ch = nd.len_rob = bi.length_bridge;
        step_opt opt;
        opt.keep_loss = ci.is_loss_step[static_cast<std::size_t>(i - 1)];
        opt.is_gm = ci.is_fslope_gm;
        if (i == 3) {
            opt.is_fixed_ab = true;
            opt.alpha = alpha_b;
            opt.beta = beta_b;
        }
        if (i == 1 && is_defined(bc.loss_extra)) opt.loss = bc.loss_extra;
        f_reset(bc.flags);
        it.ws_calc[i_sec(i)] = co_step(r, nd, bc.step_in[static_cast<std::size_t>(i - 1)], r.s.sec(i), r.s.out(i),
                                       r.s.crit(i), opt, known, cr.ss[i_sec(i)], bc.flags);
        f_add(bc.flags, flags_of(i));
    }
    cr.eg_us_m3 = r.s.out(1).hp.eg;
    // Section 1 to the approach records.
    if (!ci.is_guide) {
        *cr.app_o[1] = r.s.out(1);
        it.ws_calc[i_app2] = it.ws_calc[i_sec(1)];
    }
    for (int k = ci.is_guide ? 2 : 1; k >= 1; --k) {
        const std::size_t a = static_cast<std::size_t>(k - 1);
        node nd = cr.app_nd[a];
        if (k == 1) {
            br_hydpar(it.ws_trial[i_app1], q, *cr.app[0], *cr.app_o[0]);
            const float len = b_co_l(r, cr);
            if (std::isfinite(len) && len > 0.0f) nd.len_lob = nd.len_ch = nd.len_rob = len;
        }
        step_opt opt;
        opt.keep_loss = ci.is_loss_step[3 + a];
        opt.is_gm = ci.is_fslope_gm;
        f_reset(bc.flags);
        it.ws_calc[a] = co_step(r, nd, cr.app_step[a], *cr.app[a], *cr.app_o[a], cr.app_co[a], opt, known, cr.ss[a],
                                bc.flags);
        cr.flags_app[a] = bc.flags;
    }
}

// The computed and trial water surfaces of trial it.n (above trace level 1).
void co_trial_log(const job_c& jc, const co_iter& it) {
    if (!(jc.log_level > 1)) return;
    if (it.n == 1) steady_trace(jc, 1, co_trial_heading());
    std::string calc = fmt::I(it.n, 5) + " CALC  ", trial = std::string(5, ' ') + " TRIAL ";
    for (std::size_t i = 0; i < 6; ++i) {
        calc += fmt::F(it.ws_calc[i], 10, 2);
        trial += fmt::F(it.ws_trial[i], 10, 2);
    }
    steady_trace(jc, 1, calc);
    steady_trace(jc, 1, trial);
}

// The method's answer by section (4 to 1, then the approach section) as b_d_log lists a
// method (above trace level 2).
void co_table_log(br_run& r, co_run& cr, const co_iter& it) {
    if (!(r.jc.log_level > 2)) return;
    const float q = r.bc.q_total;
    steady_trace(r.jc, 2, "");
    steady_trace(r.jc, 2, br_log_heading());
    for (int i = 4; i >= 1; --i)
        steady_trace(r.jc, 2, br_log_row(r.s.node_of(i).rs_text, slot_co, it.ws_calc[i_sec(i)], r.s.out(i).hp.eg, q, 0.0f));
    steady_trace(r.jc, 2, br_log_row(cr.app_nd[0].rs_text, slot_co, it.ws_calc[i_app1], cr.app_o[0]->hp.eg, q, 0.0f));
}

}  // namespace

std::string co_trial_heading() {
    return "TRIAL            APP 1     APP 2     SEC 1     SEC 2     SEC 3     SEC 4";
}

void b_co(br_run& r, ws_sec& ws, co_run& cr) {
    br_c& bc = r.bc;
    br_o& bo = r.bo;
    const float q = bc.q_total;
    // Start.
    for (flag_set& f : bo.flag_m[slot_co]) f_reset(f);
    cr.c = co_calc{};
    cr.is_cd_bad = false;
    cr.c.el_ref = br_el_max_lc(r.s.sec(2));
    xs_o& w = r.s.work();
    br_hydpar(cr.ws_exit, q, *cr.exit, w);
    const hyd_pr exit_known = w.hp;
    co_iter it;
    it.ws_calc = {cr.ws_app[0], cr.ws_app[1], ws(1, 5), ws(2, 5), ws(3, 5), ws(4, 5)};
    it.ws_trial = it.ws_calc;
    co_limits lim;
    for (int s = 0; s < 2; ++s) {
        lim.el_min_hc[static_cast<std::size_t>(s)] = br_el_min_hc(r.s.sec(2 + s));
        lim.el_max_lc[static_cast<std::size_t>(s)] = br_el_max_lc(r.s.sec(2 + s));
    }
    // Fixed point.
    const bool is_conv = b_co_it(
        it, r.bi.tol, lowest_grounds(r, cr), lim, [&](co_iter& t) { co_trial(r, cr, exit_known, t); },
        [&](const co_iter& t) { co_trial_log(r.jc, t); });
    co_table_log(r, cr, it);
    cr.c.ws_calc = it.ws_calc;
    cr.c.ws_trial = it.ws_trial;
    cr.c.n_above = it.n_above;
    cr.n_trials = it.n;
    if (!is_conv || cr.is_cd_bad) bc.is_co_bad = true;
    // Answer.
    bo.is_m3_done = true;
    for (int i = 1; i <= 4; ++i) ws(i, slot_co) = it.ws_calc[i_sec(i)];
    bo.eg(slot_co) = r.s.out(1).hp.eg;
    bo.q_br(slot_co) = q;
    cr.ws_app_co = {it.ws_calc[i_app1], it.ws_calc[i_app2]};
    const bool is_valid = !(it.ws_calc[i_sec(3)] >= br_el_max_lc(r.s.sec(3)) ||
                            it.ws_calc[i_sec(2)] >= br_el_max_lc(r.s.sec(2)) ||
                            cr.eg_us_m3 >= br_el_min_hc(r.s.sec(2)) || bc.is_co_bad);
    if (is_valid && (r.bi.method_sel == slot_co || cr.ws_app[0] < it.ws_calc[i_app1])) {
        bo.method_f = slot_co;
        cr.cd_f = cr.c.cd;
        for (int i = 1; i <= 4; ++i) bo.wsel_f[static_cast<std::size_t>(i - 1)] = ws(i, slot_co);
    }
    if (!is_valid) {
        for (int i = 1; i <= 4; ++i) ws(i, slot_co) = undefined;
        bo.eg(slot_co) = undefined;
    }
    for (int i = 1; i <= 4; ++i) bo.wsel_m[slot_co - 1][static_cast<std::size_t>(i - 1)] = ws(i, slot_co);
}

void b_d_co(br_run& r, ws_sec& ws, co_run& cr) {
    steady_trace(r.jc, 2, "BRIDGE DRIVER CONTRACTED OPENING");
    cr.ci = co_in_from(r.bi.co);
    if (!has_records(cr)) {
        // Without the exit section or the approach records the method cannot run.
        r.bc.is_co_bad = true;
        r.bc.is_co_run = false;
        return;
    }
    // The method's steps run up from the exit section, from each section to the one above
    // it: backwater steps also in a supercritical profile, whose switch is put back after.
    const bool was_sub = r.jc.is_subcritical;
    r.jc.is_subcritical = true;
    b_d_c_ss(r, cr);
    if (!r.bc.is_co_bad) {
        r.bc.method = slot_co;
        b_co(r, ws, cr);
        r.bo.is_m3_done = true;
    }
    r.jc.is_subcritical = was_sub;
}

}  // namespace wep
