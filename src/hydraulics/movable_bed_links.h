// Links to what the steady profile of a sediment run asks of the sediment subsystems,
// which sit in a layer above it: for the movable-bed step of a quasi-steady run,
// the bed-roughness option and per-section counters, the bed gradation of a section, the
// sediment parameters, the three bed-roughness predictors and the per-node arrays of
// predicted n; for a sediment-potential run, the tabulation of the transport potential.
// Each is a hook that the sediment subsystems replace (the sediment start-up connects
// them to the sediment model, sed_steady_hooks.h); the defaults describe a model without
// sediment data.
//
//   profile_bed_roughness()            bed-roughness option of the profile (default 0)
//   counter(pred, node)                per-section counter of predictor pred (1 Brownlie,
//                                      2 Limerinos, 3 van Rijn); positive: not iterated
//   gradation(ics, d)                  D50, D84, D90, D16 of the active layer of section ics
//                                      (default: no gradation, false)
//   params(ics)                        predictor parameters and water temperature
//   sed_brown, sed_limerinos, sed_van_rijn   predicted channel n; a result of 0 is no
//                                      prediction (the section keeps its n). Defaults:
//                                      Limerinos by its formula, the other two 0
//   predicted_n(pred)                  per-node array of predicted n of predictor pred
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

extern std::function<int32_t()> profile_bed_roughness;
extern std::function<int32_t(int pred, int32_t node)> counter;
extern std::function<bool(int32_t ics, diameters& d)> gradation;
extern std::function<sed_params(int32_t ics)> params;
// slope, velocity, hydraulic radius, sigma, d50 -> n
extern std::function<float(float, float, float, float, float)> sed_brown;
// d84, velocity, hydraulic radius, parameter -> n
extern std::function<float(float, float, float, float)> sed_limerinos;
// depth, velocity, hydraulic radius, parameter, d90, d50, temperature -> n
extern std::function<float(float, float, float, float, float, float, float)> sed_van_rijn;

// Per-node predicted n of predictor pred (1..3). Default: arrays of this file, sized to
// the node count on first use.
extern std::function<Array1<float>&(int pred)> predicted_n;

// Transport-potential pass of one profile of a sediment-potential run.
extern std::function<void(job_c& jc)> potential;

// Restores every default and clears the predicted n.
void reset();

}  // namespace wep::movable_bed_links
