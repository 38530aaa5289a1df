// Lateral structures between a 2D area and a storage area in the ramp-up of the area; see
// q2d_icond_run.h (q2d_icond_area_beg_lat).
#include <algorithm>
#include <cstddef>
#include <vector>

#include "coupling/q2d_icond_run.h"
#include "input/read_storage.h"
#include "state/lateral_state.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "structures/lateral_start.h"
#include "structures/lateral_unsteady.h"

namespace wep {

void q2d_icond_area_beg_lat(int32_t lat, const q2d_links& links, double dt, const step_clock& clock,
                            q2d_lat_segments& seg) {
    seg = q2d_lat_segments{};
    if (lat < 1 || static_cast<std::size_t>(lat) > links.lats.size() || lat > mod_data::l_weir_i_a.ubound() ||
        static_cast<std::size_t>(lat) > mod_lw_un::rec_a.size())
        return;
    const q2d_lat_link& lk = links.lats[static_cast<std::size_t>(lat - 1)];
    lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(lat - 1)];
    if (!u.is_set_up || lk.is_q2d_internal || lk.is_q2d_stage) return;
    seg.is_hw_store = u.in.hw.kind == lw_side_kind::storage_area;
    seg.is_tw_store = u.in.tw.kind == lw_side_kind::storage_area;
    // Only a structure with the area on one side and a storage area on the other passes flow
    // in the ramp-up; the side water surfaces in the area were refreshed before this call.
    if (!((lk.is_hw_q2d && seg.is_tw_store) || (lk.is_tw_q2d && seg.is_hw_store))) return;
    l_weir_i& rec = mod_data::l_weir_i_a(lat);
    wl_un_args a;
    a.nsec = rec.nsec;
    a.ibc = rec.nsec >= 1 && rec.nsec <= mod_ibc::node2ibc.ubound() ? mod_ibc::node2ibc(rec.nsec) : 0;
    a.time = -9999.0f;  // before the simulation: no breach growth
    a.iter = 0;
    a.theta = 1.0f;
    a.dt = static_cast<float>(dt);
    // Neither side is a reach, so the evaluation reads no cross-section properties.
    iw_un_env env;
    env.clock = &clock;
    wl_un(mod_data::job_c_sav, a, rec, u, env, 0.0f);
    const lw_calc& c = u.st.c;
    seg.q_hw = c.hw_cell_q;
    seg.q_tw = c.tw_cell_q;
    seg.area_hw = c.hw_cell_area;
    seg.area_tw = c.tw_cell_area;
    // Openings with remote cells give their flows to those cells (the run's remote hook).
    seg.is_remote = u.remote.is_remote;
}

void q2d_icond_lat_start(int32_t lat, const q2d_links& links) {
    using namespace mod_data;
    if (lat < 1 || static_cast<std::size_t>(lat) > links.lats.size() || lat > l_weir_i_a.ubound() ||
        static_cast<std::size_t>(lat) > mod_lw_un::rec_a.size() || lat > mod_lw::l_weir_c_a.ubound())
        return;
    lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(lat - 1)];
    if (!u.is_set_up || links.lats[static_cast<std::size_t>(lat - 1)].is_q2d_internal) return;
    const bool hw_store = u.in.hw.kind == lw_side_kind::storage_area;
    if (!hw_store && u.in.tw.kind != lw_side_kind::storage_area) return;
    // The structure's record completed for the time, then its start state.
    l_weir_i& rec = l_weir_i_a(lat);
    weir_i weir;
    md_lat_w_update(lat, rec, weir);
    if (rec.nsec >= 1 && rec.nsec <= node_a.ubound())
        lw_beg_record(rec.nsec, node_a(rec.nsec), rec, mod_lw::l_weir_c_a(lat), npr);
    // The storage area holds its initial water surface for the ramp-up, on its side of the
    // structure too.
    const int32_t sa = hw_store ? u.in.hw.nst : u.in.tw.nst;
    if (sa < 1 || sa > store_a.ubound()) return;
    const float w = store_a(sa).wsel;
    if (!(w < store_wsel_missing && w > -1.0e38f)) return;  // no initial water surface given
    lw_calc& c = u.st.c;
    std::vector<float>& xs = hw_store ? c.hw_xs_head : c.tw_xs_head;
    std::vector<float>& sta = hw_store ? c.ws_sta_hw : c.ws_sta_tw;
    std::fill(xs.begin(), xs.end(), w);
    std::fill(sta.begin(), sta.end(), w);
    if (sa <= mod_storage::zsa.ubound()) mod_storage::zsa(sa) = w;
    if (sa <= mod_storage::zsa_d_a.ubound()) mod_storage::zsa_d_a(sa) = w;
    if (sa <= mod_storage::dzsa.ubound()) mod_storage::dzsa(sa) = 0.0f;
}

}  // namespace wep
