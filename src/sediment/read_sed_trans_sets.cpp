// Sediment parameter sets of the plan route, the flow profiles of a quasi-unsteady run,
// the dredging events with their dredged sections, and the bank options line (see
// read_sed_trans.h). Durations and times in hours, stations in the plan's length unit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/text.h"
#include "input/read_support.h"
#include "state/mod_sed.h"
#include "state/mod_sed_bank.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "sediment/read_sed_trans.h"
#include "services/calendar.h"
#include "state/mod_data.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"

namespace wep {

namespace {

using namespace mod_sed;

constexpr float max_comp_steps = 16777216.0f;  // 2^24: computation increments of a quasi-unsteady run


// A record whose end of file ends the sediment records normally: false at the end.
template <class Read>
bool optional_record(Read&& read) {
    // Only EndOfFile counts as a normal end and gives false, so the caller can go on or return
    // what it has. An IoError goes to sed_read_stop.
    try {
        read();
    } catch (const EndOfFile&) {
        return false;
    } catch (const IoError& e) {
        sed_read_stop(e);
    }
    return true;
}

// The count comes from the input, so it is compared with the room left in the file for fields ten
// wide before the list is read. The result is 0-based: the value of profile k is element k - 1.
std::vector<float> values(TextFile& f, int32_t n, const char* what) {
    if (n > read_support::count_room(f, 10)) sed_read_refuse(f, std::to_string(n) + " " + what + "; the file holds fewer");
    std::vector<float> v;
    sed_record([&] { v = read_real_list(f, n, 10, 8); });
    return v;
}

// Hours since 1 January 1900 of a date ddMMMyyyy and hh, mm fields; false when the hour
// or the minute does not read (the caller leaves the time unset).
bool date_hours(const std::string& date, const std::string& hh, const std::string& mm, float& hours) {
    // The result is whole days times 24 plus the time of day, so 06 and 30 add 6.5 h. The argument
    // hours is written only on success, and a false return leaves the caller's value as it was.
    int32_t y = 0, mo = 0, d = 0, status = 0;
    datymd(date, y, mo, d, status);
    float h = 0.0f, m = 0.0f;
    if (!parse_real(hh, h) || !parse_real(mm, m)) return false;
    hours = static_cast<float>(iymdjl(y, mo, d)) * 24.0f + h + m / 60.0f;
    return true;
}

// A node of the model that has a cross section, or the sediment read error naming it.
int32_t section_node(const TextFile& f, int32_t node_num, const std::string& what) {
    // The range test stands first because the later tests index node_a with node_num. The value
    // returned is the section number, not the node number, and it lies within sed_xs_a, so callers
    // may index section tables with it.
    const long n = mod_data::node_a.ubound();
    if (node_num < 1 || node_num > n || mod_data::node_a(node_num).node_type != node_kind::cross_section ||
        mod_data::node_a(node_num).nxs < 1 || mod_data::node_a(node_num).nxs > sed_xs_a.ubound())
        sed_read_refuse(f, what + " names node " + std::to_string(node_num) + ", which is not a cross-section node of the model");
    return mod_data::node_a(node_num).nxs;
}

}  // namespace

// Set 1 is the pattern: its defaults are filled in here and the whole record is then copied to the
// other sets. Options that belong in every set must therefore be in set 1 before this call, since
// later changes to set 1 do not reach the copies.
void read_sed_trans_sets(const job_c& job) {
    sed_i& s1 = sed_i_a(1);
    s1.temperature = 55.0f;
    s1.wt_extra = 0.0f;
    s1.depth_method = 1;
    s1.is_all_classes = true;
    unit_wt_water = 62.4f;
    const int32_t num_set = std::min(job.w24, static_cast<int32_t>(sed_i_a.ubound()));
    for (int32_t k = 2; k <= num_set; ++k) sed_i_a(k) = s1;
    const int32_t num_reach = std::min(job.num_reach, static_cast<int32_t>(mod_data::reach.ubound()));
    // Reach r takes set r. With five reaches and three sets, only reaches 1 to 3 get a node range
    // here.
    for (int32_t r = 1; r <= std::min(num_reach, num_set); ++r) {
        sed_i& s = sed_i_a(r);
        s.node_first = mod_data::reach(r).node_first;
        s.node_last = mod_data::reach(r).node_last;
        // The limits passed on are held within the node table, while node_first and node_last keep
        // the reach's own values.
        sed_count_set_nodes(s, std::max(s.node_first, 1),
                            static_cast<int32_t>(std::min<long>(s.node_last, mod_data::node_a.ubound())));
        s.nsec_a.deallocate();  // a copy of set 1 brings no section table of its own
        ms_init_sed_nsec(r, s.num_node);
    }
}

// An unsteady run takes no profile data from the file. A quasi-unsteady run reads three lists in
// file order, durations, increments and temperatures, and derives the total number of computation
// increments from the first two.
void read_sed_trans_profiles(const job_c& job, TextFile& f) {
    sed_con_rec& s = sed_con;
    if (is_unsteady_sed) {
        ms_init_realloc_prof(3);
        s.num_prof = 2;
    } else {
        // A negative profile count is treated as zero, which leaves both lists empty and the step
        // count at 0.
        const int32_t n = std::max(job.num_prof, 0);
        ms_init_realloc_prof(n);
        const std::vector<float> dur = values(f, n, "profile durations");
        const std::vector<float> inc = values(f, n, "profile increments");
        s.num_prof = n;
        float count = 0.0f;
        float clock = 0.0f;  // the run's clock (h) at the end of profile k, summed as the run sums it
        for (int32_t k = 1; k <= n; ++k) {
            s.prof_dur_a(k) = dur[static_cast<std::size_t>(k - 1)];
            s.prof_inc_a(k) = inc[static_cast<std::size_t>(k - 1)];
            // A profile without duration or increment has no step count and never ends.
            if (!(s.prof_dur_a(k) > 0.0f) || !(s.prof_inc_a(k) > 0.0f))
                sed_read_refuse(f, "flow profile " + std::to_string(k) + " has duration " +
                                       std::to_string(s.prof_dur_a(k)) + " h and increment " +
                                       std::to_string(s.prof_inc_a(k)) + " h; both must be positive");
            // An increment longer than its profile is cut to the profile's length, giving one
            // step. Uncut, 5 h in a 2 h profile would give 0.4, which truncates to no step.
            s.prof_inc_a(k) = std::min(s.prof_inc_a(k), s.prof_dur_a(k));
            // The run's clock is single precision: an increment that does not move it at the
            // profile's end would repeat the same increment for ever.
            clock += s.prof_dur_a(k);
            // Near 1,000,000 h neighbouring single-precision values are 0.0625 h apart, so adding
            // 0.03 h rounds back to the same clock. The isfinite test also stops a sum that has
            // overflowed.
            if (!std::isfinite(clock) || !(clock + s.prof_inc_a(k) > clock))
                sed_read_refuse(f, "flow profile " + std::to_string(k) + " has increment " +
                                       g7_text(s.prof_inc_a(k)) + " h, too small to advance the run's clock at " +
                                       g7_text(clock) + " h");
            // The running total is truncated after each profile, so part steps never add up across
            // profiles. 10 h at 3 h gives 3; a next profile of 5 h at 2 h makes 5.5, kept as 5.
            count = std::trunc(count + s.prof_dur_a(k) / s.prof_inc_a(k));
            // The step count is kept in single precision, exact up to 2^24.
            if (count > max_comp_steps)
                sed_read_refuse(f, "flow profiles 1 to " + std::to_string(k) + " have " + g7_text(count) +
                                       " computation increments; at most " +
                                       std::to_string(static_cast<int64_t>(max_comp_steps)) + " can be counted");
        }
        // The limit checked in the loop keeps count well inside the range of int32_t, so the cast
        // cannot overflow.
        num_sed_comp_steps = n < 1 ? 0 : static_cast<int32_t>(count);
    }
    if (!s.is_temperature_series) s.temp_a.fill(55.0f);
    if (!is_unsteady_sed && job.num_prof > 0) {
        const std::vector<float> t = values(f, job.num_prof, "profile temperatures");
        // Temperatures beyond the size of temp_a are dropped, but they have already been read, so
        // the file stands at the next record.
        for (int32_t k = 1; k <= job.num_prof && k <= s.temp_a.ubound(); ++k) s.temp_a(k) = t[static_cast<std::size_t>(k - 1)];
    }
}

// Reads section j of event e into the event's tables, then mirrors it into the node's own record
// for that event. The caller must have allocated both and set the event's dates first, because
// is_done is derived from time_start.
void read_sed_trans_dredge(TextFile& f, int32_t e, int32_t j, int32_t method) {
    sed_dredge& d = sed_dredge_a(e);
    d.is_el_target = d.is_amount_target = d.is_active = d.is_init = false;
    d.frac_step = d.frac_done = 0.0f;
    // For a dated event time_start counts hours from the start of the run, so a negative value
    // means a start before the run, and the event is marked as done.
    d.is_done = d.time_start < 0.0f;
    int32_t node_num = 0;
    float x = 0.0f, y = 0.0f, target = 0.0f, v5 = 0.0f;
    try {
        FieldCursor c(f);
        node_num = c.i(8);
        x = c.f(8);
        y = c.f(8);
        target = c.f(8);
        v5 = c.f(8);
    } catch (const FieldError& err) {
        sed_read_stop(err);
    } catch (const IoError& err) {
        read_support::stop_on_io_error(err);
    }
    const int32_t nxs = section_node(f, node_num, "dredged section " + std::to_string(j) + " of event " + std::to_string(e));
    d.node_a(j) = node_num;
    const float c = (mod_data::chst_l_a(nxs) + mod_data::chst_r_a(nxs)) / 2.0f;
    // The method decides what x and y mean. For 0, 3 and 5 they are the left and right stations.
    // For 1 they are centre and width: 100 and 40 give 80 to 120. For 2, 4 and 6 only the width y
    // counts, laid around the midpoint c: with c at 250, 40 gives 230 to 270.
    switch (method) {
        case 0: case 3: case 5: d.sta_l_a(j) = x; d.sta_r_a(j) = y; break;
        case 1: d.sta_l_a(j) = x - 0.5f * y; d.sta_r_a(j) = x + 0.5f * y; break;
        case 2: case 4: case 6: d.sta_l_a(j) = c - 0.5f * y; d.sta_r_a(j) = c + 0.5f * y; break;
        default: break;
    }
    if (method == 5 || method == 6) d.is_method_5_6 = true;
    // Methods up to 2 read the fourth field as a target elevation, higher ones as an amount. The
    // two flags tell which of the tables holds the value.
    if (method <= 2) {
        d.el_target_a(j) = target;
        d.is_el_target = true;
    } else {
        d.amount_a(j) = target;
        d.is_amount_target = true;
    }
    d.val5_a(j) = v5;
    sed_node_dredge& nd = sed_node_dredge_a(node_num);
    // This is the highest event number that names the node, not a count: a node in events 2 and 5
    // gets 5.
    nd.num_event = std::max(nd.num_event, e);
    nd.is_dredged = nd.is_dredged_b = true;
    sed_node_dredge_ev& ev = nd.ev_a(e);
    ev.sta_l = d.sta_l_a(j);
    ev.sta_r = d.sta_r_a(j);
    ev.el_target = d.el_target_a(j);
    ev.amount_step = d.amount_a(j);
    ev.val5 = d.val5_a(j);
    ev.amount_done = 0.0f;
    ev.result = undefined;
    ev.i_event = e;
    ev.is_el_target = d.is_el_target;
    ev.is_amount_target = d.is_amount_target;
    ev.is_method_5_6 = d.is_method_5_6;
    ev.is_no_dates = d.is_no_dates;
    if (rtrim(mod_data::node_a(1).node_name) == "Template") nd.is_template = true;
}

// Reads the dredging events, then the bank options. If the file ends before the bank line is
// complete, the returned options keep is_read as constructed and num_sed_bank is not touched.
bank_options read_sed_trans_dredging_banks(const job_c& job, TextFile& f) {
    bank_options b;
    // 4: the dredging events; an end of file goes on at the bank step.
    int32_t m = 0;
    bool more = optional_record([&] { m = FieldCursor(f).i(8); });
    if (more) {
        if (m > read_support::lines_left(f)) sed_read_refuse(f, std::to_string(m) + " dredging events; the file holds fewer lines");
        const sed_con_rec& s = sed_con;
        // The run's start is put on the same base as date_hours, hours since 1900, so that a
        // difference gives run time: an event two days and six hours after the start gets 54.
        float start = 0.0f;
        if (is_unsteady_sed)
            start = static_cast<float>(iymdjl(c_job_cont.year_start, c_job_cont.month_start, c_job_cont.day_start)) * 24.0f +
                    static_cast<float>(c_job_cont.hour_win_start);
        else
            start = static_cast<float>(iymdjl(s.year_start, s.month_start, s.day_start)) * 24.0f + s.hour_start;
        const bool blocked = mod_data::node_a.ubound() >= 1 && rtrim(mod_data::node_a(1).node_name) == "Blocked";
        if (blocked || m >= 1) {
            const int32_t blocks = blocked ? 1 : 0;
            is_any_dredge_block = true;
            is_dredge = m >= 1;
            is_block = blocked;
            is_dredge_only = is_dredge && !is_block;
            is_block_only = is_block && !is_dredge;
            // The tables get one record more than the file's events when node 1 is named
            // "Blocked"; that last record stands for the block.
            ms_init_sed_dredge(std::max(m, 0) + blocks, static_cast<int32_t>(mod_data::node_a.ubound()));
            for (int32_t e = 1; e <= m; ++e) {
                sed_dredge& d = sed_dredge_a(e);
                d.is_dredge = true;
                d.is_block = false;
                d.is_no_dates = false;
                d.w_real = 0.0f;
                std::string flag;
                sed_record([&] { flag = fit(f.line(), 8); });
                // Only a T in the eighth column, after seven blanks, means an event without dates.
                // No date line is read in that case, so the test also decides how many lines the
                // event takes.
                if (flag == "       T") {
                    d.is_no_dates = true;
                } else {
                    std::string line;
                    sed_record([&] { line = fit(f.line(), 28); });
                    float h = 0.0f;
                    // Fixed columns: in "01JAN2020 0630" the date fills the first nine, the hour
                    // starts at offset 10 and the minute at 12. The end date repeats the pattern
                    // from offset 14.
                    if (date_hours(line.substr(0, 9), line.substr(10, 2), line.substr(12, 2), h)) {
                        d.time_start = h - start;
                        if (is_blank(line.substr(14, 9))) {
                            d.is_time_end = false;
                        } else if (date_hours(line.substr(14, 9), line.substr(24, 2), line.substr(26, 2), h)) {
                            d.time_end = h - start;
                            d.is_time_end = true;
                        }
                    }
                }
                // This line's content is not used, but it must be consumed to reach the method
                // line.
                sed_record([&] { (void)f.line(); });
                int32_t method = 0, reintro = 0;
                sed_record([&] {
                    FieldCursor c(f);
                    method = c.i(8);
                    reintro = c.i(8);
                });
                if (reintro < 1) {
                    d.is_reintro = false;
                } else {
                    sed_record([&] {
                        FieldCursor c(f);
                        d.node_reintro = c.i(8);
                        d.frac_reintro = c.f(8);
                        d.num_reintro = c.i(8);
                    });
                    const int32_t x = section_node(f, d.node_reintro, "the reintroduction of dredging event " + std::to_string(e));
                    // A class count of 0 stands for all classes. The fraction comes as a
                    // percentage, so 25 becomes 0.25.
                    if (d.num_reintro == 0) d.num_reintro = num_class_max;
                    d.frac_reintro /= 100.0f;
                    d.is_reintro = true;
                    ms_init_sed_dredge_extra(x);
                }
                int32_t num_node = 0;
                sed_record([&] { num_node = FieldCursor(f).i(8); });
                if (num_node < 0 || num_node > read_support::lines_left(f))
                    sed_read_refuse(f, std::to_string(num_node) + " dredged sections of event " + std::to_string(e) +
                                           "; the file holds fewer lines");
                d.num_time = num_node;
                // The section tables must exist before the loop below, which writes elements 1 to
                // num_node.
                ms_init_sed_dredge_time(d, num_node);
                for (int32_t j = 1; j <= num_node; ++j) read_sed_trans_dredge(f, e, j, method);
            }
            if (blocked) {
                sed_dredge& d = sed_dredge_a(m + 1);
                d.is_block = true;
                d.is_dredge = false;
            }
        }
    }
    // 12-13: the label line and the bank options line; an end of file ends the reading.
    if (!optional_record([&] { (void)f.line(); })) return b;
    int32_t v[11] = {};
    float threshold = 0.0f;
    if (!optional_record([&] {
            FieldCursor c(f);
            // The threshold is the sixth field, between the fifth and sixth integers, so the
            // integers are read in two groups.
            for (int k = 0; k < 5; ++k) v[k] = c.i(8);
            threshold = c.f(8);
            for (int k = 5; k < 10; ++k) v[k] = c.i(8);
        }))
        return b;
    mod_sed_bank::num_sed_bank = v[0];
    b.is_read = true;
    b.num = v[0];
    b.method = v[1];
    b.gw = v[2];
    b.points = v[3];
    b.time_steps = v[4];
    // A zero in the last integer field replaces the threshold with the marker -9999; otherwise the
    // percentage becomes a fraction, 35 giving 0.35.
    b.threshold = v[9] == 0 ? -9999.0f : threshold / 100.0f;
    b.function = v[5];
    b.grain = v[6];
    b.erosion = v[7];
    (void)job;
    return b;
}

}  // namespace wep
