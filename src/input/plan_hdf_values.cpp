// Values the plan HDF5 reader fills whose owning records have no field for them yet,
// and the refusal of plan content that needs subsystems this engine does not build
// (links of reaches to 2D flow areas): such a plan stops
// at reading instead of running with the content ignored.
#include "input/plan_hdf_values.h"
#include "core/state_reset.h"

#include <algorithm>

#include "core/text.h"
#include "input/hdf_read.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"

namespace wep::plan_hdf_values {

Array1<float> store_precip_area_a;
Array1<float> water_temp_time_a;
Array1<float> water_temp_a;
Array1<bool> hydro_is_plan_hdf_a;

void reset() {
    store_precip_area_a.deallocate();
    water_temp_time_a.deallocate();
    water_temp_a.deallocate();
    hydro_is_plan_hdf_a.deallocate();
}

void refuse(const std::vector<std::string>& items) {
    // At most this many items are named; the rest are counted.
    constexpr std::size_t shown_max = 12;
    std::vector<std::string> lines{"The plan cannot be run by this version of the engine:"};
    for (std::size_t i = 0; i < items.size() && i < shown_max; ++i) lines.push_back(blank_controls(items[i]));
    if (items.size() > shown_max) lines.push_back("... and " + std::to_string(items.size() - shown_max) + " more");
    mod_writ::error_stop(lines);
}

}  // namespace wep::plan_hdf_values

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(plan_hdf_values::store_precip_area_a, plan_hdf_values::water_temp_time_a,
                 plan_hdf_values::water_temp_a, plan_hdf_values::hydro_is_plan_hdf_a);
}  // namespace wep
