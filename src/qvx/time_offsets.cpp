// Time offsets, block merge and the quality protection bit (see time_offsets.h).
#include "qvx/time_offsets.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "services/calendar.h"
#include "services/char_lib.h"

namespace wep::qvx {

namespace {

// Converts between a time and its offset inside a standard interval, and merges a run of values
// into one stored block. zofset normalises the time, measures the offset and, when asked, moves
// the time to the interval's end or to a given offset; ten-day, half-month, month and year
// intervals follow the calendar, the others plain minutes. zmovbk fills one block per call and
// advances the caller's 1-based `position`, so a run over several blocks needs repeated calls.
// These constants are nominal lengths in minutes (a month is 30 days) and also serve to recognise
// the interval.
constexpr int32_t week = 10080, trimonth = 14400, semimonth = 21600, month = 43200, year = 525600;

// Subtracts the day numbers of two firsts of the month, so leap years come from iymdjl; December
// takes January of the next year.
int32_t month_days(int32_t y, int32_t m) {
    const int32_t next = m == 12 ? iymdjl(y + 1, 1, 1) : iymdjl(y, m + 1, 1);
    return next - iymdjl(y, m, 1);
}

bool is_calendar(int32_t interval) {
    return interval == trimonth || interval == semimonth || interval == month || interval == year;
}

// Offset inside a calendar interval, or inside an interval of a week or less; -1
// for any other interval.
int32_t offset_of(int32_t jul, int32_t time, int32_t interval) {
    // Hourly, minute 90 gives 30; an exact end such as 120 gives 0.
    if (interval > 0 && interval <= 1440) return time % interval;
    if (interval == week) {
        // Day 1 of the week at minute 60 gives 60; day 7 at 1440 gives 10080, the week's end,
        // hence 0.
        const int32_t off = time + 1440 * (idaywk(jul) - 1);
        return off == week ? 0 : off;
    }
    if (!is_calendar(interval)) return -1;
    int32_t y = 0, m = 0, d = 0;
    jliymd(jul, y, m, d);
    const bool last_day = d == month_days(y, m);
    // Real months rarely have the nominal length, so the end of a period is recognised by date
    // before any arithmetic.
    if (time == 1440 && ((interval != year && last_day) || (interval == year && m == 12 && d == 31))) return 0;
    // Days 30 and 31 count as day 29, which keeps the offset below the interval: the 31st at
    // minute 360 gives 9 * 1440 + 360 - 1440 = 11880 of 14400.
    const int32_t dd = d >= 30 ? 29 : d;
    int32_t off = 0;
    if (interval == trimonth || interval == semimonth) {
        off = (dd % (interval == trimonth ? 10 : 15)) * 1440 + time - 1440;
        // On the period's last day (the 10th, 20th or 15th) before its end, the
        // formula falls one interval short: the day is the last of its period.
        if (off < 0) off += interval;
    } else if (interval == month) {
        off = (d - 1) * 1440 + time;
        // Day 31 takes the offset of day 30, so the result stays within the nominal 43200.
        if (off > month) off = 29 * 1440 + time;
    } else {
        off = (jul - iymdjl(y, 1, 1)) * 1440 + time;
    }
    return off;
}

// Moves a time with a non-zero offset to the end of its interval.
void move_to_end(int32_t& jul, int32_t& time, int32_t interval, int32_t off) {
    // Needs a non-zero offset: with 0, a time already at its end would move one whole interval on.
    // Hourly, minute 90 with offset 30 becomes 120.
    if (!is_calendar(interval)) {
        datcln(jul, time + interval - off, jul, time);
        return;
    }
    int32_t y = 0, m = 0, d = 0;
    jliymd(jul, y, m, d);
    const int32_t last = month_days(y, m);
    int32_t end_day = last;
    if (interval == trimonth) end_day = d <= 10 ? 10 : (d <= 20 ? 20 : last);
    if (interval == semimonth) end_day = d <= 15 ? 15 : last;
    if (interval == year) {
        m = 12;
        end_day = 31;
    }
    jul = iymdjl(y, m, end_day);
    time = 1440;
}

// Exact comparison works because both codes are whole numbers that a float holds exactly, also
// after widening.
bool is_missing(double v) { return v == -901.0 || v == -902.0; }

void write_lines(const BlockMergeSettings& s, std::initializer_list<std::string> lines) {
    if (s.message_level < 1 || !s.out) return;
    for (const std::string& l : lines) s.out(l);
}

std::string date_text(int32_t jul) {
    std::string t(9, ' ');
    int32_t n = 0;
    juldat(jul, 104, t, n);
    return t;
}

}  // namespace

// Mode 1 moves the time to the interval's end and returns the old offset; mode 2 reads `offset`
// and sets the time to it; other modes only measure. The time is normalised in each case, and -1
// marks an unsupported interval.
void zofset(int32_t& jul, int32_t& time, int32_t interval, int32_t mode, int32_t& offset) {
    datcln(jul, time, jul, time);
    const int32_t off = offset_of(jul, time, interval);
    if (off < 0) {
        offset = -1;
        return;
    }
    if ((mode == 1 || mode == 2) && off != 0) move_to_end(jul, time, interval, off);
    if (mode == 2) {
        if (offset == 0) return;
        // An offset equal to the interval is accepted. On refusal the time has already been moved
        // to the interval's end.
        if (offset < 0 || offset > interval) {
            offset = -1;
            return;
        }
        // One interval back from the end, then forward by the offset: hourly, minute 90 with
        // offset 15 goes to 120, 60, 75.
        inctim(interval, 0, -1, jul, time, jul, time);
        datcln(jul, time + offset, jul, time);
        return;
    }
    offset = off;
}

void zmovbk(std::span<const float> values, std::span<const double> dvalues, bool input_double, bool block_double,
            std::span<const int32_t> flags, bool flags_given, bool block_flags, int32_t& position, int32_t nvals,
            int32_t jul_first, int32_t time_first, int32_t interval, std::span<int32_t> block, int32_t block_len,
            int32_t jul_block, int32_t plan, int32_t& status, const BlockMergeSettings& settings) {
    status = 0;
    // 1-based slot of the value at `position`. Hourly from 01:00, the next day's block with
    // `position` 25 gives -23 + 25 - 1 = 1.
    const int32_t index = nopers(interval, 0, jul_block, 0, jul_first, time_first) + position - 1;
    if (index < 1) {
        char nums[120];
        std::snprintf(nums, sizeof nums, " %10d %10d %10d %10d", index, position, jul_block, jul_first);
        write_lines(settings, {" ***** ERROR - ZMOVBK - Illegal Starting Date", nums,
                               " Block start: " + date_text(jul_block) + "   First value: " + date_text(jul_first)});
        status = 21;
        return;
    }
    const bool with_flags = flags_given || block_flags;
    const bool narrow = input_double && !block_double;
    // Counted in 64 bits so that a large `block_len` cannot overflow; a slot takes one or two
    // words plus one for a flag.
    const int64_t words_needed =
        static_cast<int64_t>(block_len) * ((block_double ? 2 : 1) + (block_flags ? 1 : 0));
    const bool input_short = position < 1 || static_cast<std::size_t>(std::max(nvals, 0)) >
                                                 (input_double ? dvalues.size() : values.size()) ||
                             (flags_given && static_cast<std::size_t>(std::max(nvals, 0)) > flags.size());
    // Refused before anything is written, with `position` unchanged. Double input for a single
    // block passes only when flags are involved, and is then narrowed in the loop.
    if ((narrow && !with_flags) || words_needed > static_cast<int64_t>(block.size()) || input_short) {
        write_lines(settings, {" ***** ERROR - ZMOVBK - Illegal operation"});
        status = 22;
        return;
    }
    // Stops at the end of the block or of the input: slot 20 of 24 with 100 values left moves 5.
    // It is zero or negative when the slot lies past the block.
    const int32_t nmove = std::min(block_len - index + 1, nvals - position + 1);
    if (plan >= 0 && !input_double && !block_double && !block_flags && !settings.tolerance_on && nmove > 0) {
        // Every value replaces its slot: the loop below without its tests. A signalling NaN
        // is stored quiet, as by the loop's passage through a double.
        const float* src = values.data() + (position - 1);
        int32_t* dst = block.data() + (index - 1);
        for (int32_t k = 0; k < nmove; ++k) {
            uint32_t u = std::bit_cast<uint32_t>(src[k]);
            // Exponent bits all set with a non-zero fraction is a NaN; infinities have a zero
            // fraction and stay as they are.
            if ((u & 0x7f800000u) == 0x7f800000u && (u & 0x007fffffu) != 0) u |= 0x00400000u;
            dst[k] = static_cast<int32_t>(u);
        }
        position += nmove;
        return;
    }
    for (int32_t k = 0; k < nmove; ++k) {
        const auto bi = static_cast<std::size_t>(index + k);  // block position, 1-based
        const auto ii = static_cast<std::size_t>(position + k);  // input position, 1-based
        const double nv = input_double ? dvalues[ii - 1] : static_cast<double>(values[ii - 1]);
        double ov = 0.0;
        if (block_double) {
            // A double spans two integer words with no alignment guarantee, hence memcpy.
            std::memcpy(&ov, &block[2 * bi - 2], sizeof ov);
        } else {
            ov = std::bit_cast<float>(block[block_flags ? 2 * bi - 2 : bi - 1]);
        }
        // Plan -1 fills only missing slots, -4 skips missing input, and other codes store every
        // value.
        const bool store = plan >= 0 || (plan == -1 ? is_missing(ov) : (plan == -4 ? !is_missing(nv) : true));
        if (!store) continue;
        int32_t* flag_slot = nullptr;
        // Flags alternate with single values but follow all the doubles: slot 3 of 24 has its flag
        // at word index 5 or at 50.
        if (block_flags)
            flag_slot = block_double ? &block[2 * static_cast<std::size_t>(block_len) + bi - 1] : &block[2 * bi - 1];
        const int32_t new_flag = flags_given ? flags[ii - 1] : 0;
        // A protected slot yields only to a new flag that is protected too; value and flag are
        // then both kept.
        if (with_flags && settings.quality_protect && flags_given && flag_slot != nullptr && ztstqp(*flag_slot) &&
            !ztstqp(new_flag))
            continue;
        // A value within the tolerance leaves the old value and its flag untouched.
        if (settings.tolerance_on) {
            const bool same = (block_double || input_double) ? leqnerd(ov, nv, settings.tolerance)
                                                             : leqner(static_cast<float>(ov), static_cast<float>(nv),
                                                                      settings.tolerance);
            if (same) continue;
        }
        if (block_double) {
            std::memcpy(&block[2 * bi - 2], &nv, sizeof nv);
        } else {
            block[block_flags ? 2 * bi - 2 : bi - 1] = std::bit_cast<int32_t>(static_cast<float>(nv));
        }
        if (flag_slot != nullptr) *flag_slot = new_flag;
    }
    // Points to the first value not yet handled, skipped ones included; nvals + 1 means the input
    // is used up.
    position += std::max(nmove, 0);
}

// Tests the top bit, shifting as unsigned so that the sign is not extended.
bool ztstqp(int32_t flag) { return (static_cast<uint32_t>(flag) >> 31) != 0; }

}  // namespace wep::qvx
