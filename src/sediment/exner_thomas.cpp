// Thomas bed update and its variants (routines listed in exner_thomas.h). Not yet
// built: stub bodies.
#include "sediment/exner_thomas.h"

namespace wep {

void sed_exner5(sed_con_rec&, const sed_i&, sed_grade&, sed_c&, sed_o&, sed_xs&, const sed_sta&,
                const Fixed1<sed_class_size, 20>&, sed_t_mass_rec&, sed_qw_xs&, std::string_view) {}
void sed_exner5_new(sed_con_rec&, const sed_i&, sed_grade&, sed_c&, sed_o&, sed_xs&, const sed_sta&,
                    const Fixed1<sed_class_size, 20>&, sed_t_mass_rec&, sed_qw_xs&, std::string_view) {}
void sed_exner1(sed_con_rec&, const sed_i&, sed_grade&, sed_c&, sed_o&, sed_xs&, const sed_sta&,
                const Fixed1<sed_class_size, 20>&, sed_t_mass_rec&, sed_qw_xs&, std::string_view) {}
bool sed_is_exner5_new(int32_t) { return false; }

}  // namespace wep
