// Early versions of the small geometry routines the cross-section accessors call,
// and the hook table that later work points at the full routines. The encroachment
// blocks are the full routine of model_services/encroach_blocks.h.
#include "state/xs_hooks.h"

#include "model_services/encroach_blocks.h"
#include "model_services/flow_dist_stations.h"
#include "model_services/se_clip.h"
#include "model_services/se_points.h"
#include "model_services/xs_elev_summary.h"
#include "core/state_reset.h"

namespace wep::xs_hooks {

namespace {
float seintr_y(const se_line& se, float x) { return se.num >= 1 ? ::wep::seintr(se, x).y : 0.0f; }
float seintr_r_y(const se_line& se, float x) { return se.num >= 1 ? ::wep::seintr_r(se, x).y : 0.0f; }
}  // namespace

void encr_se_basic(const encrbl& e, se_line& se) { ::wep::encr_se(e, se); }

void ice_get_basic(const Array1<wsprof>& wsprof_ice, xs_i& xs) {
    if (xs.nxs < wsprof_ice.lbound() || xs.nxs > wsprof_ice.ubound()) return;
    const wsprof& w = wsprof_ice(xs.nxs);
    if (!w.is_ice_res) return;
    for (int k = 1; k <= 4; ++k) xs.ice.val(k) = w.ice_thick[k - 1];
    for (int k = 5; k <= 8; ++k) xs.ice.val(k) = w.ice_n[k - 5];
    for (int k = 1; k <= 3; ++k)
        if (!xs.ice.is_thick(k)) xs.ice.thick(k) = 0.0f;
}

std::function<void(xs_i&, float, float, elmin&, bool&)> se_elmin;
std::function<void(const Array1<wsprof>&, xs_i&)> ice_get;
std::function<void(const encrbl&, se_line&)> encr_se;
std::function<void(xs_i&, float, float, float, float, bool, bool)> i_xs_ch;
std::function<void(const se_line&, const se_line&, bool, se_line&)> linehigh;
std::function<void(const se_line&, const se_line&, clip&)> lineclip;
std::function<float(const se_line&, float)> seintr;
std::function<float(const se_line&, float)> seintr_r;
std::function<void(float, float, const se_line&, const ineff&, const levee&, const clip&, q_dist&)> q_d_sta;
std::function<void(crit_o&)> u_crit_o;
std::function<bool(int32_t, float&)> interior_stage;
std::function<bool(int32_t, float&)> minor_loss;
std::function<bool(int, int32_t, bool&, float&)> sed_roughness;

void reset() {
    se_elmin = [](xs_i& xs, float l, float r, elmin& out, bool& flag) { flag = ::wep::se_elmin(xs, l, r, out); };
    ice_get = ice_get_basic;
    encr_se = encr_se_basic;
    i_xs_ch = [](xs_i&, float, float, float, float, bool, bool) {};
    linehigh = [](const se_line& a, const se_line& b, bool up, se_line& out) { ::wep::linehigh(a, b, up, out); };
    lineclip = [](const se_line& a, const se_line& b, clip& c) { ::wep::lineclip(a, b, c); };
    seintr = seintr_y;
    seintr_r = seintr_r_y;
    q_d_sta = [](float l, float r, const se_line& se, const ineff& in, const levee& lv, const clip& cl,
                 q_dist& qd) { ::wep::q_d_sta(l, r, se, in, lv, cl, qd); };
    u_crit_o = [](crit_o&) {};
    interior_stage = [](int32_t, float&) { return false; };
    minor_loss = [](int32_t, float&) { return false; };
    sed_roughness = [](int, int32_t, bool&, float&) { return false; };
}

namespace {
const bool hooks_ready = (reset(), true);
}

}  // namespace wep::xs_hooks

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(xs_hooks::se_elmin, xs_hooks::ice_get, xs_hooks::encr_se, xs_hooks::i_xs_ch,
                 xs_hooks::linehigh, xs_hooks::lineclip, xs_hooks::seintr, xs_hooks::seintr_r,
                 xs_hooks::q_d_sta, xs_hooks::u_crit_o, xs_hooks::interior_stage, xs_hooks::minor_loss,
                 xs_hooks::sed_roughness);
}  // namespace wep
