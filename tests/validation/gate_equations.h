// Independent gate hydraulics for the validation cases: the flow of one opening of a sluice
// or radial (trunnion) gate by the gate equations, chosen by the regime of submergence.
// Units ft, cfs, s.
#pragma once

#include <algorithm>
#include <cmath>

namespace wep::test::gate_equations {

constexpr double g_acc = 32.174;

struct gate_data {
    double w, b, sill;        // width, opening, sill elevation (ft)
    double cd, co;            // gate and orifice coefficients
    double trunnion, te;      // trunnion height (ft; 0: sluice gate) and its exponent
    double be, he;            // exponents of the opening and of the head
};

// Regime of an opening from the submergence S = tailwater depth / upstream depth (both over
// the sill, the upstream depth taken to the energy).
inline double submergence(const gate_data& g, double eu, double zd) {
    return std::max(zd - g.sill, 0.0) / (eu - g.sill);
}

// The equations of one opening: the free gate equation sqrt(2g) Cd W T^TE B^BE Du^HE for the
// upstream depth du (to the energy), the drowned gate equation (head 3 dh) and the orifice
// Co W B sqrt(2g dh) for the energy difference dh across the gate.
inline double free_gate(const gate_data& g, double du) {
    const double t = g.trunnion > 0 ? std::pow(g.trunnion, g.te) : 1.0;
    return std::sqrt(2 * g_acc) * g.cd * g.w * t * std::pow(g.b, g.be) * std::pow(du, g.he);
}
inline double drowned_gate(const gate_data& g, double dh) { return free_gate(g, 3.0 * dh); }
inline double orifice(const gate_data& g, double dh) { return g.co * g.w * g.b * std::sqrt(2 * g_acc * dh); }

// Pressure flow of one opening at a submergence s of 0.67 or more: the line in s from the
// drowned gate equation at 0.67 to the orifice at 0.8, the orifice above.
inline double pressure_flow(const gate_data& g, double s, double dh) {
    if (s > 0.8) return orifice(g, dh);
    const double drowned = drowned_gate(g, dh);
    return drowned + (s - 0.67) / (0.8 - 0.67) * (orifice(g, dh) - drowned);
}

// Flow of one opening for a headwater energy eu, a tailwater energy ed and water surface zd,
// above the range of weir flow over the sill (upstream depth above 1.25 openings; the caller
// checks it): below S = 0.67 the free gate equation, above 0.8 the orifice, in between the
// line in S from the drowned gate equation at 0.67 to the orifice at 0.8. At S = 0.67 the
// flow jumps from the free to the drowned gate equation by the share of the velocity heads
// (3 (eu - ed) against eu - sill).
inline double flow(const gate_data& g, double eu, double ed, double zd) {
    const double s = submergence(g, eu, zd);
    return s < 0.67 ? free_gate(g, eu - g.sill) : pressure_flow(g, s, eu - ed);
}

}  // namespace wep::test::gate_equations
