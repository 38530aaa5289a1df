// Irregular-interval series of the time-series store: points (time, value, optional flag)
// at ascending times, cut into blocks of a calendar span named by the E part ("IR-DAY",
// "IR-MONTH", "IR-YEAR", "IR-DECADE", "IR-CENTURY", or a pseudo-regular "~" interval),
// each block one record whose D part is the block's start date, merged by time into the
// points already stored.
//
//   zsits, zsitsx, zsitsxd   the single, single with flags and user header, and double entries
//   zsitsi                   the common writer (with coordinates and descriptors)
//   zirbeg                   block kind, first day of the block holding a day, initial size, growth step
//   irregular_block_size     the slots reserved for n points
//
// Times: minutes from 0000 of the base day; inside a block, minutes from 0000 of its first
// day. A block holds the points after 0000 of its first day up to 2400 of its last day.
// Block record: type 110 (single) or 115 (double); internal header of 28 words (1 block size,
// 2 points, 3 first day, 4 relative time of the last point, 5 pseudo-regular interval,
// 6-7 units, 8-9 type, 10 zone offset, 11-16 zone name, 17-22 up to 3 double coordinates,
// 23-28 up to 6 descriptors); data of block size * (2 | 3 | 4) words: time, value (1 or 2
// words), flag when the series has flags; the spare slots zero.
//
// Insert mode 1 replaces the time window of the new points (a -902.0 first or last point
// marks the window and is not stored); any other mode merges point by point.
//
// A D part beginning "TS-" is a time pattern: all points go into one record of type 111
// under the pathname (the 28-word header with words 1 and 2 the number of points, 3 the
// first block's first day, 4 the last point's relative time; two words a point: the time
// from 0000 of that day and the value in single precision, double values narrowed), and
// then into the dated blocks as any series. At message level 9 the entry, the first 25
// points, the block reads and the points stored are traced.
//
// Statuses (irregular_status): 0 stored; -12 the file not open; 4 no points; 30 times not
// ascending; 24 not an irregular series; 21 a block above the 500,000-word work buffer (a time
// pattern of 250,000 points or more); 16 a stored block longer than the work buffer or than
// its own header says (nothing is read or written for it); 22 arguments that do not hold the
// points, coordinates or descriptors the counts say (more than 3 coordinates or 6
// descriptors); otherwise the record writer's status.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace wep::qvx {

inline constexpr int32_t irregular_buffer_words = 500000;
inline constexpr double window_marker = -902.0;
inline constexpr int32_t type_irregular = 110;          // data type of a block of single values
inline constexpr int32_t type_irregular_double = 115;   // data type of a block of double values
inline constexpr int32_t type_irregular_pattern = 111;  // data type of a time-pattern record

// Statuses of the irregular-series writer; any other is the record writer's.
namespace irregular_status {
inline constexpr int32_t ok = 0;
inline constexpr int32_t not_opened = -12;    // the file table is not an open file's
inline constexpr int32_t no_points = 4;
inline constexpr int32_t too_long = 16;       // a stored block longer than the buffer or its own header
inline constexpr int32_t too_large = 21;      // a block (or time pattern) above the work buffer
inline constexpr int32_t bad_arguments = 22;  // arguments that do not hold what the counts say
inline constexpr int32_t not_irregular = 24;  // the pathname is not an irregular series'
inline constexpr int32_t not_ascending = 30;  // times not ascending
}  // namespace irregular_status

void zirbeg(std::span<int32_t> ifltab, int32_t jul, std::string_view e_part, int32_t& year, int32_t& month,
            int32_t& day, int32_t& kind, int32_t& initial, int32_t& step);

int32_t irregular_block_size(int32_t n, int32_t initial, int32_t step);

void zsitsi(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
            std::span<const float> values, std::span<const double> dvalues, bool use_double, int32_t npts,
            int32_t base_day, std::span<const int32_t> flags, bool flags_given, std::string_view units,
            std::string_view type, std::span<const int32_t> user_header, int32_t nuhead,
            std::span<const double> coordinates, int32_t ncoords, std::span<const int32_t> descriptors,
            int32_t ndescriptors, int32_t insert, int32_t& status);

void zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
           std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
           std::string_view type, int32_t insert, int32_t& status);

void zsitsx(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
            std::span<const float> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
            bool flags_given, std::string_view units, std::string_view type, std::span<const int32_t> user_header,
            int32_t nuhead, int32_t insert, int32_t& status);

void zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
             std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
             bool flags_given, std::string_view units, std::string_view type, std::span<const int32_t> user_header,
             int32_t nuhead, int32_t insert, int32_t& status);

}  // namespace wep::qvx
