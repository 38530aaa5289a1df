// The binary sediment result file (routines listed in sed_binary_file.h).
#include "sediment/sed_binary_file.h"

#include <algorithm>
#include <vector>

#include "core/binary_stream.h"
#include "core/io_error.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_output_vars.h"
#include "sediment/sed_results.h"
#include "sediment/sed_words.h"
#include "services/calendar.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/run_options.h"

namespace wep {

namespace {

// Saved state of the writers.
struct qw_state {
    long next = 1;            // next free record of the file (direct mode)
    bool is_first = true;     // the next step header is the first
    bool is_second = true;    // the second step header is still to come
    long n1 = 0;              // record of the first block
    long append = 0;          // next record written in appending mode
    std::vector<std::pair<float, float>> extremes;  // (highest, lowest) invert per section
};
qw_state st;
WEP_KEEP_INITIAL(st);

// Falls back to unit 70 when the module holds no positive unit number.
int unit() { return mod_sed::if70 > 0 ? mod_sed::if70 : 70; }

// Must not return: put has no value to give back after a failed write and relies on this ending
// the run.
[[noreturn]] void write_failed(const std::string& why) {
    mod_writ::error_stop({"Error writing the binary sediment result file", rtrim(mod_sed::sed_qw_write_filename),
                          " " + why});
}

// Writes bytes from record rec on, one 4-byte record at a time; returns the next record.
long put(long rec, const std::vector<uint8_t>& bytes) {
    try {
        return sed_words::write_words(units::get(unit()), rec, bytes);
    } catch (const IoError& e) {
        write_failed(e.what());
    }
}
// Writes at the next free record.
void put_next(const std::vector<uint8_t>& bytes) { st.next = put(st.next, bytes); }

// Gives a field of exactly n bytes. The fixed widths matter because readers of the file find
// entries by record position.
std::vector<uint8_t> text(const std::string& s, std::size_t n) {
    std::vector<uint8_t> b(n);
    encode_text(b.data(), s, n);
    return b;
}
void add(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }
using sed_words::add_i4;
using sed_words::add_r4;
// A title entry followed by its payload.
void entry(const std::string& title, const std::vector<uint8_t>& payload = {}) {
    // A title takes 32 bytes, that is 8 records of 4 bytes, so an entry with one integer takes 9
    // records.
    std::vector<uint8_t> b = text(title, 32);
    add(b, payload);
    put_next(b);
}
void entry_i4(const std::string& title, int32_t v) {
    std::vector<uint8_t> b;
    add_i4(b, v);
    entry(title, b);
}

}  // namespace

// Returns the writers to their starting state, with no step header written yet and an empty step
// buffer; the file itself is not touched.
void sed_qw_reset() {
    st = qw_state{};
    mod_sed::sed_qw_real_n = 0;
}

void sed_qw_open(const std::string& path) {
    mod_sed::sed_qw_write_filename = path;
    try {
        // Direct access with 4-byte records, so a record number counts 4-byte words from 1. The
        // write flag and the fresh state are set only after the open has succeeded.
        units::open(unit(), path, UnitForm::direct, OpenStatus::replace, 4);
    } catch (const IoError& e) {
        mod_writ::error_stop(
            {"Error opening the binary sediment result file", rtrim(path), std::string(" ") + e.what()});
    }
    mod_sed::is_qw_sed_write = true;
    st = qw_state{};
}

// Writes the title and unit entry of a value and, for a value kept by class, one more entry per
// class in use. The order, total first and then the classes upwards, has to match the order in
// which sed_qw_write_ly writes the numbers.
void jobinit_sed_qw_ly(const sed_con_rec& con, std::string& title, bool is_cls, const std::string& unit_text) {
    std::vector<uint8_t> b = text(title, 32);
    add(b, text(unit_text, 32));
    put_next(b);
    if (!is_cls) return;
    // The full title is kept for the class titles, since the caller's copy is shortened just
    // below.
    const std::string total = title;
    // The caller's title loses its last four non-blank characters.
    std::string t = rtrim(title);
    t = t.size() > 4 ? t.substr(0, t.size() - 4) : std::string();
    title = t;
    for (int32_t k = con.class_first; k <= con.class_last; ++k) {
        std::vector<uint8_t> e = text(sed_qw_class_title(total, k), 32);
        add(e, text(unit_text, 32));
        put_next(e);
    }
}

// Writes the whole head of the file in a fixed order, from the two pointers to the title that
// announces the time series. The output switches are set even when no file is written, because
// that call comes before the test.
void jobinit_sed_qw(sed_con_rec& con) {
    jobinit_sed_qw_switches(con);
    if (mod_un_con::is_qw_write || !mod_sed::is_qw_sed_write) return;
    st.next = 1;

    // Both pointers are still unknown and get a placeholder. Their titles fill records 1 to 8 and
    // 10 to 17, so the values sit in records 9 and 18, where sed_qw_write_head later overwrites
    // them. Any entry put before or between them would break those numbers.
    entry_i4("FIRST TIME SERIES POINTER", -9999);
    entry_i4("TIME SERIES POINTER OFFSET", -9999);
    {
        std::vector<uint8_t> b;
        add_i4(b, 2008);
        add_i4(b, 1);
        add_i4(b, 11);
        entry("VERSION DATE", b);
    }
    {
        std::string date(9, ' ');
        int32_t nchar = 0, status = 0;
        const sed_start_date start = sed_results_start(con);
        ymddat(start.year, start.month, start.day, 104, date, nchar, status);
        entry("STARTING DATE", text(date, 9));
    }
    {
        std::string hms;
        hours_to_ch_h_m_s(sed_results_start(con).hour, hms);
        // Padding to 8 characters keeps the substr calls below inside the text. They skip the
        // character between hours and minutes, so 06:30:00 is stored as 0630.
        hms.resize(8, ' ');
        entry("STARTING TIME", text(hms.substr(0, 2) + hms.substr(3, 2), 4));
    }
    entry_i4("NUMBER OF STORAGE AREAS (SA)", 0);
    // The smaller of the two counts is used, so the loop below never runs past the reach records.
    const int32_t num_reach = std::min<int32_t>(mod_data::job_c_sav.num_reach,
                                                static_cast<int32_t>(mod_data::reach.size()));
    entry_i4("NUMBER OF REACHES", num_reach);
    entry_i4("NUMBER OF VARIABLE GROUPS (VG)", 2);
    entry_i4("VG TIME SERIES OVERALL", 2);
    entry("TIME", text("DOUBLE PRECISION DAYS", 32));
    entry("NUMBER OF ITERATIONS", text("INTEGER", 32));
    entry_i4("VG CROSS SECTIONS (XS)", sed_qw_num_values(con));
    // The same catalogue drives the values in sed_qw_write_xsec, which keeps titles and numbers in
    // step. The title is copied because jobinit_sed_qw_ly may change it.
    sed_qw_catalogue(con, nullptr, [&](const sed_qw_item& it) {
        std::string title = it.title;
        jobinit_sed_qw_ly(con, title, it.is_cls, it.unit);
    });

    const long num_node = static_cast<long>(mod_data::node_a.size());
    for (int32_t r = 1; r <= num_reach; ++r) {
        const auto& rc = mod_data::reach(r);
        const int32_t first = std::max(rc.node_first, 1);
        const int32_t last = static_cast<int32_t>(std::min<long>(rc.node_last, num_node));
        // Counted in a pass of its own, since the number of sections stands in the file ahead of
        // their entries.
        int32_t count = 0;
        for (int32_t n = first; n <= last; ++n)
            if (mod_data::node_a(n).node_type == node_kind::cross_section) ++count;
        entry("RIVER NAME, REACH NAME, NUM XS");
        {
            // A reach without nodes has first greater than last; it still gets its entry, with
            // empty names and a count of 0.
            const node& nd = mod_data::node_a(first <= last ? first : 1);
            std::vector<uint8_t> b = text(first <= last ? nd.river_name : std::string(), 16);
            add(b, text(first <= last ? nd.reach_name : std::string(), 16));
            add_i4(b, count);
            put_next(b);
        }
        for (int32_t n = first; n <= last; ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type != node_kind::cross_section) continue;
            entry("XS NODE PT, RIV. STA., CH LENGTH");
            std::vector<uint8_t> b;
            add_i4(b, n);
            // Station and name are cut to 8 and 16 characters, though each occupies a field of 32
            // bytes.
            add(b, text(rtrim(nd.rs_text.substr(0, std::min<std::size_t>(nd.rs_text.size(), 8))), 32));
            add(b, text(nd.node_name.substr(0, std::min<std::size_t>(nd.node_name.size(), 16)), 32));
            add_r4(b, nd.len_ch * mod_data::si_feet);
            put_next(b);
        }
    }
    entry("START OF TIME SERIES DATA");
}

// Starts a time step and must be called before the step's sections are written. The first call
// fills in the pointer to the data, the second fills in the offset and switches to appending, and
// later calls only add a header of time and step mark.
void sed_qw_write_head(const sed_con_rec& con) {
    if (!mod_sed::is_qw_sed_write) return;
    const long r = st.next;
    std::vector<uint8_t> b;
    if (st.is_first) {
        std::vector<uint8_t> p;
        add_i4(p, static_cast<int32_t>(r));
        // Overwrites the placeholder in place. The returned record number is dropped on purpose,
        // so that st.next still points to the end of the file.
        put(9, p);
        st.n1 = r;
        // The first block carries time 0 whatever the current time is.
        add_r4(b, 0.0f);
        add_i4(b, 1);
        st.next = put(r, b);
        st.is_first = false;
        return;
    }
    // Hours become days: 36 hours are written as 1.5.
    const float time = con.time_end / 24.0f;
    if (st.is_second) {
        std::vector<uint8_t> p;
        // With the first block at record 1001 and the next free record 1503, the stored value is
        // 503, one more than the 502 records of the block.
        add_i4(p, static_cast<int32_t>(r - st.n1 + 1));
        put(18, p);
        // The first block is complete: close the file and go on appending to it.
        const std::string path = units::get(unit()).path();
        // The path was fetched before the close, while the unit still had it. The file is opened
        // again with its contents kept, as the block just written must survive.
        try {
            units::close_checked(unit());
            units::open(unit(), path, UnitForm::direct, OpenStatus::keep, 4);
        } catch (const IoError& e) {
            write_failed(e.what());
        }
        mod_sed::is_qw_sed_write_seq = true;
        // The first step's values lie in consecutive records, so their count follows from the
        // first and last record: 1003 to 1502 gives 500. It fixes the buffer size for the later
        // steps; a start of 0 means no value was written.
        const int32_t num = mod_sed::qw_sed_nr_start > 0 ? mod_sed::qw_sed_nr_end - mod_sed::qw_sed_nr_start + 1 : 0;
        mod_sed::ms_init_sed_qw_real(num);
        // From here on st.append is the write position and st.next no longer moves.
        st.append = r;
        st.is_second = false;
    }
    add_r4(b, time);
    add_i4(b, 1);
    st.append = put(st.append, b);
}

void sed_qw_write_ly(const sed_con_rec& con, float total, const Fixed1<float, num_class_max>& cls, bool is_cls,
                     bool is_vol, float factor) {
    // Works on a copy, because the conversion to volumes must not change the caller's masses.
    Fixed1<float, num_class_max> v = cls;
    float t = total;
    const int32_t first = std::max(con.class_first, 1), last = std::min(con.class_last, num_class_max);
    if (is_vol && is_cls) {
        // The total is summed again from the class volumes, since each class has its own unit
        // weight and a mass total cannot be converted with one number: 10 tons at 0.05 tons/ft3
        // give 200 ft3. A value without classes is written with the total it was given.
        t = 0.0f;
        for (int32_t k = first; k <= last; ++k) {
            v(k) = cls(k) / mod_sed::unit_weight_tons_a(k);
            t += v(k);
        }
    }
    auto write_one = [&](float x) {
        const float y = x * factor;
        // Values of the first step go straight to the file; those of later steps are collected in
        // the buffer until sed_qw_write_record writes them as one block.
        if (mod_sed::is_qw_sed_write_seq) {
            // The buffer was sized from the first step, so a step with more values would run past
            // its end and stops the run instead.
            if (mod_sed::sed_qw_real_n >= mod_sed::num_sed_qw_real)
                mod_writ::error_stop({"Error writing the binary sediment result file",
                                      rtrim(mod_sed::sed_qw_write_filename),
                                      " A result step holds more values than the first step."});
            mod_sed::sed_qw_real_n += 1;
            mod_sed::sed_qw_real_a(mod_sed::sed_qw_real_n) = y;
            return;
        }
        std::vector<uint8_t> b;
        add_r4(b, y);
        // The start is noted once, at the first value, while the end moves along with each value;
        // sed_qw_write_head derives the step size from the two.
        if (mod_sed::qw_sed_nr_start == 0) mod_sed::qw_sed_nr_start = static_cast<int32_t>(st.next);
        mod_sed::qw_sed_nr_end = static_cast<int32_t>(st.next);
        put_next(b);
    };
    write_one(t);
    if (is_cls)
        for (int32_t k = first; k <= last; ++k) write_one(v(k));
}

void sed_qw_write_xsec(const sed_con_rec& con, const sed_i& /*set*/, const sed_xs& xs, const sed_c& c,
                       const sed_o& o) {
    if (!mod_sed::is_qw_sed_write) return;
    // The running extremes of the invert, per section.
    const std::size_t i = static_cast<std::size_t>(std::max(xs.sed_pt, 0));
    // The list grows to the section's index when needed. New entries start at opposite extremes so
    // that the first invert replaces both; inverts of 10.0, 9.4 and 10.2 then leave 10.2 and 9.4.
    // Only sections written to the file count, as the return above comes first.
    if (st.extremes.size() <= i) st.extremes.resize(i + 1, {-undefined, undefined});
    auto& ex = st.extremes[i];
    ex.first = std::max(ex.first, xs.bottom);
    ex.second = std::min(ex.second, xs.bottom);
    // The record only points to the caller's data and is meant to live no longer than this call.
    sed_qw_section sec;
    sec.xs = &xs;
    sec.c = &c;
    sec.o = &o;
    sec.tm = &mod_sed::sed_t_mass;
    sec.bottom_max = ex.first;
    sec.bottom_min = ex.second;
    sed_qw_catalogue(con, &sec, [&](const sed_qw_item& it) {
        sed_qw_write_ly(con, it.total, it.cls, it.is_cls, it.is_vol, it.factor);
    });
}

// Due from the moment the count reaches the interval and for as long as it stays there; the test
// itself does not reset the counter, so the caller has to.
bool sed_qw_is_due_by_count(const sed_con_rec& c) {
    return (c.is_qw_step || c.is_qw_prof) && c.qw_step_count >= c.qw_step_interval;
}
// Compares with the next output time without moving it forward.
bool sed_qw_is_due_by_time(const sed_con_rec& c) { return c.is_qw_time && c.time_end >= c.time_qw; }

// Closes a step after its sections have been written. During the first step it does nothing,
// because those values are already in the file.
void sed_qw_write_record() {
    if (!mod_sed::is_qw_sed_write || !mod_sed::is_qw_sed_write_seq) return;
    std::vector<uint8_t> b;
    // The full buffer length is written, so each appended block has the same number of records and
    // a reader can step through the file by a constant offset.
    for (int32_t k = 1; k <= mod_sed::num_sed_qw_real; ++k) add_r4(b, mod_sed::sed_qw_real_a(k));
    st.append = put(st.append, b);
    // Without this the next step would start filling behind the old values and run into the size
    // check.
    mod_sed::sed_qw_real_n = 0;
}

}  // namespace wep
