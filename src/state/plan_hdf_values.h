// Values the plan HDF5 reader fills whose owning records have no field for them yet.
// Each value moves to its record when that record's owner adds the field.
//
//   store_precip_area_a(n)   precipitation area of storage area n (ft2); 3.4e38 unset
//   water_temp_time_a, water_temp_a   water-temperature series of the sediment
//                            run-control record (hours, as stored)
//   hydro_is_plan_hdf_a(h)   hydrograph h was added from the plan HDF5 file
//   reset()                  everything empty again
#pragma once

#include <hdf5.h>

#include <string>
#include <vector>

#include "core/array.h"

namespace wep::plan_hdf_values {

extern Array1<float> store_precip_area_a;
extern Array1<float> water_temp_time_a;
extern Array1<float> water_temp_a;
extern Array1<bool> hydro_is_plan_hdf_a;

void reset();

}  // namespace wep::plan_hdf_values
