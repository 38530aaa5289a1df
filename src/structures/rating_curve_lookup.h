// Look-ups in a structure's family of rating curves: its free-flow curve and the submerged
// curves, one per tailwater. Shared by the network rows of family structures and by the
// starting profile across a crossing; they read and write only the family itself (its
// search hints).
//
//   rating_curve_get_flow(zh, zt, f)    submerged flow for a headwater and a tailwater
//   rating_curve_get_wsel(q, zt, f)     headwater for a flow and a tailwater (inverse look-up)
//   rating_curve_get_flow_free(zh, f)   free flow for a headwater
//   rating_curve_free_flow_at(f, z, s)  free-flow curve read at a headwater, extrapolating
//   rating_curve_free_head_at(f, q, s)  free-flow curve read at a flow, extrapolating
//
// Module data read: mod_un_custom ("NO_SPECIAL"). Written: the family's search hints
// (free_start, curve_start and each curve's pt_start).
//
// Units: elevations ft, flows cfs; slopes dQ/dz (cfs/ft) or dz/dQ (ft/cfs) as named.
#pragma once

#include <cstdint>

namespace wep {

struct fam_rc;

// Submerged flow of a family for headwater zh and tailwater zt.
struct rc_flow {
    float q = 0.0f;                  // flow (cfs)
    float dq_dzh = 0.0f;             // dQ/d(headwater)
    float dq_dzt = 0.0f;             // dQ/d(tailwater)
    bool is_extrapolated_tw = false;  // tailwater (or headwater) outside the curves
    bool is_extrapolated_q = false;   // flow outside the curves
};
rc_flow rating_curve_get_flow(float zh, float zt, fam_rc& f);

// Headwater of a family for flow q and tailwater zt, with the flow derivatives there.
struct rc_wsel {
    float zh = 0.0f;                  // headwater (left as given when there is none)
    float dzh_dq = 0.0f;              // d(headwater)/dQ
    float dzh_dzt = 0.0f;             // d(headwater)/d(tailwater)
    bool is_extrapolated_tw = false;
    bool is_extrapolated_q = false;   // q above the curves
    bool is_past_curve_end = false;   // q above the upper curve's last flow only: zh is found,
                                      // that curve continued along its last segment
    bool is_tw_high = false;          // tailwater above the highest curve
    float dq_dzh = 0.0f;
    float dq_dzt = 0.0f;
};
rc_wsel rating_curve_get_wsel(float q, float zt, fam_rc& f, float zh_in = 0.0f);

struct rc_free {
    float q = 0.0f;
    float dq_dzh = 0.0f;
    bool is_extrapolated_q = false;  // headwater above the free-flow curve
};
rc_free rating_curve_get_flow_free(float zh, fam_rc& f);

// Free-flow flow at headwater z (extrapolating past the curve's ends), with its slope dQ/dz.
float rating_curve_free_flow_at(fam_rc& f, float z, float& slope);
// Free-flow headwater for flow q (extrapolating past the curve's ends), with its slope dz/dQ.
float rating_curve_free_head_at(fam_rc& f, float q, float& slope);

}  // namespace wep
