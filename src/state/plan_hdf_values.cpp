// Values the plan HDF5 reader fills whose owning records have no field for them yet.
#include "state/plan_hdf_values.h"

#include "core/state_reset.h"

namespace wep::plan_hdf_values {

Array1<float> store_precip_area_a;
Array1<float> water_temp_time_a;
Array1<float> water_temp_a;
Array1<bool> hydro_is_plan_hdf_a;

void reset() {
    deallocate_all(store_precip_area_a, water_temp_time_a, water_temp_a, hydro_is_plan_hdf_a);
}

}  // namespace wep::plan_hdf_values

namespace wep::plan_hdf_values {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(store_precip_area_a, water_temp_time_a, water_temp_a, hydro_is_plan_hdf_a);
}  // namespace wep::plan_hdf_values
