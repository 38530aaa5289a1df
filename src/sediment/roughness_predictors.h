// Movable-bed roughness predictors: Manning's n from the flow and the bed gradation.
//
//   sed_brown       Brownlie: upper or lower regime by slope and grain Froude number
//   sed_limerinos   Limerinos: n from R and D84
//   sed_van_rijn    van Rijn: grain Chezy and bed forms by the transport stage T
//
// Every predictor limits n to 0.005 .. 0.1 (not a number gives 0.005). Units: ft, ft/s,
// ft2/s. 53.13 ft/s2 is the submerged specific gravity times gravity, 1.94 slug/ft3
// the density of water.
#pragma once

namespace wep {

float sed_brown(float S, float V, float R, float sigma, float D50);
float sed_limerinos(float D84, float V, float R, float nu);
struct sed_van_rijn_result {
    float n = 0.0f;  // Manning's n
    float T = 0.0f;  // transport-stage parameter
};
sed_van_rijn_result sed_van_rijn(float h, float V, float R, float nu, float D90, float D50);

// n limited to 0.005 .. 0.1; not a number gives 0.005.
float sed_n_limit(float n);

}  // namespace wep
