// Helpers of the regular-series writer: the time offset of a series inside its
// standard interval, the merge of new values into a stored block, and the
// protection bit of a quality flag.
//
//   zofset   offset of a date and time past the start of its standard interval;
//            optionally moves the time to the interval's end or to a given offset
//   zmovbk   merges values (and quality flags) into a block by the plan code, the
//            quality protection and the tolerance settings
//   ztstqp   whether a quality flag carries the protection bit
//
// Times are day numbers (day 1 = 1 January 1900) and minutes past midnight
// 1..1440; intervals in minutes, with the calendar intervals 14400 (tri-month),
// 21600 (semi-month), 43200 (month) and 525600 (year). Missing values are -901
// and -902.
//
// Block layouts in the word area `block` (block length NB values):
//   single, no flags: word i = value i;  single with flags: words 2i-1, 2i = value
//   i and its flag;  double: words 2i-1..2i = value i (memory order of a double),
//   followed, with flags, by the flags in words 2NB+1 .. 3NB.
//
// The library settings zmovbk depends on (quality protection `QPRO`, the
// tolerance `TOL`, the message level and unit) are passed in.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace wep::qvx {

// Writes one line to the store's message unit.
using StoreLineOut = std::function<void(const std::string&)>;

// mode 0: compute; 1: also move the time to the end of its interval; 2: also
// move it to the given `offset` inside the interval (then `offset` is input and
// stays as given). `offset` out: the offset in minutes, -1 when the interval is
// not a standard one or the given offset is out of range.
void zofset(int32_t& jul, int32_t& time, int32_t interval, int32_t mode, int32_t& offset);

struct BlockMergeSettings {
    bool quality_protect = false;  // QPRO: protected stored values need a protected new flag
    bool tolerance_on = false;     // TOL set: replace only values that differ by more than it
    float tolerance = 0.0f;        // the tolerance (value units)
    int32_t message_level = 4;     // the store's message level (errors from 1)
    StoreLineOut out;              // the store's message unit
};

// Status 0; 21 when the first value lies before the block start; 22 for double
// values into a single block without flags (or areas too small for the counts).
void zmovbk(std::span<const float> values, std::span<const double> dvalues, bool input_double, bool block_double,
            std::span<const int32_t> flags, bool flags_given, bool block_flags, int32_t& position, int32_t nvals,
            int32_t jul_first, int32_t time_first, int32_t interval, std::span<int32_t> block, int32_t block_len,
            int32_t jul_block, int32_t plan, int32_t& status, const BlockMergeSettings& settings = {});

// Bit 32 counted from the lowest bit of the first byte, in the library's own
// (little-endian) byte order: the top bit of the flag word.
bool ztstqp(int32_t flag);

}  // namespace wep::qvx
