// Sediment boundary conditions of the plan reader (see read_sed_loads.h).
#include "sediment/read_sed_loads.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/read_support.h"
#include "sediment/mod_sed.h"
#include "sediment/read_sed.h"
#include "services/calendar.h"
#include "services/table_search.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

using namespace mod_sed;

// Reads the sediment loads of a plan in strict file order, since the run file has no index and a
// line left unread would shift the records after it. read_sed_trans_loads skips to the
// lateral-structure heading, fills the diversion pairs and then calls read_load for each record.
// read_load turns the keyword into flags, marks the sections or junction concerned and passes the
// table lines to class_rows or load_tables. A time series, where the plan has one, replaces a
// load's gradation table before load_tables takes logarithms. The results go to the shared mod_sed
// arrays, and the class range in sed_con is only widened here.
const HdfReader rd("READ_SED_TRANS");

// A record of this step: a value that does not convert is the sediment read error; an end
// of file is the input layer's end-of-file error.
template <class Read>
decltype(auto) record(Read&& read) {
    // The wrapper returns what the callable returns, so it serves lambdas with and without a
    // result. The handlers return nothing, so a call that yields a value relies on the stop
    // functions not coming back.
    try {
        return read();
    } catch (const FieldError& e) {
        sed_read_stop(e);
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

// The same for a record whose unreadable value is the input layer's conversion error.
template <class Read>
decltype(auto) plain_record(Read&& read) {
    try {
        return read();
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

[[noreturn]] void refuse(const TextFile& f, const std::string& what) { sed_read_refuse(f, what); }

// Values from 1.0e38 up stand for "not given". A NaN fails the comparison too and so also counts
// as not set.
bool is_set(float v) { return v < 1.0e38f; }

std::string load_label(int32_t i) { return "load record " + std::to_string(i); }

int32_t num_nodes() { return static_cast<int32_t>(mod_data::node_a.ubound()); }

// The cross-section index of a node that must name a sediment section.
int32_t section_of(const TextFile& f, int32_t node, const std::string& what) {
    // The node is range-checked before node_a is indexed, and the index found there is checked
    // again before a caller uses it on sed_xs_a. Both arrays count from 1.
    if (node < 1 || node > num_nodes())
        refuse(f, what + " names node " + std::to_string(node) + ", outside nodes 1 to " + std::to_string(num_nodes()));
    const int32_t x = mod_data::node_a(node).nxs;
    if (x < 1 || x > sed_xs_a.ubound())
        refuse(f, what + " names node " + std::to_string(node) + ", which is not a cross-section node of the model");
    return x;
}

// One more lateral load at section x; a section takes at most 4.
void add_lateral(const TextFile& f, int32_t x, int32_t i) {
    sed_xs& s = sed_xs_a(x);
    // The test comes before the increment, so the index into lat_load_a stays within 1 to 4.
    if (s.num_lat_load >= 4)
        refuse(f, load_label(i) + " is a fifth lateral load at cross section " + std::to_string(x) +
                      "; a section takes at most 4");
    ++s.num_lat_load;
    s.lat_load_a(s.num_lat_load) = i;
    s.is_lat_load = true;
}

void widen_class_range(int32_t k) {
    // The range can only grow: with classes 5 to 9 open, k = 3 gives 3 to 9 and k = 7 changes
    // nothing.
    sed_con.class_first = std::min(sed_con.class_first, k);
    sed_con.class_last = std::max(sed_con.class_last, k);
}

// A count of items laid out per_line a line must fit in the rest of the file.
void check_count(const TextFile& f, long n, long per_line, const std::string& what) {
    // Callers run this before they allocate or loop, so a damaged count ends in a message about
    // the file and not in a huge allocation. A count of 0 passes.
    if (n < 0) refuse(f, what + " is " + std::to_string(n) + ", a negative count");
    if (n > read_support::count_room(f, per_line))
        refuse(f, what + " is " + std::to_string(n) + "; the file holds fewer values");
}

// A list of n reals ten to a line; a list of no values still takes its line.
std::vector<float> list10(TextFile& f, long n) {
    // Skipping the line of an empty list keeps the file position right; otherwise the next record
    // would be read from it. With n = 25 the list takes three lines.
    if (n <= 0) {
        (void)f.line();
        return {};
    }
    return read_real_list(f, n, 10, 8);
}

// n rows of one line each (flow, load, 20 fractions or load, 20 fractions).
std::vector<std::vector<float>> read_rows(TextFile& f, int32_t n, int width) {
    std::vector<std::vector<float>> rows;
    for (int32_t r = 0; r < n; ++r)
        record([&] {
            // A new cursor for each row starts that row on its own line, and every value takes 8
            // columns. The width is 21 for load and fractions, or 22 when a flow comes first.
            FieldCursor c(f);
            std::vector<float> v(static_cast<std::size_t>(width));
            for (float& x : v) x = c.f(8);
            rows.push_back(std::move(v));
        });
    return rows;
}

// Record e, the rating tables and their logarithms (steps 10 and 11 of a load).
void load_tables(TextFile& f, const sed_trans_groups& g, sed_load& l, int32_t i, bool per_prof) {
    int32_t n = 0, method = 0;
    record([&] {
        FieldCursor c(f);
        n = c.i(8);
        method = c.i(8);
    });
    check_count(f, n, 1, "the number of table rows of " + load_label(i));
    // With a time-series group in the plan, only an "RC" load keeps this table. Other loads still
    // have their rows read below, because the next record starts after them, but the values are
    // dropped.
    const bool retained = g.time_series < 0 || l.is_rc;
    l.is_rat2 = method == 1 && !l.is_lw_div && !l.is_junc_div && retained;
    if (retained) {
        l.num_rat = n;
        ms_init_sed_load_rat(l);
    }
    const std::vector<std::vector<float>> rows = read_rows(f, n, per_prof ? 21 : 22);
    if (retained)
        for (int32_t r = 1; r <= n; ++r) {
            const std::vector<float>& v = rows[static_cast<std::size_t>(r - 1)];
            // The offset skips the flow column. Class 3 is v[3] in a row without a flow and v[4]
            // in a row with one.
            const int off = per_prof ? 0 : 1;
            if (!per_prof) l.rat_q_a(r) = v[0];
            l.rat_load_a(r) = v[static_cast<std::size_t>(off)];
            for (int k = 1; k <= 20; ++k) l.rat_grad_a(r, k) = v[static_cast<std::size_t>(off + k)];
        }
    // The loop runs to num_rat and not to n, because a dropped table leaves num_rat as it was. For
    // a load with a series it is the number of gradation columns that read_sed_trans_load_ts
    // stored, and their logarithms are taken here.
    for (int32_t r = 1; r <= l.num_rat; ++r) {
        // Zero has no logarithm, so such an entry is left as it stands. The absolute value admits
        // negative flows and loads, whose sign is kept only in the plain table.
        if (l.rat_q_a(r) != 0.0f) l.rat_ln_q_a(r) = std::log(std::fabs(l.rat_q_a(r)));
        const float ld = l.rat_load_a(r);
        if (ld != 0.0f && is_set(ld)) l.rat_ln_load_a(r) = std::log(std::fabs(ld));
        // Only a positive, given load opens classes; fractions beside a zero or negative load do
        // not widen the range.
        if (ld > 0.0f && is_set(ld))
            for (int k = 1; k <= 20; ++k)
                if (l.rat_grad_a(r, k) > 0.0f) widen_class_range(k);
    }
    if (!l.is_rat2) return;
    // The second table, flows ascending whichever way it was written.
    const std::vector<std::vector<float>> t = read_rows(f, n, 22);
    // The first and last flows are compared by size, so a table of negative flows is ordered by
    // magnitude. With n = 3 in descending order, r = 1 takes t[2] and r = 3 takes t[0]. The test
    // on n keeps back() and front() off an empty table.
    const bool forward = n > 0 && std::fabs(t.back()[0]) > std::fabs(t.front()[0]);
    for (int32_t r = 1; r <= n; ++r) {
        const std::vector<float>& v = t[static_cast<std::size_t>(forward ? r - 1 : n - r)];
        l.rat2_q_a(r) = v[0];
        l.rat2_load_a(r) = v[1];
        for (int k = 1; k <= 20; ++k) l.rat2_grad_a(r, k) = v[static_cast<std::size_t>(k + 1)];
    }
    // An unset load in the first row after ordering marks the second table as not in use, and its
    // logarithms are skipped. An empty table leaves the flag true.
    l.is_rc_load = !(n > 0 && l.rat2_load_a(1) > 1.0e38f);
    if (!l.is_rc_load) return;
    for (int32_t r = 1; r <= n; ++r) {
        if (l.rat2_q_a(r) != 0.0f) l.rat2_ln_q_a(r) = std::log(std::fabs(l.rat2_q_a(r)));
        const float ld = l.rat2_load_a(r);
        if (ld != 0.0f && is_set(ld)) l.rat2_ln_load_a(r) = std::log(std::fabs(ld));
    }
}

// Step 9 of a "QVX_GC" load: its class rows.
void class_rows(const job_c& job, TextFile& f, sed_load& l, int32_t i) {
    record([&] { l.num_grain = FieldCursor(f).i(8); });
    // The limit of 20 is tested before num_grain sizes any array.
    if (l.num_grain < 0 || l.num_grain > 20)
        refuse(f, load_label(i) + " has " + std::to_string(l.num_grain) + " class rows; a load takes 0 to 20");
    check_count(f, l.num_grain, 1, "the number of class rows of " + load_label(i));
    // Class numbers are checked as soon as they are read, since widen_class_range takes them
    // without a test of its own.
    auto check_class = [&](int32_t k) {
        if (k < 1 || k > 20)
            refuse(f, load_label(i) + " names grain class " + std::to_string(k) + ", outside classes 1 to 20");
    };
    // In an unsteady run each class brings its own series with its own length, so storage is
    // allocated class by class. A steady run has one value per profile and uses a single table of
    // class by profile.
    if (job.is_unsteady) {
        l.grain_ts_a.allocate(l.num_grain);
        for (int32_t j = 1; j <= l.num_grain; ++j) {
            sed_grain_ts& s = l.grain_ts_a(j);
            record([&] {
                FieldCursor c(f);
                s.i_class = c.i(8);
                (void)c.a(8);
                // The 8 columns before this count are read and dropped only to bring the cursor to
                // the right field.
                s.num_time = c.i(8);
            });
            check_class(s.i_class);
            check_count(f, s.num_time, 10, "the number of series values of " + load_label(i));
            const std::vector<float> v = record([&] { return list10(f, s.num_time); });
            s.value_a.allocate(s.num_time);
            for (int32_t k = 1; k <= s.num_time; ++k) s.value_a(k) = v[static_cast<std::size_t>(k - 1)];
        }
        return;
    }
    ms_init_sed_load_grain_prof(l, l.num_grain);
    for (int32_t j = 1; j <= l.num_grain; ++j) {
        record([&] { l.i_class_a(j) = FieldCursor(f).i(8); });
        check_class(l.i_class_a(j));
        check_count(f, job.num_prof, 10, "the number of profiles of " + load_label(i));
        const std::vector<float> v = record([&] { return list10(f, job.num_prof); });
        // The file holds job.num_prof values while the table is bounded by num_prof_load, so both
        // limit the loop. read_load must therefore set num_prof_load before it calls class_rows.
        for (int32_t k = 1; k <= job.num_prof && k <= l.num_prof_load; ++k)
            l.prof_grain_load_a(j, k) = v[static_cast<std::size_t>(k - 1)];
    }
    for (int32_t j = 1; j <= l.num_grain; ++j) widen_class_range(l.i_class_a(j));
}

// The name of a load's series group: "River: r Reach: x RS: s", 80 characters at most.
std::string series_group_name(const node& n) {
    // The text has to match the group name in the plan file, so trailing blanks are trimmed from
    // each part. "Big  ", "Upper " and "12.5" give "River: Big Reach: Upper RS: 12.5".
    return cut("River: " + rtrim(n.river_name) + " Reach: " + rtrim(n.reach_name) + " RS: " + rtrim(n.rs_text), 80);
}

// One load block (steps 1 to 11).
void read_load(const job_c& job, TextFile& f, const sed_trans_groups& g, int32_t i) {
    sed_load& l = sed_load_a(i);
    l.is_eq = l.is_by_profile = l.is_ts = l.is_qvx_gc = l.is_rc = l.is_junc_div = l.is_q_wtd = l.is_junc_thresh =
        l.is_junc_gc = l.is_time_series = l.is_us_end = l.is_hydro_lat = false;
    std::string text;
    record([&] {
        FieldCursor c(f);
        l.node = c.i(8);
        text = c.a(40);
    });
    // Only the first 8 of the 40 columns hold the keyword; a junction threshold uses the next 8. A
    // keyword that matches none of the cases sets no flag, and the record goes on as a node load
    // with a flow table.
    const std::string key = sed_load_keyword(text.substr(0, 8));
    if (key == "RC") l.is_rc = true;
    else if (key == "TS" || key == "TSGC") l.is_ts = l.is_by_profile = true;
    else if (key == "EQ") l.is_eq = true;
    else if (key == "QVX_GC") l.is_qvx_gc = l.is_by_profile = true;
    else if (key == "LW_Div") l.is_lw_div = true;
    else if (key == "J_GC_Div") l.is_junc_div = l.is_junc_gc = true;
    else if (key == "Q_Wtd") l.is_junc_div = l.is_q_wtd = true;
    else if (key == "J_Thresh" || key == "J_THRESH") l.is_junc_div = l.is_junc_thresh = true;
    // For the junction kinds the number read into l.node is a junction number, so it is checked
    // against sed_junction_a and never used to index node_a.
    if (l.is_junc_div) {
        if (l.node < 1 || l.node > sed_junction_a.ubound())
            refuse(f, load_label(i) + " names junction " + std::to_string(l.node) + ", outside junctions 1 to " +
                          std::to_string(sed_junction_a.ubound()));
        sed_junction& jn = sed_junction_a(l.node);
        if (l.is_junc_gc) {
            jn.is_gc_div = true;
            jn.is_gc_load = true;
            jn.i_load = i;
        }
        if (l.is_q_wtd) jn.is_q_wtd = true;
        if (l.is_junc_thresh) {
            jn.is_thresh = true;
            int32_t v = 0;
            // The second parse of the same columns is there to raise the input layer's error with
            // path and line number; its result is not used.
            if (!parse_int(text.substr(8, 8), v))
                plain_record([&] { FieldCursor(text.substr(8, 8), f.path(), f.line_number()).i(8); });
            jn.threshold = v;
            return;
        }
    }
    l.is_by_profile = l.is_ts || l.is_qvx_gc;
    // Sections the load touches: its own, or those along a lateral structure.
    int32_t x = 0;
    bool is_boundary = false;
    if (!l.is_junc_div && !l.is_lw_div) {
        x = section_of(f, l.node, load_label(i));
        const int32_t r = mod_data::node_a(l.node).reach_pt;
        if (r < 1 || r > mod_data::reach.ubound())
            refuse(f, load_label(i) + " names node " + std::to_string(l.node) + ", which lies in no reach");
        // A load at either end node of a reach is a boundary load. At an interior node it becomes
        // a lateral load further down.
        is_boundary = l.node == mod_data::reach(r).node_first || l.node == mod_data::reach(r).node_last;
        if (is_boundary) {
            sed_xs_a(x).is_load_bc = true;
            sed_xs_a(x).is_bc_load = l.is_eq;
        }
    }
    // An "EQ" load has no lines after its keyword line, so reading on would consume the next
    // record.
    if (l.is_eq) return;
    if (l.is_lw_div) {
        // The range tests come first so that node_a is not indexed with a bad number. A node of
        // another type gives s = 0, which the next check refuses.
        const bool is_lateral_node = l.node >= 1 && l.node <= num_nodes() && mod_data::node_a(l.node).node_type == 6;
        const int32_t s = is_lateral_node ? mod_data::node_a(l.node).type_pt : 0;
        if (s < 1 || s > mod_data::l_weir_i_a.ubound())
            refuse(f, load_label(i) + " names node " + std::to_string(l.node) + ", which is not a lateral structure");
        const lw_side& hw = mod_data::l_weir_i_a(s).hw;
        // The loop is held to the nodes actually stored, even if hw.num is larger. It starts at
        // the second node: with num = 4, nodes 2, 3 and 4 of the list get the load and the first
        // gets none.
        const int32_t num = std::min<int32_t>(hw.num, static_cast<int32_t>(hw.node_a.size()));
        for (int32_t k = 2; k <= num; ++k) {
            const int32_t xk = section_of(f, hw.node_a(k), load_label(i) + " (lateral structure " + std::to_string(s) + ")");
            add_lateral(f, xk, i);
            sed_xs_a(xk).is_load_bc = true;
            sed_xs_a(xk).is_bc_load = false;
        }
    } else if (!l.is_junc_div && !is_boundary) {
        add_lateral(f, x, i);
    }
    // The flag is copied now because read_sed_trans_load_ts clears l.is_by_profile. Without the
    // copy load_tables would expect 22 values in rows that hold 21.
    const bool per_prof = l.is_by_profile;
    const int32_t num_prof = job.is_unsteady ? mod_un_data::time_steps_total : job.num_prof;
    l.num_prof_load = per_prof ? num_prof : 0;
    if (l.is_ts) {
        check_count(f, num_prof, 10, "the number of profile loads of " + load_label(i));
        ms_init_sed_load_only_prof(l);
        const std::vector<float> v = record([&] { return list10(f, num_prof); });
        for (int32_t k = 1; k <= num_prof; ++k) l.prof_load_a(k) = v[static_cast<std::size_t>(k - 1)];
        // The profile list above is read even when a series exists, since its lines are in the run
        // file either way. The series must be in place before load_tables runs, which works on the
        // gradation table it leaves.
        if (g.time_series >= 0) {
            const HdfId grp = rd.group(g.time_series, series_group_name(mod_data::node_a(l.node)));
            read_sed_trans_load_ts(grp, l, i);
        }
    } else if (l.is_qvx_gc) {
        class_rows(job, f, l, i);
    }
    // A "QVX_GC" load has had its class rows read already, and a "Q_Wtd" load is followed by no
    // table.
    if (l.is_qvx_gc || l.is_q_wtd) return;
    load_tables(f, g, l, i, per_prof);
}

// "Fill Channel MBL" and "OB_SPI_Erode" of "Bed Change".
void bed_change_attributes(const sed_trans_groups& g) {
    // Without the group both switches keep their present values. The attributes can only turn
    // movable-station expansion off and overbank reduction on, never the reverse.
    if (g.bed_change < 0) return;
    const float fill = hdf_attri_scalar_r_read(g.bed_change, "Fill Channel MBL");
    if (fill < 0.5f) is_can_sed_sta_movable_expand = false;
    const std::string erode = hdf_attri_scalar_ch_read(g.bed_change, "OB_SPI_Erode", 1);
    // The bound is tested before sed_i_a(1) is touched. Deposition by area in the first parameter
    // set rules the reduction out.
    if (erode == "1" && !(sed_i_a.ubound() >= 1 && sed_i_a(1).is_deposit_by_area)) is_sed_reduce_ob = true;
}

// The start of a series as a minute count: Julian day x 1440 + hour x 60 + minute; a time
// of "2400" is 0000 of the next day.
int64_t start_minutes(const std::string& date, std::string time, const std::string& what) {
    int32_t jul = 0, status = 0;
    datjul(date, jul, status);
    // "2400" on day 100 becomes "0000" on day 101, or 145440 minutes. The substr calls below rely
    // on the callers having fitted the time to 4 characters.
    if (time == "2400") {
        ++jul;
        time = "0000";
    }
    int32_t h = 0, m = 0;
    if (status != 0 || !parse_int(time.substr(0, 2), h) || !parse_int(time.substr(2, 2), m))
        rd.fail(what + " \"" + blank_controls(rtrim(date)) + " " + blank_controls(time) +
                "\" is not a date ddMMMyyyy and a time hhmm");
    // The product is taken in 64 bits because a day number above 1491308 times 1440 no longer fits
    // in 32. A time of "0630" adds 390 minutes.
    return static_cast<int64_t>(jul) * 1440 + h * 60 + m;
}

}  // namespace

// Trims the field and keeps the text after its last blank, so both "      RC" and "RC      " give
// "RC". A blank field gives an empty keyword.
std::string sed_load_keyword(std::string_view text) {
    const std::string t = rtrim(text.substr(0, std::min<std::size_t>(8, text.size())));
    const std::size_t b = t.find_last_of(' ');
    return b == std::string::npos ? t : t.substr(b + 1);
}

void read_sed_trans_load_ts(hid_t group, sed_load& load, int32_t i) {
    (void)i;
    // 1. The series: interval starts and rates.
    HdfArray<float> loads;
    {
        const HdfId d = rd.dataset(group, "Loads");
        loads = rd.reals(d, 2, 2);
    }
    const int32_t n = static_cast<int32_t>(loads.rows());
    std::vector<float> t(static_cast<std::size_t>(n)), rate(static_cast<std::size_t>(n));
    float sum = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        const float d = loads.at(static_cast<hsize_t>(k), 0), ld = loads.at(static_cast<hsize_t>(k), 1);
        // Tons per interval become tons per day: 10 tons in 6 hours is 40. An interval without a
        // positive duration gets rate 0, which avoids the division. Each time is the sum of the
        // durations before it, so durations 6 and 12 start at 0 and 6.
        rate[static_cast<std::size_t>(k)] = d > 0.0f ? ld * 24.0f / d : 0.0f;
        t[static_cast<std::size_t>(k)] = sum;
        sum = sum + d;
    }
    const long type_size = hdf_attr_string_size(group, "Start Time Type");
    if (type_size < 0) rd.fail(hdf_attr_label(group, "Start Time Type") + " cannot be read as a string");
    int32_t first = 1;
    // The start type is told by the length of its text alone. Any length other than 5 leaves the
    // series starting at hour 0 of the simulation with all its rows.
    if (type_size == 5) {
        const std::string date = fit(rd.attr_text(group, "Fixed Start Date"), 9);
        const std::string time = fit(rd.attr_text(group, "Fixed Start Time"), 4);
        const int64_t m1 = start_minutes(date, time, hdf_attr_label(group, "Fixed Start Date") + " and Time");
        const int64_t m0 = start_minutes(fit(mod_time::date_start, 9), fit(mod_time::ch_time_start, 4),
                                         "the simulation start");
        // Moves the times to hours from the simulation start. A series from 06:00 and a simulation
        // from 12:00 that day give a shift of 6, so times 0, 6 and 18 become -6, 0 and 12.
        const float shift = static_cast<float>(m0 - m1) / 60.0f;
        for (float& x : t) x -= shift;
        // The interval in which the simulation starts, and the rows from it on.
        if (n > 0) {
            int pos = 1;
            bool exact = false;
            findct(t.data(), n, 0.0f, pos, exact);
            // Without an exact match the interval already running is one position back. With times
            // -8, -2 and 10, rows 2 and 3 are kept and the first time stays negative. The max
            // covers a series that begins after the simulation does.
            if (!exact) pos -= 1;
            first = std::max(pos, 1);
        }
    }
    const int32_t kept = std::max(n - first + 1, 0);
    load.num_ts = kept;
    load.ts_time_a.allocate(kept);
    load.ts_load_a.allocate(kept);
    for (int32_t k = 1; k <= kept; ++k) {
        // Both first and k count from 1 while t counts from 0, hence the -2: first = 2 and k = 1
        // give t[1].
        load.ts_time_a(k) = t[static_cast<std::size_t>(first + k - 2)];
        load.ts_load_a(k) = rate[static_cast<std::size_t>(first + k - 2)];
    }
    load.is_by_profile = false;
    load.is_ts = false;
    load.is_time_series = true;

    // 2. The gradation table: loads in row 1, class amounts in rows 2 to 21.
    HdfArray<float> grad;
    {
        const HdfId d = rd.dataset(group, "Gradation Data");
        grad = rd.reals(d, 2, 1);
        if (grad.rows() < 21)
            rd.fail(hdf_dataset_label(d) + " has " + std::to_string(grad.rows()) + " rows; 21 are needed");
    }
    // Values marked as not given become 0 before any logarithm or class sum is taken; left in, one
    // would swamp the normalization.
    for (float& v : grad.v)
        if (v > 1.0e38f) v = 0.0f;
    const int32_t m = static_cast<int32_t>(grad.cols());
    load.num_rat = m;
    ms_init_sed_load_rat(load);
    // The starting values lie outside classes 1 to 20, so hi still at 0 after the loop means that
    // no class had material and the range stays untouched.
    int32_t lo = 21, hi = 0;
    for (int32_t j = 1; j <= m; ++j) {
        const hsize_t c = static_cast<hsize_t>(j - 1);
        load.rat_load_a(j) = grad.at(0, c);
        if (load.rat_load_a(j) != 0.0f) load.rat_ln_load_a(j) = std::log(std::fabs(load.rat_load_a(j)));
        float s = 0.0f;
        for (int k = 1; k <= 20; ++k) {
            const float v = grad.at(static_cast<hsize_t>(k), c);
            load.rat_grad_a(j, k) = v;
            s += v;
            if (v > 0.0f) {
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
        }
        // Class amounts become fractions of their column: 2 and 6 become 0.25 and 0.75. A column
        // without a positive sum is left as read.
        if (s > 0.0f)
            for (int k = 1; k <= 20; ++k) load.rat_grad_a(j, k) = load.rat_grad_a(j, k) / s;
    }
    if (hi > 0) {
        sed_con.class_first = std::min(sed_con.class_first, lo);
        sed_con.class_last = std::max(sed_con.class_last, hi);
    }
}

void read_sed_trans_loads(const job_c& job, TextFile& f, const sed_trans_groups& g) {
    // 1-3: the lateral structures with a sediment diversion.
    plain_record([&] {
        // The heading must match in full apart from trailing blanks. The loop has no limit of its
        // own; it relies on the end-of-file exception to leave if the heading is absent.
        while (rtrim(f.line()) != "Section - Lateral Structures") {
        }
    });
    int32_t n = 0;
    record([&] { n = FieldCursor(f).i(8); });
    check_count(f, n, 1, "the number of lateral structures with a sediment diversion");
    ms_init_sed_lw(n);
    for (int32_t k = 1; k <= n; ++k)
        record([&] {
            FieldCursor c(f);
            sed_lw_a(k, 1) = c.i(8);
            sed_lw_a(k, 2) = c.i(8);
        });
    // 4-5: the load records.
    record([&] { (void)f.line(); });
    int32_t num_load = 0;
    record([&] { num_load = FieldCursor(f).i(8); });
    check_count(f, num_load, 1, "the number of load records");
    sed_con.num_load = num_load;
    ms_init_sed_load(num_load);
    bed_change_attributes(g);
    for (int32_t i = 1; i <= num_load; ++i) read_load(job, f, g, i);
    // Taken after the last load, when class_last includes every class the loads opened.
    sed_con.i_class_last_load = sed_con.class_last;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
