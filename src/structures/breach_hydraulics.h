// Flow section and side slope of the trapezoidal breach channel, and the sediment
// formulas of the embankment-erosion model (SI units, single precision, g = 9.81).
//
//   critflowtrapz(q, b, t)            critical depth for a discharge, with area and radius
//   flowtrapz(q, b, s, n, t)          depth on a face: the smaller of normal and critical depth
//   flowtrapz1(zu, zd, zb, b, t)      depth from the two water levels
//   sideslope(t, zb, ztop, soil...)   tangent of the wall angle the soil stands at
//   dlb_sedzhangwu(...)               non-cohesive transport capacity (m3/s of solids)
//   dlb_sedcoh(q, a, r, n, rho, kd, tauc)  cohesive erosion rate (m/s)
//   settlingvelocity(nu, d, s)        settling velocity of a grain (m/s)
//   dlb_sediment_longshore(s)         longshore transport by waves into s.qsedlongshore
//
// Symbols: b bottom width (m), t wall tangent (1.0E8 vertical), h depth (m), A area (m2),
// R hydraulic radius (m). A discharge of zero gives the dry section (no root is sought);
// the root march is capped and a search that finds no root stops the run.
#pragma once

#include "state/breach_dlb_state.h"

namespace wep {

inline constexpr float dlb_g = 9.81f;
inline constexpr long dlb_march_cap = 1000000;  // 0.1 m steps of the root bracket search

struct trapz_section {
    float h = 0.0f;  // depth (m)
    float a = 0.0f;  // area (m2)
    float r = 0.0f;  // hydraulic radius (m)
};

trapz_section trapz_at(float h, float b, float t);
trapz_section critflowtrapz(float q, float b, float t);
trapz_section flowtrapz(float q, float b, float s, float n, float t);
trapz_section flowtrapz1(float zu, float zd, float zb, float b, float t);
void sideslope(float& t, float zb, float ztop, float s, float rhow, float p, float c, float tanphi);

float dlb_sedzhangwu(float q, float a, float r, float h, float b, float t, float slope, float n, float d, float s,
                     float w, float p, float beta, float bl, float scaling);
float dlb_sedcoh(float q, float a, float r, float n, float rhow, float kd, float tauc);
float settlingvelocity(float nu, float d, float s);
void dlb_sediment_longshore(dlb_state& m);

}  // namespace wep
