// Fall velocity of a sediment grain in still water, and the viscosity of water.
//
//   sed_fall_vel                     fall velocity by method code (1 Toffaleti, 2 van Rijn,
//                                    3 Rubey, 4 "Report 12", 5 Dietrich; other codes van Rijn)
//   sed_fall_vel_toff                Toffaleti: clay rule, silt rule, drag-law iteration
//   sedlibfallvelocity               Rubey, Dietrich or van Rijn with a given viscosity
//   sedlibfallvelocitycohesive       "Report 12" with a grain shape factor
//   sedlibreynolds                   particle Reynolds number of the "Report 12" drag law (secant)
//   sed_reynol                       the same under its older name
//   sedlibviscosityfromtemperature   kinematic viscosity of water (table in deg F)
//   sed_fall_vel_cohesive            "Report 12" fall velocities of classes 1 to 5
//
// Reads mod_data::gravity and the grain-class table mod_sed::class_size_a. Units: ft,
// ft/s, ft2/s, deg F; specific gravity dimensionless. Single precision.
#pragma once

#include "state/mod_sed.h"

namespace wep {

float sed_fall_vel(const sed_i& set, int method, float d, float sg);
float sed_fall_vel_toff(float d, float T, float sg, float tol, bool is_clay, bool is_silt);
float sedlibfallvelocity(float d, float nu, float sg, bool rubey, bool dietrich);
float sedlibfallvelocitycohesive(float d, float T, float sg, float sf);
// work: room for the 50 iterates (may be null).
float sedlibreynolds(float lnsf, float cdre2, float re0, float* work, float p1, float p2, float p3);
float sed_reynol(float lnsf, float cdre2, float re0, float* work, float p1, float p2, float p3);
float sedlibviscosityfromtemperature(float T);
// w(1..5): classes 1 to 5 by "Report 12" at the set's temperature and shape factor.
void sed_fall_vel_cohesive(const sed_i& set, Fixed1<float, 5>& w);

}  // namespace wep
