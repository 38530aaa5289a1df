// Water surfaces of points of the 2D areas as regular-interval series in a store file of
// their own (nothing in the time loop calls it; an operation offered beside the run's
// other store output).
//
//   q2d_qvx_out_write      one value per point at a date and time: the store file opened
//                          at the first call of the run, one series per point, the file
//                          closed when asked (a later call opens it again)
//   q2d_qvx_out_filename   the store file's name from the steady-results file name: the
//                          character after its last "." becomes "P", ".q2d.qvx" appended
//
// Pathname of point i (x, y its coordinates, truncated toward zero): A the point number
// in 8 columns; B "X" and x in 12 columns, "      Y" and y in 12 columns; C "STAGE";
// D empty; E the store's interval text of the output interval; F the first 12
// characters of the plan name mod_data::op_name, trimmed. Units "STAGE", type
// "INST-VAL", single precision.
//
// Module data: mod_data::fname_bin_op, mod_data::op_name (read). Kept for the run: the
// store file table, the first-call switch, the file name.
// Units: water surfaces and coordinates in the plan's units (ft or m); interval in hours.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep {

std::string q2d_qvx_out_filename(const std::string& fname_bin_op);

// ws, x, y: n values each (point water surface, x and y coordinate); interval: output
// interval (h; its absolute value is used); date ddMMMyyyy, time hhmm; is_close: close
// the store file after the values are stored.
void q2d_qvx_out_write(std::span<const double> ws, std::span<const double> x, std::span<const double> y, int32_t n,
                       float interval, std::string_view date, std::string_view time, bool is_close);

}  // namespace wep
