// Simulation time texts: advancing the calendar date of the simulation clock by
// a time step, and turning hours into the date, clock and stamp texts of the
// progress lines, the text output, the HDF5 attributes and the store export.
//
//   date_inc        add dt (single) to the hour and move whole days into the date
//   ddate           add dt (double); whole days forward, day-of-year counter kept
//   ddate_neg       add a negative dt; whole days backward
//   hours_date_to_timestamp        "05JAN1999 13:07:45"      (18 characters)
//   hours_date_to_timestamp_frac   "05JAN1999 13:07:45:250"  (22 characters)
//   timestamp_hours_from_org       stamp of a time given in hours after an origin
//   hours_to_ch_h_m_s   "hh:mm:ss"          hours_to_ch_m_s_ms   "mm:ss.mmm"
//   hours_to_ch_h_m_s_ms "hh:mm:ss.mmm"     hours_to_ch_m_s      "mm:ss"
//   hours_to_h_m_s      the same split as integers
//   hours_to_mil        military time "hhmm"
//   number_of_periods   whole intervals (seconds) between two date/time texts
//
// Units: hours (h) of the day 0..24 and durations in hours; the date text is
// style 104 of ymddat ("05JAN1999", 9 characters). The text arguments are
// resized to the lengths given above.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wep {

void date_inc(float dt, int32_t& year, int32_t& month, int32_t& day, float& hour, std::string& date_text);
void ddate(double dt, int32_t& day, double& hour, int32_t& month, int32_t& year, int32_t& day_of_year,
           std::string& date_text);
void ddate_neg(double dt, int32_t& day, double& hour, int32_t& month, int32_t& year, int32_t& day_of_year,
               std::string& date_text);

void hours_date_to_timestamp(int32_t year, int32_t month, int32_t day, double hour, std::string& stamp);
void hours_date_to_timestamp_frac(int32_t year, int32_t month, int32_t day, double hour, std::string& stamp);
void timestamp_hours_from_org(double hours, int32_t year, int32_t month, int32_t day, double org_hour,
                              std::string& stamp);

void hours_to_ch_h_m_s(double hours, std::string& text);
void hours_to_ch_m_s_ms(double hours, std::string& text);
void hours_to_ch_h_m_s_ms(double hours, std::string& text);
void hours_to_ch_m_s(double hours, std::string& text);
void hours_to_h_m_s(double hours, int32_t& h, int32_t& m, int32_t& s);
void hours_to_mil(float hours, std::string& text);

// Stops the run when a date or time text is illegal.
void number_of_periods(double interval_seconds, std::string_view date1, std::string_view time1,
                       std::string_view date2, std::string_view time2, int32_t& count);

}  // namespace wep
