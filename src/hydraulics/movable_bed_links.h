// What the steady profile of a sediment run asks of the sediment model: for the
// movable-bed step of a quasi-steady run, the bed-roughness option, the per-section
// counters, the sediment parameters and the per-node arrays of predicted n, read here from
// the sediment model state (a model without sediment data answers 0, no counter, no
// parameters and arrays of this file); and, through hooks that the sediment subsystems
// replace because they sit in a layer above (the sediment start-up connects them,
// sed_steady_hooks.h), the bed gradation of a section, the three bed-roughness predictors
// and, for a sediment-potential run, the tabulation of the transport potential. The hooks'
// defaults describe a model without sediment data.
//
//   profile_bed_roughness()            bed-roughness option of the profile
//                                      (mod_sed::profile_bed_roughness)
//   counter(pred, node)                per-section counter of predictor pred (1 Brownlie,
//                                      2 Limerinos, 3 van Rijn); positive: not iterated
//                                      (0 where the input allocated no counters)
//   gradation(ics, d)                  D50, D84, D90, D16 of the active layer of section ics
//                                      (default: no gradation, false)
//   params(nxs)                        predictor parameters and water temperature of the
//                                      parameter set whose node range holds the section
//   sed_brown, sed_limerinos, sed_van_rijn   predicted channel n; a result of 0 is no
//                                      prediction (the section keeps its n). Defaults:
//                                      Limerinos by its formula, the other two 0
//   predicted_n(pred)                  per-node array of predicted n of predictor pred:
//                                      the sediment model's where the input allocated it
//   sed_potential_link(jc)          transport potential of a sediment-potential run:
//                                      calls the hook potential (default nothing; the
//                                      sediment output connect sets the report's pass)
//
// Diameters and lengths ft, velocities ft/s, temperature deg C.
#pragma once

#include <cstdint>
#include <functional>

#include "core/array.h"

namespace wep {
struct job_c;

// Sediment transport potential of the profile (a sediment-potential run).
void sed_potential_link(job_c& jc);
}  // namespace wep

namespace wep::movable_bed_links {

struct diameters {
    float d50 = 0.0f, d84 = 0.0f, d90 = 0.0f, d16 = 0.0f;
};
struct sed_params {
    float limerinos = 0.0f;    // parameter of the Limerinos predictor
    float van_rijn = 0.0f;     // parameter of the van Rijn predictor
    float temperature = 0.0f;  // water temperature (deg C)
};

int32_t profile_bed_roughness();
int32_t counter(int pred, int32_t node);
extern std::function<bool(int32_t ics, diameters& d)> gradation;
sed_params params(int32_t nxs);
// slope, velocity, hydraulic radius, sigma, d50 -> n
extern std::function<float(float, float, float, float, float)> sed_brown;
// d84, velocity, hydraulic radius, parameter -> n
extern std::function<float(float, float, float, float)> sed_limerinos;
// depth, velocity, hydraulic radius, parameter, d90, d50, temperature -> n
extern std::function<float(float, float, float, float, float, float, float)> sed_van_rijn;

// Per-node predicted n of predictor pred (1..3): the sediment model's array where the
// input allocated it, otherwise an array of this file, sized to the node count on first use.
Array1<float>& predicted_n(int pred);

// Transport-potential pass of one profile of a sediment-potential run.
extern std::function<void(job_c& jc)> potential;

// Restores every hook's default and clears the predicted n of this file.
void reset();

}  // namespace wep::movable_bed_links
