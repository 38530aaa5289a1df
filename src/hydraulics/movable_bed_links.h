// What the steady profile of a sediment run asks of the sediment model: for the
// movable-bed step of a quasi-steady run, the bed-roughness option, the per-section
// counters, the sediment parameters and the per-node arrays of predicted n, read here from
// the sediment model state (a model without sediment data answers 0, no counter, no
// parameters and arrays of this file); and, through the record of calls sed_calls that the
// layers above hand down (job_c::movable_bed, set by the run; the sediment's own record,
// sed_steady_hooks.h, answers as a model without sediment data until the sediment start-up),
// the bed gradation of a section, the three bed-roughness predictors and, for a
// sediment-potential run, the tabulation of the transport potential. without_sediment() is the
// record of a model without sediment data, used where a job carries none.
//
//   profile_bed_roughness()            bed-roughness option of the profile
//                                      (mod_sed::profile_bed_roughness)
//   counter(pred, node)                per-section counter of predictor pred (1 Brownlie,
//                                      2 Limerinos, 3 van Rijn); positive: not iterated
//                                      (0 where the input allocated no counters)
//   sed_calls::gradation(ics, d)       D50, D84, D90, D16 of the active layer of section ics
//                                      (default: no gradation, false)
//   params(nxs)                        predictor parameters and water temperature of the
//                                      parameter set whose node range holds the section
//   sed_calls::brown, limerinos, van_rijn   predicted channel n; a result of 0 is no
//                                      prediction (the section keeps its n). Without
//                                      sediment data: Limerinos by its formula, the others 0
//   predicted_n(pred)                  per-node array of predicted n of predictor pred:
//                                      the sediment model's where the input allocated it
//   sed_potential_link(jc)             transport potential of a sediment-potential run:
//                                      calls(jc).potential (without sediment: nothing; the
//                                      run's record holds the report's pass)
//   calls(jc)                          jc.movable_bed, or without_sediment() when it is nullptr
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

// The calls of the movable-bed step into the sediment model.
struct sed_calls {
    std::function<bool(int32_t ics, diameters& d)> gradation;
    // slope, velocity, hydraulic radius, sigma, d50 -> n
    std::function<float(float, float, float, float, float)> brown;
    // d84, velocity, hydraulic radius, parameter -> n
    std::function<float(float, float, float, float)> limerinos;
    // depth, velocity, hydraulic radius, parameter, d90, d50, temperature -> n
    std::function<float(float, float, float, float, float, float, float)> van_rijn;
    // Transport-potential pass of one profile of a sediment-potential run.
    std::function<void(job_c& jc)> potential;
};

// The answers of a model without sediment data.
const sed_calls& without_sediment();
// The record a job carries (job_c::movable_bed), or without_sediment().
const sed_calls& calls(const job_c& jc);

int32_t profile_bed_roughness();
int32_t counter(int pred, int32_t node);
sed_params params(int32_t nxs);

// Per-node predicted n of predictor pred (1..3): the sediment model's array where the
// input allocated it, otherwise an array of this file, sized to the node count on first use.
Array1<float>& predicted_n(int pred);

// Clears the predicted n of this file.
void reset();

}  // namespace wep::movable_bed_links
