// Cross-section bed adjustment (not yet built: stub bodies).
#include "sediment/bed_adjust.h"

namespace wep {

namespace bed_adjust_hooks {
std::function<void(int32_t, int32_t, int32_t, sed_xs&, bool)> xsec_volume;
std::function<void(const sed_t_ct&, xs_i&)> get_xs_i;
std::function<void(const sed_con_rec&, const sed_t_ct&, xs_i&, xs_ctl&, xs_o&, sed_c&)> hyd_q;
void reset() {
    xsec_volume = nullptr;
    get_xs_i = nullptr;
    hyd_q = nullptr;
}
}  // namespace bed_adjust_hooks

void sed_xsec_adj(sed_con_rec&, const sed_t_ct&, const sed_i&, sed_c&, sed_xs&, sed_sta&, sed_t_mass_rec&, xs_i&,
                  xs_o&, se_data&, se_data&) {}
float sed_xsec_adj_tol(float) { return 0.001f; }
void sed_xsec_adj_trigger(int32_t, const se_line&) {}

}  // namespace wep
