// Registration of the output blocks at job start and the unsteady and steady variable
// tables.
#include "output/hdf_blocks.h"

#include <algorithm>
#include <cmath>

#include "core/record_fields.h"
#include "core/text.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_layout_hooks.h"
#include "output/qvx_export.h"
#include "services/sim_time_text.h"
#include "state/mod_data.h"
#include "state/mod_hdf_sed.h"
#include "state/mod_sed.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "state/run_options.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "core/state_reset.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// Single-precision constants of the block windows, as stored.
const double window_end_far = static_cast<double>(1e34f);    // end of an open window
const double next_time_far = static_cast<double>(3.1e38f);   // next time of monthly/never output

int32_t planned_rows_steady = 0;  // P of a steady run, remembered for later calls

bool is_steady_sn(const job_c& job) { return job.is_hdf_steady; }
bool computes_sediment(const job_c& job) { return job.is_sed_transport || job.is_unsteady_sed || job.is_quasi_steady_sed; }

// Output periods of interval s hours within the simulation window.
int32_t periods(double hours) {
    int32_t n = 0;
    number_of_periods(hours * 3600.0, cut(mod_time::date_start, 9), mod_time::ch_time_start, cut(mod_time::date_end, 9),
                      mod_time::ch_time_end, n);
    return n;
}

// The node numbers of the cross-section nodes (type 1), in node order, into a block.
void list_cross_sections(int32_t b, int32_t num_node) {
    ho::mod_hdf_ob_node_norm_pt_init(b, num_node);
    ob& o = ho::ob_a(b);
    int32_t n = 0;
    for (int32_t k = 1; k <= num_node && k <= mod_data::node_a.ubound(); ++k)
        if (mod_data::node_a(k).node_type == node_kind::cross_section) o.node_norm_pt_a(++n) = k;
    o.num_node_norm = n;
}

std::string name32(std::string_view s) { return fit(s, 32); }

// Clock, name and switches shared by the two export blocks: one window from 0 with the
// given interval (h), unsteady results only, no structures, rules or summaries.
void export_block(ob& o, double interval, std::string_view name) {
    ob_window& w = o.window[0];
    w.interval = interval;
    w.time_start = 0.0;
    w.time_end = window_end_far;
    w.time_next = interval;
    o.num_window = 1;
    o.num_times = periods(interval) + 1;
    o.row = o.row_max = o.row_time0 = 0;
    o.name = name32(name);
    o.is_steady = o.is_sed = false;
    o.is_unsteady = true;
    o.is_write_every = false;
    o.is_un_ib = o.is_rules = o.is_summary = o.is_vel_total = o.is_vel_channel = false;
}

void set_name_units(Array2<std::string>& t, int32_t col, std::string_view name, std::string_view units) {
    t(1, col) = name32(name);
    t(2, col) = name32(units);
}

}  // namespace

void take_block_timing(ob& dst, const ob& src) {
    // the time lists are own copies; an absent list stays absent
    copy_fields(dst, src, &ob::window, &ob::row, &ob::num_times, &ob::row_max, &ob::row_time0, &ob::num_window,
                &ob::time_a, &ob::time_qvx_a, &ob::is_write_every, &ob::is_write_first, &ob::is_write,
                &ob::is_write_warmup, &ob::is_last, &ob::is_time_series);
}

// Sediment cross-section output increment of the station-elevation block: an unsteady
// sediment run writes every cross-section output interval of sediment steps (the largest
// count when that output is off); otherwise every output.
namespace {
int32_t sed_num_xs_out_incr() {
    return mod_data::job_c_sav.is_unsteady_sed ? std::max<int32_t>(mod_sed::sed_con.xsec_step_interval, 1)
                                               : int32_t{1};
}
}  // namespace

void take_block_clock(ob& dst, const ob& src) {
    take_block_timing(dst, src);
    copy_fields(dst, src, &ob::num_times_read, &ob::time_base, &ob::date_start, &ob::ch_time_start);
}

void jobinit_hdf(const job_c& job, hdf_c_rec& hdf_c) {
    // 1: counts
    hdf_c.num_xs_total = job.num_xs;
    hdf_c.num_sn_seg_var = job.num_xs;
    hdf_c.num_sn_seg = job.num_xs;
    hdf_c.num_node = job.num_node;
    hdf_c.num_xs = mod_ibc::num_of_ics;
    // 2: a steady run computing sediment without a sediment plan writes no HDF5 results
    if (job.is_steady && computes_sediment(job) && !job.is_sed) ho::is_use_hdf5 = false;
    // 3: without HDF5 output only the buffers the run's code indexes
    if (!ho::is_use_hdf5) {
        hdf_c.num_ob = 1;
        ho::mod_hdf_ob_init(1);
        ho::mod_hdf_ob_node_norm_pt_init(1, hdf_c.num_node);
        hdf_c.num_sn_var = 1;
        ho::mod_hdf_sn_real_init(false);
        hdf_c.num_sed_real_var = 5;
        hdf_c.num_sed_class = mod_sed::sed_con.num_class;
        hdf_c.num_sed_gr_var = 5;
        hdf_c.num_sed_node = hdf_c.num_node;
        // the sediment buffers the sediment run fills whether or not results are written
        ho::mod_hdf_sed_real_init(mod_sed::sed_con.is_bank);
        ho::mod_hdf_sed_real_old_init();
        return;
    }
    // 4: planned rows
    if (job.is_steady) planned_rows_steady = job.num_prof;
    const int32_t p = planned_rows_steady;
    // 5: number of blocks
    int32_t n = 1;
    if (job.is_q2d) hdf_c.is_qvx = true;
    if (job.is_unsteady) {
        hdf_c.is_qvx = true;
        n = 3;
    }
    if (job.is_sed) n = 1;
    if (job.is_sed && job.is_unsteady) n = 4;
    if (job.is_s2d) n = 5;
    if (job.is_sed && mod_sed::sed_con.is_se_output) ++n;
    hdf_c.num_ob = n;
    // 6: the block table, every block blank
    ho::mod_hdf_ob_init(n);
    for (int32_t b = 1; b <= n; ++b) ho::ob_a(b).name = std::string(32, ' ');
    hdf_c.num_sn_seg = 0;
    // 7: block 1
    ob& b1 = ho::ob_a(1);
    b1.num_times = job.is_steady ? p : p + 1;
    b1.is_write_warmup = ho::is_hdf_warmup;
    b1.is_encr = job.is_encr;
    b1.name = name32(computes_sediment(job) && !job.is_unsteady ? "Sediment" : "Base Output");
    if (job.is_unsteady) b1.is_time_series = ho::hdf_hydro_output > 0.0;
    // 8: the export blocks
    if (n >= 2) {
        ho::ob_a(2).num_times = p + 1;
        ho::ob_a(2).name = name32("QVX Hydrograph Output");
    }
    if (n >= 3) {
        ho::ob_a(3).num_times = p + 1;
        ho::ob_a(3).name = name32("QVX Profile Output");
        ho::ob_a(3).is_time_series = true;
    }
    // 9: sediment blocks
    if (job.is_s2d) {
        const char* names[2] = {"Sediment 2D Hydrodynamics", "Sediment 2D Processes"};
        for (int32_t b = 4; b <= 5 && b <= n; ++b) {
            ob& o = ho::ob_a(b);
            o.num_times = p + 1;
            o.name = name32(names[b - 4]);
            o.is_sed_q2d = o.is_unsteady = o.is_time_series = true;
        }
    } else if (n > 3) {
        ho::ob_a(4).num_times = p + 1;
        if (job.is_sed) {
            ho::ob_a(4).name = name32("Sediment");
            ho::ob_a(4).is_sed = true;
        }
    }
    // 10: variables
    if (is_steady_sn(job))
        jobinit_hdf_sn(job, hdf_c, ho::ob_a(1));
    else if (job.is_unsteady)
        jobinit_hdf_un(job, hdf_c);
    // 11: sediment
    if (job.is_sed) {
        if (n > 3) take_block_clock(ho::ob_a(4), ho::ob_a(1));
        if (job.sed_results && job.sed_results->jobinit) job.sed_results->jobinit(job, hdf_c);
    }
    // 12: with exactly five blocks (the station-elevation block of an unsteady sediment
    // run, or block 5 of a 2D-sediment run) block 5 on block 4's clock, its interval times
    // the sediment cross-section output increment; a 2D-sediment run also with a sixth,
    // station-elevation block
    if (job.is_sed && (n == 5 || (job.is_s2d && n >= 5))) {
        take_block_clock(ho::ob_a(5), ho::ob_a(4));
        ob_window& w = ho::ob_a(5).window[0];
        const int32_t m = sed_num_xs_out_incr();
        w.interval *= m;
        // the next output time block 4 passed on belongs to its own interval: the first
        // output after the start comes one widened interval after it
        if (m > 1) w.time_next = w.time_start + w.interval;
    }
    // 14: 2D areas
    if (job.is_q2d) jobinit_hdf_q2d(hdf_c);
    // 15
    if (computes_sediment(job) && !job.is_unsteady) return;
    // 16: storage areas that are not 2D areas
    const int32_t nsa = std::min<int32_t>(job.num_store, static_cast<int32_t>(mod_data::store_a.ubound()));
    std::vector<int32_t> sa;
    for (int32_t k = 1; k <= nsa; ++k)
        if (!mod_data::store_a(k).is_q2d) sa.push_back(k);
    const int32_t s = static_cast<int32_t>(sa.size());
    if (s > 0) {
        ho::mod_hdf_ob_store_con(1, s);
        b1.is_un_ib = b1.is_time_series;
        b1.is_ib = b1.is_fam_store = true;
        ho::mod_hdf_ob_store_pt_init(1, s);
        for (int32_t k = 1; k <= s; ++k) b1.store_pt_a(k) = sa[static_cast<std::size_t>(k - 1)];
        b1.num_store = s;
        b1.is_store_var = b1.is_store_con = true;
        auto copy_to = [&](int32_t b) {
            ob& o = ho::ob_a(b);
            o.is_fam_store = o.is_un_ib = true;
            ho::mod_hdf_ob_store_pt_init(b, s);
            for (int32_t k = 1; k <= s; ++k) o.store_pt_a(k) = b1.store_pt_a(k);
            o.num_store = s;
        };
        if (n >= 2) copy_to(2);
        if (job.is_s2d)
            for (int32_t b = 4; b <= 5 && b <= n; ++b) copy_to(b);
    }
    // 17: lateral structures
    const int32_t nl = job.num_l_weir;
    if (nl > 0) {
        auto reg = [&](int32_t b, bool un_ib) {
            ob& o = ho::ob_a(b);
            ho::mod_hdf_ob_lat_init(b, nl);
            o.is_un_ib = o.is_un_ib || un_ib;
            o.is_ib = o.is_fam_lat = true;
            o.is_lat_flow_hw = o.is_lat_gate = o.is_lat_cuv = o.is_lat_hw_tw = true;
            o.is_lat_xs_hyd = false;
            ho::mod_hdf_ob_lat_pt_init(b, nl);
            for (int32_t k = 1; k <= nl; ++k) o.lat_pt_a(k) = k;
            o.num_lat = nl;
        };
        reg(1, b1.is_time_series);
        if (hdf_c.is_qvx && n >= 2) reg(2, true);
    }
    // 18: the remaining families, export block only
    if (n < 2 || !ho::ob_a(2).is_qvx_hydro) return;
    ob& b2 = ho::ob_a(2);
    const int32_t ni = job.num_i_weir;
    if (ni > 0) {
        ho::mod_hdf_ob_i_weir_init(2, ni);
        b2.is_un_ib = b2.is_ib = b2.is_fam_i_weir = true;
        b2.is_i_weir_gate = b2.is_i_weir_cuv = true;
        ho::mod_hdf_ob_i_weir_pt_init(2, ni);
        for (int32_t k = 1; k <= ni; ++k) b2.i_weir_pt_a(k) = k;
        b2.num_i_weir = ni;
    }
    if (job.is_conn) {
        std::vector<int32_t> c9;
        for (int32_t k = 1; k <= job.num_node && k <= mod_data::node_a.ubound(); ++k)
            if (mod_data::node_a(k).node_type == node_kind::culvert_connection) c9.push_back(k);
        if (!c9.empty()) {
            const int32_t c = static_cast<int32_t>(c9.size());
            b2.num_spec_con9 = c;
            b2.spec_con9_pt_a.allocate(c);
            for (int32_t k = 1; k <= c; ++k) b2.spec_con9_pt_a(k) = c9[static_cast<std::size_t>(k - 1)];
            b2.is_un_ib = b2.is_fam_spec_con9 = true;
        }
    }
    if (mod_pump::num_pump > 0) {
        const int32_t np = mod_pump::num_pump;
        ho::mod_hdf_ob_pump_init(2, np);
        b2.is_un_ib = b2.is_ib = b2.is_fam_pump = true;
        ho::mod_hdf_ob_pump_pt_init(2, np);
        for (int32_t k = 1; k <= np; ++k) b2.pump_pt_a(k) = k;
        b2.num_pump = np;
    }
    if (mod_qvx_best::num_gw_qvx > 0) {
        const int32_t ng = mod_qvx_best::num_gw_qvx;
        b2.is_un_ib = b2.is_ib = b2.is_fam_gw = true;
        ho::mod_hdf_ob_gw_pt_init(2, ng);
        for (int32_t k = 1; k <= ng; ++k) b2.gw_pt_a(k) = k;
        b2.num_gw = ng;
    }
}

void jobinit_hdf_un(const job_c& job, hdf_c_rec& hdf_c) {
    // 1
    if (mod_un_custom::custom(custom_slot::hdf_month)) ho::hdf_hydro_output = 744.0;
    // 2: the base block
    hdf_c.is_time_stamp = true;
    ob& b1 = ho::ob_a(1);
    b1.num_times = mod_un_data::time_steps_total + 1;
    b1.is_last = false;
    b1.is_unsteady = b1.is_vel_total = b1.is_vel_channel = true;
    if (!mod_data::is_no_1d_xsec && b1.is_time_series) b1.is_un_real = b1.is_q_cum = true;
    b1.is_un_ib = false;
    // 3: the variable table
    hdf_c.num_un_var = 2;
    ho::mod_hdf_un_real_init();
    ho::hdf_un_wsel_min = ho::hdf_un_wsel_min_prev = ho::hdf_un_flow_min = ho::hdf_un_flow_min_prev = undefined;
    ho::hdf_un_wsel_max = ho::hdf_un_wsel_max_prev = ho::hdf_un_flow_max = ho::hdf_un_flow_max_prev = -undefined;
    set_name_units(ho::hdf_un_real_name_a, 1, "Stage", "Feet");
    set_name_units(ho::hdf_un_real_name_a, 2, "Flow", "CFS");
    // 4: the cross sections of the base block
    list_cross_sections(1, hdf_c.num_node);
    b1.is_summary = b1.is_max_min = true;
    // 5
    b1.date_start = fit(cut(mod_time::date_start, 9), 9);
    b1.ch_time_start = fit(mod_time::ch_time_start, 4);
    // 6: the base block's window
    if (ho::is_hdf_hydro_interval) {
        const double h = ho::hdf_hydro_output;
        b1.is_write_every = ho::is_hdf_write_every;
        ob_window& w = b1.window[0];
        w.interval = h;
        w.time_start = 0.0;
        w.time_end = window_end_far;
        w.time_next = h <= 600.0 ? h : next_time_far;
        int64_t t = static_cast<int64_t>(periods(h)) + 1;
        b1.is_qvx_prof = false;
        if (!mod_un_custom::is_custom1) {
            b1.num_window = 1;
        } else {
            const double r1 = mod_un_custom::real1, r2 = mod_un_custom::real2, r3 = mod_un_custom::real3;
            b1.num_window = 2;
            ob_window& w2 = b1.window[1];
            w2.time_next = r1;
            w2.time_start = r1;
            w2.time_end = r2;
            w2.interval = r3 / 60.0;
            t = static_cast<int64_t>(periods(h)) + static_cast<int64_t>(std::trunc((r2 - r1) / (r3 / 60.0) + 0.30000001192092896)) +
                1 - static_cast<int64_t>(std::trunc((r2 - r1) / h));
        }
        b1.num_times = static_cast<int32_t>(std::max<int64_t>(t, 1) + (h > 600.0 ? 1 : 0));
    }
    // 7
    if (job.is_s2d)
        for (int32_t b = 4; b <= 5 && b <= hdf_c.num_ob; ++b) take_block_clock(ho::ob_a(b), b1);
    // 8: "QVX Hydrograph Output"
    if (hdf_c.is_qvx && hdf_c.num_ob >= 2) {
        ob& o = ho::ob_a(2);
        o.is_time_series = true;
        export_block(o, mod_un_con::tabinc_db, "QVX Hydrograph Output");
        o.is_qvx_hydro = true;
        o.is_qvx_prof = false;
        qvx_export::qvx_check_hydro_interval(o);  // the store's interval is known before the time loop
        if (!mod_data::is_no_1d_xsec) {
            o.is_un_real = o.is_q_cum = true;
            const int32_t nh = hy_tepo::num_hy;
            ho::mod_hdf_ob_node_norm_pt_init(2, nh);
            for (int32_t k = 1; k <= nh; ++k) o.node_norm_pt_a(k) = hy_tepo::hy_tepo_a(k);
            o.num_node_norm = nh;
            o.is_max_min = true;
        }
    }
    // 9: "QVX Profile Output"
    if (hdf_c.is_qvx && hdf_c.num_ob >= 3) {
        ob& o = ho::ob_a(3);
        o.is_qvx_prof = true;
        o.is_skip_qvx = mod_data::is_skip_qvx_writer;
        export_block(o, ho::hdf_detailed_output, "QVX Profile Output");
        o.is_write_warmup = false;
        if (!mod_data::is_no_1d_xsec) {
            o.is_un_real = true;
            o.is_q_cum = false;
            const int32_t nx = hdf_c.num_xs;
            ho::mod_hdf_ob_node_norm_pt_init(3, nx);
            for (int32_t k = 1; k <= nx; ++k) o.node_norm_pt_a(k) = mod_ibc::ics2node(k);
            o.num_node_norm = nx;
            o.is_max_min = false;
        }
    }
    // 10: rule sets
    const int32_t r = job.num_rule_set;
    if (r > 0 && b1.is_time_series) {
        b1.is_rules = true;
        ho::mod_hdf_ob_rule_set_init(1, r);
        for (int32_t k = 1; k <= r; ++k) {
            b1.rule_set_a(k).num_rule = k <= mod_data::rule_set_a.ubound() ? mod_data::rule_set_a(k).num_rule : 0;
            b1.rule_set_a(k).rule_set = k;
        }
        b1.num_rule_set = r;
    }
}

void jobinit_hdf_sn(const job_c& job, hdf_c_rec& hdf_c, ob& block) {
    // 1: the cross sections (block is block 1 of ob_a)
    list_cross_sections(1, hdf_c.num_node);
    // 2
    block.is_steady = block.is_sn_real = true;
    block.is_ib = block.is_sn_node_seg = false;
    hdf_c.num_sn_var = 40;
    hdf_c.num_sn_seg_var = 22;
    // 3
    ho::mod_hdf_sn_real_init(job.is_encr);
    // 4
    block.num_sn_var = 34;
    block.num_sn_node = block.num_node_norm;
    block.num_sn_seg = hdf_c.num_sn_seg;
    for (int32_t k = 1; k <= 40; ++k) block.sn_var_a[static_cast<std::size_t>(k - 1)] = k;
    // 5: names and units
    const std::string l = mod_data::si_ch_feet, q = mod_data::si_ch_cfs, a = mod_data::si_ch_area;
    const std::string v = rtrim(l) + "/Sec", sl = rtrim(l) + "/" + rtrim(l), none;
    const std::pair<const char*, const std::string*> cols[35] = {
        {"WSEL", &l},
        {"Q", &q},
        {"EG", &l},
        {"Crit WS", &l},
        {"Crit EG", &l},
        {"EG Slope", &sl},
        {"Vel Total", &v},
        {"Alpha", &none},
        {"Flow Left", &q},
        {"Flow Channel", &q},
        {"Flow Right", &q},
        {"Avg Vel Left", &v},
        {"Avg Vel Channel", &v},
        {"Avg Vel Right", &v},
        {"Hydr Depth Left", &l},
        {"Hydr Depth Channel", &l},
        {"Hydr Depth Right", &l},
        {"Conv Left", &q},
        {"Conv Channel", &q},
        {"Conv Right", &q},
        {"Wetted Per Left", &l},
        {"Wetted Per Channel", &l},
        {"Wetted Per Right", &l},
        {"Wt n-Val Left", &none},
        {"Wt n-Val Channel", &none},
        {"Wt n-Val Right", &none},
        {"Flow Area Left", &a},
        {"Flow Area Channel", &a},
        {"Flow Area Right", &a},
        {"Area Left", &a},
        {"Area Channel", &a},
        {"Area Right", &a},
        {"Top Width Left", &l},
        {"Top Width Channel", &l},
        {"Top Width Right", &l},
    };
    for (int32_t k = 1; k <= 35; ++k)
        set_name_units(ho::hdf_sn_real_name_a, k, cols[k - 1].first, *cols[k - 1].second);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(planned_rows_steady);
}  // namespace wep
