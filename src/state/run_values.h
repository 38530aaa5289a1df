// Run values the readers of the run files set whose owning modules have no field for
// them yet: read_un_values (the unsteady header and custom-flag readers) and
// read_beg_values (the plan header reader). Each value moves to its module when that
// module adds the field.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_hdf_output.h"

namespace wep {

namespace read_un_values {
// titles block (three titles of 511 characters) and the time-window text (511)
extern std::string rtit[3];
extern std::string csline;
// mod_global
extern double dthr0_org;            // computation interval as read (h)
extern int32_t iter_ratio_num_max;  // additional iteration limit
extern bool is_iter_ratio;
extern bool is_dl_breach;           // breach growth by the erosion model ("DL_BREACH")
// mod_hdf_output: these names refer to the module's own variables
inline int32_t& hdf_julian_start = mod_hdf_output::hdf_julian_start;        // Julian day of the window start
inline double& hdf_hr_start = mod_hdf_output::hdf_hr_start;                 // start hour of the window
inline double& hdf_detailed_output = mod_hdf_output::hdf_detailed_output;   // detailed output interval (h)
inline bool& is_hdf_hydro_interval = mod_hdf_output::is_hdf_hydro_interval;
inline double& hdf_hydro_output = mod_hdf_output::hdf_hydro_output;  // HDF5 hydrograph interval (h); 3.4e38 "Max Profile"
inline bool& is_use_hdf5 = mod_hdf_output::is_use_hdf5;
inline bool& is_hdf_write_vel_distr_fly = mod_hdf_output::is_hdf_write_vel_distr_fly;
// base gravity handed to the 2D solver
extern double gravity_2d;
// interior hydrographs: the second time read with the point count, per entry
extern Array1<float> kib_aux_time_a;
// ratio diversion: the switches handed to the diversion structure
extern bool is_old_river_flow_on;
extern bool is_old_river_frac_on;
// sediment switches set by custom flags (mod_sed; the solver switch is state/skysed_switch.h)
extern bool is_bathy_warmup;
extern bool is_grad_warmup;
// breach settings the breach record has no field for, per breach
extern Array1<bool> breach_is_ratio_a;      // vertical and horizontal rates tied by the ratio
extern Array1<bool> breach_is_tw_store_a;   // the tailwater side is a storage area
void reset();
}  // namespace read_un_values

// Plan header switches kept for the later readers: the step flag is false after reading.
namespace read_beg_values {
extern bool is_step_flag;      // false after reading
extern bool crit_flag_1;       // critical-depth option
extern bool crit_flag_2;       // critical-depth option
extern int32_t num_ext_rc;     // external rating curves read
}  // namespace read_beg_values

}  // namespace wep
