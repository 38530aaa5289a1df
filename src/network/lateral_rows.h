// Lateral inflow rows of the network matrix.
//
//   latq(cx)                   lateral inflows (point, uniform along a stretch, into a storage
//                              area) and precipitation on storage areas, into the right-hand
//                              sides of the continuity rows, before the reach rows
//
// The rows of lateral structures (latspw) are in lateral_structure_rows.h.
//
// Module data read: mod_un_data::hydro_lat_a (current flow at the step end), hydro_a
// (precipitation series), mod_cxs::slgv (uniform weights), mod_data::store_a (plan area),
// plan_hdf_values::store_precip_area_a (precipitation area, when set),
// mod_ccomp::irowzsa, mod_time::d_time_step_beg; irowz through the rows context cx
// (network/network_rows_context.h). Written: b (through cx), mod_un_data::q_lat_ics_a, qltot, d_q_reach_hydro_lat, d_q_sa_hydro,
// mod_qvx_best::store_qvx_a (totals and slot flows).
// Units: flows cfs; precipitation series values are depths per hour (ft/h); areas ft2.
#pragma once

#include <cstdint>

namespace wep {

struct rows_context;

void latq(const rows_context& cx);

}  // namespace wep
