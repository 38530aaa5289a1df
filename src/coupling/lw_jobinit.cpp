#include "coupling/lw_jobinit.h"

#include <algorithm>

#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "structures/lateral_setup.h"

namespace wep {

lw_q2d_struct lw_q2d_struct_from_setup(const lw_setup_in& in, const lw_setup_out& out, const node& nd) {
    lw_q2d_struct s;
    s.river = nd.river_name;
    s.reach = nd.reach_name;
    s.rs = nd.rs_text;
    s.conn_name = nd.node_name;
    s.is_hw_q2d = in.hw.kind == lw_side_kind::area_2d;
    s.is_tw_q2d = in.tw.kind == lw_side_kind::area_2d;
    s.is_sa2d_conn = in.hw.kind != lw_side_kind::reach;
    s.is_internal = in.is_2d_internal;
    s.is_q2d_stage = in.is_lat_stage;
    auto side = [](const lw_setup_side_in& si, const lw_setup_side_out& so, bool is_2d, lw_q2d_side& d) {
        d.nst = si.nst;
        d.sta = so.sta;
        if (is_2d) d.fp = so.node;
    };
    side(in.hw, out.hw, s.is_hw_q2d || s.is_internal, s.hw);
    side(in.tw, out.tw, s.is_tw_q2d || s.is_internal, s.tw);
    const std::size_t n = static_cast<std::size_t>(std::clamp(out.n_wcrest, 0, static_cast<int32_t>(out.wcrest_sta.size())));
    s.crest_sta.assign(out.wcrest_sta.begin(), out.wcrest_sta.begin() + static_cast<long>(n));
    s.crest_el.assign(out.wcrest_el.begin(), out.wcrest_el.begin() + static_cast<long>(n));
    s.sta_weir_in1 = in.crest_sta.empty() ? 0.0f : in.crest_sta.front();
    s.crest_in_sta = in.crest_sta;
    s.crest_in_el = in.crest_el;
    s.sta_breach_cl = out.brch_sta_cl;
    return s;
}

void jobinit_lw(std::span<lw_q2d_job> structures, const lw_q2d_areas& a) {
    mod_hdf_output::is_hw_tw_intersection = true;
    lw_q2d_flags f;
    for (lw_q2d_job& j : structures) {
        if (!j.s) continue;
        lw_q2d_struct& s = *j.s;
        if (s.is_hw_q2d || s.is_tw_q2d || s.is_internal) jobinit_lw_q2d(s, a, f, j.o);
    }
    jobinit_lw_stop(f);
}

}  // namespace wep
