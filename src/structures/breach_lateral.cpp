// The breach of a lateral structure in the unsteady run. See the header.
#include "structures/breach_lateral.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/pump_stations.h"
#include "input/read_un_values.h"
#include "state/gates_breaches.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "structures/breach_adaptors.h"
#include "structures/breach_driver.h"
#include "structures/lateral_weir_breach.h"

namespace wep {

namespace {

bool breach_of(const l_weir_i& rec, int32_t& k) {
    k = rec.breach.breach_pt;
    return rec.is_breach && k >= 1 && k <= mod_un_data::levee_breach_con_a.ubound();
}

lw_breach_window& window_of(int32_t k) {
    auto& w = mod_lw_breach::window_a;
    if (w.size() < static_cast<std::size_t>(k)) w.resize(static_cast<std::size_t>(k));
    return w[static_cast<std::size_t>(k - 1)];
}

// The structure's crest as a profile in the working stationing.
lat_profile crest_profile(const lw_setup_out& su) { return crest_of(su.ocrest_sta, su.ocrest_el); }

void set_working_crest(lw_setup_out& su, const lat_profile& p) {
    su.wcrest_sta.assign(&p.sta_a(1), &p.sta_a(1) + p.num_pt);
    su.wcrest_el.assign(&p.elev_a(1), &p.elev_a(1) + p.num_pt);
}

// The ground of one side at station x (-3.4e38: none).
float side_ground_at(const lw_ground_side& g, float x) {
    if (g.is_store) return g.nst >= 1 && g.nst <= mod_data::store_a.ubound() ? mod_data::store_a(g.nst).el_min : -undefined;
    if (!g.is_reach) return -undefined;
    lw_breach_ground bed;
    for (std::size_t i = 0; i < g.node.size() && i < g.sta.size(); ++i) {
        const int32_t nd = g.node[i];
        const int32_t ics = nd >= 1 && nd <= mod_tepo::node2ics.ubound() ? mod_tepo::node2ics(nd) : 0;
        if (ics < 1 || ics > mod_data::cvar_xs_a.ubound()) continue;
        bed.sta.push_back(g.sta[i]);
        bed.el.push_back(mod_data::cvar_xs_a(ics).z_min);
    }
    return bed.empty() ? -undefined : bed.at(x);
}

}  // namespace

lw_breach_ground lw_breach_side_ground(const lw_ground_side& hw, const lw_ground_side& tw) {
    lw_breach_ground g;
    std::vector<float> at;
    for (const lw_ground_side* side : {&hw, &tw})
        if (side->is_reach) at.insert(at.end(), side->sta.begin(), side->sta.end());
    if (at.empty() && (hw.is_store || tw.is_store)) at.push_back(0.0f);  // a level ground
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (const float x : at) {
        const float z = std::max(side_ground_at(hw, x), side_ground_at(tw, x));
        if (z <= -defined_limit) continue;
        g.sta.push_back(x);
        g.el.push_back(z);
    }
    return g;
}

bool lw_breach_open_shape(const breach_i& br, bool second, lw_breach_shape& s) {
    if (second) {
        if (!br.is_second || br.elev_pipe_top_2 < defined_limit) return false;
        s = {br.width_2, br.elev_2, br.ss_left_2, br.ss_right_2};
        return true;
    }
    if (br.is_piping) return false;
    s = {br.width, br.elev, br.ss_left, br.ss_right};
    return true;
}

void levee_con_l(const step_clock& clock, float time, float dt, const Array1<float>& z, const Array1<float>& dz,
                 const Array1<float>& zsa, const Array1<float>& dzsa, float theta, l_weir_i& rec, int32_t k) {
    if (!rec.is_breach || k < 1 || k > mod_un_data::levee_breach_con_a.ubound()) return;
    if (!(time > 0.0f || mod_un_con::is_initial_restart)) return;
    levee_breach_con& b = mod_un_data::levee_breach_con_a(k);
    rec.breach.coef = b.weir_coef;
    // A 2D side: the water surface of the side's cell at the centre line.
    auto cell_stage = [](int32_t nqd, int32_t cell) {
        double ws = 0.0, el_min = 0.0;
        return pump_q2d_hooks::cell_stage && pump_q2d_hooks::cell_stage(nqd, cell, ws, el_min) ? static_cast<float>(ws)
                                                                                            : -undefined;
    };
    // Headwater: a 2D area, a storage area, or the weighted stage of the reach sections around
    // the centre line.
    float hw = -undefined;
    if (rec.is_hw_2d) {
        hw = cell_stage(rec.nqd_hw, b.ref_ics);
    } else if (rec.is_hw_store()) {
        hw = breach_stage_at(zsa, dzsa, theta, b.ref_ics);
    } else {
        const float up = breach_stage_at(z, dz, theta, b.ref_ics);
        const float dn = b.ref_ics2 >= 1 ? breach_stage_at(z, dz, theta, b.ref_ics2) : up;
        hw = b.hw_weight * up + (1.0f - b.hw_weight) * dn;
    }
    const bool tw_store = k <= read_un_values::breach_is_tw_store_a.ubound() && read_un_values::breach_is_tw_store_a(k);
    float tw = -undefined;
    if (rec.is_tw_2d) tw = cell_stage(rec.nqd_tw, b.ref_ics_tw);  // a 2D area is a storage record too
    else if (tw_store) tw = breach_stage_at(zsa, dzsa, theta, b.ref_ics_tw);
    else if (b.is_tw_xs) tw = breach_stage_at(z, dz, theta, b.ref_ics_tw);
    // The erosion model takes the structure's own stages and breach flow.
    const breach_water water{hw, tw, b.q_breach < defined_limit ? b.q_breach : 0.0f};
    levee_con(clock, time, dt, std::max(hw, tw), b, b.node, k, &water);
    copy_opening(b, rec.breach, k, true);
}

void lw_un_breach(const step_clock& clock, float time, float dt, float theta, l_weir_i& rec, lw_un_rec& s) {
    int32_t k = 0;
    if (!breach_of(rec, k)) return;
    levee_breach_con& b = mod_un_data::levee_breach_con_a(k);
    // What the last evaluation passed through the opening: through the pipe while the breach
    // is one, else over the opening in the crest. A simple start that waits for flow reads the
    // flow over the window it marks on the crest (below).
    // The stage form takes them from the area's boundary flows after each 2D step.
    const lw_weir_out& wo = s.o.weir;
    if (!s.in.is_lat_stage && (rec.breach.is_active || breach_opens_crest(b))) {
        const bool pipe = s.o.is_pipe_on && s.o.q_pipe < defined_limit;
        const float q = pipe ? s.o.q_pipe : wo.q_brch, a = pipe ? s.o.a_brch : wo.a_brch;
        b.q_breach = q;
        b.area_breach = a;
        b.vel_now = a > 0.0f ? q / a : 0.0f;
    }
    levee_con_l(clock, time, dt, mod_ccomp::z, mod_ccomp::dz, mod_storage::zsa, mod_storage::dzsa, theta, rec, k);

    lw_breach_window& win = window_of(k);
    win = lw_breach_window{};
    lw_breach_shape first, second;
    const bool has_first = rec.breach.is_active && lw_breach_open_shape(rec.breach, false, first);
    const bool has_second = rec.breach.is_active && lw_breach_open_shape(rec.breach, true, second);
    const std::size_t n0 = s.su.ocrest_sta.size();
    if (n0 < 2) return;
    if (!rec.breach.is_active && breach_opens_crest(b)) {
        // A simple start before it has begun: the window of its starting width at the centre
        // line, with crest points at its edges (inside the crest) so that the weir walk
        // reports the flow over it; the crest keeps its elevations.
        lat_profile crest = crest_profile(s.su);
        const float sta_cl = b.sta_cl - s.su.adj, half = 0.5f * b.cut_width_init;
        win = {true, sta_cl - half, sta_cl + half};
        for (const float x : {win.sta_l, win.sta_r})
            if (x > s.su.ocrest_sta.front() && x < s.su.ocrest_sta.back()) lw_crest_add_sta(crest, x);
        set_working_crest(s.su, crest);
    } else if (!has_first && !has_second) {
        // The structure's own crest.
        s.su.wcrest_sta = s.su.ocrest_sta;
        s.su.wcrest_el = s.su.ocrest_el;
    } else {
        const lat_profile base = crest_profile(s.su);
        lat_profile working;
        // The secondary opening alone grows in a repaired section whose primary bottom is the fill.
        const lw_breach_shape& one = has_first ? first : second;
        const lw_breach_shape* two = has_first && has_second ? &second : nullptr;
        const std::vector<float> none;
        const bool tw_sections = s.tw == lw_un_side::reach || s.tw == lw_un_side::area_2d;
        const float sta_cl = rec.breach.sta_cl - s.su.adj;
        const lw_ground_side hw_side{s.hw == lw_un_side::reach, s.hw == lw_un_side::storage_area, s.su.hw.node,
                                     s.su.hw.sta, s.in.hw.nst};
        const lw_ground_side tw_side{s.tw == lw_un_side::reach, s.tw == lw_un_side::storage_area, s.su.tw.node,
                                     s.su.tw.sta, s.in.tw.nst};
        const lw_breach_cut cut =
            lw_breach_crest(base, sta_cl, one, two, s.su.hw.sta, tw_sections ? std::span<const float>(s.su.tw.sta)
                                                                              : std::span<const float>(none),
                            working, lw_breach_side_ground(hw_side, tw_side));
        set_working_crest(s.su, working);
        if (cut.is_span) win = {true, cut.sta1, cut.sta2};
    }
    s.su.n_wcrest = s.su.n_wcrest_alloc = static_cast<int32_t>(s.su.wcrest_sta.size());
    s.st.crest.assign(static_cast<std::size_t>(std::max(s.su.n_wcrest - 1, 0)), lw_line{});
}

const lw_breach_window* lw_breach_window_of(const l_weir_i& rec) {
    int32_t k = 0;
    if (!breach_of(rec, k) || static_cast<std::size_t>(k) > mod_lw_breach::window_a.size()) return nullptr;
    return &mod_lw_breach::window_a[static_cast<std::size_t>(k - 1)];
}

void lw_breach_weir_data(const l_weir_i& rec, lw_weir_data& d) {
    const lw_breach_window* win = lw_breach_window_of(rec);
    if (!win || !win->is_on) return;
    const lw_breach_window& w = *win;
    d.brch_sta_l = w.sta_l;
    d.brch_sta_r = w.sta_r;
    // The breach's coefficient applies once the opening is cut.
    const float c = rec.breach.coef;
    d.is_brch_coef = rec.breach.is_active && c > 0.0f && c < defined_limit;
    if (d.is_brch_coef) d.brch_coef = weir_c_sta{c, w.sta_l, w.sta_r, true};
}

}  // namespace wep
