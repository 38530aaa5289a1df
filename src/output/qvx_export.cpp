// The export driver: skip switch, host lines, store open, the walk over the output blocks
// and the object kinds of each block, the time-based progress bar and the timing line.
#include "output/qvx_export.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/intervals.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "services/clock.h"
#include "services/host_protocol.h"
#include "state/fv_settings.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {
namespace qvx_export {

namespace {

// The progress bar's state, kept between its calls for the whole run.
struct progress_state {
    bool is_first_done = false;  // the first call (which only initialises) has been made
    bool is_waiting = false;     // the delay has not yet passed
    bool is_relative = false;    // the clock counts from the end of the delay
    double clock_start = 0.0;    // wall-clock seconds the bar counts from
    double delay = progress_delay;  // delay before the first report (s)
    double duration = 30.0;      // nominal duration T of one sweep of the bar (s)
    int32_t wraps = 0;           // sweeps completed
    double f_last = 0.0;         // last reported fraction
    double f = 0.0;              // current fraction
};
progress_state bar;

double now() { return wall_clock().wall_seconds(); }

// Sends lines 1..n of the export's console buffer.
void send(std::initializer_list<std::string_view> lines) {
    int32_t k = 0;
    for (std::string_view l : lines) mod_wrt_hdf::line(++k) = std::string(l);
    mod_wrt_hdf::mwr_l_all(k);
}

}  // namespace

std::string qvx_timing_text(float seconds) {
    float s = seconds;
    const int32_t h = s > 3600.0f ? static_cast<int32_t>(s / 3600.0f) : 0;
    s -= 3600.0f * static_cast<float>(h);
    const int32_t m = s > 60.0f ? static_cast<int32_t>(s / 60.0f) : 0;
    s -= 60.0f * static_cast<float>(m);
    const int32_t sec = static_cast<int32_t>(s);
    const std::string hh = fmt::format("(I4)", h);
    std::string mm = fmt::format("(I2)", m);
    std::string ss = fmt::format("(I2)", sec);
    if (sec < 10) ss[0] = '0';
    if (m < 10 && h >= 1) mm[0] = '0';
    return h >= 1 ? hh + ":" + mm + ":" + ss : mm + ":" + ss;
}

std::string store_file;

int32_t num_out(const ob& b) { return is_regridded(b) ? num_qvx(b) : num_written(b); }

store_interval qvx_store_interval(std::string_view text, double hours) {
    std::string t = rtrim(text);
    int32_t minutes = 0, nvals = 0, mode = 1;
    qvx::zgintl(minutes, t, nvals, mode);
    if (mode == 0) return store_interval{std::string(text), hours, false};
    // The fixed-length standard intervals run from 1WEEK (row 5) down to 1MIN (row 24);
    // the calendar ones above them have no fixed length for a regular grid.
    const double wanted = hours * 60.0;
    constexpr int32_t first_fixed = 5;
    const qvx::IntervalRow* chosen = &qvx::interval_table[first_fixed - 1];
    for (int32_t row = qvx::num_regular_intervals; row >= first_fixed; --row) {
        const qvx::IntervalRow& r = qvx::interval_table[static_cast<std::size_t>(row - 1)];
        if (static_cast<double>(r.minutes) >= wanted - 1.0e-6) {
            chosen = &r;
            break;
        }
    }
    return store_interval{std::string(chosen->text), chosen->minutes / 60.0, true};
}

store_interval qvx_block_interval(const ob& b) { return qvx_store_interval(mod_qvx::ch_hydrograph_out, hr_interval(b)); }

bool is_regridded(const ob& b) {
    return mod_un_con::is_adapt_time_step || (b.is_qvx_hydro && qvx_block_interval(b).is_substitute);
}

void qvx_check_hydro_interval(const ob& b) {
    if (mod_data::is_skip_hdf_qvx || !b.is_qvx_hydro) return;
    const store_interval s = qvx_block_interval(b);
    if (!s.is_substitute) return;
    send({"WARNING: the hydrograph output interval " + rtrim(mod_qvx::ch_hydrograph_out) +
              " is not an interval of the QVX file;",
          "hydrographs are written to the QVX file at " + s.e_part + ", resampled from the output."});
}

void qvx_progress_reset() { bar = progress_state{}; }

void qvx_progress_bar() {
    bar.delay = progress_delay;
    const double t_now = now();
    if (!bar.is_first_done) {
        bar.is_first_done = true;
        bar.is_waiting = true;
        mod_misc::is_write_progress = false;
        bar.clock_start = t_now;
        bar.f_last = 0.0;
        bar.wraps = 0;
        return;
    }
    if (bar.is_waiting) {
        if (t_now - bar.clock_start < bar.delay) return;
        send({"LABEL= Writing Results to QVX"});
        bar.is_waiting = false;
        bar.is_relative = true;
        bar.duration = 30.0;
    }
    if (bar.f_last > 0.98) {
        bar.is_relative = false;
        bar.clock_start = t_now;
        ++bar.wraps;
        bar.duration = bar.wraps < 3 ? 60.0 : 180.0;
        bar.f_last = 0.0;
    }
    const double t = t_now - bar.clock_start - (bar.is_relative ? bar.delay : 0.0);
    double f = 0.0;
    if (t > 0.0) f = 0.5 * (std::log10(t) / std::log10(bar.duration) + t / bar.duration);
    f = std::clamp(f, 0.0, 1.0);
    bar.f = f;
    if (f - bar.f_last >= 0.0025) {
        mod_misc::is_write_progress = true;
        bar.f_last = f;
        wepappsetprogress(f > 0.96 ? 1.0f : static_cast<float>(f));
    }
}

void qvx(double& elapsed) {
    if (mod_data::is_skip_hdf_qvx) return;
    const double t0 = now();
    hdf_c_rec& hdf_c = mod_hdf_output::hdf_c;
    if (hdf_c.is_qvx) {
        send({"FONT= BOLD", "Writing Results to QVX"});
        send({"FONT= BLACK"});
        qvx_progress_bar();
        qvx_open(mod_qvx::qvx_filename);
        for (int32_t nh = 1; nh <= hdf_c.num_ob; ++nh) {
            ob& b = mod_hdf_output::ob_a(nh);
            b.qvx_f_part = fit(mod_data::short_id, 64);
            if (b.is_qvx_hydro || b.is_qvx_prof) qvx_write(mod_data::job_c_sav, hdf_c, b, nh);
        }
        if (!mod_data::is_no_1d_xsec && hdf_c.num_ob >= 1 && mod_hdf_output::ob_a(1).is_summary)
            qvx_write_prof_norm_summary(hdf_c, mod_hdf_output::ob_a(1), 1);
    }
    qvx_hdf_forget_columns();
    qvx_close();
    elapsed = now() - t0;
    if (mod_misc::is_write_progress) {
        send({"Computation Time writing to QVX (hh:mm:ss):   " + rtrim(qvx_timing_text(static_cast<float>(elapsed)))});
        wepappsetprogress(1.0f);
        send({"LABEL= Unsteady Flow Computations"});
    }
}

void qvx_open(std::string_view name) {
    jov_zset("MLEVEL", " ", 0);
    // The project's store file in the single-character mode; otherwise the file the unsteady
    // run file names, and the project's store file when it names none.
    std::string file = rtrim(mod_un_data::file_name_qvx);
    if (mod_data::is_vs || file.find_first_not_of(' ') == std::string::npos) file = rtrim(name);
    int32_t status = 0;
    store_file = file;
    jov_zopen(mod_qvx::ifltab, file, status);  // a failed open shows at the first write
    // Exclusive access when no other process uses the file now: the file stays locked for
    // the whole export and its buffers go to the disk at the close that ends the export, in
    // one flush, instead of a write-back and a flush to the disk after every series. A file
    // another process holds keeps the default (multi-user) access.
    if (status != 0) return;
    qvx::FileTable t(mod_qvx::ifltab);
    int32_t held = 0;
    qvx::lockqvx(t(qvx::ft::handle), 3, t(qvx::ft::lock_base), 12, held);
    if (held != 0) return;
    jov_zclose(mod_qvx::ifltab);
    jov_zset("EXCL", "ON", 0);
    jov_zopen(mod_qvx::ifltab, file, status);
}

void qvx_close() {
    if (mod_qvx::ifltab[0] != 0) jov_zclose(mod_qvx::ifltab);
}

void qvx_write(const job_c& job, hdf_c_rec& hdf_c, ob& b, int32_t nh) {
    if (b.is_qvx_prof) {
        qvx_write_prof_norm(hdf_c, b, nh);
        return;
    }
    block_clock clk;
    clk.time_start = now();
    clk.is_first = true;
    b.qvx_e_part = fit(qvx_block_interval(b).e_part, 64);
    qvx_write_hydro(job, hdf_c, b, nh, clk);
}

void qvx_write_hydro(const job_c& job, hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk) {
    qvx_write_hydro_time(mod_hdf_output::hdf_julian_start, mod_hdf_output::hdf_hr_start, hdf_c, b, nh);
    if (num_written(b) < 1) return;
    qvx_write_hydro_norm(job, hdf_c, b, nh);
    if (!job.is_unsteady) return;
    qvx_write_hydro_ib(hdf_c, b, nh, clk);
    if (mod_data::is_q2d && b.num_q2d > 0) {
        const int32_t n = std::min<int32_t>(mod_q2d::num_q2d, std::min<int32_t>(b.num_q2d, static_cast<int32_t>(b.q2d_a.size())));
        for (int32_t i = 1; i <= n; ++i) {
            const ob_q2d& e = b.q2d_a(i);
            if (!(e.is_norm || e.is_rc || e.is_flow || e.is_stage)) continue;
            qvx_progress_bar();
            qvx_write_hydro_q2d_bc_hdf(hdf_c, b, nh, i);
        }
    }
}

void qvx_write_hydro_ib(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk) {
    if (mod_un_custom::custom(custom_slot::qvx_store_new))
        qvx_write_hydro_store(hdf_c, b, nh, clk);
    else qvx_write_hydro_store_old(hdf_c, b, nh, clk);
    qvx_write_hydro_lat_a(hdf_c, b, nh, clk);
    qvx_write_hydro_i_weir_a(hdf_c, b, nh);
    qvx_write_hydro_spec_con9(hdf_c, b, nh);
    qvx_write_hydro_pump_a(hdf_c, b, nh);
    qvx_write_hydro_gw(hdf_c, b, nh);
}

void qvx_write_hydro_i_weir_a(hdf_c_rec& hdf_c, ob& b, int32_t nh) {
    for (int32_t i = 1; i <= b.num_i_weir; ++i)
        qvx_write_hydro_i_weir(hdf_c, b, nh, mod_data::i_weir_i_a(b.i_weir_pt_a(i)), i);
}

void qvx_write_hydro_lat_a(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk) {
    clk.is_first = true;
    for (int32_t i = 1; i <= b.num_lat; ++i) {
        qvx_progress_bar();
        if (now() - clk.time_start > progress_delay && clk.is_first) {
            clk.is_first = false;
            mod_wrt_hdf::line(1) = "";
            mod_wrt_hdf::line(2) = "Writing Lateral Structures to QVX";
            mod_wrt_hdf::mwr_line(2);
        }
        qvx_write_hydro_lat(hdf_c, b, nh, mod_data::l_weir_i_a(b.lat_pt_a(i)), i);
    }
}

void qvx_write_hydro_pump_a(hdf_c_rec& hdf_c, ob& b, int32_t nh) {
    for (int32_t i = 1; i <= b.num_pump; ++i) qvx_write_hydro_pump(hdf_c, b, nh, mod_data::pump_i_a(b.pump_pt_a(i)), i);
}

}  // namespace qvx_export
}  // namespace wep

namespace wep {
// The progress bar starts afresh with every run.
WEP_KEEP_INITIAL(qvx_export::bar, qvx_export::store_file);
// The export leaves its store file open to the end of the program; a further run in the
// same process (tests, benchmarks) closes it first, so that no file handle is left behind.
WEP_ON_RESET(reset_kind::data, [] {
    if (mod_qvx::ifltab[0] != 0) jov_zclose(mod_qvx::ifltab);
});
}  // namespace wep
