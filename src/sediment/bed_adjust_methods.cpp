// Station-elevation adjustment methods (not yet built: stub bodies).
#include "sediment/bed_adjust_methods.h"

namespace wep {

void sed_se_adj(const sed_t_ct&, const sed_i&, const sed_c&, sed_xs&, const sed_sta&, sed_t_mass_rec&, float, float,
                xs_i&, xs_o&) {}
void sed_se_adj_se(float, const sed_c&, float, float, const sed_sta&, float, float, se_line&, bool&, bool) {}
void sed_se_adj_wall(se_line&, int&, int&, float, float, float, float, const sed_c&, const sed_sta&, bool, bool,
                     bool) {}
void sed_se_adj_area(float, float, float, float, se_line&, Fixed1<float, se_line_max>&) {}
void sed_se_adj_template(const sed_t_ct&, float, const sed_c&, float, float, sed_xs&, const sed_sta&,
                         sed_t_mass_rec&, float, float, xs_i&, xs_o&, sed_node_dredge&) {}
void sed_se_adj_template2(sed_xs&, const sed_t_mass_rec&, xs_i&, xs_ctl&, xs_o&, const se_line&, se_line&,
                          const se_line&, int, int, float) {}
void sed_se_adj_special(const sed_con_rec&, const sed_t_ct&, const sed_i&, const sed_sta&, float, float, xs_i&,
                        xs_o&, se_data&) {}
void sed_se_store_line(int32_t, se_data&, const se_line&) {}

}  // namespace wep
