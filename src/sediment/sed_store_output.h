// Sediment outflow at the store-output locations, booked to whole-minute output times and
// written to the run's time-series store file as one irregular series per location and
// grain class in use.
//
//   sed_qvx_out_time(sed_con, con)     once per computation increment, before its
//                                      transport: the booking minute of the increment, the
//                                      shares of the neighbouring output times, a new
//                                      output time appended to the buffer when the minute
//                                      is new
//   sed_qvx_out_pack(sed_con, xs, con, loc)   after the bed update of a section with
//                                      xs.i_qvx_out > 0: its outflow by class of the
//                                      increment (xs.mass_out_a, tons) into the buffer of
//                                      location loc by those shares
//   sed_qvx_out_write(job, sed_con, con, num_loc, loc_a, is_close)   after an increment
//                                      whose transport filled the buffer (con.num_done ==
//                                      con.num_time), and once at the end of the run with
//                                      is_close: every location's series written (running
//                                      totals with con.is_qvx_out), the buffer emptied;
//                                      is_close closes the store file
//
// Buffer (mod_sed_loads.h): con.num_done output times held (0..num_time), con.time_a the
// whole minutes from the run start of each, strictly increasing; loc.value_a(t, j) tons of
// class class_first + j - 1 booked to output time t. A share that would fall before row 1
// is added to row 1; a next-minute share at the last row is carried into row 1 of the
// next buffer (loc.carry_a); with no output time held nothing is packed.
//
// Store file: mod_data::fname_bin_op with the first character after its last "." made
// "P", then ".sed.qvx" (x.O05 -> x.P05.sed.qvx); pathnames /river reach/station/SED-kk-
// name//IR-MONTH/run name/, units "tons", type "INST-VAL". A failing open or write sends
// "ERROR trying to write to  QVX file", "Subroutine SED_QVX_OUT_WRITE" and the file name,
// then the failure ending.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/node.h"

namespace wep {

void sed_qvx_out_time(const sed_con_rec& sed_con, sed_qvx_out_con_rec& con);
void sed_qvx_out_pack(const sed_con_rec& sed_con, const sed_xs& xs, const sed_qvx_out_con_rec& con, sed_qvx_out& loc);
void sed_qvx_out_write(const job_c& job, const sed_con_rec& sed_con, sed_qvx_out_con_rec& con, int32_t num_loc,
                       Array1<sed_qvx_out>& loc_a, bool is_close);

// Store file name of the run: name with the first character after its last "." made "P",
// trailing blanks removed, followed by ".sed.qvx".
std::string sed_qvx_out_filename(const std::string& fname_bin_op);

// C part of the pathname of grain class k (1..20): "SED-01-CLAY" ... "SED-20-LB".
std::string sed_qvx_class_name(int32_t k);

}  // namespace wep
