// Sediment plan reader: the frame, the run-file option and output-request records, the
// start date and the closing summary (see read_sed_trans.h).
#include "sediment/read_sed_trans.h"
#include "sediment/sed_bed_restart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "input/read_support.h"
#include "model_services/file_set.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed.h"
#include "services/calendar.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "state/skysed_switch.h"

namespace wep {

namespace {

using namespace mod_sed;

const HdfReader rd("READ_SED_TRANS");

constexpr int32_t max_exchange_steps = 1000;  // bed-exchange sub-steps of one computation increment

// What the output-request records leave the reader to do next.
enum class records_end { go_on, no_sediment, summary };

// An option record: a malformed field or an end of file is the sediment read error.
template <class Read>
void option_record(Read&& read) {
    try {
        read();
    } catch (const IoError& e) {
        sed_read_stop(e);
    }
}

[[noreturn]] void refuse(const TextFile& f, const std::string& what) { sed_read_refuse(f, what); }

// A whole number held in a real field.
int32_t whole(const TextFile& f, float v, const char* what) {
    if (!(std::fabs(v) < 2.0e9f)) refuse(f, std::string(what) + " is not a usable whole number");
    return static_cast<int32_t>(v);
}

int32_t num_nodes() { return static_cast<int32_t>(mod_data::node_a.ubound()); }

// The hydraulics averaging of option records 6 to 8: a count of sections on one side of the
// window (0 or less means none), at most the nodes of the model.
void check_window_count(const TextFile& f, int32_t n, const char* what) {
    if (n < 0 || n > num_nodes())
        refuse(f, std::string("the number of ") + what + " sections of the hydraulics averaging is " + std::to_string(n) +
                      "; a count from 0 to " + std::to_string(num_nodes()) + " (the nodes of the model) is expected");
}

// A weight of the hydraulics averaging: a number from 0 to 1.
void check_weight(const TextFile& f, float w, const char* what) {
    if (!(w >= 0.0f && w <= 1.0f))
        refuse(f, std::string("the ") + what + " weight of the hydraulics averaging is " + g7_text(w) +
                      "; a number from 0 to 1 is expected");
}

// The weights that average one position of the window (those of the sections it has) share
// the section's hydraulics out whole: they sum to 1.
void check_weight_sum(const TextFile& f, float sum, const char* what) {
    constexpr float tol = 0.005f;
    if (!(std::fabs(sum - 1.0f) <= tol))
        refuse(f, std::string("the weights of the hydraulics averaging ") + what + " sum to " + g7_text(sum) +
                      "; they must sum to 1");
}

// A window-end code of records 7 and 8: 0 (the section alone) or 1 (the weights given).
void check_window_code(const TextFile& f, int32_t code, const char* what) {
    if (code != 0 && code != 1)
        refuse(f, std::string("the ") + what + " code of the hydraulics averaging is " + std::to_string(code) +
                      "; 0 or 1 is expected");
}

// 2: the plan file, opened here unless an unsteady run holds it open already.
hid_t plan_file(const job_c& job, HdfId& own) {
    if (job.is_unsteady && !mod_data::is_vs) return mod_hdf::hdf_file_id;
    if (H5open() < 0) rd.fail("the HDF5 library cannot be initialised");
    const std::string name = rtrim(file_set::names.hdf_in_filename);
    own = HdfId(H5Fopen(name.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
    mod_hdf::hdf_error = own < 0 ? -1 : 0;
    if (own < 0) rd.fail("the plan file \"" + blank_controls(name) + "\" cannot be opened");
    return own;
}

// 3: the groups, required ones first, then the optional boundary groups.
void open_groups(sed_trans_groups& g, bool is_2d_only, bool with_boundary) {
    g.sediment = rd.group(g.file, "Sediment");
    g.options = rd.group(g.sediment, "Options");
    g.mixing = rd.group(g.options, "Mixing Parameters");
    g.calibration = rd.group(g.options, "Transport Calibration");
    g.coefficents = rd.group(g.calibration, "Coefficents");
    g.ratios = rd.group(g.calibration, "Ratios");
    if (!is_2d_only) g.bed_change = rd.group(g.options, "Bed Change");
    g.cohesive = rd.group(g.options, "Cohesive Parameters");
    if (!is_2d_only) {
        g.control_volume = rd.group(g.sediment, "Sediment Control Volume");
        g.bed_gradation = rd.group(g.sediment, "Bed Gradation Data");
        g.xs_parameters = rd.group(g.sediment, "XS Parameters");
    }
    if (with_boundary && rd.exists(g.sediment, "Boundary Conditions")) {
        g.boundary = rd.group(g.sediment, "Boundary Conditions");
        if (rd.exists(g.boundary, "Sediment Time Series")) g.time_series = rd.group(g.boundary, "Sediment Time Series");
    }
    if (!is_2d_only) {
        g.plan_data = rd.group(g.file, "Plan Data");
        g.plan_info = rd.group(g.plan_data, "Plan Information");
    }
}

// 4: start date and time of a steady run from "Time Window".
void time_window(const sed_trans_groups& g) {
    const std::string w = fit(rd.attr_text(g.plan_info, "Time Window"), 40);
    mod_time::date_start = fit(w.substr(0, 9), 14);
    mod_time::ch_time_start = w.substr(10, 2) + w.substr(13, 2);
}

// 6: the state before the first option.
void initial_state(job_c& job) {
    if70 = 70;
    is_sed_sta_movable = true;
    ms_init_sed_struc(std::max(job.num_junction, 0), std::max(job.num_store, 0));
    sed_clear_class_kinds();
    sed_con_rec& s = sed_con;
    s.is_from_hdf = true;
    s.is_se_output = true;  // the result file gets the station-elevation lines of the sections
    is_xsec_sed_bottom = true;
    s.class_first = num_class_max;
    s.class_last = 1;
    s.is_silt_used = s.is_clay_used = s.is_bank = false;
    s.last_clay_class = 1;
    s.class_coh_last = 5;
    s.mass_tol = 1.0e-7f;
    s.cover_limit = 2.0f;
    s.is_multi_layer = false;
    s.num_bed_layer = s.num_bed_layer_b = 0;
    s.i_layer_out_first = s.i_layer_out_last = s.num_layer_out = 0;
    s.gessler_limit = 0.5f;
    s.cover_max_d90 = 3.0f;
    s.cover_target_d90 = 2.0f;
    s.cover_min_d90 = 1.0f;
    s.surface_max_d90 = 3.0f;
    s.surface_min_d90 = 2.0f;
    job.w24 = job.num_reach;
}

// 7: start date and time from the name of the first flow profile.
void start_from_profile() {
    if (mod_profile::prof_name_a.ubound() < 1) return;
    const std::string name = fit(mod_profile::prof_name_a(1), 16);
    sed_con_rec& s = sed_con;
    int32_t status = 0;
    datymd(name.substr(0, 9), s.year_start, s.month_start, s.day_start, status);
    float hour = 0.0f, minute = 0.0f;
    if (!parse_real(name.substr(10, 2), hour) || !parse_real(name.substr(13, 2), minute)) return;
    s.year_end = s.year_start;
    s.month_end = s.month_start;
    s.day_end = s.day_start;
    s.hour_start = s.hour_end = hour + minute / 60.0f;
    s.date_beg = s.date_prev = s.date_now = name.substr(0, 9);
    s.prof_name_start = name.substr(0, 14);
    datjul(name.substr(0, 9), s.julian_start, status);
    int32_t h = 0, m = 0;
    if (parse_int(name.substr(10, 2), h) && parse_int(name.substr(13, 2), m)) s.minute_start = h * 60 + m;
}

// Option records 1 to 8 of the run file, with "Shape Factor" between records 3 and 4.
void option_records(const job_c& job, TextFile& f, const sed_trans_groups& g) {
    sed_con_rec& s = sed_con;
    sed_i& set = sed_i_a(1);
    s.is_comp_br = is_comp_br;
    int32_t slope = 0, vol = 0, method = 0, n = 0;
    option_record([&] {
        FieldCursor c(f);
        s.num_exch = c.i(8);
        slope = c.i(8);
        vol = c.i(8);
        s.el_adj_tol = c.f(8);
        s.dz_hyd_update = c.f(8);
        const float m = c.f(8), r = c.f(8);
        method = whole(f, m, "the bed-roughness method code");
        n = whole(f, r, "the number of bed-roughness ranges");
    });
    // Every bed update runs this many exchange sub-steps per increment and section; 0 or
    // less is one sub-step.
    if (s.num_exch > max_exchange_steps)
        refuse(f, "the number of sorting sub-steps is " + std::to_string(s.num_exch) + "; at most " +
                      std::to_string(max_exchange_steps) + " are allowed");
    s.is_brownlie = s.is_limerinos = s.is_van_rijn = false;
    if (method > 0) {
        std::vector<int32_t> ranges;
        if (n > 0) {
            if (n > read_support::count_room(f, 1000)) refuse(f, std::to_string(n) + " bed-roughness ranges; the file holds fewer");
            num_bed_roughness = n;
            is_bed_roughness_average = true;
            i_bed_roughness_pt_a.allocate(2, n);
            option_record([&] { ranges = read_int_list(f, 2L * n, 2000, 8); });
            for (int32_t r = 1; r <= n; ++r) {
                i_bed_roughness_pt_a(1, r) = ranges[2 * (r - 1)];
                i_bed_roughness_pt_a(2, r) = ranges[2 * (r - 1) + 1];
            }
        }
        Array1<int32_t>* pt = nullptr;
        if (method == 1) {
            s.is_limerinos = true;
            ms_init_sed_limerinos(num_nodes());
            pt = &i_limerinos_a;
        } else if (method == 2) {
            s.is_brownlie = true;
            ms_init_sed_brownlie(num_nodes());
            pt = &i_brownlie_a;
        } else if (method == 3) {
            s.is_van_rijn = true;
            ms_init_sed_van_rijn(num_nodes());
            pt = &i_van_rijn_a;
        }
        if (pt) {
            pt->fill(-1);
            // Nodes outside the model are not in any range.
            for (int32_t r = 1; r <= n && !ranges.empty(); ++r)
                for (int32_t k = std::max(ranges[2 * (r - 1)], 1); k <= std::min(ranges[2 * (r - 1) + 1], num_nodes());
                     ++k)
                    (*pt)(k) = r;
        }
    }
    s.is_eg_slope = slope == 0;
    s.is_volume_corr = vol == 1;
    float g_spec = 0.0f, shape = 0.0f;
    int32_t deposition = 0, movement = 0;
    option_record([&] {
        FieldCursor c(f);
        g_spec = c.f(8);
        shape = c.f(8);
        (void)c.i(8);
        deposition = c.i(8);
        (void)c.i(8);
    });
    shape = hdf_attri_scalar_r_read(g.mixing, "Shape Factor");
    option_record([&] {
        FieldCursor c(f);
        movement = c.i(8);
        (void)c.f(8);
    });
    g_spec_g_a.fill(g_spec);
    if (shape == 0.0f) shape = 0.6f;
    s.is_movement = movement == 1;
    if (movement == 2 && job.is_unsteady_sed) {
        skyseddata::is_adv_dif_transport = true;
        s.num_exch = 1;
    }
    int32_t pf = 0;
    option_record([&] {
        FieldCursor c(f);
        (void)c.f(8);
        (void)c.f(8);
        (void)c.f(8);
        pf = c.i(8);
    });
    is_pf_geo_mean = pf == 1;
    // Records 6 to 8, the hydraulics averaging: each record's counts, codes and weights are
    // checked as it is read, and the weights in effect at each position of the window (a
    // side without sections, or a window end of code 0, has its defaults below) sum to 1.
    option_record([&] {
        FieldCursor c(f);
        set.num_us_ave = c.i(8);
        set.num_ds_ave = c.i(8);
        set.wt_us = c.f(8);
        set.wt_main = c.f(8);
        set.wt_ds = c.f(8);
    });
    check_window_count(f, set.num_us_ave, "upstream");
    check_window_count(f, set.num_ds_ave, "downstream");
    check_weight(f, set.wt_us, "upstream");
    check_weight(f, set.wt_main, "main");
    check_weight(f, set.wt_ds, "downstream");
    check_weight_sum(f, (set.num_us_ave < 1 ? 0.0f : set.wt_us) + set.wt_main + (set.num_ds_ave < 1 ? 0.0f : set.wt_ds),
                     "of an inner section (upstream, main, downstream)");
    // The window of an end section: its code, the main weight and the weight of its one
    // neighbour (downstream of the first section, upstream of the last).
    const auto end_window = [&](int32_t& code, float& main, float& other, const std::string& end,
                                const std::string& side) {
        option_record([&] {
            FieldCursor c(f);
            code = c.i(8);
            main = c.f(8);
            other = c.f(8);
        });
        check_window_code(f, code, (end + "-section").c_str());
        if (code != 0) {
            check_weight(f, main, (end + "-section main").c_str());
            check_weight(f, other, (end + "-section " + side).c_str());
            check_weight_sum(f, main + other, ("of the " + end + " section (main, " + side + ")").c_str());
        }
    };
    end_window(set.i_w_first, set.wt_main_first, set.wt_ds_first, "first", "downstream");
    end_window(set.i_w_last, set.wt_main_last, set.wt_us_last, "last", "upstream");
    if (set.num_us_ave < 1) {
        set.num_us_ave = 1;
        set.wt_us = 0.0f;
    }
    if (set.num_ds_ave < 1) {
        set.num_ds_ave = 1;
        set.wt_ds = 0.0f;
    }
    if (set.i_w_first == 0) {
        set.i_w_first = 1;
        set.wt_main_first = 1.0f;
        set.wt_ds_first = 0.0f;
    }
    if (set.i_w_last == 0) {
        set.i_w_last = 1;
        set.wt_main_last = 1.0f;
        set.wt_us_last = 0.0f;
    }
    set.is_aw = set.is_eh = set.is_laursen = set.is_mpm = set.is_toff = set.is_toff_only = set.is_mpm_toff =
        set.is_toff_fv_limit = set.is_yang = set.is_wilcock = false;
    set.is_colby = set.is_hiding_factor = false;
    set.is_deposit_full_xsec = deposition >= 1;
    set.is_deposit_by_area = deposition >= 2;
    set.shape_factor = shape;
}

// Output-request records 1 to 4. An end of file in records 1 to 3 leaves the plan
// without sediment; a value that does not convert there names the file and line.
records_end output_records(const job_c& job, TextFile& f, std::vector<int32_t>& locations) {
    sed_con_rec& s = sed_con;
    int32_t v[13] = {};
    // A record of 1 to 3: end of file is the no-sediment exit.
    auto out_record = [&](auto&& read) -> bool {
        try {
            read();
        } catch (const EndOfFile&) {
            return false;
        } catch (const IoError& e) {
            read_support::stop_on_io_error(e);
        }
        return true;
    };
    s.qw_step_count = 0;
    s.time_qw = 0.0f;
    s.xsec_step_count = 0;
    if (!out_record([&] {
            FieldCursor c(f);
            for (int32_t& x : v) x = c.i(8);
        }))
        return records_end::no_sediment;
    const int32_t volume = v[1], timing = v[2], count = v[3], xsec_code = v[4], xsec_count = v[5], ly_write = v[6],
                  ly_read = v[7], hdf = v[8], binary = v[9], n = v[12];
    qw_sed_log_level = v[0];
    s.qw_step_interval = count < 2 ? 1 : count;
    s.xsec_step_interval = xsec_count;
    if (binary == 0) is_binary_output = is_qw_sed_write = false;
    if (ly_read > 0) {
        is_sed_ly_read = true;
        if (!out_record([&] { sed_ly_read_filename = fit(f.line(), 511); })) return records_end::no_sediment;
    }
    if (ly_write > 0) is_sed_ly_write = true;
    if (hdf > 0) mod_hdf_output::is_use_hdf5 = mod_hdf_output::is_use_hdf5_sed = true;
    if (job.is_unsteady) mod_hdf_output::is_use_hdf5_sed = true;
    if (n > 0) {
        // One line per location: the count is bounded by what the file holds.
        if (n > read_support::lines_left(f))
            refuse(f, std::to_string(n) + " store-output locations; the file holds fewer lines");
        sed_qvx_out_con.is_qvx_out = true;
        for (int32_t i = 1; i <= n; ++i) {
            int32_t node_num = 0;
            if (!out_record([&] { node_num = FieldCursor(f).i(8); })) return records_end::no_sediment;
            if (node_num < 1 || node_num > num_nodes() ||
                mod_data::node_a(node_num).node_type != node_kind::cross_section ||
                mod_data::node_a(node_num).nxs < 1 || mod_data::node_a(node_num).nxs > sed_xs_a.ubound())
                refuse(f, "store-output location " + std::to_string(i) + " names node " + std::to_string(node_num) +
                              ", which is not a cross-section node of the model");
            locations.push_back(node_num);
        }
    } else {
        sed_qvx_out_con.is_qvx_out = false;
    }
    s.is_vol_output = volume == 1;
    s.is_xsec_out = true;
    if (xsec_code != 1) s.xsec_step_interval = 2147483647;
    s.is_qw_step = timing == 1;
    s.is_qw_prof = timing == 2;
    s.is_qw_time = timing != 1 && timing != 2;
    if (s.is_qw_time) {
        if (timing == 3) s.time_qw_delta = static_cast<float>(count);
        if (timing == 4) s.time_qw_delta = static_cast<float>(count) * 24.0f;
        s.time_qw = s.time_qw_delta;
    }
    // 4: the label line before the grain classes.
    try {
        (void)f.line();
    } catch (const EndOfFile&) {
        return records_end::summary;
    } catch (const IoError& e) {
        sed_read_stop(e);
    }
    return records_end::go_on;
}

// 13: subsidence rates from per year to per hour.
void subsidence() {
    float sum = 0.0f;
    for (long k = 1; k <= sed_subsidence_rate_a.ubound(); ++k) sum += sed_subsidence_rate_a(k);
    if (!(sum > 0.0f)) return;
    sed_subsidence_adj_a.allocate_fill(1, std::max(mod_data::size.num_xs, 0), 0.0f);
    is_subsidence = true;
    for (long k = 1; k <= sed_subsidence_rate_a.ubound(); ++k)
        sed_subsidence_rate_a(k) = static_cast<float>(static_cast<double>(sed_subsidence_rate_a(k)) / 8760.0);
    sed_con.is_volume_corr = false;
}

// The closing summary after all sediment data.
void closing_summary(const job_c& job, const std::vector<int32_t>& locations) {
    if (is_sed_ly_read) hdf_read_sed_ly_mod();
    sed_con_rec& s = sed_con;
    s.class_last = std::max(s.class_last, s.class_first);
    s.num_class = s.class_last - s.class_first + 1;
    const int32_t n = static_cast<int32_t>(locations.size());
    if (n > 0) {
        sed_qvx_out_con.is_qvx_out = true;
        ms_init_sed_qvx_out(n, 100, s.num_class);
        sed_qvx_out_con.is_qvx_out = true;
        for (int32_t i = 1; i <= n; ++i) {
            sed_qvx_out_con.loc_a(i) = locations[static_cast<std::size_t>(i - 1)];
            sed_xs_a(mod_data::node_a(locations[static_cast<std::size_t>(i - 1)]).nxs).i_qvx_out = i;
        }
    } else {
        sed_qvx_out_con.is_qvx_out = false;
    }
    s.is_silt_used = s.class_first <= s.class_coh_last;
    s.is_clay_used = s.class_first <= s.last_clay_class;
    if (job.is_unsteady_sed && units::is_open(39)) units::close(39);
    sed_set_class_kinds();
}

// The no-sediment exit: the plan goes on without sediment.
void no_sediment(job_c& job) {
    job.is_sed = false;
    job.is_sed_transport = false;
    is_no_sed = true;
}

// Whether the plan computes without its 1D cross sections. The plan-file reader sets
// mod_data::is_no_1d_xsec from "2D Only" of "Plan Parameters" only when it reads the
// unsteady-flow file, after the geometry file whose sediment records are read here, so
// the attribute is taken from the plan file itself while it is not set yet.
bool is_2d_only_plan(const job_c& job) {
    if (mod_data::is_no_1d_xsec) return true;
    HdfId own;
    hid_t file = -1;
    if (job.is_unsteady && !mod_data::is_vs) {
        file = mod_hdf::hdf_file_id;
    } else {
        const std::string name = rtrim(file_set::names.hdf_in_filename);
        if (H5open() < 0) return false;
        own = HdfId(H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
        file = own;
    }
    if (file < 0 || hdf_link_exists(file, "Plan Data") <= 0 ||
        hdf_link_exists(file, "Plan Data/Plan Parameters") <= 0)
        return false;
    const HdfId par(H5Gopen2(file, "Plan Data/Plan Parameters", H5P_DEFAULT));
    if (par < 0 || hdf_attr_exists(par, "2D Only") <= 0) return false;
    return rtrim(hdf_attri_scalar_ch_read(par, "2D Only", 8)) == "True";
}

}  // namespace

void sed_trans_open(const job_c& job, HdfId& own, sed_trans_groups& g, bool is_2d_only, bool with_boundary) {
    g.file = plan_file(job, own);
    open_groups(g, is_2d_only, with_boundary);
}

std::string sed_plan_file_name() { return "plan file \"" + blank_controls(rtrim(file_set::names.hdf_in_filename)) + "\""; }

void read_sed_trans(job_c& job, int32_t& unit) {
    // 1: plans without 1D cross sections.
    hdf_quiet_errors();
    if (is_2d_only_plan(job)) {
        read_sed_trans_2d_only(job);
        return;
    }
    hdf_quiet_errors();
    // 2-3: file and groups.
    HdfId own;
    sed_trans_groups g;
    sed_trans_open(job, own, g, false, true);
    // 4-5: start of a steady run; the records after the unsteady-flow data.
    if (job.is_steady) time_window(g);
    if (job.is_unsteady_sed) unit = 39;
    TextFile& f = read_support::read_guarded([&]() -> TextFile& { return units::get(unit).text_in(); });
    // 6-7: initial state, start date.
    initial_state(job);
    if (!is_unsteady_sed) start_from_profile();
    // 8: run-file records.
    option_records(job, f, g);
    std::vector<int32_t> locations;
    const records_end e = output_records(job, f, locations);
    if (e == records_end::no_sediment) {
        no_sediment(job);
        return;
    }
    if (e == records_end::go_on) {
        // 9-11: options of the plan file.
        sed_trans_grain_classes(rd, g.sediment, true);
        sed_trans_transport(rd, g, false);
        sed_trans_sorting(rd, g);
        sed_trans_cohesive(rd, g);
        sed_trans_fall_velocity(g.sediment);
        // 12-13: cross-section data, then the subsidence rates per hour.
        job.is_sed = true;
        read_sed_trans_xs(rd, job, g);
        subsidence();
        // 14: boundary conditions; parameter sets, profiles, dredging and bank options.
        read_sed_trans_loads(rd, job, f, g);
        read_sed_trans_sets(job);
        read_sed_trans_profiles(job, f);
        const bank_options banks = read_sed_trans_dredging_banks(job, f);
        if (banks.is_read && banks.num > 0) read_sed_trans_sed_bank(f, banks);
    }
    closing_summary(job, locations);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
