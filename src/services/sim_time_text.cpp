// Simulation time texts; see sim_time_text.h.
//
// Dates move through day numbers of the calendar library. A step of several days
// moves the date by as many whole days as the hour passes the end of the day;
// the day count is computed directly, so even a very long step costs one move.
#include "services/sim_time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "services/mod_writ.h"
#include "services/store_wrappers.h"

namespace wep {

namespace {

// Two-digit clock field with a leading zero; "**" when it does not fit.
std::string two(int64_t v) {
    if (v < 0 || v > 99) return "**";
    char b[8];
    std::snprintf(b, sizeof b, "%02d", static_cast<int>(v));
    return b;
}

std::string three(int64_t v) {
    if (v < 0 || v > 999) return "***";
    char b[8];
    std::snprintf(b, sizeof b, "%03d", static_cast<int>(v));
    return b;
}

// The date text (style 104, 9 characters) of a date.
std::string date_text_of(int32_t year, int32_t month, int32_t day) {
    std::string t(9, ' ');
    int32_t n, st;
    jov_ymddat(year, month, day, 104, t, n, st);
    return t;
}

// The date moved by k days (k may be negative).
void move_days(int32_t& year, int32_t& month, int32_t& day, int64_t k) {
    const int32_t j = ijov_iymdjl(year, month, day);
    ijov_jliymd(static_cast<int32_t>(j + k), year, month, day);
}

[[noreturn]] void not_finite(const char* routine) {
    mod_writ::error_stop({std::string(" Subroutine ") + routine,
                          " The time step or the hour of the day is not a finite number."});
}

// A number of hours split into a clock: h, m, s with the seconds and minutes carried.
struct Clock3 {
    int64_t h = 0, m = 0, s = 0;
};
Clock3 split(double x) {
    Clock3 c;
    c.h = static_cast<int64_t>(x);
    const double fm = (x - static_cast<double>(c.h)) * 60.0;
    c.m = static_cast<int64_t>(fm);
    c.s = static_cast<int64_t>((fm - static_cast<double>(c.m)) * 60.0);
    if (c.s == 60) {
        c.s = 0;
        ++c.m;
        if (c.m == 60) {
            c.m = 0;
            ++c.h;
        }
    }
    return c;
}

// Milliseconds of the fraction left after h, m and s (seconds not carried).
int64_t milliseconds(double x0, const Clock3& c) {
    const double d = (x0 - static_cast<double>(c.h)) * 3600.0 - 60.0 * static_cast<double>(c.m) -
                     static_cast<double>(c.s);
    if (d <= static_cast<double>(0.0006f)) return 0;
    const int64_t ms = std::llround(d * 1000.0);
    return ms >= 1000 ? 0 : ms;
}

// Date and clock of a stamp, with the day roll: an hour of 24 or more (after the
// tolerance, or reached by the seconds carry) moves the date one day forward.
struct Stamp {
    int32_t year, month, day;
    Clock3 c;
    double x0;  // hours before the tolerance, less 24 after a day roll
};
Stamp stamp_of(int32_t year, int32_t month, int32_t day, double hours, double tolerance) {
    Stamp st{year, month, day, {}, hours};
    double x = hours + tolerance;
    if (std::trunc(x) >= 24.0) {
        x -= 24.0;
        st.x0 -= 24.0;
        move_days(st.year, st.month, st.day, 1);
    }
    st.c = split(x);
    if (st.c.h == 24) {
        st.c.h = 0;
        st.x0 -= 24.0;
        move_days(st.year, st.month, st.day, 1);
    }
    return st;
}

std::string clock_text(const Stamp& s) {
    return two(std::llabs(s.c.h)) + ":" + two(s.c.m) + ":" + two(s.c.s);
}

}  // namespace

// ---------------------------------------------------------------- advancing the date

void date_inc(float dt, int32_t& year, int32_t& month, int32_t& day, float& hour, std::string& date_text) {
    hour = hour + dt;
    if (!std::isfinite(hour)) not_finite("DATE_INC");
    const float e = std::min(dt / 2.0f, 1.0e-4f);
    if (hour > 24.0f + e) {
        // Whole days passed: the least k with hour - 24k <= 24 + e.
        int64_t k = static_cast<int64_t>(std::ceil((static_cast<double>(hour) - 24.0 - e) / 24.0));
        if (k < 1) k = 1;
        while (hour - 24.0f * static_cast<float>(k) > 24.0f + e) ++k;
        while (k > 1 && !(hour - 24.0f * static_cast<float>(k - 1) > 24.0f + e)) --k;
        hour = hour - 24.0f * static_cast<float>(k);
        move_days(year, month, day, k);
        date_text = date_text_of(year, month, day);
    }
}

void ddate(double dt, int32_t& day, double& hour, int32_t& month, int32_t& year, int32_t& day_of_year,
           std::string& date_text) {
    hour = hour + dt;
    if (!std::isfinite(hour)) not_finite("DDATE");
    const double e = static_cast<double>(std::min(static_cast<float>(dt / 2.0), 1.0e-4f));
    if (hour > 24.0 + e) {
        int64_t k = static_cast<int64_t>(std::ceil((hour - 24.0 - e) / 24.0));
        if (k < 1) k = 1;
        while (hour - 24.0 * static_cast<double>(k) > 24.0 + e) ++k;
        while (k > 1 && !(hour - 24.0 * static_cast<double>(k - 1) > 24.0 + e)) --k;
        hour = hour - 24.0 * static_cast<double>(k);
        const int32_t j0 = ijov_iymdjl(year, month, day);
        move_days(year, month, day, k);
        // The counter restarts at 1 on each 1 January passed.
        const int32_t jan1 = ijov_iymdjl(year, 1, 1);
        if (jan1 > j0)
            day_of_year = static_cast<int32_t>(j0 + k - jan1 + 1);
        else
            day_of_year = static_cast<int32_t>(day_of_year + k);
        date_text = date_text_of(year, month, day);
    }
}

void ddate_neg(double dt, int32_t& day, double& hour, int32_t& month, int32_t& year, int32_t& day_of_year,
               std::string& date_text) {
    hour = hour + dt;
    if (!std::isfinite(hour)) not_finite("DDATE_NEG");
    const double e = static_cast<double>(std::max(static_cast<float>(dt / 2.0), -1.0e-4f));
    if (hour < e) {
        // The least k with hour + 24k >= e.
        int64_t k = static_cast<int64_t>(std::ceil((e - hour) / 24.0));
        if (k < 1) k = 1;
        while (hour + 24.0 * static_cast<double>(k) < e) ++k;
        while (k > 1 && !(hour + 24.0 * static_cast<double>(k - 1) < e)) --k;
        hour = hour + 24.0 * static_cast<double>(k);
        day_of_year = static_cast<int32_t>(day_of_year - k);
        move_days(year, month, day, -k);
        date_text = date_text_of(year, month, day);
    }
}

// ---------------------------------------------------------------- stamps and clock texts

void hours_date_to_timestamp(int32_t year, int32_t month, int32_t day, double hour, std::string& stamp) {
    const Stamp s = stamp_of(year, month, day, hour, static_cast<double>(1.0e-5f));
    // Built in the caller's string: a stamp kept from step to step keeps its storage.
    stamp.assign(date_text_of(s.year, s.month, s.day));
    stamp += ' ';
    stamp += clock_text(s);
}

void hours_date_to_timestamp_frac(int32_t year, int32_t month, int32_t day, double hour, std::string& stamp) {
    const Stamp s = stamp_of(year, month, day, hour, static_cast<double>(1.0e-8f));
    stamp.assign(date_text_of(s.year, s.month, s.day));
    stamp += ' ';
    stamp += clock_text(s);
    stamp += ':';
    stamp += three(milliseconds(s.x0, s.c));
}

void timestamp_hours_from_org(double hours, int32_t year, int32_t month, int32_t day, double org_hour,
                              std::string& stamp) {
    const double total = hours + org_hour;
    if (!std::isfinite(total)) not_finite("TIMESTAMP_HOURS_FROM_ORG");
    // Whole days from the origin's date; a time before it goes back to the day it falls on.
    const double n = std::floor(total / 24.0);
    int32_t y = year, m = month, d = day;
    move_days(y, m, d, static_cast<int64_t>(n));
    const Stamp s = stamp_of(y, m, d, total - 24.0 * n, 1.0e-4);
    stamp = date_text_of(s.year, s.month, s.day) + " " + clock_text(s);
}

void hours_to_ch_h_m_s(double hours, std::string& text) {
    const Clock3 c = split(hours + static_cast<double>(1.0e-4f));
    text = two(c.h) + ":" + two(c.m) + ":" + two(c.s);
}

void hours_to_ch_m_s_ms(double hours, std::string& text) {
    const double x = hours + 5.555555555555556e-08;
    const Clock3 c = split(x);
    text = two(c.m) + ":" + two(c.s) + "." + three(milliseconds(x, c));
}

void hours_to_ch_h_m_s_ms(double hours, std::string& text) {
    const double x = hours + 5.555555555555556e-08;
    const Clock3 c = split(x);
    text = two(c.h) + ":" + two(c.m) + ":" + two(c.s) + "." + three(milliseconds(x, c));
}

void hours_to_ch_m_s(double hours, std::string& text) {
    const Clock3 c = split(hours + static_cast<double>(1.0e-4f));
    text = two(c.m) + ":" + two(c.s);
}

void hours_to_h_m_s(double hours, int32_t& h, int32_t& m, int32_t& s) {
    const Clock3 c = split(hours + static_cast<double>(1.0e-4f));
    h = static_cast<int32_t>(c.h);
    m = static_cast<int32_t>(c.m);
    s = static_cast<int32_t>(c.s);
}

void hours_to_mil(float hours, std::string& text) {
    const float whole = std::trunc(hours);
    const int64_t v = static_cast<int64_t>(whole) * 100 + static_cast<int64_t>((hours - whole) * 60.0f);
    if (v < 0 || v > 9999) {
        text = "****";
        return;
    }
    char b[8];
    std::snprintf(b, sizeof b, "%04d", static_cast<int>(v));
    text = b;
}

// ---------------------------------------------------------------- counting periods

void number_of_periods(double interval_seconds, std::string_view date1, std::string_view time1,
                       std::string_view date2, std::string_view time2, int32_t& count) {
    auto seconds_of = [](std::string_view date, std::string_view time) {
        int32_t jul, st;
        jov_datjul(date, jul, st);
        const int32_t minutes = ijov_ihm2m(time);
        if (st != 0 || minutes == -1)
            mod_writ::error_stop({"", " Error in DATE_TIME_SECONDS; the date and time" + std::string(date) + " " +
                                          std::string(time) + " is illegal!",
                                  ""});
        return 86400.0 * jul + 60.0 * minutes;
    };
    const double t1 = seconds_of(date1, time1);
    const double t2 = seconds_of(date2, time2);
    const double q = (t2 - t1) / interval_seconds + 0.5;
    if (!std::isfinite(q) || q >= 2147483648.0 || q <= -2147483649.0)
        mod_writ::error_stop({"", " Error in NUMBER_OF_PERIODS; the interval of " +
                                      std::to_string(interval_seconds) + " seconds cannot count the periods from " +
                                      std::string(date1) + " " + std::string(time1) + " to " + std::string(date2) +
                                      " " + std::string(time2),
                              ""});
    count = static_cast<int32_t>(q);
}

}  // namespace wep
