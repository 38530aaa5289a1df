// Factor of safety of a trial planar failure surface of a bank and the search for the
// failure angle of least factor of safety at one base point.
//
//   computefactorofsafety(...)   one trial plane: layer method, or force-equilibrium method
//                                of slices (3 slices per layer crossed, half-sine interslice
//                                function at scale 0.4) with one tension-crack adjustment
//   bracketandbrent(...)         upper angle bound from the profile, three start angles from
//                                phi' of layer 1, bracket halving to 8 degrees, then Brent's
//                                minimisation (at most 1000 steps)
//
// Reads `mod_sed_bank::sed_bank_con` (`is_method_1`: the layer method is selected).
// Units SI: m, N/m3, Pa, radians from the horizontal; forces per m of bank. 99999999 is
// the factor of safety meaning no failure.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::bank {

// Bank profile in the bank frame (point 1 landward, stations growing channelward).
struct bank_profile {
    int32_t intnumberofpoints = 0;       // points in use
    int32_t inttoppoint = 0;             // bank-top point
    int32_t inttoepoint = 0;             // toe point
    Array1<double> adblstation, adblelevation;  // m; capacity num_xy
};

// Soil layers of the bank, numbered from the top.
struct bank_layers {
    int32_t inttotallayers = 0;
    Array1<double> adbllayerstation;     // nl + 1: station where each boundary meets the face (m)
    Array1<double> adbllayerelevation;   // nl + 1: boundary elevations, descending (m)
    Array1<double> adblunitweight;       // nl: bulk unit weight (N/m3)
    Array1<double> adblcohesion;         // nl: effective cohesion incl. roots (Pa)
    Array1<double> adblfrictionangle;    // nl: phi' (rad)
    Array1<double> adblphib;             // nl: phi b (rad)
    void allocate(int32_t nl);
};

// Channel water and the water table.
struct bank_water {
    double dblwatertable = 0.0;                  // water table in the bank (m)
    double dblwaterbankintersectstation = 0.0;   // station where the water surface meets the bank (m)
    double dblwaterelevation = 0.0;              // channel water surface (m)
};

// Base point of a trial plane.
struct bank_base {
    double dblbasestation = 0.0;   // m
    double dblnewelevation = 0.0;  // m
    int32_t intbasepoint = 0;      // landward end of the profile segment holding the base
};

// Top of the failed block as the latest evaluation left it.
struct bank_trial_top {
    double dblfpintersectstation = 0.0;    // m
    double dblfpintersectelevation = 0.0;  // m
    double dblcracklength = 0.0;           // tension-crack depth (m)
    int32_t intfppoint = 0;                // first profile point channelward of the top
};

double computefactorofsafety(int32_t& intiteration, double dblfailureangle, const bank_base& base,
                             bank_trial_top& top, bank_profile& prof, const bank_layers& lay, const bank_water& water);

struct angle_search_result {
    double dblfailureangle = 0.0;  // angle of least factor of safety (rad)
    double fos = 0.0;              // its factor of safety
    int32_t evaluations = 0;       // calls of computefactorofsafety
};
angle_search_result bracketandbrent(int32_t& intiteration, const bank_base& base, bank_trial_top& top,
                                    bank_profile& prof, const bank_layers& lay, const bank_water& water);

}  // namespace wep::bank
