// Simple inline structure.
#include "structures/inline_simple.h"

#include <algorithm>
#include <cmath>

#include "services/table_search.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"

namespace wep {

namespace {
// Converts the volume between the two stages in the receiving storage area into a flow magnitude,
// using the coefficient of the flow's direction. A headwater below the minimum elevation or a
// missing area gives zero flow and zero slopes.
constexpr float ft3_per_acre_ft = 43560.0f;
}

simple_flow wi_simple_q(const job_c& jc, bool is_flow_pos, float hw, float tw, const i_weir_i& iw, const weir_i& w,
                        float dt_sec) {
    simple_flow r;
    const float c = is_flow_pos ? w.simple_c_pos : w.simple_c_neg;
    const int ns = is_flow_pos ? iw.nsa_ds : iw.nsa_us;
    if (hw < w.simple_el_min) return r;
    if (ns < 1 || ns > mod_data::store_a.ubound()) return r;
    const store& st = mod_data::store_a(ns);
    tw = std::max(tw, w.simple_el_min);
    float rate = c / 3600.0f;
    if (jc.is_unsteady && !jc.is_icond && dt_sec > 0.0f) {
        float f = c * dt_sec / 3600.0f;
        // Keeps the fraction moved in one step below the whole volume: c = 0.5 over 7200 s gives f
        // = 1, cut to 0.999.
        if (std::fabs(f) >= 1.0f) f = std::copysign(0.999f, f);
        rate = f / dt_sec;
    }
    float v = 0.0f, s_h = 0.0f, s_t = 0.0f;
    if (st.is_curve && st.num_pt >= 1) {
        const int n = std::min(st.num_pt, 100);
        // A headwater at or below the curve's first point leaves volume and slopes at zero.
        if (hw > st.el_a(1)) {
            tw = std::max(tw, st.el_a(1));
            const float vh = n >= 2 ? xint(hw, &st.el_a(1), &st.vol_a(1), n, s_h) : st.vol_a(1);
            const float vt = n >= 2 ? xint(tw, &st.el_a(1), &st.vol_a(1), n, s_t) : st.vol_a(1);
            v = ft3_per_acre_ft * (vh - vt);
        }
    } else {
        v = ft3_per_acre_ft * (hw - tw) * st.area;
        s_h = s_t = st.area;
    }
    r.q = rate * v;
    const float d_h = ft3_per_acre_ft * rate * s_h;
    // A tailwater raised to the minimum elevation no longer affects the flow, hence no slope.
    const float d_t = tw > w.simple_el_min ? -ft3_per_acre_ft * rate * s_t : 0.0f;
    // In reverse flow hw is the downstream stage, so the slopes trade places.
    r.dq_up = is_flow_pos ? d_h : d_t;
    r.dq_dn = is_flow_pos ? d_t : d_h;
    return r;
}

}  // namespace wep
