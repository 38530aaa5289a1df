// Unit conversions of the sediment data: a metric description's values to the units of
// the run file (feet, cfs, tons, degrees F, lb/ft3, lb/ft2) and of the engine's tables.
// Each returns its argument unchanged for a US customary description.
#pragma once

#include "planbuilder/plan_model.h"

namespace wep::planbuilder::sed_units {

constexpr double tons_per_tonne = 1000.0 / 907.18474;                    // short tons per tonne
constexpr double bank_unit_weight = 16.018463134765625 * 9.806650161743164;  // N/m3 per lb/ft3
constexpr double bank_stress = 47.88029861450195;                         // Pa per lb/ft2
constexpr double bank_erodibility = 0.006369399838149548;                 // SI per US customary
constexpr double density = 16.018463134765625;                            // kg/m3 per lb/ft3

inline double feet(bool metric, double v) { return metric ? v * feet_per_metre : v; }
inline double cfs(bool metric, double v) { return metric ? v * cfs_per_cms : v; }
inline double tons(bool metric, double v) { return metric ? v * tons_per_tonne : v; }
inline double deg_f(bool metric, double v) { return metric ? v * 9.0 / 5.0 + 32.0 : v; }
inline double lb_ft3(bool metric, double kg_m3) { return metric ? kg_m3 / density : kg_m3; }
inline double bank_lb_ft3(bool metric, double n_m3) { return metric ? n_m3 / bank_unit_weight : n_m3; }
inline double bank_lb_ft2(bool metric, double pa) { return metric ? pa / bank_stress : pa; }
inline double bank_erod(bool metric, double si) { return metric ? si / bank_erodibility : si; }

}  // namespace wep::planbuilder::sed_units
