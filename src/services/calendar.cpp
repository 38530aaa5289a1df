// Calendar library: Julian days, date texts, hhmm texts, stepping and counting
// intervals, time windows and the current date and time. See calendar.h.
#include "services/calendar.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "core/array.h"
#include "core/text.h"
#include "services/char_lib.h"
#include "services/clock.h"

namespace wep {

namespace {

// Days before the first of each month in a common year; iymdjl adds the leap day from March on.
constexpr std::array<int32_t, 12> days_before = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Three letters per month, so month i (from 0) starts at 3 * i. Texts must be in upper case before
// they are compared with it.
constexpr std::string_view month_abbrev_upper = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr std::array<std::string_view, 12> month_names = {"January", "February", "March",     "April",
                                                           "May",     "June",     "July",      "August",
                                                           "September", "October", "November", "December"};

// Calendar interval kinds: periods per year and days per sub-period.
struct CalendarInterval {
    bool calendar = false;
    int32_t periods = 0;  // P
    int32_t sub_days = 0; // E (semi- and tri-months)
};

// c is an interval in minutes. The ranges take in months of 28 to 31 days (40320 to 44640) and
// years of 365 or 366 days (525600, 527040). An interval of 30 days, 43200 minutes, is therefore
// stepped as a calendar month and not as 30 fixed days.
CalendarInterval classify(int64_t c) {
    if (c == interval_trimonth) return {true, 36, 10};
    if (c == interval_semimonth) return {true, 24, 15};
    if (c >= 40000 && c <= 44999) return {true, 12, 0};
    if (c >= 520001 && c <= 529999) return {true, 1, 0};
    return {};
}

// 2000 is a leap year, 1900 is not.
bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Month m (any value) of year y carried into 1..12.
void carry_month(int32_t& y, int32_t& m) {
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m < 1) {
        m += 12;
        --y;
    }
}

int32_t month_length(int32_t y, int32_t m) {
    // y and m are copies, so carrying them here leaves the caller's date alone.
    carry_month(y, m);
    static constexpr int32_t len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return len[m - 1] + ((m == 2 && is_leap(y)) ? 1 : 0);
}

// Current local year (for the two-digit-year window and dates without a year).
int32_t current_year() { return wall_clock().local_time().year; }

std::string two_digits(int32_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", static_cast<int>(v));
    return b;
}

}  // namespace

// ---------------------------------------------------------------- days and dates

int32_t iymdjl(int32_t year, int32_t month, int32_t day) {
    int32_t y = year, m = month;
    // One year is carried in either direction, which covers months -11 to 24; a month further out
    // fails the range test below. Callers such as inctim pass month 13 and rely on this.
    if (m > 12) {
        m -= 12;
        ++y;
    }
    if (m < 1) {
        m += 12;
        --y;
    }
    // A year below 100 counts as a two-digit year, so the years 0 to 99 themselves have no day
    // number.
    if (y < 100) addcentury(y);
    if (m < 1 || m > 12) return no_julian_day;
    const int64_t yy = y;
    // Counts days so that 1 January 1900 is day 1: 365 * 1900 - 693960 is -460, the leap days up
    // to 1899 add 474 - 18 + 4 = 460, and the day adds 1. The day is not held to the length of the
    // month, so day 0 is the last day of the month before. The sum is formed in 64 bits so that a
    // far year reaches the range test without overflow.
    const int64_t j = 365 * yy - 693960 + (yy - 1) / 4 - (yy - 1) / 100 + (yy - 1) / 400 + day + days_before[m - 1] +
                      ((m >= 3 && is_leap(yy)) ? 1 : 0);
    // A date beyond the range of a day number is no date.
    if (j > INT32_MAX || j < INT32_MIN || j == no_julian_day) return no_julian_day;
    return static_cast<int32_t>(j);
}

// Inverts iymdjl by guessing year and month and then testing first days against jul. Returns 0, or
// -1 with the three outputs set to zero.
int32_t jliymd(int32_t jul, int32_t& year, int32_t& month, int32_t& day) {
    auto fail = [&]() {
        year = month = day = 0;
        return -1;
    };
    const float estimate = static_cast<float>(static_cast<int64_t>(jul) + 693960) / 365.2425f;
    if (estimate < 0.0f) return fail();
    int32_t y = static_cast<int32_t>(estimate);
    int raises = 0;
    // Raises the year until its 1 January lies after jul; the step back below then gives the right
    // year even if the rounded estimate was one too high or too low. The limit on raises ends the
    // search for a number that does not settle.
    while (iymdjl(y, 1, 1) <= jul) {
        ++y;
        if (++raises >= 20) return fail();
    }
    --y;
    // Years below 100 would be read as two-digit years: outside the calendar.
    if (y < 100) return fail();
    const int32_t jan1 = iymdjl(y, 1, 1);
    // No month is shorter than 28 days, so the guess is at most one month too high, and the loop
    // with the step back corrects it. For 1 February the guess is (31 + 28) / 28 = 2, raised to 3
    // and lowered to 2.
    int32_t m = std::min<int32_t>((jul + 28 - jan1) / 28, 12);
    while (m < 13 && iymdjl(y, m, 1) <= jul) ++m;
    --m;
    year = y;
    month = m;
    day = jul + 1 - iymdjl(y, m, 1);
    return 0;
}

void addcentury(int32_t& year) {
    if (year > 100) return;
    const int32_t c = current_year();
    // Places the year between 90 years before and 10 years after the current one. If that is 2024,
    // 34 becomes 2034 and 35 becomes 1935; in 2095, 3 becomes 2103. The result thus depends on the
    // clock at the time of the run.
    int32_t y = (c / 100) * 100 + year;
    if (y > c + 10) y -= 100;
    if (y < c - 90) y += 100;
    year = y;
}

// Brings the minute into 1..1440. Day 100 minute 1500 becomes day 101 minute 60, and day 100
// minute -60 becomes day 99 minute 1380.
void datcln(int32_t jul_in, int32_t min_in, int32_t& jul_out, int32_t& min_out) {
    int32_t d = jul_in, m = min_in;
    if (m > 1440) {
        d += m / 1440;
        m = m % 1440;
    } else if (m < 0) {
        // Division and remainder truncate towards zero, so one more day is borrowed to make the
        // minute positive. Exactly -1440 gives minute 1440 two days back, which is the same moment
        // as minute 0 one day back.
        d += m / 1440 - 1;
        m = m % 1440 + 1440;
    }
    // Midnight has a single form, minute 1440 of the day that ends; equal moments would otherwise
    // compare as different.
    if (m == 0) {
        m = 1440;
        --d;
    }
    jul_out = d;
    min_out = m;
}

void datcll(int32_t jul_in, int32_t min_in, int32_t& jul_out, int32_t& min_out) {
    datcln(jul_in, min_in, jul_out, min_out);
}

int32_t ictime(int32_t jul1, int32_t min1, int32_t jul2, int32_t min2) {
    // Minute 0 of day 100 and minute 1440 of day 99 are the same moment and must give 0, so both
    // times are normalised before the comparison. The result is -1 when the first is earlier, 1
    // when it is later.
    if (min1 < 1 || min1 > 1440) datcln(jul1, min1, jul1, min1);
    if (min2 < 1 || min2 > 1440) datcln(jul2, min2, jul2, min2);
    if (jul1 != jul2) return jul1 < jul2 ? -1 : 1;
    if (min1 != min2) return min1 < min2 ? -1 : 1;
    return 0;
}

// Sunday is 1: day 1, 1 January 1900, was a Monday and gives 2.
int32_t idaywk(int32_t jul) {
    // Floored remainder, so that days before 1900 also give 1..7.
    return ((jul % 7) + 7) % 7 + 1;
}

// ---------------------------------------------------------------- reading date texts

void datymd(std::string_view text, int32_t& year, int32_t& month, int32_t& day, int32_t& status) {
    auto fail = [&]() {
        year = month = day = 0;
        status = -1;
    };
    int32_t last;
    chrlnb(text, last);
    if (last < 3 || last > 40) return fail();
    // A working copy of fixed width, so that the later parts can blank characters in place and
    // read columns up to 40.
    std::string buf = fit(text, 40);
    for (char& c : buf)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    upcase(buf);
    int32_t st;

    // One separator decides for the numeric form; such a text is not tried as a month name
    // afterwards.
    const std::size_t ksep = buf.find_first_of("/-");
    if (ksep != std::string::npos) {
        // Numeric form, month first: m/d[/y] or m-d[-y].
        const int32_t k = static_cast<int32_t>(ksep) + 1;
        if (k == 1) return fail();
        const int32_t m = intgr(buf, 1, k - 1, st);
        if (st != 0 || m < 1 || m > 12) return fail();
        const std::size_t k2s = buf.find_first_of("/-", ksep + 1);
        // Without a second separator k2 stands just past the text, so the length of the day field,
        // k2 - k - 1, holds in both cases.
        const int32_t k2 = k2s == std::string::npos ? last + 1 : static_cast<int32_t>(k2s) + 1;
        const int32_t d = intgr(buf, k + 1, k2 - k - 1, st);
        if (st != 0 || d < 1 || d > 31) return fail();
        int32_t y;
        // A text that ends right after the day, or with a separator as in 3/4/, takes the current
        // year.
        if (k2 < last) {
            y = intgr(buf, k2 + 1, last - k2, st);
            if (st != 0) return fail();
            // The century is added here by the number of characters written, so 7/4/99 is
            // completed and 7/4/1999 is kept.
            if (last - k2 == 2) addcentury(y);
        } else {
            y = current_year();
        }
        year = y;
        month = m;
        day = d;
        status = 0;
        return;
    }

    // Month-name form: trailing digits are the year.
    int32_t ndig = 0;
    while (ndig < last && buf[static_cast<std::size_t>(last - 1 - ndig)] >= '0' &&
           buf[static_cast<std::size_t>(last - 1 - ndig)] <= '9')
        ++ndig;
    int32_t y;
    // 4 JULY has no trailing digits and falls in the current year.
    if (ndig == 0) {
        y = current_year();
    } else if (ndig >= 2 && ndig <= 4 && ndig < last) {
        y = intgr(buf, last - ndig + 1, ndig, st);
        if (st != 0) return fail();
        // Blanks the year so that the digits still left belong to the day.
        for (int32_t i = last - ndig + 1; i <= last; ++i) buf[static_cast<std::size_t>(i - 1)] = ' ';
        if (ndig <= 3) addcentury(y);
    } else {
        return fail();
    }
    int32_t m = 0;
    // The name may stand anywhere in the text and be written in full, since its first three
    // letters are enough.
    for (int32_t i = 0; i < 12 && m == 0; ++i)
        if (buf.find(month_abbrev_upper.substr(static_cast<std::size_t>(3 * i), 3)) != std::string::npos) m = i + 1;
    if (m == 0) return fail();
    int32_t ndays = 0;
    // Leaves nothing but the digits of the day for intgr to read, and counts them so that three or
    // more are refused.
    for (char& c : buf) {
        if (c >= '0' && c <= '9')
            ++ndays;
        else
            c = ' ';
    }
    // A text with month and year alone means the first of the month.
    int32_t d = 1;
    if (ndays >= 3) return fail();
    if (ndays > 0) {
        d = intgr(buf, 1, 40, st);
        if (st != 0 || d < 1 || d > 31) return fail();
    }
    year = y;
    month = m;
    day = d;
    status = 0;
}

void datjul(std::string_view text, int32_t& jul, int32_t& status) {
    int32_t y, m, d;
    datymd(text, y, m, d, status);
    if (status != 0) {
        jul = no_julian_day;
        status = -1;
        return;
    }
    jul = iymdjl(y, m, d);
    // Fields that were read correctly can still give a date outside the range of day numbers.
    if (jul == no_julian_day) status = -1;
}

// ---------------------------------------------------------------- writing date texts

void ymddat(int32_t year, int32_t month, int32_t day, int32_t style, std::string& text, int32_t& nchar,
            int32_t& status) {
    // text keeps the length the caller gave it: it is blanked, then overwritten from the left, and
    // a longer result is cut to fit.
    std::fill(text.begin(), text.end(), ' ');
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 9999) {
        nchar = 0;
        status = -1;
        return;
    }
    std::string out;
    if (style < 0) {
        const char sep = (style == -2 || style == -12) ? '-' : '/';
        const std::string yy = two_digits(year % 100);
        // Styles below -10 pad month and day to two digits: 4 July 1999 is 07/04/99 in style -11
        // and 7/4/99 in style -1.
        if (style < -10)
            out = two_digits(month) + sep + two_digits(day) + sep + yy;
        else
            out = std::to_string(month) + sep + std::to_string(day) + sep + yy;
    } else {
        bool upper_case = false;
        int32_t s = style;
        // The style is read digit by digit: 100 or more asks for upper case, 10 to 99 of the rest
        // for a two-digit year, and the last digit picks the layout. Style 117 thus writes 04 JUL
        // 99.
        if (s > 99) {
            upper_case = true;
            s -= 100;
        }
        std::string ytext;
        if (s >= 10) {
            ytext = two_digits(year % 100);
        } else {
            int32_t y = year;
            // A year given as 0 to 99 is completed, so the long styles do not print it in its
            // short form.
            if (y <= 99) addcentury(y);
            ytext = std::to_string(y);
        }
        const std::string full(month_names[static_cast<std::size_t>(month - 1)]);
        std::string abbr = full.substr(0, 3);
        const std::string dd = std::to_string(day);
        const std::string d2 = two_digits(day);
        switch (s % 10) {
            case 0: out = full + " " + dd + ", " + ytext; break;
            case 1: out = abbr + " " + dd + ", " + ytext; break;
            case 2: out = dd + " " + full + " " + ytext; break;
            case 3: out = full + " " + ytext; break;
            case 4: out = d2 + abbr + ytext; break;
            case 5: out = dd + abbr + ytext; break;
            case 6: out = abbr + ytext; break;
            case 7: out = d2 + " " + abbr + " " + ytext; break;
            case 8: out = dd + " " + abbr + " " + ytext; break;
            default: out = abbr + " " + ytext; break;
        }
        if (upper_case) upcase(out);
    }
    out = cut(out, 20);
    const std::size_t n = std::min(out.size(), text.size());
    text.replace(0, n, out.substr(0, n));
    nchar = static_cast<int32_t>(len_trim(text.substr(0, n)));
    status = 0;
}

void juldat(int32_t jul, int32_t style, std::string& text, int32_t& nchar) {
    int32_t y, m, d, st;
    if (jliymd(jul, y, m, d) != 0) {
        std::fill(text.begin(), text.end(), ' ');
        // A day that cannot be written gives blanks and a length of 1, where ymddat itself reports
        // 0.
        nchar = 1;
        return;
    }
    ymddat(y, m, d, style, text, nchar, st);
    if (st != 0) {
        std::fill(text.begin(), text.end(), ' ');
        nchar = 1;
    }
}

// ---------------------------------------------------------------- hhmm texts

int32_t ihm2m(std::string_view text) {
    int32_t last;
    chrlnb(text, last);
    if (last == 0) return -1;
    int32_t digits[4] = {0, 0, 0, 0};  // right-aligned: digits[3] is the last digit
    int32_t ndig = 0;
    // Reads from the right so that short texts fall into place: 730 fills the digits 0, 7, 3, 0
    // and gives 450 minutes, and 9:30 gives 570. Digits beyond the last four are ignored.
    for (int32_t i = last; i >= 1; --i) {
        const unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]);
        if (c >= '0' && c <= '9') {
            if (ndig < 4) digits[3 - ndig] = c - '0';
            ++ndig;
        } else if (c > 59) {
            return -1;
        }
    }
    const int32_t hh = digits[0] * 10 + digits[1];
    // The last two digits are minutes and the ones before them hours, with zeros where the text
    // was shorter.
    const int32_t mm = digits[2] * 10 + digits[3];
    return hh * 60 + mm;
}

int32_t m2ihm(int32_t minutes, std::string& text) {
    // 1440 is allowed and is written 2400, the end of the day.
    if (minutes < 0 || minutes > 1440) {
        std::fill(text.begin(), text.end(), '*');
        return -1;
    }
    const int32_t h = minutes / 60, m = minutes % 60;
    // A text shorter than four characters is left unchanged; the number hhmm is returned all the
    // same, 930 for minute 570.
    if (text.size() >= 4) {
        std::fill(text.begin(), text.end(), ' ');
        text.replace(0, 4, two_digits(h) + two_digits(m));
    }
    return h * 100 + m;
}

// ---------------------------------------------------------------- stepping and counting

void inctim(int32_t interval, int32_t unit_flag, int32_t n, int32_t jul_start, int32_t min_start, int32_t& jul_end,
            int32_t& min_end) {
    // unit_flag 1 means that interval counts days; from here on everything is in minutes. The
    // product is formed in 64 bits.
    const int64_t c = static_cast<int64_t>(interval) * (unit_flag == 1 ? 1440 : 1);
    const CalendarInterval ci = classify(c);
    if (!ci.calendar) {
        // Whole days move the date alone, and the minute is kept exactly as it was given.
        if (c % 1440 == 0) {
            jul_end = static_cast<int32_t>(jul_start + static_cast<int64_t>(n) * (c / 1440));
            min_end = min_start;
        } else {
            const int64_t total = c * n;
            // Truncates towards zero, so stepping back can leave a minute below 1: minute 60 less
            // 120 minutes gives d = 0 and minute -60, which datcln turns into minute 1380 of the
            // day before.
            const int64_t d = total / 1440;
            int32_t je = static_cast<int32_t>(jul_start + d);
            int32_t me = static_cast<int32_t>(min_start + total - 1440 * d);
            if (me < 1 || me > 1440) datcln(je, me, je, me);
            jul_end = je;
            min_end = me;
        }
        return;
    }

    const int32_t P = ci.periods, E = ci.sub_days;
    const bool sub_periods = E > 0;
    int32_t y, m, d;
    if (jliymd(jul_start, y, m, d) != 0) {
        jul_end = no_julian_day;
        min_end = -1;
        return;
    }
    int32_t y2, m2, d2;
    jliymd(jul_start + 2, y2, m2, d2);
    // True for the last two days of a month, as two days later is then another month. Such a start
    // stays at month ends when whole months are stepped: 30 January 2023 plus one month is 28
    // February.
    const bool end_of_month = m2 != m;
    // Place of the start day within its sub-period, used to find the matching day after a month is
    // crossed: day 14 of a ten-day rhythm has offset 4.
    const int32_t offset = (!end_of_month && sub_periods) ? d % E : 0;

    const int32_t q = n / P;
    y += q;
    int32_t r = 0;
    if (P >= 12) {
        // Whole months left after the whole years. Five ten-day periods (P = 36) give 60 / 36 = 1
        // month, and r = 5 - 3 = 2 periods remain.
        const int32_t months = (12 * n) / P - 12 * q;
        m += months;
        if (sub_periods) {
            // Sub-periods left after the whole years and months.
            r = n - (P * months) / 12 - q * P;
            // Going back, the remainder is turned into forward steps from one month earlier: one
            // half-month back becomes one month back and one half-month forward, so the loop below
            // has to handle just one direction.
            if (r < 0) {
                r += P / 12;
                m -= 1;
            }
        }
    }
    carry_month(y, m);

    int32_t je;
    if (!sub_periods || r == 0) {
        je = end_of_month ? iymdjl(y, m, month_length(y, m)) : iymdjl(y, m, d);
    } else {
        for (int32_t step = 1; step <= r; ++step) {
            // Months of 31 days count as 30, which keeps the periods at 10 or 15 days with the
            // last one taking the extra day.
            const int32_t N = std::min<int32_t>(month_length(y, m), 30);
            d += E;
            if (N <= d) {
                ++m;
                // Restarts from the first of the next month at the same offset. From 16 January a
                // half-month gives d = 31 and offset 1, hence 1 February; offset 0 means the last
                // day of the month just left.
                int32_t date = iymdjl(y, m, 1) + offset - 1;
                // A start at the very end of a month has already used its last period, so one more
                // is added: 31 January gives d = 46, date 31 January, and then 15 February.
                if (d > 32 && offset == 0) date += E;
                jliymd(date, y, m, d);
                // The date fell back on a month end and steps remain, so the next one counts from
                // day 0 of the following month: two ten-day steps from 20 January pass 31 January
                // and end on 10 February.
                if (N <= d && step != r) {
                    d = 0;
                    ++m;
                }
            }
        }
        je = iymdjl(y, m, d);
    }
    int32_t me = min_start;
    // Keeps midnight in the form datcln uses.
    if (me == 0) {
        me = 1440;
        --je;
    }
    jul_end = je;
    min_end = me;
}

int32_t nopers(int32_t interval, int32_t unit_flag, int32_t jul_start, int32_t min_start, int32_t jul_end,
               int32_t min_end) {
    const int64_t c = static_cast<int64_t>(interval) * (unit_flag == 1 ? 1440 : 1);
    if (c > 14000) {
        const CalendarInterval ci = classify(c);
        if (ci.calendar) {
            int32_t y1, m1, d1, y2, m2, d2;
            jliymd(jul_start, y1, m1, d1);
            jliymd(jul_end, y2, m2, d2);
            // Calendar intervals are counted from the dates alone; the minutes play no part. The
            // divisors are low enough that the short last period of February still counts: 20 to
            // 28 February is 8 / 8 = 1 ten-day period, 15 to 28 February is 13 / 13 = 1
            // half-month. For years, 1 January to 31 December gives (11 + 30 / 28) / 12 = 1.
            switch (ci.periods) {
                case 36: return 36 * (y2 - y1) + 3 * (m2 - m1) + (d2 - d1) / 8;
                case 24: return 2 * (12 * (y2 - y1) + m2 - m1) + (d2 - d1) / 13;
                case 12: return 12 * (y2 - y1) + (m2 - m1) + (d2 - d1) / 27;
                default: return (y2 - y1) + ((m2 - m1) + (d2 - d1) / 28) / 12;
            }
        }
    }
    // A zero interval has no count (and must not divide).
    if (c == 0) return 0;
    // The difference is signed and the division truncates: 150 minutes hold 2 intervals of 60, and
    // the same span backwards gives -2.
    const int64_t minutes = (static_cast<int64_t>(min_end) - min_start) + 1440 * (static_cast<int64_t>(jul_end) - jul_start);
    return static_cast<int32_t>(minutes / c);
}

// ---------------------------------------------------------------- time windows

namespace {

struct WindowState {
    int32_t js, ms, je, me;
    // The flags route what follows: a date or time goes to the start until the start has one, and
    // later ones go to the end.
    bool start_date_set = false, start_time_set = false, end_date_set = false, clock_used = false;
};

bool has_month_abbrev(std::string_view item) {
    for (int i = 0; i < 12; ++i)
        if (item.find(month_abbrev_upper.substr(static_cast<std::size_t>(3 * i), 3)) != std::string_view::npos)
            return true;
    return false;
}

bool is_time_item(std::string_view item) {
    // The first five characters decide, and blanks pass because shorter items are padded with
    // them. An increment such as 10D is refused here by its letter.
    const std::string f5 = fit(item, 5);
    for (char c : f5)
        if (!((c >= '0' && c <= '9') || c == ':' || c == ' ')) return false;
    return true;
}

// Applies one item; `index` is its place among the items (1-based), `nitems`
// their number; `to_end` is set for what follows a B or S keyword.
bool apply_item(WindowState& w, std::string_view item, int32_t index, int32_t nitems, bool to_end) {
    if (item.empty()) return true;
    const char k = item[0];
    if (k == 'D' || k == 'T' || k == 'B' || k == 'S' || k == 'E') {
        const std::string_view rest = item.substr(1);
        // Handed on to the remainder of the item, which is applied by recursion under the same
        // index.
        bool rest_to_end = to_end;
        int32_t now_d, now_m;
        switch (k) {
            case 'T':
                curtim(now_d, now_m);
                // T sets both date and minute, for the start as first item and for the end
                // elsewhere. The items T-7D and T therefore give a window from seven days ago
                // until now.
                if (index == 1 && !to_end) {
                    w.js = now_d;
                    w.ms = now_m;
                    w.start_date_set = w.start_time_set = true;
                } else {
                    w.je = now_d;
                    w.me = now_m;
                    w.end_date_set = true;
                }
                w.clock_used = true;
                break;
            case 'D':
                curtim(now_d, now_m);
                // D sets the date and leaves the minute to a time item or to the value the window
                // began with.
                if (!w.start_date_set && !to_end) {
                    w.js = now_d;
                    w.start_date_set = true;
                } else {
                    w.je = now_d;
                    w.end_date_set = true;
                }
                w.clock_used = true;
                break;
            case 'B':
            case 'S':
                // The end first becomes the start, and the remainder then acts on the end: B+5D
                // ends five days after the start.
                w.je = w.js;
                w.me = w.ms;
                w.end_date_set = true;
                rest_to_end = true;
                break;
            default:  // 'E' is handled by getime itself; anywhere else it is a failure
                return false;
        }
        if (is_blank(rest)) return true;
        return apply_item(w, rtrim(rest), index, nitems, rest_to_end);
    }
    if (has_month_abbrev(item) || item.find('/') != std::string_view::npos) {
        int32_t jul, st;
        datjul(item, jul, st);
        if (st != 0) return false;
        // The first date is the start and the second the end, unless a B or S keyword has directed
        // this one to the end.
        if (!to_end && !w.start_date_set) {
            w.js = jul;
            w.start_date_set = true;
        } else if (to_end || !w.end_date_set) {
            w.je = jul;
            w.end_date_set = true;
        } else {
            return false;  // a third date
        }
        return true;
    }
    if (is_time_item(item)) {
        const int32_t mins = ihm2m(item);
        if (mins == -1) return false;
        if (!to_end && !w.start_time_set) {
            w.ms = mins;
            w.start_time_set = true;
        } else if (!to_end && index == 2 && w.clock_used) {
            // A time as second item, when the clock was used and the start already has its minute,
            // replaces that minute: T followed by 0600 starts today at 06:00.
            w.ms = mins;
        } else {
            // No flag marks the end time as set, so a later time replaces an earlier one.
            w.me = mins;
        }
        return true;
    }
    // An increment: [sign] integer followed by Y, M, D or H.
    const char unit = item.back();
    int32_t c;
    switch (unit) {
        // The minutes for Y and M lie in the ranges that classify treats as a calendar year and
        // month, so inctim steps by date; D and H are fixed lengths.
        case 'Y': c = 525600; break;
        case 'M': c = 42300; break;
        case 'D': c = 1440; break;
        case 'H': c = 60; break;
        default: return false;
    }
    const std::string num(item.substr(0, item.size() - 1));
    int32_t st;
    const int32_t n = intgr(num, 1, static_cast<int32_t>(num.size()), st);
    if (st != 0) return false;
    // The first item moves the start, as does the second of three or more; with two items the
    // second moves the end.
    const bool to_start = !to_end && (index == 1 || (index == 2 && nitems > 2));
    if (to_start)
        inctim(c, 0, n, w.js, w.ms, w.js, w.ms);
    else
        inctim(c, 0, n, w.je, w.me, w.je, w.me);
    return true;
}

// The first item "E...": the start is the end, then the rest of the item.
bool apply_end_anchor(WindowState& w, std::string_view item, int32_t nitems) {
    // The start is derived from the end here, so a usable end day must already be present, from
    // the caller or from the other items.
    if (w.je <= 0) return false;
    w.js = w.je;
    w.ms = w.me;
    w.start_date_set = w.start_time_set = true;
    const std::string_view rest = item.substr(1);
    if (is_blank(rest)) return true;
    // Applied as a first item, so an increment moves the start: E-7D begins seven days before the
    // end.
    return apply_item(w, rtrim(rest), 1, nitems, false);
}

}  // namespace

void getime(std::string_view text, int32_t first, int32_t nchar, int32_t& jul_start, int32_t& min_start,
            int32_t& jul_end, int32_t& min_end, int32_t& status) {
    auto fail = [&]() {
        status = -1;
        // Failure overwrites the incoming window too, so a caller that needs it must keep its own
        // copy.
        jul_start = jul_end = no_julian_day;
        min_start = min_end = -1;
    };
    const int32_t a = std::max<int32_t>(first, 1);
    // Reads at most 80 characters and stops at the end of text; a start position past the end
    // gives an empty string, which then fails for want of items.
    const int32_t n = std::min<int32_t>(std::min<int32_t>(nchar, 80), static_cast<int32_t>(text.size()) - a + 1);
    std::string buf = n > 0 ? std::string(text.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(n))) : "";
    upcase(buf);
    int32_t count;
    Array1<int32_t> ib, ie, il;
    parsli(buf, 10, count, ib, ie, il);
    std::vector<std::string> items;
    for (int32_t i = 1; i <= count; ++i) {
        if (il(i) == 0) continue;
        if (il(i) > 16) return fail();
        items.push_back(buf.substr(static_cast<std::size_t>(ib(i) - 1), static_cast<std::size_t>(il(i))));
    }
    if (items.empty()) return fail();

    // The incoming values are the defaults for whatever the text leaves out. Minute -1 stands for
    // not given and becomes the first minute of the start day and the last minute of the end day.
    WindowState w{jul_start, min_start == -1 ? 1 : min_start, jul_end, min_end == -1 ? 1440 : min_end};
    const int32_t nitems = static_cast<int32_t>(items.size());
    bool ok = true;
    if (items[0][0] == 'E') {
        // The end anchor: the other items first, then the first item alone with all flags cleared.
        for (int32_t i = 2; i <= nitems && ok; ++i) ok = apply_item(w, items[static_cast<std::size_t>(i - 1)], i, nitems, false);
        if (ok) {
            // The other items may have moved the end that the anchor copies, which is why they ran
            // first. Their flags must not influence how the anchor's own remainder is routed.
            w.start_date_set = w.start_time_set = w.end_date_set = w.clock_used = false;
            ok = apply_end_anchor(w, items[0], nitems == 1 ? 1 : nitems);
        }
    } else {
        for (int32_t i = 1; i <= nitems && ok; ++i) ok = apply_item(w, items[static_cast<std::size_t>(i - 1)], i, nitems, false);
    }
    if (!ok) return fail();
    // The caller's variables receive the window only after every item has been accepted.
    jul_start = w.js;
    min_start = w.ms;
    jul_end = w.je;
    min_end = w.me;
    status = 0;
}

// ---------------------------------------------------------------- now

void systim(int32_t& jul, int32_t& seconds) {
    // Date and time come from one reading of the clock, so midnight cannot fall between them.
    const LocalTime t = wall_clock().local_time();
    jul = iymdjl(t.year, t.month, t.day);
    seconds = t.hour * 3600 + t.minute * 60 + t.second;
}

void curtim(int32_t& jul, int32_t& minutes) {
    int32_t secs;
    systim(jul, secs);
    // Whole minutes from 0 to 1439: just after midnight the result is minute 0 of the new day, not
    // the 1440 form of datcln.
    minutes = secs / 60;
}

void datime(int32_t& year, int32_t& day_of_year, int32_t& tenths_of_seconds) {
    int32_t jul, secs, m, d;
    systim(jul, secs);
    jliymd(jul, year, m, d);
    // Counts from 1, so 1 February is day 32.
    day_of_year = jul - iymdjl(year, 1, 1) + 1;
    // The clock is read in whole seconds, so the last digit is 0.
    tenths_of_seconds = secs * 10;
}

void cdate(std::string& text) {
    // The date takes nine characters, such as 04 JUL 99; a shorter text is filled with asterisks
    // instead of being cut.
    if (text.size() <= 8) {
        std::fill(text.begin(), text.end(), '*');
        return;
    }
    int32_t jul, secs, nchar;
    systim(jul, secs);
    juldat(jul, 117, text, nchar);
}

void ctime(std::string& text) {
    // hh:mm:ss needs eight characters.
    if (text.size() <= 7) {
        std::fill(text.begin(), text.end(), '*');
        return;
    }
    int32_t jul, secs;
    systim(jul, secs);
    const std::string t = two_digits(secs / 3600) + ":" + two_digits((secs / 60) % 60) + ":" + two_digits(secs % 60);
    std::fill(text.begin(), text.end(), ' ');
    text.replace(0, 8, t);
}

void when(std::string& date_text, std::string& time_text) {
    std::fill(date_text.begin(), date_text.end(), ' ');
    std::fill(time_text.begin(), time_text.end(), ' ');
    ctime(time_text);
    // cdate refuses a text of eight characters or fewer, so the date is built in a buffer of its
    // own and not directly in date_text, which may be shorter.
    std::string buf(10, ' ');
    cdate(buf);
    int32_t count;
    remblk(buf, date_text, count);
}

}  // namespace wep
