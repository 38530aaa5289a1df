// Bed-layer thickness, equilibrium depth and the cover limit (routines listed in
// exner_layers.h). Not yet built: stub bodies.
#include "sediment/exner_layers.h"

namespace wep {

sed_layer_measure sed_depth_uw(const sed_con_rec&, const sed_xs&, sed_ly&) { return {}; }
sed_layer_measure sed_depth_uw_cover(const sed_con_rec&, const sed_i&, sed_xs&) { return {}; }
sed_layer_measure sed_depth_uw_surface(const sed_con_rec&, const sed_i&, sed_xs&) { return {}; }
sed_layer_measure sed_depth_uw_inactive(const sed_con_rec&, const sed_i&, sed_xs&) { return {}; }
void sed_depth_uw_layer(const sed_con_rec&, const sed_xs&, sed_ly&) {}
float sed_depth_bed_layers(const sed_xs&) { return 0.0f; }
void sed_depth_equil(const sed_con_rec&, const sed_i&, sed_c&, const sed_xs&, const Fixed1<sed_class_size, 20>&,
                     const Fixed1<float, 21>&) {}
void sed_cover_check(const sed_con_rec&, const sed_i&, sed_c&, sed_xs&, float, float) {}
void sed_xsec_layer(const sed_con_rec&, const sed_i&, sed_c&, sed_xs&) {}

}  // namespace wep
