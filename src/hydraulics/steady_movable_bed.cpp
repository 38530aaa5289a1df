// Movable-bed roughness of the steady profile. See steady_movable_bed.h.
#include "hydraulics/steady_movable_bed.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/movable_bed_links.h"
#include "hydraulics/steady_step.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace mb = movable_bed_links;

namespace {

int32_t num_node() { return static_cast<int32_t>(mod_data::node_a.size()); }

// A value of a property block, 0 where it is undefined or not a number.
float value_or_0(float v) { return is_defined(v) && !std::isnan(v) ? v : 0.0f; }

// Channel velocity and hydraulic radius (channel area over channel wetted perimeter).
float channel_velocity(const xs_o& o) { return value_or_0(o.hp.vel(3)); }
float channel_radius(const xs_o& o) {
    const float a = value_or_0(o.hp.area(3)), p = value_or_0(o.hp.wp(3));
    return p > 0.0f ? a / p : 0.0f;
}

// The reach holding node ns, 0 when none does.
int32_t reach_of(int32_t ns) {
    const int32_t nr = static_cast<int32_t>(mod_data::reach.size());
    if (ns >= 1 && ns <= num_node()) {
        const int32_t r = mod_data::node_a(ns).reach_pt;
        if (r >= 1 && r <= nr && ns >= mod_data::reach(r).node_first && ns <= mod_data::reach(r).node_last) return r;
    }
    for (int32_t r = 1; r <= static_cast<int32_t>(mod_data::reach.size()); ++r)
        if (ns >= mod_data::reach(r).node_first && ns <= mod_data::reach(r).node_last) return r;
    return 0;
}

// Empties the on-demand property table of the section of node ns, so that its properties are
// computed again with the new n.
void invalidate_table(int32_t ns) {
    if (!mod_cxs::is_xs_tab || ns < 1 || ns > mod_tepo::node2ics.ubound()) return;
    empty_property_table(mod_tepo::node2ics(ns));
}

// The new n of predictor pred for the section of node ns: stored for the node, made the
// section's single n with the predictor's switch on. A predictor that gives no value (0 or
// less, or not a number) leaves the section as it is.
float install_n(int pred, int32_t ns, xs_i& xs, float n) {
    if (!(n > 0.0f) || !is_defined(n)) return xs.num_n >= 1 ? xs.n_val(1) : 0.0f;
    Array1<float>& stored = mb::predicted_n(pred);
    if (ns >= 1 && ns <= stored.ubound()) stored(ns) = n;
    const bool changed = !(xs.num_n == 1 && xs.n_val(1) == n);
    xs.n_val(1) = n;
    xs.num_n = 1;
    xs.is_k = false;
    xs.is_mann_v = false;
    bool* sw[3] = {&xs.is_n_brownlie, &xs.is_n_limerinos, &xs.is_n_van_rijn};
    *sw[pred - 1] = true;
    if (changed) invalidate_table(ns);
    return n;
}

// Roughness update with the section's predictor: Brownlie if its switch is on, else
// Limerinos, else van Rijn.
void update_n(const mb::sed_calls& sed, int32_t ns, step_recs& s, const mb::diameters& d, float sigma,
              const mb::sed_params& p) {
    xs_i& xs = *s.xs;
    if (xs.is_n_brownlie) std_sed_brown(sed, ns, xs, *s.o, sigma, d.d50);
    else if (xs.is_n_limerinos) std_sed_limerinos(sed, p.limerinos, ns, xs, *s.o, d.d84);
    else std_sed_van_rijn(sed, p.van_rijn, ns, xs, *s.o, d.d90, d.d50, p.temperature);
}

}  // namespace

// ---------------------------------------------------------------------------
void std_sed(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc) {
    const int32_t ns = s.nd.ns;
    xs_i& xs = *s.xs;
    // 1. The step's tolerance; sections whose roughness is not iterated.
    const ss_i given = s.ss;
    const float tol = s.ss.w3;
    const bool uses = xs.is_n_brownlie || xs.is_n_limerinos || xs.is_n_van_rijn;
    const auto counted = [&](int pred, bool on) { return on && mb::counter(pred, ns) > 0; };
    const bool is_skip = mb::profile_bed_roughness() >= 1 &&
                         (counted(1, xs.is_n_brownlie) || counted(2, xs.is_n_limerinos) || counted(3, xs.is_n_van_rijn));
    const auto plain_step = [&] {
        std_brek(jc, s, known, calc);
        s.ss = given;
    };
    // 2. A water surface of this profile from an earlier computation is the first trial.
    const int32_t nxs = s.nd.nxs;
    const bool stored = nxs >= 1 && nxs <= static_cast<int32_t>(mod_data::wsprof.size()) &&
                        is_defined(mod_data::wsprof(nxs).wsel) && mod_data::wsprof(nxs).npr_last == jc.npr;
    if (stored) {
        set_first_trial(s.ss, mod_data::wsprof(nxs).wsel);
        hydpar(s.ss.w7, s.nd.q, xs, s.xc, *s.o);
        if (is_skip || !uses) return plain_step();
    } else {
        // 3. Otherwise the first trial of the standard step.
        if (is_skip || !uses) return plain_step();
        s.so.reach_len(3) = s.nd.len_ch;
        if (!is_defined(s.fric_slope) || std::isnan(s.fric_slope)) s.fric_slope = 0.0f;
        ss_c c;
        c.dir = 1;
        zfirst(jc, true, s, known, c);
        set_first_trial(s.ss, c.z);
        hydpar(c.z, s.nd.q, xs, s.xc, *s.o);
    }
    // 4. Characteristic diameters of the bed; without them the section keeps its n.
    const mb::sed_calls& sed = mb::calls(jc);
    mb::diameters d;
    if (!sed.gradation(nxs, d) || !(d.d50 > 0.0f) || !(d.d84 > 0.0f) || !(d.d90 > 0.0f) || !(d.d16 > 0.0f))
        return plain_step();
    const float sigma = (d.d84 / d.d50 + d.d50 / d.d16) / 2.0f;
    const mb::sed_params p = mb::params(nxs);
    // 5. Three steps with a tightening tolerance, each after a roughness update at the last answer.
    for (const float f : {10.0f, 5.0f, 1.0f}) {
        update_n(sed, ns, s, d, sigma, p);
        s.ss.w3 = tol * f;
        std_brek(jc, s, known, calc);
        set_first_trial(s.ss, calc.wsel);
    }
    s.ss = given;
    // 6. The friction slope for the next section's first trial.
    s.fric_slope = s.so.sf;
}

// ---------------------------------------------------------------------------
float std_sed_brown(const mb::sed_calls& sed, int32_t ns, xs_i& xs, const xs_o& o, float sigma, float d50) {
    // Energy slope to the next cross section of the reach; 0 at the reach's last section.
    float slope = 0.0f;
    const int32_t r = reach_of(ns);
    if (r >= 1) {
        const int32_t last = std::min(mod_data::reach(r).node_last, num_node());
        int32_t next = 0;
        for (int32_t j = ns + 1; j <= last && next == 0; ++j)
            if (mod_data::node_a(j).nxs >= 1) next = j;
        const float len = ns >= 1 && ns <= num_node() ? mod_data::node_a(ns).len_ch : 0.0f;
        if (next >= 1 && len > 0.0f) {
            const int32_t nxs = mod_data::node_a(next).nxs;
            if (nxs <= static_cast<int32_t>(mod_data::wsprof.size()) && is_defined(mod_data::wsprof(nxs).egl) &&
                is_defined(o.hp.eg))
                slope = std::max((o.hp.eg - mod_data::wsprof(nxs).egl) / len, 0.0f);
        }
    }
    return install_n(1, ns, xs, sed.brown(slope, channel_velocity(o), channel_radius(o), sigma, d50));
}

float std_sed_limerinos(const mb::sed_calls& sed, float param, int32_t ns, xs_i& xs, const xs_o& o, float d84) {
    return install_n(2, ns, xs, sed.limerinos(d84, channel_velocity(o), channel_radius(o), param));
}

float std_sed_van_rijn(const mb::sed_calls& sed, float param, int32_t ns, xs_i& xs, const xs_o& o, float d90, float d50, float temperature) {
    // Channel depth: channel area over the channel top width.
    const float tw = value_or_0(o.hp.tw(3));
    const float depth = tw > 0.0f ? value_or_0(o.hp.area(3)) / tw : 0.0f;
    return install_n(3, ns, xs,
                     sed.van_rijn(depth, channel_velocity(o), channel_radius(o), param, d90, d50, temperature));
}

void empty_property_table(int32_t ics) {
    if (!mod_cxs::xs_tab_a.allocated() || ics < mod_cxs::xs_tab_a.lbound() || ics > mod_cxs::xs_tab_a.ubound()) return;
    xs_tab& t = mod_cxs::xs_tab_a(ics);
    for (Array1<float>* a : {&t.wsel_a, &t.len_a})
        if (a->allocated()) a->fill(undefined);
    t.clear_rows();
    t.num_row = 0;
    t.num_row_alloc = 0;
}

}  // namespace wep
