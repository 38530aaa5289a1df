// Hand-built banks for the bank-failure tests: a vertical bank of height H with a flat
// floodplain and a gently falling bed, in the bank frame (point 1 landward).
#pragma once

#include <cmath>

#include "sediment/bank_safety.h"
#include "state/mod_sed_bank.h"

namespace wep::test {

// Points: 1 (-50, H), 2 (-20, H), 3 top (0, H), 4 toe (0, 0), then bed points
// (1 + k, -0.01 k) for k = 1 .. nbed. Capacity `cap` points.
inline bank::bank_profile vertical_bank(double h, int nbed = 4, int cap = 750) {
    bank::bank_profile p;
    p.adblstation.allocate_fill(1, cap, 3.4e38);
    p.adblelevation.allocate_fill(1, cap, 3.4e38);
    auto set = [&](int i, double x, double z) {
        p.adblstation(i) = x;
        p.adblelevation(i) = z;
    };
    set(1, -50.0, h);
    set(2, -20.0, h);
    set(3, 0.0, h);
    set(4, 0.0, 0.0);
    for (int k = 1; k <= nbed; ++k) set(4 + k, 1.0 + k, -0.01 * k);
    p.intnumberofpoints = 4 + nbed;
    p.inttoppoint = 3;
    p.inttoepoint = 4;
    return p;
}

// nl equal layers between the bank top h and the bottom `bottom`, soil c, phi, gamma.
inline bank::bank_layers uniform_layers(int nl, double h, double bottom, double c, double phi, double gamma) {
    bank::bank_layers l;
    l.allocate(nl);
    for (int k = 1; k <= nl + 1; ++k) {
        l.adbllayerelevation(k) = (k == nl + 1) ? bottom : h - (k - 1) * h / nl;
        l.adbllayerstation(k) = 0.0;
    }
    for (int k = 1; k <= nl; ++k) {
        l.adblunitweight(k) = gamma;
        l.adblcohesion(k) = c;
        l.adblfrictionangle(k) = phi;
        l.adblphib(k) = 0.0;
    }
    return l;
}

// Dry bank: water table and channel water far below.
inline bank::bank_water dry_water() {
    bank::bank_water w;
    w.dblwatertable = -100.0;
    w.dblwaterelevation = -100.0;
    w.dblwaterbankintersectstation = 10.0;
    return w;
}

// Culmann's factor of safety of the planar wedge through the toe of a vertical bank.
inline double culmann_fos(double h, double beta, double c, double phi, double gamma) {
    const double w = 0.5 * gamma * h * h / std::tan(beta);
    return (c * h / std::sin(beta) + w * std::cos(beta) * std::tan(phi)) / (w * std::sin(beta));
}

// The layer or slice method for the next evaluations.
inline void use_layer_method(bool on) {
    mod_sed_bank::sed_bank_con.is_method_1 = on;
    mod_sed_bank::sed_bank_con.is_method_other = !on;
}

// The 20 bank grain classes of the bank model (doubling from 1.953125e-6 m, 2650 kg/m3).
inline void bank_classes() {
    mod_nsed::sed_nfract = 20;
    double low = static_cast<double>(1.953125e-6f);
    for (int k = 1; k <= 20; ++k) {
        mod_nsed::sed_diam_low(k) = low;
        mod_nsed::sed_diam_upp(k) = 2.0 * low;
        mod_nsed::sed_diam(k) = std::sqrt(low * 2.0 * low);
        mod_nsed::den_bulk(k) = 2650.0;
        low *= 2.0;
    }
    mod_nsed::spec_grav = 2.65;
    mod_nsed::temperature = 20.0;
}

}  // namespace wep::test
