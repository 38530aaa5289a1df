// Groundwater interflow of the steady profile, and the Darcy kernel that the unsteady
// groundwater rows share.
//
//   seepage_head(a, w, z, g)       head of one end: z - g, an outflow head limited to the
//                                  hydraulic depth a / w
//   darcy_exchange(len, k, ...)    0.5 len k (h1 w1 + h2 w2): exchange of a segment
//   gw_loss(...)                   exchange of one segment of the steady profile
//   bckwtr_gw(ns_up, up, ds)       exchange of the segment below the section of node ns_up,
//                                  recorded in the connection's result record
//   gw_section_linked(j)           the section of node j has a groundwater connection
//   gw_sum(n, recs), gw_sum_a()    connection totals after a pass or a solution
//   gw_optimize(...), m_gw(...)    compare the exchanges just computed with those the flow
//                                  distribution assumed, and take them over
//
// Module data: mod_un_data::hydro_ground_a, groundwater_ics_pt_a (read);
// mod_qvx_best::gw_qvx_a, num_gw_qvx (written); mod_v_q::q_nsec_gw_loss_a, q_nsec_a,
// has_gw_converged (written by m_gw). Units: elevations and lengths ft, areas ft2,
// widths ft, flows cfs (positive out of the river), conductivity ft per hour, seepage
// coefficient per second.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/array.h"
#include "hydraulics/hyd_records.h"
#include "state/node.h"

namespace wep {

struct gw_qvx;

// Head of the exchange at one end of a segment: the water surface above the groundwater;
// a positive head (outflow) is limited to the hydraulic depth area / width.
inline float seepage_head(float area, float width, float wsel, float gw) {
    const float h = wsel - gw;
    if (!(h > 0.0f)) return h;
    return std::min(h, area / width);
}

// Exchange of a segment of length len with leakance k (per second) by Darcy's law: the mean
// of head times width at its two ends, times length and leakance.
inline float darcy_exchange(float len, float k, float h1, float w1, float h2, float w2) {
    return 0.5f * len * k * (h1 * w1 + h2 * w2);
}

// Exchange of one segment (cfs, positive out of the river); 0 when the seepage coefficient c
// is not a number or undefined.
float gw_loss(float len, float ws_us, float ws_ds, float gw_us, float gw_ds, float tw_us, float tw_ds, float a_us,
              float a_ds, float c);

// Exchange of the segment from the section of node ns_up (block `up`) to the next section
// downstream (block `ds`); nothing when the section has no groundwater connection.
void bckwtr_gw(int32_t ns_up, const hyd_pr& up, const hyd_pr& ds);

// Whether the section of node j begins a segment that exchanges with groundwater.
bool gw_section_linked(int32_t j);

void gw_sum(int32_t n, Array1<gw_qvx>& recs);
void gw_sum_a();

// Settling test of the exchanges; loss_a (per node) takes over the exchanges just computed.
// Returns the converged switch; on the last iteration an unsettled exchange raises warning 102.
bool gw_optimize(int32_t n, const Array1<gw_qvx>& recs, Array1<float>& loss_a, bool is_last, flag_set& flags);
bool m_gw(const job_c& jc, bool is_last, flag_set& flags);

}  // namespace wep
