// Regular-interval series of the time-series store: a start date and time, the interval
// of the pathname's E part and a run of values, cut into the standard blocks of the
// interval, one record per block (D part the block's start date).
//
//   zsrts    the store entry of this system: single values, no flags, the stored user
//            header kept, no compression request
//   zsrtsx   single values with flags, user header and compression settings
//   zsrtsc   single or double values with coordinates and a time zone
//   zsrtsi   the core all three end in: the checks, the time window, the block loop
//            (lookup, read, merge or in-place update, compression, write)
//   zuprts   in-place update of the stretch of an uncompressed single block the values cover
//   zsrtpa   a time pattern (D part "TS-..."): one record of type 101
//   zptdts   a series given by parts A, B, C, F, a time window and an interval in minutes:
//            the pathname built (D blank, E the interval's text), the values counted
//            from the window, header words after the 21st stored as user header, stored
//            through zsrtsx (a status of -1 .. -4 on entry asks for plan 1 .. 4; 12 an
//            interval that is not a standard one, 15 a window of fewer than one value)
//   value_time   the time a value stored at a standard time was given at
//
// Record of a block: internal header of 24 words (1 time offset, 2-3 units, 4-5 type,
// 6 time-zone offset or -1, 7-12 zone name, 13-18 up to 3 double coordinates, 19-24 up
// to 6 coordinate descriptors), the compression header when compressed, the user header,
// the data: single values; value/flag pairs; double values (two words each); double
// values then the flags; or the compressed words. Data types 100 single, 105 double,
// 101 time pattern. Missing values -901 (-902 counts as missing when merging).
//
// Plan codes: 0 replace all; 1 only missing values; 3 replace all and drop blocks left
// entirely missing; 4 only with values that are not missing; other values as 0 (but they
// read the stored blocks).
//
// Every stored length is compared with the room it is read into before it is read (the
// 250,000 words of a block, the 300 words of a compression header): a longer one gives
// status 16 and nothing is read. A coordinate count above 3 is refused with status 53
// before anything is written.
//
// Statuses (regular_status): 0; 11 fewer than 1 value; 12 E part not a regular standard interval; 15 bad
// start date, start time or block date; 16 stored block longer than its room; 21/22 merge
// refused; 24 bad pathname; 30 read-only file or a double time pattern; 51 compression
// method above 5 or a compressed block that cannot be decoded; 52 precision outside
// -6..6; 53 more than 3 coordinates; 1 in-place position before the block; otherwise the
// file's status (catalogue, read, write error, damaged file).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace wep::qvx {

inline constexpr float series_missing = -901.0f;
inline constexpr float series_missing_alt = -902.0f;
inline constexpr int32_t series_ihead_words = 24;
inline constexpr int32_t type_regular = 100;
inline constexpr int32_t type_regular_double = 105;
inline constexpr int32_t type_time_pattern = 101;

// Statuses of the regular-series writer; any other is the file's own.
namespace regular_status {
inline constexpr int32_t ok = 0;
inline constexpr int32_t before_block = 1;           // in-place position before the block
inline constexpr int32_t not_opened = 5;             // the file table is not an open file's
inline constexpr int32_t damaged = 11;               // a stored information block that cannot be used
inline constexpr int32_t too_few_values = 11;        // fewer than 1 value, or fewer given than counted
inline constexpr int32_t bad_interval = 12;          // E part not a regular standard interval
inline constexpr int32_t bad_time = 15;              // bad start date, start time or block date
inline constexpr int32_t too_long = 16;              // stored block longer than its room
inline constexpr int32_t bad_pathname = 24;
inline constexpr int32_t read_only = 30;             // the file has read access only
inline constexpr int32_t double_pattern = 30;        // a time pattern in double values
inline constexpr int32_t bad_compression = 51;       // method above 5, or a block that cannot be decoded
inline constexpr int32_t bad_precision = 52;         // precision outside -6..6
inline constexpr int32_t too_many_coordinates = 53;  // more than 3 coordinates
}  // namespace regular_status

void zsrts(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
           int32_t nvals, std::span<const float> values, std::string_view cunits, std::string_view ctype, int32_t iplan,
           int32_t& istat);

void zsrtsx(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, std::span<const float> values, std::span<const int32_t> flags, bool lflags,
            std::string_view cunits, std::string_view ctype, std::span<const int32_t> uhead, int32_t nuhead,
            int32_t iplan, int32_t jcomp, float basev, bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat);

void zsrtsc(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, bool ldouble, std::span<const float> values, std::span<const double> dvalues,
            std::span<const int32_t> flags, bool lflags, std::string_view cunits, std::string_view ctype,
            const std::array<double, 3>& coords, int32_t ncoords, const std::array<int32_t, 6>& icdesc,
            int32_t ncdesc, std::string_view csupp, int32_t itzone, std::string_view ctzone, int32_t iplan,
            int32_t jcomp, float basev, bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat);

// `nuhead` -1 keeps the stored user header.
void zsrtsi(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, bool ldouble, std::span<const float> values, std::span<const double> dvalues,
            std::span<const int32_t> flags, bool lflags, std::string_view cunits, std::string_view ctype,
            std::span<const int32_t> uhead, int32_t nuhead, const std::array<double, 3>& coords, int32_t ncoords,
            const std::array<int32_t, 6>& icdesc, int32_t ncdesc, int32_t iplan, int32_t jcomp, float basev,
            bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat);

// The record's information block must be in the library's information buffer.
void zuprts(std::span<int32_t> ifltab, int32_t jul_start, int32_t min_start, int32_t interval, int32_t jul_block,
            int32_t& position, int32_t nblock, int32_t nvals, std::span<const float> values,
            std::span<const int32_t> flags, bool lflags, int32_t plan, int32_t& istat);

void zsrtpa(std::span<int32_t> ifltab, std::string_view cpath, std::span<const float> values, int32_t nvals,
            std::string_view cunits, std::string_view ctype, std::span<const int32_t> uhead, int32_t nuhead,
            int32_t iplan, int32_t& istat);

// `nvals` out: the number of values of the window (the values array must hold them, else
// status 11 and nothing is stored); `unused` is not read.
void zptdts(std::span<int32_t> ifltab, std::string_view cpa, int32_t npa, std::string_view cpb, int32_t npb,
            std::string_view cpc, int32_t npc, std::string_view cpf, int32_t npf, int32_t jul_start,
            int32_t min_start, int32_t jul_end, int32_t min_end, int32_t interval, std::span<const int32_t> header,
            int32_t nheader, int32_t unused, std::span<const float> values, int32_t& nvals, std::string_view cunits,
            std::string_view ctype, int32_t& istat);

// The time (day number, minutes) a value stored at standard time (jul, minutes) was
// given at, for the time offset of the block's internal header: the standard time itself
// when the offset is 0, else the time `interval - offset` minutes before it (intervals of
// a day or less; longer intervals keep the offset in minutes past the interval's start).
void value_time(int32_t jul, int32_t minutes, int32_t interval, int32_t offset, int32_t& jul_out,
                int32_t& minutes_out);

}  // namespace wep::qvx
