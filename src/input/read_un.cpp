// Reader driver of the unsteady-flow run file, run header and time window.
#include "input/read_un.h"

#include <cctype>
#include <cmath>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_breach.h"
#include "input/read_calibration.h"
#include "input/read_custom_flags.h"
#include "input/read_gates_un.h"
#include "input/plan_hdf_reader.h"
#include "input/plan_reading.h"
#include "input/read_hydro_reach.h"
#include "input/read_slicing_locations_rules.h"
#include "input/read_un_common.h"
#include "input/read_un_values.h"
#include "input/read_ungaged.h"
#include "model_services/file_set.h"
#include "services/host_protocol.h"
#include "services/interval_text.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "services/text_utils.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

using namespace read_un_common;

namespace {

constexpr const char* header_section = "RUN HEADER";
constexpr int run_file_unit = 39;
constexpr int exchange_unit = 70;

// Text line to the run's text output, when that file is open.
void text_out(const std::string& line) {
    const int unit = cio.unit_out();
    if (unit > 0 && units::is_open(unit)) units::write_line(unit, line);
}

// The run stops on a fatal input error through the run's fatal stop (the job's reading
// calls); should that return, the failure ending follows here. Without the run's stop: two
// blank message lines and the text to the host, the text to the text output when its
// listing is on, then the failure ending.
[[noreturn]] void stop_on_error(const job_c& job, const std::string& text) {
    if (job.reading && job.reading->stop_on_error) {
        job.reading->stop_on_error(text);
        mod_writ::error_stop(std::vector<std::string>{text});
    }
    if (mod_un_con::is_bco_print) {
        text_out(" ");
        text_out(text);
    }
    mod_writ::error_stop(std::vector<std::string>{" ", " ", text});
}

// Hours of an interval text that must be positive; stops naming the record otherwise.
double positive_interval(std::string& text, const char* record, const char* what) {
    double hours = 0.0;
    const std::string as_read = rtrim(text);
    djov_int_to_hr(text, hours);
    if (!(hours > 0.0) || !std::isfinite(hours))
        un_stop(header_section, record, std::string(what) + " is not a positive interval", as_read);
    return hours;
}

// The time of day of a window field (a date, then hhmm after a comma or a blank): four
// digits from 0000 to 2400. A field without a time of day passes (the date parser decides).
bool time_of_day_ok(const std::string& field) {
    std::string t = rtrim(field);
    const std::size_t cut = t.find_last_of(", ");
    if (cut == std::string::npos) return true;
    t = t.substr(cut + 1);
    for (char ch : t)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return true;  // no time of day: a date
    if (t.size() != 4) return false;
    const int hh = (t[0] - '0') * 10 + (t[1] - '0'), mm = (t[2] - '0') * 10 + (t[3] - '0');
    return mm <= 59 && (hh < 24 || (hh == 24 && mm == 0));
}

// The largest number of warm-up time steps a run file may ask for.
constexpr long max_warmup_steps = 100000;

// The largest maximum of iterations per time step a run file may ask for. A step that does
// not converge runs its iterations to the maximum (each a whole network solution), so a
// damaged count near 2^31 would make every such step, and the run, practically endless;
// plans ask for a few dozen.
constexpr long max_iterations_per_step = 1000;

// The year of a window field's date (the digits that end the date before its time of
// day) has two or four digits. A field cut short ("01JAN200,0000") would otherwise read
// as a year in the third century and size the results for eighteen centuries of steps.
bool window_year_ok(const std::string& field) {
    std::string d = rtrim(field);
    d.erase(0, d.find_first_not_of(' '));
    const std::size_t cut = d.find_first_of(", ");
    if (cut != std::string::npos) d = d.substr(0, cut);
    std::size_t digits = 0;
    while (digits < d.size() && std::isdigit(static_cast<unsigned char>(d[d.size() - 1 - digits]))) ++digits;
    return digits == 2 || digits == 4;
}

// The interval texts of the run header, turned into hours once the header is read.
struct header_intervals {
    std::string step;         // H10 computation interval
    std::string detail;       // H12 detailed output interval
    std::string hydro;        // H13 hydrograph output interval
    std::string qw_interval;  // H45 exchange-output interval
};

// 2. titles (H2-H8).
void read_titles(TextFile& f) {
    un_at("H2-H5");
    for (int k = 0; k < 4; ++k) un_label(f);
    un_at("H6");
    mod_data::proj_title = un_text_line(f, 511);
    un_at("H7");
    mod_data::plan_title = un_text_line(f, 511);
    un_at("H8");
    mod_data::short_id = un_text_line(f, 511);
    read_un_values::rtit[0] = mod_data::proj_title;
    read_un_values::rtit[1] = mod_data::plan_title;
    read_un_values::rtit[2] = mod_data::short_id;
}

// 3. computation settings (H9-H27): intervals, weighting, friction slope, iterations,
// warm-up, tolerances, stability factors and restart writing.
void read_computation_settings(TextFile& f, header_intervals& t) {
    namespace un = mod_un_con;
    un_at("H9");
    un_label(f);
    t.step = un_labelled_at(f, "H10").a(16);
    c_job_cont.dt_warmup = un_labelled_at(f, "H11").f(8);
    t.detail = un_labelled_at(f, "H12").a(16);
    t.hydro = un_labelled_at(f, "H13").a(16);
    c_job_cont.theta = un_labelled_at(f, "H14").f(8);
    c_job_cont.theta_2 = un_labelled_at(f, "H15").f(8);
    mod_tepo::sftype = un_labelled_at(f, "H16").i(8);
    un_check_range(header_section, "H16", "friction-slope method", mod_tepo::sftype, 0, 4);
    c_iter.iter_max = un_labelled_at(f, "H17").i(8);
    // (a maximum below 1 is refused with the other iteration settings once all is read)
    if (c_iter.iter_max > max_iterations_per_step)
        un_stop(header_section, "H17",
                "maximum iterations per time step above " + std::to_string(max_iterations_per_step),
                std::to_string(c_iter.iter_max));
    read_un_values::iter_ratio_num_max = un_labelled_at(f, "H18").i(8);
    read_un_values::is_iter_ratio = read_un_values::iter_ratio_num_max > 0;
    c_job_cont.n_warmup = un_labelled_at(f, "H19").i(8);
    // Each warm-up step is a whole network solution at the start time: a count beyond
    // this bound is a damaged field, and the run would never reach its window.
    un_check_range(header_section, "H19", "number of warm-up time steps", c_job_cont.n_warmup, 0, max_warmup_steps);
    mod_misc::dz_max_abort = un_labelled_at(f, "H20").f(8);
    c_iter.tol_ws = un_labelled_at(f, "H21").f(8);
    c_iter.tol_sa = un_labelled_at(f, "H22").f(8);
    c_iter.tol_q = un_labelled_at(f, "H23").f(8);
    c_job_cont.wfstab_def = un_labelled_at(f, "H24").f(8);
    c_job_cont.sfstab_def = un_labelled_at(f, "H25").f(8);
    {
        FieldCursor c = un_labelled_at(f, "H26");
        un::is_write_restart = c.l(8);
        c_job_cont.is_restart_end = c.l(8);
    }
    if (un::is_write_restart) {
        FieldCursor c = un_labelled_at(f, "H27");
        c_job_cont.t_restart = c.d(8);
        c_job_cont.dt_restart = c.d(8);
    } else {
        c_job_cont.t_restart = undefined_d;
        c_job_cont.dt_restart = undefined_d;
    }
    c_job_cont.is_restart_every = c_job_cont.dt_restart > 0.0 && c_job_cont.dt_restart < 1.0e38;
    un::check_restart_warmup(un::is_write_restart, static_cast<float>(c_job_cont.t_restart), c_job_cont.n_warmup);
}

// 4. listing and output switches (H28-H34), with the store file's name.
void read_output_switches(TextFile& f) {
    namespace un = mod_un_con;
    un::is_input_ts_print = un_labelled_at(f, "H28").l(8);
    un::is_parameter_print = un_labelled_at(f, "H29").l(8);
    un::is_table_print = un_labelled_at(f, "H30").l(8);
    if (un::is_input_ts_print || un::is_parameter_print || un::is_table_print) un::is_bco_print = true;
    un::qvx_mlevel = un_labelled_at(f, "H31").i(8);
    if (un_labelled_at(f, "H32").l(8)) read_un_values::is_use_hdf5 = true;
    const bool is_write_qvx = un_labelled_at(f, "H33").l(8);
    if (is_write_qvx) {
        un_at("H34");
        mod_un_data::file_name_qvx = un_text_line(f, 511);
    }
}

// The values derived from H10-H25: the step and output intervals in hours, checked.
void derive_intervals(header_intervals& t) {
    mod_data::sftype_sav = mod_tepo::sftype;
    mod_misc::dz_max_abort = mod_misc::dz_max_abort_from_input(mod_misc::dz_max_abort);
    c_job_cont.dt_hr = positive_interval(t.step, "H10", "computation interval");
    read_un_values::dthr0_org = c_job_cont.dt_hr;
    c_job_cont.dt_sec = static_cast<float>(c_job_cont.dt_hr * 3600.0);
    {
        // 0 or less is no detailed output; a text that is no interval at all is refused
        // rather than taken as none.
        const std::string as_read = rtrim(t.detail);
        djov_int_to_hr(t.detail, c_job_cont.dt_detail);
        if (c_job_cont.dt_detail == static_cast<double>(interval_unreadable) || !std::isfinite(c_job_cont.dt_detail))
            un_stop(header_section, "H12", "detailed output interval is not an interval", as_read);
    }
    c_job_cont.dt_detail_r = static_cast<float>(c_job_cont.dt_detail);
    c_job_cont_apply_read_rules();  // warm-up step, flow tolerance, detailed interval
    mod_qvx::ch_hydrograph_out = fit(upper(t.hydro), 16);
    mod_un_con::tabinc_db = positive_interval(t.hydro, "H13", "hydrograph output interval");
    c_job_cont.dt_hydro = static_cast<float>(mod_un_con::tabinc_db);
}

// 5. time window (H35-H37): its two fields checked, then parsed (rdtwdw).
void read_time_window(const job_c& job, TextFile& f) {
    un_guard(header_section, [&] {
        un_at("H35");
        un_label(f);
        mod_time::date_start = un_labelled_at(f, "H36").a(14);
        mod_time::date_end = un_labelled_at(f, "H37").a(14);
    });
    for (const std::string* t : {&mod_time::date_start, &mod_time::date_end})
        if (!time_of_day_ok(*t))
            stop_on_error(job, "STOP!  Error in the time window: the time of day of \"" + rtrim(*t) +
                          "\" is outside 0000 to 2400.");
    for (const std::string* t : {&mod_time::date_start, &mod_time::date_end})
        if (!window_year_ok(*t))
            stop_on_error(job, "STOP!  Error in the time window: the date of \"" + rtrim(*t) +
                          "\" has no year of two or four digits.");
    rdtwdw(fit(mod_time::date_start + "  " + mod_time::date_end, 80), job);
}

// 6. start of the clock: the start date comes from the parsed window.
void start_clock(job_c& job) {
    job.year = c_job_cont.year;
    job.month = c_job_cont.month;
    job.day = c_job_cont.day;
    job.hour_start = static_cast<float>(c_job_cont.hour);
    c_job_cont.year_start = job.year;
    c_job_cont.month_start = job.month;
    c_job_cont.day_start = job.day;
    mod_time::month_beg = job.month;
    c_job_cont.hour_win_start = c_job_cont.hour;
    read_un_values::hdf_julian_start = ijov_iymdjl(job.year, job.month, job.day);
    read_un_values::hdf_hr_start = c_job_cont.hour_win_start;
}

// 7. restart start (H38-H41) and detailed output (H42-H43).
void read_restart_and_detail(TextFile& f) {
    namespace un = mod_un_con;
    un::is_initial_restart = un_label_then_line(f, "H38", "H39").l(8);
    c_job_cont.is_restart_start = un::is_initial_restart;
    if (un::is_initial_restart) {
        un_at("H40");
        un_label(f);
        un_at("H41");
        un::file_initial_restart = un_text_line(f, 511);
    }
    FieldCursor c = un_label_then_line(f, "H42", "H43");
    c_job_cont.is_detail = c.l(8);
    c_job_cont.t_detail_beg = c.f(8);
    c_job_cont.t_detail_end = c.f(8);
    if (c_job_cont.t_detail_beg > 1.0e38f) c_job_cont.t_detail_beg = -undefined;
    if (c_job_cont.is_detail) un::is_bco_print = true;
}

// 8. exchange output (H44-H45): its switches, window and interval text.
void read_exchange_output(TextFile& f, header_intervals& t) {
    namespace un = mod_un_con;
    un::is_qw_text = un::is_qw_wsel = un::is_qw_flow = un::is_qw_lat = false;
    FieldCursor c = un_label_then_line(f, "H44", "H45");
    un::is_qw_write = c.l(8);
    un::time_qw_start = c.f(8);
    un::time_qw_end = c.f(8);
    un::is_qw_wsel_err = c.l(8);
    un::is_qw_flow_err = c.l(8);
    un::is_qw_depth = c.l(8);
    un::is_qw_invert = c.l(8);
    un::is_qw_vel_ch = c.l(8);
    un::is_qw_vel_total = c.l(8);
    un::is_qw_courant_ch = c.l(8);
    un::is_qw_courant_total = c.l(8);
    un::is_qw_matrix = c.l(8);
    t.qw_interval = c.a(16);
}

// The HDF5 output intervals: the detailed one, and the hydrograph one from the exchange
// interval text ("Max Profile": none).
void set_hdf_intervals(header_intervals& t) {
    read_un_values::hdf_detailed_output = c_job_cont.dt_detail;
    read_un_values::is_hdf_hydro_interval = true;
    if (trim(t.qw_interval) == "Max Profile") {
        read_un_values::hdf_hydro_output = undefined_d;
    } else {
        djov_int_to_hr(t.qw_interval, read_un_values::hdf_hydro_output);
    }
}

// 9. exchange file: opened when it is written (never in an unsteady sediment run).
void open_exchange_file(const job_c& job) {
    namespace un = mod_un_con;
    if (job.is_unsteady_sed) un::is_qw_write = false;
    if (un::is_qw_write) {
        file_set::is_qw_sed_write = false;
        un::is_qw_wsel = un::is_qw_flow = un::is_qw_lat = true;
        cio.unit_qw() = exchange_unit;
        units::close(exchange_unit);
        read_support::read_guarded([&] {
            units::open(exchange_unit, rtrim(mod_misc::qw_write_filename), UnitForm::direct, OpenStatus::replace, 4);
        });
    } else {
        mod_misc::qw_write_filename = file_set::names.sed_qw_write_filename;
    }
}

// 10. Froude reduction (H46-H47).
void read_froude_reduction(TextFile& f) {
    namespace un = mod_un_con;
    un_guard(header_section, [&] {
        FieldCursor c = un_label_then_line(f, "H46", "H47");
        un::is_use_froude_reduction = c.l(8);
        un::m_power_froude = c.f(8);
        un::max_froude = c.f(8);
        un::fr_ratio = c.f(8);
    });
}

// 12. echo of the titles and the window to the text output, then its banner.
void echo_header() {
    text_out("Project Name:  " + rtrim(mod_data::proj_title));
    text_out("");
    text_out("");
    text_out("Plan Name:     " + rtrim(mod_data::plan_title));
    text_out("");
    text_out("Short ID:      " + rtrim(mod_data::short_id));
    text_out("");
    text_out("");
    text_out("Starting Time:   " + fit(mod_time::date_start, 14));
    text_out("");
    text_out("Ending Time:     " + fit(mod_time::date_end, 14));
    text_out("");
    if (cio.unit_out() > 0 && units::is_open(cio.unit_out())) {
        banner(cio.unit_out());
        spaces(cio.unit_out(), 2);
    }
}

}  // namespace

void read_un_beg(job_c& job, TextFile& f) {
    // 1. reading state
    c_job_cont.is_restart_every = false;
    c_job_cont.is_restart_end = false;
    job.w65 = true;  // the unsteady file is being read
    md_job_c(job);
    job.unit_un = run_file_unit;
    mod_un_data::total_un = total_un_rec{};

    header_intervals t;
    un_guard(header_section, [&] {
        read_titles(f);                   // 2
        read_computation_settings(f, t);  // 3
        read_output_switches(f);          // 4
    });
    derive_intervals(t);
    read_time_window(job, f);  // 5
    start_clock(job);          // 6
    un_guard(header_section, [&] {
        read_restart_and_detail(f);  // 7
        read_exchange_output(f, t);  // 8
    });
    set_hdf_intervals(t);
    open_exchange_file(job);   // 9
    read_froude_reduction(f);  // 10

    // 11. reach-end records
    mod_un_data::size_un.num_reach = job.num_reach;
    mod_un_data::mod_size_un_alloc_reach_un();

    echo_header();  // 12
    md_job_c(job);  // 13
}

void rdtwdw(const std::string& window, const job_c& job) {
    int32_t j1 = 0, m1 = 0, j2 = 0, m2 = 0, status = 0;
    jov_getime(fit(window, 80), 1, 78, j1, m1, j2, m2, status);
    if (status != 0) stop_on_error(job, "STOP!  Error in the time window.");
    // Times of day run from 0000 to 2400, and the window must hold at least one step.
    if (m1 < 0 || m1 > 1440 || m2 < 0 || m2 > 1440)
        stop_on_error(job, "STOP!  Error in the time window: a time of day outside 0000 to 2400.");
    if (static_cast<long>(j2) * 1440 + m2 <= static_cast<long>(j1) * 1440 + m1)
        stop_on_error(job, "STOP!  Error in the time window: the end is not after the start.");

    int32_t y = 0, mo = 0, d = 0;
    ijov_jliymd(j1, y, mo, d);
    c_job_cont.year = y;
    c_job_cont.month = mo;
    c_job_cont.day = d;
    c_job_cont.day_of_year = j1 - ijov_iymdjl(y, 1, 1) + 1;
    c_job_cont.hour = static_cast<double>(m1) / 60.0;
    mod_time::hour_start = static_cast<float>(m1) / 60.0f;

    // fixed-length texts: the date routines write into the caller's length
    std::string date1(9, ' '), date2(9, ' '), time1(4, ' '), time2(4, ' ');
    int32_t n = 0;
    jov_juldat(j1, 104, date1, n);
    jov_juldat(j2, 104, date2, n);
    ijov_m2ihm(m1, time1);
    ijov_m2ihm(m2, time2);
    date1 = fit(date1, 9);
    date2 = fit(date2, 9);
    time1 = fit(time1, 4);
    time2 = fit(time2, 4);

    int32_t steps = 0;
    number_of_periods(c_job_cont.dt_hr * 3600.0, date1, time1, date2, time2, steps);
    if (steps < 1) stop_on_error(job, "STOP!  Error in the time window: it is shorter than half a computation interval.");
    mod_un_data::time_steps_total = steps;
    mod_time::d_time_stop = static_cast<double>(steps) * c_job_cont.dt_hr;
    c_job_cont.t_run = static_cast<float>(mod_time::d_time_stop);
    mod_time::ch_time_start = time1;
    mod_time::ch_time_end = time2;
    read_un_values::csline =
        fit("Time Window:  " + date1 + " " + time1 + " " + date2 + " " + time2, 511);
}

void read_un(job_c& job) {
    TextFile& f = read_support::read_guarded([&]() -> TextFile& { return units::get(run_file_unit).text_in(); });
    read_un_beg(job, f);
    read_gate_ts(job, f);
    read_levee_breach(job, f);
    read_hydro(f, job);
    read_zqb(f, job);
    if (mod_cal::mann_cal_num > 0) read_mann_cal_us(f, job);
    un_guard("TIME SLICING", [&] {
        mod_un_con::is_time_slicing = un_label_then_line(f, "time-slicing label", "time-slicing switch").l(8);
    });
    if (mod_un_con::is_time_slicing) read_time_slicing(f, job);
    read_hydro_locations(job, f);
    read_un_rules(job, f);
    read_un_custom(job, f);
    if (!job.is_unsteady_sed) units::close(run_file_unit);
    if (job.reading && job.reading->is_plan_hdf) read_un_hdf(job, fit(file_set::names.hdf_in_filename, 511));
    job.w65 = false;
    md_job_c(job);
}

}  // namespace wep
