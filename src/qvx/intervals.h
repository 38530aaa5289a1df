// Standard intervals and time blocks of the time-series store.
//
//   interval_table   the 29 rows: E-part text, interval (minutes; negative codes for
//                    the irregular block kinds) and values per standard block
//   zgintl           text -> interval (mode 1), interval -> text (mode 2), listing
//                    of the table (modes 3 and 4)
//   zbegdt           start date and block kind of the regular block holding a day
//   block_first_day  day number of a block's first value position (weekly series:
//                    moved back to a Sunday)
//   zpseudorts       pseudo-regular E part ("~1HOUR") <-> irregular block kind
//
// Module data: the position of the table listing of modes 3 and 4 (one listing at
// a time in the whole program).
//
// Dates are day numbers (day 1 = 1 January 1900), times minutes past midnight
// 1..1440; intervals in minutes. Block kinds: 1 day, 2 month, 3 year, 4 decade,
// 5 century. The file's version code, which decides the block of 15- to 59-minute
// data, is passed in by the caller (a word of the file table).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wep::qvx {

struct IntervalRow {
    const char* text;   // E-part text (at most 10 characters)
    int32_t minutes;    // interval (minutes), or -1..-5 for the irregular block kinds
    int32_t nvals;      // most values one standard block of a regular series holds
};
inline constexpr int32_t num_intervals = 29;
inline constexpr int32_t num_regular_intervals = 24;  // rows 1..24; rows 25..29 irregular kinds
extern const std::array<IntervalRow, num_intervals> interval_table;  // index 0 = row 1

inline constexpr int32_t interval_week = 10080;     // 1WEEK (minutes)
inline constexpr int32_t interval_month = 43200;    // 1MON, a calendar interval
inline constexpr int32_t interval_year = 525600;    // 1YEAR, a calendar interval
inline constexpr int32_t version_code_day_blocks_15min = 7299;  // up to this code 15-59 minute data use day blocks

// `mode_status` in: the mode 1..4; out: the status. `text` is the caller's buffer.
void zgintl(int32_t& interval, std::string& text, int32_t& nvals, int32_t& mode_status);

// Start of the standard block of a regular series of `interval` minutes that holds day `jul`.
void zbegdt(int32_t jul, int32_t interval, int32_t& year, int32_t& month, int32_t& day, int32_t& block_kind,
            int32_t version_code);

// The day number of a block that begins on the date (year, month, day): for weekly
// series the nearest Sunday at or before it (the D part keeps the unmoved date).
int32_t block_first_day(int32_t year, int32_t month, int32_t day, int32_t interval);

// mode 1: pseudo-regular -> irregular (interval out); mode 2: irregular ->
// pseudo-regular for `interval`. `path_out` keeps its size. Status 0 or -1 (or
// 1 when mode 1 meets "~" followed by an irregular kind); other modes leave the
// status untouched.
void zpseudorts(std::string_view path_in, std::string& path_out, int32_t& interval, int32_t mode, int32_t& status);

}  // namespace wep::qvx
