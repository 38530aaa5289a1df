// Interval texts of the time-series store's style ("1HOUR", "15MIN", "1DAY",
// "1WEEK", "1MON") or a plain number of hours, turned into hours.
//
//   jov_int_to_hr    text -> hours (single precision); upper-cases the text in place
//   djov_int_to_hr   text -> hours (double precision) in the second argument; upper-cases the text
//   jov_int_to_min   text -> whole minutes (-901 when unreadable or in seconds)
//   check_jov_int    true when the minutes are a standard output interval
//   min_to_jov_int   minutes -> interval text ("15MIN", "2HOUR", "1DAY")
//
// Keywords are searched in the order MON, WEEK, DAY, HOUR, MIN, SEC; -901 hours
// is returned when the number cannot be read.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

inline constexpr float interval_unreadable = -901.0f;

float jov_int_to_hr(std::string& text);
void djov_int_to_hr(std::string& text, double& hours);
int32_t jov_int_to_min(std::string& text);
bool check_jov_int(std::string& text);
std::string min_to_jov_int(int32_t minutes, int32_t& status);

}  // namespace wep
