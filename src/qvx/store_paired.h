// Paired-data records of the time-series store: one column of ordinates and up to 100
// curves of values over them, with units and types of both axes and optional labels.
//
//   zspdi    the common writer (single or double values)
//   zspd     single-precision values
//   zptpfd   the profile form (labels stored when the label count is positive, no user header)
//
// Record: data type 200 (single) or 205 (double), an internal header, no compression
// header, the caller's user header, the data. Internal header words (1-based): 1 number of
// ordinates NORD, 2 number of curves NCURVE, 3 horizontal axis code (2 or 1), 4-5 X units,
// 6-7 X type, 8-9 Y units, 10-11 Y type (8 characters each); with labels 12 ..
// 11 + 3*NCURVE the labels, 12 characters each; when the longest label has more than 12
// characters, word 12 + 3*NCURVE the long-label length L in words, then NCURVE long labels
// of L words (labels cut at 100 characters). Data: the NORD ordinates, then each curve's
// NORD values (two words a value for doubles, exchanged on a file of the other byte order).
//
// Plans: 10 writes the record with room for all curves (zeros, blank labels) and then the
// ordinates only; 11 replaces curve NCURVE (and its label) of an existing record; any other
// plan is passed to the record writer with the whole record.
//
// Statuses: 0 stored; -4 fewer than one ordinate; -5 fewer than one or more than 100 curves,
// a plan-10 record above 500000 data words, or fewer values given than the record holds;
// -1 plan 11 and the record is missing; otherwise the record writer's status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep::qvx {

void zspdi(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
           std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
           std::span<const float> values, std::span<const double> dvalues, bool use_double,
           std::span<const std::string> labels, bool label_switch, std::span<const int32_t> user_header,
           int32_t nuhead, int32_t plan, int32_t& status);

void zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
          std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
          std::span<const float> values, std::span<const std::string> labels, bool label_switch,
          std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status);

void zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
            int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
            std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
            std::span<const float> values, int32_t plan, int32_t& status);

}  // namespace wep::qvx
