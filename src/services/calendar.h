// Calendar library: Julian day numbers (day 1 = 1 January 1900, -777777 = no
// date), dates as year/month/day, date texts in numbered styles, hhmm texts,
// the normal form of (day, minutes) times, stepping and counting intervals
// (including the calendar intervals tri-month, semi-month, month and year),
// time-window texts and the current date and time.
//
//   iymdjl     date -> Julian day               jliymd   Julian day -> date
//   addcentury two-digit year -> year in the window C-90 .. C+10 (C = current year)
//   datcln, datcll  (day, minutes) -> normal form, minutes in 1..1440
//   ictime     compare two times (-1, 0, 1)     idaywk   day of week, 1 = Sunday
//   datymd, datjul   read a date text           ymddat, juldat   write a date text
//   ihm2m      hhmm text -> minutes             m2ihm    minutes -> hhmm
//   inctim     step a time by n intervals       nopers   whole intervals between two times
//   getime     parse a time-window text
//   curtim, datime, cdate, ctime, when          current date and time
//
// Units: intervals in minutes (days when the unit flag is 1); minutes past
// midnight 1..1440 in normal form (midnight is 1440 of the day that ends).
// The current date and time come from `systim`, which reads the program's injectable
// clock. No routine prints or stops: failures are
// returned as -777777 (day), -1 (minutes, status), blank or "*" texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wep {

inline constexpr int32_t no_julian_day = -777777;  // "no date"

// Calendar interval lengths (minutes)
inline constexpr int32_t interval_trimonth = 14400;
inline constexpr int32_t interval_semimonth = 21600;

int32_t iymdjl(int32_t year, int32_t month, int32_t day);
int32_t jliymd(int32_t jul, int32_t& year, int32_t& month, int32_t& day);
void addcentury(int32_t& year);
void datcln(int32_t jul_in, int32_t min_in, int32_t& jul_out, int32_t& min_out);
void datcll(int32_t jul_in, int32_t min_in, int32_t& jul_out, int32_t& min_out);
int32_t ictime(int32_t jul1, int32_t min1, int32_t jul2, int32_t min2);
int32_t idaywk(int32_t jul);

void datymd(std::string_view text, int32_t& year, int32_t& month, int32_t& day, int32_t& status);
void datjul(std::string_view text, int32_t& jul, int32_t& status);
// `text` is the caller's buffer: its length is kept and it is filled blank-padded.
void ymddat(int32_t year, int32_t month, int32_t day, int32_t style, std::string& text, int32_t& nchar,
            int32_t& status);
void juldat(int32_t jul, int32_t style, std::string& text, int32_t& nchar);

int32_t ihm2m(std::string_view text);
int32_t m2ihm(int32_t minutes, std::string& text);

void inctim(int32_t interval, int32_t unit_flag, int32_t n, int32_t jul_start, int32_t min_start, int32_t& jul_end,
            int32_t& min_end);
int32_t nopers(int32_t interval, int32_t unit_flag, int32_t jul_start, int32_t min_start, int32_t jul_end,
               int32_t min_end);
void getime(std::string_view text, int32_t first, int32_t nchar, int32_t& jul_start, int32_t& min_start,
            int32_t& jul_end, int32_t& min_end, int32_t& status);

// Local day number (day 1 = 1 January 1900) and seconds past local midnight.
void systim(int32_t& jul, int32_t& seconds);
void curtim(int32_t& jul, int32_t& minutes);
void datime(int32_t& year, int32_t& day_of_year, int32_t& tenths_of_seconds);
void cdate(std::string& text);
void ctime(std::string& text);
void when(std::string& date_text, std::string& time_text);

}  // namespace wep
