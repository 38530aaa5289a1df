// The erosion rule that every reach of the breach channel applies (upstream face, breach
// top, downstream face, pipe), the virtual tanks, and the helpers the reaches share.
//
//   dlb_soil, embankment_soil(m), core_soil(m)   a soil set of the model
//   segment_erosion(m, ...)     erosion volume V (bulk, m3) and outflow rate (m3/s of
//                               solids) of one reach: capacity with adaptation
//                               (non-cohesive) or excess shear (cohesive)
//   tank_deduct(v, tank, p)     the tank's soil is carried away before the bed moves
//   lower_and_widen(...)        bottom lowering and new width of a reach for a volume
//   mirror_dlb(m)               the state seen from the other side of the embankment
//                               (stations reflected, up and down exchanged, flow reversed)
//   inflow_rate(m)              the rate entering the breach top for the flow direction
//   over_pieces(a, c, k1, k2, f) a sum over the linear pieces of an interval
//   embankment_surface(m, x)    height of the uneroded embankment at a station
#pragma once

#include "state/breach_dlb_state.h"
#include "structures/breach_hydraulics.h"

namespace wep {

struct dlb_soil {
    int32_t law = 0;   // 1 non-cohesive, 2 cohesive
    float d = 0.0f;    // grain diameter (m)
    float s = 0.0f;    // specific gravity
    float w = 0.0f;    // settling velocity (m/s)
    float p = 0.0f;    // porosity
    float n = 0.0f;    // Manning coefficient
    float kd = 0.0f;   // erodibility (m3/(N s))
    float tauc = 0.0f; // critical shear stress (N/m2)
};
dlb_soil embankment_soil(const dlb_state& m, float n);
dlb_soil core_soil(const dlb_state& m);

struct segment_result {
    float v = 0.0f;       // erosion volume, pores included (m3)
    float qt_out = 0.0f;  // rate leaving the reach (m3/s of solids)
};
// q flow, f flow section, b bottom width, len reach length, slope the sine of the bed slope
// (0 on the breach top), beta the side-erosion coefficient, qt_in the entering rate;
// h_capacity the depth used in the capacity's bed-load width (normally f.h).
segment_result segment_erosion(const dlb_state& m, float q, const trapz_section& f, const dlb_soil& soil, float b,
                               float len, float slope, float beta, float qt_in, float h_capacity);
inline segment_result segment_erosion(const dlb_state& m, float q, const trapz_section& f, const dlb_soil& soil,
                                      float b, float len, float slope, float beta, float qt_in) {
    return segment_erosion(m, q, f, soil, b, len, slope, beta, qt_in, f.h);
}

void tank_deduct(float& v, float& tank, float p);

struct lowering_result {
    float dz = 0.0f;      // lowering the volume asks for (m)
    float dz_b = 0.0f;    // lowering applied, stopped by the hard bottom (m)
    float width = 0.0f;   // new bottom width (m)
    float qt_cut = 0.0f;  // rate to take off the outflow for the stopped lowering (m3/s)
};
// v volume; a_bed plan area that lowers; a_w one wall's area; a_r that area weighted by
// the share of the lowering (a_r = a_w: `uniform`); extra_wall a further wall term of the
// divisor; beta the side-erosion coefficient; b the bottom width; z the elevation that
// lowers; p porosity. A zero divisor lowers nothing.
lowering_result lower_and_widen(const dlb_state& m, float v, float a_bed, float a_w, float a_r, bool uniform,
                                float extra_wall, float beta, float b, float z, float p);

void mirror_dlb(dlb_state& m);

// Height of the uneroded embankment surface at station x (0 beyond the toes).
float embankment_surface(const dlb_state& m, float x);

// Sum of piece(x1, x2) over the pieces of [a, c] cut at k1 and k2 where they fall inside
// (0 for an empty interval): integrals over outlines that are linear between those points.
template <class Piece>
float over_pieces(float a, float c, float k1, float k2, Piece piece) {
    if (c <= a) return 0.0f;
    float pts[4] = {a, 0.0f, 0.0f, c};
    int n = 1;
    for (float k : {k1, k2})
        if (k > a && k < c) pts[n++] = k;
    pts[n] = c;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += piece(pts[i], pts[i + 1]);
    return sum;
}
float inflow_rate(const dlb_state& m);

}  // namespace wep
