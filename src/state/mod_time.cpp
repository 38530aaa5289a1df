// Clock of an unsteady run: simulation time of the step's beginning, end and the
// previous beginning (hours, negative during warm-up), step lengths, warm-up state,
// output clocks, the calendar of the three instants (plain form: midnight is 24:00 of
// the ending day; ms_ form: midnight is 0:00 of the next day) and the window texts.

#include "state/mod_time.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "services/calendar.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "state/run_options.h"
#include "core/state_reset.h"

namespace wep::mod_time {

// Moves one set of shared module variables through a run. warmup_setup needs d_time_delta and
// fixes the warm-up length and count, from which clock_start derives the negative start time and
// sets the calendar of all three instants. For a step, warmup_next_step, while steps remain, picks
// the length and clock_update shifts the instants by it; output_due and is_run_continuing then
// read the result. The double times carry the arithmetic, and clock_update refreshes the float
// ones from them.
double d_time_step_beg = 0.0, d_time_step_end = 0.0, d_time_step_prev = 0.0;
float time_step_beg = 0.0f, time_step_end = 0.0f, time_step_prev = 0.0f;
double d_time_delta = 0.0, d_time_delta_prev = 0.0, d_time_delta_norm = 0.0, d_time_delta_warmup = 0.0;
float time_delta = 0.0f, time_delta_prev = 0.0f;
double d_time_stop = 0.0;

bool is_warmup = false;
int32_t time_number_of_warmup = 0;
// Warm-up steps not yet taken. It counts down to 0, while time_number_of_warmup keeps the total
// that the blend weight is measured against.
int32_t time_n_warmup = 0;
float ratio_warmup_flow = 0.0f;
bool is_ratio_warmup_flow = false;

// The calendar stands still at the window start during warm-up; only steps outside warm-up move
// it.
int32_t year_beg = 0, year_end = 0, year_prev = 0;
int32_t month_beg = 0, month_end = 0, month_prev = 0;
int32_t day_of_month_beg = 0, day_of_month_end = 0, day_of_month_prev = 0;
int32_t day_of_year_beg = 0, day_of_year_end = 0, day_of_year_prev = 0;
int32_t julian_beg = 0, julian_end = 0, julian_prev = 0;
int32_t day_of_week_beg = 0, day_of_week_end = 0, day_of_week_prev = 0;
double d_hour_of_day_beg = 0.0, d_hour_of_day_end = 0.0, d_hour_of_day_prev = 0.0;
int32_t hour_of_day_beg = 0, hour_of_day_end = 0, hour_of_day_prev = 0;
int32_t minute_beg = 0, minute_end = 0, minute_prev = 0;
int32_t second_beg = 0, second_end = 0, second_prev = 0;

int32_t ms_year_beg = 0, ms_year_end = 0, ms_year_prev = 0;
int32_t ms_month_beg = 0, ms_month_end = 0, ms_month_prev = 0;
int32_t ms_day_of_month_beg = 0, ms_day_of_month_end = 0, ms_day_of_month_prev = 0;
int32_t ms_day_of_year_beg = 0, ms_day_of_year_end = 0, ms_day_of_year_prev = 0;
int32_t ms_julian_beg = 0, ms_julian_end = 0, ms_julian_prev = 0;
int32_t ms_day_of_week_beg = 0, ms_day_of_week_end = 0, ms_day_of_week_prev = 0;
int32_t ms_hour_of_day_beg = 0, ms_hour_of_day_end = 0, ms_hour_of_day_prev = 0;
double ms_d_hour_of_day_beg = 0.0, ms_d_hour_of_day_end = 0.0, ms_d_hour_of_day_prev = 0.0;

double profile_output_time = 0.0, profile_output_time_old = 0.0;
double qvx_output_time = 0.0, qvx_output_time_old = 0.0;

std::string date_start, date_end, ch_time_start, ch_time_end;
float hour_start = 0.0f, hour_end = 0.0f;
std::string ch_run_time_start, ch_date_time;

// ---------------------------------------------------------------------------
namespace {

// One instant of the plain calendar, gathered for moving it as a whole.
struct plain_instant {
    // The pointers refer to the module variables and own nothing, so writing through even a const
    // plain_instant changes the clock itself.
    int32_t *year, *month, *day, *doy, *jul, *dow;
    double* dhour;
    int32_t *hour, *minute, *second;
};
// Has no minute or second, and hour comes before dhour, unlike in plain_instant.
struct ms_instant {
    int32_t *year, *month, *day, *doy, *jul, *dow, *hour;
    double* dhour;
};

// The initializers are positional. Most members share the type int32_t*, so a swapped pair would
// still compile and silently mix up calendar fields.
plain_instant plain_beg() {
    return {&year_beg, &month_beg, &day_of_month_beg, &day_of_year_beg, &julian_beg, &day_of_week_beg,
            &d_hour_of_day_beg, &hour_of_day_beg, &minute_beg, &second_beg};
}
plain_instant plain_end() {
    return {&year_end, &month_end, &day_of_month_end, &day_of_year_end, &julian_end, &day_of_week_end,
            &d_hour_of_day_end, &hour_of_day_end, &minute_end, &second_end};
}
plain_instant plain_prev() {
    return {&year_prev, &month_prev, &day_of_month_prev, &day_of_year_prev, &julian_prev, &day_of_week_prev,
            &d_hour_of_day_prev, &hour_of_day_prev, &minute_prev, &second_prev};
}
ms_instant ms_beg() {
    return {&ms_year_beg, &ms_month_beg, &ms_day_of_month_beg, &ms_day_of_year_beg, &ms_julian_beg,
            &ms_day_of_week_beg, &ms_hour_of_day_beg, &ms_d_hour_of_day_beg};
}
ms_instant ms_end() {
    return {&ms_year_end, &ms_month_end, &ms_day_of_month_end, &ms_day_of_year_end, &ms_julian_end,
            &ms_day_of_week_end, &ms_hour_of_day_end, &ms_d_hour_of_day_end};
}
ms_instant ms_prev() {
    return {&ms_year_prev, &ms_month_prev, &ms_day_of_month_prev, &ms_day_of_year_prev, &ms_julian_prev,
            &ms_day_of_week_prev, &ms_hour_of_day_prev, &ms_d_hour_of_day_prev};
}

// Copies the values pointed to, not the pointers, so the two instants stay independent afterwards.
void copy_plain(const plain_instant& from, const plain_instant& to) {
    *to.year = *from.year;
    *to.month = *from.month;
    *to.day = *from.day;
    *to.doy = *from.doy;
    *to.jul = *from.jul;
    *to.dow = *from.dow;
    *to.dhour = *from.dhour;
    *to.hour = *from.hour;
    *to.minute = *from.minute;
    *to.second = *from.second;
}
void copy_ms(const ms_instant& from, const ms_instant& to) {
    *to.year = *from.year;
    *to.month = *from.month;
    *to.day = *from.day;
    *to.doy = *from.doy;
    *to.jul = *from.jul;
    *to.dow = *from.dow;
    *to.hour = *from.hour;
    *to.dhour = *from.dhour;
}
// An hour of 24 is carried over unchanged, so time_ms_check has to follow before the ms_ form is
// valid.
void ms_from_plain(const plain_instant& p, const ms_instant& m) {
    *m.year = *p.year;
    *m.month = *p.month;
    *m.day = *p.day;
    *m.doy = *p.doy;
    *m.jul = *p.jul;
    *m.dow = *p.dow;
    *m.hour = *p.hour;
    *m.dhour = *p.dhour;
}

// Fills Julian day, day of week and hour/minute/second of a plain instant from its
// date and decimal hour.
void complete_plain(const plain_instant& p) {
    *p.jul = iymdjl(*p.year, *p.month, *p.day);
    *p.dow = idaywk(*p.jul);
    // Only the whole hour, minute and second come from the split; the decimal hour keeps its
    // unrounded value for the next advance.
    const hms t = hours_split(*p.dhour);
    *p.hour = t.hour;
    *p.minute = t.minute;
    *p.second = t.second;
}

// The ms_ instant moved one day forward with its time of day at 0.
void ms_next_day(const ms_instant& m) {
    *m.hour = 0;
    *m.dhour = 0.0;
    *m.jul += 1;
    *m.dow = idaywk(*m.jul);
    // The date is rebuilt from the increased Julian day, which takes care of month ends and leap
    // years. 31 December, day 365, becomes 1 January, and the test below restarts the day of the
    // year at 1.
    jliymd(*m.jul, *m.year, *m.month, *m.day);
    if (*m.month == 1 && *m.day == 1) {
        *m.doy = 1;
    } else {
        *m.doy += 1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
hms hours_split(double hours) {
    hms r;
    hours_to_h_m_s(hours, r.hour, r.minute, r.second);
    return r;
}

void advance_date(double dt, cal_date& date, double& hour_of_day) {
    std::string date_text;
    ddate(dt, date.day, hour_of_day, date.month, date.year, date.day_of_year, date_text);
}

// Relies on the whole hour being exactly 24. A plain end of 31 January 24:00 becomes 1 February
// 0:00 in the ms_ form, while the plain form is left as it is.
void time_ms_check() {
    // Arises from clock_start, where the three instants coincide, so all of them take the same new
    // date. In clock_update the beginning is a copy of an end that was already carried over, and
    // only the branch for the end applies.
    if (ms_hour_of_day_beg == 24) {
        for (const ms_instant& m : {ms_beg(), ms_end(), ms_prev()}) {
            *m.hour = 0;
            *m.dhour = 0.0;
        }
        ms_next_day(ms_beg());
        for (const ms_instant& m : {ms_end(), ms_prev()}) {
            const double dh = *m.dhour;
            const int32_t h = *m.hour;
            copy_ms(ms_beg(), m);
            *m.dhour = dh;
            *m.hour = h;
        }
    } else if (ms_hour_of_day_end == 24) {
        ms_next_day(ms_end());
    }
}

void warmup_setup(double dt_warmup, int32_t n_warmup, bool restart_start, bool needs_one) {
    // The warm-up step never exceeds the current d_time_delta, which must therefore be set
    // beforehand: 0.5 h asked for with a step of 0.25 h gives 0.25 h.
    d_time_delta_warmup = std::min(dt_warmup, d_time_delta);
    time_number_of_warmup = needs_one ? std::max<int32_t>(n_warmup, 1) : n_warmup;
    // A restart clears only the remaining steps; time_number_of_warmup keeps its count.
    if (restart_start || time_number_of_warmup < 1) {
        time_n_warmup = 0;
        is_warmup = false;
    } else {
        time_n_warmup = time_number_of_warmup;
        is_warmup = true;
    }
}

void clock_start(int32_t year, int32_t month, int32_t day, int32_t day_of_year, double hour, bool restart_start) {
    is_warmup = !(restart_start || time_n_warmup == 0);
    // Places the start so that the warm-up steps lead up to 0: 10 steps of 0.5 h begin at -5.0.
    // Without warm-up the start is 0.
    const double t0 = -(static_cast<double>(static_cast<float>(time_n_warmup)) * d_time_delta_warmup);
    d_time_step_beg = d_time_step_end = d_time_step_prev = t0;
    time_step_beg = time_step_end = time_step_prev = static_cast<float>(t0);
    for (const plain_instant& p : {plain_beg(), plain_end(), plain_prev()}) {
        *p.year = year;
        *p.month = month;
        *p.day = day;
        *p.doy = day_of_year;
        *p.dhour = hour;
        complete_plain(p);
    }
    ms_from_plain(plain_beg(), ms_beg());
    ms_from_plain(plain_end(), ms_end());
    ms_from_plain(plain_prev(), ms_prev());
    time_ms_check();
}

void clock_update(const std::function<void()>& choose_length, bool keep_beginning) {
    // Saved before choose_length runs, because that call may change d_time_delta.
    d_time_delta_prev = d_time_delta;
    if (choose_length) choose_length();
    // With beginning 1, end 2 and a new length of 0.5, a normal update gives previous 1, beginning
    // 2, end 2.5. With keep_beginning the beginning stays 1, the end becomes 1.5 and the previous
    // beginning is untouched.
    if (!keep_beginning) {
        d_time_step_prev = d_time_step_beg;
        d_time_step_beg = d_time_step_end;
    }
    // Tested after choose_length, so a warm-up ended by warmup_next_step inside that call already
    // moves the calendar in this update. Setting the last warm-up end to 0 keeps summed rounding
    // errors out of the run proper.
    if (is_warmup) {
        // The step runs from its beginning; the last warm-up step ends exactly at 0.
        d_time_step_end = time_n_warmup == 0 ? 0.0 : d_time_step_beg + d_time_delta;
    } else {
        if (keep_beginning) {
            // Takes the end back to the beginning in calendar and time alike, so that the new
            // length replaces the old one instead of adding to it.
            copy_plain(plain_beg(), plain_end());
            copy_ms(ms_beg(), ms_end());
            d_time_step_end = d_time_step_beg;
        } else {
            // The order matters: the beginning must reach the previous instant before the end
            // overwrites it.
            copy_plain(plain_beg(), plain_prev());
            copy_plain(plain_end(), plain_beg());
            copy_ms(ms_beg(), ms_prev());
            copy_ms(ms_end(), ms_beg());
        }
        d_time_step_end += d_time_delta;
        // The date travels through a local copy, whereas d_hour_of_day_end is passed by reference
        // and updated in place.
        cal_date d{year_end, month_end, day_of_month_end, day_of_year_end};
        advance_date(d_time_delta, d, d_hour_of_day_end);
        year_end = d.year;
        month_end = d.month;
        day_of_month_end = d.day;
        day_of_year_end = d.day_of_year;
        complete_plain(plain_end());
        ms_from_plain(plain_end(), ms_end());
        time_ms_check();
    }
    // Takes the float length of the last update before the next line overwrites it.
    time_delta_prev = time_delta;
    time_delta = static_cast<float>(d_time_delta);
    time_step_beg = static_cast<float>(d_time_step_beg);
    time_step_end = static_cast<float>(d_time_step_end);
    time_step_prev = static_cast<float>(d_time_step_prev);
}

// The weight falls from near 1 to 0 as n shrinks, and the blend is off for the last third of the
// steps. For N = 10, s is 3 and p is 7: n = 9 gives about 0.967, n = 4 about 0.186, n = 3 exactly
// 0, and n below 3 returns is_used false.
warmup_ratio warmup_flow_ratio(int32_t N, int32_t n) {
    warmup_ratio w;
    // Also guarantees s of at least 3, so the divisions by p and s below cannot hit zero.
    if (N < 10) return w;
    const int32_t s = N / 3;
    const int32_t p = N - s;
    if (n < s) return w;
    w.is_used = true;
    const float r = std::pow(static_cast<float>(n - s), 0.3f) / std::pow(static_cast<float>(p), 0.3f);
    if (r >= 0.9f) {
        // Shifts gradually from r to its square root: wt is 0 at r = 0.9 and 1 at r = 1, so there
        // is no jump at the threshold.
        const float wt = (r - 0.9f) / 0.1f;
        w.ratio = std::sqrt(r) * wt + (1.0f - wt) * r;
    } else {
        w.ratio = r;
        // An extra linear taper from 1 at n = 2s to 0 at n = s. With n up to 2s, n - s is at most
        // half of p and r stays below 0.9, so the branch above never bypasses the taper.
        if (n <= 2 * s) {
            const float f = static_cast<float>(n - s) / static_cast<float>(s);
            w.ratio *= std::min(std::max(f, 0.0f), 1.0f);
        }
    }
    return w;
}

bool warmup_next_step() {
    d_time_delta_prev = d_time_delta;
    if (time_n_warmup > 0) {
        d_time_delta = d_time_delta_warmup;
        // Lowered before the weight is computed, so n counts the steps left after this one. The
        // last step thus leaves 0, which clock_update reads as the sign to end at time 0;
        // is_warmup stays true until the following call.
        time_n_warmup -= 1;
        const warmup_ratio w = warmup_flow_ratio(time_number_of_warmup, time_n_warmup);
        is_ratio_warmup_flow = w.is_used;
        ratio_warmup_flow = w.ratio;
        return true;
    }
    // d_time_delta still holds its former length here; the caller has to choose the next one.
    is_warmup = false;
    is_ratio_warmup_flow = false;
    ratio_warmup_flow = 0.0f;
    return false;
}

bool output_due(double t_pass, double dt_detail) {
    if (t_pass < 0.0) return false;
    const double beg = d_time_step_beg;
    const bool qvx_due = mod_un_con::hydro_output_due(qvx_output_time, beg, d_time_delta, month_beg, month_end);
    if (qvx_due) qvx_output_time_old = beg;
    bool profile_due;
    // An interval strictly between 600 and 1000 hours is treated as monthly.
    if (dt_detail > 600.0 && dt_detail < 1000.0) {
        // Looks one step ahead on copies, leaving the clock unmoved. With hourly steps, an end at
        // 31 January 24:00 leads to 1 February 1:00, so output falls on the last step of January.
        cal_date next{year_end, month_end, day_of_month_end, day_of_year_end};
        double hour = d_hour_of_day_end;
        advance_date(d_time_delta, next, hour);
        profile_due = beg > 0.0 && next.month != month_end;
    } else {
        // The third of a step absorbs rounding and picks the nearby step: with a target of 6.0 and
        // 1 h steps, a beginning at 5.7 fires and one at 5.5 does not.
        profile_due = profile_output_time <= beg + d_time_delta / 3.0;
    }
    if (profile_due) {
        profile_output_time_old = beg;
        // Counted from the actual beginning, not the old target, so a late output also delays
        // those after it.
        profile_output_time = beg + dt_detail;
    }
    // The last test keeps the answer true when the same step is asked about again after its
    // profile clock has moved on. The equality is exact because the old time is a plain copy of
    // the beginning. With the initial value 0, a step beginning at 0 also yields true.
    return qvx_due || profile_due || profile_output_time_old == beg;
}

// The margin avoids an extra step for a small remainder. With a stop at 24 and 0.5 h steps, a
// beginning at 23.5 continues and one at 23.9 ends the loop.
bool is_run_continuing() { return d_time_stop > d_time_step_beg + d_time_delta / 3.0; }

}  // namespace wep::mod_time

namespace wep {

// All arguments are outputs. The plain calendar is used, so a step beginning at midnight reports
// hour 24 of the ending day.
void ddate_alt(int32_t& day, double& hour, int32_t& month, int32_t& year, int32_t& day_of_year,
               std::string& date_text) {
    year = mod_time::year_beg;
    month = mod_time::month_beg;
    day = mod_time::day_of_month_beg;
    hour = mod_time::d_hour_of_day_beg;
    date_text.assign(9, ' ');
    int32_t n = 0, st = 0;
    jov_ymddat(year, month, day, 104, date_text, n, st);
    // The difference of day numbers allows for leap years, and the 1 makes 1 January day 1; 1
    // March gives 60, or 61 in a leap year.
    day_of_year = ijov_iymdjl(year, month, day) - ijov_iymdjl(year, 1, 1) + 1;
}

}  // namespace wep

namespace wep::mod_time {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ms_month_end, ms_year_end, ms_day_of_month_end, ms_day_of_year_end, ms_julian_end, ms_day_of_week_end,
                 ms_hour_of_day_end, ms_hour_of_day_beg, ms_d_hour_of_day_end, ms_month_beg, ms_year_beg,
                 ms_day_of_year_beg, ms_day_of_week_beg, ms_day_of_month_beg, ms_d_hour_of_day_beg, ms_julian_beg,
                 ms_month_prev, ms_day_of_year_prev, ms_year_prev, ms_day_of_month_prev, ms_day_of_week_prev,
                 ms_julian_prev, ms_d_hour_of_day_prev, ms_hour_of_day_prev, d_time_delta, d_time_delta_warmup,
                 time_number_of_warmup, is_warmup, time_n_warmup, month_prev, day_of_year_prev, year_prev,
                 day_of_month_prev, julian_prev, day_of_week_prev, d_hour_of_day_prev, hour_of_day_prev, minute_prev,
                 second_prev, year_beg, day_of_month_end, month_beg, day_of_year_beg, minute_end, day_of_week_beg,
                 hour_of_day_beg, second_beg, month_end, day_of_year_end, d_time_step_prev, d_time_step_end,
                 d_time_step_beg, time_step_prev, time_step_end, time_step_beg, day_of_month_beg, day_of_week_end,
                 julian_beg, hour_of_day_end, d_hour_of_day_beg, second_end, minute_beg, year_end, julian_end,
                 d_hour_of_day_end, d_time_delta_prev, time_delta, time_delta_prev, is_ratio_warmup_flow,
                 ratio_warmup_flow, qvx_output_time, qvx_output_time_old, profile_output_time, profile_output_time_old,
                 d_time_stop, date_start, date_end, ch_time_start, ch_time_end, ch_run_time_start, ch_date_time,
                 hour_end, hour_start, d_time_delta_norm);
}  // namespace wep::mod_time
