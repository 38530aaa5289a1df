// Output clocks of an unsteady run and the longitudinal profile records.
#include "output/output_timing.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/binary_stream.h"
#include "core/text.h"
#include "input/read_un_values.h"
#include "services/mod_writ.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "core/state_reset.h"

namespace wep {

namespace {


std::string started_file;  // the profile file this run has created (empty: none yet)

bool is_bad(float v) { return std::isnan(v) || std::fabs(v) > 1.0e15f; }

// River station of a point from its 8-character station text (a trailing marker such as
// "*" of an interpolated section is ignored); 0 when the text holds no number.
double station_of(const std::string& text) {
    std::string t = trim(text);
    while (!t.empty() && !(std::isdigit(static_cast<unsigned char>(t.back())) || t.back() == '.')) t.pop_back();
    if (t.empty()) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() ? 0.0 : v;
}

// The 20-character time mark of the current date and hour of the day.
std::string time_mark() {
    std::string date(9, ' ');
    int32_t n = 0, st = 0;
    jov_ymddat(c_job_cont.year, c_job_cont.month, c_job_cont.day, 104, date, n, st);
    std::string hhmm(4, ' ');
    const float minutes = static_cast<float>(c_job_cont.hour) * 60.0f + 0.5f;
    ijov_m2ihm(static_cast<int32_t>(minutes), hhmm);
    return fit(fit(date, 9) + " " + fit(hhmm, 4), 20);
}

void append(const std::vector<uint8_t>& bytes) {
    const std::string name = profile_file_name();
    std::ofstream out(name, std::ios::binary | (name == started_file ? std::ios::app : std::ios::trunc));
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) mod_writ::error_stop({"Error writing the profile record file:", rtrim(name)});
    started_file = name;
}

}  // namespace

std::string profile_file_name() { return rtrim(cio.base_name) + profile_file_suffix; }

void output_timing_reset() { started_file.clear(); }

bool write_to_qvx(float t) {
    // 1: nothing before the window start
    if (!(t >= 0.0f)) return false;
    // 2: the time-series output was recorded at this step already
    const bool recorded = mod_time::qvx_output_time_old == mod_time::d_time_step_beg;
    // 3-5: both clocks (monthly rules included)
    const bool due = mod_time::output_due(static_cast<double>(t), c_job_cont.dt_detail);
    return recorded || due;
}

void write_prof(int32_t& year, int32_t& month, int32_t& day) {
    // 1
    if (mod_data::is_skip_qvx_writer) return;
    // 2
    bool is_ts = false;
    const float t = mod_ccomp::t;
    // 3: the hour of the day back on the minute near whole hours
    const float r = std::fmod(t, 1.0f);
    if (r < 1e-5f || 1.0f - r < 1e-5f) c_job_cont.hour = std::round(c_job_cont.hour * 60.0) / 60.0;
    // 4
    if (write_to_qvx(t)) {
        is_ts = true;
    } else if (cmain.is_detail_out && t >= 0.0f) {
        const float interval = c_job_cont.dt_detail_r;
        if (interval == 744.0f) {
            // 6: monthly detailed interval: the caller's date moves one calendar month on
            if (c_job_cont.hour_win_start == c_job_cont.hour && day == c_job_cont.day && month == c_job_cont.month) {
                const int32_t jul = ijov_iymdjl(year, month, day);
                // from 24:00 of the day (minutes 1440): a start at minute 0 would end at
                // 24:00 of the day before, not on the same day of the next month
                int32_t jul_end = 0, min_end = 0;
                ijov_inctim(30, 1, 1, jul, 1440, jul_end, min_end);
                ijov_jliymd(jul_end, year, month, day);
            }
        } else {
            // 7: other intervals
            const job_c& job = mod_data::job_c_sav;
            bool due = job.is_unsteady && !job.is_unsteady_sed && mod_hdf_output::hdf_c.num_ob >= 3 &&
                       mod_hdf_output::ob_a.ubound() >= 3 && mod_hdf_output::ob_a(3).is_write;
            const float rr = std::fmod(t, interval);
            if (rr < 1e-5f || interval - rr < 1e-5f) due = true;
            if (interval > 1e38f) due = false;
            if (due) {
                is_ts = true;
                const bool metric = mod_data::is_metric;
                const std::string mark = time_mark();
                std::string& id = read_un_values::rtit[2];
                id = upper(id);
                for (int32_t i = 1; i <= mod_cbnd::nrch; ++i) {
                    mod_cbnd::rname(i) = upper(mod_cbnd::rname(i));
                    const int32_t first = mod_cbnd::nodeu(i);
                    const int32_t n = mod_cbnd::noded(i) - first + 1;
                    std::vector<double> sta(static_cast<std::size_t>(std::max(n, 0)));
                    std::vector<float> val(sta.size());
                    for (int32_t k = 0; k < n; ++k) sta[k] = station_of(mod_ccomp::ch_rmile(first + k));
                    for (int32_t k = 0; k < n; ++k) val[k] = mod_ccomp::z(first + k) * mod_data::si_feet;
                    wprofile(mod_cbnd::rname(i), "", "LOCATION-ELEV", "", mark, id, "Riv Sta", metric ? "METERS" : "FEET",
                             n, sta.data(), val.data());
                    for (int32_t k = 0; k < n; ++k) val[k] = mod_ccomp::q(first + k) * mod_data::si_cfs;
                    wprofile(mod_cbnd::rname(i), "", "LOCATION-FLOW", "", mark, id, "Riv Sta", metric ? "M3/S" : "CFS",
                             n, sta.data(), val.data());
                }
            }
        }
    }
    // 8: the clocks go into the save slots
    if (is_ts && mod_tss::num_tss >= 1) mod_tss::save_prof_output_clocks();
}

void wprofile(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
              std::string_view f, std::string_view label_x, std::string_view label_y, int32_t n,
              const double* stations, float* values) {
    const int32_t m = std::max(n, 0);
    // 1-3: the record name
    std::string name = "/";
    for (std::string_view part : {a, b, c, d, e, f}) name += rtrim(upper(part)) + "/";
    // 4: the six items; values that cannot be stored are written as -901
    BinaryWriter w;
    w.text(name, 512);
    w.text(label_x, 8);
    w.text(label_y, 8);
    w.i4(n);
    for (int32_t k = 0; k < m; ++k) w.r8(stations[k]);
    for (int32_t k = 0; k < m; ++k) w.r4(is_bad(values[k]) ? -901.0f : values[k]);
    append(w.buffer());
    // 5: the caller's unstorable values come back as the undefined value
    for (int32_t k = 0; k < m; ++k)
        if (is_bad(values[k])) values[k] = undefined;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(started_file);
}  // namespace wep
