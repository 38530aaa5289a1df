// Sediment parameter sets, flow profiles, dredging events and bank options (see
// read_sed_profiles.h).
#include "sediment/read_sed_profiles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/read_support.h"
#include "sediment/mod_sed.h"
#include "sediment/mod_sed_bank.h"
#include "sediment/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "sediment/read_sed_banks.h"
#include "sediment/read_sed_dredge.h"
#include "services/calendar.h"
#include "state/mod_data.h"
#include "state/shared_blocks.h"

namespace wep {

namespace mod_sed {
// Sets up the sediment run's parameter sets and then reads flow profiles, dredging events and bank
// options from the run file. read_sed_trans_sets calls the four steps in that order; the first
// reads no lines, and each of the others continues where the one before stopped. The file may end
// at the dredging count or at the bank options, which means that the input has none. Results go to
// the shared mod_sed and mod_sed_bank variables, and num_sed_comp_steps takes the step total of a
// run that is not unsteady.
int32_t num_sed_comp_steps = 0;
}

namespace {

using namespace mod_sed;

// A record of these steps: a value that does not convert is the sediment read error, an
// end of file the input layer's end-of-file error.
template <class Read>
decltype(auto) record(Read&& read) {
    try {
        return read();
    } catch (const FieldError& e) {
        sed_read_stop(e);
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

// A record at which the file may end: false at its end.
template <class Read>
bool optional_record(Read&& read) {
    // End of file is caught ahead of the general input error so that it is reported as false and
    // does not stop the run. Variables the callable had not yet assigned keep their earlier
    // values.
    try {
        read();
    } catch (const EndOfFile&) {
        return false;
    } catch (const IoError& e) {
        sed_read_stop(e);
    }
    return true;
}

[[noreturn]] void refuse(const TextFile& f, const std::string& what) { sed_read_refuse(f, what); }

// n reals ten to a line; a list of no values still takes its line.
std::vector<float> list10(TextFile& f, long n) {
    if (n > read_support::count_room(f, 10))
        refuse(f, "a list of " + std::to_string(n) + " profile values; the file holds fewer");
    if (n <= 0) {
        record([&] { (void)f.line(); });
        return {};
    }
    return record([&] { return read_real_list(f, n, 10, 8); });
}

// Parameter sets: set 1's defaults, copies for every reach, node ranges and counts.
void parameter_sets(job_c& job) {
    sed_i& s1 = sed_i_a(1);
    s1.temperature = 55.0f;
    s1.wt_extra = 0.0f;
    s1.depth_method = 1;
    s1.is_all_classes = true;
    unit_wt_water = 62.4f;
    const int32_t num_set = std::min<int32_t>(job.w24, static_cast<int32_t>(sed_i_a.ubound()));
    // Copies the whole of set 1, so its defaults must be complete before this loop; anything set
    // on it later would not reach the other sets.
    for (int32_t k = 2; k <= num_set; ++k) sed_i_a(k) = sed_i_a(1);
    const int32_t num_reach = std::min<int32_t>(job.num_reach, static_cast<int32_t>(mod_data::reach.ubound()));
    const int32_t num_node = static_cast<int32_t>(mod_data::node_a.ubound());
    for (int32_t r = 1; r <= num_reach && r <= num_set; ++r) {
        sed_i& s = sed_i_a(r);
        s.node_first = mod_data::reach(r).node_first;
        s.node_last = mod_data::reach(r).node_last;
        s.num_node = s.num_nxs = 0;
        // The bounds are clamped to existing nodes, so a reach without valid end nodes counts
        // nothing and does not index outside node_a.
        for (int32_t n = std::max(s.node_first, 1); n <= std::min(s.node_last, num_node); ++n) {
            const int32_t t = mod_data::node_a(n).node_type;
            if (t == 1) {
                ++s.num_node;
                ++s.num_nxs;
            } else if (t == 3) {
                ++s.num_node;
                // A type 3 node counts as one node but two sections: five nodes of type 1 and one
                // of type 3 give num_node 6 and num_nxs 7.
                s.num_nxs += 2;
            }
        }
        ms_init_sed_nsec(r, s.num_node);
    }
}

// Durations, increments and temperatures of the flow profiles.
void flow_profiles(const job_c& job, TextFile& f) {
    sed_con_rec& s = sed_con;
    const int32_t n = job.num_prof;
    // An unsteady run takes no duration or increment lines from the file; it works with a fixed
    // profile count of 2.
    if (is_unsteady_sed) {
        ms_init_realloc_prof(3);
        s.num_prof = 2;
    } else {
        const std::vector<float> dur = list10(f, n);
        const std::vector<float> inc = list10(f, n);
        if (s.prof_dur_a.size() < n || s.prof_inc_a.size() < n) {
            s.prof_dur_a.allocate(std::max(n, 0));
            s.prof_inc_a.allocate(std::max(n, 0));
        }
        s.num_prof = n;
        for (int32_t k = 1; k <= n; ++k) {
            s.prof_dur_a(k) = dur[static_cast<std::size_t>(k - 1)];
            s.prof_inc_a(k) = inc[static_cast<std::size_t>(k - 1)];
            // Written as a negated "above 0" so that a NaN is refused too. It must come before
            // sed_comp_step_count, which divides by the increment.
            if (!(s.prof_dur_a(k) > 0.0f) || !(s.prof_inc_a(k) > 0.0f))
                refuse(f, "flow profile " + std::to_string(k) + " has duration " + std::to_string(s.prof_dur_a(k)) +
                              " h and computation increment " + std::to_string(s.prof_inc_a(k)) +
                              " h; both must be above 0");
        }
        // The test on n avoids taking the address of element 1 in an empty array. The call also
        // shortens increments in prof_inc_a that exceed their duration.
        num_sed_comp_steps = n < 1 ? 0 : sed_comp_step_count(&s.prof_dur_a(1), &s.prof_inc_a(1), n);
    }
    if (!s.is_temperature_series) {
        if (s.temp_a.size() < std::max(n, 0)) s.temp_a.allocate(std::max(n, 0));
        // Every profile starts at the default of 55, and an unsteady run keeps it because no
        // temperature list follows. Otherwise the list read below replaces it.
        s.temp_a.fill(55.0f);
        if (!is_unsteady_sed) {
            const std::vector<float> t = list10(f, n);
            for (int32_t k = 1; k <= n; ++k) s.temp_a(k) = t[static_cast<std::size_t>(k - 1)];
        }
    } else if (!is_unsteady_sed) {
        (void)list10(f, n);
    }
}

// Hours of a dates-line time: Julian day x 24 + hour + minute / 60, hour and minute read
// as F2.0; false when either does not read (the rest of the line is then left alone).
bool event_hours(const std::string& line, std::size_t at, double start, float& hours) {
    // A date and time take 14 columns: 9 for the date, one skipped, 2 for the hour and 2 for the
    // minute. The difference is formed in double, because large hour totals would lose the minutes
    // in a float. Half past twelve on the day after a midnight start gives 36.5.
    int32_t jul = 0, status = 0;
    datjul(line.substr(at, 9), jul, status);
    float h = 0.0f, m = 0.0f;
    if (!parse_real(line.substr(at + 10, 2), h) || !parse_real(line.substr(at + 12, 2), m)) return false;
    hours = static_cast<float>(static_cast<double>(jul) * 24.0 + h + m / 60.0 - start);
    return true;
}

// The dredging events; false when the file ends at their count.
void dredging(const job_c& job, TextFile& f) {
    (void)job;
    int32_t m = 0;
    if (!optional_record([&] { m = FieldCursor(f).i(8); })) return;
    // An event takes at least four lines: flag, label, method and section count.
    if (m < 0 || 4L * m > read_support::lines_left(f))
        refuse(f, "the number of dredging events is " + std::to_string(m) + "; the file holds fewer lines");
    // The start hour of the sediment run.
    double start = 0.0;
    if (is_unsteady_sed)
        start = static_cast<double>(iymdjl(c_job_cont.year_start, c_job_cont.month_start, c_job_cont.day_start)) * 24.0 +
                c_job_cont.hour_win_start;
    else
        start = static_cast<double>(iymdjl(sed_con.year_start, sed_con.month_start, sed_con.day_start)) * 24.0 +
                sed_con.hour_start;
    const int32_t num_node = static_cast<int32_t>(mod_data::node_a.ubound());
    // The name "Blocked" on node 1 asks for one extra event record after the dredging events.
    const int32_t blocks = num_node >= 1 && rtrim(mod_data::node_a(1).node_name) == "Blocked" ? 1 : 0;
    if (blocks == 0 && m < 1) return;
    is_any_dredge_block = true;
    is_dredge = m >= 1;
    is_block = blocks == 1;
    is_dredge_only = is_dredge && !is_block;
    is_block_only = is_block && !is_dredge;
    ms_init_sed_dredge(m + blocks, num_node);
    for (int32_t e = 1; e <= m; ++e) {
        sed_dredge& d = sed_dredge_a(e);
        d.is_dredge = true;
        d.is_block = false;
        d.is_no_dates = false;
        d.w_real = 0.0f;
        // The flag is compared as a full 8-column field, so the T must stand in the last column.
        // Only when it does not is there a dates line to read.
        const std::string flag = record([&] { return fit(f.line(), 8); });
        if (flag == "       T") {
            d.is_no_dates = true;
        } else {
            const std::string line = fit(record([&] { return f.line(); }), 28);
            if (event_hours(line, 0, start, d.time_start)) {
                // The end date begins at column 14, counted from 0. A blank one makes the event
                // open-ended, and it is looked at only when the start could be read.
                if (is_blank(line.substr(14, 9))) {
                    d.is_time_end = false;
                } else if (event_hours(line, 14, start, d.time_end)) {
                    d.is_time_end = true;
                }
            }
        }
        record([&] { (void)f.line(); });
        int32_t method = 0, reintro = 0;
        record([&] {
            FieldCursor c(f);
            method = c.i(8);
            reintro = c.i(8);
        });
        // The reintroduction line is present only for a code of 1 or more, so reading it otherwise
        // would consume the section count.
        if (reintro < 1) {
            d.is_reintro = false;
        } else {
            record([&] {
                FieldCursor c(f);
                d.node_reintro = c.i(8);
                d.frac_reintro = c.f(8);
                d.num_reintro = c.i(8);
            });
            // A section count of 0 means the default of 20. The share is entered in percent: 25 is
            // stored as 0.25.
            if (d.num_reintro == 0) d.num_reintro = 20;
            d.frac_reintro = d.frac_reintro / 100.0f;
            d.is_reintro = true;
            // An unknown node, or one not of type 1, yields index 0 and is refused below, so
            // sed_dredge_extra_a is set up only for an index within its bounds.
            const int32_t nxs = d.node_reintro >= 1 && d.node_reintro <= num_node &&
                                        mod_data::node_a(d.node_reintro).node_type == 1
                                    ? mod_data::node_a(d.node_reintro).nxs
                                    : 0;
            if (nxs < 1 || nxs > sed_dredge_extra_a.ubound())
                refuse(f, "dredging event " + std::to_string(e) + " reintroduces at node " +
                              std::to_string(d.node_reintro) + ", which is not a cross-section node of the model");
            ms_init_sed_dredge_extra(nxs);
        }
        int32_t num = 0;
        record([&] { num = FieldCursor(f).i(8); });
        if (num < 0 || num > read_support::lines_left(f))
            refuse(f, "dredging event " + std::to_string(e) + " has " + std::to_string(num) +
                          " dredged sections; the file holds fewer lines");
        d.num_time = num;
        // The event's arrays are sized for num sections before read_sed_trans_dredge fills entry
        // j.
        ms_init_sed_dredge_time(d, num);
        for (int32_t j = 1; j <= num; ++j) read_sed_trans_dredge(f, e, j, method);
    }
    if (blocks == 1) {
        // Entry m + 1 exists only because the array was sized with the extra block record above.
        sed_dredge& b = sed_dredge_a(m + 1);
        b.is_block = true;
        b.is_dredge = false;
    }
}

// The bank options line and the bank input.
void banks(TextFile& f) {
    if (!optional_record([&] { (void)f.line(); })) return;
    sed_bank_options o;
    int32_t time_code = 0, cohesive = 0;
    float threshold = 0.0f;
    // The calls must follow the order of the columns. time_code is not used afterwards, but
    // reading it brings the cursor to the cohesive field.
    if (!optional_record([&] {
            FieldCursor c(f);
            o.num_bank = c.i(8);
            o.method = c.i(8);
            o.groundwater = c.i(8);
            o.points = c.i(8);
            o.time_steps = c.i(8);
            threshold = c.f(8);
            o.function = c.i(8);
            o.grain = c.i(8);
            o.erosion = c.i(8);
            time_code = c.i(8);
            cohesive = c.i(8);
        }))
        return;
    (void)time_code;
    mod_sed_bank::num_sed_bank = o.num_bank;
    if (o.num_bank <= 0) return;
    // With cohesive at 0 the threshold is set to -9999 whatever the file says; otherwise 40
    // percent becomes 0.4.
    o.threshold = cohesive == 0 ? -9999.0f : threshold / 100.0f;
    read_sed_trans_sed_bank(f, o);
}

}  // namespace

int32_t sed_comp_step_count(const float* duration, float* increment, int32_t n) {
    float count = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        // Each increment must be above 0 on entry. One longer than its duration is cut in the
        // caller's array, so 12 hours in a 6-hour profile becomes 6 and counts one step.
        increment[k] = std::min(increment[k], duration[k]);
        // The running total is cut to a whole number after each profile, so part steps do not add
        // up. Durations 10 and 6 with increments of 4 give 2.5, cut to 2, then 3.5, cut to 3.
        count = std::trunc(count + duration[k] / increment[k]);
    }
    return static_cast<int32_t>(count);
}

void read_sed_trans_sets(job_c& job, TextFile& f) {
    parameter_sets(job);
    flow_profiles(job, f);
    dredging(job, f);
    banks(f);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_sed::num_sed_comp_steps);
}  // namespace wep
