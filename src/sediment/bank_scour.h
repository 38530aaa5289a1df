// Bank toe scour: the fluvial erosion of one bank for one sediment step.
//
//   bankscour(...)   near-bank flow-area partition into point shear stresses; retreat of
//                    each wetted face point by excess shear (cohesive layer) or by the
//                    transport capacity of bank_capacity.h (non-cohesive layer); overhang
//                    pass; layer boundaries relocated; eroded area per layer and eroded
//                    solid volume per grain class; retreat scaled by the layer's fractions
//   setwaterbankintersect(prof, w, bankfull)   station where the water surface w meets
//                    the bank face of a profile (the top's station when w reaches the top)
//   hydraulicradii(prof, w, tau_b)   near-bank flow partition of a wet toe: the water's
//                    edge, the first wet point, each wetted point's share of the flow area
//                    as a hydraulic radius, and its shear stress as a share of tau_b
//
// Reads mod_sed_bank::i_method_sed_capacity, i_method_erosion, i_method_grain and
// mod_nsed (classes, densities, temperature in deg C, specific gravity). Units SI: m, s,
// Pa, N/m3, kg/m3; areas and volumes per m of bank. Only stations of the profile change.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "sediment/bank_safety.h"

namespace wep::bank {

// Erosion properties of the layers.
struct bank_toe_soil {
    Array2<double> adbllayerfraction;   // (layer, class) fraction of the class
    Array1<double> adblcriticalshear;   // tau_c by layer (Pa)
    Array1<double> adblerodibility;     // k by layer (m/(s Pa))
    Array2<double> adblfallvelocity;    // (layer, class) fall velocity (m/s)
    Array1<double> adbld50;             // median diameter by layer (mm)
    Array1<double> adblsupply;          // volume concentration carried in, by class (0 in the run)
    int32_t intnumfines = 5;            // fine classes (silt and clay)
    double dblfinesthreshold = 0.2;     // fines fraction from which a layer erodes by excess shear
    double dblscourexponent = 1.0;      // exponent of the excess shear
};

// Flow of the step at the cross section.
struct bank_scour_flow {
    double dblmanningn = 0.0;                   // channel Manning n
    double dblbedshear = 0.0;                   // bed shear stress (Pa)
    double dblslope = 0.0;                      // energy slope
    double dbltimestep = 0.0;                   // s
    double dblsectionvelocity = 0.0;            // mean velocity (m/s)
    double dblwaterelevation = 0.0;             // in/out: water surface (m), single precision on return
    double dblwaterbankintersectstation = 0.0;  // out: where the water surface meets the bank (m)
};

struct bank_scour_out {
    Array1<double> adblerodedvolume;  // by class (m3 per m); cleared by the call
    Array1<double> adblerodedarea;    // by layer (m2 per m); the caller clears it
    float sta_toe = 0.0f, el_toe = 0.0f, sta_top = 0.0f, el_top = 0.0f;  // after the step
};

// Station where the water surface w meets the face of `prof`: the top's station when w is
// at or above the top (bankfull set), else the crossing of w with the first face segment
// from the top whose lower end lies below w. Needs a wet toe (w above the toe).
double setwaterbankintersect(const bank_profile& prof, double w, bool& bankfull);

// Near-bank flow partition at water surface w over a wet toe (w above the toe).
struct bank_flow_partition {
    double xw = 0.0;        // station where the water surface meets the face (m)
    bool bankfull = false;  // w at or above the bank top
    double xb = 0.0;        // station where the bisector of face and bed meets the water surface (m)
    int32_t p = 0;          // first wet point: the first from the top at or below w
    Array1<double> rad;     // p .. toe+1: hydraulic radius of each point's sub-area (m), the
                            // largest carried on from its point down to toe+1
    Array1<double> tau;     // 1 .. toe+1: point shear stress (Pa), 0 above p
};
bank_flow_partition hydraulicradii(const bank_profile& prof, double w, double tau_b);

void bankscour(bank_profile& prof, bank_layers& lay, const bank_toe_soil& soil, bank_scour_flow& flow,
               bank_scour_out& out);

}  // namespace wep::bank
