// Row builders of the network matrix whose subsystems are not built yet: Modified
// Puls reaches, groundwater interflow, rating-curve cross sections, internal-boundary
// hydrographs and interior boundaries (structures, storage-area connections, pumps,
// diversions, lateral structures). A plan that needs one of them stops with a
// message naming the feature, instead of running with rows left empty.
//
//   matrix_modpuls_standin(reach)     rows of a reach with Modified Puls sections
//   groundwater_loss_standin(node)    groundwater loss of a segment's continuity row
//   store_gw_matrix_standin()         groundwater exchange of storage areas
//   rating_xsec_rows_standin()        rating-curve cross sections
//   kib_rows_standin(iteration, t)    internal-boundary hydrograph rows
//   intbc_standin(iteration, t)       interior-boundary rows
#pragma once

#include <cstdint>

namespace wep {

void matrix_modpuls_standin(int32_t reach);
void groundwater_loss_standin(int32_t node);
void store_gw_matrix_standin();
void rating_xsec_rows_standin();
void kib_rows_standin(int32_t iteration, float time);
void intbc_standin(int32_t iteration, float time);

}  // namespace wep
