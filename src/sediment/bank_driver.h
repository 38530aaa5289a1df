// Entry and driver of the bank model, once per sediment cross section and increment.
//
//   sed_bank_main(...)     a section with bank data goes to sed_bank_driver
//   sed_bank_driver(...)   the increment's hydraulics in SI, cleared results, for the left
//                          and then the right bank: stop date, working copy and set-up,
//                          erosion and failure step, new ground line; then the filter of the
//                          ground line, the packing of the results and the step counter;
//                          a bank whose top is not before its toe, or whose toe stands at
//                          the section's end, is left unchanged in the increment
//   sed_bank_pack_results(...)  the bank material of the increment by class into the
//                          section's record and mass balance, the run totals and the HDF5
//                          bank buffers; the per-bank amounts, stations, elevations, factors
//                          of safety and water table into the section record and the buffers
//   sed_bank_long_carry(...)  a section without bank data takes the longitudinal bank totals
//                          of the section above it in the same reach
//
// Units: sediment-core values in ft, lb/ft2, ft/s; the bank model in SI (bank_*.h);
// masses in tons. Reads mod_sed_bank (settings, records), writes mod_nsed and the bank
// buffers of mod_hdf_output (output units: si_tons, si_cfs, si_feet of mod_data).
#pragma once

#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "sediment/sed_formula_records.h"

namespace wep::bank {

void sed_bank_main(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& c_adj,
                   const sed_o& out, sed_xs& xs_sed, const Fixed1<sed_class_size, num_class_max>& class_size,
                   sed_sta& sta, sed_t_mass_rec& mass);

void sed_bank_driver(const sed_con_rec& con, sed_bank_con_rec& bank_con, const sed_i& set, const sed_grade& grade,
                     const sed_c& c_adj, const sed_o& out, sed_xs& xs_sed,
                     const Fixed1<sed_class_size, num_class_max>& class_size, sed_sta& sta, sed_bank_xs& rec,
                     sed_t_mass_rec& mass);

void sed_bank_pack_results(const sed_con_rec& con, sed_bank_con_rec& bank_con, sed_xs& xs_sed, sed_bank_xs& rec,
                           sed_t_mass_rec& mass);

void sed_bank_long_carry(const sed_con_rec& con, int32_t node);

}  // namespace wep::bank
