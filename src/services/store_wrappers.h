// The one boundary between the program and the calendar, character and store
// library: every call goes through a wrapper named jov_ plus the library
// routine's name (ijov_ when the result is an integer), which passes its
// arguments on unchanged and returns the routine's result unchanged.
//
// Wrappers that add something:
//   jov_zpath      builds the pathname in a 511-character work text, then copies
//                  the first `length` characters into the caller's text (cut to it)
//   ijov_m2ihm     1440 minutes -> "2400" and 2400 without calling m2ihm
//   jov_when       date (7 characters, 15DEC26) and time (8 characters, 13:07:45)
//   jov_when_full  date as style 104 of today (15DEC2026) and the time of `when`
//   jov_isnan      true when a single-precision value is NaN or infinite
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/array.h"

namespace wep {

// ---- character library
void jov_upcase(std::string& text);
float jov_xreal(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& status);
void jov_chrlnb(std::string_view text, int32_t& last);
void jov_ljstr(std::string_view text, int32_t ibeg, int32_t nchar, std::string& out, int32_t obeg);

// ---- calendar library
void jov_datjul(std::string_view text, int32_t& jul, int32_t& status);
void jov_datymd(std::string_view text, int32_t& year, int32_t& month, int32_t& day, int32_t& status);
void jov_ymddat(int32_t year, int32_t month, int32_t day, int32_t style, std::string& text, int32_t& nchar,
                int32_t& status);
void jov_getime(std::string_view text, int32_t first, int32_t nchar, int32_t& jul_start, int32_t& min_start,
                int32_t& jul_end, int32_t& min_end, int32_t& status);
void jov_juldat(int32_t jul, int32_t style, std::string& text, int32_t& nchar);
int32_t ijov_idaywk(int32_t jul);
void ijov_inctim(int32_t interval, int32_t unit_flag, int32_t n, int32_t jul_start, int32_t min_start,
                 int32_t& jul_end, int32_t& min_end);
int32_t ijov_iymdjl(int32_t year, int32_t month, int32_t day);
int32_t ijov_jliymd(int32_t jul, int32_t& year, int32_t& month, int32_t& day);
int32_t ijov_ihm2m(std::string_view text);
int32_t ijov_m2ihm(int32_t minutes, std::string& text);
void jov_curtim(int32_t& jul, int32_t& minutes);
void jov_when(std::string& date_text, std::string& time_text);
void jov_when_full(std::string& date_text, std::string& time_text);

// ---- time-series store
void jov_zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue);
void jov_zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status);
void jov_zclose(std::span<int32_t> ifltab);
void jov_zgintl(int32_t& minutes, std::string& interval_text, int32_t& nvals, int32_t& status);
void jov_zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
               std::string_view f, std::string& pathname, int32_t& npath);
void jov_zsrts(std::span<int32_t> ifltab, std::string_view pathname, std::string_view start_date,
               std::string_view start_time, int32_t nvals, std::span<const float> values, std::string_view units,
               std::string_view type, int32_t plan, int32_t& status);
void jov_zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
               std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
               std::string_view type, int32_t insert, int32_t& status);
void jov_zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
                 std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
                 bool flags_given, std::string_view units, std::string_view type,
                 std::span<const int32_t> user_header, int32_t nuhead, int32_t insert, int32_t& status);
void jov_zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
              std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
              std::span<const float> values, std::span<const std::string> labels, bool label_switch,
              std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status);
void jov_zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
                int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
                std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
                std::span<const float> values, int32_t plan, int32_t& status);
void jov_zchkpn(std::string_view pathname, int32_t npath, int32_t& status);
void jov_zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t& nvals, bool& exists,
                std::string& type_text, int32_t& itype);

// ---- numeric check
bool jov_isnan(float value);

}  // namespace wep
