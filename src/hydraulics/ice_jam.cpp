// Ice jams of a steady profile (see ice_jam.h).
//
// A jam is a run of consecutive cross sections whose ice record has the jam switch.
// Its thickness follows from the force balance of the jammed ice, integrated
// downstream from the jam's head with the trapezoidal rule; the profile is then
// recomputed with the new thickness and ice n, until the thickness and water surface
// of every chain settle or the pass limit is reached.
#include "hydraulics/ice_jam.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "hydraulics/energy_losses.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/ice_cover.h"
#include "hydraulics/steady_output.h"
#include "model_services/xs_elev_summary.h"
#include "state/node.h"
#include "state/xs_record.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

namespace {

namespace ij = mod_ice_jam;

constexpr float pi_s = 3.1415925f;            // single-precision pi of the force balance
constexpr float deg_rad = 2.0f * pi_s / 360.0f;
constexpr float unit_weight = 62.4f;          // unit weight of water; cancels out of the thickness
constexpr int jam_eval_max = 25;              // evaluations after which the thickness iteration stops

// Ice-record words of the jam parameters and switches.
float ice_phi(const ice_i& ic) { return ic.jam_word(10); }
float ice_por(const ice_i& ic) { return ic.jam_word(11); }
float ice_k1(const ice_i& ic) { return ic.jam_word(12); }
float ice_v_max(const ice_i& ic) { return ic.jam_word(13); }
bool is_ice_n_fixed(const ice_i& ic) { return ic.jam_word(17) != 0.0f; }
bool is_ice_jam(const ice_i& ic) { return ic.jam_word(18) != 0.0f; }
bool is_ice_jam_ob(const ice_i& ic) { return ic.jam_word(19) != 0.0f; }

int32_t num_node() { return static_cast<int32_t>(mod_data::node_a.size()); }
int32_t num_reach() { return static_cast<int32_t>(mod_data::reach.size()); }

// Cross-section number of node ns when it is a plain cross section (0 otherwise).
int32_t xs_of(int32_t ns) {
    if (ns < 1 || ns > num_node()) return 0;
    const node& nd = mod_data::node_a(ns);
    if (nd.node_type != node_kind::cross_section || nd.w04 != 0) return 0;
    if (nd.nxs < 1 || nd.nxs > static_cast<int32_t>(mod_data::ice_i_a.size())) return 0;
    return nd.nxs;
}

bool is_jam_node(int32_t ns) {
    const int32_t x = xs_of(ns);
    return x > 0 && is_ice_jam(mod_data::ice_i_a(x));
}

wsprof* prof_of(int32_t nxs) {
    if (nxs < 1 || nxs > static_cast<int32_t>(mod_data::wsprof.size())) return nullptr;
    return &mod_data::wsprof(nxs);
}

void clear_flags(wsprof& w) {
    w.is_ice_max_reps = w.is_ice_unsettled = w.is_ice_vel_limit = w.is_ice_min_thick = w.is_ice_trials = false;
}

// Copies the ice thickness and n of the ice record (words 1-4 and 5-8) into the profile record.
void put_ice(const ice_i& ic, wsprof& p) {
    for (int k = 1; k <= 4; ++k) {
        p.ice_thick[k - 1] = ic.val(k);
        p.ice_n[k - 1] = ic.val(k + 4);
    }
}

// Subsection of the force balance.
int force_sub(const ice_i& ic) { return is_ice_jam_ob(ic) ? 1 : 3; }

// Sets the main-channel thickness (and the others for a jam over the whole section).
void set_t(ice_i& ic, float t) {
    ic.val(3) = t;
    if (is_ice_jam_ob(ic)) ic.val(1) = ic.val(2) = ic.val(4) = t;
}

// Nodes of the chain headed by segment head, upstream to downstream (cross sections only).
std::vector<int32_t> chain_nodes(const Array1<ice_seg>& seg, int32_t num_rows, int32_t head) {
    std::vector<int32_t> out;
    int32_t s = head;
    for (int guard = 0; s >= 1 && s <= num_rows && guard < num_rows; ++guard) {
        for (int32_t ns = seg(s).ns_first; ns <= seg(s).ns_last; ++ns)
            if (xs_of(ns) > 0) out.push_back(ns);
        s = seg(s).seg_next;
    }
    return out;
}

// Loads node ns and lays this pass's computed ice over it.
bool load(int32_t ns, step_recs& s) {
    bool is_us = false;
    int32_t next = 0;
    if (!ice_get_next_xs(ns, is_us, s, next)) return false;
    // the work arrays hold one entry per cross section of the run
    if (s.xs->nxs < 1 || s.xs->nxs > static_cast<int32_t>(ij::max_icethk.size())) return false;
    ice_get(mod_data::wsprof, *s.xs);
    return true;
}

void props(float ws, step_recs& s) {
    u_xs_c(s.xc);
    hydpar(ws, s.nd.q, *s.xs, s.xc, *s.o);
}

float slope_over(float ws_up, float ws_here, float len) {
    if (!(len > 0.01f && len <= 1.0e38f)) return 0.0f;
    if (!is_defined(ws_up) || !is_defined(ws_here)) return 0.0f;
    return (ws_up - ws_here) / len;
}

float top_width(const step_recs& s, int k) {
    region4 tw;
    ice_tw(*s.xs, *s.o, tw);
    return tw(k);
}

// Force-balance inputs of the loaded section at its last property computation.
ice_force force_of(const job_c& jc, const step_recs& s, float sw, bool is_wall) {
    const ice_i& ic = s.xs->ice;
    const int k = force_sub(ic);
    ice_force f;
    f.a = s.o->hp.area(k);
    f.p = s.o->hp.wp(k);
    f.q = s.o->hp.q(k);
    f.b = top_width(s, k);
    f.n_c = s.o->hp.n(k);
    f.n_i = ice_n(ic, 3);
    f.sg = ic.sg;
    f.phi = ice_phi(ic);
    f.por = ice_por(ic);
    f.k1 = ice_k1(ic);
    f.sw = sw;
    f.t = ice_thick(ic, 3);
    f.is_wall = is_wall;
    float sf = undefined;
    steady_writers_of(jc).o_ice(jc, s.nd, sf);
    f.sf = sf;
    return f;
}

// The largest-thickness rule.
void apply_max(ice_i& ic, int32_t x) {
    const float mx = ij::max_icethk(x);
    if (ice_thick(ic, 3) > mx) {
        float t = mx - 1.0f;
        if (t < 1.0f) t = 0.5f * mx;
        set_t(ic, t);
    }
}

// The velocity rule: thins the jam so that the channel velocity meets the limit (no
// thinning when the channel top width is not between 0.1 ft and 1e38). Returns whether
// the velocity was above the limit.
bool apply_vmax(step_recs& d, int32_t x, float q) {
    ice_i& ic = d.xs->ice;
    const float vmax = ice_v_max(ic);
    const float v = d.o->hp.vel(3);
    if (!(v > vmax)) return false;
    float t = ice_thick(ic, 3);
    if (vmax <= 0.0f) {
        t = 0.0f;  // no velocity passes: the least thickness
    } else {
        const float b = top_width(d, 3);
        if (b > 0.1f && b < 1.0e38f) t -= (q / vmax - d.o->hp.area(3)) / b;
    }
    if (!(t > 0.0f)) t = ij::parent_icethk(3, x);
    set_t(ic, t);
    return true;
}

void trace(const job_c& jc, const std::string& line) { steady_trace(jc, 3, line); }
// trace writes its lines (the per-section lines are built only then).
bool tracing(const job_c& jc) { return jc.log_level > 3; }

std::string f12(float v) { return fmt::F(v, 12, 5) + " "; }
std::string f10(float v) { return fmt::F(v, 10, 5) + " "; }

// Walk state and constants shared by the four steps of one chain.
struct jam_walk {
    std::vector<int32_t> nodes;  // cross sections of the chain, upstream to downstream
    float tol = 0.0f;            // computation tolerance of the standard step
    int32_t max_reps = 0;        // pass limit
};

step_recs recs_u_r;  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(recs_u_r);

step_recs& recs_u() {
    return recs_u_r;
}
step_recs recs_d_r;  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(recs_d_r);

step_recs& recs_d() {
    return recs_d_r;
}

// Limits of every section of the chain.
void ice_j1(const jam_walk& w, bool is_first) {
    step_recs& s = recs_u();
    for (int32_t ns : w.nodes) {
        if (!load(ns, s)) continue;
        const int32_t x = s.xs->nxs;
        const ice_i& ic = s.xs->ice;
        if (is_first)
            for (int k = 1; k <= 4; ++k) ij::parent_icethk(k, x) = ice_thick(ic, k);
        const wsprof* w_x = prof_of(x);
        const float ws = w_x ? w_x->wsel : undefined;
        ij::max_icethk(x) = ws - (s.xs->elmin.w(elpos::min_q_tlmrv + 2) - ice_thick(ic, 3));
    }
}

// Thickness of D by iteration from the upstream section U (thickness t_u, gradient f_u).
// Returns the number of evaluations used; sf_d is D's stored friction slope as the last
// evaluation read it.
int ice_j2b(const job_c& jc, const jam_walk& w, int32_t ns_d, step_recs& u, float ws_u, float t_u, float f_u,
            const region4& len_u, float& sf_d) {
    step_recs& d = recs_d();
    if (!load(ns_d, d)) return 0;
    const int32_t x = d.xs->nxs;
    ice_i& ic = d.xs->ice;
    wsprof* pd = prof_of(x);
    if (pd) clear_flags(*pd);
    const float ws_d = pd ? pd->wsel : undefined;
    ij::wsel_now(x) = ws_d;
    if (!is_defined(ws_d)) return 0;  // no profile at the section: the march ends here
    const int k = force_sub(ic);
    int c = 1;
    for (;; ++c) {
        apply_max(ic, x);
        elmn_sav(*d.xs);
        props(ws_d, d);
        region4 len = len_u;
        lengwq(u.o->hp.q, d.o->hp.q, len);
        const float sw = slope_over(ws_u, ws_d, len(k));
        const ice_force fd = force_of(jc, d, sw, false);
        sf_d = fd.sf;
        const float f_d = ice_gradient(fd);
        if (c == 1)
            for (int j = 1; j <= 4; ++j) ij::icethk_org(j, x) = ice_thick(ic, j);
        const float lk = (len(k) > 0.0f && len(k) <= 1.0e38f) ? len(k) : 0.0f;
        const float t_new = t_u + lk * (f_u + f_d) / 2.0f;
        const float err = t_new - ice_thick(ic, 3);
        if (!std::isfinite(err)) break;  // no force balance at this section: keep the thickness
        if (std::fabs(err) < 10.0f * w.tol || c > jam_eval_max) break;
        float t = ice_thick(ic, 3) + 0.3333f * err;
        if (t < 0.0f) t = ij::parent_icethk(3, x);
        set_t(ic, t);
    }
    if (c > jam_eval_max)
        if (wsprof* p = prof_of(x)) p->is_ice_trials = true;
    return c;
}

// Finishes D after its thickness iteration: velocity limit, relaxation, least
// thickness, ice n, profile record.
void ice_j2_finish(const job_c& jc, step_recs& u, int evals, float sf_trace) {
    step_recs& d = recs_d();
    const int32_t x = d.xs->nxs;
    ice_i& ic = d.xs->ice;
    wsprof* pd = prof_of(x);
    const float ws_d = ij::wsel_now(x);
    const float q = d.nd.q;
    ij::max_velocity_section(x) = false;
    apply_max(ic, x);
    props(ws_d, d);
    apply_vmax(d, x, q);
    const float t_raw = ice_thick(ic, 3);
    set_t(ic, ij::icethk_org(3, x) + 0.25f * (t_raw - ij::icethk_org(3, x)));
    ij::icethk_org(3, x) = t_raw;
    props(ws_d, d);
    if (apply_vmax(d, x, q)) {
        if (pd) pd->is_ice_vel_limit = true;
        ij::max_velocity_section(x) = true;
    }
    if (ij::parent_icethk(3, x) > ice_thick(ic, 3)) {
        set_t(ic, ij::parent_icethk(3, x));
        if (pd) pd->is_ice_min_thick = true;
    }
    float n_i = ice_n(ic, 3);
    if (!is_ice_n_fixed(ic)) {
        props(ws_d, d);
        const int k = force_sub(ic);
        const float h = d.o->hp.area(k) / top_width(d, k);
        const float n = ice_jam_n(h, ice_thick(ic, 3));
        if (std::isfinite(n) && n > 0.0f) n_i = n;
    }
    ic.val(7) = n_i;
    if (is_ice_jam_ob(ic)) {
        ic.val(5) = ic.val(6) = ic.val(8) = n_i;
        ic.val(1) = ic.val(2) = ic.val(4) = ice_thick(ic, 3);
    }
    if (pd) {
        put_ice(ic, *pd);
        pd->is_ice_res = true;
    }
    if (tracing(jc))
        trace(jc, fmt::I(u.xs->nxs, 5) + fmt::I(evals, 5) + fmt::I(d.nd.ns, 5) + fmt::I(u.nd.node_type, 5) +
                      f12(sf_trace) + f12(ice_thick(ic, 3)) + f12(n_i));
}

// The downstream march over the chain.
void ice_j2(const job_c& jc, const jam_walk& w) {
    if (w.nodes.size() < 2) return;
    step_recs& u = recs_u();
    // Start: the node before the head (a slope of 0 when there is none to use).
    float ws_uu = undefined;
    region4 len;
    len.fill(0.0f);
    region4 q_uu;
    q_uu.fill(0.0f);
    const int32_t n_before = w.nodes.front() - 1;
    if (xs_of(n_before) > 0 && load(n_before, u)) {
        const wsprof* p = prof_of(u.xs->nxs);
        ws_uu = p ? p->wsel : undefined;
        if (is_defined(ws_uu)) {
            props(ws_uu, u);
            q_uu = u.o->hp.q;
            len(2) = u.nd.len_lob;
            len(3) = u.nd.len_ch;
            len(4) = u.nd.len_rob;
        } else {
            ws_uu = undefined;
        }
    }
    for (std::size_t i = 0; i + 1 < w.nodes.size(); ++i) {
        if (!load(w.nodes[i], u)) return;
        const int32_t xu = u.xs->nxs;
        wsprof* pu = prof_of(xu);
        if (i == 0 && pu) clear_flags(*pu);
        const float ws_u = pu ? pu->wsel : undefined;
        ij::wsel_now(xu) = ws_u;
        if (!is_defined(ws_u)) return;  // no profile at the section: the march ends here
        props(ws_u, u);
        const int ku = force_sub(u.xs->ice);
        region4 l_in = len;
        lengwq(q_uu, u.o->hp.q, l_in);
        const float sw_u = slope_over(ws_uu, ws_u, l_in(ku));
        len(2) = u.nd.len_lob;
        len(3) = u.nd.len_ch;
        len(4) = u.nd.len_rob;
        const ice_force fu = force_of(jc, u, sw_u, true);
        const float f_u = ice_gradient(fu);
        const float t_u = ice_thick(u.xs->ice, 3);
        float sf_d = undefined;
        const int evals = ice_j2b(jc, w, w.nodes[i + 1], u, ws_u, t_u, f_u, len, sf_d);
        if (evals == 0) return;
        ice_j2_finish(jc, u, evals, sf_d);
        ws_uu = ws_u;
        q_uu = u.o->hp.q;
    }
}

// Convergence check of the chain headed by head.
void ice_j3(const job_c& jc, const jam_walk& w, bool& is_finished) {
    is_finished = true;
    step_recs& s = recs_u();
    float sum = 0.0f;
    for (int32_t ns : w.nodes) {
        if (!load(ns, s)) continue;
        const int32_t x = s.xs->nxs;
        wsprof* p = prof_of(x);
        elmn_sav(*s.xs);
        if (!is_defined(ij::wsel_now(x))) continue;
        props(ij::wsel_now(x), s);
        const float v = s.o->hp.vel(3);
        const float t = ice_thick(s.xs->ice, 3);
        const float dws = ij::wsel_last(x) - ij::wsel_now(x);
        float dt = 0.0f;
        if (!(ij::parent_icethk(3, x) > ij::icethk_org(3, x)) && !ij::max_velocity_section(x))
            dt = ij::icethk_org(3, x) - t;
        if (p) {
            p->ice_dws = std::fabs(dws);
            p->ice_dthick = std::fabs(dt);
        }
        sum += std::fabs(dt);
        const float depth = ij::wsel_now(x) - s.xs->ice.sg * t - (s.xs->elmin.w(elpos::el_min_q_ice_1) - ij::max_icethk(x));
        if (tracing(jc))
            trace(jc, std::string(ij::max_velocity_section(x) ? "MAX" : "---") + " " + fmt::I(ij::ice_reps, 3) + " " +
                          fmt::I(s.nd.ns, 3) + " " + f10(ij::max_icethk(x)) + f10(t) + f10(depth) +
                          f10(ij::wsel_now(x)) + f10(ij::wsel_last(x)) + f10(ice_n(s.xs->ice, 3)) + f10(v) + f10(dws) +
                          f10(dt) + fmt::L(is_ice_n_fixed(s.xs->ice), 1));
        if (!(std::fabs(dws) <= 6.0f * w.tol) || !(std::fabs(dt) <= 10.0f * w.tol)) {
            is_finished = false;
            if (p) p->is_ice_unsettled = true;
        }
    }
    trace(jc, " ICE DIFF: " + fmt::F(sum, 12, 5));
}

// Pass limit of the chain.
void ice_j4(const jam_walk& w, bool& is_finished) {
    if (ij::ice_reps > w.max_reps) {
        is_finished = true;
        for (int32_t ns : w.nodes)
            if (wsprof* p = prof_of(xs_of(ns)))
                if (!p->is_ice_unsettled) p->is_ice_max_reps = true;
    }
    for (long x = ij::wsel_now.lbound(); x <= ij::wsel_now.ubound(); ++x) ij::wsel_last(x) = ij::wsel_now(x);
}

// Sizes the work arrays to n cross sections, keeping what they hold.
void size_work(int32_t n) {
    n = std::max(n, 1);
    if (static_cast<int32_t>(ij::max_icethk.size()) >= n) return;
    ij::parent_icethk.grow(4, n);
    ij::icethk_org.grow(4, n);
    ij::max_icethk.grow(n);
    ij::wsel_now.grow(n);
    ij::wsel_last.grow(n);
    ij::max_velocity_section.grow(n);
}

std::string section_name(int32_t ns) {
    const node& nd = mod_data::node_a(ns);
    return rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text);
}

}  // namespace

// ---------------------------------------------------------------------------
float ice_gradient(const ice_force& f) {
    const float g = mod_data::gravity;
    const float k0 = std::tan(f.phi * deg_rad);
    const float tx = std::tan((f.phi / 2.0f + 45.0f) * deg_rad);
    const float kx = tx * tx;
    const float rho = unit_weight * f.sg;
    const float gamma_e = 0.5f * rho * g * (1.0f - f.sg) * (1.0f - f.por);
    const float r = f.a / f.p;
    const float ratio = f.n_i / f.n_c;
    const float ri = std::sqrt(ratio) * ratio * r;
    float sf = f.sf;
    if (sf > 3.0e38f) {
        // Manning's friction slope of the subsection (exponent 0.67 as the balance takes it)
        const float v = f.q * f.n_c / (mod_data::mann_coef * f.a * std::pow(r, 0.67f));
        sf = v * v;
    }
    const float tau_i = unit_weight * g * ri * sf;
    float wall = 0.0f;
    if (f.is_wall || (f.b > 0.1f && f.b < 1.0e38f)) wall = k0 * f.k1 * f.t / f.b;
    return (rho * g * f.sw + tau_i / f.t) / (2.0f * kx * gamma_e) - wall;
}

float ice_jam_n(float h, float t) {
    if (t > 1.5f) return 0.069f * std::pow(h, -0.23f) * std::pow(t, 0.40f);
    return 0.0593f * std::pow(h, -0.23f) * std::pow(t, 0.77f);
}

bool ice_jam_on() {
    for (int32_t ns = 1; ns <= num_node(); ++ns)
        if (is_jam_node(ns)) return true;
    return false;
}

// A jam section needs parameters with which the force balance exists: a specific
// gravity between 0 and 1 (buoyancy), a porosity from 0 to below 1, a friction angle
// from 0 to below 90 degrees, a positive main-channel thickness (the least thickness
// and the divisor of the bed shear term) and finite K1 and velocity limit.
void ice_jam_check_input() {
    for (int32_t ns = 1; ns <= num_node(); ++ns) {
        if (!is_jam_node(ns)) continue;
        const ice_i& ic = mod_data::ice_i_a(xs_of(ns));
        const char* what = nullptr;
        float v = 0.0f;
        if (!(ic.sg > 0.0f && ic.sg < 1.0f)) what = "specific gravity", v = ic.sg;
        else if (!(ice_por(ic) >= 0.0f && ice_por(ic) < 1.0f)) what = "porosity", v = ice_por(ic);
        else if (!(ice_phi(ic) >= 0.0f && ice_phi(ic) < 90.0f)) what = "friction angle", v = ice_phi(ic);
        else if (!(ice_thick(ic, 3) > 0.0f && ice_thick(ic, 3) <= 3.0e38f)) what = "main channel ice thickness", v = ice_thick(ic, 3);
        else if (!std::isfinite(ice_k1(ic))) what = "K1 coefficient", v = ice_k1(ic);
        else if (!std::isfinite(ice_v_max(ic))) what = "maximum velocity", v = ice_v_max(ic);
        if (what == nullptr) continue;
        mod_writ::error_stop({"Ice jam data that cannot be computed at river station " + section_name(ns),
                              std::string("The ") + what + " of the jammed ice is " + fmt::G(v, 12, 5),
                              "The specific gravity must lie between 0 and 1, the porosity from 0 to below 1,",
                              "the friction angle from 0 to below 90 degrees and the channel ice thickness above 0."});
    }
}

int32_t ice_num() {
    int32_t count = 0;
    for (int32_t r = 1; r <= num_reach(); ++r) {
        bool prev = false;
        for (int32_t ns = mod_data::reach(r).node_first; ns <= mod_data::reach(r).node_last; ++ns) {
            const bool jam = is_jam_node(ns);
            if (jam) {
                if (wsprof* p = prof_of(xs_of(ns))) put_ice(mod_data::ice_i_a(xs_of(ns)), *p);
                if (!prev) ++count;
            }
            prev = jam;
        }
    }
    return count;
}

void ice_aray(Array1<ice_seg>& seg, int32_t& num_rows) {
    num_rows = 0;
    std::vector<int32_t> end_reach(seg.size() + 1, 0);  // reach whose last node ends row s
    const int32_t cap = static_cast<int32_t>(seg.size());
    for (int32_t r = 1; r <= num_reach(); ++r) {
        bool prev = false;
        const int32_t last = mod_data::reach(r).node_last;
        for (int32_t ns = mod_data::reach(r).node_first; ns <= last; ++ns) {
            const bool jam = is_jam_node(ns);
            if (jam && ns == last) {
                if (prev && num_rows >= 1) {
                    seg(num_rows).ns_last = ns;
                    end_reach[static_cast<std::size_t>(num_rows)] = r;
                }
                prev = false;
                continue;
            }
            if (jam) {
                if (!prev && num_rows < cap) {
                    ++num_rows;
                    seg(num_rows) = ice_seg{ns, ns, 0, 0};
                }
            } else if (prev && num_rows >= 1) {
                seg(num_rows).ns_last = ns - 1;
            }
            prev = jam;
        }
    }
    for (int32_t s = 1; s <= num_rows; ++s) seg(s).seg_prev = 0;
    for (int32_t s = 1; s <= num_rows; ++s) {
        const int32_t r = end_reach[static_cast<std::size_t>(s)];
        seg(s).seg_next = 0;
        if (r < 1) continue;
        const reach& rc = mod_data::reach(r);
        if (rc.is_ext_ds || rc.is_store_ds) continue;
        const int32_t j = rc.jct_ds;
        if (j < 1 || j > static_cast<int32_t>(mod_data::junction.size())) continue;
        const junction& jn = mod_data::junction(j);
        if (jn.reach_main_us != r || jn.reach_main_ds < 1 || jn.reach_main_ds > num_reach()) continue;
        const int32_t first = mod_data::reach(jn.reach_main_ds).node_first;
        for (int32_t t = 1; t <= num_rows; ++t) {
            if (seg(t).ns_first == first && t != s) {
                seg(s).seg_next = t;
                seg(t).seg_prev = s;
                break;
            }
        }
    }
}

bool ice_get_next_xs(int32_t& ns, bool& is_us, step_recs& s, int32_t& ns_next) {
    ns_next = ns + 1;
    while (ns >= 1 && ns <= num_node()) {
        const node& nd = mod_data::node_a(ns);
        if (nd.node_type == node_kind::cross_section && nd.w04 == 0) {
            md_x_any(ns, is_us, s.nd, s.ss, s.ci, s.co, *s.xs);
            return true;
        }
        ++ns;
        ns_next = ns + 1;
    }
    return false;
}

void ice_jam(const Array1<ice_seg>& seg, int32_t num_rows, int32_t head, job_c& jc, bool& is_finished) {
    jam_walk w;
    w.nodes = chain_nodes(seg, num_rows, head);
    w.tol = mod_data::sstep_i_sav.w3;
    w.max_reps = static_cast<int32_t>(2.5f * static_cast<float>(mod_data::sstep_i_sav.num_trials));
    const bool is_first = ij::ice_reps == 1;
    ice_j1(w, is_first);
    ice_j2(jc, w);
    if (!is_first) ice_j3(jc, w, is_finished);
    ice_j4(w, is_finished);
}

void ice(const Array1<ice_seg>& seg, int32_t num_rows, job_c& jc, bool is_first, Array1<bool>& is_finished,
         bool& ice_finished) {
    size_work(std::max<int32_t>(jc.num_xs, static_cast<int32_t>(mod_data::wsprof.size())));
    if (is_first) {
        ij::ice_reps = 0;
        for (long s = is_finished.lbound(); s <= is_finished.ubound(); ++s) is_finished(s) = false;
    }
    ++ij::ice_reps;
    ice_finished = true;
    mod_writ::mwr_descr(" Ice jam calculations, iteration " + fmt::I(ij::ice_reps, 4) + std::string(6, ' '));
    for (int32_t s = 1; s <= num_rows && s <= static_cast<int32_t>(is_finished.size()); ++s) {
        if (!is_finished(s) && seg(s).seg_prev == 0) {
            bool fin = false;
            ice_jam(seg, num_rows, s, jc, fin);
            is_finished(s) = fin;
            if (!fin) ice_finished = false;
        }
        md_wsprf(mod_data::wsprof);
    }
}

// ---------------------------------------------------------------------------
void ice_network_setup(const job_c& /*jc*/) {
    if (ij::nsec_ice_a.allocated() && mod_misc::num_ice_allocated == 0) ij::reset();
    if (!ice_jam_on() || ij::nsec_ice_a.allocated()) {
        if (!ij::nsec_ice_a.allocated()) {
            ij::nsec_ice_a.allocate(1);
            ij::is_ice_finished_a.allocate(1);
            ij::num_ice = 0;
            ij::num_rows = 0;
            mod_misc::num_ice_allocated = 1;
        }
        return;
    }
    ice_jam_check_input();
    ij::num_ice = ice_num();
    ij::nsec_ice_a.allocate(std::max(ij::num_ice, 1));
    ij::is_ice_finished_a.allocate(std::max(ij::num_ice, 1));
    mod_misc::num_ice_allocated = ij::num_ice;
    ice_aray(ij::nsec_ice_a, ij::num_rows);
}

void ice_network_reset() {
    ij::is_first_call = true;
    ij::ice_finished = false;
    for (long s = ij::is_ice_finished_a.lbound(); s <= ij::is_ice_finished_a.ubound(); ++s)
        ij::is_ice_finished_a(s) = false;
}

bool ice_network_active() { return ij::num_rows > 0 && !ij::ice_finished; }

void ice_network_pass(job_c& jc) {
    const bool first = ij::is_first_call;
    ij::is_first_call = false;
    ice(ij::nsec_ice_a, ij::num_rows, jc, first, ij::is_ice_finished_a, ij::ice_finished);
}

}  // namespace wep
