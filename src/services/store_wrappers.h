// The one boundary between the program and the calendar and character library:
// every call goes through a wrapper named jov_ plus the library routine's name
// (ijov_ when the result is an integer), which passes its arguments on unchanged
// and returns the routine's result unchanged. The wrappers of the time-series
// store (jov_z...) sit with the store library, in qvx/store_wrappers.h.
//
// Wrappers that add something:
//   ijov_m2ihm     1440 minutes -> "2400" and 2400 without calling m2ihm
//   jov_when       date (7 characters, 15DEC26) and time (8 characters, 13:07:45)
//   jov_when_full  date as style 104 of today (15DEC2026) and the time of `when`
//   jov_isnan      true when a single-precision value is NaN or infinite
#pragma once

#include <cstdint>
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

// ---- numeric check
bool jov_isnan(float value);

}  // namespace wep
