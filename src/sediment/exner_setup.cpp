// Set-up of a bed update (routines listed in exner_setup.h). Not yet built: stub bodies.
#include "sediment/exner_setup.h"

namespace wep {

namespace exner_hooks {
std::function<void(const sed_con_rec&, int32_t, const sed_load&, sed_t_mass_rec&, float)> get_load;
std::function<void(const sed_con_rec&, const sed_i&, int32_t, const sed_c&, const sed_o&, const sed_xs&,
                   const sed_sta&, const sed_t_mass_rec&)>
    hdf_pack;
std::function<bool(int32_t)> is_reach_pass_through_node;
}  // namespace exner_hooks

void sed_exner_beg(const sed_con_rec&, const sed_i&, sed_grade&, sed_c&, sed_o&, sed_xs&, const sed_sta&,
                   const Fixed1<sed_class_size, 20>&, sed_t_mass_rec&, sed_exner_beg_out&, std::string_view) {}
bool sed_exner_is_pass_through(const sed_con_rec&, const sed_xs& xs) { return xs.is_pass_through; }

}  // namespace wep
