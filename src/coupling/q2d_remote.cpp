// Remote outlets of structures into 2D cells; see q2d_remote.h.
#include "coupling/q2d_remote.h"

#include <algorithm>

#include "core/markers.h"

namespace wep {

void q2d_remote_spread(lw_conn& c, bool is_us, float q, float z0, const Array1<double>& bottom) {
    const int32_t n = is_us ? c.num_pt_us : c.num_pt_ds;
    const Array1<float>& sta = is_us ? c.sta_us : c.sta_ds;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    Array1<float>& weight = is_us ? c.frac_us : c.frac_ds;
    Array1<float>& share = is_us ? c.q_us : c.q_ds;
    const int32_t m = n - 1;  // cells of the end
    if (m < 1 || sta.size() < n || cell.size() < m || weight.size() < m || share.size() < m) return;
    auto bottom_of = [&](int32_t i) {
        const int32_t k = cell(i);
        return k >= 1 && k <= bottom.size() ? static_cast<float>(bottom(k)) : undefined;
    };
    // The weights follow the cells that take the water; cells that give it keep theirs.
    const bool is_out = is_us ? q < 0.0f : q > 0.0f;
    if (is_out) {
        float h = is_us ? c.wsel_hw : c.wsel_tw;
        float len = 0.0f, wd = 0.0f;
        for (int32_t i = 1; i <= m; ++i) {
            weight(i) = 0.0f;
            if (h > bottom_of(i)) {
                const float r = sta(i + 1) - sta(i);
                len += r;
                wd += (h - z0) * r;
            }
        }
        if (wd > 0.0f && len > 0.0f) {
            h = wd / len + z0;
            for (int32_t i = 1; i <= m; ++i)
                if (bottom_of(i) < h) weight(i) = (sta(i + 1) - sta(i)) / len;
        } else {
            for (int32_t i = 1; i <= m; ++i) weight(i) = 1.0f / static_cast<float>(m);
        }
    }
    for (int32_t i = 1; i <= m; ++i) share(i) = weight(i) * q;
}

std::vector<q2d_remote_share> q2d_remote_cells(const lw_conn& c, bool is_us) {
    const int32_t m = (is_us ? c.num_pt_us : c.num_pt_ds) - 1;
    const Array1<int32_t>& cell = is_us ? c.cell_us : c.cell_ds;
    const Array1<float>& share = is_us ? c.q_us : c.q_ds;
    std::vector<q2d_remote_share> out;
    for (int32_t i = 1; i <= m && i <= cell.size() && i <= share.size(); ++i) out.push_back({cell(i), share(i)});
    return out;
}

}  // namespace wep
