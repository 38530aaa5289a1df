// Sediment output variables: the output switches chosen from the log level and the
// catalogue of the values written per cross section (titles, unit texts, factors).
//
//   jobinit_sed_qw_switches  first half of the binary file's job set-up: the unit words,
//                            every output switch of sed_con.out_a from the log level, the
//                            sorting method and the model's options
//   sed_qw_units_of          the unit words and unit factors of the run
//   sed_qw_catalogue         walks the switched-on variables in writing order; for each it
//                            gives the title, unit text, by-class and volume switches, the
//                            factor and (with a section) the model values
//   sed_qw_num_values        NV, the number of values written per cross section
//   sed_qw_class_title       the title of a class entry ("Mass Out: 12")
//
// Module data read: mod_sed::qw_sed_log_level, mod_sed::sed_i_a(1).is_toff,
// mod_sed::unit_weight_tons_a, mod_un_con::is_qw_write, mod_data::job_c_sav.is_unsteady_sed,
// mod_data (unit texts and factors si_feet, si_cfs, si_tons, si_pounds, is_metric).
// Written: mod_sed::sed_con.out_a. Values are model values (US customary: ft, cfs,
// tons, lb/ft2); the factor turns them into output units; grain sizes ft -> mm (x 304.8).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/fixed_array.h"
#include "state/mod_sed.h"

namespace wep {

struct sed_c;
struct sed_o;

// Unit words and factors of the sediment outputs.
struct sed_qw_units {
    std::string a;        // amount: "tons"/"tonnes", or "ft^3"/"m^3" with volumes
    std::string l;        // length text of the model ("ft" or "m")
    std::string v;        // velocity text ("ft/s" or "m/s")
    std::string q;        // flow text ("cfs" or "m3/s")
    float f_l = 1.0f;     // length factor si_feet
    float f_a = 1.0f;     // amount factor: si_cfs with volumes, else si_tons
    float f_q = 1.0f;     // flow factor si_cfs
    float f_s = 1.0f;     // shear factor si_pounds / si_feet^2
};

// The records of one section that the values are taken from (any may be null: its
// values are then 0).
struct sed_qw_section {
    const sed_xs* xs = nullptr;           // section state
    const sed_c* c = nullptr;             // section hydraulics of the step
    const sed_o* o = nullptr;             // capacity and output record
    const sed_t_mass_rec* tm = nullptr;   // mass balance (bank-failure mass)
    float bottom_max = 0.0f;              // highest invert reached so far (ft)
    float bottom_min = 0.0f;              // lowest invert reached so far (ft)
};

// One variable as the binary file writes it.
struct sed_qw_item {
    std::string title;                // up to 32 characters
    std::string unit;                 // up to 32 characters
    bool is_cls = false;              // followed by one entry per class in use
    bool is_vol = false;              // written with the volume switch
    float factor = 1.0f;              // unit factor
    float total = 0.0f;               // the variable's value (model units)
    Fixed1<float, num_class_max> cls;            // class values (model units), class k at k
};

void jobinit_sed_qw_switches(sed_con_rec& con);
sed_qw_units sed_qw_units_of(const sed_con_rec& con);
void sed_qw_catalogue(const sed_con_rec& con, const sed_qw_section* sec,
                      const std::function<void(const sed_qw_item&)>& emit);
int32_t sed_qw_num_values(const sed_con_rec& con);
std::string sed_qw_class_title(const std::string& title, int32_t k);

}  // namespace wep
