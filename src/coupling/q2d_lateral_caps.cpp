// Volume caps of a lateral structure on the 2D cells it draws from; see q2d_lateral_caps.h.
#include "coupling/q2d_lateral_caps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/markers.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_redo_lw.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"
#include "structures/lateral_unsteady.h"

namespace wep {

bool q2d_lat_vol_caps(double dt, double vol_imbalance, const Array1<double>& cell_vol_imbalance, bool is_vol_check,
                      const std::vector<int32_t>& seg_cells, bool is_hw, lw_calc& c) {
    lw_flags& flags = is_hw ? c.is_hw_bad : c.is_tw_bad;
    std::vector<float>& cap = is_hw ? c.hw_cell_q_max : c.tw_cell_q_max;
    const std::vector<float>& q_seg = is_hw ? c.hw_cell_q : c.tw_cell_q;
    for (std::size_t j = 0; j < flags.size() && j < seg_cells.size(); ++j) flags[j] = false;
    if (!(vol_imbalance < 0.0 && dt > 0.0)) return false;
    std::fill(cap.begin(), cap.end(), undefined);
    if (!is_vol_check) return false;
    bool is_capped = false;
    for (std::size_t j = 0; j < seg_cells.size() && j < cap.size() && j < q_seg.size(); ++j) {
        const int32_t m = seg_cells[j];
        if (m < cell_vol_imbalance.lbound() || m > cell_vol_imbalance.ubound()) continue;
        const double v = std::fabs(cell_vol_imbalance(m));
        if (!(v > 0.0)) continue;
        is_capped = true;
        cap[j] = static_cast<float>(std::max(static_cast<double>(q_seg[j]) - v / dt, 0.0));
    }
    if (is_capped) (is_hw ? c.is_hw_q_max : c.is_tw_q_max) = true;
    return is_capped;
}

void q2d_solve_area_end_lat_caps(double dt, const solverregion2d::SolverRegion2D& r, const q2d_area& a,
                                 q2d_area_state& st, const q2d_links& links, int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > links.lats.size() || static_cast<std::size_t>(n) > mod_lw_un::rec_a.size())
        return;
    const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
    lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(n - 1)];
    if (!u.is_set_up || lat.is_q2d_internal || lat.is_q2d_stage) return;
    const solverengine::SolverEngine& e = r.engine;
    for (const bool is_hw : {true, false}) {
        const bool in_area = is_hw ? lat.is_hw_q2d && lat.nqd_hw == a.nqd : lat.is_tw_q2d && lat.nqd_tw == a.nqd;
        if (!in_area) continue;
        // the headwater values this solve was made with, before the flags are cleared and the
        // stages refreshed: a repeated solve starts from them
        const bool is_keep = is_hw && mod_redo::is_redo_any;
        redo_lw_hw_side solved = is_keep ? redo_lw_hw_side_of(u.st.c) : redo_lw_hw_side{};
        if (!q2d_lat_vol_caps(dt, e.vol_imbalance, e.cell_work, a.is_vol_check,
                              is_hw ? lat.seg_cell_hw : lat.seg_cell_tw, is_hw, u.st.c))
            continue;
        st.is_vol_short = true;
        if (is_keep) us_flow_redo_lw_keep_solved(n, std::move(solved));
    }
}

void q2d_lat_caps_clear() {
    for (lw_un_rec& u : mod_lw_un::rec_a) u.st.c.is_hw_q_max = u.st.c.is_tw_q_max = u.st.c.is_q_limited = false;
}

}  // namespace wep
