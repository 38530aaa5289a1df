// Cross-section change by cut line, wet-slice classification (not yet built: stub bodies).
#include "sediment/bed_adjust_cut_line.h"

namespace wep {

void sed_clli_adj(const sed_t_ct&, const sed_i&, const sed_c&, const sed_sta&, sed_t_mass_rec&, sed_xs&, float,
                  float, xs_i&, xs_o&, se_data&, se_line&) {}
float sed_clli_adj_vol_delta(float, float, const sed_t_ct&, const sed_sta&, const sed_t_mass_rec&, sed_xs&, xs_i&,
                             xs_o&, se_data&, const se_data&, se_line&) {
    return 0.0f;
}
void sed_clli_cut_line(const sed_sta&, const sed_xs&, const xs_i&, float, float, se_line&) {}
slice_class pslice_sta_check(const sed_c&, float) { return {}; }

}  // namespace wep
