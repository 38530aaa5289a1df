// Sediment outflow at the store-output locations: booking by whole minutes, packing,
// writing of the irregular series to the run's store file.
#include "sediment/sed_store_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/store_wrappers.h"
#include "services/host_protocol.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "state/scratch.h"

namespace wep {

namespace {

std::array<int32_t, 1200> ifltab{};  // file table of the sediment store file
bool is_first_write = true;
std::string store_name;      // name of the store file of the run
std::vector<int32_t> times;  // minutes of the buffered output times

// Julian day and minute of day of the run start and of a date and hh:mm text.
void minutes_from_start(const sed_con_rec& s, int32_t year, int32_t month, int32_t day, float hour, int64_t& minutes,
                        int32_t& sec) {
    int32_t h = 0, m = 0;
    hours_to_h_m_s(static_cast<double>(hour), h, m, sec);
    std::string hms(8, ' ');
    hours_to_ch_h_m_s(static_cast<double>(hour), hms);
    const std::string hhmm = hms.substr(0, 2) + hms.substr(3, 2);
    std::string date(9, ' ');
    int32_t nchar = 0, status = 0;
    jov_ymddat(year, month, day, 104, date, nchar, status);
    const std::string text = fit(fit(s.prof_name_start, 14) + " " + fit(date, 9) + " " + hhmm, 78);
    int32_t j1 = 0, m1 = 0, j2 = 0, m2 = 0;
    jov_getime(text, 1, 78, j1, m1, j2, m2, status);
    minutes = (static_cast<int64_t>(j2) - j1) * 1440 + m2 - m1;
}

[[noreturn]] void store_fail() {
    mod_wrt_hdf::line(1) = "ERROR trying to write to  QVX file";
    mod_wrt_hdf::line(2) = "Subroutine SED_QVX_OUT_WRITE";
    mod_wrt_hdf::line(3) = store_name;
    mod_wrt_hdf::mwr_l_all(3);
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, "time-series store write failed in SED_QVX_OUT_WRITE: " + store_name);
}

}  // namespace

std::string sed_qvx_out_filename(const std::string& fname_bin_op) {
    std::string name = rtrim(fname_bin_op);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size()) name[dot + 1] = 'P';
    return name + ".sed.qvx";
}

std::string sed_qvx_class_name(int32_t k) {
    static const char* const names[num_class_max] = {"SED-01-CLAY", "SED-02-VFM", "SED-03-FM", "SED-04-MM", "SED-05-CM",
                                          "SED-06-VFS",  "SED-07-FS",  "SED-08-MS", "SED-09-CS", "SED-10-VCS",
                                          "SED-11-VFG",  "SED-12-FG",  "SED-13-MG", "SED-14-CG", "SED-15-VCG",
                                          "SED-16-SC",   "SED-17-LC",  "SED-18-SB", "SED-19-MB", "SED-20-LB"};
    return k >= 1 && k <= num_class_max ? names[k - 1] : std::string();
}

void sed_qvx_out_time(const sed_con_rec& s, sed_qvx_out_con_rec& con) {
    // 1: the increment in whole seconds
    const int32_t sec = static_cast<int32_t>(s.dt_sec());
    // 2-4: minutes from the run start to the start and the end of the increment
    int32_t s1 = 0, s2 = 0;
    int64_t b = 0;
    minutes_from_start(s, s.year_start, s.month_start, s.day_start, s.hour_start, con.min_beg, s1);
    minutes_from_start(s, s.year_end, s.month_end, s.day_end, s.hour_end, b, s2);
    // 5
    con.is_split_beg = con.is_split_end = false;
    con.wt_beg = con.wt_end = 1.0f;
    // 6: booking minute
    if (s2 == 0) {
        con.min_end = b;
        con.wt_next = 1.0f;
        con.is_split_next = false;
    } else if (sec >= 90) {
        con.min_end = b + 1;
        con.wt_next = 1.0f;
        con.is_split_next = false;
    } else {
        con.min_end = b;
        con.is_split_next = true;
        con.wt_next = static_cast<float>(s2) / 60.0f;
    }
    // 7: output time
    const long cap = con.time_a.size();
    if (con.num_done == 0) {
        if (cap < 1) return;
        con.num_done = 1;
        con.time_a(1) = static_cast<double>(con.min_end);
    } else if (static_cast<double>(con.min_end) > con.time_a(con.num_done) && con.num_done < cap) {
        ++con.num_done;
        con.time_a(con.num_done) = static_cast<double>(con.min_end);
    }
    // 8: split of the start
    if (s1 > 0 && static_cast<double>(con.min_beg) < con.time_a(con.num_done) && sec > 0) {
        con.is_split_beg = true;
        con.wt_beg = static_cast<float>((60.0 - s1) / sec);
        con.is_split_end = true;
        con.wt_end = static_cast<float>((static_cast<double>(sec) - (s2 + 60 - s1)) / sec);
    }
}

void sed_qvx_out_pack(const sed_con_rec& s, const sed_xs& xs, const sed_qvx_out_con_rec& con, sed_qvx_out& loc) {
    const int32_t t = con.num_done;
    if (t < 1) return;  // no output time held
    const long rows = loc.value_a.extent(1);
    const long cols = loc.value_a.extent(2);
    if (t > rows) return;
    for (int32_t k = s.class_first; k <= s.class_last; ++k) {
        const long j = k - s.class_first + 1;
        if (k < 1 || k > num_class_max || j > cols) continue;
        const float v = xs.mass_out_a(k);
        loc.value_a(t, j) += con.is_split_end ? v * con.wt_end : v;
        // a start share before the first row stays in row 1
        if (con.is_split_beg) loc.value_a(t > 1 ? t - 1 : 1, j) += v * con.wt_beg;
        // a next-minute share after the last row waits for row 1 of the next buffer
        if (con.is_split_next) {
            if (t < rows)
                loc.value_a(t + 1, j) += v * con.wt_next;
            else
                loc.carry_a(static_cast<int>(j)) += v * con.wt_next;
        }
    }
}

void sed_qvx_out_write(const job_c& job, const sed_con_rec& s, sed_qvx_out_con_rec& con, int32_t num_loc,
                       Array1<sed_qvx_out>& loc_a, bool is_close) {
    // 1: the store file, opened on the first call
    if (is_first_write) {
        store_name = sed_qvx_out_filename(mod_data::fname_bin_op);
        jov_zset("MLEVEL", "", 0);
        int32_t status = 0;
        jov_zopen(ifltab, store_name, status);
        if (status != 0) store_fail();
    }
    // 2
    const int32_t nt = con.num_done;
    if (nt > 0) {
        mod_qvx::mqvx_init_dd1(nt);
        if (static_cast<int32_t>(times.size()) < nt) times.resize(static_cast<std::size_t>(nt));
        // the locations the list holds (the count is the list's own)
        const int32_t nloc = std::min({num_loc, con.num_loc, static_cast<int32_t>(loc_a.ubound()),
                                       static_cast<int32_t>(con.loc_a.ubound())});
        for (int32_t i = 1; i <= nloc; ++i) {
            sed_qvx_out& loc = loc_a(i);
            const int32_t n = con.loc_a(i);
            const ::wep::node& nd = mod_data::node_a(n);
            const std::string a = rtrim(nd.river_name) + " " + rtrim(nd.reach_name);
            const std::string b = rtrim(nd.rs_text);
            const std::string f = rtrim(job.plan_short);
            const int64_t d0 = static_cast<int64_t>(con.time_a(1)) / 1440;
            const int32_t base_day = s.julian_start + static_cast<int32_t>(d0);
            const long cols = loc.value_a.extent(2);
            for (int32_t k = s.class_first; k <= s.class_last; ++k) {
                const long j = k - s.class_first + 1;
                if (k < 1 || k > num_class_max || j > cols) continue;
                std::string path(511, ' ');
                int32_t npath = 0;
                jov_zpath(a, b, sed_qvx_class_name(k), "", "IR-MONTH", f, path, npath);
                for (int32_t m = 1; m <= nt; ++m) {
                    if (con.is_qvx_out && m >= 2) loc.value_a(m, j) += loc.value_a(m - 1, j);
                    mod_qvx::dd1_a(m) = static_cast<double>(loc.value_a(m, j));
                    times[static_cast<std::size_t>(m - 1)] =
                        s.minute_start + static_cast<int32_t>(static_cast<int64_t>(con.time_a(m)) - d0 * 1440);
                }
                int32_t status = 0;
                jov_zsitsxd(ifltab, path.substr(0, static_cast<std::size_t>(std::max<int32_t>(npath, 0))),
                            std::span<const int32_t>(times.data(), static_cast<std::size_t>(nt)),
                            std::span<const double>(&mod_qvx::dd1_a(1), static_cast<std::size_t>(nt)), nt, base_day, {},
                            false, "tons", "INST-VAL", {}, 0, 0, status);
                if (status != 0) store_fail();
                // the column emptied; with running totals row 1 keeps the last total
                const float last = loc.value_a(nt, j);
                for (int32_t m = 1; m <= nt; ++m) loc.value_a(m, j) = 0.0f;
                if (con.is_qvx_out) loc.value_a(1, j) = last;
                loc.value_a(1, j) += loc.carry_a(static_cast<int>(j));
                loc.carry_a(static_cast<int>(j)) = 0.0f;
            }
        }
    }
    // 3
    con.num_done = 0;
    is_first_write = false;
    // 4
    if (is_close) jov_zclose(ifltab);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ifltab, is_first_write, store_name, times);
}  // namespace wep
